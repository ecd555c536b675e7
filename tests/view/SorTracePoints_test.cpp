// The points of a SOR trace as the drawing reads them, and the drawing of a held trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/Ref.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "view/RecordingCanvas.h"
#include "view/Refdraw.h"
#include "view/Refoview.h"

namespace {

// A trace whose points lie in three sets: a normal one, one with scale factor 0, and one that
// holds fewer raw values than it claims; and more points in the total than the sets hold.
void OddSets(TSorData& t) {
    // 100 ordinary points, then a set of 10 with scale factor 0 and a set of 10 with factor 500,
    // plus 5 more in the total: 100 + 10 + 10 + 5 = 125, the count the bulk test expects.
    sorfix::FillPoints(t, 100);
    TSorBlockDataPoints& pts = *t.DataPts;
    TSorBlockDataPoints1SF* zero = pts.AddSet(10, 0);
    for (auto& v : zero->DSF) v = 1234;
    TSorBlockDataPoints1SF* shortSet = pts.AddSet(10, 500);
    for (auto& v : shortSet->DSF) v = 2000;
    // Cut back after filling, the set still claims 10 points but holds 4 raw values, so 6 of its
    // points have no raw value behind them.
    shortSet->DSF.resize(4);
    // The total now counts 5 points that no set holds.
    pts.TNDP += 5;
}

// Calls of the plain per-point reading, for comparison.
class TPerPoint : public TTracePoints {
public:
    // d is borrowed and never freed, so the trace must outlive this reader; each query goes to
    // TSorData one point at a time, which makes it the reference drawing for the bulk one.
    explicit TPerPoint(const TSorData* d) : d(d) {}
    int32_t GetPointCount() const override { return d->GetPointCount(); }
    double GetLevel(int32_t i) const override { return d->GetLevel(i); }
    double PointToDistance(int32_t i) const override { return d->PointToDistance(i); }
    double DistanceToPoint(double x) const override { return d->DistanceToPoint(x); }
    double GetStartDistance() const override { return d->GetStartDistance(); }

private:
    const TSorData* d;
};

} // namespace

TEST(TSorTracePoints, BulkLevelsMatchTheTrace) {
    TSorData t;
    OddSets(t);
    TSorTracePoints points(&t);
    ASSERT_EQ(points.GetPointCount(), 125);
    // The ranges start before 0, run past the end (95 + 40 > 125), start beyond it (200), or are
    // empty; every level read in bulk must equal GetLevel for the same index, even outside the
    // points.
    for (auto [first, count] : {std::pair{-7, 20}, std::pair{0, 125}, std::pair{95, 40}, std::pair{118, 3},
                                std::pair{200, 4}, std::pair{3, 0}}) {
        // One extra slot, primed with 99, catches any write past count.
        std::vector<double> bulk(size_t(count) + 1, 99.0);
        points.GetLevels(first, count, bulk.data());
        for (int k = 0; k < count; ++k) ASSERT_EQ(bulk[size_t(k)], t.GetLevel(first + k)) << first << "+" << k;
        EXPECT_EQ(bulk[size_t(count)], 99.0); // nothing written past the end
    }
    EXPECT_TRUE(points.DistancesAscending());
    // points reads t as it is now, so changing FxdParams after construction changes the answer: a
    // negative DS, or a GI of 0, withdraws the promise of ascending distances.
    t.FxdParams->DS[0] = -5;
    EXPECT_FALSE(points.DistancesAscending());
    t.FxdParams->DS[0] = 5;
    t.FxdParams->GI = 0;
    EXPECT_FALSE(points.DistancesAscending());
}

TEST(TSorTracePoints, ColumnExtremesFromTheRawValues) {
    TSorData fine, odd;
    sorfix::FillPoints(fine, 5000);
    OddSets(odd);
    for (TSorData* t : {&fine, &odd}) {
        TSorTracePoints points(t);
        const int32_t count = points.GetPointCount();
        // Scales of both signs, and one so small that neighbouring levels give equal values.
        for (double scale : {1000.0, -1000.0, 1e-322, -7.0}) {
            for (int32_t first = 1; first < count; first += 37) {
                for (int32_t last : {first, first + 1, first + 9, first + 300, count}) {
                    last = std::min(last, count);
                    // The reference search starts with point first - 1 as both extremes and
                    // replaces one only on a strict improvement, so ties keep the earlier point.
                    int32_t lo = first - 1, hi = first - 1;
                    double vlo = scale * t->GetLevel(lo), vhi = vlo;
                    int32_t rlo = lo, rhi = hi;
                    double rvlo = vlo, rvhi = vhi;
                    for (int32_t i = first; i < last; ++i) {
                        const double v = scale * t->GetLevel(i);
                        if (v < rvlo) {
                            rlo = i;
                            rvlo = v;
                        } else if (v > rvhi) {
                            rhi = i;
                            rvhi = v;
                        }
                    }
                    // ExtendExtremes must find the same indices and scaled values, ties included,
                    // since last was clamped to count above.
                    ASSERT_TRUE(points.ExtendExtremes(first, last, scale, lo, hi, vlo, vhi));
                    ASSERT_EQ(lo, rlo) << scale << " " << first << ".." << last;
                    ASSERT_EQ(hi, rhi) << scale << " " << first << ".." << last;
                    ASSERT_EQ(vlo, rvlo);
                    ASSERT_EQ(vhi, rvhi);
                }
            }
        }
        int32_t lo = 0, hi = 0;
        double vlo = 0, vhi = 0;
        // A scale of 0 is refused with false.
        EXPECT_FALSE(points.ExtendExtremes(1, 5, 0.0, lo, hi, vlo, vhi));
    }
}

TEST(TSorTracePoints, DrawingAHeldTraceMatchesThePointByPointDrawing) {
    struct TCase {
        int32_t count; // 0: the trace of odd sets
        int width;
        double valueScale;
    };
    // Sparse and dense; odd sets; levels upside down; a scale so small that neighbouring levels
    // give equal values (the first of equal values must win).
    for (const TCase& c : {TCase{150, 300, 1000}, TCase{20000, 300, 1000}, TCase{0, 30, 1000}, TCase{20000, 300, -1000},
                           TCase{0, 20, -3}, TCase{20000, 97, 1e-322}}) {
        TRef ref;
        if (c.count)
            sorfix::FillPoints(*ref.SorData, c.count);
        else
            OddSets(*ref.SorData);
        ref.SorData->ResetLevels();
        ref.Color = 0x123456;
        // One drawing reads the colour and the offset from ref, the other takes them as arguments,
        // so both get the same values.
        ref.OffsetY = 250;
        TMarkersBox a(5), b(5);
        auto* ca = AttachCanvas<TRecordingCanvas>(a, c.width, 200);
        auto* cb = AttachCanvas<TRecordingCanvas>(b, c.width, 200);
        for (TMarkersBox* box : {&a, &b}) {
            // Both boxes cover the whole trace in distance and -80000..80000 in value, with the
            // border rect equal to the value rect.
            box->SetValueRect(Rect(0, -80000, TruncToInt32(ref.SorData->GetEndDistance() * 10000), 80000));
            box->SetBorderRect(box->GetValueRect());
        }
        DrawRefTrace(&ref, &a, 10000, c.valueScale, 0);
        TPerPoint plain(ref.SorData);
        // The held trace and the per-point reader must give the same calls in the same order, with
        // equal end points and pens.
        DrawRefTrace(&plain, ref.Color, ref.OffsetY, &b, 10000, c.valueScale, 0);
        // More than 10 calls keeps the comparison from passing when both draw nothing.
        ASSERT_GT(ca->Calls.size(), 10u);
        ASSERT_EQ(ca->Calls.size(), cb->Calls.size()) << c.count << " " << c.valueScale;
        for (size_t k = 0; k < ca->Calls.size(); ++k) {
            ASSERT_EQ(ca->Calls[k].To, cb->Calls[k].To) << c.count << " " << c.valueScale << " call " << k;
            ASSERT_EQ(ca->Calls[k].Pen, cb->Calls[k].Pen);
        }
    }
    // Nothing for a trace without points or a null one.
    TRef empty;
    TMarkersBox box(5);
    auto* canvas = AttachCanvas<TRecordingCanvas>(box, 300, 200);
    DrawRefTrace(&empty, &box, 10000, 1000, 0);
    // The cast selects the TRef overload for the null argument.
    DrawRefTrace(static_cast<const TRef*>(nullptr), &box, 10000, 1000, 0);
    EXPECT_EQ(canvas->Calls.size(), 0u);
}

// The sample traces of other makers: the drawing through the sets matches the point-by-point
// drawing, and the thumbnail stays inside its rectangle.
TEST(TSorTracePoints, SampleTraces) {
    VANTREL_REQUIRE_SAMPLES();
    for (const std::string& path : SampleTraceFiles()) {
        TRef ref(path.c_str());
        TSorFile f(path.c_str(), "rb");
        ref.SorData->Read(&f);
        ASSERT_EQ(f.status, sfOk) << path;
        TMarkersBox a(5), b(5);
        auto* ca = AttachCanvas<TRecordingCanvas>(a, 1000, 400);
        auto* cb = AttachCanvas<TRecordingCanvas>(b, 1000, 400);
        // The value range runs from 66000 below the negated lowest level up to 1000.
        const TRect values = Rect(TruncToInt32(ref.SorData->GetStartDistance() * 10000),
                                  TruncToInt32(ref.SorData->GetMinLevel() * -1000) - 66000,
                                  TruncToInt32(ref.SorData->GetEndDistance() * 10000), 1000);
        for (TMarkersBox* box : {&a, &b}) {
            box->SetValueRect(values);
            box->SetBorderRect(values);
        }
        DrawRefTrace(&ref, &a, 10000, 1000, 0);
        TPerPoint plain(ref.SorData);
        DrawRefTrace(&plain, ref.Color, ref.OffsetY, &b, 10000, 1000, 0);
        ASSERT_GT(ca->Calls.size(), 500u) << path;
        ASSERT_EQ(ca->Calls.size(), cb->Calls.size()) << path;
        for (size_t k = 0; k < ca->Calls.size(); ++k) ASSERT_EQ(ca->Calls[k].To, cb->Calls[k].To) << path << " " << k;

        // Every stroke of the thumbnail must stay within columns 0..299, and within rows -1..101,
        // one row beyond each edge.
        TRecordingCanvas thumb(300, 100);
        TRefOverview view;
        view.SetCanvas(&thumb, Rect(0, 0, 300, 100));
        view.DrawTrace(&ref, nullptr, nullptr, 10000, 1000, 0, true, false, true);
        view.DrawEvents(&ref, true, true);
        size_t strokes = 0;
        for (const TCanvasCall& c : thumb.Of(TCanvasOp::Line)) {
            ++strokes;
            EXPECT_GE(c.To.x, 0) << path;
            EXPECT_LT(c.To.x, 300) << path;
            EXPECT_GE(c.To.y, -1) << path;
            EXPECT_LE(c.To.y, 101) << path;
        }
        EXPECT_GE(strokes, 500u) << path;
    }
}
