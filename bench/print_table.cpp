// Layout of a 1,000-page job on a template that places every field, some wrapped and some
// in capitals.
#include "full_job.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ComputePrintTable(benchmark::State& state)
{
    const kiv::PrintData data = fullJob(int(state.range(0)), 19, true, QStringLiteral("12,345,678,901,234,567.89"));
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
