// Whole traces of a million points: reading and writing through the Map, from and to memory
// and disk, and saving through a temporary file. Goal: well under 10 ms each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"

namespace {

// Points per trace for every benchmark in this file.
constexpr int32_t kPoints = 1000000;

// One trace of a million points with every block kind, made once.
TSorData& Trace() {
    // Built on the first call and never deleted, so all benchmarks share one trace and its build
    // is never timed.
    static TSorData* t = [] {
        auto* trace = new TSorData;
        sorfix::MakeTrace(*trace, kPoints);
        return trace;
    }();
    return *t;
}

const sorfix::Bytes& TraceBytes() {
    // Serialised once; it is the source of the memory read and the byte count behind every
    // benchmark's throughput.
    static const sorfix::Bytes b = sorfix::WriteBytes(Trace());
    return b;
}

std::string TracePath(const char* name) {
    // The process id in the name keeps concurrent runs from writing the same file.
    return "/tmp/vantrel-bench-" + std::to_string(::getpid()) + "-" + name + ".sor";
}

void BM_SorDataReadMemory(benchmark::State& state) {
    TSorFile f(nullptr, "m");
    // The bytes are loaded once; each iteration reads them again from the start.
    f.LoadBytes(TraceBytes().data(), TraceBytes().size());
    TSorData t;
    for (auto _ : state) {
        // Without rewinding, every read after the first would start at the end of the data.
        f.Seek(0);
        t.Read(&f);
        if (f.status != sfOk) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(t.DataPts->TNDP);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TraceBytes().size()));
}
BENCHMARK(BM_SorDataReadMemory)->Unit(benchmark::kMillisecond);

void BM_SorDataWriteMemory(benchmark::State& state) {
    TSorData& t = Trace();
    for (auto _ : state) {
        // A new file each iteration, so each write starts from empty.
        TSorFile f(nullptr, "m");
        if (t.Write(&f) != sfOk) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(f.crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TraceBytes().size()));
}
BENCHMARK(BM_SorDataWriteMemory)->Unit(benchmark::kMillisecond);

void BM_SorDataReadDisk(benchmark::State& state) {
    std::string path = TracePath("read");
    // The file is written once before the loop; each iteration opens and reads it again.
    if (!WriteSorFile(Trace(), path.c_str())) state.SkipWithError("cannot write the file");
    TSorData t;
    for (auto _ : state) {
        TSorFile f(path.c_str(), "rb");
        t.Read(&f);
        if (f.status != sfOk) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(t.DataPts->TNDP);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TraceBytes().size()));
}
BENCHMARK(BM_SorDataReadDisk)->Unit(benchmark::kMillisecond);

void BM_SorDataWriteDisk(benchmark::State& state) {
    TSorData& t = Trace();
    std::string path = TracePath("write");
    for (auto _ : state) {
        TSorFile f(path.c_str(), "wb");
        // Close is inside the timed loop, so writing out what is still buffered counts too.
        if (t.Write(&f) != sfOk || !f.Close()) state.SkipWithError("write failed");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TraceBytes().size()));
}
BENCHMARK(BM_SorDataWriteDisk)->Unit(benchmark::kMillisecond);

// Through a temporary file, flushed to the disk and renamed over the target.
void BM_SorDataSaveDisk(benchmark::State& state) {
    TSorData& t = Trace();
    std::string path = TracePath("save");
    for (auto _ : state)
        if (!WriteSorFile(t, path.c_str())) state.SkipWithError("save failed");
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TraceBytes().size()));
}
BENCHMARK(BM_SorDataSaveDisk)->Unit(benchmark::kMillisecond);

void BM_SorDataGetSize(benchmark::State& state) {
    TSorData& t = Trace();
    for (auto _ : state) benchmark::DoNotOptimize(t.GetSize());
}
BENCHMARK(BM_SorDataGetSize)->Unit(benchmark::kMillisecond);

void BM_SorDataAssign(benchmark::State& state) {
    TSorData copy;
    for (auto _ : state) {
        // The same copy is reused, so every iteration after the first assigns over a full trace.
        copy.Assign(Trace());
        benchmark::DoNotOptimize(copy.DataPts->TNDP);
    }
}
BENCHMARK(BM_SorDataAssign)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
