/*
 * Turns a picked picture into the stored 100 DPI copy and reads pictures back for display. The
 * source passes through memory as bytes, decoded pixels, resized pixels and encoded bytes, and
 * only the last step touches the output file. Failures on the way end as an Error whose text can
 * be shown to the user.
 */
#include "picker/image_import.h"

#include "platform/atomic_file.h"
#include "tables/error.h"

#include <QFile>
#include <QFileInfo>

namespace kiv {

QSize sizeAt100Dpi(const QSize& size, const std::optional<ImageDpi>& dpi)
{
    if (!dpi || (dpi->x == STORED_IMAGE_DPI && dpi->y == STORED_IMAGE_DPI)) return size;
    // Written as negated comparisons so that a NaN DPI is refused too.
    if (!(dpi->x > 0) || !(dpi->y > 0))
        throw Error(QStringLiteral("图片的DPI无效：%1 x %2").arg(dpi->x).arg(dpi->y));
    const double fx = dpi->x / STORED_IMAGE_DPI, fy = dpi->y / STORED_IMAGE_DPI;
    // A 1654 x 2339 scan at 200 DPI has factors of 2 and gives 827 x 1169.5, stored as 827 x 1169.
    const double w = size.width() / fx, h = size.height() / fy;
    // Tested as doubles, because a side below 1 would truncate to 0 and a huge one might not fit
    // an int.
    if (w < 1 || h < 1 || w > 1e6 || h > 1e6)
        throw Error(QStringLiteral("图片缩放后的尺寸无效：%1 x %2").arg(qint64(w)).arg(qint64(h)));
    return QSize(int(w), int(h));
}

QString writeImageBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return f.errorString();
    return writeWholly(f, bytes);
}

void writeImageAt100Dpi(const QString& sourcePath, const QString& outputPath, ImageFileWriter write)
{
    // The source is read completely before anything is written, so source and output may be the
    // same file.
    const QByteArray bytes = readImageFile(sourcePath);
    const cv::Mat image = decodeImage(bytes);
    if (image.empty()) throw Error(QStringLiteral("无法识别的图片文件：%1").arg(sourcePath));
    const QSize size = sizeAt100Dpi(QSize(image.cols, image.rows), readImageDpi(bytes));
    const cv::Mat stored =
        size == QSize(image.cols, image.rows) ? image : resampleLanczos(image, size.width(), size.height());
    // The format comes from outputPath, since the temporary name ends in ".tmp".
    const QByteArray encoded = encodeImageWithDpi(stored, QFileInfo(outputPath).suffix(), STORED_IMAGE_DPI);
    produceFileAtomically(outputPath, [&](const QString& tempPath) {
        const QString why = write(tempPath, encoded);
        if (!why.isEmpty()) throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(outputPath, why));
        // Throwing inside this callback keeps the temporary file from replacing the stored image.
        if (decodeImage(readImageFile(tempPath)).empty())
            throw Error(QStringLiteral("写入的图片无法解码：%1").arg(outputPath));
    });
}

QImage loadDisplayImage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("无法加载图片"));
    const cv::Mat image = decodeImage(f.readAll());
    if (image.empty()) throw Error(QStringLiteral("无法加载图片"));
    return toDisplayImage(image);
}

}  // namespace kiv
