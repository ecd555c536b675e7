// The library's trace mathematics: closed forms, means and fits on exact traces, the noise
// floor and start slope estimates, small reflectances and the adaptive smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/math/SorFilter.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/TraceMath.h"
#include "model/SorAxes.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

// A trace of the given levels, ten time units between points.
TSorData& LevelTrace(TSorData& trace, const std::vector<double>& levels, TLevelTraceOptions o = {}) {
    BuildLevelTrace(levels, trace, o);
    return trace;
}

} // namespace

TEST(AutoMath, PeakHeightOfReflectanceAndBack) {
    EXPECT_NEAR(PeakHeightOfReflectance(-40, 1000, -80), 5.20696, 1e-5);
    struct Case {
        double reflectance, pulse, bc;
    } cases[] = {{-40, 1000, -80}, {-14, 10, -81}, {-55, 100, -79.5}, {-65, 20000, -82}, {-30, 3, -75}};
    for (const Case& c : cases) {
        double h = PeakHeightOfReflectance(c.reflectance, c.pulse, c.bc);
        EXPECT_GT(h, 0);
        EXPECT_NEAR(ReflectanceFromHeight(h, c.pulse, c.bc), c.reflectance, 1e-9) << c.reflectance;
    }
    // No pulse: no peak, and no reflectance beyond the backscatter coefficient.
    EXPECT_EQ(PeakHeightOfReflectance(-40, 0, -80), 0);
    EXPECT_EQ(ReflectanceFromHeight(3, 0, -80), -80);
    // A flat trace gives a very low reflectance rather than minus infinity.
    EXPECT_NEAR(ReflectanceFromHeight(0, 1000, -80), 10 * std::log10((std::pow(10.0, 0.0002) - 1) * 1000) - 80, 1e-9);
}

TEST(AutoMath, PulseLength) {
    // c w / 2n with c = 299792.5 km/s.
    EXPECT_NEAR(PulseLengthKm(1000, 1.5), 299792.5 * 1000e-9 / 3, 1e-12);
    EXPECT_NEAR(PulseLengthKm(10, 1.4682), 299792.5 * 10e-9 / (2 * 1.4682), 1e-12);
}

TEST(AutoMath, AverageLevel) {
    TSorData trace;
    TLevelTraceOptions o;
    o.MinLevel = -20;
    TAutoTrace t(&LevelTrace(trace, {-10, -11, -12, -13, -30}, o));
    ASSERT_TRUE(t.IsAttached());
    EXPECT_EQ(AverageLevel(t, 0, 0, 0), 0);
    EXPECT_EQ(AverageLevel(t, 1, -3, 1), 0);
    EXPECT_NEAR(AverageLevel(t, 0, 4, 0), -11.5, 1e-12);
    EXPECT_NEAR(AverageLevel(t, 2, 1, 1), -12, 1e-9);
    // Linear: the mean power.
    double p = (std::pow(10.0, -2.0) + std::pow(10.0, -2.2)) / 2;
    EXPECT_NEAR(AverageLevel(t, 0, 2, 1), 5 * std::log10(p), 1e-9);
    // Levels below the minimum level are stretched (by 1 here: unchanged).
    EXPECT_NEAR(AverageLevel(t, 4, 1, 0), -30, 1e-12);
    // Points outside the data read -65.5; a window far beyond the data costs no time.
    EXPECT_NEAR(AverageLevel(t, -1, 2, 0), (-65.5 - 10) / 2, 1e-12);
    EXPECT_NEAR(AverageLevel(t, 1000, int64_t(1) << 40, 0), -65.5, 1e-9);
}

TEST(AutoMath, LeastSquaresAndFits) {
    TSorData trace;
    TAutoTrace t(&LevelTrace(trace, {-10, -11, -12, -13, -14, -15}));
    double slope = 0, intercept = 0;
    LeastSquaresLine(t, 0, 20, &slope, &intercept);
    EXPECT_NEAR(slope, -0.1, 1e-12);
    EXPECT_NEAR(intercept, -10, 1e-12);
    // A single point; times in the wrong order.
    LeastSquaresLine(t, 30, 30, &slope, &intercept);
    EXPECT_EQ(slope, 0);
    EXPECT_NEAR(intercept, -13, 1e-12);
    LeastSquaresLine(t, 20, 0, &slope, &intercept);
    EXPECT_EQ(slope, 1.0);
    EXPECT_EQ(intercept, 0.0);

    double y1 = 0, y2 = 0;
    FitSection(t, 10, 40, &y1, &y2);
    EXPECT_NEAR(y1, -11, 1e-12);
    EXPECT_NEAR(y2, -14, 1e-12);
    FitSection(&trace, 10, 40, &y1, &y2);
    EXPECT_NEAR(y2, -14, 1e-12);

    // Two points apart: nothing computed, nothing written.
    double rms = 7, a = 7, b = 7;
    EXPECT_EQ(FitSectionRms(t, 1, 3, &rms, &a, &b), 0);
    EXPECT_EQ(rms, 7);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(FitSectionRms(t, 1, 7, &rms, &a, &b), 0); // beyond the point count
    EXPECT_EQ(FitSectionRms(t, -1, 4, &rms, &a, &b), 0);
    ASSERT_EQ(FitSectionRms(t, 1, 5, &rms, &a, &b), 1);
    EXPECT_NEAR(rms, 0, 1e-12);
    EXPECT_NEAR(a, -11, 1e-12);
    EXPECT_NEAR(b, -15, 1e-12);
    // The last point may close the fit: the line never takes the level beyond the data.
    ASSERT_EQ(FitSectionRms(t, 2, 6, &rms, &a, &b), 1);
    EXPECT_NEAR(a, -12, 1e-12);
    EXPECT_NEAR(rms, 0, 1e-12);
}

// A section that begins just after a reflection: the time of its first point, truncated, lies
// before that point, and the fit must not take the reflection's last point with it.
TEST(AutoMath, LineOfAStretchStartsAtItsFirstPoint) {
    std::vector<double> levels(40, -20.0);
    for (int i = 5; i < 10; ++i) levels[size_t(i)] = -5;
    TLevelTraceOptions o;
    o.SampleTime = 1.2345;
    TSorData trace;
    BuildLevelTrace(levels, trace, o);
    TAutoTrace t(&trace);
    const double ta = std::trunc(t.PointToTime(10));
    ASSERT_LT(t.TimeToPoint(ta), 10);
    double slope = 1, intercept = 0;
    LeastSquaresLine(t, ta, t.PointToTime(39), &slope, &intercept);
    EXPECT_NEAR(slope, 0, 1e-12);
    EXPECT_NEAR(intercept, -20, 1e-9);
}

TEST(AutoMath, FitSectionRmsMeasuresScatter) {
    TSorData trace;
    TAutoTrace t(&LevelTrace(trace, {-10, -10.2, -10, -10.2, -10, -10.2, -10, -10.2}));
    double rms = 0, a = 0, b = 0;
    ASSERT_EQ(FitSectionRms(t, 0, 8, &rms, &a, &b), 1);
    EXPECT_GT(rms, 0.09);
    EXPECT_LT(rms, 0.11);
}

TEST(AutoMath, NoiseFloorEstimate) {
    // A tail of -40 dB with one higher point in the last twentieth and one in the one before.
    std::vector<double> levels(1000, -40);
    levels[990] = -33;
    levels[920] = -35;
    // The stored floor (2.4 dB less the averaging result) is used inside [-65, -5) only; the
    // 16-bit averaging result cannot hold a floor below -63.1 dB.
    struct Case {
        int snl;
        double expected;
        bool measured;
    } cases[] = {{32400, -30, false}, {7400, -5, true}, {4400, -35, true}, {0, -35, true}, {65535, -63.135, false}};
    for (const Case& c : cases) {
        TSorData trace;
        TLevelTraceOptions o;
        o.MinLevel = -60;
        BuildLevelTrace(levels, trace, o);
        trace.QZVParams->SNL = uint16_t(c.snl);
        trace.FxdParams->NF = 12345;
        TAutoTrace t(&trace);
        double nf = EstimateNoiseFloor(t);
        if (c.measured) {
            EXPECT_NEAR(nf, -35, 1e-9) << c.snl;
            EXPECT_EQ(trace.FxdParams->NF, 35000);
        } else {
            EXPECT_NEAR(nf, c.expected, 1e-9) << c.snl;
            EXPECT_EQ(trace.FxdParams->NF, 12345);
        }
    }
}

TEST(AutoMath, StartSlopeFromStoredBandwidths) {
    TSorData trace;
    BuildLevelTrace(std::vector<double>(100, -10), trace);
    trace.QZVParams->MM[0].BWU1 = 4;
    trace.QZVParams->MM[0].BWU2 = 4;
    TAutoTrace t(&trace);
    EXPECT_NEAR(EstimateStartSlope(t), 2.0 / t.DistanceToTime(1.0), 1e-15);
    trace.QZVParams->MM[0].BWU2 = 0;
    t.Reload();
    EXPECT_NEAR(EstimateStartSlope(t), 4.0 / t.DistanceToTime(1.0), 1e-15);
}

TEST(AutoMath, StartSlopeMeasuredOnTheLaunchEdge) {
    // No stored bandwidth: the fall of the launch pulse's edge is measured (5 dB per metre).
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace("length=5 noise=none bandwidth=0 edge=5000 front=-35", trace));
    TAutoTrace t(&trace);
    double perKm = EstimateStartSlope(t) * t.DistanceToTime(1.0);
    EXPECT_GT(perKm, 2500);
    EXPECT_LT(perKm, 20000);
    // A trace that shows no fall at all gives no estimate (1000 dB/km), as does a wide pulse: a
    // fall no steeper than fibre is not the launch's (it gave 0 once, and the detection then
    // refused the trace).
    TSorData flat;
    BuildLevelTrace(std::vector<double>(500, -5), flat);
    TAutoTrace f(&flat);
    EXPECT_NEAR(EstimateStartSlope(f) * f.DistanceToTime(1.0), 1000, 1e-9);
    TLevelTraceOptions wide;
    wide.PulseNs = 5000;
    BuildLevelTrace(std::vector<double>(500, -5), flat, wide);
    f.Attach(&flat);
    EXPECT_NEAR(EstimateStartSlope(f) * f.DistanceToTime(1.0), 1000, 1e-9);
}

TEST(AutoMath, SmallReflectance) {
    // A pulse of one point: no estimate.
    TSorData trace;
    TLevelTraceOptions o;
    o.SampleTime = 50; // the pulse of 10 ns is 50 time units
    BuildLevelTrace(std::vector<double>(50, -10), trace, o);
    TAutoTrace t(&trace);
    EXPECT_EQ(SmallReflectance(t, 5, -10, 20, -10.1, 0.05), 0);
    // Ten points per pulse, a bump of 0.2 dB over the first pulse after a.
    o.SampleTime = 5;
    std::vector<double> levels(60, -10);
    for (int k = 11; k < 20; ++k) levels[size_t(k)] = -9.8;
    BuildLevelTrace(levels, trace, o);
    t.Attach(&trace);
    double r = SmallReflectance(t, 10, -10, 40, -10, 0);
    EXPECT_NEAR(r, EventReflectance(t, t.PointToTime(10), 0.2), 1e-9);
    EXPECT_LT(r, -40);
    EXPECT_EQ(SmallReflectance(t, 40, -10, 40, -10, 0), 0); // a >= b
}

TEST(AutoMath, SmoothAdaptiveQuietensTheNoiseAndKeepsTheLevel) {
    // Fibre 7 dB above the noise floor at 14 .. 16 km: 0.06 dB of noise about its line.
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace("pulse=1000 spacing=2 length=20 noise=-22 att=0.35 end=18 seed=7", trace));
    trace.QZVParams->SetFLevel(2.0, 0);
    TAutoTrace before(&trace);
    const int64_t a = before.PointOf(14.0), b = before.PointOf(16.0);
    double rms0 = 0, y0 = 0, y0end = 0;
    ASSERT_EQ(FitSectionRms(before, a, b, &rms0, &y0, &y0end), 1);
    EXPECT_GT(rms0, 0.02);

    automat::TSorFilter(&trace).SmoothAdaptive();
    TAutoTrace after(&trace);
    double rms1 = 0, y1 = 0, y1end = 0;
    ASSERT_EQ(FitSectionRms(after, a, b, &rms1, &y1, &y1end), 1);
    EXPECT_LT(rms1, 0.5 * rms0);
    EXPECT_NEAR(y1, y0, 0.05);
    EXPECT_NEAR(y1end, y0end, 0.05);
    // The smoothing wrote the data points themselves.
    int changed = 0;
    for (int64_t i = a; i < b; ++i) changed += trace.DataPts->GetValue(int32_t(i)) != before.Level(i);
    EXPECT_GT(changed, (b - a) / 2);
}

TEST(AutoMath, SmoothAdaptiveIsTheProgramsSmoothing) {
    // With the noise floor stored in the trace both estimates take it: the points come out the
    // same as the program's adaptive smoothing gives them, at every strength, and a strength that
    // is not positive leaves every point as it was.
    for (double strength : {2.0, 0.5, -1.0}) {
        TSorData mine, program;
        ASSERT_TRUE(BuildSynthTrace("pulse=1000 spacing=2 length=20 noise=-22 att=0.35 end=18 seed=7", mine));
        mine.QZVParams->SetFLevel(strength, 0);
        program.Assign(mine);
        automat::TSorFilter(&mine).SmoothAdaptive();
        ::TSorFilter(&program).SmoothAdaptive(nullptr);
        TSorData original;
        ASSERT_TRUE(BuildSynthTrace("pulse=1000 spacing=2 length=20 noise=-22 att=0.35 end=18 seed=7", original));
        int differ = 0, changed = 0;
        for (int32_t i = 0; i < mine.DataPts->TNDP; ++i) {
            differ += mine.DataPts->GetValue(i) != program.DataPts->GetValue(i);
            changed += mine.DataPts->GetValue(i) != original.DataPts->GetValue(i);
        }
        EXPECT_EQ(differ, 0) << strength;
        if (strength < 0)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, 0) << strength;
    }
}
