// The event search, the section re-check and the pruning: on generated fibres whose events are
// known, and on small hand-made section lists and level traces where a rule is seen alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automat/AutoFixtures.h"
#include "automat/AutoTestAccess.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/SorData.h"

using namespace automat;

namespace {

struct TFound {
    double Km, Loss, Reflectance;
    std::string Code;
};

// Analyses a trace as the program does after a measurement (thresholds from the trace).
std::vector<TFound> SearchFound(TSorData& trace) {
    TAuto a;
    EXPECT_TRUE(a.Analyse(&trace, nullptr, 1, 1));
    std::vector<TFound> found;
    for (int i = 0; i < trace.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->Events->GetItem(i);
        found.push_back({trace.TimeToDistance(e->EPT), e->GetLoss(), e->GetReflectance(), e->EC.c_str()});
    }
    return found;
}

std::string Describe(const std::vector<TFound>& found) {
    std::string s;
    for (const TFound& f : found) s += std::to_string(f.Km) + " km " + std::to_string(f.Loss) + " dB " + f.Code + "; ";
    return s;
}

// A section from a to b km whose line falls from level by slope dB/km.
TAutoSection Section(double a, double b, double level, double slope, double peak = -100) {
    TAutoSection s;
    s.StartDist = a;
    s.EndDist = b;
    s.StartLevel = level;
    s.EndLevel = level - slope * (b - a);
    s.PeakLevel = peak < -99 ? s.EndLevel : peak;
    s.PeakDist = b;
    return s;
}

// A detection object set up on a fibre (plain, or as a description gives it), ready for the
// section rules.
struct TPruneFixture {
    std::unique_ptr<TSorData> trace;
    TAuto a;
    explicit TPruneFixture(const std::string& fibre = "length=20 noise=-45") : trace(GenerateTrace(fibre)) {
        a.Trace = trace.get();
        EXPECT_TRUE(Inside(a).SetUpDetection());
        Inside(a).Items().Clear();
        Inside(a).MaxSlope() = TAuto::kMaxSlopeStart;
    }
    void Add(const TAutoSection& s) { Inside(a).Items().Add(new TAutoSection(s)); }
};

} // namespace

TEST(AutoSearch, SpliceConnectorAndReflectiveEnd) {
    auto trace = GenerateTrace("length=10 event=3,0.5 event=5,0.3,-45 end=8,-14 noise=-40 seed=3");
    trace->FxdParams->SetReflectanceThreshold(-60);
    const std::vector<TFound> f = SearchFound(*trace);
    ASSERT_EQ(f.size(), 4u) << Describe(f);
    EXPECT_NEAR(f[0].Km, 0, 1e-9);
    EXPECT_EQ(f[0].Code.substr(1), "F9999");
    EXPECT_NEAR(f[1].Km, 3, 0.005);
    EXPECT_NEAR(f[1].Loss, 0.5, 0.03);
    EXPECT_EQ(f[1].Code, "0F9999");
    EXPECT_NEAR(f[2].Km, 5, 0.005);
    EXPECT_NEAR(f[2].Loss, 0.3, 0.03);
    EXPECT_NEAR(f[2].Reflectance, -45, 1.0);
    EXPECT_EQ(f[2].Code, "1F9999");
    EXPECT_NEAR(f[3].Km, 8, 0.005);
    // The end reflection saturates the receiver.
    EXPECT_EQ(f[3].Code, "2E9999");
}

TEST(AutoSearch, FibreWithoutEventsGivesStartAndEnd) {
    for (const char* d : {"length=10 end=6", "length=10 end=6,-30", "pulse=1000 spacing=4 length=80 end=60 noise=-45",
                          "pulse=10 spacing=0.25 length=3 end=2"}) {
        auto trace = GenerateTrace(d);
        const std::vector<TFound> f = SearchFound(*trace);
        ASSERT_EQ(f.size(), 2u) << d << ": " << Describe(f);
        EXPECT_EQ(f[1].Code[1], 'E') << d;
    }
}

TEST(AutoSearch, NoiseAddsNoEventsOnACleanFibre) {
    for (int seed = 1; seed <= 12; ++seed) {
        const std::string d = "length=20 end=15 noise=-32 seed=" + std::to_string(seed);
        auto trace = GenerateTrace(d);
        const std::vector<TFound> f = SearchFound(*trace);
        ASSERT_EQ(f.size(), 2u) << d << ": " << Describe(f);
        EXPECT_NEAR(f[1].Km, 15, 0.01) << d;
    }
}

TEST(AutoSearch, WeakEventsBelowTheLossThresholdAreMerged) {
    // 0.1 dB below the trace's 0.2 dB threshold, non-reflective: no event; at a 0.05 dB
    // threshold it is one.
    auto trace = GenerateTrace("length=10 event=4,0.1 end=8 noise=-40");
    EXPECT_EQ(SearchFound(*trace).size(), 2u);
    auto fine = GenerateTrace("length=10 event=4,0.1 end=8 noise=-40");
    fine->FxdParams->SetLossThreshold(0.05);
    const std::vector<TFound> f = SearchFound(*fine);
    ASSERT_EQ(f.size(), 3u) << Describe(f);
    EXPECT_NEAR(f[1].Km, 4, 0.005);
    EXPECT_NEAR(f[1].Loss, 0.1, 0.02);
}

TEST(AutoSearch, LossAboveTheEndThresholdEndsTheFibre) {
    // A 4 dB loss with the end threshold at 3 dB: the fibre ends there.
    auto trace = GenerateTrace("length=10 event=3,4 end=8 noise=-45");
    const std::vector<TFound> f = SearchFound(*trace);
    ASSERT_EQ(f.size(), 2u) << Describe(f);
    EXPECT_NEAR(f[1].Km, 3, 0.01);
    EXPECT_EQ(f[1].Code[1], 'E');
}

TEST(AutoSearch, FindStepStopsAtALargeDrop) {
    // Levels falling 0.001 dB a point with a 5 dB drop at point 600.
    std::vector<double> levels;
    for (int i = 0; i < 1500; ++i) levels.push_back(-5 - 0.001 * i - (i >= 600 ? 5.0 : 0.0));
    TSorData trace;
    BuildLevelTrace(levels, trace);
    TAuto a;
    a.Trace = &trace;
    ASSERT_TRUE(Inside(a).SetUpDetection());
    double step = 0;
    // Whatever the gaps, the first window pair across the drop reports it.
    const int64_t i = Inside(a).FindStep(3.0, 10.0, 100, 1500, 10, 2, 40, 0.001, step);
    EXPECT_GT(step, 3.0);
    EXPECT_GE(i, 600 - 10 - 40 - 1);
    EXPECT_LT(i, 600);
    // A rise above the step threshold: where it begins.
    std::vector<double> rise;
    for (int i = 0; i < 1500; ++i) rise.push_back(-5 - 0.001 * i + (i >= 700 && i < 705 ? 3.0 : 0.0));
    TSorData t2;
    BuildLevelTrace(rise, t2);
    TAuto b;
    b.Trace = &t2;
    ASSERT_TRUE(Inside(b).SetUpDetection());
    const int64_t k = Inside(b).FindStep(3.0, 0.2, 100, 1500, 10, 2, 4, 0.001, step);
    EXPECT_LT(step, -0.2);
    EXPECT_GE(k, 698);
    EXPECT_LE(k, 700);
    // Nothing: the index that ended the scan and the last drop.
    const int64_t none = Inside(b).FindStep(3.0, 10.0, 100, 400, 10, 2, 4, 0.001, step);
    EXPECT_GE(none, 400 - 2 * 10 - 4);
    EXPECT_NEAR(step, 0, 0.01);
}

TEST(AutoSearch, DipsSteepFallsAndFalls) {
    std::vector<double> levels(400, -10.0);
    for (int i = 100; i < 110; ++i) levels[size_t(i)] = -4;                    // a reflection
    for (int i = 150; i < 160; ++i) levels[size_t(i)] = -11;                   // a dip
    for (int i = 200; i < 210; ++i) levels[size_t(i)] = -5;                    // a second reflection
    for (int i = 300; i < 400; ++i) levels[size_t(i)] = -10 - (i - 300) * 0.5; // a steep fall
    TSorData trace;
    BuildLevelTrace(levels, trace);
    TAuto a;
    a.Trace = &trace;
    ASSERT_TRUE(Inside(a).SetUpDetection());
    EXPECT_EQ(Inside(a).FindDip(95, 215, 20, 0.5f), 150);
    EXPECT_EQ(Inside(a).FindDip(95, 215, 20, 13.0f), 0); // not deep enough
    EXPECT_EQ(Inside(a).FindDip(95, 120, 20, 0.5f), 0);  // too short a stretch
    EXPECT_EQ(Inside(a).WalkBackSteep(340, 250, 0.1), 300);
    EXPECT_EQ(Inside(a).SkipToFall(100, 130), 109); // the last point of the reflection's top
    EXPECT_EQ(Inside(a).SkipToFall(0, 50), 48);     // nothing falls: lim - 2
}

TEST(AutoSearch, PruningMergesCutsAndDropsTheLastSection) {
    // With a 0.2 dB threshold a 0.1 dB event between two sections goes (one section remains) and
    // a 0.5 dB event stays, with its loss from the two lines. The sections lie on the trace.
    for (double loss : {0.1, 0.5}) {
        TPruneFixture p("length=20 noise=-45 att=0.2 event=5.1," + std::to_string(loss));
        const TAutoSection first = Section(0.1, 5, -10, 0.2);
        p.Add(first);
        p.Add(Section(5.2, 10, first.EndLevel - loss - 0.2 * 0.2, 0.2));
        Inside(p.a).PruneEvents(0.2, 0.2);
        if (loss < 0.2) {
            ASSERT_EQ(Inside(p.a).Items().GetCount(), 1);
            EXPECT_NEAR(Inside(p.a).Items().GetItem(0)->StartDist, 0.1, 1e-12);
            EXPECT_NEAR(Inside(p.a).Items().GetItem(0)->EndDist, 10, 1e-12);
        } else {
            ASSERT_EQ(Inside(p.a).Items().GetCount(), 2);
            EXPECT_NEAR(Inside(p.a).Items().GetItem(0)->Loss, loss, 1e-9);
        }
    }
    {
        // A loss above the end threshold cuts the list; the fibre end moves there.
        TPruneFixture p;
        p.a.TH.THEnd = 3;
        p.Add(Section(0.1, 4, -10, 0.2, -9));
        p.Add(Section(4.2, 6, -10 - 0.2 * 3.9 - 4 - 0.2 * 0.2, 0.2));
        p.Add(Section(6.2, 9, -16, 0.2));
        Inside(p.a).PruneEvents(0.2, 0.2);
        ASSERT_EQ(Inside(p.a).Items().GetCount(), 1);
        EXPECT_NEAR(Inside(p.a).FiberEnd(), 4, 1e-12);
        EXPECT_EQ(Inside(p.a).EndPeak(), -9);
    }
    {
        // A last section whose line rises is no fibre.
        TPruneFixture p("length=20 noise=-45 att=0.2 event=5.1,0.53,none,-0.5");
        p.Add(Section(0.1, 5, -10, 0.2));
        p.Add(Section(5.2, 9, -11.5, -0.5));
        Inside(p.a).PruneEvents(0.2, 0.2);
        ASSERT_EQ(Inside(p.a).Items().GetCount(), 1);
        EXPECT_NEAR(Inside(p.a).FiberEnd(), 5, 1e-12);
    }
}

// A step no larger than the scatter of the trace about the lines on either side of it is noise,
// whatever the loss threshold: the trace holds no event where the sections say 0.05 dB.
TEST(AutoSearch, PruningDropsAStepWithinTheNoise) {
    for (const char* fibre : {"length=20 noise=-22 att=0.2 seed=5", "length=20 noise=-45 att=0.2 event=5.1,0.05"}) {
        SCOPED_TRACE(fibre);
        const bool noisy = std::string(fibre).find("-22") != std::string::npos;
        TPruneFixture p(fibre);
        const TAutoSection first = Section(0, 5, -10, 0.2);
        p.Add(first);
        p.Add(Section(5.2, 10, first.EndLevel - 0.05 - 0.2 * 0.2, 0.2));
        Inside(p.a).PruneEvents(0.01, 0.01);
        // In the noise of a trace 12 dB above its floor the step is none; on a quiet trace that
        // holds it, it stays.
        EXPECT_EQ(Inside(p.a).Items().GetCount(), noisy ? 1 : 2);
    }
}

TEST(AutoSearch, LossesFromTheLinesAround) {
    TPruneFixture p;
    p.Add(Section(0.1, 5, -10, 0.2));
    p.Add(Section(5.2, 9, -11.3, 0.25));
    p.Add(Section(9.3, 9.4, -12.5, 0.2)); // shorter than the gap before it
    const TAutoSection b = *Inside(p.a).Items().GetItem(1);
    Inside(p.a).ComputeLosses();
    const TAutoSection& A = *Inside(p.a).Items().GetItem(0);
    EXPECT_NEAR(A.Loss, A.EndLevel - (b.Slope() * (b.StartDist - A.EndDist) + b.StartLevel), 1e-12);
    // The short section's start is pulled towards the line through its end with the slope of
    // the section before it, weighted by the lengths.
    const TAutoSection& c = *Inside(p.a).Items().GetItem(2);
    const double la = 3.8, lc = 0.1, sa = float(0.25);
    EXPECT_NEAR(c.StartLevel, (-12.5 * lc + (lc * sa + c.EndLevel) * la) / (lc + la), 1e-9);
    EXPECT_EQ(c.Loss, 0); // the last section's loss is the search's
}

TEST(AutoSearch, SectionsLeaveTheSearchWithTheirLines) {
    // Reflective events restart the front-end analysis; every section it leaves has a line.
    auto trace = GenerateTrace("length=10 event=2,0.4,-40 event=4,0.3,-38 event=6,0.6,-42 end=8");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(a.DetectEvents(1));
    ASSERT_EQ(Inside(a).Items().GetCount(), 4);
    for (int i = 0; i < Inside(a).Items().GetCount(); ++i) {
        const TAutoSection& s = *Inside(a).Items().GetItem(i);
        EXPECT_LT(s.StartDist, s.EndDist) << i;
        EXPECT_NEAR(s.Slope(), 0.19, 0.03) << i;
    }
    EXPECT_NEAR(Inside(a).Items().GetItem(0)->Loss, 0.4, 0.05);
    EXPECT_NEAR(Inside(a).Items().GetItem(1)->Loss, 0.3, 0.05);
    EXPECT_NEAR(Inside(a).Items().GetItem(2)->Loss, 0.6, 0.05);
    EXPECT_NEAR(Inside(a).FiberEnd(), 8, 0.005);
}

// A short section between two splices a few points apart takes the line of its own points: its
// start, a distance taken from its first point, reads back a hair short of that point, and the
// median line took in the point before it, on the first splice's fall (31 dB/km for 0.22).
TEST(AutoSearch, AShortSectionsLineTakesNoPointBeforeItsStart) {
    auto trace = GenerateTrace("pulse=28 spacing=3.752 points=748 att=0.221 level=-13.08 noise=-31.07 "
                               "event=1.050024,0.466 event=1.065525,0.627 event=1.079511,0.289,-51.28 end=2.053092 "
                               "rise=1 edge=760 dbnoise=0.002,0.02 peakwidth=1.42 integrate=1 seed=18007");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(Inside(a).SetUpDetection());
    // The fibre between the splices: points 281 to 283 (the first falls at 280, the second at 284),
    // and a stretch of plain fibre before them of three and of four points.
    for (const auto& [first, last] : {std::pair<int64_t, int64_t>{281, 283}, {200, 203}, {240, 242}}) {
        TAutoSection s;
        s.StartDist = Inside(a).Dist(first);
        s.EndDist = Inside(a).Dist(last);
        Inside(a).FitSectionLine(s);
        EXPECT_NEAR(s.Slope(), 0.221, 0.6) << first;
    }
}

TEST(AutoSearch, ShortSectionsAreNotSplit) {
    TPruneFixture p;
    TAutoSection s = Section(1.0, 1.0 + 0.004, -10, 0.2); // 8 points at 0.5 m
    TAutoSection found;
    EXPECT_EQ(Inside(p.a).RecheckSection(found, s, nullptr), '_');
}
