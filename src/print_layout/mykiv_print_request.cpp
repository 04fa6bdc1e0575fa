// The records page's print command: the selected records and the bill's template become a
// PrintData, and the print dialog opens with it.
#include "main_window/mykiv.h"
#include "print_dialog/mydy.h"
#include "print_layout/print_data.h"
#include "print_layout/print_request.h"
#include "platform/user_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "tables/view_rows.h"

#include <QFile>
#include <QTableWidget>

// Gathers titles, selected rows and the template table, and lets buildPrintData() join them. Where
// it returns no value it has already shown a box with the reason, so the caller just stops.
std::optional<kiv::PrintData> MyKiv::get_selected_data()
{
    try {
        QStringList titles;
        for (int c = 0; c < t1_bgk->columnCount(); ++c) {
            const QTableWidgetItem* h = t1_bgk->horizontalHeaderItem(c);
            // A column without a header item still adds an empty title, which keeps titles and
            // record cells at the same index.
            titles << (h ? h->text() : QString());
        }

        const QVector<int> rows = kiv::selectedViewRows(t1_bgk);
        if (rows.isEmpty()) {
            kiv::showInformation(this, QStringLiteral("提示"), QStringLiteral("未选择打印数据！"));
            return std::nullopt;
        }

        QVector<QStringList> records;
        for (int r : rows) records << kiv::viewRowText(t1_bgk, r);

        // One print job uses one template, and buildPrintData() takes the bill's name from the
        // first record, so mixed selections have to stop here.
        const int kinds = kiv::distinctBillNameCount(records);
        if (kinds > 1) {
            kiv::showInformation(this, QStringLiteral("提示"), kiv::billNameCountMessage(kinds));
            return std::nullopt;
        }

        if (!QFile::exists(kiv::file_zfzb)) throw kiv::Error(kiv::NO_TEMPLATE_FILE_TEXT);
        const kiv::Table templates = kiv::readTableFile(kiv::file_zfzb);
        return kiv::buildPrintData(titles, records, templates);
    } catch (const kiv::Error& e) {
        kiv::showCritical(this, QStringLiteral("错误"), kiv::printDataFailureMessage(e.message()));
    } catch (const std::exception& e) {
        kiv::showCritical(this, QStringLiteral("错误"), kiv::printDataFailureMessage(QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

void MyKiv::dj_t1_dy()
{
    kiv::guarded(this, [this] {
        std::optional<kiv::PrintData> data = get_selected_data();
        if (!data) return;
        // The main window is the parent, and the gathered data is moved into the dialog.
        auto* dialog = new MyDy(this, this, std::move(*data));
        dy_window = dialog;
        // A widget with a parent would be embedded in it; this flag makes it a window of its own.
        dialog->setWindowFlags(dialog->windowFlags() | Qt::Window);
        dialog->setWindowModality(Qt::ApplicationModal);
        // Closing deletes the dialog, so the pointer in dy_window must not outlive it; the
        // destroyed handler below resets it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        connect(dialog, &QObject::destroyed, this, [this] { dy_window = nullptr; });
    });
}
