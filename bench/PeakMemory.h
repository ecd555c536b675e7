// Peak memory of a piece of work: the kernel's high-water mark of the resident set (VmHWM),
// reset before the work (/proc/self/clear_refs), less the resident set at that moment. The
// memory that earlier work freed is handed back to the kernel first (malloc_trim), so that the
// work's own peak shows however much the process held before.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Lowers the high-water mark to the resident set as it stands; false when the kernel refused.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

// Start() before the work, PeakMb() after it: the megabytes the resident set rose above where
// it stood at the start (-1 when the kernel does not tell).
class TPeakMemory {
public:
    void Start() {
        malloc_trim(0);
        known = ResetPeak();
        before = StatusKb("VmRSS");
    }
    double PeakMb() const {
        const long peak = StatusKb("VmHWM");
        if (!known || before < 0 || peak < 0) return -1;
        return double(peak - before) / 1024.0;
    }

private:
    bool known = false;
    long before = -1;
};

// Runs work once per iteration of the benchmark, timing the work alone; work returns false to
// stop the runs. The highest peak of the runs in MB (-1 when the kernel does not tell).
template <class TWork> double RunWithPeakMemory(benchmark::State& state, TWork work) {
    TPeakMemory memory;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memory.Start();
        state.ResumeTiming();
        const bool more = work();
        state.PauseTiming();
        const double run = memory.PeakMb();
        peak = run < 0 || peak < 0 ? -1 : std::max(peak, run);
        state.ResumeTiming();
        if (!more) break;
    }
    return peak;
}
