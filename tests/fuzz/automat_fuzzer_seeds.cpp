// Writes the seed corpus of automat_fuzzer into the folder given: generated fibre traces of a
// few thousand points each (splices, connectors, gains, reflective and non-reflective ends, an
// end in the noise, noise of several kinds, short and long pulses, several spacings, two and
// three pulse-width segments, a launch lead, a saturated launch, a receiver's recovery tail, a
// trace stored smoothed, one of an older revision), without events as most files are opened,
// and some with the events of an analysis: whole, without their markers, without an end event.
#include <cstdio>
#include <string>

#include "fuzz/FuzzTrace.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using fuzztrace::SaveTrace;

namespace {

struct TSeed {
    const char* name;
    const char* description;
};

// Traces without events: every one is opened as the program opens such a file.
const TSeed kPlain[] = {
    {"splice-connector-end", "spacing=2 length=10 event=3,0.3 event=6,0.5,-45 end=8,-20"},
    {"short-pulse", "pulse=10 spacing=0.25 length=1.5 event=0.4,0.2,-50 event=0.9,0.4 end=1.2,-30 noise=-35"},
    {"long-pulse-end-in-noise", "pulse=1000 spacing=8 length=80 event=20,0.2 end=70 noise=-28 level=-8"},
    {"no-end", "pulse=30 spacing=1 length=4 event=1,0.15 event=2.5,0.6,-40"},
    {"gain-noiseless", "spacing=2 length=8 event=2,-0.3 event=5,1.2 end=6.5,-14 noise=none"},
    {"two-segments", "pulse=20 spacing=0.5 points=2000 segment=300,4,2500 event=0.6,0.2 event=4,0.4,-42 end=7,-25"},
    {"three-segments", "pulse=10 spacing=0.5 points=1000 segment=100,2,1500 segment=1000,8,1500 event=2,0.5 end=12"},
    {"launch-lead", "spacing=2 length=6 lead=200 uo=0.5 event=2,0.3 end=4,-30"},
    {"saturated-launch", "spacing=1 length=5 saturation=3 top=-2 event=1.5,0.4,-35 end=3.5,-15"},
    {"recovery-tail", "spacing=1 length=6 recovery=200,18 rise=1 peakwidth=3 event=1,0.3,-25 end=4,-18"},
    {"point-noise-wander", "spacing=2 length=12 dbnoise=0.01,0.05 wander=0.02,0.3 event=4,0.25 end=9,-40"},
    {"smoothed", "spacing=2 length=10 smoothed=1 event=3,0.3 end=7,-30"},
    {"in-the-noise", "spacing=2 length=3 level=-40 noise=-30"},
    {"own-thresholds", "spacing=2 length=10 lt=0.5 rt=-30 et=10 event=3,0.3 event=5,0.8,-35 end=8,-20"},
    {"no-stored-noise", "wavelength=1310 index=1.47 spacing=2 length=8 storednoise=0 bandwidth=0 event=3,0.4 end=6"},
};

// The analysis of command 2 on the trace (its events with their markers).
void Analyse(TSorData& t) {
    TAutoData request;
    request.Trace = &t;
    int arg = 0;
    automat::TAuto a;
    a.ServiceCall(acAnalyse, &arg, &request);
}

} // namespace

int main(int argc, char** argv) {
    const char* folder = fuzztrace::SeedFolder(argc, argv, "automat_fuzzer_seeds");
    if (!folder) return 2;
    const std::string dir = folder;
    bool ok = true;
    auto build = [&ok](const char* description, TSorData& t) {
        std::string error;
        if (BuildSynthTrace(description, t, &error)) return true;
        std::fprintf(stderr, "automat_fuzzer_seeds: %s: %s\n", description, error.c_str());
        ok = false;
        return false;
    };
    for (const TSeed& s : kPlain) {
        TSorData t;
        if (build(s.description, t)) ok = SaveTrace(t, dir + "/" + s.name + ".sor") && ok;
    }

    // An older revision: no markers in its key events.
    TSorData older;
    if (build(kPlain[0].description, older)) {
        older.Revision = 100;
        ok = SaveTrace(older, dir + "/revision-100.sor") && ok;
    }

    // The events of an analysis: whole; without markers (the completion sets them from an
    // analysis); without the end event (the completion appends one).
    TSorData analysed;
    if (build(kPlain[0].description, analysed)) {
        Analyse(analysed);
        ok = SaveTrace(analysed, dir + "/events.sor") && ok;
        TSorBlockKeyEvents& ke = *analysed.KeyEvents;
        for (int i = 0; i < ke.Events->GetCount(); ++i)
            for (int32_t& m : ke.Events->GetItem(i)->ML) m = 0;
        ok = SaveTrace(analysed, dir + "/events-without-markers.sor") && ok;
        if (ke.Events->GetCount() > 1) {
            ke.Events->SetCount(ke.Events->GetCount() - 1);
            ke.TNKE = int16_t(ke.Events->GetCount());
        }
        ok = SaveTrace(analysed, dir + "/events-without-end.sor") && ok;
    }
    if (!ok) std::fprintf(stderr, "automat_fuzzer_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
