// The trace axes and levels: the worked examples of the conversions, segments, the user
// offset, interpolation, the live values of a measurement, and values from damaged files.
#include <gtest/gtest.h>

#include <cmath>

#include "model/SorAxes.h"
#include "model/SorData.h"

namespace {

// One set of points with the given levels.
void SetLevels(TSorData& t, const std::vector<double>& levels) {
    delete t.DataPts;
    t.DataPts = new TSorBlockDataPoints;
    t.DataPts->AddSet(int32_t(levels.size()), 1000);
    for (size_t i = 0; i < levels.size(); ++i) t.DataPts->SetValue(int32_t(i), levels[i]);
}

// Segments of the given point counts and spacings (in time units).
void SetSegments(TSorData& t, std::vector<std::pair<int32_t, double>> segments, int32_t ao = 0) {
    TSorBlockFixedParameters& f = *t.FxdParams;
    f.SetTPW(int(segments.size()));
    for (size_t k = 0; k < segments.size(); ++k) {
        f.NPPW[k] = segments[k].first;
        f.DS[k] = int32_t(std::lround(segments[k].second * 10000));
        f.PWU[k] = int16_t(10 * (k + 1));
    }
    f.AO = ao;
}

} // namespace

TEST(SorAxes, FreeConversions) {
    EXPECT_NEAR(TimeToDistance(100000, 1.468), 2.04218, 1e-5);
    EXPECT_NEAR(TimeToDistance(100000, 1.468), 299792.5 / 1.468 * 1e-5, 1e-12);
    EXPECT_NEAR(DistanceToTime(TimeToDistance(12345, 1.4675), 1.4675), 12345, 1e-6);
    EXPECT_EQ(ScaleByFive(3), 15);
    EXPECT_DOUBLE_EQ(ScaleByFifth(37), 7.4);
    EXPECT_NEAR(DistanceToTimeFifth(TimeToDistance(100, 1.5), 1.5), 20, 1e-9);
    EXPECT_DOUBLE_EQ(DbToRatio(5), 10);
    EXPECT_DOUBLE_EQ(RatioToDb(10), 5);
    EXPECT_EQ(RatioToDb(0), 0);
    EXPECT_EQ(RatioToDb(-1), 0);
    // A group index that is no positive number is taken as 1, so no axis becomes infinite.
    for (double n : {0.0, -1.468, double(NAN), double(INFINITY)}) {
        EXPECT_DOUBLE_EQ(TimeToDistance(1e5, n), TimeToDistance(1e5, 1.0)) << n;
        EXPECT_TRUE(std::isfinite(DistanceToTime(2.0, n))) << n;
    }
}

// One segment: AO 0, a spacing of one time unit, 1000 points; two segments of 100 points with
// spacings 1 and 2.
TEST(SorAxes, PointsAndTimes) {
    TSorData t;
    SetSegments(t, {{1000, 1.0}});
    EXPECT_DOUBLE_EQ(t.PointToTime(10), 10);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(10.5), 10.5);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(-0.1), -1);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(1000), 1000);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(2000), 1000);
    EXPECT_DOUBLE_EQ(t.PointToTime(5000), 1000);

    SetSegments(t, {{100, 1.0}, {100, 2.0}});
    EXPECT_DOUBLE_EQ(t.PointToTime(150), 200);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(200), 150);
    EXPECT_EQ(t.FxdParams->GetSegmentOfPoint(100), 1);
    EXPECT_EQ(t.FxdParams->GetSegmentOfPoint(250), 1);
    EXPECT_DOUBLE_EQ(t.GetEndTime(), 300);

    // The user offset is the launch lead: trace time = file time - UO (other makers' files count
    // their event times from the end of the lead; the sign was "+" once and put every event
    // 2 x UO away from the maker's). Distances follow the group index.
    SetSegments(t, {{1000, 1.0}}, 40);
    t.GenParams->UO = 500;
    t.FxdParams->GI = 146800;
    EXPECT_DOUBLE_EQ(t.PointToTime(0), 40 - 500);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(-460), 0);
    EXPECT_DOUBLE_EQ(t.TimeToPoint(0), 460);
    EXPECT_DOUBLE_EQ(t.PointToDistance(0), TimeToDistance(-460, 1.468));
    EXPECT_NEAR(t.DistanceToPoint(t.PointToDistance(123)), 123, 1e-9);
    EXPECT_DOUBLE_EQ(t.DistanceToTime(t.TimeToDistance(777)), 777);
}

TEST(SorAxes, StartAndEnd) {
    TSorData t;
    SetSegments(t, {{1000, 1.0}});
    // The launch lead of UO lies before trace time 0: the axis starts at a negative distance.
    t.GenParams->UO = 200;
    t.QZVParams->dOwt0 = -30;
    t.QZVParams->dOwt1 = -30;
    EXPECT_DOUBLE_EQ(t.GetStartTime(), -200); // AO 0 - 30 is clipped to 0
    EXPECT_DOUBLE_EQ(t.GetEndTime(), 1000 - 30 - 200);
    t.FxdParams->AO = 100;
    EXPECT_DOUBLE_EQ(t.GetStartTime(), 70 - 200);
    t.FxdParams->GI = 150000;
    EXPECT_DOUBLE_EQ(t.GetStartDistance(), TimeToDistance(-130, 1.5));
    EXPECT_LT(t.GetStartDistance(), 0);
    EXPECT_DOUBLE_EQ(t.GetEndDistance(), TimeToDistance(1100 - 30 - 200, 1.5));
}

// Levels: outside the data -65.5; interpolation between neighbouring points; the level look-ups
// by time and distance take trace times, as the event times and markers that call them are
// (they once read at file times and put every loss and reflectance UO away from its event).
TEST(SorAxes, Levels) {
    TSorData t;
    SetSegments(t, {{20, 1.0}});
    std::vector<double> levels(20, -5.0);
    levels[10] = -10.0;
    levels[11] = -11.0;
    SetLevels(t, levels);
    t.GenParams->UO = 1000;
    EXPECT_EQ(t.GetLevel(-1), -65.5);
    EXPECT_EQ(t.GetLevel(20), -65.5);
    EXPECT_DOUBLE_EQ(t.GetLevelAtTime(10.25 - 1000, 1), -10.25);
    EXPECT_DOUBLE_EQ(t.GetLevelAtTime(10.25 - 1000, 0), -10.0);
    EXPECT_EQ(t.GetLevelAtTime(-1003, 1), -65.5);
    EXPECT_EQ(t.GetLevelAtTime(-1003, 0), -65.5);
    EXPECT_EQ(t.GetLevelAtTime(10.25, 1), -65.5); // file time 1010.25: after the data
    EXPECT_DOUBLE_EQ(t.GetLevelAtDistance(t.TimeToDistance(10.5 - 1000), 1), -10.5);
    EXPECT_NEAR(t.GetLevelAtDistance(t.PointToDistance(11), 1), -11.0, 1e-9);

    // The highest level between two trace times and its time; the first of equal maxima.
    levels.assign(20, -9.0);
    levels[4] = -2.0;
    levels[7] = -2.0;
    levels[15] = -1.0;
    SetLevels(t, levels);
    int32_t at = -1;
    EXPECT_DOUBLE_EQ(t.FindMaxLevel(-1000, -990, &at), -2.0);
    EXPECT_EQ(at, -996);
    EXPECT_DOUBLE_EQ(t.FindMaxLevel(-1000, -984, &at), -1.0);
    EXPECT_EQ(at, -985);
    EXPECT_DOUBLE_EQ(t.FindMaxLevel(-995, -990, nullptr), -2.0);

    // The levels on the vendor's linear and normalised scales.
    t.QZVParams->MAX = 40000;
    EXPECT_DOUBLE_EQ(t.GetLinearLevel(4), t.QZVParams->LevelToLinear(-2.0, 0));
    EXPECT_DOUBLE_EQ(t.GetNormalizedLevel(4), t.QZVParams->NormalizeLevel(-2.0));
}

TEST(SorAxes, PulseWidth) {
    TSorData t;
    SetSegments(t, {{100, 1.0}, {100, 1.0}}); // PWU 10 and 20
    t.QZVParams->ATP0 = 37;
    EXPECT_DOUBLE_EQ(t.GetPulseWidthAtTime(50), 7.4);
    EXPECT_DOUBLE_EQ(t.GetPulseWidthAtTime(150), 20);
    t.FxdParams->PWU[0] = 20000;
    EXPECT_DOUBLE_EQ(t.GetPulseWidthAtTime(50), 20000);
    t.QZVParams->ATP0 = 0;
    t.FxdParams->PWU[0] = 10;
    EXPECT_DOUBLE_EQ(t.GetPulseWidthAtTime(50), 10);
    t.FxdParams->SetTPW(0);
    EXPECT_DOUBLE_EQ(t.GetPulseWidthAtTime(50), 0);
}

// The live values of a running measurement, else the blocks' values.
TEST(SorAxes, MeasurementValues) {
    TSorData t;
    SetSegments(t, {{100, 2.0}});
    t.FxdParams->GI = 146800;
    t.FxdParams->AT = 150;
    t.FxdParams->NAV = 1024;
    t.QZVParams->NASF = 4;
    SetLevels(t, std::vector<double>(100, -3.0));
    EXPECT_EQ(t.GetAveragingTime(), 150);
    EXPECT_EQ(t.GetAveragesCount(), 256);
    EXPECT_DOUBLE_EQ(t.GetSampleSpacing(), TimeToDistance(2.0, 1.468));
    EXPECT_EQ(t.GetPointCount(), 100);
    t.Progress.Mode = 1;
    t.Progress.AveragingTime = 12;
    t.Progress.Averages = 99;
    t.Progress.SampleSpacing = 0.5;
    t.Progress.PointCount = 7;
    EXPECT_EQ(t.GetAveragingTime(), 12);
    EXPECT_EQ(t.GetAveragesCount(), 99);
    EXPECT_DOUBLE_EQ(t.GetSampleSpacing(), 0.5);
    EXPECT_EQ(t.GetPointCount(), 7);

    // ENOB: a = min(NAV, NASF) = 4, r = 10^((20 - 0) x 0.2) = 10000, log2(10000 / 2).
    t.QZVParams->SNL = 20000;
    EXPECT_NEAR(t.GetENOB(), std::log2(5000.0), 1e-12);
    t.FxdParams->PO = 5000; // 5 dB less
    EXPECT_NEAR(t.GetENOB(), std::log2(1000.0 / 2), 1e-12);
    t.FxdParams->NAV = 0;
    EXPECT_EQ(t.GetENOB(), 0);

    t.MinLevel = -7;
    t.SetMinLevel(-8);
    t.SetShift(1.5);
    EXPECT_EQ(t.GetMinLevel(), -8);
    EXPECT_EQ(t.GetShift(), 1.5);
}

// Values from a damaged file give finite axes: a group index or spacing of 0, NASF 0.
TEST(SorAxes, DamagedValuesStayFinite) {
    TSorData t;
    SetSegments(t, {{100, 0.0}});
    t.FxdParams->GI = 0;
    t.FxdParams->NAV = 10;
    t.QZVParams->NASF = 0;
    SetLevels(t, std::vector<double>(100, -3.0));
    EXPECT_EQ(t.GetAveragesCount(), 10);
    EXPECT_TRUE(std::isfinite(t.GetSampleSpacing()));
    EXPECT_TRUE(std::isfinite(t.TimeToDistance(100)));
    EXPECT_TRUE(std::isfinite(t.FxdParams->TimeToDistance(100)));
    EXPECT_TRUE(std::isfinite(t.FxdParams->DistanceToTime(1)));
    EXPECT_TRUE(std::isfinite(t.DistanceToTime(1)));
    EXPECT_TRUE(std::isfinite(t.DistanceToPoint(1)));
    EXPECT_TRUE(std::isfinite(t.GetEndDistance()));
    EXPECT_TRUE(std::isfinite(t.GetLevelAtDistance(1, 1)));
    EXPECT_EQ(t.FxdParams->SpanToPoints(0, 5), 0);
    t.FxdParams->DS[0] = -10000;
    EXPECT_TRUE(std::isfinite(t.TimeToPoint(5)));
    EXPECT_TRUE(std::isfinite(t.GetLevelAtTime(5, 1)));
    EXPECT_TRUE(std::isfinite(t.GetLevelAtTime(NAN, 1)));
    EXPECT_TRUE(std::isfinite(t.GetLevelAtTime(1e300, 1)));
}
