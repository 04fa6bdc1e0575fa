// The records query over 100,000 records with a date range, an amount range and two
// patterns: the filter alone, and the query button end to end (read, filter, view filled).
#include "main_window/mykiv.h"
#include "print_layout/money_format.h"
#include "records/record_query.h"
#include "records/record_view.h"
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

constexpr int kRecords = 100000;

// The seed is fixed, so the three benchmarks search the same table and their found counters can be
// compared.
kiv::Table records()
{
    static const QStringList bills = {"进账单", "现金支票", "转账支票", "银行汇票", "电汇凭证"};
    static const QStringList units = {"北京市朝阳区建设有限公司", "上海浦东新区贸易公司", "广州白云物流有限公司",
                                      "深圳南山科技股份公司", "绿地控股集团", "重庆长江实业公司", "ABC Trading Ltd"};
    std::mt19937 gen(7);
    kiv::Table t(kiv::RECORD_FIELDS);
    t.reserveRows(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const QString date = QStringLiteral("2024-%1-%2").arg(1 + gen() % 12, 2, 10, QLatin1Char('0')).arg(1 + gen() % 28, 2, 10, QLatin1Char('0'));
        t.appendRow({bills[int(gen() % 5)], units[int(gen() % 7)], date, kiv::formatMoney(double(gen() % 10000000) / 100),
                     units[int(gen() % 7)] + QStringLiteral("|6222%1|工商银行|102").arg(i), units[int(gen() % 7)],
                     QStringLiteral("货款"), QStringLiteral("第%1批").arg(i % 1000)});
    }
    return t;
}

// About 38 in 100 of the generated rows meet all the conditions: 10 of 12 months, 79 percent of
// the amounts, six of the seven unit names and 666 of 1,000 batch numbers. BM_QueryButton sets the
// same values by hand, so a change here belongs there too.
kiv::RecordQuery query()
{
    kiv::RecordQuery q;
    q.dateMin = QStringLiteral("2024-02-01");
    q.dateMax = QStringLiteral("2024-11-30");
    q.amount = {1000, 80000};
    // ABC Trading Ltd is the one generated unit name that contains neither word.
    q.fkdw = QStringLiteral("公司|集团");
    // Accepts batch numbers whose first digit is 1 to 6: 第57批 passes, 第0批 and 第700批 do not.
    q.bz = QStringLiteral("^第[1-6]\\d*批$");
    return q;
}

void BM_QueryFilter(benchmark::State& state)
{
    const kiv::Table t = records();
    const kiv::RecordQuery q = query();
    int found = 0;
    for (auto _ : state) {
        found = kiv::findRecords(t, q).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_QueryFilter)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QueryFilterAndFillView(benchmark::State& state)
{
    const kiv::Table t = records();
    const kiv::RecordQuery q = query();
    // Not shown on screen, so the time covers filling but no painting. The same widget is
    // refilled, so from the second iteration on it also covers replacing the previous rows.
    QTableWidget view;
    for (auto _ : state) {
        kiv::fillRecordsView(&view, t, kiv::findRecords(t, q));
        benchmark::DoNotOptimize(view.rowCount());
    }
    state.counters["found"] = view.rowCount();
}
BENCHMARK(BM_QueryFilterAndFillView)->Unit(benchmark::kMillisecond)->Iterations(5);

// The button as the user presses it: the file is read, filtered and shown.
void BM_QueryButton(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    kiv::ensureDataFolder();
    // Written before the first click, since the button reads its records from this file.
    kiv::writeTableFile(kiv::file_data, records());
    MyKiv w;
    w.t1_an_yckj->click();  // both range ends shown
    w.t1_kk_rq->setDate(QDate(2024, 2, 1));
    w.t1_kk_rq1->setDate(QDate(2024, 11, 30));
    for (auto _ : state) {
        state.PauseTiming();
        // The button text and these criteria are set again before each click, with the clock
        // stopped, so whatever a click leaves in them does not change the next iteration. The
        // dates are set once, above.
        w.t1_an_cx->setText(QStringLiteral("查询"));
        w.t1_kk_je->setValue(1000);
        w.t1_kk_je1->setValue(80000);
        w.t1_kk_fkdw->setCurrentText(QStringLiteral("公司|集团"));
        w.t1_kk_bz->setText(QStringLiteral("^第[1-6]\\d*批$"));
        state.ResumeTiming();
        w.t1_an_cx->click();
        benchmark::DoNotOptimize(w.t1_bgk->rowCount());
    }
    state.counters["found"] = w.t1_bgk->rowCount();
}
BENCHMARK(BM_QueryButton)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

KIV_OFFSCREEN_BENCHMARK_MAIN()
