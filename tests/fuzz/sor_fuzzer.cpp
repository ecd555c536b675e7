// Reads arbitrary bytes as a SOR trace from memory. A trace that reads whole is written back
// (a 1.x trace also as 2.00), must read back whole at the size GetSize gave, and is dumped and
// walked through its axes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/FuzzTrace.h"
#include "model/SorData.h"

namespace {

using fuzztrace::ReadTrace;

void WalkAxes(TSorData& t) {
    double start = t.GetStartTime(), end = t.GetEndTime();
    volatile double sink = 0;
    for (int k = 0; k <= 8; ++k) {
        double time = start + (end - start) * k / 8;
        sink = sink + t.GetLevelAtTime(time, 1) + t.GetLevelAtDistance(t.TimeToDistance(time), 0) +
               t.TimeToPoint(time) + t.GetPulseWidthAtTime(time) + t.GetLinearLevel(k);
    }
    int32_t at = 0;
    int32_t from = start > -1e9 && start < 1e9 ? int32_t(start) : 0;
    sink = sink + t.FindMaxLevel(from, from + 1000, &at) + t.GetENOB() + t.GetSampleSpacing() + t.GetAveragesCount() +
           t.GetNormalizedLevel(0) + t.GetEndDistance();
}

// A trace written at its revision has the size GetSize gave and reads back whole.
void WriteAndReadBack(TSorData& t) {
    TSorFile out(nullptr, "m");
    if (t.Write(&out) != sfOk) return; // more blocks than a Map can count
    if (int64_t(out.size) != t.GetSize()) __builtin_trap();
    TSorData back;
    if (!ReadTrace(back, out.buffer, out.size)) __builtin_trap(); // a written trace must read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* devnull = std::fopen("/dev/null", "w");
    TSorData t;
    if (!ReadTrace(t, data, size)) return 0;
    WalkAxes(t);
    if (devnull) t.Dump(devnull, 0);

    WriteAndReadBack(t);
    // A 1.x trace also as 2.00, as a save converts it: its kept blocks may take their names.
    if (t.Revision < 200) {
        t.Revision = 200;
        WriteAndReadBack(t);
    }
    return 0;
}
