/*
 * Tests DrawRefTrace and ValueToClippedPixel by recording canvas calls instead of pixels. TSurface
 * pairs a markers box with a recording canvas, and several point classes vary how distances
 * behave: unordered, arbitrary tables, sparse gaps, or a misleading inverse. ReferenceDraw
 * restates the drawing rule in its plainest form, and PathOf reduces either call list to the
 * corners it visits. The randomized test can then require equal paths even when DrawRefTrace
 * issues fewer calls. NoisyTrace supplies slowly falling levels with noise and repeated values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "view/RecordingCanvas.h"
#include "view/Refdraw.h"

namespace {

// Window gives the value rectangle and the border rectangle the same bounds, so the pixel mapping
// and the visible range the drawing reads agree.
struct TSurface {
    TMarkersBox box{5};
    TRecordingCanvas* canvas;
    TSurface(int width, int height) : canvas(AttachCanvas<TRecordingCanvas>(box, width, height)) {}
    void Window(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        box.SetValueRect(Rect(x0, y0, x1, y1));
        box.SetBorderRect(Rect(x0, y0, x1, y1));
    }
};

// The same points, but without the promise of ascending distances (walked point by point).
class TUnorderedPoints : public TLevelArrayPoints {
public:
    using TLevelArrayPoints::TLevelArrayPoints;
    // Reporting false keeps DrawRefTrace from relying on the inherited, ordered DistanceToPoint,
    // as the comment above the class describes.
    bool DistancesAscending() const override { return false; }
};

// Arbitrary distances per point, as a damaged trace may have them.
class TTablePoints : public TTracePoints {
public:
    std::vector<double> levels, distances;
    // Defaults to false, so a table is treated as unordered unless a test sets it.
    bool ascending = false; // the distances never decrease, and the table says so
    bool DistancesAscending() const override { return ascending; }
    int32_t GetPointCount() const override { return int32_t(levels.size()); }
    // An index outside the table yields the fixed level -65.5 instead of reading past the vector.
    double GetLevel(int32_t i) const override { return i >= 0 && i < GetPointCount() ? levels[size_t(i)] : -65.5; }
    // The index is clamped, so -1 and the point count map to the first and last distances; the
    // table must not be empty.
    double PointToDistance(int32_t i) const override {
        return distances[size_t(std::clamp<int32_t>(i, 0, GetPointCount() - 1))];
    }
    // Scans linearly for the first index whose distance reaches d. With {0, 1, 2}, d = 1.5 gives 2
    // and d = 5 gives 3, the count. On an unordered table this is the first match, not the nearest
    // one.
    double DistanceToPoint(double d) const override {
        // Written as a negation so that a NaN d also returns -1.
        if (!(d >= distances.front())) return -1;
        for (size_t i = 0; i < distances.size(); ++i)
            if (distances[i] >= d) return double(i);
        return GetPointCount();
    }
    double GetStartDistance() const override { return distances.front(); }
};

// Ascending distances whose inverse is far off (or NaN) at most distances, though within -1 and
// the point count: the drawing may take it as a hint only.
class TMisleadingPoints : public TTablePoints {
public:
    // The exact index picks one of four distortions. For example, an exact index of 6 (6 % 4 = 2)
    // returns min(count, 19). Results stay within -1 and the count except for NaN. An exact -1
    // gives -1 % 4 = -1 and falls to the default branch.
    double DistanceToPoint(double d) const override {
        const double right = TTablePoints::DistanceToPoint(d);
        switch (int64_t(right) % 4) {
        case 0: return std::nan("");
        case 1: return std::max(-1.0, right * 0.5 - 3);
        case 2: return std::min(double(GetPointCount()), right * 2 + 7);
        default: return right;
        }
    }
};

// The drawing exactly as its rule reads, step by step, on the box's canvas.
void ReferenceDraw(const TTracePoints& t, TMarkersBox& box, double ps, double vs, double vo, double offsetY) {
    TCanvas& c = *box.Canvas;
    int32_t count = t.GetPointCount();
    if (count == 0) return;
    TPen saved = c.Pen;
    c.Pen = TPen{c.Pen.Color, 0, psSolid, pmCopy};
    // The two limits are widened to 64 bits before the sum, so extreme window limits cannot
    // overflow 32-bit arithmetic.
    double base = double(int64_t(box.YValueMin) + box.YValueMax) + offsetY + vo;
    // The scaled level is subtracted from the sum of both limits, which flips the value axis. With
    // limits 0 and 20000, vs 1000 and no offsets, level -3 gives value 23000.
    auto Y = [&](int32_t i) { return ValueToClippedPixel(TruncToInt32(base - vs * t.GetLevel(i)), &box); };
    // A distance is scaled to a position before it is mapped to a column. For example, 0.05 times
    // 10000 is position 500.
    auto X = [&](int32_t i) { return TruncToInt32(box.PositionToPixel(TruncToInt32(ps * t.PointToDistance(i)))); };
    // One point before the left border and two past the right border are taken, so the line runs
    // off both edges instead of stopping short.
    int32_t first = TruncToInt32(t.DistanceToPoint(box.XBorderMin / ps) - 1);
    if (first < 0) first = 0;
    int32_t last = TruncToInt32(t.DistanceToPoint(box.XBorderMax / ps) + 2);
    if (last >= count) last = count - 1;
    // When the trace begins right of the left border, the pen starts at the bottom of the client
    // area above the first point, so the trace rises from there.
    if (t.GetStartDistance() > box.XBorderMin / ps)
        c.MoveTo(X(first), box.ClientHeight);
    else
        c.MoveTo(X(first), Y(first));
    // Fewer points than columns means each point is joined directly. The point at last itself is
    // never reached.
    if (last - first < box.ClientWidth) {
        for (int32_t i = first; i < last; ++i) c.LineTo(X(i), Y(i));
    } else {
        int32_t i = first;
        // Columns start at the first point's pixel, not at 0.
        int j = X(first);
        while (j < box.ClientWidth && i < last) {
            int32_t lo = i, hi = i;
            // Consumes every point whose position lies at or before this column's position. The
            // tracked minimum and maximum compare scaled levels, so a negative vs swaps them, and
            // a NaN level never replaces a finite one.
            while (i < last && box.PixelToPosition(j) >= ps * t.PointToDistance(i)) {
                if (vs * t.GetLevel(i) < vs * t.GetLevel(lo))
                    lo = i;
                else if (vs * t.GetLevel(i) > vs * t.GetLevel(hi))
                    hi = i;
                ++i;
            }
            // The extreme that occurs first along the trace is drawn first, so the path follows
            // the trace's order.
            if (lo < hi) {
                c.LineTo(j, Y(lo));
                c.LineTo(j, Y(hi));
            } else {
                // If the column took no point, lo and hi both name the next unconsumed point. The
                // column then gets a horizontal step to that point's level, which DrawRefTrace may
                // merge across a run of such columns.
                c.LineTo(j, Y(hi));
                c.LineTo(j, Y(lo));
            }
            ++j;
        }
    }
    // The caller's pen is restored, so only the stroke calls differ between the two canvases.
    c.Pen = saved;
}

// The path the calls describe: the start and every corner, with zero-length segments dropped
// and straight horizontal runs joined (they cover the same pixels).
std::vector<TPoint> PathOf(const std::vector<TCanvasCall>& calls) {
    std::vector<TPoint> path;
    for (const TCanvasCall& c : calls) {
        // A move discards what came before and starts a new path at its target.
        if (c.Op == TCanvasOp::MoveTo) {
            path.assign(1, c.To);
            continue;
        }
        // Zero-length segments add no corner. This includes the second stroke of a column that
        // held a single point.
        if (c.Op != TCanvasOp::Line || c.To == c.From) continue;
        size_t n = path.size();
        // A horizontal segment continuing a horizontal run in the same direction only moves the
        // run's end. A reversal is kept as a corner.
        if (n >= 2 && path[n - 2].y == path[n - 1].y && c.To.y == c.From.y &&
            (path[n - 1].x - path[n - 2].x > 0) == (c.To.x - c.From.x > 0)) {
            path[n - 1] = c.To;
            continue;
        }
        path.push_back(c.To);
    }
    return path;
}

// Each step lowers the level by 0.001 and adds Gaussian noise with a standard deviation of 0.4.
std::vector<double> NoisyTrace(std::mt19937& rng, int count) {
    std::normal_distribution<double> noise(0, 0.4);
    std::uniform_int_distribution<int> flat(0, 9);
    std::vector<double> v(static_cast<size_t>(count));
    double level = -2;
    for (int i = 0; i < count; ++i) {
        level -= 0.001;
        // About one point in ten repeats its predecessor, producing equal levels that test the
        // strict comparisons in the min and max choice. The i > 0 check keeps the first point from
        // reading before the vector.
        v[size_t(i)] = flat(rng) == 0 && i > 0 ? v[size_t(i - 1)] : level + noise(rng); // some ties
    }
    return v;
}

} // namespace

// A window of values 0..200 over 100 rows halves each value, so the limits can be read straight
// off the results. The low side is asymmetric: -16384 survives, but anything below it becomes
// -16382.
TEST(ValueToClippedPixel, AsymmetricLimits) {
    TSurface s(100, 100);
    s.Window(0, 100, 0, 200);                             // pixel = value / 2
    EXPECT_EQ(ValueToClippedPixel(40000, &s.box), 16383); // 20000
    EXPECT_EQ(ValueToClippedPixel(32766, &s.box), 16383);
    EXPECT_EQ(ValueToClippedPixel(-32767, &s.box), -16383); // -16383.5 passes, truncated
    EXPECT_EQ(ValueToClippedPixel(-32768, &s.box), -16384); // -16384 passes
    EXPECT_EQ(ValueToClippedPixel(-32770, &s.box), -16382); // -16385 becomes -16382
    EXPECT_EQ(ValueToClippedPixel(INT32_MIN, &s.box), -16382);
    EXPECT_EQ(ValueToClippedPixel(7, &s.box), 3);
    EXPECT_EQ(ValueToClippedPixel(7, nullptr), 0);
}

// The 100 points sit at positions 0, 10, ..., 990 in a window 1000 wide over 300 columns. Fewer
// points than columns selects the one-by-one branch.
TEST(DrawRefTrace, SparsePointsAreJoinedOneByOne) {
    TSurface s(300, 200);
    std::vector<double> levels(100);
    for (int i = 0; i < 100; ++i) levels[size_t(i)] = -0.1 * i;
    TLevelArrayPoints trace(levels, 0.0, 0.001); // 0.1 km, positions 0..1000
    s.Window(0, 1000, 0, 20000);
    s.canvas->Pen = TPen{clRed, 3, psDash, pmXor};
    DrawRefTrace(&trace, clBlue, 0, &s.box, 10000, 1000, 0);
    EXPECT_EQ(s.canvas->Pen, (TPen{clRed, 3, psDash, pmXor})); // restored

    auto moves = s.canvas->Of(TCanvasOp::MoveTo);
    auto lines = s.canvas->Of(TCanvasOp::Line);
    ASSERT_EQ(moves.size(), 1u);
    // first = 0, last = min(99, trunc(DistanceToPoint(0.1) + 2)) = 99: points 0 .. 98.
    ASSERT_EQ(lines.size(), 99u);
    for (int i = 0; i < 99; ++i) {
        // x = 300 x 10i / 1000; y = 200 x (20000 + 100 i) / 20000 = 200 + i
        EXPECT_EQ(lines[size_t(i)].To, (TPoint{3 * i, 200 + i})) << i;
        EXPECT_EQ(lines[size_t(i)].Pen, (TPen{clBlue, 0, psSolid, pmCopy}));
    }
    // The trace starts at position 0, which is not right of the left border, so the pen starts on
    // the first point rather than at the bottom.
    EXPECT_EQ(moves[0].To, (TPoint{0, 200}));
}

// The 1000 points span positions 0..999 over 300 columns, about 3.3 per column, so the min/max
// branch runs. Each expected stroke is recomputed here with the same consumption rule.
TEST(DrawRefTrace, DensePointsMakeOneMinMaxStrokePerColumn) {
    TSurface s(300, 200);
    std::mt19937 rng(7);
    std::vector<double> levels = NoisyTrace(rng, 1000);
    TLevelArrayPoints trace(levels, 0.0, 0.0001); // positions 0 .. 1000, one per point
    s.Window(0, 1000, 0, 20000);
    DrawRefTrace(&trace, clBlack, 0, &s.box, 10000, 1000, 0);
    auto lines = s.canvas->Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 600u); // two per column, each column holding 3 or 4 points
    auto row = [&](double level) { return ValueToClippedPixel(TruncToInt32(20000.0 - 1000 * level), &s.box); };
    size_t next = 0; // points 0 .. 998 are visible (the last one is not drawn)
    for (int j = 0; j < 300; ++j) {
        size_t end = next;
        while (end < 999 && s.box.PixelToPosition(j) >= 10000 * trace.PointToDistance(int32_t(end))) ++end;
        // Every column must take at least one point, otherwise the stroke would be a step to the
        // next point.
        ASSERT_GT(end, next) << j;
        size_t ilo = next, ihi = next;
        for (size_t k = next; k < end; ++k) {
            if (levels[k] < levels[ilo]) ilo = k;
            if (levels[k] > levels[ihi]) ihi = k;
        }
        // The lowest and the highest level, in the order in which they occur along the trace.
        TPoint first{j, row(ilo < ihi ? levels[ilo] : levels[ihi])};
        TPoint second{j, row(ilo < ihi ? levels[ihi] : levels[ilo])};
        EXPECT_EQ(lines[size_t(2 * j)].To, first) << j;
        EXPECT_EQ(lines[size_t(2 * j + 1)].To, second) << j;
        next = end;
    }
}

// Position 500 in a window 1000 wide over 300 columns is column 150. Because the trace starts
// inside the window, the pen starts at the bottom row, 200.
TEST(DrawRefTrace, TraceStartingInsideTheWindowRisesFromTheBottom) {
    TSurface s(300, 200);
    std::vector<double> levels(50, -3.0);
    TLevelArrayPoints trace(levels, 0.05, 0.001); // starts at position 500
    s.Window(0, 1000, 0, 20000);
    DrawRefTrace(&trace, clBlack, 0, &s.box, 10000, 1000, 0);
    auto moves = s.canvas->Of(TCanvasOp::MoveTo);
    auto lines = s.canvas->Of(TCanvasOp::Line);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(moves[0].To, (TPoint{150, 200}));
    EXPECT_EQ(lines[0].From, (TPoint{150, 200}));
    EXPECT_EQ(lines[0].To, (TPoint{150, 230})); // level -3 lies 30 rows below the bottom here
}

// The empty trace, the null trace and the null box must each return before touching the canvas,
// including its pen.
TEST(DrawRefTrace, NothingToDrawLeavesCanvasAlone) {
    TSurface s(300, 200);
    TPen pen{clRed, 2, psDot, pmNotXor};
    s.canvas->Pen = pen;
    std::vector<double> none;
    TLevelArrayPoints empty(none);
    DrawRefTrace(&empty, clBlack, 0, &s.box, 10000, 1000, 0);
    DrawRefTrace(nullptr, clBlack, 0, &s.box, 10000, 1000, 0);
    std::vector<double> one{-1.0};
    TLevelArrayPoints single(one);
    DrawRefTrace(&single, clBlack, 0, nullptr, 10000, 1000, 0);
    EXPECT_TRUE(s.canvas->Calls.empty());
    EXPECT_EQ(s.canvas->Pen, pen);
}

// The levels fall to about -1000 dB, so most values lie far outside the -60..0 dB window, and the
// rows must still stay within the clip limits. Exactly two lines per column means no column is
// skipped or drawn twice.
TEST(DrawRefTrace, MillionPointsMakeTwoStrokesPerColumn) {
    const int width = 1920, height = 1080;
    TSurface s(width, height);
    std::mt19937 rng(3);
    std::vector<double> levels = NoisyTrace(rng, 1000000);
    TLevelArrayPoints trace(levels, 0.0, 0.0001); // 100 km
    s.Window(0, 1000000, -60000, 0);              // levels 0 .. -60 dB
    DrawRefTrace(&trace, clBlack, 0, &s.box, 10000, 1000, 0);
    std::vector<int> perColumn(width, 0);
    for (const TCanvasCall& c : s.canvas->Of(TCanvasOp::Line)) {
        ASSERT_GE(c.To.x, 0);
        ASSERT_LT(c.To.x, width);
        ASSERT_GE(c.To.y, -16384);
        ASSERT_LE(c.To.y, 16383);
        ++perColumn[size_t(c.To.x)];
    }
    for (int j = 0; j < width; ++j) EXPECT_LE(perColumn[size_t(j)], 2) << j;
    EXPECT_EQ(s.canvas->Of(TCanvasOp::Line).size(), size_t(2 * width));
}

// Over 400 seeded rounds with random sizes, windows and point kinds, DrawRefTrace must trace the
// same path as ReferenceDraw.
TEST(DrawRefTrace, MatchesTheStepByStepRule) {
    std::mt19937 rng(11);
    int compressed = 0; // rounds in which runs of empty columns were drawn as one segment
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<int> sizeD(20, 400), countD(2, 6000), kindD(0, 4);
        int width = sizeD(rng), height = sizeD(rng), count = countD(rng);
        std::vector<double> levels = NoisyTrace(rng, count);
        std::uniform_real_distribution<double> u(0, 1);
        // Every seventh round puts NaN levels at random points.
        if (round % 7 == 0) // damaged levels
            for (int k = 0; k < 20; ++k) levels[size_t(u(rng) * count)] = std::nan("");
        double spacing = 0.0001 * (0.2 + 3 * u(rng));
        // Three rounds in ten start the trace past 0.
        double start = u(rng) < 0.3 ? spacing * count * 0.3 * u(rng) : 0;
        double end = start + spacing * count;
        // The left border lies between 10% before 0 and 60% of the trace's end, and the window is
        // at least one position wide.
        int32_t xmin = TruncToInt32(10000 * (end * u(rng) * 0.7 - 0.1 * end));
        int32_t xmax = xmin + 1 + TruncToInt32(10000 * end * u(rng));
        int kind = kindD(rng);
        std::unique_ptr<TTracePoints> points;
        if (kind == 0) points = std::make_unique<TLevelArrayPoints>(levels, start, spacing);
        if (kind == 1) points = std::make_unique<TUnorderedPoints>(levels, start, spacing);
        if (kind == 2) {
            auto t = std::make_unique<TTablePoints>();
            t->levels = levels;
            for (int i = 0; i < count; ++i) // clusters that go back and forth
                t->distances.push_back(start + spacing * i * (i % 97 < 40 ? 1.0 : 1.7));
            points = std::move(t);
        }
        if (kind == 3) { // dense stretches with wide empty gaps between them
            auto t = std::make_unique<TTablePoints>();
            t->levels = levels;
            t->ascending = true;
            double d = start;
            // Every 300th point jumps 400 spacings ahead, leaving wide runs of empty columns
            // between dense stretches.
            for (int i = 0; i < count; ++i) t->distances.push_back(d += spacing * (i % 300 == 299 ? 400 : 1));
            points = std::move(t);
            // The window is limited to the trace's own extent so that the gaps fall inside it.
            xmax = xmin + 1 + TruncToInt32(10000 * (points->PointToDistance(count - 1) - start) * u(rng));
        }
        if (kind == 4) { // ascending, but the inverse of the distance axis misleads
            auto t = std::make_unique<TMisleadingPoints>();
            t->levels = levels;
            t->ascending = true;
            for (int i = 0; i < count; ++i) t->distances.push_back(start + spacing * i);
            points = std::move(t);
        }
        double offsetY = std::floor(u(rng) * 4000 - 2000);

        TSurface fast(width, height), slow(width, height);
        for (TSurface* s : {&fast, &slow}) s->Window(xmin, xmax, 0, 40000);
        DrawRefTrace(points.get(), clBlack, offsetY, &fast.box, 10000, 1000, 0);
        // ReferenceDraw keeps the canvas pen's color, so the color DrawRefTrace receives is set
        // here directly.
        slow.canvas->Pen.Color = clBlack;
        ReferenceDraw(*points, slow.box, 10000, 1000, 0, offsetY);
        // Counts rounds where DrawRefTrace used fewer calls for the same path.
        compressed += fast.canvas->Calls.size() < slow.canvas->Calls.size();
        ASSERT_EQ(PathOf(fast.canvas->Calls), PathOf(slow.canvas->Calls))
            << "round " << round << " kind " << kind << " count " << count << " width " << width;
    }
    // The merged drawing of empty columns must actually occur, not just be allowed.
    EXPECT_GT(compressed, 10);
}

// Zero, infinite, NaN and extreme spacings, missing or negative position scales, and reversed or
// empty windows must all yield a bounded number of calls with rows inside the clip limits. The
// 200000 points ensure that a walk over all of them would exceed that bound.
TEST(DrawRefTrace, DegenerateAxesEndQuickly) {
    std::vector<double> levels(200000, -5.0);
    struct TCase {
        double start, spacing, positionScale;
        int32_t xmin, xmax;
    } cases[] = {
        {0, 0, 10000, 0, 1000},                                       // all points at one place
        {0, std::numeric_limits<double>::infinity(), 10000, 0, 1000}, // a zero group index
        {0, std::nan(""), 10000, 0, 1000},
        {0, 1e300, 10000, 0, 1000}, // an enormous spacing
        {0, 1e-300, 10000, 0, 1000},
        {0, 0.0001, 0, 0, 1000}, // no position scale
        {0, 0.0001, -10000, -1000, 0},
        {-1e12, 1e-7, 10000, INT32_MIN, INT32_MAX},
        {0, 0.0001, 10000, 1000, 0}, // window upside down
        {0, 0.0001, 10000, 5, 5},    // window of no width
    };
    for (const TCase& c : cases) {
        TLevelArrayPoints trace(levels, c.start, c.spacing);
        TSurface s(1920, 1080);
        s.Window(c.xmin, c.xmax, 0, 60000);
        s.box.XBorderMin = c.xmin; // SetValueRect may have moved it
        s.box.XBorderMax = c.xmax;
        DrawRefTrace(&trace, clBlack, 0, &s.box, c.positionScale, 1000, 0);
        // The bound is three calls per column plus two.
        EXPECT_LE(s.canvas->Calls.size(), size_t(3 * 1920 + 2)) << c.spacing << " " << c.positionScale;
        for (const TCanvasCall& call : s.canvas->Of(TCanvasOp::Line)) {
            EXPECT_GE(call.To.y, -16384);
            EXPECT_LE(call.To.y, 16383);
        }
    }
}
