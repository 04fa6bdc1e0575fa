// Importing a workbook of 10,000 records into a records file of 100,000: the import button
// end to end (workbook read, rows checked and cleaned, file read, merged and written).
// And the row check alone over a sheet of long date cells, as much text as an import takes.
#include "main_window/mykiv.h"
#include "platform/user_dialogs.h"
#include "records/record_import.h"
#include "platform/xlsx.h"
#include "print_layout/money_format.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include "offscreen_main.h"

namespace {

constexpr int kStored = 100000;
constexpr int kImported = 10000;

// cellForms picks the form of dates and amounts: 2024-03-07 00:00:00 and 12345.67 for the
// workbook, or 2024-03-07 and the text from formatMoney for the stored file. The same arguments
// give the same rows again.
QVector<QStringList> rows(int n, unsigned seed, bool cellForms)
{
    // BM_ImportButton writes these same three names as templates, so each row refers to a template
    // that exists.
    static const QStringList bills = {"进账单", "现金支票", "转账支票"};
    static const QStringList units = {"北京市朝阳区建设有限公司", "上海浦东新区贸易公司", "广州白云物流有限公司",
                                      "深圳南山科技股份公司", "绿地控股集团"};
    std::mt19937 gen(seed);
    QVector<QStringList> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int month = 1 + int(gen() % 12), day = 1 + int(gen() % 28);
        const double amount = double(gen() % 10000000) / 100;
        // A workbook holds dates with a time and plain numbers; the file holds the stored forms.
        const QString date = cellForms ? QStringLiteral("2024-%1-%2 00:00:00").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                                       : QStringLiteral("2024-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        // The row number in the account part makes that column differ from row to row, while the
        // batch text repeats after 1,000 rows.
        out.push_back({bills[int(gen() % 3)], units[int(gen() % 5)], date,
                       cellForms ? QString::number(amount, 'f', 2) : kiv::formatMoney(amount),
                       units[int(gen() % 5)] + QStringLiteral("|6222%1|工商银行|102").arg(i), units[int(gen() % 5)],
                       QStringLiteral("货款"), QStringLiteral("第%1批").arg(i % 1000)});
    }
    return out;
}

// Answers the file dialog with the workbook and lets every box pass.
class Answers : public kiv::UserDialogs {
public:
    QString path;
    QStringList texts;
    void message(QWidget*, Icon, const QString&, const QString& text) override { texts << text; }
    bool askYesNo(QWidget*, Icon, const QString&, const QString&, bool) override { return false; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return path; }
};

void BM_ImportButton(benchmark::State& state)
{
    QTemporaryDir dir;
    // The table paths are used without a folder in front, so the switch to the temporary folder
    // comes before ensureDataFolder and the writes.
    QDir::setCurrent(dir.path());
    kiv::ensureDataFolder();
    QVector<QStringList> templates;
    for (const char* name : {"进账单", "现金支票", "转账支票"}) {
        // Just the name is filled in; empty cells bring the row up to the length of
        // TEMPLATE_FIELDS.
        QStringList row{QString::fromUtf8(name)};
        for (int c = 1; c < kiv::TEMPLATE_FIELDS.size(); ++c) row << QString();
        templates << row;
    }
    kiv::writeTableFile(kiv::file_zfzb, kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, templates));
    const kiv::Table stored = kiv::Table::fromRows(kiv::RECORD_FIELDS, rows(kStored, 1, false));
    Answers answers;
    answers.path = dir.filePath(QStringLiteral("import.xlsx"));
    kiv::writeXlsx(answers.path, kiv::RECORD_FIELDS, rows(kImported, 2, true));
    // Installed before the window is made, so a box raised from its constructor on is answered
    // too.
    kiv::UserDialogs::install(&answers);
    MyKiv w;
    for (auto _ : state) {
        state.PauseTiming();
        // The import writes to this file, so it is put back to 100,000 rows while the clock is
        // stopped; otherwise the second run would start from the merged result of the first.
        kiv::writeTableFile(kiv::file_data, stored);
        // Leaves the label with the texts of the last run alone.
        answers.texts.clear();
        state.ResumeTiming();
        w.t1_an_dr->click();
    }
    kiv::UserDialogs::install(nullptr);
    state.SetLabel(answers.texts.join(QLatin1Char(' ')).toStdString());
    // Read after the last run; the difference from kStored shows how many rows that import added.
    state.counters["stored"] = kiv::readTableFile(kiv::file_data).rowCount();
}
BENCHMARK(BM_ImportButton)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cells of 32,000 characters, each a date padded with blanks, up to the import's cap.
void BM_CheckLongDateCells(benchmark::State& state)
{
    constexpr int kCell = 32000;
    const QString date = QStringLiteral("2024-05-01").leftJustified(kCell, QLatin1Char(' '));
    QVector<QStringList> sheet{kiv::RECORD_FIELDS};
    const QStringList row{QStringLiteral("进账单"), "", date, QStringLiteral("1"), "", "", "", ""};
    const qint64 rowChars = row.join(QString()).size();
    qint64 chars = kiv::RECORD_FIELDS.join(QString()).size();
    for (; chars + rowChars <= kiv::kMaxImportChars; chars += rowChars) sheet << row;
    kiv::requireImportableSheet(sheet);
    const QSet<QString> names{QStringLiteral("进账单")};
    for (auto _ : state) {
        const kiv::ImportCheck check = kiv::checkImportRows(sheet, names);
        benchmark::DoNotOptimize(check.valid.size());
        state.counters["valid"] = check.valid.size();
    }
    state.counters["rows"] = sheet.size() - 1;
}
BENCHMARK(BM_CheckLongDateCells)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

KIV_OFFSCREEN_BENCHMARK_MAIN()
