// The template page: import, the single-cell edit and the validation they share.
#include "main_window/mykiv.h"

#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "reference/import_messages.h"
#include "reference/template_edit.h"
#include "reference/template_import.h"
#include "reference/template_validation.h"
#include "tables/kiv_w.h"
#include "tables/name_lists.h"
#include "tables/table_file.h"
#include "tables/view_rows.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QString HINT = QStringLiteral("提示");
// The label while no cell has been taken into the edit form; dj_t4_bgk replaces it with one that
// names the cell.
const QString EDIT_LABEL = QStringLiteral("『票据』坐标参数:");

QString headerText(const QTableWidget* view, int column)
{
    const QTableWidgetItem* h = view->horizontalHeaderItem(column);
    // A column whose header was never set has no header item, and an empty text stands for it.
    return h ? h->text() : QString();
}

}  // namespace

// Passes the verdict on as a pair and adds no rule of its own.
std::pair<bool, QString> MyKiv::validate_row_data(const QHash<QString, QString>& row, int row_index)
{
    const kiv::RowVerdict v = kiv::validateTemplateRow(row, row_index);
    return {v.ok, v.message};
}

// Imports templates from a workbook. A missing column refuses the whole sheet, while a faulty row
// is only left out and reported. The file is written before the view and the bill-name box are
// refilled.
void MyKiv::dj_t4_dr()
{
    const QString chosen = kiv::UserDialogs::current().getOpenFileName(this, QStringLiteral("文件选择"), QString(),
                                                                       QStringLiteral("Excel Files (*.xls *.xlsx)"));
    if (chosen.isEmpty()) {
        kiv::showInformation(this, HINT, QStringLiteral("你未选择文件！"));
        return;
    }
    try {
        const kiv::TemplateSheetCheck sheet = kiv::checkTemplateSheet(kiv::readXlsxFirstSheet(chosen));
        if (!sheet.missingColumns.isEmpty()) {
            kiv::showInformation(this, HINT, kiv::missingColumnsText(sheet.missingColumns));
            return;
        }
        // Comes before the test for accepted rows, so the reasons are shown even when every row
        // was refused. Up to 20 are listed; 25 would leave 5 counted as not shown.
        if (!sheet.errorMessages.isEmpty())
            kiv::showWarning(this, QStringLiteral("导入警告"),
                             kiv::cappedWarningText(QStringLiteral("      不会被导入以下错误数据："), sheet.errorMessages, 20));
        if (sheet.accepted.isEmpty()) {
            kiv::showInformation(this, HINT, QStringLiteral("无有效坐标数据导入！"));
            return;
        }
        const kiv::Table merged = QFileInfo::exists(kiv::file_zfzb)
                                      ? kiv::mergeTemplates(kiv::readTableFile(kiv::file_zfzb), sheet.accepted)
                                      : sheet.accepted;
        kiv::writeTableFile(kiv::file_zfzb, merged);
        t4_bgk_load();
        // addItems appends, so without the clear the names already in the box would appear twice.
        t1_kk_pjmc->clear();
        t1_kk_pjmc->addItems(kiv::rend_pj_name(this));
        kiv::showInformation(this, HINT, QStringLiteral("共导入%1条数据！").arg(sheet.accepted.rowCount()));
    } catch (...) {
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("导入过程中发生错误：%1！").arg(kiv::describeException(std::current_exception())));
    }
}

void MyKiv::dj_t4_xg()
{
    // Each click flips the three edit widgets between shown and hidden. isHidden tells whether a
    // widget itself was hidden, whereas isVisible would also be false when only a parent is not
    // showing. They stay in step as long as they start alike.
    for (QWidget* w : std::initializer_list<QWidget*>{t4_bq, t4_kk_cs, t4_an_bc}) w->setVisible(w->isHidden());
    t4_bq->setText(EDIT_LABEL);
    t4_kk_cs->setText(QString());
    // The plain label names no cell: 保存 goes to the current cell, whichever it is.
    t4_form_cell.reset();
}

void MyKiv::dj_t4_bgk(int row, int col)
{
    // The first item's text, an empty one too (an empty cell's item holds a null text).
    QString name;
    for (int c = 0; c < t4_bgk->columnCount(); ++c)
        if (const QTableWidgetItem* item = t4_bgk->item(row, c)) {
            name = item->text();
            break;
        }
    // With the edit form closed a click on a cell changes nothing, and no cell is remembered for
    // dj_t4_bc.
    if (t4_an_bc->isHidden()) return;
    const QString header = headerText(t4_bgk, col);
    // Remembered by bill name and column title, not by position, so dj_t4_bc can tell when the
    // current cell is a different one.
    t4_form_cell.emplace(name, header);
    // The name column holds no parameter: the form only asks for another cell, and dj_t4_bc
    // refuses this column as well.
    if (col == 0) {
        t4_bq->setText(QStringLiteral("“%1”无坐标参数:").arg(header));
        t4_kk_cs->setText(QStringLiteral("重选参数"));
        return;
    }
    t4_bq->setText(QStringLiteral("『%1“%2”』坐标参数:").arg(name, header));
    if (const QTableWidgetItem* item = t4_bgk->item(row, col)) t4_kk_cs->setText(item->text());
}

// Writes the typed parameter into the current cell's place in the template file. Nothing is stored
// until the view has been compared with the file, the changed row has passed validation and the
// user has agreed.
void MyKiv::dj_t4_bc()
{
    const int r = t4_bgk->currentRow();
    const int c = t4_bgk->currentColumn();
    const QString t = t4_kk_cs->text();
    if (r < 0 || c < 0) {
        kiv::showInformation(this, HINT, QStringLiteral("未选择要修改的数据！"));
        return;
    }
    // The bill name is the key by which records find their template; a rename here would
    // leave them without one.
    if (c == 0) {
        kiv::showInformation(this, HINT, QStringLiteral("“票据名称”不能在此修改，请选择坐标参数所在的单元格！"));
        return;
    }
    kiv::ShownTemplateCell shown;
    shown.viewRow = r;
    shown.billName = t4_bgk->item(r, 0) ? t4_bgk->item(r, 0)->text() : QString();
    shown.column = headerText(t4_bgk, c);
    // Only a form filled from a cell is compared. After dj_t4_xg no cell is remembered, and the
    // current one is accepted without this test.
    if (t4_form_cell && *t4_form_cell != std::make_pair(shown.billName, shown.column)) {
        kiv::showInformation(this, HINT, kiv::formFromOtherCellText());
        return;
    }
    shown.shownText = t4_bgk->item(r, c) ? t4_bgk->item(r, c)->text() : QString();

    // Declared outside the try so that it outlives it: opening the file gets its own error text,
    // while the same edit is used for the checks and the write below.
    std::optional<kiv::TemplateCellEdit> edit;
    try {
        edit.emplace(kiv::file_zfzb, shown, t);
    } catch (...) {
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("读取源文件失败：") + kiv::describeException(std::current_exception()));
        return;
    }
    // The file no longer agrees with what the user saw, so the view is reloaded and the user has
    // to choose again instead of overwriting unseen data.
    if (!edit->matchesView()) {
        t4_bgk_load();
        kiv::showInformation(this, HINT, kiv::templateViewOutdatedText());
        return;
    }
    // Asked before the confirmation, so that nobody confirms a value which is then refused.
    const kiv::RowVerdict verdict = edit->verdict();
    if (!verdict.ok) {
        kiv::showInformation(this, HINT, verdict.message);
        return;
    }
    if (!kiv::UserDialogs::current().askYesNo(this, kiv::UserDialogs::Icon::Warning, QStringLiteral("重要提示"),
                                              QStringLiteral("      确定修改该坐标数据吗？\n修改后不能恢复。"), true))
        return;
    // The lambda captures locals by reference, so it has to run before this method returns.
    kiv::guarded(this, [&] {
        edit->apply();  // the view changes only after the file was written
        auto* item = new QTableWidgetItem(t);
        // setItem discards the old item together with its alignment, so the new one has to be
        // centred again.
        item->setTextAlignment(Qt::AlignCenter);
        t4_bgk->setItem(r, c, item);
        kiv::showInformation(this, HINT, QStringLiteral("参数已修改！"));
    });
}
