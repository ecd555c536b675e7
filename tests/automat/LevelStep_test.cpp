// The step detector and the step placement on generated traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "libs/automat/AutoMath.h"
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

namespace {

// The step placement as plainly written: every start summed point by point against the best so
// far. The placement must choose exactly the start this does, however it gets there.
int64_t PlainLocateStep(const TAutoTrace& t, int64_t i, int64_t P, int64_t n, double slope) {
    n = std::max<int64_t>(n, 1);
    P = std::max<int64_t>(P, 1);
    auto average = [&](int64_t a) { return AverageLevel(t, a, n, 0); };
    const int64_t c0 = i - n / 2, c1 = i + n + P;
    const double L0 = average(c0);
    double g = L0 - average(c1) - double(c1 - c0) * slope;
    const double g2 = L0 - average(c1 + n) - double(c1 + n - c0) * slope;
    if (g2 > g) {
        g = g2;
        n = 2 * n;
    }
    const double per = g / double(P) + slope;
    const double r = std::pow(10.0, -0.2 * g);
    const int64_t stride = n < 300 ? 1 : n / 300;
    auto shape = [&](int64_t q) {
        return double(P) * r < 1 ? 5 * std::log10(1 - double(q) / double(P))
                                 : 5 * std::log10((double(P - q) + double(q) * r) / double(P));
    };
    double best = 0;
    int64_t bestM = 0;
    for (int64_t m = 0; m < n; m += stride) {
        double model = L0 + double((n + 1) % 2) * slope;
        double err = 0;
        for (int64_t k = 0; k < m; ++k) {
            const double d = t.Level(i + k) - model;
            err += d * d;
            model -= slope;
        }
        if (m > 0 && err > best) break;
        int64_t x = i + m;
        const double m0 = model;
        for (int64_t q = 0; q < P; ++q) {
            if (g > 1) {
                model = m0 + shape(q);
                if (g >= 3) model -= 0.3 * double(q) / double(P);
            } else {
                model -= per;
            }
            if (m0 - model < 10) {
                const double d = t.Level(x) - model;
                err += d * d;
            }
            ++x;
            if (m > 0 && err >= best) break;
        }
        if (L0 - model < 10 && (m == 0 || err <= best)) {
            for (int64_t s = 0; s < n - m; ++s) {
                if (L0 - model < 10) {
                    const double d = t.Level(x) - model;
                    err += d * d;
                    ++x;
                    if (m > 0 && err > best) break;
                }
                model -= slope;
            }
        }
        if (m == 0) best = err;
        if (err <= best) {
            best = err;
            bestM = m;
            if (bestM == n - 1 && i + n < t.Count()) n = n + 1;
        }
    }
    return i + bestM;
}

} // namespace

TEST(LevelStep, LocateStepChoosesAsThePlainSearch) {
    // Small, large and end steps, with and without noise, long pulses and windows (strided,
    // growing), and a flat trace whose fits all tie at zero; starts before and at the event, at
    // the start and past the end of the data; fibre slopes as found, none, rising and not finite.
    const char* traces[] = {
        "event=5,0.2 noise=-30 seed=4",
        "event=5,0.6 noise=-25 seed=5 pulse=1000",
        "event=5,2.0 noise=-35 seed=6",
        "event=5,5.0 noise=-40 seed=7 pulse=300",
        "end=5,-20 noise=-30 seed=8 pulse=1000",
        "event=5,0.15 noise=none",
        "event=5,0.4 noise=none pulse=30 spacing=0.25",
        "att=0 level=-10 front=none noise=none",
    };
    for (const char* text : traces) {
        TStepTrace s(text);
        const int64_t event = s.After(5.0);
        const int64_t count = s.view.Count();
        for (int64_t n : {1, 7, 40, 261, 640}) {
            for (int64_t from : {event - n - 5, event - n / 2, event - 3, int64_t(-20), int64_t(0), count - n - 3}) {
                for (double slope : {s.slope, 0.0, -s.slope, 3 * s.slope, std::nan("")}) {
                    const int64_t plain = PlainLocateStep(s.view, from, s.pulse, n, slope);
                    EXPECT_EQ(LocateStep(s.view, from, s.pulse, n, slope), plain)
                        << text << " from=" << from << " n=" << n << " slope=" << slope;
                }
            }
        }
    }
}
