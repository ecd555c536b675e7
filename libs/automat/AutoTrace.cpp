#include "libs/automat/AutoTrace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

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

// The working memory of the last view a thread let go of (one view's worth: the largest buffers
// seen are kept). Only its own thread touches it.
struct TSpareBuffers {
    std::vector<uint32_t, TUninitAllocator<uint32_t>> codes;
    std::vector<double> values;
    std::vector<double> sumValues[3];
    std::vector<long double, TUninitAllocator<long double>> sumBlocks[3];
};
thread_local TSpareBuffers spare;

// Takes the spare's buffer when v has none.
template <class V> void Take(V& v, V& from) {
    if (v.capacity() == 0) v.swap(from);
}

// Empties v and keeps the larger of it and the spare's buffer there.
template <class V> void Give(V& v, V& to) {
    v.clear();
    if (v.capacity() > to.capacity()) v.swap(to);
    V().swap(v);
}

} // namespace

TAutoTrace::~TAutoTrace() { GiveSpareBuffers(); }

template <class F> void TAutoTrace::PairWithSpare(F f) {
    f(codes, spare.codes);
    f(values, spare.values);
    TRunningSums* tables[3] = {&levelSums, &stretchedSums, &linearSums};
    for (int k = 0; k < 3; ++k) {
        f(tables[k]->Values, spare.sumValues[k]);
        f(tables[k]->Blocks, spare.sumBlocks[k]);
    }
}

void TAutoTrace::TakeSpareBuffers() {
    PairWithSpare([](auto& v, auto& from) { Take(v, from); });
}

void TAutoTrace::GiveSpareBuffers() {
    PairWithSpare([](auto& v, auto& to) { Give(v, to); });
}

TTraceFault CheckTrace(const TSorData* t) {
    if (!t || !t->GenParams || !t->FxdParams || !t->DataPts || !t->DataPts->Sets || !t->QZVParams) return tfNoTrace;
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
    TakeSpareBuffers();
    Load();
    return tfNone;
}

void TAutoTrace::Detach() {
    trace = nullptr;
    fault = tfNoTrace;
    furtherCodes.clear();
    rawCodes = 0;
    ClearTables();
    GiveSpareBuffers();
}

// The tables are built anew on their next use; their memory stays with the view.
void TAutoTrace::ClearTables() {
    for (TRunningSums* table : {&levelSums, &stretchedSums, &linearSums}) {
        table->Values.clear();
        table->Blocks.clear();
    }
    haveStartSlope = false;
}

uint32_t TAutoTrace::CodeOf(double level) {
    if (rawCodes > 0) {
        // A level of the one scale factor is coded by its raw value.
        const double raw = -level * rawScale;
        if (raw >= 0 && raw < double(rawCodes)) {
            const auto code = uint32_t(std::llround(raw));
            if (code < rawCodes && std::bit_cast<uint64_t>(values[code]) == std::bit_cast<uint64_t>(level)) return code;
        }
    }
    const auto [it, added] = furtherCodes.try_emplace(std::bit_cast<uint64_t>(level), uint32_t(values.size()));
    if (added) values.push_back(level);
    return it->second;
}

void TAutoTrace::Load() {
    const TSorBlockDataPoints& d = *trace->DataPts;
    const size_t n = size_t(d.TNDP);
    codes.clear();
    codes.reserve(n);
    values.clear();
    furtherCodes.clear();
    rawCodes = 0;
    ClearTables();
    // One scale factor over every set that holds points of the trace: the raw values are the
    // codes, and the levels of the raw values up to the highest one held are the first values.
    bool oneScale = true;
    int16_t scale = 0;
    uint16_t top = 0;
    size_t taken = 0;
    for (int k = 0; k < d.Sets->GetCount() && taken < n; ++k) {
        const TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
        const size_t tps = std::min(size_t(std::max<int32_t>(s->TPS, 0)), n - taken);
        if (tps == 0) continue;
        if (taken == 0) scale = s->SF;
        oneScale = oneScale && s->SF == scale;
        const size_t stored = std::min(tps, s->DSF.size());
        for (size_t j = 0; j < stored; ++j) top = std::max(top, s->DSF[j]);
        taken += tps;
    }
    if (oneScale) {
        rawScale = scale;
        rawCodes = size_t(top) + 1;
        values.resize(rawCodes);
        for (size_t raw = 0; raw < rawCodes; ++raw) values[raw] = TSorBlockDataPoints1SF::LevelOf(uint16_t(raw), scale);
    }
    for (int k = 0; k < d.Sets->GetCount() && codes.size() < n; ++k) {
        const TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
        const size_t tps = std::min(size_t(std::max<int32_t>(s->TPS, 0)), n - codes.size());
        const size_t stored = std::min(tps, s->DSF.size());
        if (oneScale)
            codes.insert(codes.end(), s->DSF.begin(), s->DSF.begin() + std::ptrdiff_t(stored));
        else
            for (size_t j = 0; j < stored; ++j) codes.push_back(CodeOf(s->Level(int32_t(j))));
        // A set whose values end before its count reads 0 dB for the rest.
        if (stored < tps) codes.insert(codes.end(), tps - stored, CodeOf(0.0));
    }
}

void TAutoTrace::Reload() {
    if (trace) Load();
}

TSorBlockFixedParameters* TAutoTrace::Fxd() const { return trace ? trace->FxdParams : nullptr; }
TSorBlockQZVParameters* TAutoTrace::Qzv() const { return trace ? trace->QZVParams : nullptr; }

double TAutoTrace::Linear(int64_t i) const { return trace->QZVParams->LevelToLinear(Level(i), 0); }

void TAutoTrace::SetLevel(int64_t i, double level) {
    if (i < 0 || i >= Count()) return;
    trace->DataPts->SetValue(int32_t(i), level);
    codes[size_t(i)] = CodeOf(trace->DataPts->GetValue(int32_t(i)));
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
    for (; i < end; ++i) consider(values[codes[size_t(i)]], i);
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

namespace {

// The running sums before the points a and b (a <= b) from the sums before every block-th point:
// each taken on point by point from its block's sum, the sum before b from the sum before a when
// both lie in one block.
inline void SumsBefore(const long double* blocks, size_t block, const double* perCode, const uint32_t* codes, size_t a,
                       size_t b, long double& sumA, long double& sumB) {
    size_t i = a / block * block;
    sumA = blocks[i / block];
    for (; i < a; ++i) sumA += perCode[codes[i]];
    if (b / block != a / block) {
        i = b / block * block;
        sumB = blocks[i / block];
    } else {
        sumB = sumA;
    }
    for (; i < b; ++i) sumB += perCode[codes[i]];
}

} // namespace

double TAutoTrace::Transformed(TSumKind kind, double level) const {
    const TSorBlockQZVParameters* q = trace->QZVParams;
    return kind == skLevel ? level : kind == skStretched ? q->StretchLevel(level) : q->LevelToLinear(level, 0);
}

const TAutoTrace::TRunningSums& TAutoTrace::Sums(TSumKind kind, const double*& perCode) const {
    const TSorBlockQZVParameters* q = trace->QZVParams;
    TRunningSums& table = kind == skLevel ? levelSums : kind == skStretched ? stretchedSums : linearSums;
    const double minLevel = kind == skLevel ? 0.0 : q->GetMinLevel();
    const int scale = kind == skLevel ? 0 : q->GetNegativeScale();
    perCode = kind == skLevel ? values.data() : table.Values.data();
    if (!table.Blocks.empty() && table.MinLevel == minLevel && table.Scale == scale) return table;
    table.MinLevel = minLevel;
    table.Scale = scale;
    // The transform of a code is worked out when a point first holds it (codes no point holds
    // cost nothing); NaN marks one not worked out yet.
    double* v = nullptr;
    if (kind != skLevel) {
        table.Values.assign(values.size(), std::numeric_limits<double>::quiet_NaN());
        v = table.Values.data();
        perCode = v;
    }
    const size_t n = codes.size();
    table.Blocks.resize(n / kSumBlock + 1);
    long double sum = 0;
    for (size_t k = 0; k < table.Blocks.size(); ++k) {
        table.Blocks[k] = sum;
        const size_t end = std::min(n, (k + 1) * kSumBlock);
        for (size_t i = k * kSumBlock; i < end; ++i) {
            const uint32_t c = codes[i];
            if (v && std::isnan(v[c])) v[c] = Transformed(kind, values[c]);
            sum += perCode[c];
        }
    }
    return table;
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
        for (int64_t i = a; i < b; ++i) sum += values[codes[size_t(i)]];
        return double(sum);
    }
    const double* perCode = nullptr;
    const TRunningSums& table = Sums(skLevel, perCode);
    long double sumA = 0, sumB = 0;
    SumsBefore(table.Blocks.data(), kSumBlock, perCode, codes.data(), size_t(a), size_t(b), sumA, sumB);
    return double(sum + sumB - sumA);
}

namespace {

// Runs up to this many points are summed point by point (the same sum as a plain loop).
constexpr int64_t kDirectSum = 8;

} // namespace

long double TAutoTrace::TransformSum(TSumKind kind, int64_t a, int64_t b) const {
    if (b - a <= kDirectSum) {
        long double sum = 0;
        for (int64_t i = a; i < b; ++i) sum += Transformed(kind, values[codes[size_t(i)]]);
        return sum;
    }
    const double* perCode = nullptr;
    const TRunningSums& table = Sums(kind, perCode);
    long double sumA = 0, sumB = 0;
    SumsBefore(table.Blocks.data(), kSumBlock, perCode, codes.data(), size_t(a), size_t(b), sumA, sumB);
    return sumB - sumA;
}

long double TAutoTrace::StretchedSum(int64_t a, int64_t b) const { return TransformSum(skStretched, a, b); }

long double TAutoTrace::LinearSum(int64_t a, int64_t b) const { return TransformSum(skLinear, a, b); }

double TAutoTrace::CachedStartSlope() const {
    if (!haveStartSlope) {
        startSlope = EstimateStartSlope(*this);
        haveStartSlope = true;
    }
    return startSlope;
}

} // namespace automat
