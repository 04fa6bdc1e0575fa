#pragma once
// Bill images stored at 100 DPI, so that one pixel is one hundredth of an inch.
#include "platform/image_io.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace kiv {

constexpr int STORED_IMAGE_DPI = 100;

// The size at 100 DPI: each axis scaled by its own DPI and truncated; untagged or 100 DPI
// keeps the size. Throws Error for a DPI that is not above 0 or a size that comes to 0.
QSize sizeAt100Dpi(const QSize& size, const std::optional<ImageDpi>& dpi);

// Writes `bytes` as the file at `path`: an empty text, or why it failed.
using ImageFileWriter = QString (*)(const QString& path, const QByteArray& bytes);
QString writeImageBytes(const QString& path, const QByteArray& bytes);

// Writes the 100-DPI copy of `sourcePath` to `outputPath` in the format its extension
// names, tagged 100 DPI (an untagged source counts as 100 DPI). The copy is written by
// `write` under a temporary name and decoded as a check before it replaces an existing
// file, so a failed import never destroys the stored image. Throws Error with the cause.
void writeImageAt100Dpi(const QString& sourcePath, const QString& outputPath, ImageFileWriter write = writeImageBytes);

// The image at `path` for display. Throws Error "无法加载图片" when it does not decode.
QImage loadDisplayImage(const QString& path);

}  // namespace kiv
