// Build-time tool: draws the program's icons from the SVG sources, so that no binary image
// lives in the repository (the tutorial's pictures come from tutorial_shots).
//   render_resources <svg folder> <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

bool save(const QImage& image, const QString& path, const char* format)
{
    QImageWriter writer(path, format);
    // Comparing through QByteArray compares the text; two plain char pointers would only compare
    // addresses.
    if (format == QByteArray("jpg")) writer.setQuality(90);
    if (!writer.write(image)) {
        std::fprintf(stderr, "render_resources: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage renderSvg(const QString& file, int side)
{
    QSvgRenderer svg(file);
    // A null image is the failure signal that main tests for.
    if (!svg.isValid()) return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without the fill the icon's empty areas would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, because that is when the platform plugin is
    // chosen. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_resources <svg folder> <output folder>\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(QStringLiteral("ico"))) {
        std::fprintf(stderr, "render_resources: cannot create %s\n", argv[2]);
        return 1;
    }

    // Each size is rendered from the vector source on its own, so no icon is a rescaled bitmap.
    const QImage logo = renderSvg(source.filePath(QStringLiteral("ico.svg")), 64);
    const QImage header = renderSvg(source.filePath(QStringLiteral("ico.svg")), 40);
    const QImage exportIcon = renderSvg(source.filePath(QStringLiteral("export.svg")), 36);
    // All three are checked before the first write, so a bad source leaves the existing icons as
    // they were.
    if (logo.isNull() || header.isNull() || exportIcon.isNull()) {
        std::fprintf(stderr, "render_resources: an SVG source is missing or invalid\n");
        return 1;
    }
    bool ok = save(logo, out.filePath(QStringLiteral("ico/ico.ico")), "ico");
    // The call stands left of && so that this file is still written when an earlier one failed; ok
    // remembers the failure.
    ok = save(header, out.filePath(QStringLiteral("ico/png.png")), "png") && ok;
    ok = save(exportIcon, out.filePath(QStringLiteral("ico/export.png")), "png") && ok;

    return ok ? 0 : 1;
}
