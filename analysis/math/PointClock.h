// Times of consecutive data points without walking the pulse-width segments for every point.
// The value for point i is the one TSorBlockFixedParameters::PointToTime gives (plus a fixed
// offset), computed the same way: the segment's start time plus its spacing times the index in
// the segment. A trace with a negative segment length, and points outside the segments, are
// answered by PointToTime itself.
#pragma once

#include <cstdint>

#include "model/SorFxdParams.h"

class TPointClock {
public:
    // offset is added to every time (TSorData::TraceTimeOffset for trace times, 0 for file times).
    TPointClock(const TSorBlockFixedParameters* fxd, double offset) : f(fxd), add(offset) {
        int n = SegmentCount();
        for (int k = 0; k < n; ++k)
            if (f->NPPW[size_t(k)] < 0) plain = true;
    }

    double At(int32_t i) {
        if (!(seg >= 0 && i >= segStart && i < segEnd) && !Seek(i)) return f->PointToTime(i) + add;
        return segTime + step * double(i - segStart) + add;
    }

private:
    int SegmentCount() const {
        int n = f->TPW < 0 ? 0 : f->TPW;
        if (size_t(n) > f->NPPW.size()) n = int(f->NPPW.size());
        return n;
    }

    // Finds the segment holding point i; false when none does (or the trace is irregular).
    bool Seek(int32_t i) {
        if (plain || i < 0) return false;
        int k = 0;
        int64_t start = 0;
        if (seg >= 0 && i >= segEnd) {
            k = seg + 1;
            start = segEnd;
        }
        int n = SegmentCount();
        for (; k < n; ++k) {
            int64_t len = f->NPPW[size_t(k)];
            if (len > 0 && i < start + len) {
                seg = k;
                segStart = start;
                segEnd = start + len;
                segTime = f->PointToTime(int32_t(start));
                step = f->GetSampleTime(k);
                return true;
            }
            start += len;
        }
        return false;
    }

    const TSorBlockFixedParameters* f;
    double add;
    bool plain = false;
    int seg = -1;
    int64_t segStart = 0, segEnd = 0;
    double segTime = 0, step = 0;
};
