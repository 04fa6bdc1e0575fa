/*
 * Reads the resolution an image states, decodes its pixels, resamples them and encodes them again.
 * readImageDpi picks a parser by the leading bytes, and the parsers walk the raw file through
 * Bytes without decoding pixels. resampleLanczos builds one weight table per axis and filters
 * vertically, then horizontally, in floating point. encodeImageWithDpi lets OpenCV write the file
 * and then edits the bytes for JPEG, PNG and BMP, while TIFF takes the resolution as encoder
 * parameters. A missing resolution is nullopt and undecodable data an empty Mat; the resampler,
 * encoder and display conversion throw Error.
 */
#include "platform/image_io.h"

#include "platform/error.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace kiv {
namespace {

// ---- reading the stated resolution ----

class Bytes {
public:
    // Holds a reference, not a copy, so the array must outlive this object. The number readers
    // make no range check of their own; callers ask has() first.
    explicit Bytes(const QByteArray& b) : b_(b) {}
    qsizetype size() const { return b_.size(); }
    bool has(qsizetype pos, qsizetype n) const { return pos >= 0 && n >= 0 && pos <= b_.size() - n; }
    quint8 u8(qsizetype p) const { return static_cast<quint8>(b_.at(int(p))); }
    quint16 be16(qsizetype p) const { return quint16(u8(p) << 8 | u8(p + 1)); }
    quint32 be32(qsizetype p) const { return quint32(be16(p)) << 16 | be16(p + 2); }
    quint16 le16(qsizetype p) const { return quint16(u8(p + 1) << 8 | u8(p)); }
    quint32 le32(qsizetype p) const { return quint32(le16(p + 2)) << 16 | le16(p); }
    bool startsWith(qsizetype p, const char* s, int n) const { return has(p, n) && std::memcmp(b_.constData() + p, s, n) == 0; }

private:
    const QByteArray& b_;
};

double perMetreToDpi(double perMetre)
{
    // Writers store round(dpi / 0.0254); a value that a whole DPI rounds to is that DPI.
    const double whole = std::round(perMetre * 0.0254);
    // 96 DPI is stored as 3780, which converts to 96.012; 96 / 0.0254 is 3779.53, within 0.5 of
    // 3780, so 96 is returned. 3800 gives 96.52, and 97 would need about 3819, so 96.52 stays.
    if (std::abs(whole / 0.0254 - perMetre) <= 0.5) return whole;
    return perMetre * 0.0254;
}

// The resolution tags of a TIFF structure starting at `base` (a TIFF file, or the
// block inside a JPEG's EXIF segment).
std::optional<ImageDpi> tiffDpi(const Bytes& b, qsizetype base)
{
    if (!b.has(base, 8)) return std::nullopt;
    bool little;
    if (b.startsWith(base, "II*\0", 4))
        little = true;
    else if (b.startsWith(base, "MM\0*", 4))
        little = false;
    else
        return std::nullopt;
    auto u16 = [&](qsizetype p) { return little ? b.le16(p) : b.be16(p); };
    auto u32 = [&](qsizetype p) { return little ? b.le32(p) : b.be32(p); };

    // Offsets count from the start of the TIFF structure, which inside a JPEG is not the start of
    // the file, hence the added base.
    const qsizetype ifd = base + qsizetype(u32(base + 4));
    if (!b.has(ifd, 2)) return std::nullopt;
    const int entries = u16(ifd);
    std::optional<double> x, y;
    int unit = 2;  // inches when the tag is absent
    for (int i = 0; i < entries; ++i) {
        const qsizetype e = ifd + 2 + qsizetype(i) * 12;
        if (!b.has(e, 12)) break;
        const int tag = u16(e);
        const int type = u16(e + 2);
        auto number = [&]() -> std::optional<double> {
            // A SHORT fills only the first two bytes of the four-byte value field; in big-endian
            // data a 32-bit read would give the value times 65536.
            if (type == 3) return double(u16(e + 8));
            if (type == 4) return double(u32(e + 8));
            if (type == 5) {
                // A RATIONAL does not fit in the field, which holds the offset of a numerator and
                // denominator instead: 300 and 1 give 300.0.
                const qsizetype at = base + qsizetype(u32(e + 8));
                if (!b.has(at, 8)) return std::nullopt;
                const quint32 den = u32(at + 4);
                if (den == 0) return std::nullopt;
                return double(u32(at)) / den;
            }
            return std::nullopt;
        };
        if (tag == 0x011A)
            x = number();
        else if (tag == 0x011B)
            y = number();
        else if (tag == 0x0128 && type == 3)
            unit = u16(e + 8);
    }
    if (!x || !y) return std::nullopt;
    if (unit == 2) return ImageDpi{*x, *y};
    if (unit == 3) return ImageDpi{*x * 2.54, *y * 2.54};
    return std::nullopt;  // no absolute unit: an aspect ratio only
}

// Walks the marker segments from just after the two-byte start marker. An EXIF result is only a
// fallback, because a JFIF segment with a real unit may still follow and returns at once.
std::optional<ImageDpi> jpegDpi(const Bytes& b)
{
    std::optional<ImageDpi> exif;
    qsizetype p = 2;
    while (b.has(p, 4)) {
        if (b.u8(p) != 0xFF) return exif;
        const int marker = b.u8(p + 1);
        if (marker == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        const int len = b.be16(p + 2);
        const qsizetype payload = p + 4;
        if (marker == 0xE0 && len >= 14 && b.startsWith(payload, "JFIF\0", 5) && b.has(payload, 12)) {
            const int unit = b.u8(payload + 7);
            const double x = b.be16(payload + 8), y = b.be16(payload + 10);
            // The JFIF density wins when it has a unit; density unit 0 is an aspect ratio.
            if (unit == 1) return ImageDpi{x, y};
            if (unit == 2) return ImageDpi{x * 2.54, y * 2.54};
        } else if (marker == 0xE1 && !exif && b.startsWith(payload, "Exif\0\0", 6)) {
            exif = tiffDpi(b, payload + 6);
        }
        if (len < 2) return exif;
        // The length counts its own two bytes but not the marker: a segment of length 16 at offset
        // 2 is followed by the next marker at 20.
        p += 2 + len;
    }
    return exif;
}

std::optional<ImageDpi> pngDpi(const Bytes& b)
{
    qsizetype p = 8;
    while (b.has(p, 12)) {
        const quint32 len = b.be32(p);
        if (b.startsWith(p + 4, "pHYs", 4) && len >= 9 && b.has(p + 8, 9)) {
            if (b.u8(p + 16) != 1) return std::nullopt;  // unit unknown: an aspect ratio
            return ImageDpi{perMetreToDpi(b.be32(p + 8)), perMetreToDpi(b.be32(p + 12))};
        }
        if (b.startsWith(p + 4, "IDAT", 4) || b.startsWith(p + 4, "IEND", 4)) break;
        // Length, type and CRC take four bytes each around the data, so a 13-byte IHDR at 8 puts
        // the next chunk at 33.
        p += 12 + qsizetype(len);
    }
    return std::nullopt;
}

std::optional<ImageDpi> bmpDpi(const Bytes& b)
{
    // The header size at 14 tells the header kinds apart: the old 12-byte header has no resolution
    // fields, so 38 and 42 would hold other data.
    if (!b.has(14, 4) || b.le32(14) < 40 || !b.has(38, 8)) return std::nullopt;
    const qint32 x = qint32(b.le32(38)), y = qint32(b.le32(42));
    // Many writers leave both at 0: no resolution stated.
    if (x == 0 && y == 0) return std::nullopt;
    return ImageDpi{perMetreToDpi(x), perMetreToDpi(y)};
}

// ---- writing the tag ----

quint32 crc32(const char* data, qsizetype n)
{
    static quint32 table[256] = {};
    if (table[1] == 0)
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBe16(QByteArray& b, int p, quint16 v)
{
    b[p] = char(v >> 8);
    b[p + 1] = char(v & 0xFF);
}

QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

void tagJpeg(QByteArray& jpeg, int dpi)
{
    const Bytes b(jpeg);
    // A JFIF segment right behind the start marker is edited in place, so no length changes: byte
    // 13 is the unit, 1 for per inch, and 14 and 16 are the big-endian densities.
    if (b.has(2, 18) && b.u8(2) == 0xFF && b.u8(3) == 0xE0 && b.startsWith(6, "JFIF\0", 5)) {
        jpeg[13] = char(1);
        putBe16(jpeg, 14, quint16(dpi));
        putBe16(jpeg, 16, quint16(dpi));
        return;
    }
    QByteArray app0("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x00\x00\x00\x00\x00", 18);
    putBe16(app0, 14, quint16(dpi));
    putBe16(app0, 16, quint16(dpi));
    jpeg.insert(2, app0);
}

void tagPng(QByteArray& png, int dpi)
{
    const quint32 perMetre = quint32(std::lround(dpi / 0.0254));
    // The CRC covers type and data but not the length, so those two are joined first. 100 DPI is
    // written as 3937 per metre, which perMetreToDpi turns back into 100.
    QByteArray body = QByteArray("pHYs") + be32(perMetre) + be32(perMetre) + QByteArray(1, char(1));
    const QByteArray chunk = be32(9) + body + be32(crc32(body.constData(), body.size()));
    const Bytes b(png);
    if (!b.has(8, 8) || !b.startsWith(12, "IHDR", 4)) throw Error(QStringLiteral("PNG编码失败"));
    // IHDR must stay the first chunk and pHYs must precede the image data, so the new chunk goes
    // directly behind IHDR.
    png.insert(int(8 + 12 + b.be32(8)), chunk);
}

void tagBmp(QByteArray& bmp, int dpi)
{
    const Bytes b(bmp);
    if (!b.has(38, 8) || b.le32(14) < 40) throw Error(QStringLiteral("BMP编码失败"));
    const quint32 perMetre = quint32(std::lround(dpi / 0.0254));
    for (int at : {38, 42})
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((perMetre >> (8 * i)) & 0xFF);
}

// ---- resampling ----

struct Taps {
    // For output sample i, the weights from weights[i * width] onwards apply to count[i] source
    // samples beginning at start[i]; the rest of that stretch is zero padding.
    std::vector<int> start;
    std::vector<int> count;
    std::vector<float> weights;  // `width` per output sample
    int width = 0;
};

// sinc(x) * sinc(x / 3) within three units of the centre, zero outside. The limit 1 at x = 0 is
// returned separately because the formula would divide 0 by 0.
double lanczos3(double x)
{
    if (x == 0) return 1.0;
    if (x <= -3.0 || x >= 3.0) return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Shrinking widens the kernel by the scale, so source samples between output positions contribute
// instead of being skipped. 300 to 100 gives scale 3, support 9 and width 19; output 50 is centred
// at 151.5 and uses source samples 143 to 160, 18 taps.
Taps tapsFor(int in, int out)
{
    const double scale = double(in) / out;
    const double filterScale = std::max(1.0, scale);
    const double support = 3.0 * filterScale;
    Taps t;
    t.width = int(std::ceil(support)) * 2 + 1;
    t.start.resize(out);
    t.count.resize(out);
    t.weights.assign(size_t(out) * t.width, 0.0f);
    for (int i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(0, int(center - support + 0.5));
        const int hi = std::min(in, int(center + support + 0.5));
        const int n = std::min(hi - lo, t.width);
        double sum = 0;
        std::vector<double> w(size_t(std::max(n, 0)));
        for (int k = 0; k < n; ++k) {
            w[k] = lanczos3((lo + k - center + 0.5) / filterScale);
            sum += w[k];
        }
        t.start[i] = lo;
        t.count[i] = n;
        // Dividing by the sum keeps flat areas at their brightness even where the border cuts the
        // kernel: from 300 to 100, output 0 has 11 taps, not 18.
        for (int k = 0; k < n; ++k) t.weights[size_t(i) * t.width + k] = float(sum != 0 ? w[k] / sum : 0);
    }
    return t;
}

template <class T>
T toSample(float v)
{
    if constexpr (std::is_floating_point_v<T>) {
        return T(v);
    } else {
        // The kernel's negative lobes can push a result past the type's range, so it is clamped
        // before the cast: in 8 bits 260.3 becomes 255 and -4 becomes 0.
        const float lo = float(std::numeric_limits<T>::min()), hi = float(std::numeric_limits<T>::max());
        return T(std::clamp(std::nearbyint(v), lo, hi));
    }
}

template <class T>
cv::Mat resampleTyped(const cv::Mat& src, int outW, int outH)
{
    const int ch = src.channels();
    const int inW = src.cols, inH = src.rows;
    const Taps v = tapsFor(inH, outH);
    const Taps h = tapsFor(inW, outW);
    // Vertical filtering does not mix neighbours within a row, so the first pass treats a row as
    // plain numbers; channels matter only in the second.
    const int rowLen = inW * ch;

    // Vertical first: whole rows at a time, which the compiler vectorises.
    cv::Mat mid(outH, rowLen, CV_32F);
    std::vector<float> acc(static_cast<size_t>(rowLen));
    for (int i = 0; i < outH; ++i) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &v.weights[size_t(i) * v.width];
        for (int k = 0; k < v.count[i]; ++k) {
            const T* s = src.ptr<T>(v.start[i] + k);
            const float wk = w[k];
            float* a = acc.data();
            for (int x = 0; x < rowLen; ++x) a[x] += wk * float(s[x]);
        }
        std::copy(acc.begin(), acc.end(), mid.ptr<float>(i));
    }

    cv::Mat out(outH, outW, CV_MAKETYPE(cv::DataType<T>::depth, ch));
    for (int y = 0; y < outH; ++y) {
        const float* m = mid.ptr<float>(y);
        T* o = out.ptr<T>(y);
        for (int i = 0; i < outW; ++i) {
            const float* w = &h.weights[size_t(i) * h.width];
            const float* s = m + size_t(h.start[i]) * ch;
            // Four slots are enough because resampleLanczos rejects images with more channels.
            float sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < h.count[i]; ++k)
                for (int c = 0; c < ch; ++c) sum[c] += w[k] * s[k * ch + c];
            for (int c = 0; c < ch; ++c) o[i * ch + c] = toSample<T>(sum[c]);
        }
    }
    return out;
}

}  // namespace

std::optional<ImageDpi> readImageDpi(const QByteArray& bytes)
{
    const Bytes b(bytes);
    if (b.startsWith(0, "\xFF\xD8", 2)) return jpegDpi(b);
    if (b.startsWith(0, "\x89PNG\r\n\x1a\n", 8)) return pngDpi(b);
    if (b.startsWith(0, "BM", 2)) return bmpDpi(b);
    if (b.startsWith(0, "II*\0", 4) || b.startsWith(0, "MM\0*", 4)) return tiffDpi(b, 0);
    return std::nullopt;
}

QByteArray readImageFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()));
    return f.readAll();
}

cv::Mat decodeImage(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return cv::Mat();
    const cv::Mat raw(1, int(bytes.size()), CV_8U, const_cast<char*>(bytes.constData()));
    try {
        // UNCHANGED keeps 16-bit depth and alpha, and leaves an EXIF orientation unapplied.
        return cv::imdecode(raw, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

cv::Mat resampleLanczos(const cv::Mat& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.empty())
        throw Error(QStringLiteral("图片尺寸无效：%1 x %2").arg(width).arg(height));
    if (image.channels() > 4) throw Error(QStringLiteral("不支持%1通道的图片").arg(image.channels()));
    const cv::Mat src = image.isContinuous() ? image : image.clone();
    switch (src.depth()) {
    case CV_8U: return resampleTyped<quint8>(src, width, height);
    case CV_16U: return resampleTyped<quint16>(src, width, height);
    case CV_32F: return resampleTyped<float>(src, width, height);
    default: {
        // Other depths are filtered as float and come back as CV_32F, not in their own depth.
        cv::Mat f;
        src.convertTo(f, CV_32F);
        return resampleTyped<float>(f, width, height);
    }
    }
}

QByteArray encodeImageWithDpi(const cv::Mat& image, const QString& extension, int dpi)
{
    QString ext = extension.toLower();
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    enum { Jpeg, Png, Bmp, Tiff } format;
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe"))
        format = Jpeg;
    else if (ext == QLatin1String(".png"))
        format = Png;
    else if (ext == QLatin1String(".bmp"))
        format = Bmp;
    else if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        format = Tiff;
    else
        throw Error(QStringLiteral("不支持的图片格式：%1").arg(extension));

    // Shares the caller's buffer at first. The conversions below change the type and so allocate
    // new storage, which leaves the caller's pixels untouched.
    cv::Mat pixels = image;
    const bool wideKept = format == Png || format == Tiff;
    // JPEG and BMP are written with 8 bits here; 65535 / 257 is 255, so full white stays full
    // white.
    if (pixels.depth() == CV_16U && !wideKept)
        image.convertTo(pixels, CV_8U, 1.0 / 257.0);
    else if (pixels.depth() != CV_8U && pixels.depth() != CV_16U)
        image.convertTo(pixels, CV_8U, pixels.depth() == CV_32F || pixels.depth() == CV_64F ? 255.0 : 1.0);
    if (format == Jpeg && pixels.channels() == 4) cv::cvtColor(pixels, pixels, cv::COLOR_BGRA2BGR);

    std::vector<int> params;
    if (format == Tiff) params = {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, dpi, cv::IMWRITE_TIFF_YDPI, dpi};
    std::vector<uchar> buf;
    try {
        // This Error is not a cv::Exception, so the handler below lets it through unchanged.
        if (!cv::imencode(ext.toStdString(), pixels, buf, params)) throw Error(QStringLiteral("图片编码失败"));
    } catch (const cv::Exception& e) {
        throw Error(QStringLiteral("图片编码失败：%1").arg(QString::fromStdString(e.msg)));
    }
    QByteArray out(reinterpret_cast<const char*>(buf.data()), int(buf.size()));
    if (format == Jpeg) tagJpeg(out, dpi);
    if (format == Png) tagPng(out, dpi);
    if (format == Bmp) tagBmp(out, dpi);
    return out;
}

QImage toDisplayImage(const cv::Mat& image)
{
    if (image.empty()) throw Error(QStringLiteral("无法加载图片"));
    cv::Mat eight = image;
    if (image.depth() == CV_16U)
        image.convertTo(eight, CV_8U, 1.0 / 257.0);
    else if (image.depth() == CV_32F || image.depth() == CV_64F)
        image.convertTo(eight, CV_8U, 255.0);
    else if (image.depth() != CV_8U)
        image.convertTo(eight, CV_8U);
    cv::Mat rgb;
    try {
        // A two-channel image reaches the BGRA branch, where cvtColor throws and the handler
        // reports the channel count.
        if (eight.channels() == 3)
            cv::cvtColor(eight, rgb, cv::COLOR_BGR2RGB);
        else if (eight.channels() == 1)
            cv::cvtColor(eight, rgb, cv::COLOR_GRAY2RGB);
        else
            cv::cvtColor(eight, rgb, cv::COLOR_BGRA2RGBA);
    } catch (const cv::Exception&) {
        throw Error(QStringLiteral("不支持%1通道的图片").arg(eight.channels()));
    }
    const QImage::Format format = rgb.channels() == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888;
    // The view does not own rgb's buffer, which is released on return, so copy() gives the result
    // its own pixels. The step is passed because QImage would otherwise assume rows padded to four
    // bytes: 5 RGB pixels take 15 bytes here, not 16.
    const QImage view(rgb.data, rgb.cols, rgb.rows, int(rgb.step), format);
    return view.copy();
}

}  // namespace kiv
