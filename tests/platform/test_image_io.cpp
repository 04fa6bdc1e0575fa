// The image layer: resolution from a file's own header bytes (the fixtures are built here,
// byte by byte, so each shows one header form), Lanczos reduction, tagged encoding and the
// display conversion.
#include "platform/image_io.h"
#include "tables/error.h"

#include <QColor>
#include <QtEndian>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace kiv;

namespace {

QByteArray bytesOf(char a, char b)
{
    QByteArray out;
    out.append(a).append(b);
    return out;
}
QByteArray be16(int v) { return bytesOf(char((v >> 8) & 0xFF), char(v & 0xFF)); }
QByteArray le16(int v) { return bytesOf(char(v & 0xFF), char((v >> 8) & 0xFF)); }
// The high half goes first, so 0x12345678 becomes 12 34 56 78; le32 writes 78 56 34 12.
QByteArray be32(quint32 v) { return be16(int(v >> 16)) + be16(int(v & 0xFFFF)); }
QByteArray le32(quint32 v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }

QByteArray jfif(int unit, int x, int y)
{
    // The segment length of 16 counts itself but not the marker: 2 + 7 + 1 + 2 + 2 + 2. The
    // explicit 7 is needed because the text contains a zero byte, at which a plain literal would
    // end.
    return QByteArray("\xFF\xE0", 2) + be16(16) + QByteArray("JFIF\0\x01\x02", 7) + char(unit) + be16(x) + be16(y) +
           QByteArray(2, '\0');
}

// A TIFF structure with XResolution, YResolution (rationals) and, when unit > 0, ResolutionUnit.
QByteArray tiffBlock(bool little, quint32 xNum, quint32 xDen, quint32 yNum, quint32 yDen, int unit)
{
    auto u16 = [&](int v) { return little ? le16(v) : be16(v); };
    auto u32 = [&](quint32 v) { return little ? le32(v) : be32(v); };
    const int entries = unit > 0 ? 3 : 2;
    // The rationals do not fit into the 4-byte value field of an entry, so they sit behind the
    // directory: 8 bytes of header, 2 of entry count, 12 per entry and 4 for the next-directory
    // offset. With three entries that is 50 for X and 58 for Y, with two it is 38 and 46.
    const quint32 dataAt = 8 + 2 + 12 * entries + 4;
    QByteArray t = little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
    t += u32(8) + u16(entries);
    t += u16(0x011A) + u16(5) + u32(1) + u32(dataAt);
    t += u16(0x011B) + u16(5) + u32(1) + u32(dataAt + 8);
    // A 16-bit value fills the front of the 4-byte field in both byte orders, so the padding
    // follows it. The entries must stay in ascending tag order.
    if (unit > 0) t += u16(0x0128) + u16(3) + u32(1) + u16(unit) + u16(0);
    t += u32(0);
    t += u32(xNum) + u32(xDen) + u32(yNum) + u32(yDen);
    return t;
}

QByteArray exif(const QByteArray& tiff)
{
    // Offsets inside the TIFF block count from its own first byte, so it can be embedded here
    // unchanged. The length covers itself, the 6-byte signature and the block.
    return QByteArray("\xFF\xE1", 2) + be16(2 + 6 + tiff.size()) + QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray jpeg(const QByteArray& segments) { return QByteArray("\xFF\xD8", 2) + segments + QByteArray("\xFF\xD9", 2); }

QByteArray png(const QByteArray& chunksBeforeData)
{
    // The checksums are written as 0, so these bytes suit a reader that does not verify them. The
    // chunks under test go before IDAT, where pHYs has to stand.
    const QByteArray ihdr = be32(13) + "IHDR" + be32(1) + be32(1) + QByteArray("\x08\x00\x00\x00\x00", 5) + be32(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + ihdr + chunksBeforeData + be32(0) + "IDAT" + be32(0) + be32(0) + "IEND" +
           be32(0);
}

QByteArray phys(quint32 x, quint32 y, int unit) { return be32(9) + "pHYs" + be32(x) + be32(y) + char(unit) + be32(0); }

QByteArray bmp(qint32 xPerMetre, qint32 yPerMetre)
{
    // The file size of 58 is 14 + 40 bytes of headers plus one pixel row: 3 bytes for a 24-bit
    // pixel, padded to 4. Pixel data therefore starts at 54.
    QByteArray b = QByteArray("BM") + le32(58) + le32(0) + le32(54) + le32(40) + le32(1) + le32(1) + le16(1) +
                   le16(24) + le32(0) + le32(4) + le32(quint32(xPerMetre)) + le32(quint32(yPerMetre)) + le32(0) +
                   le32(0);
    return b + QByteArray(4, '\0');
}

}  // namespace

TEST(ImageDpi, ReadFromTheFilesOwnHeader)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<ImageDpi> dpi;
    };
    // Values per metre that land close to a whole dpi are rounded to it: 3780 × 0.0254 = 96.012
    // gives 96 and 3937 × 0.0254 = 99.9998 gives 100. A JFIF density of 0 with a unit is reported
    // as 0, while a BMP with 0 reports nothing.
    const Case cases[] = {
        {"JFIF in inches", jpeg(jfif(1, 300, 200)), ImageDpi{300, 200}},
        {"JFIF in centimetres", jpeg(jfif(2, 100, 100)), ImageDpi{254, 254}},
        {"JFIF aspect ratio only", jpeg(jfif(0, 1, 1)), std::nullopt},
        {"JFIF density 0", jpeg(jfif(1, 0, 0)), ImageDpi{0, 0}},
        {"EXIF, Intel order", jpeg(exif(tiffBlock(true, 300, 1, 600, 2, 2))), ImageDpi{300, 300}},
        {"EXIF, Motorola order, unit absent", jpeg(exif(tiffBlock(false, 96, 1, 96, 1, 0))), ImageDpi{96, 96}},
        {"EXIF in centimetres", jpeg(exif(tiffBlock(true, 100, 1, 100, 1, 3))), ImageDpi{254, 254}},
        {"EXIF without unit", jpeg(exif(tiffBlock(true, 72, 1, 72, 1, 1))), std::nullopt},
        {"JFIF aspect ratio, then EXIF", jpeg(jfif(0, 1, 1) + exif(tiffBlock(true, 150, 1, 150, 1, 2))),
         ImageDpi{150, 150}},
        {"JFIF in inches wins over EXIF", jpeg(jfif(1, 200, 200) + exif(tiffBlock(true, 72, 1, 72, 1, 2))),
         ImageDpi{200, 200}},
        {"JPEG without either", jpeg(QByteArray()), std::nullopt},
        {"PNG pHYs per metre", png(phys(3780, 11811, 1)), ImageDpi{96, 300}},
        {"PNG pHYs of no unit", png(phys(1, 1, 0)), std::nullopt},
        {"PNG without pHYs", png(QByteArray()), std::nullopt},
        {"BMP per metre", bmp(3937, 7874), ImageDpi{100, 200}},
        {"BMP stating none", bmp(0, 0), std::nullopt},
        {"TIFF file", tiffBlock(true, 400, 1, 400, 1, 2), ImageDpi{400, 400}},
        {"truncated JPEG", QByteArray("\xFF\xD8\xFF\xE0\x00", 5), std::nullopt},
        {"not an image", QByteArray("hello"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dpi = readImageDpi(c.bytes);
        // Stops the test on a mismatch, since the comparisons below dereference both optionals.
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value());
        if (!dpi) continue;
        EXPECT_NEAR(dpi->x, c.dpi->x, 1e-9);
        EXPECT_NEAR(dpi->y, c.dpi->y, 1e-9);
    }
}

TEST(ImageDpi, PerMetreValuesOffAWholeDpiStayExact)
{
    // 4000 × 0.0254 = 101.6 is too far from a whole number to be rounded.
    const auto dpi = readImageDpi(png(phys(4000, 4000, 1)));
    ASSERT_TRUE(dpi);
    EXPECT_NEAR(dpi->x, 101.6, 1e-9);
}

TEST(Lanczos, ReducingByThreeFiltersFineLinesInsteadOfAliasing)
{
    // One-pixel black and white columns: finer than the reduced grid can hold, so the
    // faithful result is an even grey; a kernel that is not widened shows stripes.
    cv::Mat lines(90, 300, CV_8UC1);
    for (int x = 0; x < lines.cols; ++x) lines.col(x).setTo(x % 2 ? 255 : 0);
    const cv::Mat out = resampleLanczos(lines, 100, 30);
    ASSERT_EQ(out.cols, 100);
    ASSERT_EQ(out.rows, 30);
    double lo, hi;
    // Five pixels at each edge are left out, because there the kernel reaches past the image and
    // the average is less even.
    cv::minMaxLoc(out(cv::Rect(5, 5, 90, 20)), &lo, &hi);
    EXPECT_LT(hi - lo, 12) << "stripes survived: " << lo << " .. " << hi;
    EXPECT_NEAR((lo + hi) / 2, 127.5, 8);

    cv::Mat opencv;
    // This is the control: OpenCV's kernel keeps its size when reducing, so the stripes must
    // survive here. If they did not, the check above would prove nothing.
    cv::resize(lines, opencv, cv::Size(100, 30), 0, 0, cv::INTER_LANCZOS4);
    cv::minMaxLoc(opencv(cv::Rect(5, 5, 90, 20)), &lo, &hi);
    EXPECT_GT(hi - lo, 100) << "the pattern no longer tells the resamplers apart";
}

TEST(Lanczos, CoarseDetailKeepsItsContrast)
{
    // Lines 15 px wide at 300 dpi are 5 px at 100 dpi: still black and white.
    cv::Mat bars(60, 300, CV_8UC3);
    // Output column 2 covers source columns 6 to 8, inside the black bar 0 to 14; output column 7
    // covers 21 to 23, inside the white bar 15 to 29.
    for (int x = 0; x < bars.cols; ++x) bars.col(x).setTo(cv::Scalar::all((x / 15) % 2 ? 255 : 0));
    const cv::Mat out = resampleLanczos(bars, 100, 20);
    EXPECT_EQ(out.type(), CV_8UC3);
    EXPECT_LT(out.at<cv::Vec3b>(10, 2)[0], 10);   // middle of a black bar
    EXPECT_GT(out.at<cv::Vec3b>(10, 7)[1], 245);  // middle of a white bar
}

TEST(Lanczos, SixteenBitSamplesStaySixteenBit)
{
    cv::Mat deep(30, 30, CV_16UC1, cv::Scalar(60000));
    const cv::Mat out = resampleLanczos(deep, 10, 10);
    EXPECT_EQ(out.type(), CV_16UC1);
    // A flat area must come back exactly, which holds only if the kernel weights add up to one;
    // 60000 would also expose a detour through 8 bits.
    EXPECT_EQ(out.at<quint16>(5, 5), 60000);
    EXPECT_THROW(resampleLanczos(deep, 0, 10), Error);
}

TEST(TaggedEncoding, EveryFormatCarries100DpiAndDecodesToTheSamePixels)
{
    cv::Mat bgr(20, 30, CV_8UC3, cv::Scalar(10, 120, 240));
    // The extension is accepted with or without its dot and in either letter case.
    for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".tif", "PNG"}) {
        SCOPED_TRACE(ext);
        const QByteArray bytes = encodeImageWithDpi(bgr, QString::fromLatin1(ext), 100);
        const auto dpi = readImageDpi(bytes);
        ASSERT_TRUE(dpi);
        // PNG and BMP store whole pixels per metre, so 100 dpi becomes 3937. The tight tolerance
        // holds because the reader rounds 99.9998 back to 100.
        EXPECT_NEAR(dpi->x, 100, 1e-9);
        EXPECT_NEAR(dpi->y, 100, 1e-9);
        const cv::Mat back = decodeImage(bytes);
        ASSERT_EQ(back.cols, 30);
        ASSERT_EQ(back.rows, 20);
        const cv::Vec3b p = back.at<cv::Vec3b>(10, 15);
        // The slack of 4 is for JPEG, which is lossy. Blue and red are far apart, so swapped
        // channels would show.
        EXPECT_NEAR(p[0], 10, 4);
        EXPECT_NEAR(p[2], 240, 4);
    }
    EXPECT_THROW(encodeImageWithDpi(bgr, QStringLiteral(".gif"), 100), Error);
}

TEST(TaggedEncoding, PngKeepsSixteenBitsAndAlpha)
{
    cv::Mat deep(4, 4, CV_16UC4, cv::Scalar(1000, 2000, 3000, 40000));
    const cv::Mat back = decodeImage(encodeImageWithDpi(deep, QStringLiteral("png"), 100));
    EXPECT_EQ(back.type(), CV_16UC4);
    EXPECT_EQ(back.at<cv::Vec4w>(1, 1)[3], 40000);
    // JPEG holds 8 bits: the samples are scaled down, not cut off at 255.
    cv::Mat grey16(4, 4, CV_16UC1, cv::Scalar(32896));
    // 32896 is 128 × 257, so scaling to 8 bits gives 128, while clipping would give 255.
    const cv::Mat jpg = decodeImage(encodeImageWithDpi(grey16, QStringLiteral("jpg"), 100));
    EXPECT_NEAR(jpg.at<quint8>(1, 1), 128, 2);
}

TEST(DisplayImage, GreyColourAlphaAndDeepImagesShowTheirTrueColours)
{
    struct Case {
        const char* what;
        cv::Mat pixels;
        QColor colour;
        bool alpha;
    };
    const Case cases[] = {
        {"grey", cv::Mat(3, 5, CV_8UC1, cv::Scalar(200)), QColor(200, 200, 200), false},
        {"blue-green-red", cv::Mat(3, 5, CV_8UC3, cv::Scalar(255, 0, 10)), QColor(10, 0, 255), false},
        {"with alpha", cv::Mat(3, 5, CV_8UC4, cv::Scalar(0, 255, 0, 128)), QColor(0, 255, 0, 128), true},
        {"16-bit grey", cv::Mat(3, 5, CV_16UC1, cv::Scalar(65535)), QColor(255, 255, 255), false},
        {"16-bit colour", cv::Mat(3, 5, CV_16UC3, cv::Scalar(0, 0, 65535)), QColor(255, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = toDisplayImage(c.pixels);
        // OpenCV takes rows before columns and QSize takes width before height, so 3 by 5 turns
        // into 5 by 3.
        EXPECT_EQ(image.size(), QSize(5, 3));
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        EXPECT_EQ(image.pixelColor(4, 2), c.colour);
    }
    // Two channels match no supported pixel layout, and an empty image has nothing to show; both
    // must throw.
    EXPECT_THROW(toDisplayImage(cv::Mat(2, 2, CV_8UC2, cv::Scalar(1, 2))), Error);
    EXPECT_THROW(toDisplayImage(cv::Mat()), Error);
}
