// Speed of the monitoring comparison on a long generated pair: 256,000 points (128 km at 0.5 m
// with a 100 ns pulse), a base with eight monitored sections between its key events, and a
// current trace with one new splice in one of them. The full comparison aligns the trace to the
// base (new events, fibre end) and judges every event; the re-evaluation judges the aligned
// trace again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "automat/MonitorFixtures.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMonitor.h"
#include "model/SorData.h"

namespace {

const TMonitorPair& Pair() {
    static TMonitorPair pair = [] {
        TMonitorSetup s;
        s.Base = "pulse=100 spacing=0.5 points=256000 att=0.19 level=-8 noise=-38 seed=5 "
                 "event=8,0.3 event=15,0.5,-45 event=31,0.3 event=42,0.8,-50 event=57,0.3 event=70,0.6,-40 "
                 "event=84,0.4 end=96,-14";
        s.Changes = "event=50,0.5";
        TMonitorPair p;
        std::string error;
        if (!MakeMonitorPair(s, p, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        if (p.Base->QZVEvents->Events->GetCount() != 8) {
            std::fprintf(stderr, "the base has %d monitored sections, not 8; its key events at km:",
                         p.Base->QZVEvents->Events->GetCount());
            for (int i = 0; i < p.Base->KeyEvents->Events->GetCount(); ++i)
                std::fprintf(stderr, " %.3f", p.Base->TimeToDistance(p.Base->KeyEvents->GetEvent(i)->EPT));
            std::fprintf(stderr, "\n");
            std::abort();
        }
        return p;
    }();
    return pair;
}

void Copy(const TMonitorPair& from, TSorData& base, TSorData& current) {
    base.Assign(*from.Base);
    current.Assign(*from.Current);
}

void BM_MonitorCompareFull(benchmark::State& state) {
    const TMonitorPair& pair = Pair();
    int result = 0, events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TSorData base, current;
        Copy(pair, base, current);
        state.ResumeTiming();
        automat::TAuto a;
        result = a.MonitorCompare(&base, &current, false);
        events = current.KeyEvents->Events->GetCount();
    }
    state.counters["sections"] = pair.Base->QZVEvents->Events->GetCount();
    state.counters["result"] = result;
    state.counters["events"] = events;
}
BENCHMARK(BM_MonitorCompareFull)->Unit(benchmark::kMillisecond);

void BM_MonitorReevaluate(benchmark::State& state) {
    const TMonitorPair& pair = Pair();
    TSorData base, compared;
    Copy(pair, base, compared);
    automat::TAuto first;
    first.MonitorCompare(&base, &compared, false);
    int result = 0;
    for (auto _ : state) {
        automat::TAuto a;
        result = a.MonitorCompare(&base, &compared, true);
    }
    state.counters["result"] = result;
}
BENCHMARK(BM_MonitorReevaluate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
