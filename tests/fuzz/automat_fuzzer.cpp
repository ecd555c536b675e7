// Reads arbitrary bytes as a SOR trace the way the program opens a file (a trace stored smoothed
// is smoothed again) and analyses it the way the program does: a trace without events is
// completed (command 5: an analysis appended, the event markers, the front event), the events a
// file holds get their markers from the marker command (6), and a copy of the trace as read
// gets the full analysis with its own thresholds (command 2) that a measurement, the trace
// window and a batch list run. Each command must leave the trace consistent (below) and its
// measured points and acquisition blocks as they were; each analysed trace is written and must
// read back whole, with its events.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/math/SorFilter.h"
#include "fuzz/FuzzTrace.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The bytes of one block as the trace writer writes it (nothing for a block that is absent).
TBytes BlockBytes(TSorBlock* block) {
    if (!block) return {};
    TSorFile f(nullptr, "m");
    block->Write(&f);
    return TBytes(f.buffer, f.buffer + f.size);
}

// What no analysis command changes: the measured points (and the raw copy of a smoothed trace),
// the acquisition's fixed parameters and the maker's parameters.
struct TAcquisition {
    explicit TAcquisition(TSorData& t)
        : points(BlockBytes(t.DataPts)), raw(BlockBytes(t.RawDataPts)), fixed(BlockBytes(t.FxdParams)),
          vendor(BlockBytes(t.QZVParams)) {}
    bool operator==(const TAcquisition&) const = default;
    TBytes points, raw, fixed, vendor;
};

// Whether the key events are as an analysis leaves them: counted and numbered, in time order,
// each where the trace can hold one (as InsertEvent decides it), and every list the trace keeps
// per key event (the monitoring levels' thresholds, the monitored events) as long as the events.
bool EventsConsistent(const TSorData& t) {
    const TSorBlockKeyEvents& ke = *t.KeyEvents;
    const int n = ke.Events->GetCount();
    if (ke.TNKE != n) return false;
    const double start = t.GetStartDistance(), end = t.GetEndDistance();
    for (int i = 0; i < n; ++i) {
        const TSorBlockKeyEvents1E* e = ke.Events->GetItem(i);
        if (e->EN != i + 1) return false;
        if (i > 0 && e->EPT < ke.Events->GetItem(i - 1)->EPT) return false;
        if (t.TimeToDistance(double(e->EPT) + 1) < start || t.TimeToDistance(e->EPT) > end) return false;
    }
    const TSorBlockRFTSParameters& levels = *t.RFTSParams;
    for (int k = 0; k < levels.Levels->GetCount(); ++k) {
        const TRFTSLevel* level = levels.GetLevel(k);
        if (level->GetTNTS() != n || level->EventSets->GetCount() != n) return false;
    }
    const TSorBlockRFTSEvents& monitored = *t.RFTSEvents;
    if (monitored.LevelName.Length() > 0 && (monitored.GetTNRFTSE() != n || monitored.Events->GetCount() != n))
        return false;
    return std::isfinite(t.GetMinLevel()) && std::isfinite(t.GetShift());
}

// One service call of the analysis library: what an error raised inside it leaves is the
// trace as the library's entry point hands it back to the program.
void RunCommand(TSorData& t, TAutoCommand command, int arg) {
    TAutoData request;
    request.Trace = &t;
    try {
        automat::TAuto a;
        a.ServiceCall(unsigned(command), &arg, &request);
    } catch (...) {
    }
}

// Runs the command on the trace and holds it to what the command keeps: the acquisition
// untouched, and the events consistent when they were before, or when the command replaced them
// (commands 2 and 5 analyse; a failed analysis leaves the events as they were).
void Analyse(TSorData& t, TAutoCommand command) {
    const TAcquisition before(t);
    const bool consistent = EventsConsistent(t);
    const TBytes events = BlockBytes(t.KeyEvents);
    RunCommand(t, command, -1);
    if (!(TAcquisition(t) == before)) __builtin_trap();
    const bool replaced = command != acEventMarkers && BlockBytes(t.KeyEvents) != events;
    if ((consistent || replaced) && !EventsConsistent(t)) __builtin_trap();
}

// The analysed trace is written and must read back whole with the events it was written with.
void WriteAndReadBack(TSorData& t) {
    TSorFile out(nullptr, "m");
    if (t.Write(&out) != sfOk) return; // more blocks than a Map can count
    if (int64_t(out.size) != t.GetSize()) __builtin_trap();
    TSorData back;
    if (!fuzztrace::ReadTrace(back, out.buffer, out.size)) __builtin_trap();
    if (BlockBytes(back.KeyEvents) != BlockBytes(t.KeyEvents)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSorData opened;
    if (!fuzztrace::ReadTrace(opened, data, size)) return 0;
    // A trace stored smoothed is shown smoothed again, as the file reader of the program does.
    if (opened.QZVParams->IsFiltered()) TSorFilter(&opened).Apply(opened.QZVParams->FLevel != 0 ? 1 : 5);

    TSorData measured;
    measured.Assign(opened);
    Analyse(opened, opened.KeyEvents->Events->GetCount() == 0 ? acAnalyseIfNoEnd : acEventMarkers);
    WriteAndReadBack(opened);
    Analyse(measured, acAnalyse);
    WriteAndReadBack(measured);
    return 0;
}
