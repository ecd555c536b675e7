#include <gtest/gtest.h>

#include <string>

#include "host/forms/sd_AVRCore.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

// A noiseless 3000-point trace (2 m spacing) with an averaging table of 1, 4 and 16 repetitions.
void MakeTrace(TSorData& trace, int points = 3000) {
    TSynthDescription d;
    d.Segments = {{100, 2.0, points}};
    d.Noise = false;
    ASSERT_TRUE(BuildSynthTrace(d, trace));
    TSorBlockQZVParameters& q = *trace.QZVParams;
    q.NASF = 4096;
    q.NLSF = 100;
    q.SNL = 20000;
    q.NAVRSNR = {{1, 0}, {3, 30}, {12, 30}}; // 20, 23, 26 dB after 1, 4, 16 repetitions
    q.TNL = 3;
}

} // namespace

TEST(AVRCore, ScaleAndLines) {
    TSorData trace;
    MakeTrace(trace);
    trace.QZVParams->LFPO = 0;
    TAVRFigures f = AVRFigures(trace, 1.0, 4.0);
    EXPECT_EQ(f.X1, 1);
    EXPECT_EQ(f.X2, 16);
    // A spread of 6 dB takes two 5-dB steps, centred and cut down to a whole dB.
    EXPECT_EQ(f.Chart.D, 2);
    EXPECT_EQ(f.Chart.Hi, 28000);
    EXPECT_EQ(f.Chart.Lo, 18000);
    EXPECT_EQ(f.LabelX, "X1 = 1, X2 = 16 rep,   Y1 = 18.00, Y2 = 28.00");
    EXPECT_EQ(f.LabelY.rfind("Y0 = 20.00 dB  ENOB = ", 0), 0u) << f.LabelY;
    EXPECT_NE(f.LabelY.find(" dQ = "), std::string::npos);
    ASSERT_TRUE(f.Chart.Shown);
    EXPECT_DOUBLE_EQ(f.Chart.L, 4.0);
    EXPECT_DOUBLE_EQ(f.Chart.Curve.front().first, 0.0);
    EXPECT_DOUBLE_EQ(f.Chart.Curve.back().first, 4.0);
    EXPECT_EQ(f.LabelDB.rfind("P0 = ", 0), 0u);

    // With LFPO the Y0 line shows both values.
    trace.QZVParams->LFPO = 500;
    f = AVRFigures(trace, 1.0, 4.0);
    EXPECT_EQ(f.LabelY.rfind("Y0 = 19.50 dB / 20.00 dB", 0), 0u) << f.LabelY;
}

TEST(AVRCore, NoChartWithoutATableOrScale) {
    TSorData trace;
    MakeTrace(trace);
    trace.QZVParams->TNL = 1;
    TAVRFigures f = AVRFigures(trace, 1.0, 4.0);
    EXPECT_FALSE(f.Chart.Shown) << "one step only";
    EXPECT_EQ(f.LabelY.find("dQ"), std::string::npos);

    MakeTrace(trace);
    trace.QZVParams->NASF = 0;
    f = AVRFigures(trace, 1.0, 4.0);
    EXPECT_EQ(f.X1, 0);
    EXPECT_EQ(f.X2, 0);
    EXPECT_FALSE(f.Chart.Shown);
}

TEST(AVRCore, DR98CountsRepeatedLevels) {
    TSorData trace;
    MakeTrace(trace);
    TSorBlockDataPoints& pts = *trace.DataPts;
    const int32_t n = pts.TNDP;
    ASSERT_EQ(n, 3000);
    // The last third sits on one quantised level with ten higher spikes; the trace's lowest
    // level is elsewhere. K = 20: the 20th highest is the repeated level, not the lowest.
    for (int32_t j = 2 * (n / 3); j < n; ++j) pts.SetValue(j, -30.0);
    for (int32_t j = 2 * (n / 3); j < 2 * (n / 3) + 10; ++j) pts.SetValue(j, -20.0);
    pts.SetValue(100, -45.0);
    const TDR98 dr = DR98Figures(trace, 0.5, 2.0);
    ASSERT_TRUE(dr.Valid);
    EXPECT_DOUBLE_EQ(dr.F, -30.0);

    // The markers in either order give the same line.
    const TDR98 swapped = DR98Figures(trace, 2.0, 0.5);
    EXPECT_DOUBLE_EQ(swapped.S, dr.S);
    EXPECT_EQ(AVRFigures(trace, 0.5, 2.0).LabelDR98, AVRFigures(trace, 2.0, 0.5).LabelDR98);
}

TEST(AVRCore, DR98NeedsEnoughPoints) {
    TSorData trace;
    MakeTrace(trace, 149);
    EXPECT_FALSE(DR98Figures(trace, 0.05, 0.2).Valid);
    EXPECT_EQ(AVRFigures(trace, 0.05, 0.2).LabelDR98, "DR98");
}

namespace {

// 600 points: a straight fall from -5 dB by 0.01 dB a point up to point 399, then a floor at
// -30 dB with a spike of -20 dB at 450 and -25, -25, -27, -27, -28 dB at 500 to 504; an
// averaging table of 1, 4 and 16 repetitions at 20, 23 and 26 dB of noise.
void HandTrace(TSorData& trace) {
    std::vector<double> levels(600, -30.0);
    for (int i = 0; i < 400; ++i) levels[size_t(i)] = -5 - 0.01 * i;
    levels[450] = -20;
    const double tail[] = {-25, -25, -27, -27, -28};
    for (int i = 0; i < 5; ++i) levels[size_t(500 + i)] = tail[i];
    BuildLevelTrace(levels, trace, {.MinLevel = -60});
    TSorBlockQZVParameters& q = *trace.QZVParams;
    q.NASF = 1000;
    q.NLSF = 100;
    q.SNL = 20000;
    q.NAVRSNR = {{1, 0}, {3, 30}, {12, 30}};
    q.TNL = 3;
    q.LFPO = 0;
}

} // namespace

// Every figure worked out by hand. P0 is the level at the first marker given (point 100:
// -6 dB); DRs adds the last noise level (26 dB); DRp takes the highest level of the trace's
// second half in time (point 300: -8 dB); dQ is the ideal gain of 16 repetitions, 2.5 dB a
// decade (3.01 dB), less the 6 dB the noise fell; DR98 takes the 4th highest level of the last
// third (K = 200 x 2 % = 4: -27 dB) under the line through the markers at the start (-5 dB).
TEST(AVRCore, FiguresOfAKnownTrace) {
    TSorData trace;
    HandTrace(trace);
    const double m1 = trace.PointToDistance(100), m3 = trace.PointToDistance(300);
    const TAVRFigures f = AVRFigures(trace, m1, m3);
    EXPECT_EQ(f.LabelX, "X1 = 1, X2 = 16 rep,   Y1 = 18.00, Y2 = 28.00");
    const std::string dq = " dQ = -2.99 dB";
    ASSERT_GE(f.LabelY.size(), dq.size());
    EXPECT_EQ(f.LabelY.substr(f.LabelY.size() - dq.size()), dq) << f.LabelY;
    char db[160];
    std::snprintf(db, sizeof db, "P0 = -6.00 dB, DRs = 20.00 dB, DRp(%.3f) = 2.00 dB", m3);
    EXPECT_EQ(f.LabelDB, db);
    EXPECT_EQ(f.LabelDR98, "DR98(-27.00 dB) = 22.00 dB, DR98(+1.5) = 23.50 dB");
    // The chart: the noise curve down from the top, and the ideal line's gain.
    ASSERT_TRUE(f.Chart.Shown);
    ASSERT_EQ(f.Chart.Curve.size(), 3u);
    EXPECT_DOUBLE_EQ(f.Chart.Curve[1].first, 2.0);
    EXPECT_DOUBLE_EQ(f.Chart.Curve[1].second, 5000.0);
    EXPECT_DOUBLE_EQ(f.Chart.Curve[2].second, 2000.0);
    EXPECT_NEAR(f.Chart.G, 3010.3, 0.05);

    // P0 follows the first marker given: at point 300 it is -8 dB.
    const TAVRFigures swapped = AVRFigures(trace, m3, m1);
    EXPECT_EQ(swapped.LabelDB.rfind("P0 = -8.00 dB, DRs = 18.00 dB, DRp(", 0), 0u) << swapped.LabelDB;
    EXPECT_EQ(swapped.LabelDR98, f.LabelDR98);
}

// A fibre that reaches into the last third: DR98's noise comes from the points past its end (the
// end event the analysis stored, a pulse and a few points on), not from the fibre's own levels.
TEST(AVRCore, DR98TakesTheNoisePastTheFibresEnd) {
    // 600 points: a fall from -5 dB by 0.01 dB a point to point 499, then -30 dB with noise of
    // +-1 dB; the end stored at point 500.
    std::vector<double> levels(600, -30.0);
    for (int i = 0; i < 500; ++i) levels[size_t(i)] = -5 - 0.01 * i;
    for (int i = 500; i < 600; ++i) levels[size_t(i)] = -30 + (i % 2 ? 1 : -1);
    TSorData trace;
    BuildLevelTrace(levels, trace, {.MinLevel = -60});
    const double m1 = trace.PointToDistance(100), m3 = trace.PointToDistance(300);
    auto* end = new TSorBlockKeyEvents1E;
    end->EN = 1;
    end->EPT = int32_t(trace.PointToTime(500));
    end->EC = "1E9999";
    trace.KeyEvents->Events->Add(end);
    trace.KeyEvents->TNKE = 1;
    const TDR98 dr = DR98Figures(trace, m1, m3);
    ASSERT_TRUE(dr.Valid);
    EXPECT_NEAR(dr.F, -29.0, 0.01); // the noise's top, not the fibre at -9 dB
    // Without an end event the last third is taken, as before.
    trace.KeyEvents->Events->Clear();
    trace.KeyEvents->TNKE = 0;
    EXPECT_NEAR(DR98Figures(trace, m1, m3).F, -9.0, 0.05);
    // An end too near the trace's end leaves too few dark points: no DR98.
    std::vector<double> late(600, -30.0);
    for (int i = 0; i < 590; ++i) late[size_t(i)] = -5 - 0.01 * i;
    BuildLevelTrace(late, trace, {.MinLevel = -60});
    auto* lateEnd = new TSorBlockKeyEvents1E;
    lateEnd->EPT = int32_t(trace.PointToTime(590));
    lateEnd->EC = "0E9999";
    trace.KeyEvents->Events->Add(lateEnd);
    trace.KeyEvents->TNKE = 1;
    EXPECT_FALSE(DR98Figures(trace, m1, m3).Valid);
    EXPECT_EQ(AVRFigures(trace, m1, m3).LabelDR98, "DR98");
}

// A fast run keeps no averaging steps: the window says so where the chart would be, and its
// noise level (the trace's own) still gives Y0 and DRs.
TEST(AVRCore, AFastRunHasNoAveragingStepsToChart) {
    TSorData trace;
    MakeTrace(trace);
    trace.QZVParams->TNL = 0;
    trace.QZVParams->NAVRSNR.clear();
    trace.QZVParams->LFPO = 0;
    EXPECT_EQ(AVRFigures(trace, 1.0, 4.0).Chart.Note, "No averaging steps") << "not a fast run";
    trace.QZVParams->SetFast(1);
    const TAVRFigures f = AVRFigures(trace, 1.0, 4.0);
    EXPECT_FALSE(f.Chart.Shown);
    EXPECT_EQ(f.Chart.Note, "No averaging steps: a fast run");
    EXPECT_EQ(f.LabelX, "No averaging steps");
    EXPECT_EQ(f.LabelY.rfind("Y0 = 20.00 dB  ENOB = ", 0), 0u) << f.LabelY;
    const double p0 = trace.GetLevelAtDistance(1.0, 1);
    char dbs[64];
    std::snprintf(dbs, sizeof dbs, "DRs = %.2f dB", p0 + 20);
    EXPECT_NE(f.LabelDB.find(dbs), std::string::npos) << f.LabelDB;
}
