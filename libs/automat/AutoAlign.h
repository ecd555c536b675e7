// The alignment of a monitoring trace C to its base trace A before the comparison judges its
// events (TMonitorAlignment), and its helpers: the end of an event's dead zone, mean levels
// around a point, the attenuation of a stretch, the straightened copy, the index of an event
// object, and the trimming of events after the fibre end.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/math/Thresholds.h"
#include "libs/automat/AutoEngineRules.h"
#include "libs/automat/AutoMonitor.h"

class TSorData;
class TSorBlockKeyEvents1E;

namespace automat {

class TAuto;

// The alignment of one comparison: events that appeared inside the monitored sections of A are
// inserted into C, and the fibre end of C is compared with A's. It judges with the monitoring
// parameters it is given, and analyses its copies of C with an analysis of its own (the given
// thresholds and rules; the copy's own loss, reflectance, end and attenuation thresholds).
class TMonitorAlignment {
public:
    // The analysis at the library's default thresholds and rules.
    explicit TMonitorAlignment(const TMonitorParams& params);
    TMonitorAlignment(const TMonitorParams& params, const TTH& thresholds, const TEngineRules& rules);
    ~TMonitorAlignment();
    TMonitorAlignment(const TMonitorAlignment&) = delete;
    TMonitorAlignment& operator=(const TMonitorAlignment&) = delete;

    // Inserts into C the events that appeared inside the monitored sections of A.
    void FindNewEvents(TSorData* A, TSorData* C);
    // The fitted attenuations of A and C differ by more than EvtDetectDeltaCT in some window of
    // EvtSearchStep in [t1, t2].
    bool AttenuationChanged(TSorData* A, TSorData* C, int32_t t1, int32_t t2) const;
    // Y's first event within 9 time units of event, else the first within the matching
    // tolerance of event (on X); null when none.
    TSorBlockKeyEvents1E* FindMatchingEvent(TSorData* X, TSorData* Y, TSorBlockKeyEvents1E* event) const;
    // Inserts a copy of event with corrected markers (when CorrectMarkers), flagged as inserted
    // by the comparison (and raising the alarm when asked); null when the trace refuses it.
    TSorBlockKeyEvents1E* InsertNewEvent(TSorData* trace, TSorBlockKeyEvents1E* event, bool alarm) const;
    // The fibre end of C against A: *end the time up to which C keeps events, *limit the time up
    // to which events are judged, *result mrFiberEnd when the fibre now ends earlier.
    void CompareFibreEnd(TSorData* A, TSorData* C, int32_t* end, int32_t* limit, int* result);
    // The last event that C shows at the end of its fibre (a new event, owned by the caller).
    TSorBlockKeyEvents1E* PredictEndEvent(TSorData* A, TSorData* C);
    // A's event i has changed in C (also when C has no partner for it).
    bool EventChanged(TSorData* A, TSorData* C, int i) const;
    // The comparison's own analysis thresholds into the trace.
    void ApplyAutoThresholds(TSorData* trace) const;
    // An analysis of trace with its own thresholds (the comparison's first, when asked).
    void AnalyseCopy(TSorData* trace, bool applyAuto);

private:
    TMonitorParams Params;
    std::unique_ptr<TAuto> Analysis;
};

// dB/km of the least-squares line over [t1, t2]; 0 when t2 <= t1.
double SectionAttenuation(TSorData* trace, int32_t t1, int32_t t2);
// Its loss exceeds the trace's loss threshold or its reflectance the reflectance threshold.
bool IsSignificantEvent(TSorData* trace, TSorBlockKeyEvents1E* event);
// Deletes C's events after end; the last remaining one takes the end code.
void TrimEventsAfter(TSorData* C, int32_t end);
// Replaces the trace outside [t1, t2] by straight fibre of the attenuation (dB/km), falling to
// the minimum level after t2.
void StraightenTrace(TSorData* trace, double t1, double t2, double attenuation);

// Time where the trace settles on fibre again after the event at eventTime: after a reflection
// (two steep rises in a row) where the fall ends, else where five flat steps follow each other
// past half a pulse after the event; the time of the limit (the end of the data for a limit of
// 0 or less or beyond it) when nothing is found before it or the event lies within 5 points
// of it. Levels are 3-point means.
int32_t FindDeadZoneEnd(TSorData* trace, int32_t eventTime, int32_t limitTime);
// Mean level of the points i - j .. i + j for the largest j <= k that keeps inside the data; 0
// for a point outside the data.
double MeanLevel(TSorData* trace, int i, int k);
// Index of that very event object among the trace's key events; -1 when absent.
int IndexOfEvent(TSorData* trace, const TSorBlockKeyEvents1E* event);

} // namespace automat
