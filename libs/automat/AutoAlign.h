// Helpers of the monitoring alignment: the end of an event's dead zone, mean levels around a
// point and the index of an event object.
#pragma once

#include <cstdint>

class TSorData;
class TSorBlockKeyEvents1E;

namespace automat {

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
