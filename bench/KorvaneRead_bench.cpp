// Reading a measured trace over the in-process simulated instrument, and the corrections over a
// long run of samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/abi/UnitOTDR.h"
#include "korvane/RelmoBench.h"
#include "libs/korvane/LinCode.h"

namespace {

// ReadPart of a Main of 16,384 points (two segments), zero accumulation time.
void BM_ReadPart16k(benchmark::State& state) {
    // The bench is attached once, before the loop, so the link set-up is not timed.
    TRelmoBench bench(2, "MFID=Relmo-650\nOVL=4\n$", kSimModuleText, true);
    if (bench.Attach() != 0) {
        state.SkipWithError("attach failed");
        return;
    }
    TRelmoPlus& d = bench.device;
    TParametersMF set = bench.Set(1650000, 64);
    set.Modes.crcMode = 1;
    // RangeSetup must return 1 and the accumulation must start and finish, and the plan must hold
    // at least the 16,384 raw samples that each read asks for.
    if (d.RangeSetup(&set) != 1 || !d.StartAccumulation(d.AcqRecord) || !d.WaitAccumulation(set) ||
        d.Plan.RawLength < 16384) {
        state.SkipWithError("plan failed");
        return;
    }
    for (auto _ : state) {
        // A fresh part is made on each iteration, so the allocation of Main is timed along with
        // the read.
        TLinCode part;
        part.Main.Count = 16384;
        part.Main.Alloc();
        // The noise window is 190 samples starting 200 before the raw end: with RawLength 16,384
        // it covers 16,184 to 16,373, stopping 10 samples short of the end.
        part.NoiseStart = d.Plan.RawLength - 200;
        part.NoiseLength = 190;
        if (d.ReadPart(&part) != 1) {
            state.SkipWithError("read failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 16384);
}
BENCHMARK(BM_ReadPart16k)->Unit(benchmark::kMillisecond);

// CorrectSegmentSteps, FilterHw and FilterStart over 65,536 samples.
void BM_Corrections64k(benchmark::State& state) {
    TRelmoPlus d;
    d.Info.TimeBase = 40.2;
    d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
    d.Unit->Tfrc = 1000;
    d.AcqRecord.Serial = 4;
    d.AcqRecord.Takt = 2;
    d.SegmentTable.Count = 5;
    // The five segment rows of 13,000 points come to 65,000, just under the 65,536 samples.
    for (int r = 0; r < 5; ++r) d.SegmentTable.Rows[r].SegPoints = 13000;
    std::vector<uint32_t> base(65536);
    uint32_t s = 1;
    for (size_t i = 0; i < base.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        base[i] = uint32_t(8000000 - 100 * i + (s >> 24));
    }
    TLinCode part;
    part.Main.Count = int(base.size());
    part.Main.Alloc();
    part.Zero = 100000;
    part.Noise = 200;
    for (auto _ : state) {
        // The corrections work in place, so the same samples are copied back before each pass, and
        // this copy is timed too.
        std::copy(base.begin(), base.end(), part.Main.Data.get());
        d.CorrectSegmentSteps(part.Main.Data.get(), 0, part.Main.Count, 1);
        // The filter mode is on only for FilterHw and off again before FilterStart, so every
        // iteration begins in the same state.
        d.ModeRecord[mHW_Filter] = 1;
        d.FilterHw(&part);
        d.ModeRecord[mHW_Filter] = 0;
        d.FilterStart(&part);
        benchmark::DoNotOptimize(part.Main.Data.get());
    }
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_Corrections64k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
