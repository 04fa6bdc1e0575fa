/*
 * Holds the tutorial page as one HTML string and hands out a reference to the same object on each
 * call. The text is a compile-time literal, and its pictures are referred to by relative path, so
 * they are looked up when the page is displayed, not here.
 */
#include "resources/tutorial.h"

namespace kiv {

const QString& tutorialHtml()
{
    // The adjacent literals form a single macro argument, so no comma may stand between them. The
    // picture names must match the ones tutorial_shots writes; renaming one means changing both
    // places. A literal > in the text is written as &gt; because this is markup.
    static const QString html = QStringLiteral(
        "<h2>添加票据操作教程</h2>"
        "<h3>★★★须知★★★</h3>"
        "<h3>1.“图片名称”即“票据名称”；</h3>"
        "<h3>2.坐标值可手动测量【边距=测量值(英寸)x100(图片DPI值)】或图上点击获得；坐标原点为左上角；</h3>"
        "<h3>3.坐标值格式：5,10或5,10,20或5,10,20,1或5,10,,1(半角逗号分隔)-前2位\"左,上\"边距,第3位字符串分行字数(太长分2行显示),第4位(默认1)数字转大写；</h3>"
        "<h3>4.字符串需重复显示：需多组坐标数据，用|分开,如5,10|50,50,10；</h3>"
        "<h3>5.字段坐标值为空表示字符不显示，0,0表示显示在原点(左上角)；</h3>"
        "<h3>6.金额栏数：指票据小写分列栏数。坐标值多填一位，以便金额溢出时显示,即最高位为“千万”(10位)，“亿”位须有坐标值；</h3>"
        "<br><img src='./manual_img/0.1.jpg'><img src='./manual_img/0.2.jpg'>"
        "<h3>7.特殊字段'备注'：字符串中'|'则根据坐标分组情况进行分列显示：</h3>"
        "<h3>字符串 + 坐标值 -&gt; 结果</h3>"
        "<h3>A|B|C + c1 -&gt; A|B|C(c1)</h3>"
        "<h3>A|B|C + c1|c2 -&gt; A(c1),B|C(c2)</h3>"
        "<h3>A|B|C|D + c1|c2 -&gt; A(c1),B|C|D(c2)</h3>"
        "<h3>A|B + c1|c2|c3 -&gt; A(c1),B(c2),B(c3)</h3>"
        "<h3>A|B|C + c1|c2|c3 -&gt; A(c1),B(c2),C(c3)</h3>"
        "<h3>▲▲▲图上取坐标值步骤▲▲▲</h3>"
        "<h3>1.扫描票据为图片,并命名为*.jpg(如:工行进账单.jpg);</h3>"
        "<h3>2.打开【字符坐标】界面,单击右上角『图上取坐标』按钮,打开\"提取坐标数据\"；</h3>"
        "<br><img src='./manual_img/2.1.png'>"
        "<br><img src='./manual_img/2.2.png'>"
        "<h3>3.单击\"选择图片\"，选择\"工行进账单.jpg\"并『打开』；在图片上点击需显示/打印所有字符串位置(同一字符串可多组坐标)获取坐标值；小写金额分列坐标可取两个,其它自动计算；数据保存时另存为xlsx文件；</h3>"
        "<br><img src='./manual_img/3.1.png'>"
        "<br><img src='./manual_img/3.2.png'>"
        "<br><img src='./manual_img/3.3.png'>"
        "<h3>4.坐标数据直接修改；</h3>"
        "<br><img src='./manual_img/4.png'>"
        "<h3>5.批量修改数据并导入。</h3>"
        "<br><img src='./manual_img/5.1.png'>"
        "<br><img src='./manual_img/5.2.png'>"
        "<br><img src='./manual_img/5.3.png'>"
        "<br><img src='./manual_img/5.4.png'>");
    return html;
}

}  // namespace kiv
