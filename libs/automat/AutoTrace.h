// The trace as the analysis reads it: a checked view over one TSorData with a copy of its levels
// (coded, below). Every operation of the analysis library reads the trace through this view, so a
// damaged trace is refused once, before any search runs, and no point index, count or spacing
// taken from the file can make a search read outside the data or divide by zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/SorDataPts.h"
#include "model/UninitAllocator.h"

class TSorData;
class TSorBlockFixedParameters;
class TSorBlockQZVParameters;

namespace automat {

// Why a trace cannot be analysed.
enum TTraceFault : int {
    tfNone = 0,
    tfNoTrace,       // no trace, or a block is missing
    tfNoPoints,      // no data points
    tfPointCount,    // the FxdParams point count differs from the data points
    tfShortData,     // the scale-factor sets hold fewer values than the point count
    tfSegments,      // no pulse-width segment, or the segment arrays are shorter than TPW
    tfSampleSpacing, // a segment with a point spacing of 0 or less
    tfPulseWidth,    // a segment with a pulse width of 0 or less
    tfWavelength,    // a nominal wavelength of 0 or less
    tfGroupIndex,    // a group index of 0 or less
};

// Why the trace cannot be analysed; tfNone when it can (what TAutoTrace::Attach checks).
TTraceFault CheckTrace(const TSorData* trace);

// Level of a point outside the data: the trace model's.
inline constexpr double kNoLevel = TSorBlockDataPoints::kNoLevel;

class TAutoTrace {
public:
    TAutoTrace() = default;
    // Attaches to the trace at once; Fault() tells whether that worked.
    explicit TAutoTrace(TSorData* trace) { Attach(trace); }
    // The working memory goes back to the thread's spare (below).
    ~TAutoTrace();
    TAutoTrace(const TAutoTrace&) = delete;
    TAutoTrace& operator=(const TAutoTrace&) = delete;

    // Checks the trace and takes its levels; tfNone when it can be analysed. On a fault the view
    // is left detached.
    TTraceFault Attach(TSorData* trace);
    void Detach();
    bool IsAttached() const { return trace != nullptr; }
    TTraceFault Fault() const { return fault; }

    TSorData* Trace() const { return trace; }
    TSorBlockFixedParameters* Fxd() const;
    TSorBlockQZVParameters* Qzv() const;

    // Number of data points (FxdParams and DataPts agree on it).
    int32_t Count() const { return int32_t(codes.size()); }
    // Level of point i in dB; kNoLevel outside the data.
    double Level(int64_t i) const { return i >= 0 && i < int64_t(codes.size()) ? values[codes[size_t(i)]] : kNoLevel; }
    // The level on the linear scale of the vendor parameters (TSorData::GetLinearLevel).
    double Linear(int64_t i) const;
    // Stores a level into the data points and into the view; the value kept is the one the
    // data points store (quantised to the set's scale). Nothing outside the data.
    void SetLevel(int64_t i, double level);
    // Re-reads every level from the data points (after something else changed them).
    void Reload();

    // Level transforms of the vendor parameters.
    double Stretch(double level) const;
    double LinearToLevel(double v) const;
    double LevelToLinear(double level, int noScale) const;
    double LinearToDb(double v, double factor) const;
    double MinLevel() const;

    // Axes in trace time (file time - the user offset), as TSorData gives them. Point indices
    // are held to 32 bits before they reach the trace model.
    double PointToTime(int64_t i) const;
    double TimeToPoint(double t) const;
    double PointToDistance(int64_t i) const;
    double DistanceToPoint(double km) const;
    double TimeToDistance(double t) const;
    double DistanceToTime(double km) const;
    // The truncated point of a distance (the "point of a distance" of the analysis).
    int64_t PointOf(double km) const;
    double StartTime() const;
    double EndTime() const;
    // Time units between two points of segment k (FxdParams).
    double SampleTime(int k) const;
    // Pulse width of the FxdParams segment that holds trace time t, in time units (width in ns
    // x 5).
    double PulseTimeAt(double t) const;
    // Pulse width in ns at time t with the vendor's first-segment width (TSorData).
    double PulseWidthAtTime(double t) const;
    // Pulse width in ns of the FxdParams segment that holds trace time t.
    double FxdPulseWidthAtTime(double t) const;
    // FxdParams backscatter coefficient, dB.
    double Backscatter() const;

    // Lowest and highest level over the points [from, to), point from always taken, the first
    // of equal extremes kept; points outside the data read kNoLevel.
    void GetMinMax(double& min, double& max, int64_t from, int64_t to, int64_t& minIndex, int64_t& maxIndex) const;
    // Highest level between two trace times (points [point of t1, point of t2)); the time of
    // that point (truncated) into *tMax when given.
    double FindMaxLevel(int64_t t1, int64_t t2, int64_t* tMax) const;
    // Lowest level of all points.
    double MinValue() const;
    // Sum of the levels of points from .. from + count - 1 (points outside the data read
    // kNoLevel); long runs are summed from a table of running sums.
    double SumLevels(int64_t from, int64_t count) const;

    // Sums over the points [a, b) of the data (0 <= a <= b <= Count()) of the stretched levels,
    // and of the linear values; long runs come from tables of running sums built on first use
    // for the level scale in force.
    long double StretchedSum(int64_t a, int64_t b) const;
    long double LinearSum(int64_t a, int64_t b) const;

    // The start slope of the trace (EstimateStartSlope), worked out once per set of levels.
    double CachedStartSlope() const;

private:
    void Load();
    void ClearTables();
    // Every analysis of a list of traces needs the same working memory again: a view hands its
    // buffers, emptied, to a spare kept per thread when it lets go of a trace, and takes them
    // from there when it attaches, so a further trace reuses memory already mapped instead of
    // faulting in fresh pages. The contents are always written anew before they are read.
    void TakeSpareBuffers();
    void GiveSpareBuffers();
    // Calls f(buffer, the spare's buffer of its kind) for every buffer of the view.
    template <class F> void PairWithSpare(F f);
    // The code of a level (a new one when the level has none yet).
    uint32_t CodeOf(double level);

    // What a table of running sums adds up: the levels, their stretched or their linear values.
    enum TSumKind { skLevel, skStretched, skLinear };
    // Running sums of one transform of the levels, valid for one level scale: the transform of
    // every level code (the levels themselves need none), and the sum of the transformed points
    // before every kSumBlock-th point in extended precision. The sum before any other point is
    // taken on from its block's sum point by point, in order, so it is the very value that a
    // table of the sums before every point would hold, in an eighth of the memory.
    struct TRunningSums {
        std::vector<double> Values;
        std::vector<long double, TUninitAllocator<long double>> Blocks;
        double MinLevel = 0;
        int Scale = 0;
    };
    static constexpr size_t kSumBlock = 8;
    // The table of that kind for the level scale in force, built when it is missing or stale,
    // and the transform of every level code for it.
    const TRunningSums& Sums(TSumKind kind, const double*& perCode) const;
    // The sum of the transformed points [a, b): short runs point by point, long ones from the table.
    long double TransformSum(TSumKind kind, int64_t a, int64_t b) const;
    // The transform of one level.
    double Transformed(TSumKind kind, double level) const;

    TSorData* trace = nullptr;
    TTraceFault fault = tfNoTrace;
    // The levels, coded: the level of point i is values[codes[i]]. When every set of the data
    // points has one scale factor, the code of a stored level is its raw value and the first
    // rawCodes values are the levels of the raw values 0, 1, ...; any other level (from sets of
    // other scale factors) gets the next free code, found again through furtherCodes. A trace
    // of 16-bit values thus keeps 4 bytes a point and at most one table entry a raw value.
    std::vector<uint32_t, TUninitAllocator<uint32_t>> codes;
    std::vector<double> values;
    size_t rawCodes = 0;
    int16_t rawScale = 0;
    std::unordered_map<uint64_t, uint32_t> furtherCodes; // by the bits of the level
    mutable TRunningSums levelSums, stretchedSums, linearSums;
    mutable bool haveStartSlope = false;
    mutable double startSlope = 0;
};

// The integer part of v held to the range of int64 point arithmetic; NaN gives 0.
int64_t TruncIndex(double v);
// ceil(v) held to int32; NaN gives 0.
int32_t CeilInt(double v);

} // namespace automat
