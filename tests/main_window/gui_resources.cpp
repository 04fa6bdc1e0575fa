// The resources the build lays out for the working folder: icons and tutorial pictures.
#include "main_window/mykiv.h"
#include "resources/tutorial.h"
#include "test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <iterator>
#include <gtest/gtest.h>

namespace {

// Checks the icons and tutorial pictures in the resources folder that lies next to the test
// program's own folder. The path starts from the executable, so the directory the tests are
// started in does not matter. The checks go from the bare files, through the tutorial HTML that
// names them and the content of the screenshots, to a live window. Only the last test builds a
// MyKiv, and it copies the pictures into the work folder before that.
QDir builtResources()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../resources"));
}

}  // namespace

TEST(BuiltResources, EveryIconAndPictureIsAReadableImage)
{
    const QDir dir = builtResources();
    const char* const files[] = {"ico/ico.ico", "ico/png.png", "ico/export.png",
                                 "manual_img/0.1.jpg", "manual_img/0.2.jpg", "manual_img/2.1.png",
                                 "manual_img/2.2.png", "manual_img/3.1.png", "manual_img/3.2.png",
                                 "manual_img/3.3.png", "manual_img/4.png", "manual_img/5.1.png",
                                 "manual_img/5.2.png", "manual_img/5.3.png", "manual_img/5.4.png"};
    for (const char* f : files) {
        QImageReader reader(dir.filePath(QString::fromLatin1(f)));
        const QImage image = reader.read();
        // A failed read gives a null image. EXPECT lets the loop go on, so one run reports every
        // unreadable file with the reader's reason.
        EXPECT_FALSE(image.isNull()) << f << ": " << qPrintable(reader.errorString());
    }
    EXPECT_FALSE(QIcon(dir.filePath(QStringLiteral("ico/ico.ico"))).pixmap(32, 32).isNull());
    // Shown at 18 x 18 and 20 x 20: drawn at least that large.
    EXPECT_GE(QImageReader(dir.filePath(QStringLiteral("ico/export.png"))).size().width(), 18);
    EXPECT_GE(QImageReader(dir.filePath(QStringLiteral("ico/png.png"))).size().width(), 20);
}

TEST(BuiltResources, EveryPictureTheTutorialNamesIsThere)
{
    const QDir dir = builtResources();
    // Group 1 leaves out the leading ./ so the path can be looked up under the resources folder. A
    // tag with double quotes or a further attribute does not match and lowers the count checked
    // below.
    QRegularExpression src(QStringLiteral("<img src='\\./(manual_img/[^']+)'>"));
    int count = 0;
    for (auto it = src.globalMatch(kiv::tutorialHtml()); it.hasNext(); ++count) {
        const QString file = it.next().captured(1);
        EXPECT_TRUE(dir.exists(file)) << qPrintable(file);
    }
    // Without this a pattern that matched nothing would pass, since the loop body would never run.
    // Tags are counted, so a picture named twice counts twice.
    EXPECT_EQ(count, 12);
}

TEST(BuiltResources, TheTutorialShowsScreenshotsOfTheWindowAndThePicker)
{
    const QDir dir = builtResources();
    struct Case {
        const char* file;
        const char* shows;
        bool underHeader;  // a shot of the main window, whose green header line runs across the top
    };
    const Case cases[] = {
        {"0.1.jpg", "字符坐标：坐标数据", true},
        {"0.2.jpg", "字符坐标：金额栏", true},
        {"2.1.png", "字符坐标：图上取坐标按钮", true},
        {"2.2.png", "提取坐标数据", false},
        {"3.1.png", "提取坐标数据：选择图片", false},
        {"3.2.png", "提取坐标数据：图上取坐标", false},
        {"3.3.png", "提取坐标数据：保存", false},
        {"4.png", "字符坐标：修改单元格", true},
        {"5.1.png", "字符坐标：导出", true},
        {"5.2.png", "导出的坐标数据表格", false},
        {"5.3.png", "字符坐标：导入结果", true},
        {"5.4.png", "字符坐标：导入后的坐标数据", true},
    };
    QSet<QByteArray> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImageReader reader(dir.filePath(QStringLiteral("manual_img/") + QString::fromLatin1(c.file)));
        EXPECT_EQ(reader.text(QStringLiteral("Kivaro")), QString::fromUtf8(c.shows));
        const QImage image = reader.read();
        // ASSERT ends the whole test here, because the pixel reads below need a decoded image.
        ASSERT_FALSE(image.isNull());
        // The window's size, not the 640 x 360 of a drawn placeholder.
        EXPECT_EQ(image.size(), QSize(1000, 620));
        if (c.underHeader) {
            const QColor header = image.pixelColor(500, 20);
            // Green may differ from 0x99 (153) by at most 11, so 142 to 164 pass; lossy JPEG shots
            // need not keep exact colours.
            EXPECT_LT(qAbs(header.green() - 0x99), 12) << qPrintable(header.name());
        }
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes())));
    }
    EXPECT_EQ(seen.size(), int(std::size(cases))) << "two steps show the same picture";
}

TEST(BuiltResources, TheTutorialPageShowsTheScreenshotsOfTheWorkingFolder)
{
    kivtest::ScopedWorkDir work;
    const QDir built = builtResources();
    // QFile::copy() does not create folders, so the target folder must exist first.
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("manual_img")));
    for (const QString& f : QDir(built.filePath(QStringLiteral("manual_img"))).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("manual_img/") + f), work.file(QStringLiteral("manual_img/") + f)));
    MyKiv w;
    w.t0_an_czjc->click();
    QStringList names;
    for (QTextBlock b = w.t5_kk->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
    ASSERT_EQ(names.size(), 12);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QVariant shown = w.t5_kk->loadResource(QTextDocument::ImageResource, QUrl(name));
        // The resource may come as an image or as raw file bytes, which are decoded here. If
        // neither works, the image is null with size 0 x 0 and the check below fails.
        const QImage image = shown.value<QImage>().isNull() ? QImage::fromData(shown.toByteArray()) : shown.value<QImage>();
        EXPECT_EQ(image.size(), QSize(1000, 620));
    }
}
