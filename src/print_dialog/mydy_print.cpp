// The print dialog's print button: the layout, the printer scale and the print job.
#include "print_dialog/mydy.h"

#include "platform/printing.h"
#include "platform/user_dialogs.h"
#include "print_dialog/print_job.h"
#include "print_dialog/print_settings.h"
#include "tables/error.h"

#include <exception>

using namespace kiv;

namespace {

const QString kFailed = QStringLiteral("打印失败:\n");

}  // namespace

int MyDy::get_printer_orientation() const
{
    return orientationFor(dy_dxk_z->isChecked());
}

// Answers from the cache while the same printer stays chosen. Otherwise it opens the printer and a
// device context just long enough to read the horizontal DPI, so 600 DPI gives 6.0.
double MyDy::get_printer_scale()
{
    const QString name = dy_kk_dyj->currentText();
    if (cached_printer_name && *cached_printer_name == name && cached_bfb) return *cached_bfb;

    PrinterSystem& ps = PrinterSystem::current();
    // Zero marks a handle not obtained, so the cleanup below releases just what was opened, even
    // after a failure halfway.
    PrinterSystem::Handle printer = 0;
    PrinterSystem::Handle dc = 0;
    std::optional<double> scale;
    try {
        printer = ps.openPrinter(name, false);
        dc = ps.createDC(name);
        scale = scaleFromDpi(ps.logPixelsX(dc));
        // Reached only once the DPI is known, so a failed query leaves the previous printer's name
        // and scale as a matching pair.
        cached_bfb = *scale;
        cached_printer_name = name;
    } catch (...) {
        // A printer that cannot be asked prints at the fallback scale; it is asked again next time.
    }
    // Each release has its own try, so a failing deleteDC still lets the printer be closed and the
    // scale be returned.
    try {
        if (dc) ps.deleteDC(dc);
    } catch (...) {
    }
    try {
        if (printer) ps.closePrinter(printer);
    } catch (...) {
    }
    return scale ? *scale : 2.0;
}

std::optional<PrintTable> MyDy::compute_print_data()
{
    // No value here makes the print button warn and stop before any job exists.
    if (raw_data.isEmpty()) return std::nullopt;
    LayoutSettings s;
    s.fontSize = dy_kk_zh->value();
    s.scale = get_printer_scale();
    s.zbj = dy_kk_zbj->value();
    s.sbj = dy_kk_sbj->value();
    return computePrintTable(raw_data, s);
}

void MyDy::on_print_clicked()
{
    try {
        const std::optional<PrintTable> table = compute_print_data();
        if (!table || table->rowCount() == 0 || table->columnCount() == 0) {
            showWarning(this, QStringLiteral("提示"), QStringLiteral("计算打印数据失败！"));
            return;
        }
        do_print(*table);
    } catch (...) {
        showCritical(this, QStringLiteral("错误"), kFailed + describeException(std::current_exception()));
    }
}

void MyDy::do_print(const PrintTable& df_print)
{
    PrintJobSettings s;
    s.printer = dy_kk_dyj->currentText();
    s.face = dy_kk_zy->currentText();
    // Checked before the PrintJob is built; the throw ends in on_print_clicked's message box.
    if (s.printer.isEmpty()) throw Error(QStringLiteral("未找到打印机！"));
    // The same scale the layout used, normally from the cache, keeps letter height in step with
    // positions: size 16 at 6.0 gives 96 pixels.
    s.fontHeight = fontHeightPixels(dy_kk_zh->value(), get_printer_scale());
    s.orientation = get_printer_orientation();
    s.msb_je = msb_je;

    PrintJob job(PrinterSystem::current(), s);
    int notPrinted = 0;
    try {
        job.run(df_print, [this, &notPrinted](const QString& reason) {
            ++notPrinted;
            showInformation(this, QStringLiteral("提示"), QStringLiteral("打印错误: ") + reason);
        });
    } catch (...) {
        // Shown before the release, so the print error is reported even if release() throws too.
        // Returning here leaves defaults and margins unsaved.
        showCritical(this, QStringLiteral("错误"), kFailed + describeException(std::current_exception()));
        job.release();  // a failing release reaches the button's handler
        return;
    }

    // Every page has gone to the printer: what fails from here on must not read as a failed
    // print, or the bills get printed twice.
    QStringList afterwards;
    // From here each problem adds one paragraph and the next step still runs; a single entry is
    // enough to replace the plain success box with a warning.
    if (notPrinted > 0) afterwards << QStringLiteral("打印结束，但有%1个字段未能打印，请核对票据！").arg(notPrinted);
    try {
        save_default_settings(s.printer, s.face);
    } catch (...) {
        afterwards << QStringLiteral("打印完成，但默认设置未能保存:\n") + describeException(std::current_exception());
    }
    try {
        save_template_margins();
    } catch (...) {
        afterwards << QStringLiteral("打印完成，但边距未能保存:\n") + describeException(std::current_exception());
    }
    try {
        // Called explicitly because the destructor would release without reporting a failure.
        job.release();
    } catch (...) {
        afterwards << QStringLiteral("打印完成，但打印机未能正常释放:\n") + describeException(std::current_exception());
    }
    if (afterwards.isEmpty())
        showInformation(this, QStringLiteral("提示"), QStringLiteral("打印完成！"));
    else
        showWarning(this, QStringLiteral("提示"), afterwards.join(QStringLiteral("\n\n")));
}
