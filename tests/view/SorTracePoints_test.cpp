// The points of a SOR trace as the drawing reads them, and the drawing of a held trace.
#include <gtest/gtest.h>

#include <vector>

#include "app/Ref.h"
#include "support/SorFixtures.h"
#include "view/RecordingCanvas.h"
#include "view/Refdraw.h"

namespace {

// A trace whose points lie in three sets: a normal one, one with scale factor 0, and one that
// holds fewer raw values than it claims; and more points in the total than the sets hold.
void OddSets(TSorData& t) {
    sorfix::FillPoints(t, 100);
    TSorBlockDataPoints& pts = *t.DataPts;
    TSorBlockDataPoints1SF* zero = pts.AddSet(10, 0);
    for (auto& v : zero->DSF) v = 1234;
    TSorBlockDataPoints1SF* shortSet = pts.AddSet(10, 500);
    for (auto& v : shortSet->DSF) v = 2000;
    shortSet->DSF.resize(4);
    pts.TNDP += 5;
}

// Calls of the plain per-point reading, for comparison.
class TPerPoint : public TTracePoints {
public:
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
    for (auto [first, count] : {std::pair{-7, 20}, std::pair{0, 125}, std::pair{95, 40}, std::pair{118, 3},
                                std::pair{200, 4}, std::pair{3, 0}}) {
        std::vector<double> bulk(size_t(count) + 1, 99.0);
        points.GetLevels(first, count, bulk.data());
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(bulk[size_t(k)], t.GetLevel(first + k)) << first << "+" << k;
        EXPECT_EQ(bulk[size_t(count)], 99.0); // nothing written past the end
    }
    EXPECT_TRUE(points.DistancesAscending());
    t.FxdParams->DS[0] = -5;
    EXPECT_FALSE(points.DistancesAscending());
    t.FxdParams->DS[0] = 5;
    t.FxdParams->GI = 0;
    EXPECT_FALSE(points.DistancesAscending());
}

TEST(TSorTracePoints, DrawingAHeldTraceMatchesThePointByPointDrawing) {
    for (int32_t count : {150, 20000}) {
        TRef ref;
        sorfix::FillPoints(*ref.SorData, count);
        ref.SorData->ResetLevels();
        ref.Color = 0x123456;
        ref.OffsetY = 250;
        TMarkersBox a(5), b(5);
        auto* ca = AttachCanvas<TRecordingCanvas>(a, 300, 200);
        auto* cb = AttachCanvas<TRecordingCanvas>(b, 300, 200);
        for (TMarkersBox* box : {&a, &b}) {
            box->SetValueRect(Rect(0, 0, TruncToInt32(ref.SorData->GetEndDistance() * 10000), 40000));
            box->SetBorderRect(box->GetValueRect());
        }
        DrawRefTrace(&ref, &a, 10000, 1000, 0);
        TPerPoint plain(ref.SorData);
        DrawRefTrace(&plain, ref.Color, ref.OffsetY, &b, 10000, 1000, 0);
        ASSERT_GT(ca->Calls.size(), 100u);
        ASSERT_EQ(ca->Calls.size(), cb->Calls.size());
        for (size_t k = 0; k < ca->Calls.size(); ++k) {
            ASSERT_EQ(ca->Calls[k].To, cb->Calls[k].To) << count << " call " << k;
            ASSERT_EQ(ca->Calls[k].Pen, cb->Calls[k].Pen);
        }
    }
    // Nothing for a trace without points or a null one.
    TRef empty;
    TMarkersBox box(5);
    auto* canvas = AttachCanvas<TRecordingCanvas>(box, 300, 200);
    DrawRefTrace(&empty, &box, 10000, 1000, 0);
    DrawRefTrace(static_cast<const TRef*>(nullptr), &box, 10000, 1000, 0);
    EXPECT_EQ(canvas->Calls.size(), 0u);
}
