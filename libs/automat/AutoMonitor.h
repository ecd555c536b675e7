// The monitoring comparison of a trace with its base trace: its result codes, the defaults of
// the monitoring parameters that follow from the base trace, the reflection test and peak
// reflectance of an event, the deviation values, and checked access to the per-event lists of
// a trace (a damaged file may hold fewer records than its counts say).
#pragma once

#include <cstdint>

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
