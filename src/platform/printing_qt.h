#pragma once
// The printer layer over Qt Print Support: the system's printers (CUPS here, the spooler
// on Windows), or a PDF output mode with one printer that writes every document to a file.
// Both modes set up their pages alike; they differ only in where a finished document goes.
#include "platform/printing.h"

#include <QFont>
#include <QHash>
#include <QPageLayout>
#include <QPoint>
#include <map>
#include <memory>

class QPaintDevice;
class QPainter;
class QPrinter;

namespace kiv {

class QtPrinterSystem : public PrinterSystem {
public:
    QtPrinterSystem();
    // PDF mode: the only printer is `printerName`; its documents go to `outputFile` at `dpi`.
    QtPrinterSystem(const QString& printerName, const QString& outputFile, int dpi = 600);
    ~QtPrinterSystem() override;

    QStringList enumPrinters() override;
    QString defaultPrinter() override;
    Handle openPrinter(const QString& name, bool fullAccess) override;
    int pageOrientation(Handle printer) override;
    void setPageOrientation(Handle printer, int orientation) override;
    void closePrinter(Handle printer) override;
    Handle createDC(const QString& printerName) override;
    void deleteDC(Handle dc) override;
    int logPixelsX(Handle dc) override;
    Handle createFont(const QString& face, int height, int weight) override;
    void deleteFont(Handle font) override;
    void selectFont(Handle dc, Handle font) override;
    void startDoc(Handle dc, const QString& documentName) override;
    void startPage(Handle dc) override;
    void endPage(Handle dc) override;
    void endDoc(Handle dc) override;
    void textOut(Handle dc, int x, int y, const QString& text) override;
    int textExtent(Handle dc, const QString& text) override;

    // The QPrinter behind a device context (tests read its settings).
    QPrinter* printerOf(Handle dc);

private:
    struct FontSpec {
        QString face;
        int height = 0;
        int weight = FW_NORMAL;
    };
    struct Device;

    bool isListed(const QString& name);
    Device& device(Handle dc);
    const QString& printerName(Handle printer) const;
    void deliver(Device& d);

    bool pdfMode_ = false;
    QString pdfPrinter_;
    QString pdfFile_;
    int pdfDpi_ = 600;

    Handle next_ = 1;
    std::map<Handle, QString> printers_;
    std::map<Handle, std::unique_ptr<Device>> devices_;
    std::map<Handle, FontSpec> fonts_;
    // The orientation last set through this layer, per printer name.
    QHash<QString, int> orientations_;
};

// The installed family that stands in for a Windows face name (宋体, 黑体, 楷体, 仿宋 ...);
// the face itself where it is installed; other names come back unchanged.
QString installedFamilyFor(const QString& face);
// The same choice among the given installed families.
QString familyAmong(const QString& face, const QStringList& installed);

// A font for a device and its unrounded design metrics in device pixels.
struct DeviceFont {
    QFont font;
    double ascent = 0;
    double descent = 0;
};

// A font of `face` whose character cell (ascent + descent) is `height` device pixels
// (height > 0), whose em is -height pixels (height < 0), or of a default size (0). The
// Chinese Windows faces have a cell of one em with the baseline 220/256 em below its top;
// a stand-in gets that em and that baseline, so one size prints where the Windows face
// puts it, whichever family stands in.
// The em is a whole number of pixels (font engines size by whole pixels), so the cell
// comes as close as that allows. No kerning and no ligatures, as GDI's TextOut draws:
// what is measured is what is drawn, one glyph a character.
DeviceFont fontForDevice(const QString& face, int height, int weight, QPaintDevice* device);

// Device pixel (0, 0) of a page as GDI has it: the corner of the area the printer can
// print (its minimum margins), counted in pixels at `dpi` from the paper's corner.
QPoint printableOrigin(const QPageLayout& layout, int dpi);

}  // namespace kiv
