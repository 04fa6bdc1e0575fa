// The bank-information page: payee and payer units entered, changed, queried and imported.
#include "main_window/mykiv.h"

#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "reference/import_messages.h"
#include "reference/unit_edit.h"
#include "reference/unit_import.h"
#include "reference/unit_query.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "tables/view_fill.h"
#include "tables/view_rows.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// The texts of a view row's items, left to right; positions without an item are passed over.
QStringList presentTexts(const QTableWidget* view, int row)
{
    QStringList texts;
    for (int c = 0; c < view->columnCount(); ++c)
        if (const QTableWidgetItem* item = view->item(row, c)) texts << item->text();
    return texts;
}

const QString HINT = QStringLiteral("提示");

}  // namespace

// Empties the form for a new unit; dj_t2_cx also runs it when its button stands at 清空.
void MyKiv::dj_t2_xz()
{
    // The form no longer shows the chosen row: a 修改 now would overwrite it with the new unit.
    kiv::forgetViewChoice(t2_bgk);
    // An empty t2_form_row equals no row's texts, so dj_t2_xg refuses to change anything until a
    // row is taken into the form again.
    t2_form_row.reset();
    for (QLineEdit* field : {t2_kk_dwmc, t2_kk_zh, t2_kk_khh, t2_kk_hh}) field->setText(QString());
    t2_kk_dwmc->setFocus();
}

void MyKiv::dj_t2_bgk(int row)
{
    const QStringList texts = presentTexts(t2_bgk, row);
    // Remembers what the form was filled from; dj_t2_xg compares it with the current row before it
    // writes.
    t2_form_row = texts;
    QLineEdit* const fields[] = {t2_kk_dwmc, t2_kk_zh, t2_kk_khh, t2_kk_hh};
    // value(k) gives an empty text past the end of the list, so a row with fewer than four items
    // clears the remaining fields.
    for (int k = 0; k < 4; ++k) fields[k]->setText(texts.value(k));
}

void MyKiv::dj_t2_bc()
{
    kiv::guarded(this, [this] {
        // The radio button alone decides which file is meant, so each handler reads it anew:
        // checked is the payee file, otherwise the payer file.
        const QString pathfile = t2_dx_1->isChecked() ? kiv::file_skdw : kiv::file_fkdw;
        const QStringList xz_sj =
            kiv::enteredUnit({t2_kk_dwmc->text(), t2_kk_zh->text(), t2_kk_khh->text(), t2_kk_hh->text()});
        if (xz_sj.at(0).isEmpty()) {
            kiv::showInformation(this, HINT, QStringLiteral("『单位名称』必填！"));
            return;
        }
        // A duplicate returns before the reload, leaving the form as typed so that it can be
        // corrected and saved again.
        if (kiv::saveUnit(pathfile, xz_sj) == kiv::UnitSave::Duplicate) {
            kiv::showInformation(this, HINT, QStringLiteral("重复录入，请修改后重新保存！"));
            return;
        }
        t2_bgk_load();
        kiv::showInformation(this, HINT, QStringLiteral("数据已保存！"));
    });
}

// Replaces the chosen unit with the form's texts. The checks run from cheap to final: a row is
// chosen, the form belongs to it, the name is filled, the new unit is not stored yet, the user
// agrees, the old unit is still in the file. Only then is the file written.
void MyKiv::dj_t2_xg()
{
    kiv::guarded(this, [this] {
        const QString pathfile = t2_dx_1->isChecked() ? kiv::file_skdw : kiv::file_fkdw;
        const int xz_index = t2_bgk->currentRow();
        if (xz_index == -1) {
            kiv::showInformation(this, HINT, QStringLiteral("未选择要修改的数据！"));
            return;
        }
        const QStringList chosen = presentTexts(t2_bgk, xz_index);
        // Guards against overwriting one unit with the texts of another when the current row is no
        // longer the one the form was filled from.
        if (chosen != t2_form_row) {
            kiv::showInformation(this, HINT, kiv::formFromOtherRowText());
            return;
        }
        // The change is tied to the old texts shown in the view, not to a row number, because
        // after a query the view's positions need not be the file's.
        kiv::UnitChange change(pathfile, chosen);
        const QStringList xg_sj =
            kiv::enteredUnit({t2_kk_dwmc->text(), t2_kk_zh->text(), t2_kk_khh->text(), t2_kk_hh->text()});
        if (xg_sj.at(0).isEmpty()) {
            kiv::showInformation(this, HINT, QStringLiteral("『单位名称』必填！"));
            return;
        }
        if (change.isStored(xg_sj)) {
            kiv::showInformation(this, HINT, QStringLiteral("重复录入，请修改后重新保存！"));
            return;
        }
        if (!kiv::UserDialogs::current().askYesNo(this, kiv::UserDialogs::Icon::Warning, QStringLiteral("重要提示"),
                                                  QStringLiteral("      确定修改该数据吗？\n修改后不能恢复。"), true)) {
            kiv::showInformation(this, HINT, QStringLiteral("数据未修改！"));
            return;
        }
        if (change.matches() == 0) {
            // The row is no longer stored (deleted elsewhere since the view was loaded).
            t2_bgk_load();
            kiv::showInformation(this, HINT, QStringLiteral("该数据已不在数据文件中，未修改！列表已重新加载。"));
            return;
        }
        change.apply(xg_sj);  // the file first: a failed write leaves the view as stored
        for (int c = 0; c < 4; ++c) t2_bgk->setItem(xz_index, c, new QTableWidgetItem(xg_sj.at(c)));
        // Without this, a second 修改 on the same row would be refused, as t2_form_row would still
        // hold the texts from before the change.
        t2_form_row = presentTexts(t2_bgk, xz_index);  // the form now holds the changed row
        kiv::showInformation(this, HINT, QStringLiteral("数据已修改！"));
    });
}

// One button serves two actions and its label is the only record of which comes next: 查询 searches,
// any other label clears the form and restores 查询.
void MyKiv::dj_t2_cx()
{
    kiv::guarded(this, [this] {
        const QString pathfile = t2_dx_1->isChecked() ? kiv::file_skdw : kiv::file_fkdw;
        if (t2_an_cx->text() != QStringLiteral("查询")) {
            t2_an_cx->setText(QStringLiteral("查询"));
            dj_t2_xz();
            return;
        }
        // The label changes before the search, so after a missing file, an empty result or a
        // thrown error the next click still clears the form.
        t2_an_cx->setText(QStringLiteral("清空"));
        // The fields go in as typed, without the enteredUnit step that saving uses, because they
        // are patterns here and not a unit to store.
        const QVector<kiv::ColumnPattern> patterns = {
            {kiv::UNIT_FIELDS.at(0), t2_kk_dwmc->text(), kiv::UNIT_FIELDS.at(0)},
            {kiv::UNIT_FIELDS.at(1), t2_kk_zh->text(), kiv::UNIT_FIELDS.at(1)},
            {kiv::UNIT_FIELDS.at(2), t2_kk_khh->text(), kiv::UNIT_FIELDS.at(2)},
            {kiv::UNIT_FIELDS.at(3), t2_kk_hh->text(), kiv::UNIT_FIELDS.at(3)}};
        if (!QFileInfo(pathfile).isFile()) {
            kiv::showInformation(this, QStringLiteral("重要提示"), QStringLiteral("无数据文件！"));
            return;
        }
        const kiv::Table found = kiv::queryRows(kiv::readTableFile(pathfile), patterns);
        if (found.isEmpty()) {
            // Rows of an earlier search or load must not stay visible beside the message that
            // nothing was found.
            kiv::emptyView(t2_bgk);
            kiv::showInformation(this, QStringLiteral("查询结果"), QStringLiteral("无查询数据！"));
            return;
        }
        kiv::showQueryResult(t2_bgk, found, kiv::UNIT_FIELDS);
    });
}

// Imports units from a workbook into the file picked by the radio button. Reading, checking and
// merging all come before writeTableFile, so an error in those steps leaves the stored units
// untouched.
void MyKiv::dj_t2_dr()
{
    const QString pathfile = t2_dx_1->isChecked() ? kiv::file_skdw : kiv::file_fkdw;
    const QString chosen = kiv::UserDialogs::current().getOpenFileName(this, QStringLiteral("文件选择"), QString(),
                                                                       QStringLiteral("Excel Files (*.xlsx)"));
    if (chosen.isEmpty()) {
        kiv::showInformation(this, HINT, QStringLiteral("你未选择文件！"));
        return;
    }
    try {
        const kiv::UnitSheetCheck sheet = kiv::checkUnitSheet(kiv::readXlsxFirstSheet(chosen));
        if (!sheet.headerOk) {
            kiv::showInformation(this, HINT, kiv::unitHeaderText());
            return;
        }
        // With no valid row the import ends here, and the list of refused rows below is not shown.
        if (sheet.valid.isEmpty()) {
            kiv::showInformation(this, HINT, QStringLiteral("无有效数据导入！"));
            return;
        }
        // At most 10 messages are listed: with 13 refused rows the text ends by saying that 3 more
        // are not shown.
        if (!sheet.errorMessages.isEmpty())
            kiv::showWarning(this, QStringLiteral("导入警告"),
                             kiv::cappedWarningText(QStringLiteral("      不会导入以下错误数据："), sheet.errorMessages, 10));
        // With no file yet there is nothing to merge with, and the accepted rows become the file
        // as they are.
        const kiv::Table merged = QFileInfo::exists(pathfile)
                                      ? kiv::mergeUnits(kiv::readTableFile(pathfile), sheet.valid)
                                      : sheet.valid;
        kiv::writeTableFile(pathfile, merged);
        t2_bgk_load();
        t1_zhk_load();
        // Counts the accepted rows of the workbook, which may differ from the number by which the
        // file grew.
        kiv::showInformation(this, HINT, QStringLiteral("成功导入%1条数据！").arg(sheet.valid.rowCount()));
    } catch (...) {
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("导入过程中发生错误：") + kiv::describeException(std::current_exception()));
    }
}
