#include "analysis/math/Estimators.h"

#include <gtest/gtest.h>

#include "analysis/math/EventMath.h"
#include "analysis/TraceBuilder.h"

TEST(NoiseFloor, StoredValueInsideTheRangeIsReturnedAsIs) {
    auto s = TTraceBuilder().Flat(1000, -50).Build();
    s->QZVParams->SNL = 32400; // noise level 32.4 dB: noise floor 2.4 - 32.4 = -30 dB
    s->FxdParams->NF = 1234;
    EXPECT_NEAR(EstimateNoiseFloor(s.get()), -30, 1e-9);
    EXPECT_EQ(s->FxdParams->NF, 1234);
}

TEST(NoiseFloor, TailWindows) {
    // The tail of a 1000-point trace: h is the highest level of points 800..899, g of 900..949,
    // e of 950..999.
    struct Case {
        double e, g, h, expected;
    } cases[] = {
        {-40, -40.5, -41, -40},   // e highest, close to g
        {-38, -40.5, -41, -40.5}, // a reflection in the last 5 %: g
        {-41, -40.5, -42, -40.5}, // g highest, close to e
        {-42, -40, -45, -42},     // g highest, far above e: e
        {-41, -43, -40.5, -40.5}, // h highest, close to e
        {-43, -44, -40, -43},     // h highest, far above e: e
    };
    for (const Case& k : cases) {
        for (uint16_t snl : {uint16_t(0), uint16_t(4400)}) { // stored noise floor 2.4 dB or -2 dB
            auto s = TTraceBuilder().Flat(1000, -50).Level(970, k.e).Level(920, k.g).Level(850, k.h).Build();
            s->QZVParams->SNL = snl;
            EXPECT_DOUBLE_EQ(EstimateNoiseFloor(s.get()), k.expected) << k.e << " " << k.g << " " << k.h;
            EXPECT_EQ(s->FxdParams->NF, uint16_t(-k.expected * 1000)) << k.e;
        }
    }
}

TEST(StartSlope, FromTheMeasurementModeRecord) {
    auto s = TTraceBuilder().Flat(100, -20).Build();
    s->QZVParams->MM[0].BWU1 = 4;
    s->QZVParams->MM[0].BWU2 = 4;
    // 2 dB/km, without looking at the data.
    EXPECT_DOUBLE_EQ(EstimateStartSlope(s.get()), 2 / s->DistanceToTime(1.0));
    s->QZVParams->MM[0].BWU2 = 0;
    EXPECT_DOUBLE_EQ(EstimateStartSlope(s.get()), 4 / s->DistanceToTime(1.0));
    // A sum of inverses of 0 gives no value: the estimate comes from the data.
    s->QZVParams->MM[0].BWU1 = -4;
    s->QZVParams->MM[0].BWU2 = 4;
    EXPECT_TRUE(std::isfinite(EstimateStartSlope(s.get())));
}

TEST(StartSlope, FromTheFibreAfterTheFrontReflection) {
    // Points 1000 time units (about 20 m) apart: a front reflection, then fibre of 0.35 dB/km
    // from -5 dB until it has fallen below -9.8 dB.
    const double perPoint = 0.35 * 1000 * 299792.5 / 1.468 * 1e-10;
    auto s = TTraceBuilder().Segment(1000, 1000).Flat(2, -2).Fibre(998, -5, perPoint).Build();
    double g = EstimateStartSlope(s.get());
    EXPECT_NEAR(g * s->DistanceToTime(1.0), 0.35, 0.005);
}

TEST(StartSlope, NoUsableRise) {
    // The start lies after the pulse: 1000 dB/km.
    auto s = TTraceBuilder().Flat(100, -20).Build();
    s->FxdParams->AO = 100;
    EXPECT_DOUBLE_EQ(EstimateStartSlope(s.get()), 1000 / s->DistanceToTime(1.0));
    // A very long pulse gives e < 3 dB: 1000 dB/km.
    s->FxdParams->AO = 0;
    s->FxdParams->PWU[0] = 20000;
    s->FxdParams->SetTPW(1);
    s->FxdParams->PWU[0] = 20000;
    s->FxdParams->DS[0] = 10000;
    s->FxdParams->NPPW[0] = 100;
    EXPECT_DOUBLE_EQ(EstimateStartSlope(s.get()), 1000 / s->DistanceToTime(1.0));
}

TEST(RiseSearch, FindRiseStart) {
    auto s = TTraceBuilder().Flat(1000, -20).Peak(500, 5, -2).Build();
    EXPECT_EQ(FindRiseStart(s.get(), 480, 502), 498);
    EXPECT_EQ(FindRiseStart(s.get(), 502, 480), 502); // level(a) above level(b): a
    auto ramp = TTraceBuilder().Flat(100, -20).Fibre(10, -20, -1).Flat(10, -10).Build();
    int32_t r = FindRiseStart(ramp.get(), 50, 115);
    EXPECT_GE(r, 98);
    EXPECT_LE(r, 101);
}

TEST(RiseSearch, WalkBackToRiseStart) {
    auto s = TTraceBuilder().Flat(100, -20).Build();
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 10, 20, 0.1), 20); // a < b
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 21, 20, 0.1), 21);
    // Beyond the data every level is equal: a positive threshold stops at once, a zero one
    // walks through them as if from the end of the data.
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 2000000000, 50, 0.1), 2000000000);
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 2000000000, 50, 0.0), WalkBackToRiseStart(s.get(), 102, 50, 0.0));
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 2000000000, 50, -1.0), WalkBackToRiseStart(s.get(), 102, 50, -1.0));
    EXPECT_EQ(WalkBackToRiseStart(s.get(), 2000000000, 1999999990, 0.0), 1999999991);
}

TEST(RiseSearch, FarBeforeTheDataStaysFast) {
    // A point two billion before the data (a damaged segment length maps a marker there). Every
    // level before the data is the same, so the walk ends where walking them one by one would.
    auto floor = TTraceBuilder().Flat(100, -65.5).Build();
    const int32_t farBefore = -2000000000;
    EXPECT_EQ(FindRiseStart(floor.get(), farBefore, 50), farBefore + 1);
    EXPECT_EQ(WalkBackToRiseStart(floor.get(), -5, farBefore, -1.0), farBefore + 1);
    EXPECT_EQ(WalkBackToRiseStart(floor.get(), -5, farBefore, 0.1), -5);
    EXPECT_EQ(WalkBackToRiseStart(floor.get(), -5, -1000, 0.0), -999); // the same walk, short
    // A walk from a trace above the floor still stops at the edge of the data.
    auto fibre = TTraceBuilder().Flat(100, -20).Build();
    EXPECT_EQ(WalkBackToRiseStart(fibre.get(), 50, farBefore, 0.0), -2);
}

TEST(LevelSearch, FirstAndPreviousBelow) {
    auto s = TTraceBuilder().Flat(50, -20).Flat(50, -30).Build();
    EXPECT_EQ(FindFirstBelow(s.get(), 0, -25), 50);
    EXPECT_EQ(FindFirstBelow(s.get(), 99, -40), 100); // never below: the point count
    EXPECT_EQ(FindFirstBelow(s.get(), -5, -60), -5);  // before the data the level is -65.5
    EXPECT_EQ(FindFirstBelow(s.get(), -5, -70), 100);
    EXPECT_EQ(FindPrevBelow(s.get(), 99, -25), 99);
    EXPECT_EQ(FindPrevBelow(s.get(), 49, -25), -1); // none at or before n
    EXPECT_EQ(FindPrevBelow(s.get(), 1000000000, -60), 1000000000);
    EXPECT_EQ(FindPrevBelow(s.get(), 1000000000, -70), -1);
    // The out-of-range level -65.5 is not below -65.52: the search walks back into the data.
    auto deep = TTraceBuilder().Flat(10, -65.53).Flat(10, -20).Build();
    EXPECT_EQ(FindPrevBelow(deep.get(), 1000000000, -65.52), 9);
}

TEST(LevelSearch, SteepestSlope) {
    auto s = TTraceBuilder().Segment(100, 10).Flat(30, -20).Level(12, -20.3).Step(13, 0.5).Build();
    int32_t start = -1;
    // Empty range: 0 and start = from.
    EXPECT_EQ(FindSteepestSlope(s.get(), 40, 40, 1, &start), 0);
    EXPECT_EQ(start, 40);
    double km = s->PointToDistance(6) - s->PointToDistance(5);
    EXPECT_DOUBLE_EQ(FindSteepestSlope(s.get(), 5, 20, 1, &start), (-20 + 20.3) / km);
    EXPECT_EQ(start, 11);
    EXPECT_DOUBLE_EQ(FindSteepestSlope(s.get(), 5, 20, 2, &start),
                     0.5 / (s->PointToDistance(7) - s->PointToDistance(5)));
    EXPECT_EQ(start, 11);
    // No distance between points (a spacing of 0): no slope.
    s->FxdParams->DS[0] = 0;
    EXPECT_EQ(FindSteepestSlope(s.get(), 5, 20, 1, &start), 0);
}
