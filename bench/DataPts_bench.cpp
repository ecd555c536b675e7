// The data points block is the big one of a trace: reading, writing, copying and searching a
// trace of a million points must take a few milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "model/SorDataPts.h"

namespace {

constexpr int32_t kPoints = 1000000;

void Fill(TSorBlockDataPoints& d) {
    TSorBlockDataPoints1SF* s = d.AddSet(kPoints, 1000);
    // Each value is (j × 7919) mod 60000, so values change from point to point and stay below
    // 60000: j = 1 gives 7919, j = 8 gives 63352 − 60000 = 3352.
    for (int32_t j = 0; j < kPoints; ++j) s->DSF[size_t(j)] = uint16_t((j * 7919u) % 60000u);
}

void BM_DataPtsWriteMemory(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    for (auto _ : state) {
        // A memory file (no path, mode "m"), made anew each iteration, so every write starts from
        // a fresh one.
        TSorFile f(nullptr, "m");
        d.WriteWithRevision(&f, 200);
        // The checksum is kept so the write is not dropped as unused.
        benchmark::DoNotOptimize(f.crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 2);
}
BENCHMARK(BM_DataPtsWriteMemory)->Unit(benchmark::kMillisecond);

void BM_DataPtsReadMemory(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    // The block is written once, outside the timing; its bytes are then loaded into the file that
    // each iteration reads.
    TSorFile src(nullptr, "m");
    d.WriteWithRevision(&src, 200);
    TSorFile f(nullptr, "m");
    f.LoadBytes(src.buffer, src.size);
    for (auto _ : state) {
        // Every read must start at the first byte; without this the second iteration would read
        // from the end.
        f.Seek(0);
        TSorBlockDataPoints back;
        back.ReadWithRevision(&f, 200);
        benchmark::DoNotOptimize(back.Sets->GetItem(0)->DSF.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPoints * 2);
}
BENCHMARK(BM_DataPtsReadMemory)->Unit(benchmark::kMillisecond);

void BM_DataPtsWriteReadDisk(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    std::string path = "/tmp/vantrel-datapts-bench-" + std::to_string(getpid()) + ".bin";
    for (auto _ : state) {
        {
            TSorFile out(path.c_str(), "wb");
            d.WriteWithRevision(&out, 200);
            out.Close();
        }
        TSorFile in(path.c_str(), "rb");
        TSorBlockDataPoints back;
        back.ReadWithRevision(&in, 200);
        benchmark::DoNotOptimize(back.TNDP);
    }
    // The file is removed only once, after all iterations.
    std::remove(path.c_str());
}
BENCHMARK(BM_DataPtsWriteReadDisk)->Unit(benchmark::kMillisecond);

void BM_DataPtsAssign(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    for (auto _ : state) {
        TSorBlockDataPoints copy;
        copy.Assign(d);
        benchmark::DoNotOptimize(copy.Sets->GetItem(0)->DSF.data());
    }
}
BENCHMARK(BM_DataPtsAssign)->Unit(benchmark::kMillisecond);

void BM_DataPtsMinMax(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    for (auto _ : state) benchmark::DoNotOptimize(d.GetMinValue());
}
BENCHMARK(BM_DataPtsMinMax)->Unit(benchmark::kMillisecond);

void BM_DataPtsGetValueEach(benchmark::State& state) {
    TSorBlockDataPoints d;
    Fill(d);
    for (auto _ : state) {
        double sum = 0;
        // One call per point, to time single access against the block-wide passes above.
        for (int32_t i = 0; i < kPoints; ++i) sum += d.GetValue(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DataPtsGetValueEach)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
