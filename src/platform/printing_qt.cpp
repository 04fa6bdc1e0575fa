#include "platform/printing_qt.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>

#if !defined(Q_OS_WIN)
#include <cups/cups.h>
#endif

namespace kiv {

struct QtPrinterSystem::Device {
    // One text drawn: its font, its baseline start in device pixels and the text.
    struct Run {
        QFont font;
        QPointF baseline;
        QString text;
    };

    QString name;
    std::unique_ptr<QTemporaryDir> spool;  // outlives the printer that writes into it
    std::unique_ptr<QPrinter> printer;
    QPoint origin;  // device (0, 0) in the painter's page coordinates
    DeviceFont font;
    bool fontSelected = false;
    bool documentOpen = false;
    // The document's pages, kept until it ends: a print engine may not be able to drop a
    // document it has begun (Qt's Windows engine ends it on abort), so nothing reaches the
    // printer before the whole document is there.
    QVector<QVector<Run>> pages;
    QString spoolFile() const { return spool ? spool->filePath(QStringLiteral("document.pdf")) : QString(); }
};

namespace {

struct FaceAlias {
    const char* face;
    const char* families[3];
    bool oneEmCell;  // the Windows face's ascent + descent is its em
};

// Windows face names of Chinese bills and the installed families that look closest.
const FaceAlias kAliases[] = {
    {"宋体", {"Noto Serif CJK SC", "AR PL UMing CN", nullptr}, true},
    {"新宋体", {"Noto Serif CJK SC", "AR PL UMing CN", nullptr}, true},
    {"SimSun", {"Noto Serif CJK SC", "AR PL UMing CN", nullptr}, true},
    {"NSimSun", {"Noto Serif CJK SC", "AR PL UMing CN", nullptr}, true},
    {"黑体", {"Noto Sans CJK SC", "Droid Sans Fallback", nullptr}, true},
    {"SimHei", {"Noto Sans CJK SC", "Droid Sans Fallback", nullptr}, true},
    {"微软雅黑", {"Noto Sans CJK SC", "Droid Sans Fallback", nullptr}, false},
    {"Microsoft YaHei", {"Noto Sans CJK SC", "Droid Sans Fallback", nullptr}, false},
    {"楷体", {"AR PL UKai CN", "Noto Serif CJK SC", nullptr}, true},
    {"楷体_GB2312", {"AR PL UKai CN", "Noto Serif CJK SC", nullptr}, true},
    {"KaiTi", {"AR PL UKai CN", "Noto Serif CJK SC", nullptr}, true},
    {"仿宋", {"AR PL UMing CN", "Noto Serif CJK SC", nullptr}, true},
    {"仿宋_GB2312", {"AR PL UMing CN", "Noto Serif CJK SC", nullptr}, true},
    {"FangSong", {"AR PL UMing CN", "Noto Serif CJK SC", nullptr}, true},
};

const FaceAlias* aliasOf(const QString& face)
{
    for (const FaceAlias& a : kAliases)
        if (face.compare(QString::fromUtf8(a.face), Qt::CaseInsensitive) == 0) return &a;
    return nullptr;
}

QPageLayout::Orientation qtOrientation(int orientation)
{
    return orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
}

int qtWeight(int gdiWeight)
{
    struct Step {
        int gdi;
        int qt;
    };
    static const Step steps[] = {{100, QFont::Thin},   {200, QFont::ExtraLight}, {300, QFont::Light},
                                 {400, QFont::Normal}, {500, QFont::Medium},     {600, QFont::DemiBold},
                                 {700, QFont::Bold},   {800, QFont::ExtraBold},  {900, QFont::Black}};
    if (gdiWeight <= 0) return QFont::Normal;  // "don't care"
    const Step* best = &steps[0];
    for (const Step& s : steps)
        if (std::abs(s.gdi - gdiWeight) < std::abs(best->gdi - gdiWeight)) best = &s;
    return best->qt;
}

QString handleError(const char* what)
{
    return QStringLiteral("无效的%1句柄").arg(QString::fromUtf8(what));
}

}  // namespace

QString installedFamilyFor(const QString& face)
{
    if (!aliasOf(face)) return face;
    return familyAmong(face, QFontDatabase().families());
}

QString familyAmong(const QString& face, const QStringList& installed)
{
    const FaceAlias* a = aliasOf(face);
    // Where the bill's own face exists (Windows), it prints in that face.
    if (!a || installed.contains(face, Qt::CaseInsensitive)) return face;
    for (const char* f : a->families)
        if (f && installed.contains(QString::fromUtf8(f), Qt::CaseInsensitive)) return QString::fromUtf8(f);
    return face;
}

QPoint printableOrigin(const QPageLayout& layout, int dpi)
{
    QPageLayout printable = layout;
    printable.setMode(QPageLayout::StandardMode);
    printable.setMargins(layout.minimumMargins());
    return printable.paintRectPixels(dpi).topLeft();
}

DeviceFont fontForDevice(const QString& face, int height, int weight, QPaintDevice* device)
{
    DeviceFont out;
    QFont& f = out.font;
    const FaceAlias* alias = aliasOf(face);
    const QStringList installed = alias ? QFontDatabase().families() : QStringList();
    f.setFamily(alias ? familyAmong(face, installed) : face);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No shaping: "ff" and "fi" stay two glyphs.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    f.setWeight(qtWeight(weight));
    // Metrics at a large em are the design proportions; at small sizes they come rounded.
    const int probeEm = 10000;
    f.setPixelSize(probeEm);
    const QFontMetricsF probe(f, device);
    double ascentPerEm = probe.ascent() / probeEm;
    double descentPerEm = probe.descent() / probeEm;
    if (alias && alias->oneEmCell && !installed.contains(face, Qt::CaseInsensitive)) {
        // A stand-in has a cell of its own proportions; the text must sit where the
        // Windows face puts it, its baseline 220/256 em below the top of a one-em cell.
        ascentPerEm = 220.0 / 256;
        descentPerEm = 36.0 / 256;
    } else if (alias && alias->oneEmCell && ascentPerEm + descentPerEm > 0) {
        const double cellPerEm = ascentPerEm + descentPerEm;
        ascentPerEm /= cellPerEm;
        descentPerEm /= cellPerEm;
    }
    int em;
    if (height > 0) {
        const double cellPerEm = ascentPerEm + descentPerEm;
        em = qRound(cellPerEm > 0 ? height / cellPerEm : double(height));
    } else if (height < 0) {
        em = -height;
    } else {
        em = qRound(12.0 * device->logicalDpiY() / 72.0);
    }
    em = qMax(em, 1);
    f.setPixelSize(em);
    out.ascent = ascentPerEm * em;
    out.descent = descentPerEm * em;
    return out;
}

QtPrinterSystem::QtPrinterSystem() = default;

QtPrinterSystem::QtPrinterSystem(const QString& printerName, const QString& outputFile, int dpi)
    : pdfMode_(true), pdfPrinter_(printerName), pdfFile_(outputFile), pdfDpi_(dpi)
{
}

QtPrinterSystem::~QtPrinterSystem() = default;

QStringList QtPrinterSystem::enumPrinters()
{
    if (pdfMode_) return {pdfPrinter_};
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinterSystem::defaultPrinter()
{
    if (pdfMode_) return pdfPrinter_;
    return QPrinterInfo::defaultPrinterName();
}

bool QtPrinterSystem::isListed(const QString& name)
{
    return !name.isEmpty() && enumPrinters().contains(name);
}

PrinterSystem::Handle QtPrinterSystem::openPrinter(const QString& name, bool)
{
    // Qt would quietly print on another printer for an unknown name.
    if (!isListed(name)) throw Error(QStringLiteral("无法打开打印机“%1”：系统中没有这台打印机").arg(name));
    const Handle h = next_++;
    printers_[h] = name;
    return h;
}

const QString& QtPrinterSystem::printerName(Handle printer) const
{
    auto it = printers_.find(printer);
    if (it == printers_.end()) throw Error(handleError("打印机"));
    return it->second;
}

int QtPrinterSystem::pageOrientation(Handle printer)
{
    return orientations_.value(printerName(printer), DMORIENT_PORTRAIT);
}

void QtPrinterSystem::setPageOrientation(Handle printer, int orientation)
{
    if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE)
        throw Error(QStringLiteral("无效的纸张方向: %1").arg(orientation));
    orientations_[printerName(printer)] = orientation;
}

void QtPrinterSystem::closePrinter(Handle printer)
{
    if (printers_.erase(printer) == 0) throw Error(handleError("打印机"));
}

PrinterSystem::Handle QtPrinterSystem::createDC(const QString& name)
{
    if (!isListed(name)) throw Error(QStringLiteral("无法连接打印机“%1”：系统中没有这台打印机").arg(name));
    const QPageLayout::Orientation orientation = qtOrientation(orientations_.value(name, DMORIENT_PORTRAIT));
    auto d = std::make_unique<Device>();
    d->name = name;
    d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *d->printer;

    // The paper, its printable area and the resolution: a file's page is all printable.
    QPageLayout paper = p.pageLayout();
    int dpi = pdfDpi_;
    if (!pdfMode_) {
        p.setPrinterName(name);
        if (p.printerName() != name || !p.isValid()) throw Error(QStringLiteral("无法连接打印机“%1”").arg(name));
        p.setPageOrientation(orientation);
        paper = p.pageLayout();
        dpi = p.resolution();
    } else {
        paper = QPageLayout(paper.pageSize(), orientation, QMarginsF(), paper.units());
    }

#if defined(Q_OS_WIN)
    const bool spooled = pdfMode_;  // the spooler's AbortDoc drops a failed job
#else
    const bool spooled = true;  // Qt's CUPS engine cannot drop a started job: spool, send when whole
#endif
    if (spooled) {
        d->spool = std::make_unique<QTemporaryDir>();
        if (!d->spool->isValid())
            throw Error(QStringLiteral("无法为打印机“%1”准备打印文档：%2").arg(name, d->spool->errorString()));
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(d->spoolFile());
        p.setResolution(dpi);
        p.setPageLayout(QPageLayout(paper.pageSize(), orientation, QMarginsF(), paper.units()));
    }
    // Pages count from the paper's corner; device (0, 0) is where the printer can start.
    // A full page keeps Qt's margins, and Qt's Windows engine still starts its pages at
    // them: the page has none.
    p.setFullPage(true);
    p.setPageMargins(QMarginsF(), QPageLayout::Point);
    p.setPageOrientation(orientation);
    d->origin = printableOrigin(paper, dpi);

    d->font = fontForDevice(QStringLiteral("宋体"), 0, FW_NORMAL, d->printer.get());
    const Handle h = next_++;
    devices_[h] = std::move(d);
    return h;
}

QtPrinterSystem::Device& QtPrinterSystem::device(Handle dc)
{
    auto it = devices_.find(dc);
    if (it == devices_.end()) throw Error(handleError("设备"));
    return *it->second;
}

QPrinter* QtPrinterSystem::printerOf(Handle dc)
{
    return device(dc).printer.get();
}

void QtPrinterSystem::deleteDC(Handle dc)
{
    // A document not ended was never begun at the printer: it goes with its pages.
    device(dc);
    devices_.erase(dc);
}

int QtPrinterSystem::logPixelsX(Handle dc)
{
    Device& d = device(dc);
    return d.printer->logicalDpiX();
}

PrinterSystem::Handle QtPrinterSystem::createFont(const QString& face, int height, int weight)
{
    const Handle h = next_++;
    fonts_[h] = FontSpec{face, height, weight};
    return h;
}

void QtPrinterSystem::deleteFont(Handle font)
{
    if (fonts_.erase(font) == 0) throw Error(handleError("字体"));
}

void QtPrinterSystem::selectFont(Handle dc, Handle font)
{
    Device& d = device(dc);
    auto it = fonts_.find(font);
    if (it == fonts_.end()) throw Error(handleError("字体"));
    d.font = fontForDevice(it->second.face, it->second.height, it->second.weight, d.printer.get());
    d.fontSelected = true;
}

void QtPrinterSystem::startDoc(Handle dc, const QString& documentName)
{
    Device& d = device(dc);
    if (d.documentOpen) throw Error(QStringLiteral("打印文档已经开始"));
    d.printer->setDocName(documentName);
    d.pages.clear();
    d.documentOpen = true;
}

void QtPrinterSystem::startPage(Handle dc)
{
    Device& d = device(dc);
    if (!d.documentOpen) throw Error(QStringLiteral("打印文档尚未开始"));
    d.pages.append(QVector<Device::Run>());
}

void QtPrinterSystem::endPage(Handle dc)
{
    Device& d = device(dc);
    if (!d.documentOpen || d.pages.isEmpty()) throw Error(QStringLiteral("没有正在打印的页面"));
}

void QtPrinterSystem::endDoc(Handle dc)
{
    Device& d = device(dc);
    if (!d.documentOpen) throw Error(QStringLiteral("打印文档尚未开始"));
    d.documentOpen = false;
    const QVector<QVector<Device::Run>> pages = std::move(d.pages);
    d.pages.clear();

    QPainter painter;
    if (!painter.begin(d.printer.get()))
        throw Error(QStringLiteral("无法在打印机“%1”上开始打印文档").arg(d.name));
    painter.translate(d.origin);
    for (int i = 0; i < pages.size(); ++i) {
        // Qt opens the first page with the document; every later page needs newPage.
        if (i > 0 && !d.printer->newPage()) {
            d.printer->abort();
            painter.end();
            throw Error(QStringLiteral("无法开始新的一页"));
        }
        for (const Device::Run& run : pages.at(i)) {
            painter.setFont(run.font);
            painter.drawText(run.baseline, run.text);
        }
    }
    const bool ended = painter.end();
    if (!ended || d.printer->printerState() == QPrinter::Error)
        throw Error(QStringLiteral("打印文档未能送到打印机“%1”").arg(d.name));
    if (d.spool) deliver(d);
}

void QtPrinterSystem::deliver(Device& d)
{
    const QString file = d.spoolFile();
    if (pdfMode_) {
        QFile spooled(file);
        if (!spooled.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("打印文档未能写出：%1").arg(spooled.errorString()));
        writeFileAtomically(pdfFile_, spooled.readAll());
        return;
    }
#if !defined(Q_OS_WIN)
    // As Qt's own CUPS engine asks for it: the paper by the printer's name for it, and the
    // turn of a landscape page.
    cups_option_t* options = nullptr;
    int count = 0;
    const QByteArray media = d.printer->pageLayout().pageSize().key().toUtf8();
    if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
    if (d.printer->pageLayout().orientation() == QPageLayout::Landscape)
        count = cupsAddOption("landscape", "", count, &options);
    const int job = cupsPrintFile(d.name.toLocal8Bit().constData(), QFile::encodeName(file).constData(),
                                  d.printer->docName().toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0)
        throw Error(QStringLiteral("打印文档未能送到打印机“%1”：%2")
                        .arg(d.name, QString::fromUtf8(cupsLastErrorString())));
#endif
}

void QtPrinterSystem::textOut(Handle dc, int x, int y, const QString& text)
{
    Device& d = device(dc);
    if (!d.documentOpen) throw Error(QStringLiteral("打印文档尚未开始"));
    if (d.pages.isEmpty()) throw Error(QStringLiteral("没有正在打印的页面"));
    if (text.isEmpty()) return;
    d.pages.last().append(Device::Run{d.font.font, QPointF(x, y + d.font.ascent), text});
}

int QtPrinterSystem::textExtent(Handle dc, const QString& text)
{
    Device& d = device(dc);
    return qRound(QFontMetricsF(d.font.font, d.printer.get()).horizontalAdvance(text));
}

}  // namespace kiv
