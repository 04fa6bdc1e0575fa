// Table views at the size of a large records file: the records load into the table widget
// and a header-click sort by a text column.
#include "tables/bgk_load.h"
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"
#include "tables/table_sort.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "offscreen_main.h"

namespace {

constexpr int kRecords = 100000;

// The list lengths, 5 here and 7 for kUnits, share no factor, so a pairing of bill and unit
// returns only after 35 rows.
const QStringList kBills = {"进账单", "现金支票", "转账支票", "银行汇票", "电汇凭证"};
const QStringList kUnits = {"北京市朝阳区建设有限公司", "上海浦东新区贸易公司", "广州白云物流有限公司",
                            "深圳南山科技股份公司", "绿地控股集团", "重庆长江实业公司", "ABC Trading Ltd"};

kiv::Table records()
{
    kiv::Table t(kiv::RECORD_FIELDS);
    t.reserveRows(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Row 13 gives 2024-02-14: 1 + 13 % 12 = 2 and 1 + 13 % 28 = 14. Days stop at 28, which
        // every month has, and all dates fall inside the year that loadRecords() asks for.
        const QString date = QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        t.appendRow({kBills[i % kBills.size()], kUnits[i % kUnits.size()], date,
                     QStringLiteral("%1.%2").arg(i * 7 % 100000).arg(i % 100, 2, 10, QLatin1Char('0')),
                     kUnits[(i / 3) % kUnits.size()] + QStringLiteral("|6222%1|工商银行|102").arg(i),
                     kUnits[(i / 5) % kUnits.size()] + QString::number(i % 97), QStringLiteral("货款"),
                     QStringLiteral("第%1批").arg(i % 1000)});
    }
    return t;
}

struct Workspace {
    // dir is declared below but built before this body runs, so its path exists when it becomes
    // the current folder of the process.
    Workspace()
    {
        QDir::setCurrent(dir.path());
        kiv::ensureDataFolder();
        kiv::writeTableFile(kiv::file_data, records());
    }
    QTemporaryDir dir;
};

// Built on the first call and shared by both benchmarks, so the rows are written once and outside
// the timed loops.
Workspace& workspace()
{
    static Workspace w;
    return w;
}

void loadRecords(QTableWidget* view)
{
    kiv::BgkLoad(kiv::file_data, view, kiv::RECORD_FIELDS, QStringLiteral("t1"), QStringLiteral("2024-01-01"),
                 QStringLiteral("2024-12-31"))
        .bgk_load();
}

void BM_RecordsLoad(benchmark::State& state)
{
    workspace();
    // One view serves all iterations: from the second on, the load meets a table that is already
    // filled.
    QTableWidget view;
    for (auto _ : state) {
        loadRecords(&view);
        benchmark::DoNotOptimize(view.rowCount());
    }
    state.counters["rows"] = view.rowCount();
}
BENCHMARK(BM_RecordsLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByTextColumn(benchmark::State& state)
{
    workspace();
    QTableWidget view;
    loadRecords(&view);
    int counter = 0;
    kiv::xsk_sort(&view, {3}, 1, counter, true);  // the pinyin engine warm, as after a first click
    for (auto _ : state) {
        // The rows are not reloaded between iterations, so each sort starts from the order the one
        // before it left.
        kiv::xsk_sort(&view, {3}, 5, counter, true);  // "收款单位": pinyin key
        benchmark::DoNotOptimize(view.item(0, 0));
    }
}
BENCHMARK(BM_SortByTextColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same sort with every third row chosen and a current cell: the choice follows its
// records, tens of thousands of single rows that the sort scatters.
void BM_SortByTextColumnWithRowsChosen(benchmark::State& state)
{
    workspace();
    QTableWidget view;
    loadRecords(&view);
    view.setCurrentCell(1, 0);
    {
        // Gone once chosen, as in the program: a selection's ranges are persistent indexes,
        // which every sort moves.
        QItemSelection chosen;
        for (int r = 0; r < view.rowCount(); r += 3)
            chosen.select(view.model()->index(r, 0), view.model()->index(r, view.columnCount() - 1));
        view.selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    }
    int counter = 0;
    kiv::xsk_sort(&view, {3}, 1, counter, true);
    for (auto _ : state) {
        kiv::xsk_sort(&view, {3}, 5, counter, true);
        benchmark::DoNotOptimize(view.currentRow());
    }
    state.counters["chosen"] = view.selectionModel()->selection().size();
}
BENCHMARK(BM_SortByTextColumnWithRowsChosen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

KIV_OFFSCREEN_BENCHMARK_MAIN()
