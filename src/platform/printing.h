#pragma once
// The printer layer: the spooler and device-context calls the print dialog makes, behind
// one small interface so that tests can record them or print into a PDF file.
// Every call reports its failure by throwing kiv::Error.
#include <QString>
#include <QStringList>

namespace kiv {

// Page orientations as the printer's device mode names them.
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
// The weight of a normal font.
constexpr int FW_NORMAL = 400;

class PrinterSystem {
public:
    // Printer handles, device contexts and fonts; 0 is never a valid handle.
    using Handle = quint64;

    virtual ~PrinterSystem() = default;

    // Names of the installed printers, in the system's order.
    virtual QStringList enumPrinters() = 0;
    // The user's default printer; empty when none is set.
    virtual QString defaultPrinter() = 0;

    // Opens a printer that the system lists; anything else fails. `fullAccess` asks for the
    // right to change its settings (the print job), false is the resolution query.
    virtual Handle openPrinter(const QString& name, bool fullAccess) = 0;
    virtual int pageOrientation(Handle printer) = 0;
    // Applies to the next device context of that printer made through this layer; the
    // printer's defaults for other programs stay as they are.
    virtual void setPageOrientation(Handle printer, int orientation) = 0;
    virtual void closePrinter(Handle printer) = 0;

    // Device pixel (0, 0) is the corner of the area the printer can print.
    virtual Handle createDC(const QString& printerName) = 0;
    // A document started and not ended is dropped: nothing of it reaches the printer.
    virtual void deleteDC(Handle dc) = 0;
    // Horizontal device pixels per inch.
    virtual int logPixelsX(Handle dc) = 0;

    // A positive height is the character-cell height (ascent + descent) in device pixels,
    // a negative one the em height; 0 picks a default size.
    virtual Handle createFont(const QString& face, int height, int weight) = 0;
    virtual void deleteFont(Handle font) = 0;
    virtual void selectFont(Handle dc, Handle font) = 0;

    virtual void startDoc(Handle dc, const QString& documentName) = 0;
    virtual void startPage(Handle dc) = 0;
    virtual void endPage(Handle dc) = 0;
    // The whole document goes to the printer, or (throwing) none of it.
    virtual void endDoc(Handle dc) = 0;
    // Draws in the selected font with the text's top-left corner at (x, y).
    virtual void textOut(Handle dc, int x, int y, const QString& text) = 0;
    // Width in whole device pixels of the text in the selected font.
    virtual int textExtent(Handle dc, const QString& text) = 0;

    // The layer in force: the system's printers unless a test installed another.
    static PrinterSystem& current();
    // Takes no ownership; nullptr restores the system's printers.
    static void install(PrinterSystem* system);
};

}  // namespace kiv
