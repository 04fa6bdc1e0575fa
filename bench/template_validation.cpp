// Coordinate templates at the size of a large import: the rule check of 1,000 rows, and the
// whole import of a 1,000-template workbook (read, check, merge into 100 stored, write).
#include "platform/xlsx.h"
#include "reference/template_import.h"
#include "reference/template_validation.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTemplates = 1000;

// A full template: every field in use, two groups where a field may have them.
QStringList templateRow(int i)
{
    QStringList row;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        // The position of f, since each turn adds exactly one value. With i = 7, an ordinary field
        // at position 5 gets "105,57,20,1|305,90", and one at position 21 gets "840,150" from 900
        // - 30 * 2.
        const int k = row.size();
        if (f == QStringLiteral("票据名称")) row << QStringLiteral("票据%1").arg(i);
        else if (f == QStringLiteral("金额栏数")) row << QStringLiteral("12");
        else if (f == QStringLiteral("整体边距")) row << QStringLiteral("10,20");
        else if (k < 19) row << QStringLiteral("%1,%2,20,1|%3,%4").arg(100 + k).arg(50 + i % 100).arg(300 + k).arg(90);
        else row << QStringLiteral("%1,150").arg(900 - 30 * (k - 19));
    }
    return row;
}

void BM_ValidateTemplateRows(benchmark::State& state)
{
    const kiv::Table table = [] {
        QVector<QStringList> rows;
        for (int i = 0; i < kTemplates; ++i) rows << templateRow(i);
        return kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, rows);
    }();
    QVector<kiv::TemplateRow> rows;
    // Converted ahead of the loop, so that only the rule check is timed.
    for (int r = 0; r < table.rowCount(); ++r) rows << kiv::templateRowOf(table, r);
    for (auto _ : state) {
        // Counting the accepted rows turns test data that no longer passes the rules into a
        // reported error instead of a misleading time.
        int ok = 0;
        for (int r = 0; r < rows.size(); ++r) ok += kiv::validateTemplateRow(rows.at(r), r).ok;
        if (ok != kTemplates) state.SkipWithError("a row failed");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ValidateTemplateRows)->Unit(benchmark::kMillisecond);

void BM_ImportTemplateWorkbook(benchmark::State& state)
{
    QTemporaryDir dir;
    // The current folder belongs to the whole process. It is put back at the end, before dir goes
    // out of scope and deletes the folder it points to.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    kiv::ensureDataFolder();
    const QString workbook = dir.filePath(QStringLiteral("templates.xlsx"));
    QVector<QStringList> rows;
    for (int i = 0; i < kTemplates; ++i) rows << templateRow(i);
    kiv::writeXlsx(workbook, kiv::TEMPLATE_FIELDS, rows);
    QVector<QStringList> stored;
    // Names 900 to 999 also occur in the workbook, 1000 to 1099 only here, so the merge meets both
    // cases.
    for (int i = 900; i < 1000 + 100; ++i) stored << templateRow(i);  // 100 replaced, 100 kept
    const kiv::Table storedTable = kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, stored);

    for (auto _ : state) {
        // The iteration before left its merged table in the file. The stored one is written back
        // with the clock stopped; otherwise later iterations would merge into their own result.
        state.PauseTiming();
        kiv::writeTableFile(kiv::file_zfzb, storedTable);
        state.ResumeTiming();
        const kiv::TemplateSheetCheck check = kiv::checkTemplateSheet(kiv::readXlsxFirstSheet(workbook));
        if (check.accepted.rowCount() != kTemplates) state.SkipWithError("rows were refused");
        kiv::writeTableFile(kiv::file_zfzb, kiv::mergeTemplates(kiv::readTableFile(kiv::file_zfzb), check.accepted));
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ImportTemplateWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
