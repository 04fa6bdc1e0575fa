// Writing and reading a records file of 100,000 records (8 text columns, about 150 bytes a
// row), and the peak memory of a read against the size of the table it gives.
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kRecords = 100000;

kiv::Table makeRecords()
{
    static const char* const bills[] = {"转账支票", "现金支票", "进账单", "电汇凭证", "银行承兑汇票"};
    static const char* const cities[] = {"上海", "北京", "深圳", "杭州", "南京", "成都", "武汉", "苏州"};
    static const char* const trades[] = {"贸易", "科技", "机械制造", "建筑工程", "食品", "物流", "电子"};
    static const char* const banks[] = {"中国工商银行", "中国建设银行", "中国农业银行", "招商银行", "交通银行"};
    static const char* const uses[] = {"货款", "服务费", "工程款", "房租", "", "差旅费"};
    std::mt19937 gen(2615);
    auto pick = [&](auto& list) { return QString::fromUtf8(list[gen() % (sizeof list / sizeof list[0])]); };
    auto company = [&] {
        return pick(cities) + QStringLiteral("市") + pick(trades) + QStringLiteral("有限公司");
    };
    QVector<QStringList> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const QString payer = company();
        rows.push_back({pick(bills), company(),
                        QStringLiteral("2024-%1-%2").arg(1 + gen() % 12, 2, 10, QLatin1Char('0')).arg(1 + gen() % 28, 2, 10, QLatin1Char('0')),
                        QStringLiteral("%L1").arg(double(gen() % 100000000) / 100, 0, 'f', 2),
                        payer + QStringLiteral("|6222%1|").arg(gen() % 100000000, 12, 10, QLatin1Char('0')) + pick(banks),
                        company(), pick(uses), i % 4 ? QString() : QStringLiteral("第%1号").arg(i)});
    }
    return kiv::Table::fromRows(kiv::RECORD_FIELDS, rows);
}

const kiv::Table& records()
{
    static const kiv::Table t = makeRecords();
    return t;
}

// Heap bytes a table holds: the cell slots, and each distinct QString data block once
// (header, UTF-16, terminator), since equal texts read from a file share one.
double decodedBytes(const kiv::Table& t)
{
    QSet<const void*> seen;
    double bytes = 0;
    for (int c = 0; c < t.columnCount(); ++c) {
        for (const QString& s : t.column(c)) {
            bytes += sizeof(QString);
            if (!s.isEmpty() && !seen.contains(s.constData())) {
                seen.insert(s.constData());
                bytes += 24 + 2 * (s.size() + 1);
            }
        }
    }
    return bytes;
}

long statusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

struct Files {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data.feather"));
    Files() { kiv::writeTableFile(path, records()); }
};

Files& files()
{
    static Files f;
    return f;
}

// Peak resident memory while reading, above what was resident before, against the table's size.
void BM_ReadPeakMemory(benchmark::State& state)
{
    const QString path = files().path;
    double peak = 0, decoded = 0;
    for (auto _ : state) {
        malloc_trim(0);  // what earlier runs freed must not hide this read's growth
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak (VmHWM) to the current size
        const long before = statusKiB("VmRSS:");
        kiv::Table t = kiv::readTableFile(path);
        peak = double(statusKiB("VmHWM:") - before) * 1024;
        state.PauseTiming();
        decoded = decodedBytes(t);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["decoded_MiB"] = decoded / (1 << 20);
    state.counters["peak_per_decoded"] = peak / decoded;
}
BENCHMARK(BM_ReadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WriteRecordsFile(benchmark::State& state)
{
    const kiv::Table& t = records();
    for (auto _ : state) kiv::writeTableFile(files().path, t);
    state.counters["file_KiB"] = double(QFile(files().path).size()) / 1024;
}
BENCHMARK(BM_WriteRecordsFile)->Unit(benchmark::kMillisecond);

// The usual write: a table that was read from the file, one record added.
void BM_WriteRecordsFileAsRead(benchmark::State& state)
{
    kiv::Table t = kiv::readTableFile(files().path);
    t.appendRow(records().row(0));
    const QString path = files().dir.filePath(QStringLiteral("data2.feather"));
    for (auto _ : state) kiv::writeTableFile(path, t);
}
BENCHMARK(BM_WriteRecordsFileAsRead)->Unit(benchmark::kMillisecond);

void BM_ReadRecordsFile(benchmark::State& state)
{
    for (auto _ : state) {
        auto t = std::make_unique<kiv::Table>(kiv::readTableFile(files().path));
        benchmark::DoNotOptimize(t.get());
        state.PauseTiming();  // freeing the table is not part of reading it
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadRecordsFile)->Unit(benchmark::kMillisecond);

void BM_EncodeRecords(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(kiv::encodeTableFile(records()));
}
BENCHMARK(BM_EncodeRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
