// Holding a trace against its fibre: a generated trace matches its own description; the faults
// the measurement tests look for (levels read against a wrong zero, a trace placed a few points
// off) are told as failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/SorData.h"
#include "model/SorDataPts.h"
#include "synth/FibreMatch.h"
#include "synth/SynthTrace.h"

namespace {

// A noiseless fibre of 20 km with a splice, a reflective connector and a reflective end, drawn
// with a 100 ns pulse every 5 m up to 25 km.
TSynthDescription Fibre() {
    TSynthDescription d;
    std::string error;
    EXPECT_TRUE(ParseSynthDescription("att=0.2 level=-8 event=5,0.3 event=12,0.5,-45 end=20,-14 noise=none "
                                      "pulse=100 spacing=5 length=25",
                                      d, &error))
        << error;
    return d;
}

} // namespace

TEST(FibreMatch, AGeneratedTraceMatchesItsFibre) {
    const TSynthDescription d = Fibre();
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace(d, trace));
    const TFibreMatch m = MatchFibre(trace, d, 100);
    EXPECT_EQ(m.Failures(), "") << m.Text();
    ASSERT_EQ(m.Sections.size(), 3u);
    ASSERT_EQ(m.Events.size(), 2u);
    EXPECT_NEAR(m.Events[1].Reflectance, -45, 0.5) << m.Text();
    EXPECT_NEAR(m.FoundEndKm, 20, 0.005) << m.Text();
}

TEST(FibreMatch, WrongZeroAndWrongPlaceAreFailures) {
    const TSynthDescription d = Fibre();
    {
        // Levels read against a zero of the light at 18 km: the trace bends and ends early.
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(d, trace));
        const double zero = std::pow(10.0, SynthLevelAt(d, 18) / 5);
        for (int32_t i = 0; i < trace.GetPointCount(); ++i) {
            const double light = std::pow(10.0, trace.GetLevel(i) / 5) - zero;
            trace.DataPts->SetValue(i, light > 0 ? 5 * std::log10(light) : -65);
        }
        const std::string f = MatchFibre(trace, d, 100).Failures();
        EXPECT_NE(f.find("slope"), std::string::npos) << f;
    }
    {
        // The whole trace placed three points further out.
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(d, trace));
        trace.FxdParams->AO += 3 * int32_t(trace.FxdParams->DS[0] / 10000);
        const std::string f = MatchFibre(trace, d, 100).Failures();
        EXPECT_NE(f.find("event at 5.0000 km found at"), std::string::npos) << f;
        EXPECT_NE(f.find("end at 20.0000 km found at"), std::string::npos) << f;
    }
    {
        // A trace without light past the end's place.
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(d, trace));
        for (int32_t i = 0; i < trace.GetPointCount(); ++i)
            if (trace.PointToDistance(i) > 20.02) trace.DataPts->SetValue(i, trace.GetLevel(trace.GetPointCount() / 2));
        const std::string f = MatchFibre(trace, d, 100).Failures();
        EXPECT_NE(f.find("past the end"), std::string::npos) << f;
    }
}

// Two connectors 50 m apart at 5 m points and 100 ns: the margins a section keeps clear of its
// events leave no fibre between them, but the points settled behind the first one's pulse show
// it. Each connector is held to its own loss there, and a trace whose levels between them lie
// off (the split of the pair's sum moved by 0.2 dB) fails.
TEST(FibreMatch, EventsCloseTogetherAreEachHeldToTheirOwnLossOnTheSettledPointsBetween) {
    TSynthDescription d;
    std::string error;
    ASSERT_TRUE(ParseSynthDescription("att=0.2 level=-8 event=5,0.3 event=10,0.5,-45 event=10.05,0.5,-45 end=20,-14 "
                                      "noise=none pulse=100 spacing=5 length=25",
                                      d, &error))
        << error;
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace(d, trace));
    TFibreMatch m = MatchFibre(trace, d, 100);
    EXPECT_EQ(m.Failures(), "") << m.Text();
    ASSERT_EQ(m.Events.size(), 3u);
    EXPECT_NEAR(m.Events[1].Loss, 0.5, 0.02) << m.Text();
    EXPECT_NEAR(m.Events[2].Loss, 0.5, 0.02) << m.Text();

    // The points between the two lowered by 0.2 dB: the first loses 0.7, the second 0.3.
    TSynthDescription moved = d;
    moved.Events[1].Loss = 0.7;
    moved.Events[2].Loss = 0.3;
    TSorData off;
    ASSERT_TRUE(BuildSynthTrace(moved, off));
    m = MatchFibre(off, d, 100);
    EXPECT_NE(m.Failures().find("event at 10.0000 km: loss"), std::string::npos) << m.Text();
    EXPECT_NE(m.Failures().find("event at 10.0500 km: loss"), std::string::npos) << m.Text();
}
