// The step detector and the step placement on generated traces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "libs/automat/AutoTrace.h"
#include "libs/automat/LevelStep.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

// A generated trace of 10 km with whatever the text adds (0.5 m spacing, 100 ns pulse).
struct TStepTrace {
    explicit TStepTrace(const std::string& text) {
        std::string error;
        EXPECT_TRUE(BuildSynthTrace("length=10 " + text, trace, &error)) << error;
        view.Attach(&trace);
        slope = 0.19 * (view.PointToDistance(1) - view.PointToDistance(0));
        pulse = int64_t(std::ceil(view.PulseTimeAt(0) / view.SampleTime(0) + 1));
    }
    // The first point after km (where a step that starts at km first shows).
    int64_t After(double km) const { return view.PointOf(km) + 1; }

    TSorData trace;
    TAutoTrace view;
    double slope = 0;
    int64_t pulse = 0;
};

} // namespace

TEST(LevelStep, FindsLossesAndReflections) {
    struct Case {
        const char* text;
        double step; // expected size: loss positive, rise negative
        double tolerance;
    } cases[] = {
        {"event=5,0.5", 0.5, 0.02},     {"event=5,0.5 noise=-22 seed=3", 0.5, 0.05},
        {"event=5,2.0", 2.0, 0.05},     {"event=5,0.15 noise=none", 0.15, 0.01},
        {"event=5,0,-40", -10.52, 0.1}, // peak height of -40 dB at 100 ns, bc -81
        {"event=5,0.3,-55", -3.5, 0.3},
    };
    for (const Case& c : cases) {
        TStepTrace s(c.text);
        const int64_t event = s.After(5.0);
        double step = 0;
        int64_t found = FindLevelStep(s.view, s.view.PointOf(4.0), s.view.PointOf(6.0), 40, 0.05, 0.05, -40, s.slope,
                                      &step);
        EXPECT_NEAR(double(found), double(event), 2) << c.text;
        EXPECT_NEAR(step, c.step, c.tolerance) << c.text;
    }
}

TEST(LevelStep, PlainFibreAndShortStretches) {
    TStepTrace s("noise=-30");
    double step = 1;
    const int64_t to = s.view.PointOf(6.0);
    EXPECT_EQ(FindLevelStep(s.view, s.view.PointOf(4.0), to, 40, 0.05, 0.05, -40, s.slope, &step), to);
    EXPECT_LT(std::fabs(step), 0.05);
    // A stretch shorter than n + 2 points: nothing to slide over.
    step = 1;
    EXPECT_EQ(FindLevelStep(s.view, 100, 141, 40, 0.05, 0.05, -40, s.slope, &step), 141);
    EXPECT_EQ(step, 0);
    // A window of no points counts as one; a stretch outside the data finds nothing.
    EXPECT_EQ(FindLevelStep(s.view, 100, 90, 0, 0.05, 0.05, -40, s.slope, &step), 90);
    int64_t beyond = s.view.Count() + 1000;
    EXPECT_EQ(FindLevelStep(s.view, beyond, beyond + 500, 40, 0.05, 0.05, -40, s.slope, &step), beyond + 500);
}

TEST(LevelStep, LocateStepPlacesTheStart) {
    for (const char* text : {"event=5,0.5 noise=none", "event=5,2.0 noise=none", "event=5,4.0 noise=none",
                             "event=5,8.0 noise=-40 level=-5"}) {
        TStepTrace s(text);
        const int64_t event = s.After(5.0);
        for (int64_t n : {20, 40, 80}) {
            // As the detector calls it: the window before i lies on plain fibre.
            int64_t i = event - n + 3;
            int64_t at = LocateStep(s.view, i, s.pulse, n, s.slope);
            EXPECT_NEAR(double(at), double(event), 2) << text << " n=" << n;
        }
    }
}

TEST(LevelStep, LocateStepStridesLongWindows) {
    TStepTrace s("event=5,1.0 noise=none");
    const int64_t event = s.After(5.0);
    // A window of 600 points tries every second shift: from an odd offset it lands on an even one.
    const int64_t i = event - 301;
    int64_t at = LocateStep(s.view, i, s.pulse, 600, s.slope);
    EXPECT_EQ((at - i) % 2, 0);
    EXPECT_NEAR(double(at), double(event), 2);
}
