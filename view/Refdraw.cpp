#include "view/Refdraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/base/Ref.h"
#include "model/SorData.h"

TTracePoints::~TTracePoints() = default;

void TTracePoints::GetLevels(int32_t first, int32_t count, double* levels) const {
    for (int32_t k = 0; k < count; ++k) levels[k] = GetLevel(first + k);
}

bool TTracePoints::ExtendExtremes(int32_t, int32_t, double, int32_t&, int32_t&, double&, double&) const {
    return false;
}

void TTracePoints::GetDistances(int32_t first, int32_t count, double* distances) const {
    for (int32_t k = 0; k < count; ++k) distances[k] = PointToDistance(first + k);
}

// ---- evenly spaced points ----------------------------------------------------------------------

TLevelArrayPoints::TLevelArrayPoints(const double* levels, int32_t count, double startDistance, double spacing)
    : levels(levels), count(levels && count > 0 ? count : 0), start(startDistance), spacing(spacing) {}

TLevelArrayPoints::TLevelArrayPoints(const std::vector<double>& levels, double startDistance, double spacing)
    : TLevelArrayPoints(levels.data(), int32_t(std::min<size_t>(levels.size(), INT32_MAX)), startDistance, spacing) {}

double TLevelArrayPoints::GetLevel(int32_t i) const { return i >= 0 && i < count ? levels[i] : -65.5; }

double TLevelArrayPoints::PointToDistance(int32_t i) const {
    return start + spacing * (i < count ? double(i) : double(count));
}

double TLevelArrayPoints::DistanceToPoint(double distance) const {
    if (!(distance >= start)) return -1;
    double c = distance - start;
    if (c < spacing * count) return c / spacing;
    return count;
}

void TLevelArrayPoints::GetLevels(int32_t first, int32_t n, double* out) const {
    for (int32_t k = 0; k < n; ++k) {
        int64_t i = int64_t(first) + k;
        out[k] = i >= 0 && i < count ? levels[i] : -65.5;
    }
}

bool TLevelArrayPoints::DistancesAscending() const {
    return spacing >= 0 && std::isfinite(spacing) && std::isfinite(start) && std::isfinite(start + spacing * count);
}

// ---- drawing -----------------------------------------------------------------------------------

int ValueToClippedPixel(int32_t value, const TMarkersBox* box) {
    if (!box) return 0;
    long double y = box->ValueToPixel(value);
    if (y > 16383) y = 16383;
    if (y < -16384) y = -16382;
    return TruncToInt32(y);
}

namespace {

// Levels and distances of consecutive points read in bulk, or straight from the trace's own
// array when it has one.
class TPointWindow {
public:
    TPointWindow(const TTracePoints& trace, double positionScale, double valueScale)
        : trace(trace), direct(trace.LevelArray()), count(trace.GetPointCount()), positionScale(positionScale),
          valueScale(valueScale) {}

    // The levels of points i .. i + n - 1 (0 <= i, i + n <= the point count); n may come back
    // smaller when the points lie in two chunks.
    const double* Levels(int32_t i, int32_t& n) {
        if (direct) return direct + i;
        if (i < levelBase || i >= levelBase + levelCount) {
            levels.resize(kChunk);
            levelBase = i;
            levelCount = std::min(kChunk, count - i);
            trace.GetLevels(i, levelCount, levels.data());
        }
        n = std::min(n, levelBase + levelCount - i);
        return levels.data() + (i - levelBase);
    }
    // valueScale x level of point i.
    double Value(int32_t i) {
        int32_t n = 1;
        return valueScale * *Levels(i, n);
    }
    // positionScale x distance of point i, read in bulk.
    double Position(int32_t i) {
        if (i < distanceBase || i >= distanceBase + distanceCount) {
            distances.resize(kChunk);
            distanceBase = i;
            distanceCount = std::min(kChunk, count - i);
            trace.GetDistances(i, distanceCount, distances.data());
            for (int32_t k = 0; k < distanceCount; ++k) distances[size_t(k)] *= positionScale;
        }
        return distances[size_t(i - distanceBase)];
    }
    // positionScale x distance of one point without touching the window.
    double PositionOf(int32_t i) const { return positionScale * trace.PointToDistance(i); }
    // valueScale x level of one point without touching the window.
    double ValueOf(int32_t i) const { return valueScale * trace.GetLevel(i); }
    double ValueScale() const { return valueScale; }

private:
    static constexpr int32_t kChunk = 4096;

    const TTracePoints& trace;
    const double* direct;
    int32_t count;
    double positionScale;
    double valueScale;
    std::vector<double> levels;
    std::vector<double> distances;
    int32_t levelBase = 0, levelCount = 0;
    int32_t distanceBase = 0, distanceCount = 0;
};

// The lowest and the highest of scale x level over levels[0 .. n - 1] (no NaN among them is ever
// taken).
inline void Extremes(const double* levels, int32_t n, double scale, double& low, double& high) {
    int32_t k = 0;
#if defined(__SSE2__)
    // Two lanes of two running extremes per side. minpd(v, m) is v < m ? v : m lane by lane, the
    // rule of the scalar loop below, so a NaN is never taken.
    const __m128d s = _mm_set1_pd(scale);
    __m128d mnA = _mm_set1_pd(low), mnB = mnA, mxA = _mm_set1_pd(high), mxB = mxA;
    for (; k + 4 <= n; k += 4) {
        const __m128d a = _mm_mul_pd(s, _mm_loadu_pd(levels + k));
        const __m128d b = _mm_mul_pd(s, _mm_loadu_pd(levels + k + 2));
        mnA = _mm_min_pd(a, mnA);
        mnB = _mm_min_pd(b, mnB);
        mxA = _mm_max_pd(a, mxA);
        mxB = _mm_max_pd(b, mxB);
    }
    double mn[4], mx[4];
    _mm_storeu_pd(mn, mnA);
    _mm_storeu_pd(mn + 2, mnB);
    _mm_storeu_pd(mx, mxA);
    _mm_storeu_pd(mx + 2, mxB);
    for (int u = 0; u < 4; ++u) {
        low = mn[u] < low ? mn[u] : low;
        high = mx[u] > high ? mx[u] : high;
    }
#endif
    for (; k < n; ++k) {
        const double v = scale * levels[k];
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
}

// Extends the extremes of the points already seen (lo and hi with values vlo <= vhi, neither
// NaN) over n more levels starting at point `first`, each extreme at its first occurrence: the
// result of visiting the points one by one and taking a point only when it is strictly lower or
// higher. The levels go in blocks; only the block where an extreme first improved is searched
// for its index.
void ExtendExtremes(const double* levels, int32_t n, int32_t first, double scale, int32_t& lo, int32_t& hi, double& vlo,
                    double& vhi) {
    constexpr int32_t kBlock = 64;
    double low = vlo, high = vhi;
    int32_t lowBlock = -1, highBlock = -1;
    for (int32_t b = 0; b < n; b += kBlock) {
        double bl = low, bh = high;
        Extremes(levels + b, std::min(kBlock, n - b), scale, bl, bh);
        if (bl < low) {
            low = bl;
            lowBlock = b;
        }
        if (bh > high) {
            high = bh;
            highBlock = b;
        }
    }
    auto firstEqual = [&](int32_t b, double value) {
        for (int32_t k = b; k < n; ++k)
            if (scale * levels[k] == value) return k;
        return b; // not reached: the block holds the value
    };
    if (lowBlock >= 0) {
        int32_t k = firstEqual(lowBlock, low);
        lo = first + k;
        vlo = scale * levels[k];
    }
    if (highBlock >= 0) {
        int32_t k = firstEqual(highBlock, high);
        hi = first + k;
        vhi = scale * levels[k];
    }
}

class TTraceDrawer {
public:
    TTraceDrawer(const TTracePoints& trace, TMarkersBox& box, double positionScale, double valueScale, double base)
        : trace(trace), box(box), canvas(*box.Canvas), points(trace, positionScale, valueScale),
          positionScale(positionScale), base(base) {}

    int Y(double value) const { return ValueToClippedPixel(TruncToInt32(base - value), &box); }
    int X(int32_t i) const { return TruncToInt32(box.PositionToPixel(TruncToInt32(points.PositionOf(i)))); }

    void Sparse(int32_t first, int32_t last) {
        for (int32_t i = first; i < last; ++i) canvas.LineTo(X(i), Y(points.Value(i)));
    }

    // One stroke per pixel column from the lowest to the highest level of the points whose
    // positions the column reaches, joined in the order in which they occur along the trace.
    void Dense(int32_t first, int32_t last) {
        const int width = box.ClientWidth;
        // Bisection over the points of a column needs distances that never decrease and a
        // positive scale; any other trace is walked point by point.
        const bool bisect = trace.DistancesAscending() && positionScale > 0 && std::isfinite(positionScale);
        // A trace that finds the extremes of a column itself is read only at the first point of
        // each column.
        int32_t probeLo = first, probeHi = first;
        double probeLow = 0, probeHigh = 0;
        const bool ownExtremes = bisect && trace.ExtendExtremes(first, first, points.ValueScale(), probeLo, probeHi,
                                                                probeLow, probeHigh);
        int32_t i = first;
        for (int j = X(first); j < width && i < last; ++j) {
            const long double threshold = box.PixelToPosition(j);
            int32_t lo = i, hi = i;
            double vlo = ownExtremes ? points.ValueOf(i) : points.Value(i), vhi = vlo;
            if (bisect) {
                const int32_t end = ColumnEnd(threshold, i, last);
                if (std::isnan(vlo)) {
                    i = std::max(i, end); // a NaN first point stays both extremes
                } else if (i < end && trace.ExtendExtremes(i + 1, end, points.ValueScale(), lo, hi, vlo, vhi)) {
                    i = end;
                } else if (i < end) {
                    for (int32_t k = i + 1; k < end;) {
                        int32_t n = end - k;
                        const double* levels = points.Levels(k, n);
                        ExtendExtremes(levels, n, k, points.ValueScale(), lo, hi, vlo, vhi);
                        k += n;
                    }
                    i = end;
                }
            } else {
                for (; i < last && threshold >= points.Position(i); ++i) {
                    double v = points.Value(i);
                    if (v < vlo) {
                        lo = i;
                        vlo = v;
                    } else if (v > vhi) {
                        hi = i;
                        vhi = v;
                    }
                }
            }
            if (lo < hi) {
                canvas.LineTo(j, Y(vlo));
                canvas.LineTo(j, Y(vhi));
            } else {
                canvas.LineTo(j, Y(vhi));
                canvas.LineTo(j, Y(vlo));
            }
            if (i == lo && i == hi) {
                // The column reached no point: every column up to the one that reaches point i
                // draws the same level, which one horizontal segment draws pixel for pixel.
                int next = NextColumnReaching(j, points.PositionOf(i));
                if (next > j + 1) {
                    canvas.LineTo(next - 1, Y(vlo));
                    j = next - 1;
                }
            }
        }
    }

private:
    // The first index in [i, last) whose position lies beyond threshold (last when none), for
    // positions that never decrease. The trace's own inverse of its distance axis tells where
    // that is up to rounding; the positions themselves decide from there.
    int32_t ColumnEnd(long double threshold, int32_t i, int32_t last) const {
        auto inside = [&](int32_t k) { return threshold >= points.PositionOf(k); };
        const double guess = std::floor(trace.DistanceToPoint(double(threshold / positionScale))) + 1.0;
        if (!(guess > double(INT32_MIN) && guess < double(INT32_MAX))) return FirstOutside(i, last, inside);
        return FirstOutsideFrom(i, last, int64_t(guess), inside);
    }

    // The first column after j whose threshold reaches position, or the width when none does.
    int NextColumnReaching(int j, double position) const {
        const int width = box.ClientWidth;
        // The thresholds grow with the column only while the window has a positive width;
        // otherwise a column that misses the point is followed by columns that miss it too.
        if (int64_t(box.XBorderMax) - box.XBorderMin <= 0) return width;
        int64_t lo = int64_t(j) + 1, hi = width;
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (box.PixelToPosition(int(mid)) >= position)
                hi = mid;
            else
                lo = mid + 1;
        }
        return int(lo);
    }

    const TTracePoints& trace;
    TMarkersBox& box;
    TCanvas& canvas;
    TPointWindow points;
    double positionScale;
    double base;
};

} // namespace

void DrawRefTrace(const TTracePoints* trace, TColor colour, double offsetY, TMarkersBox* box, double positionScale,
                  double valueScale, double valueOffset) {
    if (!trace || !box || !box->Canvas) return;
    const int32_t count = trace->GetPointCount();
    if (count <= 0) return;
    TCanvas& canvas = *box->Canvas;
    TPen saved = canvas.Pen;
    canvas.Pen = TPen{colour, 0, psSolid, pmCopy};

    double base = double(int64_t(box->YValueMin) + box->YValueMax) + offsetY + valueOffset;
    TTraceDrawer drawer(*trace, *box, positionScale, valueScale, base);

    const double left = box->XBorderMin / positionScale;
    int32_t first = TruncToInt32(trace->DistanceToPoint(left) - 1);
    if (first < 0) first = 0;
    if (first > count - 1) first = count - 1;
    int32_t last = TruncToInt32(trace->DistanceToPoint(box->XBorderMax / positionScale) + 2);
    if (last >= count) last = count - 1;

    int x0 = drawer.X(first);
    if (trace->GetStartDistance() > left)
        canvas.MoveTo(x0, box->ClientHeight); // the trace rises from the bottom edge
    else
        canvas.MoveTo(x0, drawer.Y(valueScale * trace->GetLevel(first)));

    if (int64_t(last) - first < box->ClientWidth)
        drawer.Sparse(first, last);
    else
        drawer.Dense(first, last);

    canvas.Pen = saved;
}

// ---- traces held by the program ----------------------------------------------------------------

int32_t TSorTracePoints::GetPointCount() const { return data->GetPointCount(); }

double TSorTracePoints::GetLevel(int32_t i) const { return data->GetLevel(i); }

double TSorTracePoints::PointToDistance(int32_t i) const { return data->PointToDistance(i); }

double TSorTracePoints::DistanceToPoint(double distance) const { return data->DistanceToPoint(distance); }

double TSorTracePoints::GetStartDistance() const { return data->GetStartDistance(); }

namespace {

// The level of every raw value of a set with scale factor sf (the set's own -raw / sf, so the
// values are the very same), made once per scale factor and kept for the next drawings.
const double* LevelTable(int16_t sf) {
    struct TEntry {
        int16_t sf = 0;
        std::unique_ptr<double[]> values;
    };
    constexpr int kEntries = 4;
    thread_local TEntry cache[kEntries];
    thread_local int next = 0;
    for (TEntry& e : cache)
        if (e.values && e.sf == sf) return e.values.get();
    TEntry& e = cache[next];
    next = (next + 1) % kEntries;
    if (!e.values) e.values.reset(new double[65536]);
    e.sf = sf;
    for (int raw = 0; raw < 65536; ++raw) e.values[size_t(raw)] = -double(raw) / sf;
    return e.values.get();
}

// A run of points whose extremes are known: the first index of the lowest and of the highest
// value in it, with the values.
struct TRunExtremes {
    int64_t lowAt, highAt;
    double low, high;
};

// Folds a run into the column's extremes (runs come in index order; only a strictly lower or
// higher value moves an extreme, so each stays at its first occurrence).
void Fold(const TRunExtremes& r, int32_t& lo, int32_t& hi, double& vlo, double& vhi) {
    if (r.low < vlo) {
        vlo = r.low;
        lo = int32_t(r.lowAt);
    }
    if (r.high > vhi) {
        vhi = r.high;
        hi = int32_t(r.highAt);
    }
}

// The lowest and the highest of raw[0 .. n - 1], n > 0.
void RawMinMax(const uint16_t* raw, int64_t n, uint16_t& mn, uint16_t& mx) {
    int64_t k = 0;
    uint16_t lo = 0xFFFF, hi = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        // Signed 16-bit comparisons on values shifted by 0x8000 order them as unsigned values.
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        __m128i vmin = _mm_set1_epi16(0x7FFF), vmax = _mm_set1_epi16(int16_t(0x8000));
        for (; k + 8 <= n; k += 8) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k)), flip);
            vmin = _mm_min_epi16(vmin, v);
            vmax = _mm_max_epi16(vmax, v);
        }
        alignas(16) int16_t a[8], b[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), vmin);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), vmax);
        for (int u = 0; u < 8; ++u) {
            lo = std::min<uint16_t>(lo, uint16_t(a[u] ^ int16_t(0x8000)));
            hi = std::max<uint16_t>(hi, uint16_t(b[u] ^ int16_t(0x8000)));
        }
    }
#endif
    for (; k < n; ++k) {
        lo = std::min(lo, raw[k]);
        hi = std::max(hi, raw[k]);
    }
    mn = lo;
    mx = hi;
}

// The first index of a raw value within from .. to (inclusive) in raw[0 .. n - 1]; one exists.
int64_t FirstRawIn(const uint16_t* raw, int64_t n, uint16_t from, uint16_t to) {
    int64_t k = 0;
#if defined(__SSE2__)
    if (from == to) {
        const __m128i want = _mm_set1_epi16(int16_t(from));
        for (; k + 8 <= n; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, want))) break;
        }
    }
#endif
    for (; k < n; ++k)
        if (raw[k] >= from && raw[k] <= to) return k;
    return 0; // not reached
}

// Walks points first .. end - 1 of the data point sets in order, as runs: flat(from, to, level)
// for points that all have one level (outside the data, beyond the sets, in a set with scale
// factor 0 or beyond the values a set holds), stored(from, to, raw, sf) for points whose raw
// values raw[0 .. to - from - 1] a set holds.
template <class TFlat, class TStored>
void VisitRuns(const TSorBlockDataPoints& pts, int64_t first, int64_t end, TFlat flat, TStored stored) {
    int64_t i = first;
    const int64_t before = std::min<int64_t>(end, 0);
    if (i < before) flat(i, before, TSorBlockDataPoints::kNoLevel);
    i = std::max<int64_t>(i, 0);
    int64_t base = 0;
    for (int k = 0; k < pts.Sets->GetCount() && i < end && i < pts.TNDP; ++k) {
        const TSorBlockDataPoints1SF& set = *pts.Sets->GetItem(k);
        const int64_t setEnd = base + std::max<int32_t>(set.TPS, 0);
        const int64_t stop = std::min({end, setEnd, int64_t(pts.TNDP)});
        if (i < stop) {
            const int64_t held = std::max(i, std::min(stop, base + int64_t(set.DSF.size())));
            if (i < held) {
                if (set.SF == 0)
                    flat(i, held, 0.0);
                else
                    stored(i, held, set.DSF.data() + (i - base), set.SF);
            }
            if (held < stop) flat(held, stop, 0.0);
            i = stop;
        }
        base = setEnd;
    }
    const int64_t inData = std::min<int64_t>(end, std::max<int64_t>(i, pts.TNDP));
    if (i < inData) flat(i, inData, 0.0);
    i = std::max(i, inData);
    if (i < end) flat(i, end, TSorBlockDataPoints::kNoLevel);
}

} // namespace

// The levels as GetLevel gives them, set by set without looking each point up.
void TSorTracePoints::GetLevels(int32_t first, int32_t count, double* levels) const {
    VisitRuns(
        *data->DataPts, first, int64_t(first) + std::max<int32_t>(count, 0),
        [&](int64_t from, int64_t to, double level) {
            for (int64_t k = from; k < to; ++k) *levels++ = level;
        },
        [&](int64_t from, int64_t to, const uint16_t* raw, int16_t sf) {
            const double* table = LevelTable(sf);
            const int64_t n = to - from;
            for (int64_t k = 0; k < n; ++k) levels[k] = table[raw[k]];
            levels += n;
        });
}

bool TSorTracePoints::ExtendExtremes(int32_t first, int32_t last, double scale, int32_t& lo, int32_t& hi, double& vlo,
                                     double& vhi) const {
    if (!std::isfinite(scale) || scale == 0) return false;
    VisitRuns(
        *data->DataPts, first, last,
        [&](int64_t from, int64_t, double level) {
            Fold(TRunExtremes{from, from, scale * level, scale * level}, lo, hi, vlo, vhi);
        },
        [&](int64_t from, int64_t to, const uint16_t* raw, int16_t sf) {
            const int64_t n = to - from;
            const double* table = LevelTable(sf);
            auto value = [&](uint16_t r) { return scale * table[r]; };
            uint16_t rmin, rmax;
            RawMinMax(raw, n, rmin, rmax);
            // The value falls as the raw value grows when scale and the scale factor have the
            // same sign. Raw values next to an extreme that give the very same value count as
            // that extreme, so that the first of equal values wins.
            const bool falling = (scale > 0) == (sf > 0);
            const uint16_t rLow = falling ? rmax : rmin, rHigh = falling ? rmin : rmax;
            auto firstOf = [&](uint16_t r) {
                const double v = value(r);
                uint16_t a = r, b = r;
                while (a > rmin && value(uint16_t(a - 1)) == v) --a;
                while (b < rmax && value(uint16_t(b + 1)) == v) ++b;
                return from + FirstRawIn(raw, n, a, b);
            };
            Fold(TRunExtremes{firstOf(rLow), firstOf(rHigh), value(rLow), value(rHigh)}, lo, hi, vlo, vhi);
        });
    return true;
}

bool TSorTracePoints::DistancesAscending() const {
    const TSorBlockFixedParameters& fx = *data->FxdParams;
    if (!(fx.GI > 0)) return false;
    for (int32_t ds : fx.DS)
        if (ds < 0) return false;
    for (int32_t n : fx.NPPW)
        if (n < 0) return false;
    return true;
}

void DrawRefTrace(const TRef* ref, TMarkersBox* box, double positionScale, double valueScale, double valueOffset) {
    if (!ref || !box || !ref->GetSorData() || ref->GetSorData()->DataPts->TNDP == 0) return;
    TSorTracePoints points(ref->GetSorData());
    DrawRefTrace(&points, ref->Color, ref->OffsetY, box, positionScale, valueScale, valueOffset);
}
