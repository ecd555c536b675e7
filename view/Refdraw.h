// Drawing of one trace as a polyline on a drawing surface: one segment per point while the
// points fit the pixel columns, one min/max stroke per column when they outnumber them, so that a
// repaint costs no more than the width of the surface however long the trace is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "view/Canvas.h"
#include "view/MrkrsBox.h"

// The points of a trace as the drawing reads them: levels in dB by index and the distance axis
// in km (the trace's own conversions, user offset included).
class TTracePoints {
public:
    virtual ~TTracePoints();
    virtual int32_t GetPointCount() const = 0;
    // Level of point i; -65.5 outside the data.
    virtual double GetLevel(int32_t i) const = 0;
    virtual double PointToDistance(int32_t i) const = 0;
    // Fractional point index at a distance: -1 before the start (or for NaN), the point count
    // after the end.
    virtual double DistanceToPoint(double distance) const = 0;
    virtual double GetStartDistance() const = 0;
    // GetLevel for first .. first + count - 1 into levels (the default calls GetLevel).
    virtual void GetLevels(int32_t first, int32_t count, double* levels) const;
    // PointToDistance likewise.
    virtual void GetDistances(int32_t first, int32_t count, double* distances) const;
    // The levels of all points as one array when the trace holds them so (read in place), or null.
    virtual const double* LevelArray() const { return nullptr; }
    // True when PointToDistance never decreases with the index and is never NaN: the drawing
    // then finds the points of a pixel column by bisection instead of visiting each distance.
    virtual bool DistancesAscending() const { return false; }
    // Extends the extremes of a column over points first .. last - 1 (0 <= first <= last <= the
    // point count): lo and hi, with their values vlo <= vhi (scale x level, neither NaN), move to
    // the first point whose value is strictly lower or higher, as visiting the points one by one
    // does. False when the trace has no faster way than its levels (the default): the drawing
    // then reads the levels.
    virtual bool ExtendExtremes(int32_t first, int32_t last, double scale, int32_t& lo, int32_t& hi, double& vlo,
                                double& vhi) const;
};

// Points with evenly spaced distances over an array of levels (not owned).
class TLevelArrayPoints : public TTracePoints {
public:
    TLevelArrayPoints(const double* levels, int32_t count, double startDistance, double spacing);
    explicit TLevelArrayPoints(const std::vector<double>& levels, double startDistance = 0, double spacing = 1);

    int32_t GetPointCount() const override { return count; }
    double GetLevel(int32_t i) const override;
    double PointToDistance(int32_t i) const override;
    double DistanceToPoint(double distance) const override;
    double GetStartDistance() const override { return start; }
    void GetLevels(int32_t first, int32_t count, double* levels) const override;
    const double* LevelArray() const override { return count ? levels : nullptr; }
    bool DistancesAscending() const override;

private:
    const double* levels;
    int32_t count;
    double start;
    double spacing;
};

// Between an index in, inside (or standing for one), and a later index out, outside: the first
// index outside, by bisection. Only indexes strictly between the two are asked.
template <class TInside> int32_t BisectOutside(int64_t in, int64_t out, TInside inside) {
    while (out - in > 1) {
        const int64_t mid = in + (out - in) / 2;
        if (inside(int32_t(mid)))
            in = mid;
        else
            out = mid;
    }
    return int32_t(out);
}

// The first index in [from, end) at which inside(i) no longer holds, for a predicate that holds
// for every index up to some point and for none after it; end when it holds throughout. A
// galloping search from `from`: a few steps for a short run, a bisection for a long one.
template <class TInside> int32_t FirstOutside(int32_t from, int32_t end, TInside inside) {
    if (from >= end || !inside(from)) return from;
    int64_t in = from, step = 1, out;
    for (;;) {
        out = in + step;
        if (out >= end) {
            out = end;
            break;
        }
        if (!inside(int32_t(out))) break;
        in = out;
        step *= 2;
    }
    return BisectOutside(in, out, inside);
}

// The same index, searched from a guess of where it lies: a few steps when the guess is close,
// a galloping search towards it when not. The guess is clamped to [from, end].
template <class TInside> int32_t FirstOutsideFrom(int32_t from, int32_t end, int64_t guess, TInside inside) {
    if (from >= end) return from;
    guess = std::clamp<int64_t>(guess, from, end);
    if (guess < end && inside(int32_t(guess))) return FirstOutside(int32_t(guess), end, inside);
    // Every index from the guess on is outside: find the last one inside before it (from - 1
    // stands for "none", and is never asked).
    int64_t out = guess, step = 1, in;
    for (;;) {
        in = out - step;
        if (in < from) {
            in = int64_t(from) - 1;
            break;
        }
        if (inside(int32_t(in))) break;
        out = in;
        step *= 2;
    }
    return BisectOutside(in, out, inside);
}

// The row of a value on the box, limited to 16383 below and to -16382 for anything under -16384.
int ValueToClippedPixel(int32_t value, const TMarkersBox* box);

// Draws the trace in colour on the box's canvas with a solid 1-pixel copy pen (the canvas pen is
// restored afterwards). Positions are positionScale x distance, values
// YValueMin + YValueMax + offsetY + valueOffset - valueScale x level (high levels on top).
void DrawRefTrace(const TTracePoints* trace, TColor colour, double offsetY, TMarkersBox* box, double positionScale,
                  double valueScale, double valueOffset);

// ---- traces held by the program ----------------------------------------------------------------

class TSorData;
class TRef;

// The points of a SOR trace: its levels (read straight from the data point sets) and its
// distance axis, user offset included.
class TSorTracePoints : public TTracePoints {
public:
    explicit TSorTracePoints(const TSorData* data) : data(data) {}

    int32_t GetPointCount() const override;
    double GetLevel(int32_t i) const override;
    double PointToDistance(int32_t i) const override;
    double DistanceToPoint(double distance) const override;
    double GetStartDistance() const override;
    void GetLevels(int32_t first, int32_t count, double* levels) const override;
    // True for a positive group index and no negative spacing or point count in any segment.
    bool DistancesAscending() const override;
    // Looks at the raw 16-bit values of the data point sets: the lowest and the highest raw
    // value of a set are its two extreme levels.
    bool ExtendExtremes(int32_t first, int32_t last, double scale, int32_t& lo, int32_t& hi, double& vlo,
                        double& vhi) const override;

private:
    const TSorData* data;
};

// Draws the trace of ref in its colour with its vertical offset (nothing for a null trace or
// box, or a trace without data points).
void DrawRefTrace(const TRef* ref, TMarkersBox* box, double positionScale, double valueScale, double valueOffset);
