// The monitoring comparison of a trace with its base trace: its result codes, the monitoring
// parameters and their defaults that follow from the base trace, the steps of the comparison
// (the level, the link, the pairing of the events, their deviations and the judgement), the
// reflection test and peak reflectance of an event, and checked access to the per-event lists of
// a trace (a damaged file may hold fewer records than its counts say). The alignment of the trace
// to the base that the full comparison runs first is TMonitorAlignment (AutoAlign).
#pragma once

#include <cstdint>

#include "analysis/math/Thresholds.h"
#include "libs/automat/AutoEngineRules.h"

class TSorData;
class TSorBlockKeyEvents1E;
class TSorBlockRFTSEvents1E;
class TRFTSLevel;
class TThresholdsRFTSSet;

namespace automat {

// Result of a comparison, also stored as the trace's RFTS events MonitorResult.
enum TMonitorResult : int {
    mrDone = 1,         // compared; the fibre end did not change
    mrNoLink = 10002,   // the levels of both traces at NoLinkDistance differ too much
    mrNoLevel = 10003,  // the base has no active monitoring level
    mrFiberEnd = 10004, // the fibre now ends before the base's last event
};

// The monitoring parameters of a comparison (distances in km, levels and losses in dB,
// attenuations in dB/km). Each one a universal parameter of the base of the same name overrides.
struct TMonitorParams {
    double EvtDetectDeltaCT = 0.01; // attenuation difference that marks a section as changed
    double EvtSearchStep = 8.0;     // length of the windows in which attenuations are compared
    double EvtDetectDeltaLen = 0;   // matching tolerance of a non-reflective event
    double EvtRDetectDeltaLen = 0;  // matching tolerance of a reflective event
    double AutoLT = 0.1;            // loss threshold of the comparison's analyses
    double AutoRT = -65.0;          // their reflectance threshold
    double AutoCT = 0.25;           // their attenuation threshold
    double AutoET = 6.0;            // their end threshold
    double NoLinkDistance = 0;      // where the link check compares the levels
    double NoLinkDeltaDB = 1.0;     // the largest level difference there that is still a link
    double EventRT = 1.0;           // peak height above which an event is reflective
    bool CorrectMarkers = true;     // the neighbours' markers follow an inserted event
    double EvtChangeLT = 1.0;       // loss change that marks an event as changed
    double EvtChangeCT = 0.5;       // attenuation change that marks an event or its section
    double EvtChangeET = 1.0;       // loss change that marks an end event as changed
};

// Every monitoring parameter at its default (three of them from the base), then each one the
// base's universal parameters name; a parameter with a Scale of 0 or a value that is not finite
// is passed over.
TMonitorParams ReadMonitorParams(TSorData* base);

// The comparison of one trace with its base (one per comparison). The analyses of its alignment
// run with the thresholds and rules it is given.
class TMonitorComparison {
public:
    TMonitorComparison(const TTH& thresholds, const TEngineRules& rules);
    // The current trace against its base: the base's monitoring set-up (RFTS parameters) is
    // applied to trace and the outcome written into trace's RFTS events. The full comparison
    // (reuse false) first aligns trace to the base (its events replaced by the base's, new
    // events found, the fibre end compared); the re-evaluation judges a trace aligned before.
    // The result code (mrDone, mrNoLink, mrNoLevel, mrFiberEnd); 0 and nothing changed when a
    // trace is missing, has no key events or cannot be analysed.
    int MonitorCompare(TSorData* base, TSorData* trace, bool reuse);

private:
    TTH Thresholds;
    TEngineRules Rules;
};

// ---- Steps of the comparison ------------------------------------------------------------------

// Time of the fibre end of a base trace: its last key event, or the landmark that the universal
// parameter "EOFLMN" names (0 without key events).
double GetEndOfFibreTime(TSorData* trace);
// The base's active level into *level and its name into trace's RFTS events; false (nothing
// written) when the base has no active level.
bool SelectLevel(TSorData* base, TSorData* trace, TRFTSLevel** level);
// The levels of both traces at NoLinkDistance differ by NoLinkDeltaDB at most.
bool CheckLink(const TMonitorParams& params, TSorData* base, TSorData* trace);
// A trace marked smoothed is smoothed again from its raw points.
void ResmoothTrace(TSorData* trace);
// End and loss threshold of trace := AutoET, AutoLT; reflectance and attenuation threshold :=
// the base's.
void TakeBaseThresholds(const TMonitorParams& params, TSorData* trace, TSorData* base);
// Clears the alarm and every monitored event of trace.
void ResetMonitorEvents(TSorData* trace);
// Index of the first key event at exactly time; -1 when none.
int FindEventAtTime(TSorData* trace, int32_t time);
// Base event i, trace's event at the same time, its monitored event and the level's threshold
// set of event i; false when any of them is missing.
bool PairEvents(int i, TSorData* base, TSorData* trace, TRFTSLevel* level, TSorBlockKeyEvents1E** baseEvent,
                TSorBlockKeyEvents1E** event, TSorBlockRFTSEvents1E** monitored, TThresholdsRFTSSet** set);
// Loss, reflectance and attenuation deviation of event from baseEvent into monitored, each
// absolute or relative as its threshold in set.
void ComputeDeviations(const TMonitorParams& params, TSorData* base, TSorData* trace, TSorBlockRFTSEvents1E* monitored,
                       TThresholdsRFTSSet* set, TSorBlockKeyEvents1E* baseEvent, TSorBlockKeyEvents1E* event);
// Evaluated and exceeded flags of the deviations against set; Fail := some threshold exceeded,
// which also raises trace's alarm. The loss of trace's last monitored event is not judged.
void JudgeDeviations(TSorBlockRFTSEvents1E* monitored, TThresholdsRFTSSet* set, TSorData* trace);
// The event lies within the matching tolerance of time (EvtRDetectDeltaLen for a reflective
// event, else EvtDetectDeltaLen).
bool IsNearEvent(const TMonitorParams& params, int32_t time, TSorData* trace, TSorBlockKeyEvents1E* event);

// The default of "EvtDetectDeltaLen" (a third of the pulse length at the trace start, km),
// "EvtRDetectDeltaLen" (three sample distances, km) or "NoLinkDistance" (km, by the pulse width
// at the trace start) of a base trace into *value; false (value untouched) for any other name
// or a null trace.
bool GetMonitorDefault(double* value, const char* name, TSorData* trace);
// The value of the universal parameter name of the trace's RFTS parameters; false when there
// is none, its Scale is 0 or its value is not finite.
bool UniversalValue(const TSorData* trace, const char* name, double* value);

// ML5 of the event := the time of the highest level between ML2 and ML3 when it is 0; then
// whether the peak at ML5 rises more than minHeight dB above the level at ML2.
bool IsReflectiveEvent(TSorData* trace, TSorBlockKeyEvents1E* event, double minHeight);
// Reflectance (dB) of the event's peak (ML5 filled as above), its height taken as minHeight
// at least.
double PeakReflectance(TSorData* trace, TSorBlockKeyEvents1E* event, double minHeight);

// x held to [lo, hi] and truncated toward zero, in the 16 bits of a deviation (NaN gives 0).
uint16_t DeviationBits(double x, double lo, double hi);

// Number of key events: the stored count or the events held, whichever is smaller.
int KeyEventCount(const TSorData* trace);
// The last of those; null when there is none.
TSorBlockKeyEvents1E* LastKeyEvent(const TSorData* trace);
// Monitored event i of the trace's RFTS events; null outside the stored count and the records.
TSorBlockRFTSEvents1E* MonitoredEvent(const TSorData* trace, int i);
// Number of monitored events, as KeyEventCount.
int MonitoredEventCount(const TSorData* trace);
// Threshold set of key event i of a level (the last set for an index beyond the end); null
// when the level holds none.
TThresholdsRFTSSet* EventThresholdSet(const TRFTSLevel* level, int i);

} // namespace automat
