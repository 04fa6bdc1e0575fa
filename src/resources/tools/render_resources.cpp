// Build-time tool: draws the program's icons from the SVG sources and the tutorial's
// placeholder pictures of the picker's steps, so that no binary image lives in the repository.
//   render_resources <svg folder> <output folder>
#include <QDir>
#include <QFont>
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
    if (!svg.isValid()) return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

// A plain picture of ours that stands in for a screenshot of the step it illustrates.
QImage placeholder(const QString& number, const QString& subject)
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor("#F7F9FA"));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#46B2B4"), 2));
    p.drawRoundedRect(QRectF(8, 8, 624, 344), 6, 6);
    p.fillRect(QRectF(9, 9, 622, 36), QColor("#339966"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(20, 9, 600, 36), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kivaro"));
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(QColor("#336666"));
    p.drawText(QRectF(0, 110, 640, 70), Qt::AlignCenter, QStringLiteral("示意图 ") + number);
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(QColor("#666666"));
    p.drawText(QRectF(0, 190, 640, 40), Qt::AlignCenter, subject);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_resources <svg folder> <output folder>\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(QStringLiteral("ico")) || !out.mkpath(QStringLiteral("manual_img"))) {
        std::fprintf(stderr, "render_resources: cannot create %s\n", argv[2]);
        return 1;
    }

    const QImage logo = renderSvg(source.filePath(QStringLiteral("ico.svg")), 64);
    const QImage header = renderSvg(source.filePath(QStringLiteral("ico.svg")), 40);
    const QImage exportIcon = renderSvg(source.filePath(QStringLiteral("export.svg")), 36);
    if (logo.isNull() || header.isNull() || exportIcon.isNull()) {
        std::fprintf(stderr, "render_resources: an SVG source is missing or invalid\n");
        return 1;
    }
    bool ok = save(logo, out.filePath(QStringLiteral("ico/ico.ico")), "ico");
    ok = save(header, out.filePath(QStringLiteral("ico/png.png")), "png") && ok;
    ok = save(exportIcon, out.filePath(QStringLiteral("ico/export.png")), "png") && ok;

    struct Picture {
        const char* file;
        const char* number;
        const char* subject;
    };
    // The coordinate picker's steps; the other pictures are screenshots (tutorial_shots).
    static const Picture pictures[] = {
        {"2.2.png", "2.2", "提取坐标数据"},
        {"3.1.png", "3.1", "选择图片"},
        {"3.2.png", "3.2", "在图片上点击取坐标"},
        {"3.3.png", "3.3", "保存坐标数据"},
    };
    for (const Picture& pic : pictures) {
        const QString name = QString::fromUtf8(pic.file);
        const QImage image = placeholder(QString::fromUtf8(pic.number), QString::fromUtf8(pic.subject));
        ok = save(image, out.filePath(QStringLiteral("manual_img/") + name), name.endsWith(QLatin1String(".jpg")) ? "jpg" : "png") && ok;
    }
    return ok ? 0 : 1;
}
