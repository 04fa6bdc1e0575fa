// A 1,000-bill job through the printer layer's PDF mode at 600 dpi: the layout, then the
// job that draws every page and writes the file. Reports pages per second and the peak
// resident memory of the run (Linux: the high-water mark is reset before each run).
#include "full_job.h"
#include "offscreen_main.h"
#include "platform/printing_qt.h"
#include "print_dialog/print_job.h"
#include "print_dialog/print_settings.h"
#include "print_layout/print_data.h"
#include "tables/kiv_w.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Resident-set high-water mark in KiB; reset (where the kernel allows) when `reset`.
long peakResidentKiB(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        return 0;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void BM_PrintPdf(benchmark::State& state)
{
    const int records = int(state.range(0));
    const kiv::PrintData data = fullJob(records, 12, false, QStringLiteral("345,678,901.89"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString printer = QStringLiteral("文件");
    constexpr int kDpi = 600;
    long peak = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        peakResidentKiB(true);
        kiv::QtPrinterSystem layer(printer, pdf, kDpi);
        kiv::LayoutSettings settings;
        settings.fontSize = 16;
        settings.zbj = data.zbj;
        settings.sbj = data.sbj;
        settings.scale = kDpi / 100.0;
        const kiv::PrintTable table = kiv::computePrintTable(data, settings);

        kiv::PrintJobSettings s;
        s.printer = printer;
        s.face = QStringLiteral("宋体");
        s.fontHeight = kiv::fontHeightPixels(settings.fontSize, settings.scale);
        s.msb_je = kiv::overflowUnit(data.max_cols);
        kiv::PrintJob job(layer, s);
        int failed = 0;
        job.run(table, [&failed](const QString&) { ++failed; });
        job.release();
        if (failed) state.SkipWithError("cells failed to print");
        peak = std::max(peak, peakResidentKiB(false));
        bytes = QFileInfo(pdf).size();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
    state.counters["pdf_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PrintPdf)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

KIV_OFFSCREEN_BENCHMARK_MAIN()
