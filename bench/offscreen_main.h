#pragma once
// The entry of the benchmarks that drive widgets: an offscreen application around the run.
#include <QApplication>
#include <benchmark/benchmark.h>

#define KIV_OFFSCREEN_BENCHMARK_MAIN()                 \
    int main(int argc, char** argv)                    \
    {                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");       \
        QApplication app(argc, argv);                  \
        ::benchmark::Initialize(&argc, argv);          \
        ::benchmark::RunSpecifiedBenchmarks();         \
        ::benchmark::Shutdown();                       \
        return 0;                                      \
    }
