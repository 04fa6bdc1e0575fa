#pragma once
// One print job: a PrintTable sent to a printer as one document "打印文档", one page per
// row, every PrintCell's text drawn at its device position.
#include "platform/printing.h"
#include "print_layout/print_data.h"

#include <QString>
#include <functional>
#include <optional>

namespace kiv {

extern const QString PRINT_DOCUMENT_NAME;  // "打印文档"

struct PrintJobSettings {
    QString printer;
    QString face;        // the chosen font; the currency sign always comes in "宋体"
    int fontHeight = 0;  // device pixels
    int orientation = DMORIENT_PORTRAIT;
    // The overflow box's unit: columns whose name begins with it are right-aligned.
    std::optional<QString> msb_je;
};

// A PrintCell split at its first two commas; no value for the cells the job skips quietly
// (empty, "nan", or fewer than two commas).
struct CellParts {
    QString x;
    QString y;
    QString text;
};
std::optional<CellParts> splitPrintCell(const QString& cell);

// A decimal whole number with an optional leading sign; throws Error otherwise.
int parseDevicePosition(const QString& text);

class PrintJob {
public:
    PrintJob(PrinterSystem& system, PrintJobSettings settings);
    // Releases whatever release() did not, without reporting.
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Opens the printer, sets the job's orientation, makes the device context and prints the
    // document up to its end. A failing cell goes to `cellFailed` with its reason and the job
    // goes on; any other failure throws and leaves the release to release().
    void run(const PrintTable& table, const std::function<void(const QString& reason)>& cellFailed);

    // Deletes the device context, then closes the printer, then deletes the fonts. Every
    // step is tried; the first failure is thrown afterwards.
    void release();

private:
    void drawCell(const QString& column, const QString& cell);
    void select(PrinterSystem::Handle font);
    int prefixWidth(const QString& prefix);

    PrinterSystem& ps_;
    PrintJobSettings s_;
    PrinterSystem::Handle printer_ = 0;
    PrinterSystem::Handle dc_ = 0;
    PrinterSystem::Handle chosenFont_ = 0;
    PrinterSystem::Handle signFont_ = 0;
    PrinterSystem::Handle selected_ = 0;
};

}  // namespace kiv
