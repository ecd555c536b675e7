// The analysis object at construction, its sections, its noise arithmetic and its means and searches
// over windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "automat/AutoTestAccess.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using namespace automat;

// A new analysis object has no trace: it analyses nothing and says why. Its slope limit starts
// at 20 and comes down to ten times a smaller slope, never below 1.
TEST(AutoObject, ANewObjectAnalysesNothingAndLowersItsSlopeLimitFromTwenty) {
    TAuto a;
    EXPECT_FALSE(a.DetectEvents(1));
    EXPECT_EQ(a.DetectionFault(), "no trace");
    EXPECT_EQ(Inside(a).Items().GetCount(), 0);
    Inside(a).LowerMaxSlope(2.5);
    EXPECT_EQ(Inside(a).MaxSlope(), 20.0);
    Inside(a).LowerMaxSlope(0.5);
    EXPECT_EQ(Inside(a).MaxSlope(), 5.0);
    Inside(a).LowerMaxSlope(0.01);
    EXPECT_EQ(Inside(a).MaxSlope(), 1.0);
}

TEST(AutoObject, DestroyingItLeavesTheTrace) {
    TSorData trace;
    BuildLevelTrace(std::vector<double>(50, -10), trace);
    {
        TAuto a;
        a.Trace = &trace;
        Inside(a).Items().Add(new TAutoSection);
        Inside(a).Items().Add(new TAutoSection);
    }
    EXPECT_EQ(trace.DataPts->TNDP, 50);
    EXPECT_NEAR(trace.GetLevel(10), -10, 1e-9);
}

TEST(AutoObject, SectionSlopeLengthAndLine) {
    TAutoSection s;
    s.StartDist = 2;
    s.EndDist = 2;
    s.StartLevel = -10;
    s.EndLevel = -12;
    EXPECT_EQ(s.Slope(), 0);
    s.EndDist = 12;
    EXPECT_NEAR(s.Slope(), 0.2, 1e-12);
    EXPECT_NEAR(s.Length(), 10, 1e-12);
    EXPECT_NEAR(s.LineAt(7), -11, 1e-12);
    EXPECT_NEAR(s.LineAt(0), -9.6, 1e-12);
    TAutoSection copy = s;
    EXPECT_EQ(copy.EndLevel, -12);
}

TEST(AutoNoise, ClosedForms) {
    EXPECT_NEAR(TAutoTestAccess::NoiseAtLevel(2, 1), 1.50715, 1e-5);
    // Far above the floor the noise of a mean falls with its length, never below 0.002.
    EXPECT_LT(TAutoTestAccess::NoiseAtLevel(20, 100), TAutoTestAccess::NoiseAtLevel(20, 1));
    EXPECT_EQ(TAutoTestAccess::NoiseAtLevel(200, 1), 0.002);
    EXPECT_EQ(TAutoTestAccess::NoiseAtLevel(2, 0), TAutoTestAccess::NoiseAtLevel(2, 1));

    EXPECT_NEAR(TAutoTestAccess::DbToRatioClamped(5), 10, 1e-12);
    EXPECT_EQ(TAutoTestAccess::DbToRatioClamped(100), TAutoTestAccess::DbToRatioClamped(65.535));

    // NoiseLevelAt: -5 log10(10^(0.2 h) - 1) - 2.5 log10(n) + 2; h <= 0 counts as 0.001.
    EXPECT_NEAR(TAutoTestAccess::NoiseLevelAt(5, 1), -5 * std::log10(9.0) + 2, 1e-12);
    EXPECT_NEAR(TAutoTestAccess::NoiseLevelAt(5, 100), -5 * std::log10(9.0) + 2 - 5, 1e-12);
    EXPECT_EQ(TAutoTestAccess::NoiseLevelAt(0, 1), TAutoTestAccess::NoiseLevelAt(0.001, 1));
    EXPECT_EQ(TAutoTestAccess::NoiseLevelAt(-3, 1), TAutoTestAccess::NoiseLevelAt(0.001, 1));

    // PointsForNoise is the inverse in n of NoiseLevelAt, rounded up, at most 32767.
    for (int n : {1, 4, 25, 400}) {
        double x = TAutoTestAccess::NoiseLevelAt(0.2, n);
        EXPECT_EQ(TAutoTestAccess::PointsForNoise(x, 0.2), n) << n;
    }
    EXPECT_EQ(TAutoTestAccess::PointsForNoise(-100, 0.05), 32767);
    EXPECT_EQ(TAutoTestAccess::PointsForNoise(100, 0.05), 0); // NoiseWindow raises it to its lower bound
}

TEST(AutoNoise, NoiseWindow) {
    TAuto a;
    Inside(a).NoiseFloor() = -30;
    const double h = 0.1;
    auto at = [&](int n) { return Inside(a).NoiseFloor() + TAutoTestAccess::NoiseLevelAt(h, n); }; // needs n points
    EXPECT_EQ(Inside(a).NoiseWindow(at(10), h, 1, 1000), 10);
    EXPECT_EQ(Inside(a).NoiseWindow(at(20), h, 1, 1000), 20);
    EXPECT_EQ(Inside(a).NoiseWindow(at(100), h, 1, 1000), 60); // half of the excess over 20
    EXPECT_EQ(Inside(a).NoiseWindow(at(10), h, 15, 1000), 15);
    EXPECT_EQ(Inside(a).NoiseWindow(at(100), h, 1, 40), 40);
    EXPECT_EQ(Inside(a).NoiseWindow(at(10), h, 50, 40), 40); // the upper bound wins
}

// The noise of single points is read at a level's height above its reference: the floor of the
// searches lies the noise margin (-1 dB) below the noise floor, so a level stands 1 dB higher
// above it and its points wander less. Off the fibre is a number of those noises plus a margin.
TEST(AutoNoise, PointNoiseByReferenceAndOffTheFibre) {
    TAuto a;
    Inside(a).NoiseFloor() = -30;
    ASSERT_EQ(a.TH.NoiseMargin, -1);
    const double level = -24;
    EXPECT_EQ(Inside(a).PointNoise(level), TAutoTestAccess::NoiseAtLevel(6, 1));
    EXPECT_NEAR(Inside(a).PointNoise(level, TNoiseFrom::Floor), TAutoTestAccess::NoiseAtLevel(7, 1), 1e-12);
    EXPECT_LT(Inside(a).PointNoise(level, TNoiseFrom::Floor), Inside(a).PointNoise(level));

    EXPECT_NEAR(Inside(a).OffFibre(level, kStraightFibre), 2 * Inside(a).PointNoise(level) + 0.005, 1e-15);
    EXPECT_NEAR(Inside(a).OffFibre(level, kRiseFromFibre), 3 * Inside(a).PointNoise(level) + 0.002, 1e-15);
    EXPECT_NEAR(Inside(a).OffFibre(level, kStepWalkPoint), 2 * Inside(a).PointNoise(level, TNoiseFrom::Floor), 1e-15);
}

TEST(AutoWindows, MeansSlopesAndSearches) {
    // Ten time units per point, levels falling by 0.1 dB per point from -10, a bump at 30 .. 32.
    std::vector<double> levels;
    for (int i = 0; i < 100; ++i) levels.push_back(-10 - 0.1 * i);
    levels[30] = levels[31] = levels[32] = -8;
    TSorData trace;
    BuildLevelTrace(levels, trace);
    TAuto a;
    a.Trace = &trace;
    Inside(a).SetUpDetection(); // attaches the view (the figures do not matter here)
    ASSERT_TRUE(Inside(a).View().IsAttached());

    EXPECT_NEAR(Inside(a).Average(0, 5, 0), -10.2, 1e-9);
    double m = Inside(a).Average(40, 5, 0);
    EXPECT_NEAR(Inside(a).RunningAverage(41, 5, 0, m), Inside(a).Average(41, 5, 0), 1e-9);
    double ml = Inside(a).Average(40, 5, 1);
    EXPECT_NEAR(Inside(a).RunningAverage(41, 5, 1, ml), Inside(a).Average(41, 5, 1), 1e-9);
    EXPECT_NEAR(Inside(a).WindowSlope(40, 60, 5, 0), 0.1, 1e-9);
    EXPECT_EQ(Inside(a).WindowSlope(40, 50, 5, 0), 0);

    int64_t at = -1;
    EXPECT_NEAR(Inside(a).MaxInWindow(25, 10, &at), -8, 1e-9);
    EXPECT_EQ(at, 30); // the first of equal maxima
    EXPECT_NEAR(Inside(a).MinInWindow(25, 10, &at), -13.5, 1e-9);
    EXPECT_EQ(at, 35); // the window holds i .. i + n

    Inside(a).NoiseFloor() = -40;
    EXPECT_EQ(Inside(a).FindFirstBelow(0, -12.05), 21);
    EXPECT_EQ(Inside(a).FindPrevBelow(50, -9), 50);
    EXPECT_EQ(Inside(a).FindPrevBelow(32, -12), 29);
    EXPECT_EQ(Inside(a).FindFirstBelowAverage(0, -12.05, 1), 21);
    EXPECT_EQ(Inside(a).FindFirstBelowAverage(0, -100, 1), 100);
    // An explicit floor stops the search too.
    EXPECT_EQ(Inside(a).FindFirstBelowAverage(0, -100, 1, -15.05), 51);
    // Means of 4 points: the mean tested at step i is the one of the window at i - 1.
    int64_t i = Inside(a).FindFirstBelowAverage(0, -12.05, 4);
    EXPECT_LT(Inside(a).Average(i - 1, 4, 0), -12.05);
    EXPECT_GE(Inside(a).Average(i - 2, 4, 0), -12.05);
}
