// The stored copy of a bill image: its size at 100 DPI, its tag and format, and that a
// failed import leaves the stored image whole.
#include "picker/image_import.h"
#include "platform/image_io.h"
#include "tables/error.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "qt_print.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

using namespace kiv;

TEST(StoredImageSize, EachAxisByItsOwnDpi)
{
    struct Case {
        QSize in;
        std::optional<ImageDpi> dpi;
        QSize out;
    };
    // Each side is pixels * 100 / dpi, cut down and not rounded: 1000 * 100 / 96 = 1041.67 gives
    // 1041, and 2480 * 100 / 300 = 826.67 gives 826. The 204 x 196 case must reach exactly 100 and
    // lose nothing to the cutting. Without a DPI the size stays as it is.
    const Case cases[] = {
        {{1000, 700}, ImageDpi{96, 96}, {1041, 729}},
        {{2480, 3508}, ImageDpi{300, 300}, {826, 1169}},
        {{900, 600}, ImageDpi{300, 200}, {300, 300}},
        {{204, 196}, ImageDpi{204, 196}, {100, 100}},
        {{640, 480}, std::nullopt, {640, 480}},
        {{640, 480}, ImageDpi{100, 100}, {640, 480}},
        {{640, 480}, ImageDpi{100, 200}, {640, 240}},
        {{3, 3}, ImageDpi{300, 300}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.width());
        EXPECT_EQ(sizeAt100Dpi(c.in, c.dpi), c.out);
    }
}

TEST(StoredImageSize, ZeroDpiOrNothingLeftFails)
{
    // One bad axis is enough to fail, and a negative DPI is refused like a zero.
    for (const ImageDpi dpi : {ImageDpi{0, 0}, ImageDpi{300, 0}, ImageDpi{-5, 100}}) EXPECT_THROW(sizeAt100Dpi({100, 100}, dpi), Error);
    // The width is 2 * 100 / 300 = 0.67, cut to 0, though the height would still be 33. A side
    // without pixels is an error and is not raised to 1.
    EXPECT_THROW(sizeAt100Dpi({2, 100}, ImageDpi{300, 300}), Error);
}

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The file closes when f goes out of scope, so the bytes are on disk before the caller reads
    // them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(StoredImage, WrittenAt100DpiInTheFormatOfItsExtension)
{
    kivtest::ScopedWorkDir work;
    QDir().mkpath("images");
    // cv::Mat takes rows first: this is 600 wide and 300 high, and at 300 dpi it becomes 200 x
    // 100.
    const cv::Mat scan(300, 600, CV_8UC3, cv::Scalar(30, 60, 90));
    // A PNG scan stored under a .jpg name: the extension decides.
    writeBytes(work.file("扫描件.png"), encodeImageWithDpi(scan, "png", 300));
    writeImageAt100Dpi(work.file("扫描件.png"), "images/转账支票.jpg");
    const QByteArray stored = kivtest::fileBytes("images/转账支票.jpg");
    // FF D8 opens a JPEG, so the PNG was encoded anew and not copied under the new name.
    ASSERT_TRUE(stored.startsWith("\xFF\xD8"));
    const auto dpi = readImageDpi(stored);
    ASSERT_TRUE(dpi);
    EXPECT_EQ(dpi->x, 100);
    EXPECT_EQ(dpi->y, 100);
    const cv::Mat back = decodeImage(stored);
    EXPECT_EQ(back.cols, 200);
    EXPECT_EQ(back.rows, 100);
    // The listing includes hidden files, so a temporary file left behind by the writing would fail
    // the test.
    EXPECT_EQ(QDir("images").entryList(QDir::Files | QDir::Hidden), QStringList{"转账支票.jpg"});
}

TEST(StoredImage, AFailedImportKeepsTheStoredImage)
{
    kivtest::ScopedWorkDir work;
    QDir().mkpath("images");
    const QByteArray good = encodeImageWithDpi(cv::Mat(10, 10, CV_8UC1, cv::Scalar(7)), "bmp", 100);
    // A valid image already stands under the target name. Both failing imports below aim at that
    // name, so either could destroy it.
    writeBytes("images/电汇.bmp", good);
    // Starts like a BMP but cannot be decoded, so a check of the first two bytes would not be
    // enough to refuse it.
    writeBytes(work.file("电汇.bmp"), QByteArray("BM not really an image"));
    EXPECT_THROW(writeImageAt100Dpi(work.file("电汇.bmp"), "images/电汇.bmp"), Error);
    // A tiny scan whose reduction leaves no pixel.
    writeBytes(work.file("tiny.bmp"), encodeImageWithDpi(cv::Mat(2, 2, CV_8UC1), "bmp", 300));
    EXPECT_THROW(writeImageAt100Dpi(work.file("tiny.bmp"), "images/电汇.bmp"), Error);
    // Compares the bytes, not just the picture, so even a rewrite of the same image would have to
    // match exactly.
    EXPECT_EQ(kivtest::fileBytes("images/电汇.bmp"), good);
    EXPECT_EQ(QDir("images").entryList(QDir::Files | QDir::Hidden), QStringList{"电汇.bmp"});
}

TEST(StoredImage, LoadForDisplayFailsOnAnythingButAnImage)
{
    kivtest::ScopedWorkDir work;
    writeBytes("x.jpg", "no image");
    // Written out with try and catch because the message matters here; FAIL reports the case where
    // nothing is thrown.
    try {
        loadDisplayImage("x.jpg");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "无法加载图片");
    }
    EXPECT_THROW(loadDisplayImage("missing.jpg"), Error);
}

TEST(StoredImage, GreyColourAlphaAndDeepScansShowTheirColoursAfterTheImport)
{
    kivtest::ScopedWorkDir work;
    QDir().mkpath("images");
    struct Case {
        const char* name;
        cv::Mat pixels;
        QColor shown;
    };
    // OpenCV orders the channels blue, green, red, so Scalar(200, 100, 0) is expected as QColor(0,
    // 100, 200). Depths of 16 bits shrink by 257: 257 * 30 becomes 30 and 65535 becomes 255.
    const Case cases[] = {
        {"灰度.png", cv::Mat(60, 90, CV_8UC1, cv::Scalar(90)), QColor(90, 90, 90)},
        {"彩色.jpg", cv::Mat(60, 90, CV_8UC3, cv::Scalar(200, 100, 0)), QColor(0, 100, 200)},
        {"透明.png", cv::Mat(60, 90, CV_8UC4, cv::Scalar(0, 0, 255, 100)), QColor(255, 0, 0, 100)},
        {"深色.png", cv::Mat(60, 90, CV_16UC3, cv::Scalar(0, 65535, 0)), QColor(0, 255, 0)},
        {"深灰.png", cv::Mat(60, 90, CV_16UC1, cv::Scalar(257 * 30)), QColor(30, 30, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        writeBytes(work.file(name), encodeImageWithDpi(c.pixels, QFileInfo(name).suffix(), 300));
        writeImageAt100Dpi(work.file(name), "images/" + name);
        const QImage shown = loadDisplayImage("images/" + name);
        // 90 x 60 pixels at 300 dpi become 30 x 20, which puts (15, 10) at the centre, away from
        // the edges.
        EXPECT_EQ(shown.size(), QSize(30, 20));
        const QColor centre = shown.pixelColor(15, 10);
        // The small tolerance leaves room for the losses of JPEG and of the scaling. Alpha must
        // match exactly, 255 for the cases that give none.
        EXPECT_NEAR(centre.red(), c.shown.red(), 3);
        EXPECT_NEAR(centre.green(), c.shown.green(), 3);
        EXPECT_NEAR(centre.blue(), c.shown.blue(), 3);
        EXPECT_EQ(centre.alpha(), c.shown.alpha());
    }
}
