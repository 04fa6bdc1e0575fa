// Layout of a 1,000-page job on a template that places every field, some wrapped and some
// in capitals.
#include "print_layout/print_data.h"
#include "tables/kiv_w.h"

#include <benchmark/benchmark.h>

namespace {

kiv::PrintData fullJob(int records)
{
    QStringList tpl;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        const int at = tpl.size();
        QString cell = QStringLiteral("%1,%2").arg(100 + 10 * at).arg(50 + 7 * at);
        if (f == QStringLiteral("票据名称")) cell = QStringLiteral("票");
        else if (f == QStringLiteral("金额栏数")) cell = QStringLiteral("19");
        else if (f == QStringLiteral("整体边距")) cell = QStringLiteral("10,20");
        else if (f == QStringLiteral("用途") || f == QStringLiteral("收款单位") || f == QStringLiteral("付款银行"))
            cell += QStringLiteral(",8");
        else if (f == QStringLiteral("备注")) cell += QStringLiteral(",6|400,600,6");
        else if (f == QStringLiteral("金额")) cell += QStringLiteral(",12,1");
        else if (f == QStringLiteral("年") || f == QStringLiteral("月") || f == QStringLiteral("日") ||
                 kiv::MONEY_FIELDS.contains(f))
            cell += QStringLiteral(",,1");
        tpl << cell;
    }
    const kiv::Table templates = kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {tpl});

    const QStringList amounts = {QStringLiteral("5.20"), QStringLiteral("1,005.20"), QStringLiteral("16,409.02"),
                                 QStringLiteral("12,345,678,901,234,567.89")};
    QVector<QStringList> rows;
    for (int i = 0; i < records; ++i) {
        rows.push_back({QStringLiteral("票"), QStringLiteral("某某贸易有限公司"),
                        QStringLiteral("2024-%1-%2").arg(1 + i % 12).arg(1 + i % 28), amounts.at(i % amounts.size()),
                        QStringLiteral("付款单位名称%1|6222000011112222|中国工商银行某某支行|102100000001").arg(i),
                        QStringLiteral("收款单位名称很长很长的有限责任公司%1|6222333344445555|中国建设银行|105100000002").arg(i),
                        i % 3 ? QStringLiteral("货款") : QStringLiteral("支付二零二四年第三季度材料采购货款"),
                        QStringLiteral("第一部分备注|第二部分|第三部分")});
    }
    return kiv::buildPrintData(kiv::RECORD_FIELDS, rows, templates);
}

void BM_ComputePrintTable(benchmark::State& state)
{
    const kiv::PrintData data = fullJob(int(state.range(0)));
    kiv::LayoutSettings settings;
    settings.fontSize = 16;
    settings.zbj = 10;
    settings.sbj = 20;
    settings.scale = 6.0;
    for (auto _ : state) {
        kiv::PrintTable t = kiv::computePrintTable(data, settings);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ComputePrintTable)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
