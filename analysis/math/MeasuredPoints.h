// The measured points of a trace shown smoothed. Smoothing is a display aid: the smoothing filter
// keeps the points as measured aside (RawDataPts, what the trace's file stores) and shows the
// smoothed ones. Whatever reads values from a trace (the analysis, the read-outs between the
// markers, the events inserted at them) reads the measured points: for the life of this scope
// they are the trace's points and the trace counts as unsmoothed; the smoothed points and the
// flag come back when it ends. A trace shown as measured is left as it is.
#pragma once

class TSorBlockDataPoints;
class TSorData;

class TMeasuredPointsScope {
public:
    explicit TMeasuredPointsScope(TSorData* trace);
    ~TMeasuredPointsScope();
    TMeasuredPointsScope(const TMeasuredPointsScope&) = delete;
    TMeasuredPointsScope& operator=(const TMeasuredPointsScope&) = delete;

private:
    TSorData* trace;
    TSorBlockDataPoints* smoothed = nullptr;
    int filtered = 0;
};
