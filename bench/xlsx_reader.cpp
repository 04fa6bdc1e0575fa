// Reading a workbook of the size a record import brings: 10,000 rows of 8 columns.
#include "platform/xlsx.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

namespace {

// Writes the workbook on the first call and returns the same path afterwards. dir is static as
// well, because QTemporaryDir deletes its folder when destroyed and would take the workbook with
// it.
const QString& workbookPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("bench.xlsx"));
        const QStringList headers{"日期", "出票人", "收款人", "账号", "开户行", "金额", "用途", "备注"};
        QVector<QStringList> rows;
        rows.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            // Row 29 has the date 2024-03-02 (29 % 28 + 1 = 2) and the amount 393.53. The last
            // column is empty in two rows of three, so the reader meets blank cells too.
            rows.push_back({QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("北京某某科技有限公司%1").arg(i % 50),
                            QStringLiteral("上海收款单位%1").arg(i),
                            QStringLiteral("62220200%1").arg(i, 8, 10, QLatin1Char('0')),
                            QStringLiteral("中国工商银行股份有限公司北京分行"),
                            QString::number(i * 13.57, 'f', 2),
                            QStringLiteral("货款"),
                            i % 3 ? QString() : QStringLiteral("第%1笔").arg(i)});
        }
        kiv::writeXlsx(p, headers, rows);
        return p;
    }();
    return path;
}

void BM_ReadWorkbook10000x8(benchmark::State& state)
{
    // Fetched before the loop, so writing the workbook is not timed.
    const QString& path = workbookPath();
    for (auto _ : state) {
        const QVector<QStringList> rows = kiv::readXlsxFirstSheet(path);
        benchmark::DoNotOptimize(rows.size());
        // The 10,000 data rows and the header row.
        if (rows.size() != 10001)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_ReadWorkbook10000x8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Stands before the first benchmark runs and until the last has ended.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
