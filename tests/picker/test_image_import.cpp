// The stored copy of a bill image: its size at 100 DPI, its tag and format, and that a
// failed import (a bad scan, a write that stops part way, a copy that does not decode)
// leaves the stored image whole.
#include "picker/image_import.h"
#include "platform/image_io.h"
#include "tables/error.h"
#include "file_size_limit.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "qt_print.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace kiv;

// Sizes go in and come out as width by height. The cases cover reduction, a missing tag, a tag
// already at 100 DPI and axes that differ.
TEST(StoredImageSize, EachAxisByItsOwnDpi)
{
    struct Case {
        QSize in;
        std::optional<ImageDpi> dpi;
        QSize out;
    };
    // Each side becomes side * 100 / DPI with the fraction dropped, not rounded: 1000 at 96 DPI is
    // 1041.67 and gives 1041, 2480 at 300 DPI is 826.67 and gives 826. The 900 x 600 scan at 300 x
    // 200 DPI comes out square, which fails if one axis borrows the other's DPI. Without a DPI the
    // size stays as it is.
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
    // One bad axis is enough, and a negative DPI is refused just like zero.
    for (const ImageDpi dpi : {ImageDpi{0, 0}, ImageDpi{300, 0}, ImageDpi{-5, 100}}) EXPECT_THROW(sizeAt100Dpi({100, 100}, dpi), Error);
    // A width of 2 at 300 DPI is 0.67 and drops to 0. The height would still be 33, so a single
    // empty side already fails.
    EXPECT_THROW(sizeAt100Dpi({2, 100}, ImageDpi{300, 300}), Error);
}

namespace {

// ASSERT_TRUE returns only from this function, so a file that cannot be opened is recorded as a
// failure while the calling test runs on. The file is flushed and closed when f goes out of scope,
// before the caller starts its import.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(StoredImage, WrittenAt100DpiInTheFormatOfItsExtension)
{
    // cv::Mat takes rows first, so this scan is 600 wide and 300 high; tagged with 300 DPI it is
    // stored as 200 x 100.
    const cv::Mat scan(300, 600, CV_8UC3, cv::Scalar(30, 60, 90));
    const auto untagged = [&](const char* ext) {
        std::vector<uchar> buf;
        EXPECT_TRUE(cv::imencode(ext, scan, buf));
        return QByteArray(reinterpret_cast<const char*>(buf.data()), int(buf.size()));
    };
    struct Case {
        const char* what;
        QByteArray source;
        const char* stored;
        QByteArray signature;
        QSize size;
        bool untaggedSource;
    };
    // The extension decides the format; an untagged scan is taken as 100 DPI and still
    // gets the tag, never a byte-for-byte copy.
    const Case cases[] = {
        {"a 300 DPI PNG as JPEG", encodeImageWithDpi(scan, "png", 300), "转账支票.jpg", "\xFF\xD8", {200, 100}, false},
        {"an untagged PNG as JPEG", untagged(".png"), "电汇.jpg", "\xFF\xD8", {600, 300}, true},
        {"an untagged JPEG as PNG", untagged(".jpg"), "进账单.png", "\x89PNG", {600, 300}, true},
        {"an untagged BMP as BMP", untagged(".bmp"), "现金支票.bmp", "BM", {600, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the premise of these rows: if the encoder wrote a DPI of its own, they would no
        // longer exercise the untagged path.
        if (c.untaggedSource) {
            ASSERT_FALSE(readImageDpi(c.source));
        }
        kivtest::ScopedWorkDir work;
        QDir().mkpath("images");
        // The source name has no extension, so the stored format can come only from the target's
        // name.
        writeBytes(work.file("扫描件"), c.source);
        writeImageAt100Dpi(work.file("扫描件"), "images/" + QString::fromUtf8(c.stored));
        const QByteArray stored = kivtest::fileBytes("images/" + QString::fromUtf8(c.stored));
        // This matters most for the BMP stored as BMP, where a plain copy would already have the
        // right signature and size.
        EXPECT_NE(stored, c.source);
        EXPECT_TRUE(stored.startsWith(c.signature));
        const auto dpi = readImageDpi(stored);
        ASSERT_TRUE(dpi);
        EXPECT_EQ(dpi->x, 100);
        EXPECT_EQ(dpi->y, 100);
        const cv::Mat back = decodeImage(stored);
        EXPECT_EQ(QSize(back.cols, back.rows), c.size);
        // Hidden files are listed too, so a leftover temporary file would show. The list holds one
        // name only because each case has its own work directory.
        EXPECT_EQ(QDir("images").entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromUtf8(c.stored)});
    }
}

namespace {

// The scan of 电汇 stored before an import that is to fail; its bytes.
QByteArray storeScanBeforeTheImport()
{
    QDir().mkpath("images");
    const QByteArray good = encodeImageWithDpi(cv::Mat(10, 10, CV_8UC1, cv::Scalar(7)), "bmp", 100);
    writeBytes("images/电汇.bmp", good);
    return good;
}

// The failed import left that scan byte for byte, and nothing beside it.
void expectOnlyTheScanBeforeTheImport(const QByteArray& good)
{
    EXPECT_EQ(kivtest::fileBytes("images/电汇.bmp"), good);
    EXPECT_EQ(QDir("images").entryList(QDir::Files | QDir::Hidden), QStringList{"电汇.bmp"});
}

}  // namespace

TEST(StoredImage, AFailedImportKeepsTheStoredImage)
{
    kivtest::ScopedWorkDir work;
    const QByteArray good = storeScanBeforeTheImport();
    // Starts with the BMP signature but has no valid header after it, so a check of the first two
    // bytes alone would let it through.
    writeBytes(work.file("电汇.bmp"), QByteArray("BM not really an image"));
    EXPECT_THROW(writeImageAt100Dpi(work.file("电汇.bmp"), "images/电汇.bmp"), Error);
    // A tiny scan whose reduction leaves no pixel.
    writeBytes(work.file("tiny.bmp"), encodeImageWithDpi(cv::Mat(2, 2, CV_8UC1), "bmp", 300));
    // This scan decodes; it fails later, at the size, since 2 * 100 / 300 drops to 0.
    EXPECT_THROW(writeImageAt100Dpi(work.file("tiny.bmp"), "images/电汇.bmp"), Error);
    expectOnlyTheScanBeforeTheImport(good);
}

TEST(StoredImage, AWriteThatFailsPartWayKeepsTheStoredImageAndSaysWhy)
{
    kivtest::ScopedWorkDir work;
    const QByteArray good = storeScanBeforeTheImport();
    // About 1.4 MB as a BMP, past the limit below.
    writeBytes(work.file("电汇.png"), encodeImageWithDpi(cv::Mat(600, 800, CV_8UC3, cv::Scalar(1, 2, 3)), "png", 100));
    // Stays empty if the import does not throw, so the comparison below also catches an import
    // that wrongly succeeds.
    QString message;
    {
        // The pixels alone take 600 * 800 * 3 = 1440000 bytes against a limit of 1048576. The
        // source is written before the limit is set, and the block ends it before the stored files
        // are checked.
        kivtest::FileSizeLimit limit(1 << 20);
        try {
            writeImageAt100Dpi(work.file("电汇.png"), "images/电汇.bmp");
        } catch (const Error& e) {
            message = e.message();
        }
    }
    // The message joins the target path as the caller gave it and the system's own text for the
    // error, so the expected text is built with strerror rather than spelled out.
    EXPECT_EQ(message, "无法写入文件“images/电汇.bmp”：" + QString::fromLocal8Bit(std::strerror(EFBIG)));
    expectOnlyTheScanBeforeTheImport(good);
}

TEST(StoredImage, ACopyThatDoesNotDecodeIsNotStored)
{
    kivtest::ScopedWorkDir work;
    const QByteArray good = storeScanBeforeTheImport();
    writeBytes(work.file("电汇.bmp"), encodeImageWithDpi(cv::Mat(20, 20, CV_8UC1, cv::Scalar(9)), "bmp", 100));
    // A writer that reports success but leaves only the start of the image.
    const auto halfWritten = [](const QString& path, const QByteArray& bytes) {
        // A writer returns an empty string for success and a reason otherwise. Opening with
        // WriteOnly truncates, so if it were handed the stored image's own path, the good scan
        // would be lost before the decode check could refuse the copy.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes.left(20)) != 20) return QStringLiteral("not written");
        return QString();
    };
    try {
        writeImageAt100Dpi(work.file("电汇.bmp"), "images/电汇.bmp", halfWritten);
        FAIL();
    } catch (const Error& e) {
        // The message is the one for a copy that does not decode, not a write error, which shows
        // that the copy is checked even after the writer reports success.
        EXPECT_EQ(e.message(), "写入的图片无法解码：images/电汇.bmp");
    }
    expectOnlyTheScanBeforeTheImport(good);
}

TEST(StoredImage, LoadForDisplayFailsOnAnythingButAnImage)
{
    kivtest::ScopedWorkDir work;
    writeBytes("x.jpg", "no image");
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
    // OpenCV orders channels blue, green, red, alpha while QColor starts with red, so Scalar(200,
    // 100, 0) is shown as (0, 100, 200). Deep scans are scaled to 8 bits, not cut off: 257 * 30 =
    // 7710 of 65535 is 30 of 255.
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
        // 90 columns and 60 rows at 300 DPI become 30 x 20, so (15, 10) below is the middle of the
        // picture.
        EXPECT_EQ(shown.size(), QSize(30, 20));
        const QColor centre = shown.pixelColor(15, 10);
        // The tolerance leaves room for JPEG loss; alpha must match exactly, 100 for the
        // transparent scan and 255 for the others.
        EXPECT_NEAR(centre.red(), c.shown.red(), 3);
        EXPECT_NEAR(centre.green(), c.shown.green(), 3);
        EXPECT_NEAR(centre.blue(), c.shown.blue(), 3);
        EXPECT_EQ(centre.alpha(), c.shown.alpha());
    }
}
