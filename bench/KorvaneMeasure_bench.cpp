// A whole averaged measurement over the in-process simulated instrument (no accumulation time),
// and the conversion of a raw trace into data points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/RelmoBench.h"
#include "libs/korvane/LinCode.h"
#include "model/SorData.h"

namespace {

// 16,384 points and more, 16 accumulation steps: 10 refreshes and the end.
void BM_AveragedMeasurement16k(benchmark::State& state) {
    // Each iteration saves its settings to this path and points the bench's MeasFile at it; the
    // file is removed only once the loop has ended.
    const std::string path = (std::filesystem::temp_directory_path() / "korvane_bench_meas.ini").string();
    for (auto _ : state) {
        // Building the bench, saving the settings and attaching are untimed, so only InitMeasure
        // and the steps of the measurement are measured.
        state.PauseTiming();
        auto bench = std::make_unique<TRelmoBench>(2, "MFID=Relmo-650\nOVL=4\n$", kSimModuleText, true);
        TParametersMF set = bench->Set(1650000, 60, 16);
        set.Save(path.c_str());
        // The path is copied with snprintf, bounded by the size of MeasFile, so a longer path is
        // cut short rather than written past the field.
        std::snprintf(bench->info.MeasFile, sizeof bench->info.MeasFile, "%s", path.c_str());
        if (bench->Attach() != 0) {
            state.SkipWithError("attach failed");
            return;
        }
        TSorData sor;
        TRangeView view;
        state.ResumeTiming();
        if (bench->device.InitMeasure(&sor, 1) != 0) {
            state.SkipWithError("set refused");
            return;
        }
        // MeasStep moves s on from msStart and reports msDone when the measurement ends; each step
        // may fill sor and view along the way.
        int s = msStart;
        while (s != msDone) {
            // The view is set again before every step so each one gets the same request, whatever
            // the previous step left in it.
            view.Kind = 2;
            view.Points = 20000;
            if (bench->device.MeasStep(&sor, &view, &s) != 0) {
                state.SkipWithError("step failed");
                return;
            }
        }
        benchmark::DoNotOptimize(sor.DataPts);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_AveragedMeasurement16k)->Unit(benchmark::kMillisecond);

void BM_TraceToDataPoints64k(benchmark::State& state) {
    TRelmoPlus d;
    d.Info.TimeBase = 40.2;
    d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
    d.AcqRecord.Serial = 1;
    d.AcqRecord.Takt = 2;
    TLinCode part;
    part.Main.Count = 65536;
    part.Main.Alloc();
    // The samples fall in a straight line, 10,000,000 − 100·i; the last, i = 65,535, is 3,446,500,
    // so all stay between Zero (100,000) and Ceiling (10,100,000).
    for (int i = 0; i < 65536; ++i) part.Main.Data[size_t(i)] = uint32_t(10000000 - 100 * i);
    part.Accumulations = 1024;
    part.Zero = 100000;
    part.Span = 10000000;
    part.Ceiling = 10100000;
    TSorData sor;
    // The same sor takes the result on every iteration, so only the first conversion starts from
    // an empty one.
    for (auto _ : state) {
        d.TraceToDataPoints(&part, &sor);
        benchmark::DoNotOptimize(sor.DataPts);
    }
    // 65,536 samples per iteration make the reported rate samples per second.
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_TraceToDataPoints64k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
