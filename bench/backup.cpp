// Backup and verified restore of a working folder of about 100 MB: a records file of
// 100,000 records beside the other tables, and 50 bill images of about 1.9 MB each.
#include "backup/backup_restore.h"
#include "platform/user_dialogs.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Answers every question Yes and remembers the last box, so a run never blocks.
class SilentDialogs : public kiv::UserDialogs {
public:
    // Every message box overwrites this, so it holds just the latest title; BM_Backup reads it to
    // tell whether a backup succeeded.
    QString lastTitle;
    void message(QWidget*, Icon, const QString& title, const QString&) override { lastTitle = title; }
    bool askYesNo(QWidget*, Icon, const QString&, const QString&, bool) override { return true; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

SilentDialogs& dialogs()
{
    static SilentDialogs d;
    return d;
}

kiv::Table makeRecords(int count)
{
    // The fixed seed gives the same random draws in every run, so timings from separate runs cover
    // the same data.
    std::mt19937 gen(2615);
    QVector<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString company = QStringLiteral("上海市%1贸易有限公司").arg(gen() % 5000);
        // Days stop at 28, so each month and day pair is a real date, written without padding, as
        // 2024-3-7. The amount is a whole number of cents divided by 100: a draw of 123456 prints
        // as 1234.56, with the default locale's digit grouping.
        rows.push_back({QStringLiteral("转账支票"), company, QStringLiteral("2024-%1-%2").arg(1 + gen() % 12).arg(1 + gen() % 28),
                        QStringLiteral("%L1").arg(double(gen() % 100000000) / 100, 0, 'f', 2),
                        company + QStringLiteral("|6222%1|中国工商银行|1023").arg(gen() % 100000000),
                        QStringLiteral("北京市%1科技有限公司").arg(gen() % 5000), QStringLiteral("货款"),
                        i % 4 ? QString() : QStringLiteral("第%1号").arg(i)});
    }
    return kiv::Table::fromRows(kiv::RECORD_FIELDS, rows);
}

// Scanned bills are JPEG files, which Deflate cannot shrink: random bytes stand for them.
void writeImage(const QString& path, int bytes, std::mt19937& gen)
{
    QByteArray data(bytes, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(data.data());
    for (int i = 0; i < bytes / 4; ++i) words[i] = gen();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

struct Fixture {
    QTemporaryDir root;
    QString work() const { return root.path() + QStringLiteral("/work"); }
    // The archive lies beside the work folder and not inside it, so writing it adds nothing to the
    // data being backed up.
    QString archive() const { return root.path() + QStringLiteral("/backup.zip"); }
    qint64 bytes = 0;

    Fixture()
    {
        QDir(root.path()).mkpath(QStringLiteral("work/data"));
        kiv::writeTableFile(work() + QStringLiteral("/data/data.feather"), makeRecords(100000));
        kiv::writeTableFile(work() + QStringLiteral("/data/skdw.feather"), makeRecords(500));
        QDir(work()).mkpath(QStringLiteral("images"));
        QDir(work()).mkpath(QStringLiteral("ico"));
        std::mt19937 gen(7);
        const qint64 recordsBytes = QFileInfo(work() + QStringLiteral("/data/data.feather")).size();
        // The images share what the records file leaves of 100 MiB: with a records file of
        // 5,000,000 bytes, (104,857,600 - 5,000,000) / 50 gives 1,997,152 bytes an image. The
        // smaller files come on top.
        const int imageBytes = int((100LL * 1024 * 1024 - recordsBytes) / 50);
        for (int i = 0; i < 50; ++i)
            writeImage(work() + QStringLiteral("/images/票据%1.jpg").arg(i), imageBytes, gen);
        writeImage(work() + QStringLiteral("/ico/ico.ico"), 20000, gen);
        writeImage(work() + QStringLiteral("/字符坐标.xlsx"), 30000, gen);
        bytes = 0;
        // A listed file adds its own size, a listed folder the files directly inside it but not
        // those in subfolders, and a missing item adds nothing. The count has to follow the
        // writing of the files.
        for (const QString& item : kiv::backupItemPaths()) {
            const QFileInfo fi(work() + QLatin1Char('/') + item);
            if (fi.isFile()) bytes += fi.size();
            else for (const QFileInfo& f : QDir(fi.filePath()).entryInfoList(QDir::Files)) bytes += f.size();
        }
    }
};

Fixture& fixture()
{
    // Built on the first call and then shared; the benchmarks call it ahead of their timed loops,
    // so creating the files is not measured.
    static Fixture f;
    return f;
}

void BM_Backup(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        kiv::BackupRestore::backup(kiv::backupItemPaths(), f.archive(), f.work());
        if (dialogs().lastTitle != QStringLiteral("备份成功")) state.SkipWithError("backup failed");
    }
    // The rate counts the source bytes, not the size of the zip.
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["MB"] = double(f.bytes) / (1024 * 1024);
}
// Measured in wall-clock time, so waiting for the disk counts as well as processor time.
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreVerified(benchmark::State& state)
{
    Fixture& f = fixture();
    // An earlier BM_Backup leaves the archive behind; when a filter skips that benchmark, it is
    // made here, outside the timed loop.
    if (!QFileInfo::exists(f.archive())) kiv::BackupRestore::backup(kiv::backupItemPaths(), f.archive(), f.work());
    kiv::RestoreOptions options;
    options.targetFolder = f.work();
    for (auto _ : state) {
        if (!kiv::BackupRestore::restore(f.archive(), options)) state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_RestoreVerified)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FolderDigest(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString images = f.work() + QStringLiteral("/images");
    qint64 bytes = 0;
    for (const QFileInfo& fi : QDir(images).entryInfoList(QDir::Files)) bytes += fi.size();
    for (auto _ : state) benchmark::DoNotOptimize(kiv::BackupRestore::get_md5(images));
    state.SetBytesProcessed(state.iterations() * bytes);
}
// Without UseRealTime the byte rate is worked out from the main thread's CPU time, unlike the two
// benchmarks above.
BENCHMARK(BM_FolderDigest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to precede the benchmarks, because BM_Backup reads the title that this same object
    // stores.
    kiv::UserDialogs::install(&dialogs());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kiv::UserDialogs::install(nullptr);
    return 0;
}
