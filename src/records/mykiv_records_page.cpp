// The records page's handlers: new, save, click, change, query, range ends and import.
// Each slot body runs guarded, so a failed read or write ends in a box, never in a crash.
#include "main_window/mykiv.h"

#include "platform/user_dialogs.h"
#include "platform/xlsx.h"
#include "records/record_form.h"
#include "records/record_import.h"
#include "records/record_query.h"
#include "records/record_view.h"
#include "tables/kiv_w.h"
#include "tables/name_lists.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/view_fill.h"
#include "tables/view_rows.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

void inform(QWidget* parent, const QString& text)
{
    kiv::showInformation(parent, QStringLiteral("提示"), text);
}

kiv::RecordForm readForm(const MyKiv& w)
{
    kiv::RecordForm f;
    f.pjmc = w.t1_kk_pjmc->currentText();
    f.cpdw = w.t1_kk_cpdw->currentText();
    f.rq = w.t1_kk_rq->date();
    f.je = kiv::shownAmount(w.t1_kk_je);
    f.fkdw = w.t1_kk_fkdw->currentText();
    f.skdw = w.t1_kk_skdw->currentText();
    f.yt = w.t1_kk_yt->text();
    f.bz = w.t1_kk_bz->text();
    return f;
}

// The two refusals a save and a change share; the template names are read only once the
// required fields are there.
bool formAccepted(MyKiv* w, const kiv::RecordForm& form, const QStringList& record)
{
    for (const QString& refusal : {kiv::requiredFieldsRefusal(form), kiv::amountRangeRefusal(form)}) {
        if (!refusal.isEmpty()) {
            inform(w, refusal);
            return false;
        }
    }
    if (!kiv::rend_pj_name(w).contains(record.at(0))) {
        inform(w, kiv::noTemplateRefusal(record.at(0)));
        return false;
    }
    return true;
}

// Remembers the drawer, payer and payee, each on its own: one list that cannot be written
// must not keep the others from theirs. Gives a line for each that failed.
QStringList rememberUnits(const QStringList& record)
{
    QStringList failed;
    const auto remember = [&](const QString& label, const QString& text, const auto& write) {
        try {
            write();
        } catch (...) {
            failed << QStringLiteral("%1“%2”：%3").arg(label, text, kiv::describeException(std::current_exception()));
        }
    };
    remember(QStringLiteral("出票单位"), record.at(1),
             [&] { kiv::add_new_zf(QStringLiteral("单位名称"), record.at(1), kiv::file_cpdw); });
    remember(QStringLiteral("付款单位"), record.at(4),
             [&] { kiv::add_new_zf(kiv::UNIT_FIELDS, kiv::unitParts(record.at(4)), kiv::file_fkdw); });
    remember(QStringLiteral("收款单位"), record.at(5),
             [&] { kiv::add_new_zf(kiv::UNIT_FIELDS, kiv::unitParts(record.at(5)), kiv::file_skdw); });
    return failed;
}

// The record is stored whatever the lists say: the box says so first, then what is missing.
void reportUnremembered(QWidget* parent, const QString& done, const QStringList& failed)
{
    kiv::showWarning(parent, QStringLiteral("警告"),
                     done + QStringLiteral("，但以下单位未能记入冗余数据：\n") + failed.join(QLatin1Char('\n')));
}

}  // namespace

void MyKiv::dj_t1_xz()
{
    // The form no longer shows the chosen row: a 修改 now would overwrite it with the new record.
    kiv::forgetViewChoice(t1_bgk);
    t1_form_row.reset();
    // Bill name and drawer stay: the next record is usually of the same kind.
    t1_kk_fkdw->setCurrentText(QString());
    t1_kk_skdw->setCurrentText(QString());
    t1_kk_rq->setDate(QDate::currentDate());
    t1_kk_je->setValue(0);
    t1_kk_yt->setText(QString());
    t1_kk_bz->setText(QString());
    t1_kk_pjmc->setFocus();
}

void MyKiv::dj_t1_bc()
{
    kiv::guarded(this, [&] {
        const kiv::RecordForm form = readForm(*this);
        const QStringList xz_sj = kiv::storedRecord(form);
        if (!formAccepted(this, form, xz_sj)) return;
        kiv::Table table = QFileInfo::exists(kiv::file_data) ? kiv::readTableFile(kiv::file_data)
                                                             : kiv::Table(kiv::RECORD_FIELDS);
        if (table.findRow(xz_sj) >= 0) {
            inform(this, QStringLiteral("重复录入，请修改后重新保存！"));
            return;
        }
        table.appendRow(xz_sj);
        kiv::writeTableFile(kiv::file_data, table);
        t1_bgk->insertRow(0);
        kiv::setRecordRow(t1_bgk, 0, xz_sj);
        // The form holds the saved record now, not the one chosen before.
        kiv::forgetViewChoice(t1_bgk);
        t1_form_row.reset();
        const QStringList unremembered = rememberUnits(xz_sj);
        if (unremembered.isEmpty()) inform(this, QStringLiteral("数据已保存！"));
        else reportUnremembered(this, QStringLiteral("数据已保存"), unremembered);
    });
}

void MyKiv::dj_t1_bgk(int row)
{
    const QStringList d = kiv::rowItemTexts(t1_bgk, row);
    t1_form_row = d;
    if (d.size() > 0) t1_kk_pjmc->setCurrentText(d[0]);
    if (d.size() > 1) t1_kk_cpdw->setCurrentText(d[1]);
    if (d.size() > 2) {
        const QDate date = QDate::fromString(d[2], kDateFormat);
        if (date.isValid()) t1_kk_rq->setDate(date);
    }
    if (d.size() > 3) {
        // An amount that is no number must not leave the last record's amount behind.
        double amount = 0;
        kiv::amountFromStored(d[3], &amount);
        t1_kk_je->setValue(amount);
    }
    if (d.size() > 4) t1_kk_fkdw->setCurrentText(d[4]);
    if (d.size() > 5) t1_kk_skdw->setCurrentText(d[5]);
    if (d.size() > 6) t1_kk_yt->setText(d[6]);
    if (d.size() > 7) t1_kk_bz->setText(d[7]);
}

void MyKiv::dj_t1_xg()
{
    kiv::guarded(this, [&] {
        const int row = t1_bgk->currentRow();
        if (row < 0) {
            inform(this, QStringLiteral("未选择要修改的数据！"));
            return;
        }
        const QStringList xsk_row_data = kiv::rowItemTexts(t1_bgk, row);
        if (xsk_row_data != t1_form_row) {
            inform(this, kiv::formFromOtherRowText());
            return;
        }
        kiv::Table table = kiv::readTableFile(kiv::file_data);
        const int stored = table.findRow(xsk_row_data);

        const kiv::RecordForm form = readForm(*this);
        const QStringList xg_sj = kiv::storedRecord(form);
        if (!formAccepted(this, form, xg_sj)) return;
        if (table.findRow(xg_sj) >= 0) {
            inform(this, QStringLiteral("重复录入，请修改后重新保存！"));
            return;
        }
        // The file changed behind the view: there is nothing to replace, so show it as it is.
        if (stored < 0) {
            inform(this, QStringLiteral("      数据文件中找不到该数据，\n可能已被修改或删除，将重新加载列表。"));
            t1_bgk_load();
            return;
        }
        if (!kiv::UserDialogs::current().askYesNo(this, kiv::UserDialogs::Icon::Warning, QStringLiteral("警告"),
                                                  QStringLiteral("      确定修改该数据吗？\n修改后不能恢复。"), true)) {
            inform(this, QStringLiteral("数据未修改！"));
            return;
        }
        table.replaceRow(stored, xg_sj);
        kiv::writeTableFile(kiv::file_data, table);
        kiv::setRecordRow(t1_bgk, row, xg_sj);
        t1_form_row = kiv::rowItemTexts(t1_bgk, row);  // the form now holds the changed row
        inform(this, QStringLiteral("数据已修改！"));
        const QStringList unremembered = rememberUnits(xg_sj);
        if (!unremembered.isEmpty()) reportUnremembered(this, QStringLiteral("数据已修改"), unremembered);
    });
}

// One button with two roles, and its caption is the only state: "查询" runs the query, any other
// caption clears the boxes. Clearing leaves the dates and the listed results alone.
void MyKiv::dj_t1_cx()
{
    if (t1_an_cx->text() != QStringLiteral("查询")) {
        t1_an_cx->setText(QStringLiteral("查询"));
        t1_kk_cpdw->setCurrentText(QString());
        t1_kk_pjmc->setCurrentText(QString());
        t1_kk_fkdw->setCurrentText(QString());
        t1_kk_skdw->setCurrentText(QString());
        t1_kk_je->setValue(0);
        t1_kk_je1->setValue(0);
        t1_kk_yt->clear();
        t1_kk_bz->clear();
        // Focus goes to the date when the range ends are shown, otherwise to the purpose box.
        if (!t1_kk_rq1->isHidden()) t1_kk_rq->setFocus();
        else t1_kk_yt->setFocus();
        return;
    }
    // Set before the guarded part, so the next press clears the boxes even when the query fails or
    // finds nothing.
    t1_an_cx->setText(QStringLiteral("清空"));
    kiv::guarded(this, [&] {
        kiv::RecordQuery q;
        q.pjmc = t1_kk_pjmc->currentText();
        q.cpdw = t1_kk_cpdw->currentText();
        q.fkdw = t1_kk_fkdw->currentText();
        q.skdw = t1_kk_skdw->currentText();
        q.yt = t1_kk_yt->text();
        q.bz = t1_kk_bz->text();
        const QString a = t1_kk_rq->date().toString(kDateFormat);
        const QString b = t1_kk_rq1->date().toString(kDateFormat);
        // As yyyy-MM-dd texts the dates sort in calendar order, "2024-02-01" before "2024-10-01",
        // so the user may enter the two ends either way round.
        q.dateMin = qMin(a, b);
        q.dateMax = qMax(a, b);
        // The last argument says whether the range ends are shown, so the second amount can be
        // told apart from one the user cannot see.
        q.amount = kiv::queryAmountRange(t1_kk_je->value(), t1_kk_je1->value(), !t1_kk_rq1->isHidden());
        if (!QFileInfo::exists(kiv::file_data)) {
            kiv::showInformation(this, QStringLiteral("重要提示"), QStringLiteral("无数据文件！"));
            return;
        }
        const kiv::Table records = kiv::readTableFile(kiv::file_data);
        const QVector<int> found = kiv::findRecords(records, q);
        if (found.isEmpty()) {
            // Without this the rows of the previous query would stay behind the message.
            kiv::clearRecordsView(t1_bgk);
            kiv::showInformation(this, QStringLiteral("查询结果"), QStringLiteral("无查询数据！"));
            return;
        }
        // The hits are plain integers, so they have a meaning only together with the table they
        // were found in.
        kiv::fillRecordsView(t1_bgk, records, found);
    });
}

// Shows or hides the range ends. dj_t1_cx reads the hidden flag of t1_kk_rq1 for its focus and
// amount range, so the three widgets must change together.
void MyKiv::dj_t1_yckj()
{
    // isHidden, not isVisible: the flag is the widget's own, whatever its page shows.
    t1_kk_rq1->setVisible(t1_kk_rq1->isHidden());
    t1_kk_je1->setVisible(t1_kk_je1->isHidden());
    t1_bq4->setVisible(t1_bq4->isHidden());
    // Read after the switch: ">" offers to open the hidden range, "<" to close it.
    t1_an_yckj->setText(t1_bq4->isHidden() ? QStringLiteral(">") : QStringLiteral("<"));
}

// Nothing is written until the file has been read, its header accepted and its rows checked. A own
// try block replaces guarded here, so that errors carry the import's own wording.
void MyKiv::dj_t1_dr()
{
    const QString path = kiv::UserDialogs::current().getOpenFileName(
        this, QStringLiteral("文件选择"), QString(), QStringLiteral("Excel Files (*.xlsx)"));
    if (path.isEmpty()) {
        inform(this, QStringLiteral("你未选择文件！"));
        return;
    }
    try {
        const QVector<QStringList> sheet = kiv::readXlsxFirstSheet(path);
        // Returns nothing to test, so a refusal can reach the user only as an exception through
        // the catch below.
        kiv::requireImportableSheet(sheet);
        if (!kiv::hasRecordHeader(sheet)) {
            inform(this, kiv::headerRefusalText());
            return;
        }
        const QStringList names = kiv::rend_pj_name(this);
        const kiv::ImportCheck check = kiv::checkImportRows(sheet, QSet<QString>(names.begin(), names.end()));
        // Bad rows cause a warning but do not stop the import; the valid ones are still stored.
        if (!check.messages.isEmpty())
            kiv::showWarning(this, QStringLiteral("导入警告"), kiv::importWarningText(check.messages));
        if (check.valid.isEmpty()) {
            inform(this, QStringLiteral("未导入数据。"));
            return;
        }
        // Stays empty when there is no data file yet, which lets mergeImported tell that case from
        // an existing table.
        std::optional<kiv::Table> stored;
        if (QFileInfo::exists(kiv::file_data)) stored = kiv::readTableFile(kiv::file_data);
        kiv::writeTableFile(kiv::file_data, kiv::mergeImported(stored, check.valid));
        // The reload runs from the success box's own event loop, behind the open box.
        QTimer::singleShot(100, this, &MyKiv::t1_bgk_load);
        // The number counts the rows that passed the check, not the growth of the file.
        inform(this, QStringLiteral("成功导入%1条数据！").arg(check.valid.size()));
    } catch (...) {
        // Exceptions must not leave a slot into Qt's event loop, hence the catch-all.
        // current_exception is valid only while the handler runs.
        kiv::showCritical(this, QStringLiteral("错误"),
                          QStringLiteral("导入过程中发生错误：") + kiv::describeException(std::current_exception()));
    }
}
