/*
 * Swaps a trace's raw points in for its smoothed ones and clears its smoothed flag; the destructor
 * swaps both back.
 */
#include "analysis/math/MeasuredPoints.h"

#include "model/SorData.h"

TMeasuredPointsScope::TMeasuredPointsScope(TSorData* trace) : trace(trace) {
    if (!trace || !trace->RawDataPts) return;
    smoothed = trace->DataPts;
    trace->DataPts = trace->RawDataPts;
    trace->RawDataPts = nullptr;
    if (trace->QZVParams) {
        filtered = trace->QZVParams->IsFiltered();
        trace->QZVParams->SetFiltered(0);
    }
}

TMeasuredPointsScope::~TMeasuredPointsScope() {
    // A null smoothed means the constructor swapped nothing.
    if (!smoothed) return;
    trace->RawDataPts = trace->DataPts;
    trace->DataPts = smoothed;
    if (trace->QZVParams) trace->QZVParams->SetFiltered(filtered);
}
