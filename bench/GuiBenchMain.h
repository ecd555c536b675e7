// The start of a benchmark program that draws with Qt: offscreen, with an application object
// for fonts and pictures.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>

// Runs the benchmarks the command line names; beforeExit runs while the application still
// exists (for objects that must go before it).
inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}
