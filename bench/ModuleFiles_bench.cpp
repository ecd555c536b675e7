// A trace file opened and saved as the program does it, through the module host: the whole
// open (TModuleFiles::LoadDataFile from the file on disk, without the analysis library) and the
// whole safe save (TModuleFiles::Write: a temporary file flushed to the disk and renamed over
// the target), on the generated trace of a million points that `sorsynth points=1000000`
// writes. Goals: the open under 5 ms, the save under 6 ms. The flush to the disk of a shared
// machine varies from run to run: --benchmark_enable_random_interleaving=true and
// --benchmark_repetitions=N set the save beside the bare safe write of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/base/Ref.h"
#include "host/modules/ModuleFiles.h"
#include "model/FileWrite.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "synth/SynthTrace.h"

namespace {

constexpr const char* kDescription = "points=1000000";

std::string BenchPath(const char* name, const char* folder = "/tmp") {
    return std::string(folder) + "/vantrel-modulefiles-bench-" + std::to_string(::getpid()) + "-" + name + ".sor";
}

// The generated trace written to a file once; removed at the end of the program.
const std::string& TraceFile() {
    static const std::string path = [] {
        std::string p = BenchPath("open");
        TSorData trace;
        if (!BuildSynthTrace(kDescription, trace) || !WriteSorFile(trace, p.c_str())) std::abort();
        std::atexit([] { std::remove(TraceFile().c_str()); });
        return p;
    }();
    return path;
}

int64_t TraceFileSize() {
    std::error_code ec;
    return int64_t(std::filesystem::file_size(TraceFile(), ec));
}

void BM_LoadDataFile(benchmark::State& state) {
    TModuleFiles files(nullptr); // no module host: no analysis library
    for (auto _ : state) {
        TRef ref(TraceFile().c_str());
        if (!files.LoadDataFile(&ref)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(ref.SorData->DataPts->TNDP);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TraceFileSize());
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond);

// The whole safe save into path.
void SaveInto(benchmark::State& state, const std::string& path) {
    TModuleFiles files(nullptr);
    TRef source(TraceFile().c_str());
    if (!files.LoadDataFile(&source)) state.SkipWithError("open failed");
    source.FileName = path.c_str();
    for (auto _ : state)
        if (!files.Write(&source)) state.SkipWithError("save failed");
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * TraceFileSize());
}

void BM_ModuleFilesWrite(benchmark::State& state) { SaveInto(state, BenchPath("save")); }
BENCHMARK(BM_ModuleFilesWrite)->Unit(benchmark::kMillisecond);

// The same into a memory file system, where the flush to the disk costs nothing: what is left
// is the program's own share of the save.
void BM_ModuleFilesWriteMemoryFs(benchmark::State& state) {
    const char* folder = "/dev/shm";
    if (!std::filesystem::is_directory(folder)) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    SaveInto(state, BenchPath("save", folder));
}
BENCHMARK(BM_ModuleFilesWriteMemoryFs)->Unit(benchmark::kMillisecond);

// The floor of the save on this disk: the bytes of the same file written through the same
// temporary file, flush and rename, with no trace behind them.
void BM_SafeWriteOfTheSameBytes(benchmark::State& state) {
    std::ifstream in(TraceFile(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = BenchPath("bytes");
    for (auto _ : state)
        if (WriteWholeFile(path, bytes.data(), bytes.size()) != 0) state.SkipWithError("write failed");
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SafeWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
