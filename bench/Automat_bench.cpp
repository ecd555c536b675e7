// Speed of the analysis library's detection set-up, step detector and smoothing on long
// generated traces.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/LevelStep.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

std::unique_ptr<TSorData> Generate(const std::string& text) {
    auto trace = std::make_unique<TSorData>();
    if (!BuildSynthTrace(text, *trace)) std::abort();
    return trace;
}

// A million points: 250 km at 0.25 m with a 30 ns pulse, a few events and noise.
const TSorData& LongTrace() {
    static std::unique_ptr<TSorData> trace = Generate(
        "pulse=30 spacing=0.25 length=250 att=0.19 level=-6 noise=-40 seed=3 "
        "event=20,0.3 event=45,0.5,-45 event=80,0.2 event=120,0.4,-50 end=160,-14");
    return *trace;
}

void BM_DetectEvents(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TSorData trace;
        trace.Assign(LongTrace());
        state.ResumeTiming();
        automat::TAuto a;
        a.Trace = &trace;
        benchmark::DoNotOptimize(a.DetectEvents(1));
    }
    state.SetItemsProcessed(state.iterations() * LongTrace().DataPts->TNDP);
}
BENCHMARK(BM_DetectEvents)->Unit(benchmark::kMillisecond);

// A full analysis as the program asks for it after a measurement (thresholds from the trace,
// every event anew, the events recomputed on the trace): 256,000 points, 128 km at 0.5 m with a
// 100 ns pulse, splices, connectors and a reflective end.
const TSorData& MeasuredTrace() {
    static std::unique_ptr<TSorData> trace = Generate(
        "pulse=100 spacing=0.5 points=256000 att=0.19 level=-8 noise=-38 seed=5 "
        "event=8,0.15 event=15,0.5,-45 event=31,0.1 event=42,0.8,-50 event=57,0.3 event=70,0.6,-40 "
        "event=84,0.2 end=96,-14");
    return *trace;
}

void BM_AnalyseTrace(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TSorData trace;
        trace.Assign(MeasuredTrace());
        state.ResumeTiming();
        automat::TAuto a;
        benchmark::DoNotOptimize(a.Analyse(&trace, nullptr, 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * MeasuredTrace().DataPts->TNDP);
}
BENCHMARK(BM_AnalyseTrace)->Unit(benchmark::kMillisecond);

void BM_FindLevelStepAlongTheTrace(benchmark::State& state) {
    TSorData trace;
    trace.Assign(LongTrace());
    automat::TAutoTrace t(&trace);
    const int64_t to = t.PointOf(150);
    const double slope = 0.19 * (t.PointToDistance(1) - t.PointToDistance(0));
    for (auto _ : state) {
        // From event to event over the whole fibre, as the search walks it.
        int64_t i = 100;
        double step = 0;
        while (i < to) i = automat::FindLevelStep(t, i, to, state.range(0), 0.05, 0.05, -42, slope, &step) + 100;
        benchmark::DoNotOptimize(step);
    }
    state.SetItemsProcessed(state.iterations() * to);
}
BENCHMARK(BM_FindLevelStepAlongTheTrace)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_SmoothAdaptive(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TSorData trace;
        trace.Assign(LongTrace());
        state.ResumeTiming();
        automat::TSorFilter(&trace).SmoothAdaptive();
    }
    state.SetItemsProcessed(state.iterations() * LongTrace().DataPts->TNDP);
}
BENCHMARK(BM_SmoothAdaptive)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
