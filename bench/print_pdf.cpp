// A 1,000-bill job through the printer layer's PDF mode at 600 dpi: the layout, then the
// job that draws every page and writes the file. Reports pages per second and the peak
// resident memory of the run (Linux: the high-water mark is reset before each run).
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

// Every field placed, some wrapped and some in capitals, as a busy bill has them.
kiv::PrintData fullJob(int records)
{
    QStringList tpl;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        const int at = tpl.size();
        QString cell = QStringLiteral("%1,%2").arg(100 + 10 * at).arg(50 + 7 * at);
        if (f == QStringLiteral("票据名称")) cell = QStringLiteral("票");
        else if (f == QStringLiteral("金额栏数")) cell = QStringLiteral("12");
        else if (f == QStringLiteral("整体边距")) cell = QStringLiteral("10,20");
        else if (f == QStringLiteral("用途") || f == QStringLiteral("收款单位") || f == QStringLiteral("付款银行"))
            cell += QStringLiteral(",8");
        else if (f == QStringLiteral("备注")) cell += QStringLiteral(",6|400,600,6");
        else if (f == QStringLiteral("金额")) cell += QStringLiteral(",12,1");
        else if (f == QStringLiteral("年") || f == QStringLiteral("月") || f == QStringLiteral("日"))
            cell += QStringLiteral(",,1");
        tpl << cell;
    }
    const kiv::Table templates = kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {tpl});
    const QStringList amounts = {QStringLiteral("5.20"), QStringLiteral("1,005.20"), QStringLiteral("16,409.02"),
                                 QStringLiteral("345,678,901.89")};
    QVector<QStringList> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back({QStringLiteral("票"), QStringLiteral("某某贸易有限公司"),
                        QStringLiteral("2024-%1-%2").arg(1 + i % 12).arg(1 + i % 28), amounts.at(i % amounts.size()),
                        QStringLiteral("付款单位名称%1|6222000011112222|中国工商银行某某支行|102100000001").arg(i),
                        QStringLiteral("收款单位名称很长很长的有限责任公司%1|6222333344445555|中国建设银行|105100000002").arg(i),
                        i % 3 ? QStringLiteral("货款") : QStringLiteral("支付二零二四年第三季度材料采购货款"),
                        QStringLiteral("第一部分备注|第二部分|第三部分")});
    return kiv::buildPrintData(kiv::RECORD_FIELDS, rows, templates);
}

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
    const kiv::PrintData data = fullJob(records);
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
