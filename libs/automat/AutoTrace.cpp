#include "libs/automat/AutoTrace.h"

#include <algorithm>
#include <cmath>

#include "libs/automat/AutoMath.h"
#include "model/Saturate.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

int64_t TruncIndex(double v) {
    if (std::isnan(v)) return 0;
    // Far beyond any trace, yet sums of a few such values stay inside int64.
    constexpr double kLimit = 4.0e15;
    return int64_t(std::clamp(std::trunc(v), -kLimit, kLimit));
}

int32_t CeilInt(double v) { return SaturateCast<int32_t>(std::ceil(v)); }

namespace {

int32_t ToPoint32(int64_t i) { return SaturateCast<int32_t>(i); }

} // namespace

TTraceFault CheckTrace(const TSorData* t) {
    if (!t || !t->GenParams || !t->FxdParams || !t->DataPts || !t->DataPts->Sets || !t->QZVParams)
        return tfNoTrace;
    const TSorBlockFixedParameters& f = *t->FxdParams;
    const TSorBlockDataPoints& d = *t->DataPts;
    if (d.TNDP <= 0) return tfNoPoints;
    if (f.TPW <= 0 || f.PWU.size() < size_t(f.TPW) || f.DS.size() < size_t(f.TPW) || f.NPPW.size() < size_t(f.TPW))
        return tfSegments;
    int64_t points = 0;
    for (int k = 0; k < f.TPW; ++k) {
        if (f.NPPW[size_t(k)] < 0) return tfPointCount;
        points += f.NPPW[size_t(k)];
    }
    if (points != d.TNDP) return tfPointCount;
    for (int k = 0; k < f.TPW; ++k) {
        if (f.DS[size_t(k)] <= 0) return tfSampleSpacing;
        if (f.PWU[size_t(k)] <= 0) return tfPulseWidth;
    }
    if (t->GenParams->NW <= 0) return tfWavelength;
    if (f.GI <= 0) return tfGroupIndex;
    int64_t stored = 0;
    for (int k = 0; k < d.Sets->GetCount(); ++k) {
        const TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
        if (!s) return tfShortData;
        int64_t tps = std::max<int32_t>(s->TPS, 0);
        // A set whose value array is shorter than its count leaves points without data.
        if (int64_t(s->DSF.size()) < tps && stored + int64_t(s->DSF.size()) < d.TNDP) return tfShortData;
        stored += tps;
    }
    if (stored < d.TNDP) return tfShortData;
    return tfNone;
}

TTraceFault TAutoTrace::Attach(TSorData* t) {
    Detach();
    fault = CheckTrace(t);
    if (fault != tfNone) return fault;
    trace = t;
    Load();
    return tfNone;
}

void TAutoTrace::Detach() {
    trace = nullptr;
    fault = tfNoTrace;
    levels.clear();
    levels.shrink_to_fit();
    ClearTables();
}

void TAutoTrace::ClearTables() {
    runningSums.clear();
    runningSums.shrink_to_fit();
    stretchedSums.Sums.clear();
    stretchedSums.Sums.shrink_to_fit();
    linearSums.Sums.clear();
    linearSums.Sums.shrink_to_fit();
    haveStartSlope = false;
}

void TAutoTrace::Load() {
    const TSorBlockDataPoints& d = *trace->DataPts;
    levels.assign(size_t(d.TNDP), 0.0);
    size_t i = 0;
    for (int k = 0; k < d.Sets->GetCount() && i < levels.size(); ++k) {
        const TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
        int64_t tps = std::max<int32_t>(s->TPS, 0);
        for (int64_t j = 0; j < tps && i < levels.size(); ++j, ++i)
            levels[i] = size_t(j) < s->DSF.size() ? s->Level(int32_t(j)) : 0.0;
    }
    ClearTables();
}

void TAutoTrace::Reload() {
    if (trace) Load();
}

TSorBlockFixedParameters* TAutoTrace::Fxd() const { return trace ? trace->FxdParams : nullptr; }
TSorBlockQZVParameters* TAutoTrace::Qzv() const { return trace ? trace->QZVParams : nullptr; }

double TAutoTrace::Linear(int64_t i) const { return trace->QZVParams->LevelToLinear(Level(i), 0); }

void TAutoTrace::SetLevel(int64_t i, double level) {
    if (i < 0 || i >= int64_t(levels.size())) return;
    trace->DataPts->SetValue(int32_t(i), level);
    levels[size_t(i)] = trace->DataPts->GetValue(int32_t(i));
    ClearTables();
}

double TAutoTrace::Stretch(double level) const { return trace->QZVParams->StretchLevel(level); }
double TAutoTrace::LinearToLevel(double v) const { return trace->QZVParams->LinearToLevel(v); }
double TAutoTrace::LevelToLinear(double level, int noScale) const {
    return trace->QZVParams->LevelToLinear(level, noScale);
}
double TAutoTrace::LinearToDb(double v, double factor) const { return trace->QZVParams->LinearToDb(v, factor); }
double TAutoTrace::MinLevel() const { return trace->QZVParams->GetMinLevel(); }

double TAutoTrace::PointToTime(int64_t i) const { return trace->PointToTime(ToPoint32(i)); }
double TAutoTrace::TimeToPoint(double t) const { return trace->TimeToPoint(t); }
double TAutoTrace::PointToDistance(int64_t i) const { return trace->PointToDistance(ToPoint32(i)); }
double TAutoTrace::DistanceToPoint(double km) const { return trace->DistanceToPoint(km); }
double TAutoTrace::TimeToDistance(double t) const { return trace->TimeToDistance(t); }
double TAutoTrace::DistanceToTime(double km) const { return trace->DistanceToTime(km); }
int64_t TAutoTrace::PointOf(double km) const { return TruncIndex(DistanceToPoint(km)); }
double TAutoTrace::StartTime() const { return trace->GetStartTime(); }
double TAutoTrace::EndTime() const { return trace->GetEndTime(); }
double TAutoTrace::SampleTime(int k) const { return trace->FxdParams->GetSampleTime(k); }
double TAutoTrace::PulseTimeAt(double t) const { return ScaleByFive(FxdPulseWidthAtTime(t)); }
double TAutoTrace::PulseWidthAtTime(double t) const { return trace->GetPulseWidthAtTime(t); }
double TAutoTrace::FxdPulseWidthAtTime(double t) const {
    return trace->FxdParams->GetPulseWidthAtTime(t - trace->TraceTimeOffset());
}
double TAutoTrace::Backscatter() const { return trace->FxdParams->GetBackscatter(); }

void TAutoTrace::GetMinMax(double& min, double& max, int64_t from, int64_t to, int64_t& minIndex,
                           int64_t& maxIndex) const {
    min = max = Level(from);
    minIndex = maxIndex = from;
    auto consider = [&](double v, int64_t i) {
        if (v < min) {
            min = v;
            minIndex = i;
        }
        if (v > max) {
            max = v;
            maxIndex = i;
        }
    };
    int64_t i = from + 1;
    if (i >= to) return;
    // A run of points outside the data reads one level; only its first point can win.
    if (i < 0) {
        consider(kNoLevel, i);
        i = 0;
    }
    const int64_t end = std::min<int64_t>(to, Count());
    for (; i < end; ++i) consider(levels[size_t(i)], i);
    if (i < to) consider(kNoLevel, i);
}

double TAutoTrace::FindMaxLevel(int64_t t1, int64_t t2, int64_t* tMax) const {
    int64_t from = TruncIndex(TimeToPoint(double(t1)));
    int64_t to = TruncIndex(TimeToPoint(double(t2)));
    double min = 0, max = 0;
    int64_t minIndex = 0, maxIndex = 0;
    GetMinMax(min, max, from, to, minIndex, maxIndex);
    if (tMax) *tMax = TruncIndex(PointToTime(maxIndex));
    return max;
}

double TAutoTrace::MinValue() const {
    double min = 0, max = 0;
    int64_t a = 0, b = 0;
    GetMinMax(min, max, 0, Count(), a, b);
    return min;
}

double TAutoTrace::SumLevels(int64_t from, int64_t count) const {
    if (count <= 0) return 0;
    const int64_t n = Count();
    const int64_t a = std::clamp<int64_t>(from, 0, n);
    const int64_t b = std::clamp<int64_t>(from > INT64_MAX - count ? INT64_MAX : from + count, 0, n);
    const long double outside = (long double)count - (long double)(b - a);
    long double sum = outside * kNoLevel;
    // Short runs point by point (the same sum as the plain loop); long ones from the table.
    constexpr int64_t kDirect = 64;
    if (b - a <= kDirect) {
        for (int64_t i = a; i < b; ++i) sum += levels[size_t(i)];
        return double(sum);
    }
    if (runningSums.empty()) {
        runningSums.resize(levels.size() + 1);
        runningSums[0] = 0;
        for (size_t i = 0; i < levels.size(); ++i) runningSums[i + 1] = runningSums[i] + levels[i];
    }
    return double(sum + runningSums[size_t(b)] - runningSums[size_t(a)]);
}

namespace {

// Runs up to this many points are summed point by point (the same sum as a plain loop).
constexpr int64_t kDirectSum = 8;

} // namespace

long double TAutoTrace::TransformSum(TRunningSums& table, bool linear, int64_t a, int64_t b) const {
    const TSorBlockQZVParameters* q = trace->QZVParams;
    auto value = [&](size_t i) { return linear ? q->LevelToLinear(levels[i], 0) : q->StretchLevel(levels[i]); };
    if (b - a <= kDirectSum) {
        long double sum = 0;
        for (int64_t i = a; i < b; ++i) sum += value(size_t(i));
        return sum;
    }
    const double minLevel = q->GetMinLevel();
    const int scale = q->GetNegativeScale();
    if (table.Sums.empty() || table.MinLevel != minLevel || table.Scale != scale) {
        table.Sums.resize(levels.size() + 1);
        table.Sums[0] = 0;
        for (size_t i = 0; i < levels.size(); ++i) table.Sums[i + 1] = table.Sums[i] + value(i);
        table.MinLevel = minLevel;
        table.Scale = scale;
    }
    return table.Sums[size_t(b)] - table.Sums[size_t(a)];
}

long double TAutoTrace::StretchedSum(int64_t a, int64_t b) const { return TransformSum(stretchedSums, false, a, b); }

long double TAutoTrace::LinearSum(int64_t a, int64_t b) const { return TransformSum(linearSums, true, a, b); }

double TAutoTrace::CachedStartSlope() const {
    if (!haveStartSlope) {
        startSlope = EstimateStartSlope(*this);
        haveStartSlope = true;
    }
    return startSlope;
}

} // namespace automat
