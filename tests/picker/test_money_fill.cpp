/*
 * Checks how a few picked points are extended to the whole row of money boxes. parsePickGroups
 * reads one box's text into records, interpolate_coords_for_group lays the records of a group on a
 * straight line, and fillMoneyColumns works on the texts of all boxes and returns just those that
 * changed. Boxes count from 分 upwards; a digit count of n covers n + 1 of them, while the
 * interpolation takes the number of boxes itself. The helpers turn records and changes into one
 * string, so a failed comparison shows the full result.
 */
#include "picker/money_fill.h"
#include "tables/kiv_w.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

QString positions(const QVector<PickRecord>& records)
{
    QStringList out;
    for (const PickRecord& r : records) out << QStringLiteral("%1 %2,%3,%4").arg(r.field).arg(r.x).arg(r.y).arg(r.flag);
    return out.join(QStringLiteral("; "));
}

PickRecord rec(const char* field, qint64 x, qint64 y, qint64 flag = 0) { return {QString::fromUtf8(field), x, y, flag}; }

// The 20 box texts with the given ones set.
QStringList boxes(std::initializer_list<std::pair<const char*, const char*>> set)
{
    // Starts with an empty text for each box, in the order of MONEY_FIELDS. A given name must be
    // in that list, because its index there is used directly.
    QStringList texts;
    for (int i = 0; i < MONEY_FIELDS.size(); ++i) texts << QString();
    for (const auto& [field, text] : set) texts[MONEY_FIELDS.indexOf(QString::fromUtf8(field))] = QString::fromUtf8(text);
    return texts;
}

QString changes(const QVector<QPair<QString, QString>>& c)
{
    QStringList out;
    for (const auto& p : c) out << p.first + QLatin1Char('=') + p.second;
    return out.join(QStringLiteral("; "));
}

}  // namespace

TEST(Interpolation, UnpickedBoxesFollowTheLineThroughTheOuterPicks)
{
    struct Case {
        const char* what;
        QVector<PickRecord> picks;
        qint64 total;
        const char* expected;
    };
    // The lowest and the highest picked box inside the range fix the step. In "halves round to
    // even" it is -50.5, 1.5 per box: 角 gets 450.5 and 301.5, written 450 and 302, and 拾 gets
    // 349.5 and 304.5, written 350 and 304. With six boxes, 万 is the seventh and must not bend the
    // line.
    const Case cases[] = {
        {"an 11-box bill from 分 and 万", {rec("分", 1500, 300), rec("万", 1380, 300)}, 12,
         "分 1500,300,0; 角 1480,300,0; 元 1460,300,0; 拾 1440,300,0; 佰 1420,300,0; 仟 1400,300,0; "
         "万 1380,300,0; 拾万 1360,300,0; 佰万 1340,300,0; 仟万 1320,300,0; 亿 1300,300,0; 拾亿 1280,300,0"},
        {"halves round to even", {rec("分", 501, 300), rec("元", 400, 303)}, 4,
         "分 501,300,0; 角 450,302,0; 元 400,303,0; 拾 350,304,0"},
        {"adjacent picks run on below zero", {rec("分", 120, 300), rec("角", 100, 300)}, 12,
         "分 120,300,0; 角 100,300,0; 元 80,300,0; 拾 60,300,0; 佰 40,300,0; 仟 20,300,0; 万 0,300,0; "
         "拾万 -20,300,0; 佰万 -40,300,0; 仟万 -60,300,0; 亿 -80,300,0; 拾亿 -100,300,0"},
        {"a middle pick keeps its place and bends nothing",
         {rec("分", 100, 50), rec("元", 500, 500), rec("佰", 60, 50)}, 5,
         "分 100,50,0; 角 90,50,0; 元 500,500,0; 拾 70,50,0; 佰 60,50,0"},
        {"a box picked twice takes its last pick", {rec("分", 1, 1), rec("分", 100, 10), rec("元", 80, 10)}, 3,
         "分 100,10,0; 角 90,10,0; 元 80,10,0"},
        {"picks above the range are left out", {rec("万", 999, 999), rec("分", 100, 0), rec("佰", 70, 0)}, 6,
         "分 100,0,0; 角 92,0,0; 元 85,0,0; 拾 78,0,0; 佰 70,0,0; 仟 62,0,0"},
        {"every record takes the first record's flag", {rec("分", 100, 0, 2), rec("元", 80, 0, 0)}, 3,
         "分 100,0,2; 角 90,0,2; 元 80,0,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(positions(interpolate_coords_for_group(c.picks, c.total)), QString::fromUtf8(c.expected));
    }
}

TEST(Interpolation, FewerThanTwoPickedBoxesComeBackUnchanged)
{
    // Two picks of 分 are still one box, and with six boxes 亿 and 十京 lie outside the range. Neither
    // case has two boxes to draw a line through, so the list returns whole, with repeats and
    // outside picks.
    const QVector<PickRecord> cases[] = {
        {rec("分", 1, 2), rec("分", 3, 4)},
        {rec("分", 1, 2), rec("亿", 3, 4), rec("十京", 5, 6)},
    };
    for (const auto& picks : cases) EXPECT_EQ(interpolate_coords_for_group(picks, 6), picks);
}

TEST(MoneyFill, RewritesTheTouchedBoxes)
{
    struct Case {
        const char* what;
        QStringList texts;
        qint64 digits;
        const char* expected;
    };
    // A text holds groups split by |, each x,y plus optional characters-per-line and flag parts,
    // where flag 1 marks upper-case. Picks of different flags never share a line, so the second
    // case has one pick on each and changes nothing. Of the groups in a box, the larger y is
    // written first. The largest qint64 has no room for + 1, so the range has to stop at the 20
    // boxes: 200 - 19 * 10 = 10 for 十京.
    const Case cases[] = {
        {"two picks fill the range", boxes({{"分", "100,50"}, {"元", "80,50"}}), 3,
         "角=90,50; 拾=70,50"},
        {"one plain and one upper-case pick touch nothing", boxes({{"分", "100,50"}, {"元", "80,50,,1"}}), 3, ""},
        {"the characters-per-line part is dropped, upper-case groups keep their own line",
         boxes({{"分", "120,80,5|300,80,,1"}, {"角", "100,80|280,80,,1"}}), 1,
         "分=120,80|300,80,,1"},
        {"other flags and empty flags disappear from a touched box",
         boxes({{"分", "7,7,,2|100,50|8,8,,"}, {"角", "90,50"}}), 1, "分=100,50"},
        {"lower groups come first", boxes({{"分", "10,50|20,80"}, {"角", "30,50"}}), 1, "分=20,80|10,50"},
        {"full-width digits and signs are written plainly", boxes({{"分", "０５,１０"}, {"角", "+5, 10"}}), 1,
         "分=5,10; 角=5,10"},
        {"digit count 0 still covers 分", boxes({{"分", "10,10"}, {"角", "20,20"}}), 0, ""},
        {"a huge digit count covers every box", boxes({{"分", "200,10"}, {"角", "190,10"}}),
         std::numeric_limits<qint64>::max(),
         "元=180,10; 拾=170,10; 佰=160,10; 仟=150,10; 万=140,10; 拾万=130,10; 佰万=120,10; 仟万=110,10; "
         "亿=100,10; 拾亿=90,10; 佰亿=80,10; 仟亿=70,10; 兆=60,10; 拾兆=50,10; 佰兆=40,10; 仟兆=30,10; "
         "京=20,10; 十京=10,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changes(fillMoneyColumns(c.texts, c.digits)), QString::fromUtf8(c.expected));
    }
}

TEST(MoneyFill, GroupsThatAreNoNumbersAreSkipped)
{
    // Of seven groups two survive. A single underscore between digits is accepted, a double one is
    // not, and a flag that is no number discards its group even though x and y are fine.
    EXPECT_EQ(positions(parsePickGroups("分", "1_000,2|a,3|4|5,6,7,x|,|-1,+2|1__0,2")), "分 1000,2,0; 分 -1,2,0");
    EXPECT_TRUE(parsePickGroups("分", "12").isEmpty());
}
