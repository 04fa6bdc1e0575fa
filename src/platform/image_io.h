#pragma once
// The image layer of the bill images: the resolution a file states in its own bytes,
// decoding through OpenCV, a Lanczos resampler that filters as it reduces, and encoding
// with a resolution tag in the format a file extension names.
// Every failure is a kiv::Error whose message can be shown to the user.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include <opencv2/core.hpp>

namespace kiv {

// Dots per inch on each axis, as the file states them (not rounded, except that a
// per-metre value that a whole DPI rounds to is taken as that whole DPI).
struct ImageDpi {
    double x = 0;
    double y = 0;
};

// The resolution stated by a JPEG (JFIF density, else EXIF resolution), PNG (pHYs), BMP
// (pixels per metre) or TIFF (resolution tags). No value when the file states none, or
// states an aspect ratio only; the screen's DPI never stands in. Never throws: damaged
// headers read as untagged and leave decoding to report the damage.
std::optional<ImageDpi> readImageDpi(const QByteArray& bytes);

// The whole file; throws Error with the path and the system's reason.
QByteArray readImageFile(const QString& path);

// Decodes with the channels, alpha and sample depth as stored (blue, green, red order).
// An empty matrix when the bytes are no image OpenCV reads.
cv::Mat decodeImage(const QByteArray& bytes);

// Separable Lanczos-3 resampling to width x height (both > 0). When reducing, the kernel
// is widened by the reduction factor on that axis, so fine detail is filtered away rather
// than aliased. 8-bit, 16-bit and float samples, 1 to 4 channels.
cv::Mat resampleLanczos(const cv::Mat& image, int width, int height);

// The image encoded in the format that `extension` (".jpg", "png" ...) names: JPEG, PNG,
// BMP or TIFF, tagged with `dpi` on both axes. Samples wider than 8 bits are kept where
// the format holds them (PNG, TIFF) and reduced otherwise. Throws Error for any other
// extension or a failed encoding.
QByteArray encodeImageWithDpi(const cv::Mat& image, const QString& extension, int dpi);

// An 8-bit RGB (grey and colour) or RGBA (with alpha) copy for display, colours in their
// true order. Throws Error for a channel count that has no display form.
QImage toDisplayImage(const cv::Mat& image);

}  // namespace kiv
