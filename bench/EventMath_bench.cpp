// Event mathematics and smoothing on a trace of a million points with 50 key events: smoothing
// and unsmoothing, and the recomputation of every event (which for the end event includes the
// end-to-end loss and the ORL over the whole trace).
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/math/EventMath.h"
#include "analysis/math/SorFilter.h"
#include "analysis/TraceBuilder.h"

namespace {

constexpr int32_t kPoints = 1000000;
constexpr int kEvents = 50;

// Fibre over a million points `spacing` time units apart, with a splice or a connector every
// 19000 points and a little noise, and 50 key events with their markers.
std::unique_ptr<TSorData> BigTrace(double spacing, int16_t pulseNs) {
    TTraceBuilder b;
    b.Segment(kPoints, spacing, pulseNs).MinLevel(-60);
    b.levels.resize(size_t(kPoints));
    uint32_t seed = 1;
    double level = -5;
    for (int32_t i = 0; i < kPoints; ++i) {
        if (i > 0 && i % 19000 == 0) level -= 0.3;
        seed = seed * 1103515245u + 12345u;
        double noise = (int((seed >> 16) % 101) - 50) * 0.0005;
        b.levels[size_t(i)] = level - 0.00002 * i + noise;
    }
    for (int k = 1; k < kEvents - 1; ++k)
        if (k % 3 == 0) b.Peak(19000 * k, 8, -3);
    auto s = b.Build();
    auto t = [&](int32_t point) { return int32_t(point * spacing); };
    AddKeyEvent(s.get(), 0, "0F9999", {0, 0, t(100), t(9000), 0});
    for (int k = 1; k < kEvents - 1; ++k) {
        int32_t p = 19000 * k;
        AddKeyEvent(s.get(), t(p), k % 3 == 0 ? "1F9999" : "0F9999",
                    {t(p - 9000), t(p - 50), t(p + 200), t(p + 9000), 0});
    }
    AddKeyEvent(s.get(), t(kPoints - 20000), "0E9999", {t(kPoints - 29000), t(kPoints - 20050), 0, 0, 0});
    s->KeyEvents->ELMP1 = 0;
    s->KeyEvents->ELMP2 = t(kPoints - 20000);
    return s;
}

// Every event recomputed, with (argument 1) or without refinement of the reflective ones.
void BM_RecomputeAllEvents(benchmark::State& state) {
    auto s = BigTrace(10, 100);
    const int refine = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < s->KeyEvents->Events->GetCount(); ++i)
            RecomputeEvent(s.get(), s->KeyEvents->Events->GetItem(i), refine);
        benchmark::DoNotOptimize(s->KeyEvents->ORL);
    }
}
BENCHMARK(BM_RecomputeAllEvents)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UpdateOrl(benchmark::State& state) {
    auto s = BigTrace(10, 100);
    for (auto _ : state) {
        UpdateOrl(s.get());
        benchmark::DoNotOptimize(s->KeyEvents->ORL);
    }
}
BENCHMARK(BM_UpdateOrl)->Unit(benchmark::kMillisecond);

// One smoothing level (1 or 2) applied from the raw copy: a 100 ns pulse at 10 time units
// gives kernels of 8 and 27 weights; a 20 us pulse at 0.5 m spacing the longest real kernels
// (64 and 776 weights).
void BM_SmoothFir(benchmark::State& state) {
    bool longPulse = state.range(1) != 0;
    auto s = longPulse ? BigTrace(24.5, 20000) : BigTrace(10, 100);
    TSorFilter f(s.get());
    f.BuildForLevel(state.range(0) == 1 ? 0.5 : 0.8);
    f.StoreKernel(s.get());
    s->QZVParams->SetFLevel(1.0, 0);
    state.counters["weights"] = double(s->QZVParams->TMC);
    for (auto _ : state) {
        TSorFilter(s.get()).Apply(1);
        benchmark::DoNotOptimize(s->DataPts->GetValue(kPoints / 2));
    }
}
BENCHMARK(BM_SmoothFir)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_SmoothAdaptive(benchmark::State& state) {
    auto s = BigTrace(10, 100);
    for (auto _ : state) {
        TSorFilter(s.get()).Apply(5);
        benchmark::DoNotOptimize(s->DataPts->GetValue(kPoints / 2));
    }
}
BENCHMARK(BM_SmoothAdaptive)->Unit(benchmark::kMillisecond);

// The three levels in turn, ending unsmoothed.
void BM_NextLevelCycle(benchmark::State& state) {
    auto s = BigTrace(10, 100);
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) TSorFilter(s.get()).NextLevel(1);
        benchmark::DoNotOptimize(s->DataPts->GetValue(kPoints / 2));
    }
}
BENCHMARK(BM_NextLevelCycle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
