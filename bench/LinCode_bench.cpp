// Speed of the raw trace buffers on trace sizes of a long measurement: the merge of a less
// sensitive acquisition into a saturated one (mode 2: band pre-estimate and ratio search) over
// 65,536 samples, the combination of 4 interleaved phases of 16,384 samples, and the
// accumulation of a new acquisition of 65,536 samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "korvane/LinCodeFixtures.h"
#include "libs/korvane/LinCode.h"

namespace {

void BM_MergeMode2(benchmark::State& state) {
    const TProfilePair pair(10, 65536);
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TLinCode S(pair.S);
        state.ResumeTiming();
        ratio = S.Merge(&pair.L, 2);
        benchmark::DoNotOptimize(S.Main.Data.get());
    }
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_MergeMode2)->Unit(benchmark::kMillisecond);

void BM_Combine4Phases(benchmark::State& state) {
    const int cols = 4, count = 16384;
    TMLinCode grid(cols, 1);
    for (int s = 0; s < cols; ++s) {
        std::vector<uint32_t> samples(count);
        for (int i = 0; i < count; ++i)
            samples[size_t(i)] = 1000 + uint32_t(4000000 * std::exp(-(i + s / double(cols)) / 4000.0));
        TLinCode phase = MainTrace(samples, 8000000);
        phase.Zero = 1000;
        phase.Noise = 3;
        grid.Store(phase, 0, s);
    }
    TLinCode out;
    for (auto _ : state) {
        grid.Combine(out);
        benchmark::DoNotOptimize(out.Main.Data.get());
    }
    state.counters["samples"] = out.Main.Count;
}
BENCHMARK(BM_Combine4Phases)->Unit(benchmark::kMillisecond);

void BM_Accumulate(benchmark::State& state) {
    const int count = 65536;
    std::vector<uint32_t> samples(count);
    for (int i = 0; i < count; ++i) samples[size_t(i)] = 1000 + uint32_t(i * 37 % 100000);
    const TLinCode part = MainTrace(samples, 1 << 24, 64);
    // A 27-bit acquisition takes in a 24-bit one: every sample is scaled as it is added.
    const TLinCode wider = MainTrace(samples, 1 << 27, 64);
    for (auto _ : state) {
        state.PauseTiming();
        TLinCode running(part);
        state.ResumeTiming();
        benchmark::DoNotOptimize(running.Accumulate(wider));
    }
}
BENCHMARK(BM_Accumulate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
