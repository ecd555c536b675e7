// The analysis against events it is known it must find: generated traces of the kinds that
// defeated it (a launch at the top of the scale with no stored bandwidth, a launch lead with a
// user offset, a receiver's slow recovery after the end reflection) and the sample traces of
// other makers, whose stored key events are the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "automat/AutoFixtures.h"
#include "korvane/FamilyRuns.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "support/TestData.h"
#include "synth/AccuracyReport.h"
#include "synth/EventScore.h"
#include "synth/FamilyReport.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

// Analyses as after a measurement (command 2: the trace's thresholds, full rebuild).
std::vector<TFoundEvent> Analyse(TSorData& trace) {
    TAuto a;
    EXPECT_TRUE(a.Analyse(&trace, nullptr, 1, 1));
    return KeyEventsOf(trace);
}

TSynthDescription Describe(const std::string& text) {
    TSynthDescription d;
    std::string error;
    EXPECT_TRUE(ParseSynthDescription(text, d, &error)) << error;
    return d;
}

// The key events of the generated trace a description makes, analysed as after a measurement.
std::vector<TFoundEvent> AnalyseDescribed(const std::string& description) {
    TSorData trace;
    EXPECT_TRUE(BuildSynthTrace(Describe(description), trace)) << description;
    return Analyse(trace);
}

// The key events found on the generated trace a description makes, scored against the events
// it was made with.
struct TScoredTrace {
    std::vector<TFoundEvent> Found;
    TKnownEvents Known;
    TEventScore Score;
};
TScoredTrace AnalyseAndScore(const std::string& description) {
    const TSynthDescription d = Describe(description);
    TSorData trace;
    TScoredTrace scored;
    if (!BuildSynthTrace(d, trace)) {
        ADD_FAILURE() << "the trace was not made: " << description;
        return scored;
    }
    scored.Found = Analyse(trace);
    scored.Known = DescribedEvents(d, trace.FxdParams->GetReflectanceThreshold());
    scored.Score = ScoreEvents(scored.Known, scored.Found, trace.FxdParams->GetLossThreshold());
    return scored;
}

// Every event of the description found within one pulse length with its loss within 0.05 dB
// and of its class (non-reflective, reflective, saturated), nothing else found, and the fibre end
// found and coded as an end ('E').
void ExpectAllFound(const std::string& description) {
    SCOPED_TRACE(description);
    const TScoredTrace scored = AnalyseAndScore(description);
    const std::vector<TFoundEvent>& found = scored.Found;
    const TKnownEvents& known = scored.Known;
    const TEventScore& score = scored.Score;
    EXPECT_EQ(score.Missed, 0) << score.Missing << EventLines(found);
    EXPECT_EQ(score.False, 0) << score.Missing << EventLines(found);
    EXPECT_EQ(score.Miscoded, 0) << score.Missing << EventLines(found);
    EXPECT_TRUE(score.EndFound) << EventLines(found);
    EXPECT_TRUE(score.EndCodedE) << EventLines(found);
    for (double e : score.PositionErrors) EXPECT_LE(std::fabs(e), known.PulseKm) << EventLines(found);
    for (double e : score.LossErrors) EXPECT_LE(std::fabs(e), 0.05) << EventLines(found);
}

// ExpectAllFound for every description with the thresholds the generated cases are made for.
void ExpectAllFoundEach(std::initializer_list<const char*> descriptions) {
    for (const char* d : descriptions) ExpectAllFound(std::string(d) + " lt=0.1 rt=-65 et=5");
}

// Every event of each description found, nothing else, and each loss within 0.05 dB (places not
// judged, classes only with `classes`), with the thresholds the generated cases are made for.
void ExpectEventsWithTheirLosses(std::initializer_list<const char*> descriptions, bool classes = false) {
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        const TScoredTrace scored = AnalyseAndScore(std::string(description) + " lt=0.1 rt=-65 et=5");
        EXPECT_EQ(scored.Score.Missed, 0) << scored.Score.Missing << EventLines(scored.Found);
        EXPECT_EQ(scored.Score.False, 0) << scored.Score.Missing << EventLines(scored.Found);
        if (classes) {
            EXPECT_EQ(scored.Score.Miscoded, 0) << scored.Score.Missing << EventLines(scored.Found);
        }
        for (double e : scored.Score.LossErrors) EXPECT_LE(std::fabs(e), 0.05) << EventLines(scored.Found);
    }
}

// The event found at km (within 2 m) is there, with a loss within 0.05 dB of the given one.
void ExpectLossAt(const std::vector<TFoundEvent>& found, double km, double loss) {
    const auto event = std::find_if(found.begin(), found.end(),
                                    [km](const TFoundEvent& e) { return std::fabs(e.Km - km) < 0.002; });
    ASSERT_NE(event, found.end()) << EventLines(found);
    EXPECT_NEAR(event->Loss, loss, 0.05) << EventLines(found);
}

// Traces of a generated family, each given by its seed set and index, judged right as the family
// judges them.
void ExpectFamilyTracesRight(const char* name, std::initializer_list<std::pair<int, int>> traces) {
    const TFamily* family = FindAccuracyFamily(name);
    ASSERT_NE(family, nullptr) << name;
    for (const auto& [set, index] : traces) {
        const TFamilyOutcome o = GeneratedFamilyOutcome(FamilyAtSeedSet(*family, set), index);
        SCOPED_TRACE(FamilyReproduction(o.Trace));
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// The one event of each description (a splice or a gain close behind the launch) found within a
// point and a half of its place, with its loss within 0.05 dB, and nothing else before the end.
void ExpectOneEventBehindTheLaunch(std::initializer_list<const char*> descriptions) {
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        const TSynthDescription d = Describe(description);
        const std::vector<TFoundEvent> found = AnalyseDescribed(std::string(description) + " lt=0.1 rt=-65 et=5");
        std::vector<TFoundEvent> inner;
        for (const TFoundEvent& e : found)
            if (e.Km > 0 && !e.IsEnd()) inner.push_back(e);
        EXPECT_EQ(inner.size(), 1u) << EventLines(found);
        if (inner.size() != 1) continue;
        EXPECT_NEAR(inner[0].Km, d.Events[0].Km, 1.5 * d.EffectiveSegments()[0].SpacingM / 1000) << EventLines(found);
        EXPECT_NEAR(inner[0].Loss, d.Events[0].Loss, 0.05) << EventLines(found);
    }
}

} // namespace

// A launch near the top of the scale and no receiver bandwidth stored: the backscatter after the
// launch stays within e dB of the top, so the start slope was measured on the fibre (0.2 dB/km)
// instead of the launch's fall; every window became kilometres long and nothing was found. The
// same traces with a stored bandwidth, or with the launch lower, always worked.
TEST(AutoAccuracy, TopOfScaleLaunchWithoutStoredBandwidth) {
    ExpectAllFoundEach({"pulse=100 spacing=2.0421829564 points=20000 level=-4 bandwidth=0 edge=20000 noise=-32 "
                        "event=5,0.5 event=11,0.3 end=30,-40",
                        "pulse=1000 spacing=4.0843659128 points=30000 level=-4 bandwidth=0 att=0.19 noise=-30 "
                        "event=20,0.5 event=45,0.7,-40 end=80,-40",
                        "pulse=100 spacing=2.0421829564 points=20000 level=-4 bandwidth=5000 edge=20000 noise=-32 "
                        "event=5,0.5 event=11,0.3 end=30,-40",
                        "pulse=100 spacing=2.0421829564 points=20000 level=-10 bandwidth=0 edge=20000 noise=-32 "
                        "event=5,0.5 event=11,0.3 end=30,-40"});

    // The start slope is then no estimate (1000 dB/km), not the fibre's slope.
    auto trace = GenerateTrace("pulse=100 spacing=2.0421829564 points=20000 level=-4 bandwidth=0 edge=20000 "
                               "noise=-32 end=30,-40");
    TAutoTrace t(trace.get());
    EXPECT_NEAR(EstimateStartSlope(t) * t.DistanceToTime(1.0), 1000, 1e-9);
}

// A launch lead marked by the user offset: the same trace gives the same events, each UO
// earlier, the start event at time 0 and the events in time order.
TEST(AutoAccuracy, LaunchLeadGivesTheSameEventsShiftedByTheUserOffset) {
    const std::string base = "pulse=100 spacing=1 points=30000 level=-6 bandwidth=0 noise=-32 event=0.15,0.3,-45 "
                             "event=5,0.5 event=11,0.3,-50 end=25,-20 lt=0.1 rt=-65 et=5";
    auto plain = GenerateTrace(base);
    auto lead = GenerateTrace(base + " uo=0.15");
    ASSERT_NEAR(lead->TimeToDistance(lead->GenParams->UO), 0.15, 1e-5); // UO 7346
    const std::vector<TFoundEvent> a = Analyse(*plain), b = Analyse(*lead);
    ASSERT_EQ(a.size(), 5u) << EventLines(a);
    ASSERT_EQ(b.size(), a.size()) << EventLines(a) << EventLines(b);
    EXPECT_EQ(lead->KeyEvents->GetEvent(0)->EPT, 0);
    for (size_t i = 1; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(lead->KeyEvents->GetEvent(int(i) - 1)->EPT, lead->KeyEvents->GetEvent(int(i))->EPT);
        // The event at the end of the lead lies at the start: up to a point or two later.
        EXPECT_NEAR(b[i].Km, std::max(a[i].Km - 0.15, 0.0), 0.002);
        EXPECT_NEAR(b[i].Loss, a[i].Loss, 0.01);
        EXPECT_EQ(b[i].Code, a[i].Code);
    }
    EXPECT_NEAR(b.back().Km, 24.85, 0.005);

    // A lead of 1 km with a splice inside it: the fibre under test begins at its end; what lies
    // inside the lead is none of its events.
    auto longLead = GenerateTrace("pulse=100 spacing=1 points=30000 level=-8 front=-30 noise=-40 event=0.4,0.3 "
                                  "event=1,0.3,-45 event=5,0.5 end=20,-14 lt=0.1 rt=-65 et=5 uo=1");
    const std::vector<TFoundEvent> c = Analyse(*longLead);
    ASSERT_EQ(c.size(), 4u) << EventLines(c);
    EXPECT_NEAR(c[1].Km, 0, 0.002); // the connection at the end of the lead
    EXPECT_EQ(c[1].Code, "1F9999");
    EXPECT_NEAR(c[2].Km, 4, 0.002);
    EXPECT_NEAR(c[3].Km, 19, 0.002);
}

// The receiver's slow recovery after a strong end reflection keeps the trace between the level
// before the end and that level less the end threshold for hundreds of points. It was taken for
// fibre: the end became a splice, events were invented on the tail and the end placed in the
// noise (a long pulse), or the end was coded as out of range (a short one).
TEST(AutoAccuracy, ReceiverRecoveryTailAfterTheEndReflection) {
    ExpectAllFoundEach(
        {"pulse=1000 spacing=5.1 length=60 level=-15 noise=-55 bandwidth=0 event=12.7,0.2 event=25.35,0.1,-51 "
         "event=38,0.15 end=50.7,-17 recovery=5,17.5",
         "pulse=10 spacing=0.32 points=30000 level=-44 noise=-51 bandwidth=0 event=0.15,0.6,-35 end=3.74,-17 "
         "recovery=15,27.5",
         "pulse=100 spacing=0.5 points=20000 level=-30 noise=-44 bandwidth=0 event=1,0.43,-34 event=6.95,0.2 "
         "end=7.98,-20 recovery=20,20"});

    // Close events after a strong reflection fall in steps with fibre between them: they are
    // no tail, and every one of them is found.
    ExpectAllFound("pulse=100 spacing=1 length=30 level=-12 noise=-40 event=12,0.5,-30 event=12.05,1 event=12.1,2 "
                   "event=12.15,1,-45 end=24,-14 lt=0.1 rt=-65 et=5");

    // The same with a receiver that recovers slowly from the -40 dB connector: its recovery
    // still falls when the 3 dB step comes, but a recovery falls ever more slowly and never in a
    // step, so the stretch is no tail and the fibre goes on to its end (it ended at the connector
    // with a loss of 22 dB). The step within the recovery itself stays hidden in it.
    const std::string slow = "pulse=100 spacing=1 points=30000 level=-12 front=-45 noise=-35.2 seed=357 event=12,0.5 "
                             "event=12.0408,1,-60 event=12.0817,2,-40 event=12.1225,3 event=12.1634,0.05,-50 "
                             "event=12.2042,0.1 end=24,-25 recovery=20,18.5 rise=1 lt=0.1 rt=-65 et=5";
    SCOPED_TRACE(slow);
    const TSynthDescription d = Describe(slow);
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace(d, trace));
    const std::vector<TFoundEvent> found = Analyse(trace);
    const TEventScore score = ScoreEvents(DescribedEvents(d, trace.FxdParams->GetReflectanceThreshold()), found, 0.1);
    EXPECT_TRUE(score.EndFound) << EventLines(found);
    EXPECT_TRUE(score.EndCodedE) << EventLines(found);
    EXPECT_EQ(score.False, 0) << EventLines(found);
    EXPECT_LE(score.Missed, 1) << score.Missing << EventLines(found);
}

// Events close behind a reflection: the next section starts where the reflection has passed
// when the trace holds an event before the usual margin, and a fall past the end threshold made
// by several close events, with fibre between them, is no fibre end.
TEST(AutoAccuracy, EventsCloseBehindAReflection) {
    ExpectAllFoundEach(
        {// A connector and a 0.225 dB splice 33 m behind it, at 10 ns.
         "pulse=10 spacing=0.25 length=4 level=-12 noise=-40 event=1,0.3,-45 event=1.033,0.225 end=3.2,-45",
         // Splices 2 to 4 pulse lengths behind connectors at 100 ns and at 1 us.
         "pulse=100 spacing=1 length=30 level=-12 noise=-40 event=9.6,0.3,-45 event=9.6204,0.3 event=14.4,0.3,-50 "
         "event=14.4408,0.5 end=24",
         "pulse=1000 spacing=4 length=120 level=-12 noise=-55 event=19.2,0.3,-55 event=19.4042,0.3 "
         "event=38.4,0.3,-40 event=38.8084,0.5 end=96,-45",
         // Events four pulse lengths apart whose losses add up to more than the end threshold.
         "pulse=100 spacing=1 length=30 level=-12 noise=-36 event=12,0.5 event=12.0408,1,-60 event=12.0817,2,-40 "
         "event=12.1225,3 event=12.2042,0.3,-50 end=24,-45",
         // A 0.3 dB splice 100 m behind a -35 dB connector whose top the receiver clips, at 100 ns
         // and 5.08 m points: the receiver is back on the backscatter within a point of the top,
         // but the section used to start a few points before the splice, which then had no fibre
         // before it and went into the connector's loss.
         "pulse=100 spacing=5.08 length=30 level=-10 noise=-48 event=8,0.5,-35 event=8.1,0.3 end=24,-14 seed=116 "
         "rise=1 peakwidth=1.2 dbnoise=0.002,0.02"});
    // A 0.21 dB splice 33 m behind a weak connector at 10 ns and 0.32 m points whose single
    // points scatter by 0.05 dB: the search's windows hold it within their noise, and the fibre
    // before it is shorter than the 50 m the two-line look asked for, so the connector took the
    // splice's loss. Each keeps its own loss, the splice placed within a few points.
    for (const char* seed : {"1", "5"}) {
        const std::string description = std::string("pulse=10 spacing=0.32 length=3 level=-10 noise=-40 front=-45 "
                                                    "event=1,0.03,-56 event=1.033,0.21 end=2,-30 rise=1 "
                                                    "peakwidth=1.2 dbnoise=0.05,0.05 lt=0.02 rt=-65 et=5 seed=") +
                                        seed;
        SCOPED_TRACE(description);
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(Describe(description), trace));
        const std::vector<TFoundEvent> found = Analyse(trace);
        // The fibre's start, the connector, the splice, the end.
        ASSERT_EQ(found.size(), 4u) << EventLines(found);
        EXPECT_NEAR(found[1].Km, 1.0, 0.001) << EventLines(found);
        EXPECT_NEAR(found[1].Loss, 0.03, 0.03) << EventLines(found);
        EXPECT_NEAR(found[2].Km, 1.033, 0.002) << EventLines(found);
        EXPECT_NEAR(found[2].Loss, 0.21, 0.03) << EventLines(found);
    }
}

// Where the trace settles into fibre behind an event before it has fallen by the end threshold,
// the next section starts there, and so does the search: it went on from where the trace had
// fallen, past a gain behind a splice or connector, which was then lost, merged or taken for
// the fibre end (1.4 km early behind a splice at 796 ns).
TEST(AutoAccuracy, TheSearchGoesOnFromWhereTheTraceSettledBehindAnEvent) {
    ExpectAllFoundEach(
        {"pulse=796 spacing=0.522 points=8437 att=0.224 level=-10.31 noise=-40.23 event=1.743493,0.664 "
         "event=2.129423,-0.317 end=3.523119,-48.02 seed=11002",
         "pulse=350 spacing=0.789 points=2590 att=0.314 level=-11.96 noise=-38.54 event=0.725869,0.578,-50.06 "
         "event=1.014742,-0.496 end=1.634257,-47.8 seed=11164",
         "pulse=11 spacing=1.015 points=1008 att=0.245 level=-15.14 noise=-43.22 event=0.418979,0.779,-59.91 "
         "event=0.440491,-0.49 end=0.817811 integrate=1 seed=11197"});
}

// A gain a few pulses behind a splice or connector, at pulses of 300 ns and 1 us: the second
// look's means, shorter than the pulse, saw only part of its rise and turned it down as the
// fibre's wander; the section behind the first event then bent over the gain, and its loss came
// out short or the event was merged away. Both events are found, each with its own loss.
TEST(AutoAccuracy, AGainBehindAnEventIsItsOwnEvent) {
    const char* common = " length=8 level=-10 noise=-38 end=6,-45 dbnoise=0.002,0.02 seed=1";
    for (const char* pair :
         {"pulse=300 spacing=1 event=3,0.399 event=3.117,-0.222", "pulse=300 spacing=2 event=3,0.4 event=3.303,-0.22",
          "pulse=300 spacing=1 event=3,0.369 event=3.084,-0.322",
          "pulse=300 spacing=0.5 event=3,0.5,-50 event=3.303,-0.22",
          "pulse=1000 spacing=2 event=3,0.375 event=3.303,-0.223"})
        ExpectAllFoundEach({(std::string(pair) + common).c_str()});
}

// Two gains a few points apart behind a connector: the first gain's rise eases off over a point or
// two (the pulse and the receiver's edge) and steepens again at the second's. The walk over the
// first rise went on up the second, the section behind the first gain started past both, and the
// first took both rises (-0.93 dB for -0.44, the second lost). The first gain's top is where its
// rise has eased off, and the section behind it starts there.
TEST(AutoAccuracy, ASecondGainWhoseRiseFollowsTheFirstsIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{31, 11}, {50, 17}, {66, 127}, {74, 152}});
    ExpectEventsWithTheirLosses({
        "pulse=89 spacing=9.411 points=877 att=0.266 level=-8.79 noise=-28.48 event=2.992921,0.417,-48.19 "
        "event=3.042282,-0.277 event=3.070906,-0.480 end=6.366412 integrate=1 seed=46326897",
        "pulse=89 spacing=9.411 points=877 att=0.266 level=-8.79 noise=-28.48 event=2.992921,0.445,-48.19 "
        "event=3.047306,-0.336 event=3.078845,-0.390 end=6.366412 integrate=1 seed=46326903",
        "pulse=89 spacing=9.411 points=877 att=0.266 level=-8.79 noise=-28.48 event=2.992921,0.376,-48.19 "
        "event=3.047816,-0.312 event=3.079651,-0.420 end=6.366412 integrate=1 seed=46326930",
        "pulse=50 spacing=5.951 points=893 att=0.212 level=-12.72 noise=-36.52 event=2.074260,0.364,-58.58 "
        "event=2.147602,-0.424 event=2.167070,-0.312 end=4.122025 rise=1 edge=3987 dbnoise=0.002,0.02 "
        "peakwidth=1.12 recovery=241.9,1.99 integrate=1 seed=51927105",
    });
}

// A weak connector a pulse or two behind a gain: the trace rises over the gain's pulse to its top,
// holds there for the pulse and more, and the reflection rises from that top. Where the gain rose
// quickly (through the receiver, at a pulse of a few points) its top was taken for a reflection's
// own, the section behind the gain began past the connector, and the gain took the connector's
// peak and loss (coded reflective, -0.18 to +0.01 dB for -0.22 to -0.47) while the connector was
// lost. A top that a reflection rises from is no reflection's: the section starts on it, and the
// connector is its own event.
TEST(AutoAccuracy, AReflectionRisingFromAGainsHeldTopIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{35, 109}, {38, 181}, {46, 73}, {48, 125}, {56, 53}});
    ExpectEventsWithTheirLosses(
        {
            "pulse=58 spacing=2.686 points=783 att=0.345 level=-9.97 noise=-30.01 event=0.690597,0.315,-51.3 "
            "event=0.712445,-0.22 event=0.737742,0.152,-52.51 end=1.565058,-57.31 seed=35181111",
            "pulse=89 spacing=8.227 points=889 att=0.291 level=-11.68 noise=-37.05 event=2.682622,0.702,-55.26 "
            "event=2.738656,-0.434 event=2.786763,0.439,-56.05 end=5.664726 rise=1 edge=1571 dbnoise=0.002,0.02 "
            "peakwidth=1.38 integrate=1 seed=38181831",
            "pulse=16 spacing=4.828 points=838 att=0.295 level=-9.42 noise=-26.33 event=1.647153,0.741,-53.47 "
            "event=1.677427,-0.365 event=1.697570,0.445,-55.33 end=3.077621 rise=1 edge=1405 dbnoise=0.002,0.02 "
            "peakwidth=1.32 integrate=1 seed=41181761",
            "pulse=24 spacing=0.491 points=2065 att=0.299 level=-11.53 noise=-30.4 event=0.413749,0.344 "
            "event=0.420444,-0.465 event=0.427063,0.282,-55.41 end=0.81074 seed=46180751",
        },
        true);
}

// At a pulse within a point a gain is a step between two points, and the fibre holds from its top
// on: a weak connector three to five points behind the gain rises from the second point of that
// fibre, inside the pulse the top was held for. The top was taken for no gain's, the section behind
// the gain began past the connector, and the gain took the connector's peak and loss (coded
// reflective, -0.28 to +0.25 dB for -0.25 to -0.50) while the connector was lost. The top holds up
// to the reflection's foot: the section starts on it, and the connector is its own event.
TEST(AutoAccuracy, AReflectionRisingFromTheSecondPointOfAGainsTopIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{33, 28}, {39, 171}, {52, 152}, {59, 36}, {77, 71}});
    ExpectEventsWithTheirLosses(
        {
            "pulse=11 spacing=1.923 points=884 att=0.332 level=-9.94 noise=-33.24 event=0.612733,0.1938,-59.91 "
            "event=0.623242,-0.4592 event=0.631151,0.627,-59.81 end=1.314023,-59.8 integrate=1 seed=2708667",
            "pulse=11 spacing=4.828 points=838 att=0.295 level=-9.42 noise=-27.65 event=1.647153,0.8144,-54.9 "
            "event=1.677427,-0.3445 event=1.696611,0.4634,-54.54 end=3.077621 rise=1 edge=1405 "
            "dbnoise=0.002,0.02 peakwidth=1.32 integrate=1 seed=3535108",
            "pulse=32 spacing=5.2 points=762 att=0.326 level=-12.49 noise=-30.59 event=1.436434,0.485,-54.86 "
            "event=1.477321,-0.4255 event=1.494851,0.5046,-53.36 end=2.920096 rise=1 edge=2739 "
            "dbnoise=0.002,0.02 peakwidth=1.21 recovery=625.3,2.67 integrate=1 seed=911983",
            "pulse=21 spacing=4.173 points=753 att=0.264 level=-14.77 noise=-30.26 event=1.194012,0.5594,-60.34 "
            "event=1.212043,-0.257 event=1.22747,0.3044,-49.81 end=2.306517 integrate=1 seed=698762",
            "pulse=34 spacing=7.944 points=865 att=0.338 level=-8.17 noise=-26.91 event=2.968879,0.2124,-61.59 "
            "event=2.998834,-0.5102 event=3.027031,0.1962,-53.36 end=5.275324 integrate=1 seed=7010283",
        },
        true);
}

// At a pulse within a point a gain rises within a point, quickly as a reflection does; a splice
// three to five points behind it falls from its top onto fibre that holds. The top was taken for a
// reflection's, the section behind the gain began past the splice, and the gain took the splice's
// loss while the splice was lost. A receiver recovering from a reflection would still fall there:
// the top is the gain's, the section starts on it, and the splice is its own event.
TEST(AutoAccuracy, ASpliceFallingFromAGainsTopAtAPulseWithinAPointIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{32, 145}, {36, 10}, {46, 63}, {50, 125}, {62, 186}});
    ExpectEventsWithTheirLosses(
        {
            "pulse=8 spacing=1.642 points=841 att=0.197 level=-9.01 noise=-28.73 event=0.575226,0.2259 "
            "event=0.581729,-0.3458 event=0.588471,0.1473 end=1.051067,-58.13 rise=1 edge=3061 dbnoise=0.002,0.02 "
            "peakwidth=1.46 integrate=1 seed=7603571",
            "pulse=10 spacing=1.451 points=1275 att=0.188 level=-14.69 noise=-33.42 event=0.81617,0.7508,-56.88 "
            "event=1.05526,-0.2006 event=1.061568,0.6107 end=1.479258,-57.07 rise=1 edge=2980 dbnoise=0.002,0.02 "
            "peakwidth=1.47 recovery=54.1,4.62 integrate=1 seed=1074696",
            "pulse=13 spacing=5.265 points=877 att=0.21 level=-13.43 noise=-30.18 event=1.946027,0.495,-54.04 "
            "event=1.967112,-0.3402 event=1.984325,0.2064 end=3.563584 integrate=1 seed=5582705",
            "pulse=12 spacing=5.084 points=774 att=0.264 level=-9.58 noise=-37 event=1.281308,0.2651,-56.77 "
            "event=1.304024,-0.2175 event=1.322239,0.1467 end=2.914678 integrate=1 seed=6035399",
        },
        true);
}

// At pulses of a point or two, the step behind a connector is found on the fall of the next
// reflection's narrow peak: walked back from there, the level before that reflection was read on
// its peak, and the reflection was lost or took the next event's loss. It begins at the foot of
// its rise.
TEST(AutoAccuracy, AStepFoundOnANarrowPeaksFallBeginsAtTheFootOfItsRise) {
    ExpectEventsWithTheirLosses({
        "pulse=18 spacing=7.933 points=818 att=0.23 level=-13.26 noise=-40.14 event=2.209429,0.623,-52.71 "
        "event=2.237499,0.373,-59.58 event=2.265793,0.516,-54.61 end=4.899084 integrate=1 seed=3118077",
        "pulse=22 spacing=4.396 points=821 att=0.314 level=-9.51 noise=-35.67 event=1.127891,0.263,-54.53 "
        "event=1.146107,0.411,-57.38 event=1.164478,-0.401 end=2.729272 integrate=1 seed=3218023",
        "pulse=13 spacing=4 points=909 att=0.216 level=-10.45 noise=-35.18 event=1.406872,0.334,-57.64 "
        "event=1.422822,0.445,-58.93 event=1.439963,0.495,-57.12 end=2.83532 integrate=1 seed=3318175",
    });
}

// A connector whose reflection the receiver recovers from slowly, with the next event a little
// beyond the tail's fall to 0.01 dB: the line behind the connector was read from a pulse or two
// past its reflection, on the tail's last hundredths of a dB, tilted by them and extrapolated a
// hundred metres or more back to the connector, whose loss came out 0.08 to 0.12 dB short. The
// line stands on the fibre behind the tail.
TEST(AutoAccuracy, AConnectorsLossIsReadOnTheFibreBehindTheReceiversTail) {
    ExpectEventsWithTheirLosses(
        {"pulse=11 spacing=1.414 points=1438 att=0.359 level=-13.13 noise=-35.02 event=0.72045,0.268,-59.8 "
         "event=0.908345,0.484,-55.28 end=1.625829 rise=1 edge=764 dbnoise=0.002,0.02 peakwidth=1.08 "
         "recovery=87.3,1.97 integrate=1 seed=11026",
         "pulse=307 spacing=0.582 points=3778 att=0.21 level=-14.14 noise=-32.04 event=0.841207,0.632,-50.67 "
         "event=1.147727,-0.291 end=1.758654,-59 rise=1 edge=803 dbnoise=0.002,0.02 peakwidth=1.18 "
         "recovery=62.9,1.94 integrate=1 seed=11143",
         "pulse=1667 spacing=3.689 points=2596 att=0.29 level=-10.7 noise=-36.06 event=3.796671,0.204,-48.79 "
         "event=4.40379,0.262 end=7.658511,-44.44 rise=1 edge=2765 dbnoise=0.002,0.02 peakwidth=1.26 "
         "recovery=48,0.83 integrate=1 seed=11188"});
    // Fibre up to a splice that the search does not take holds its level behind a reflection:
    // no tail, and the reflection keeps its own loss, not the splice's.
    const std::vector<TFoundEvent> found = AnalyseDescribed(
        "pulse=10 spacing=0.25 length=4 level=-12 noise=-40 event=0.64,3 event=0.74,0.05,-50 event=0.84,0.1 "
        "event=0.94,0.2,-60 end=3.2,-14 seed=6 lt=0.1 rt=-65 et=5");
    ExpectLossAt(found, 0.74, 0.05);
}

// A connector at 1 us whose reflection the receiver recovers from in less than a pulse and a
// half, fastest first: the section behind it started on that recovery, which was taken for a
// step close behind the start (a false loss of 0.1 to 0.7 dB 160 m behind the connector), and the
// connector's loss was read on the recovery (down to a gain). The recovery eases off as no step
// does; the section starts where it has settled.
TEST(AutoAccuracy, AReceiversRecoveryShorterThanAPulseAndAHalfIsNoStep) {
    ExpectEventsWithTheirLosses(
        {"pulse=1000 spacing=2.539 points=2000 att=0.251 level=-10 noise=-36 event=2.286412,0.736,-40.72 "
         "event=2.771788,0.418 end=4.563056 rise=1 dbnoise=0.002,0.02 peakwidth=1.03 recovery=84.4,3.61 "
         "integrate=1 seed=3",
         "pulse=1000 spacing=2.539 points=2000 att=0.251 level=-10 noise=-36 event=2.286412,0.736,-40.72 "
         "event=2.771788,0.418 end=4.563056 rise=1 dbnoise=0.002,0.02 peakwidth=1.03 recovery=150,4 "
         "integrate=1 seed=3"});
}

// A connector whose receiver recovers slowly over more than a pulse, at pulses of 180 ns to 2 us,
// with another event a few pulses behind it (a third in the last row): the section behind the
// connector starts on that recovery, where the look close behind its start took the recovery's
// fall over the next pulse for a step. The connector kept a part of its loss (or a gain's) and
// the rest went to an event on the tail that the fibre does not have. The recovery falls fastest
// first and eases off from quarter pulse to quarter pulse, where a loss falls evenly across the
// pulse: no step.
TEST(AutoAccuracy, AReceiversRecoveryThatEasesOffBehindAConnectorIsNoStep) {
    ExpectEventsWithTheirLosses(
        {"pulse=1161 spacing=2.275 points=3295 att=0.207 level=-13.1 noise=-36.93 "
         "event=2.975494,0.551,-47.7 event=3.591182,0.691 end=5.99515 rise=1 edge=1593 dbnoise=0.002,0.02 "
         "peakwidth=1.08 recovery=48.1,0.99 integrate=1 seed=5211141",
         "pulse=1161 spacing=2.275 points=3295 att=0.207 level=-13.1 noise=-36.93 "
         "event=2.975494,0.551,-47.7 event=3.591182,0.691 end=5.99515 rise=1 edge=1593 dbnoise=0.002,0.02 "
         "peakwidth=1.08 recovery=48.1,0.99 integrate=1 seed=5212153",
         "pulse=1280 spacing=4.311 points=1909 att=0.241 level=-11.57 noise=-35.68 "
         "event=3.127677,0.398,-52.02 event=3.785881,0.434,-58.81 end=6.582017 rise=1 edge=1461 "
         "dbnoise=0.002,0.02 peakwidth=1.47 recovery=47,0.69 integrate=1 seed=5411002",
         "pulse=1238 spacing=4.311 points=1909 att=0.241 level=-11.57 noise=-35.68 "
         "event=3.127677,0.398,-52.02 event=3.785881,0.434,-58.81 end=6.582017 rise=1 edge=1461 "
         "dbnoise=0.002,0.02 peakwidth=1.47 recovery=47,0.69 integrate=1 seed=5412013",
         "pulse=448 spacing=2.695 points=1048 att=0.19 level=-11.38 noise=-27.96 "
         "event=1.100399,0.732,-41.46 event=1.518326,0.514,-56.16 end=2.25859 rise=1 edge=2510 "
         "dbnoise=0.002,0.02 peakwidth=1.14 recovery=131.3,2.9 integrate=1 seed=6311030",
         "pulse=177 spacing=0.366 points=3212 att=0.321 level=-8.91 noise=-25.25 "
         "event=0.508057,0.352,-53.69 event=0.597053,0.567,-54.71 end=0.940408,-53.08 rise=1 edge=869 "
         "dbnoise=0.002,0.02 peakwidth=1.27 recovery=270.7,1.7 integrate=1 seed=7111125",
         "pulse=1899 spacing=8.515 points=1392 att=0.222 level=-10.54 noise=-34.92 "
         "event=4.424194,0.351,-46.37 event=5.3574,0.375,-54.72 end=9.480846 rise=1 edge=4521 "
         "dbnoise=0.002,0.02 peakwidth=1.4 recovery=46.5,1.19 integrate=1 seed=7311168",
         "pulse=203 spacing=0.358 points=4472 att=0.181 level=-11.97 noise=-38.78 "
         "event=0.552634,0.728,-56.95 event=0.938279,0.494,-59.38 end=1.280618 rise=1 edge=3134 "
         "dbnoise=0.002,0.02 peakwidth=1.04 recovery=259.7,0.88 integrate=1 seed=7411019",
         "pulse=904 spacing=4.187 points=1301 att=0.249 level=-14.19 noise=-44.51 "
         "event=2.002806,0.479,-56.24 event=2.369111,0.385 end=4.356874 rise=1 edge=867 dbnoise=0.002,0.02 "
         "peakwidth=1.22 recovery=89.6,0.34 integrate=1 seed=8811056",
         "pulse=449 spacing=0.745 points=3602 att=0.264 level=-9.2 noise=-27.14 event=1.013656,0.671,-44 "
         "event=1.261807,0.327 event=1.396066,0.381,-54.72 end=2.146231,-39.31 rise=1 edge=970 "
         "dbnoise=0.002,0.02 peakwidth=1.3 recovery=109.5,3.55 integrate=1 seed=6218025"});
}

// A connector whose receiver recovers slowly, with the next event 200 to 310 m behind it: the
// tail has come down to the level of the fibre behind the connector (at the connector) before the
// section after it starts, but still lies a few hundredths of a dB above the fibre's line there,
// too little fibre past it to fit and too much to leave out. The line fitted from the section's
// start, tilted by the tail and taken back to the connector, read its loss 0.05 dB short (0.342
// for 0.396 dB at 84 ns, 0.745 for 0.796 dB at 163 ns). The connector reads the fibre's level
// where the tail comes down to it.
TEST(AutoAccuracy, AConnectorsLossIsReadWhereTheReceiversTailComesDownToTheFibresLevel) {
    const char* tail = " rise=1 dbnoise=0.002,0.02 integrate=1";
    for (const char* pair :
         {"pulse=84 spacing=6.167 points=826 att=0.216 level=-10.96 noise=-29.98 event=1.881213,0.396,-48.51 "
          "event=2.189852,0.352 end=3.859436 edge=3010 peakwidth=1.26 recovery=80.8,3.39 seed=11097",
          "pulse=163 spacing=0.272 points=5157 att=0.214 level=-14.46 noise=-40.8 event=0.578332,0.796,-57.16 "
          "event=0.781539,0.391 end=1.12205,-48.57 edge=3225 peakwidth=1.37 recovery=81.5,0.97 seed=11167"})
        ExpectEventsWithTheirLosses({(std::string(pair) + tail).c_str()});
}

// A connector at the top of the scale with the next event close behind, the section between
// them shorter than the receiver's tail before it (a slow recovery at 16 m points, or a strong
// second connector 35 m behind at 1.25 m points): the section's loss takes the fibre's level at
// the connector from the line before, but the line behind it, fitted over the section's few
// points while the tail still came down across them, leant with the tail, and the connector
// stored 0.51 dB for 0.72 (0.20 dB short at most, 0.05 at least). The connector reads the level
// its section gives where the tail comes down to it.
TEST(AutoAccuracy, AConnectorsLossBehindAShortSectionOnItsTailIsItsSectionsLoss) {
    ExpectEventsWithTheirLosses({
        "pulse=154 spacing=16.672 points=833 att=0.321 level=-13 noise=-37.31 event=4.221335,0.716,-28.95 "
        "event=4.387497,0.475,-42.38 end=10.55057 rise=1 edge=3642 dbnoise=0.002,0.02 peakwidth=1.34 "
        "recovery=193,8.2 integrate=1 seed=116123",
        "pulse=154 spacing=16.672 points=833 att=0.321 level=-13 noise=-37.31 event=4.221335,0.716,-28.95 "
        "event=4.387497,0.475,-42.38 end=10.55057 rise=1 edge=3642 dbnoise=0.002,0.02 peakwidth=1.34 "
        "recovery=170,8 integrate=1 seed=4",
        "pulse=154 spacing=16.672 points=833 att=0.321 level=-13 noise=-37.31 event=4.221335,0.716,-28.95 "
        "event=4.387497,0.475,-42.38 end=10.55057 rise=1 edge=3642 dbnoise=0.002,0.02 peakwidth=1.34 "
        "recovery=210,6 integrate=1 seed=5",
        "pulse=138 spacing=1.252 points=826 att=0.217 level=-11.63 noise=-36.26 event=0.401949,0.394,-29.96 "
        "event=0.436905,0.3,-20.24 end=0.78281,-48.75 seed=1216069",
        "pulse=15 spacing=0.282 points=3399 att=0.184 level=-22.2 noise=-42.57 event=0.428326,0.233,-22.17 "
        "event=0.441002,0.653 end=0.766728 rise=1 edge=4706 dbnoise=0.002,0.02 peakwidth=1.29 integrate=1 "
        "seed=1516037",
    });
}

// A 1 dB connector at the end of a row of events 40 m apart, with a long fibre behind it (10 ns at
// 0.25 m points): the short section before it, between close events, falls at 0.02 dB/km, no
// fibre's slope. Taken for the fibre's, it put the fibre's level at the connector 0.2 dB too low,
// and the connector read it where the trace came down to it, a kilometre on: 1.20 dB. A short
// section before leaves the fibre's usual attenuation, and the connector its loss.
TEST(AutoAccuracy, AShortSectionBeforeAConnectorGivesNoSlopeToItsLevelBehind) {
    const std::vector<TFoundEvent> found = AnalyseDescribed(
        "pulse=10 spacing=0.25 points=16000 level=-12 front=-45 saturation=0 event=1.6,0.05,-40 event=1.64,0.1 "
        "event=1.68,0.2,-50 event=1.72,0.3 event=1.76,0.5,-60 event=1.8,1,-40 end=3.2,-14 noise=-22.758 seed=169 "
        "edge=5000 recovery=0,20 rise=1 wander=0,0.2 peakwidth=1 dbnoise=0,0 bandwidth=0 lt=0.1 rt=-65 et=5");
    ExpectLossAt(found, 1.8, 1.0);
}

// A connector at the top of the scale at 15 to 115 ns and 0.4 to 1 m points whose receiver
// recovers slowly, the next event (a weak connector or a gain) 360 to 500 m behind: the tail
// lifts the first 50 to 100 m of the section behind it by a few hundredths of a dB, and comes
// down to the fibre's line within the first mean or two that look for it. Too few means to
// halve, the tail counted as none, the line was read over it all and leant: the connector read
// 0.06 to 0.1 dB short (0.345 dB for 0.402, 0.539 for 0.613), and a weak connector behind the
// same. The fall across the first mean shows the tail.
TEST(AutoAccuracy, AConnectorsLossIsReadPastATailThatComesDownWithinTheFirstMeans) {
    ExpectEventsWithTheirLosses(
        {"pulse=18 spacing=0.711 points=2463 att=0.254 level=-11.93 noise=-32.53 event=0.547464,0.402,-35.37 "
         "event=1.045622,0.459,-55.99 end=1.400534 edge=3686 "
         "peakwidth=1.06 recovery=73.7,9.84 seed=16150 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=61 spacing=0.617 points=2608 att=0.21 level=-12.9 noise=-30.12 event=0.550022,0.613,-29.44 "
         "event=0.969162,-0.341 end=1.287305 edge=711 "
         "peakwidth=1.05 recovery=106.4,6.37 seed=16108 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=23 spacing=0.513 points=3415 att=0.254 level=-11.93 noise=-32.83 event=0.547464,0.682,-33.70 "
         "event=1.016951,0.459,-55.99 end=1.400534 edge=3686 "
         "peakwidth=1.06 recovery=92.6,10.52 seed=12303 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=102 spacing=0.641 points=2509 att=0.21 level=-12.9 noise=-28.95 event=0.550022,0.495,-30.53 "
         "event=1.028685,-0.341 end=1.287305 edge=711 "
         "peakwidth=1.05 recovery=73.3,10.61 seed=77484 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=15 spacing=0.522 points=3356 att=0.254 level=-11.93 noise=-33.06 event=0.547464,0.581,-27.84 "
         "event=0.984912,0.459,-55.99 end=1.400534 edge=3686 "
         "peakwidth=1.06 recovery=96.4,5.35 seed=13006 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=115 spacing=0.838 points=1920 att=0.21 level=-12.9 noise=-27.29 event=0.550022,0.650,-31.99 "
         "event=0.981965,-0.341 end=1.287305 edge=711 "
         "peakwidth=1.05 recovery=79.1,10.62 seed=56744 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=27 spacing=0.490 points=3571 att=0.254 level=-11.93 noise=-30.16 event=0.547464,0.363,-35.70 "
         "event=0.910001,0.459,-55.99 end=1.400534 edge=3686 "
         "peakwidth=1.06 recovery=98.2,11.29 seed=58470 rise=1 dbnoise=0.002,0.02 integrate=1",
         "pulse=81 spacing=0.383 points=4199 att=0.21 level=-12.9 noise=-28.78 event=0.550022,0.642,-31.55 "
         "event=1.000507,-0.341 end=1.287305 edge=711 "
         "peakwidth=1.05 recovery=104.4,8.10 seed=86891 rise=1 dbnoise=0.002,0.02 integrate=1"});
}

// A connector whose receiver recovers slowly at 495 ns and 19 m points, the next event 428 to 528
// m behind it: the section between them is shorter than 16 points, and the tail comes down to the
// fibre's level at the connector two points into it, but goes on falling faster than the fibre
// up to the section's end. The line over the fibre past the tail was the tail's: the connector
// read 0.309 dB for 0.614 (as little as -0.12 dB with a faster recovery) and the next event
// 0.05 dB short. A stretch past the tail whose line falls faster than fibre beyond its noise is
// still the tail's: the connector reads the level where the tail comes down to it.
TEST(AutoAccuracy, AConnectorsLossIsReadWhereTheTailComesDownWhenTheStretchPastItStillFalls) {
    const std::string pair = "pulse=495 spacing=19.244 points=884 att=0.206 level=-9.06 noise=-38.1 "
                             "event=6.448789,0.614,-44.04 end=13.1449,-50.02 rise=1 edge=1054 dbnoise=0.002,0.02 "
                             "peakwidth=1.48 integrate=1 ";
    for (const char* behind :
         {"event=6.877171,0.308,-53.13 recovery=54.6,3.08 seed=11131",
          "event=6.877171,0.308,-53.13 recovery=70,2.5 seed=2", "event=6.917189,0.308,-53.13 recovery=40,3 seed=1",
          "event=6.977189,0.308,-53.13 recovery=40,3 seed=3"})
        ExpectEventsWithTheirLosses({(pair + behind).c_str()});
}

namespace {

// A fibre measured through the simulated reflectometer at entries range, cycle and pulse of the
// model's set-up (a fast run or an averaged one), analysed and judged as the measured families are.
TFamilyOutcome MeasureAndJudge(TKorvane& korvane, const std::string& fibre, std::vector<TFamilyEvent> events, int range,
                               int cycle, int pulse, bool fast, const char* family = "measured-pairs") {
    TFamilyTrace t;
    t.Family = "measured";
    t.Measured = true;
    t.Setting.Range = range;
    t.Setting.Cycle = cycle;
    t.Setting.Pulse = pulse;
    t.Setting.Fast = fast;
    t.Description = fibre;
    t.Events = std::move(events);
    std::string why;
    const std::unique_ptr<TSorData> trace = MeasureFamilyTrace(korvane, t, ScratchDir("measured_pairs"), &why);
    if (!trace) {
        TFamilyOutcome o;
        o.Error = why;
        return o;
    }
    return JudgeFamilyOutcome(*FindAccuracyFamily(family), t, *trace);
}

// A fibre measured as MeasureAndJudge measures it, judged right.
void ExpectMeasuredRight(const std::string& fibre, std::vector<TFamilyEvent> events, int range, int cycle, int pulse,
                         bool fast, const char* family = "measured-pairs") {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    SCOPED_TRACE(fibre);
    const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, std::move(events), range, cycle, pulse, fast, family);
    EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
}

// A connector at the top of the scale, an event behind it (a gain for a negative loss, else a
// splice) and the fibre's end (reflective where it has a reflectance), measured at entries range,
// cycle and pulse, fast or averaged.
struct TTopPair {
    const char* Fibre; // attenuation, level, noise, peak width, recovery and seed
    double Km, Loss, Reflectance, NextKm, NextLoss, EndKm, EndReflectance;
    int Range, Cycle, Pulse;
    bool Fast;
};

// Each top pair measured and judged right as the measured top pairs are.
void ExpectTopPairsRight(std::initializer_list<TTopPair> cases) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    for (const TTopPair& c : cases) {
        const bool reflectiveEnd = c.EndReflectance == c.EndReflectance;
        char events[160];
        std::snprintf(events, sizeof events, " event=%.6f,%.3f,%.2f event=%.6f,%.3f end=%.6f", c.Km, c.Loss,
                      c.Reflectance, c.NextKm, c.NextLoss, c.EndKm);
        std::string fibre = std::string(c.Fibre) + events;
        if (reflectiveEnd) {
            std::snprintf(events, sizeof events, ",%.2f", c.EndReflectance);
            fibre += events;
        }
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(
            korvane, fibre,
            {{"connector", c.Km, c.Loss, c.Reflectance, false},
             {c.NextLoss < 0 ? "gain" : "splice", c.NextKm, c.NextLoss, TFamilyEvent::kNone, false},
             {reflectiveEnd ? "reflective end" : "end", c.EndKm, 0, c.EndReflectance, true}},
            c.Range, c.Cycle, c.Pulse, c.Fast, "measured-top-pairs");
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

} // namespace

// Small splices under the loss threshold kilometres ahead of a larger one, at 1 and 3 us: they
// are not to be found, but the line over the whole section before the larger one leans with
// them and lies off the fibre next to it, so its loss was read 0.05-0.06 dB short (0.218 dB for
// 0.25 behind 0.1, 0.15 and 0.2 dB splices, the section at 0.262 dB/km for 0.2). The line
// before the larger splice is read over the fibre behind the last of them. Whether the line is
// bent by them is told by the step they leave in it, not by a slope above the typical fibre's: on
// fibre of 0.18-0.19 dB/km at 1550 nm the line over them stayed below 0.2 dB/km and the splice
// read 0.519 dB for 0.438, 0.619 for 0.567 and 0.644 for 0.592 (the three rows before the last).
// The fibre behind a small loss's fall need only show its line over half a pulse: at 10 us (a
// kilometre) a splice 2.7 km behind a 0.081 dB one read 0.433 dB for 0.369 (the last row).
TEST(AutoAccuracy, ASpliceBehindSmallerOnesIsReadOnTheFibreBehindThem) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        std::string Fibre; // attenuation, level, noise and seed
        std::vector<std::pair<double, double>> Small;
        double Km, Loss, EndKm;
        int Range, Cycle, Pulse;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {"att=0.2 level=-18 noise=-17", {{3, 0.1}, {6, 0.15}, {9, 0.2}}, 12, 0.25, 18, 3, 2, 4, false},
        {"att=0.28 level=-18 noise=-22.14 seed=7528",
         {{2.241, 0.088}, {4.464, 0.084}, {8.893, 0.073}},
         13.827,
         0.57,
         16.448,
         3,
         2,
         4,
         false},
        {"att=0.258 level=-18 noise=-22.6 seed=7557",
         {{2.75, 0.088}, {6.207, 0.08}, {7.571, 0.06}},
         12.162,
         0.595,
         19.087,
         3,
         1,
         4,
         true},
        {"att=0.252 level=-18 noise=-20.71 seed=7572",
         {{2.74, 0.098}, {3.753, 0.062}, {6.539, 0.068}},
         11.517,
         0.501,
         16.346,
         3,
         3,
         4,
         false},
        {"att=0.292 level=-18 noise=-25.94 seed=7593",
         {{2.741, 0.094}, {4.523, 0.065}, {6.295, 0.083}},
         9.579,
         0.4,
         17.344,
         3,
         3,
         4,
         false},
        {"att=0.294 level=-18 noise=-31.74 seed=7595",
         {{1.608, 0.078}, {4.436, 0.074}, {7.361, 0.089}},
         12.241,
         0.55,
         16.398,
         4,
         3,
         5,
         false},
        {"att=0.311 level=-18 noise=-23.62 seed=7613",
         {{2.14, 0.093}, {4.151, 0.067}, {5.92, 0.075}},
         10.215,
         0.52,
         15.28,
         3,
         1,
         4,
         false},
        {"att=0.192 level=-20.91 noise=-30.61 seed=21062",
         {{22.903677, 0.069}, {26.373448, 0.099}},
         29.660779,
         0.438,
         50.778031,
         6,
         3,
         6,
         false},
        {"att=0.185 level=-18.69 noise=-22.91 peakwidth=1.26 seed=21093",
         {{18.671007, 0.086}, {21.635574, 0.066}},
         24.893507,
         0.567,
         43.817733,
         6,
         4,
         6,
         false},
        {"att=0.183 level=-13.6 noise=-27.32 peakwidth=1.3 seed=21182",
         {{6.446621, 0.052}, {11.390529, 0.078}, {16.180363, 0.09}},
         17.205367,
         0.592,
         24.686522,
         4,
         4,
         4,
         false},
        {"att=0.29 level=-18.6 noise=-26.15 seed=21197",
         {{22.017299, 0.081}},
         24.707777,
         0.369,
         47.659072,
         6,
         4,
         6,
         false},
    };
    for (const TCase& c : cases) {
        std::vector<TFamilyEvent> events;
        std::string fibre = c.Fibre;
        for (const auto& [km, loss] : c.Small) {
            events.push_back({"small splice", km, loss, TFamilyEvent::kNone, false, true});
            fibre += " event=" + std::to_string(km) + "," + std::to_string(loss);
        }
        events.push_back({"splice", c.Km, c.Loss, TFamilyEvent::kNone, false});
        events.push_back({"end", c.EndKm, 0, TFamilyEvent::kNone, true});
        fibre += " event=" + std::to_string(c.Km) + "," + std::to_string(c.Loss) + " end=" + std::to_string(c.EndKm);
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, c.Range, c.Cycle, c.Pulse, c.Fast,
                                                 "measured-splices");
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// A splice a few pulses behind a loss too small to find, at pulses of 5 and 10 us: the small
// loss is turned down as the fibre's own wander, and the search went on one point behind it,
// inside its fall, which lasts the whole pulse. The end of that fall, against the fall fitted
// before it, read as a rise: an event a pulse before the splice that took the small loss with it
// (0.489 dB a kilometre early for a 0.416 dB splice 2.45 km behind a 0.087 dB one). The search
// goes on behind the fall of a loss turned down.
TEST(AutoAccuracy, TheSearchGoesOnBehindTheFallOfALossTurnedDown) {
    for (const char* d : {
             "pulse=10000 spacing=10.158 points=5000 att=0.287 level=-18.6 noise=-40.22 event=23.172683,0.087 "
             "event=25.624674,0.416 end=43.243181 seed=5",
             "pulse=10000 spacing=10.158 points=4701 att=0.340 level=-18.6 noise=-40.05 event=24.701,0.087 "
             "event=27.317,0.479 end=42.753 seed=161",
             "pulse=10000 spacing=20.316 points=2220 att=0.228 level=-18.6 noise=-38.36 event=18.124,0.069 "
             "event=20.683,0.381 end=40.119 seed=162",
             "pulse=10000 spacing=5.079 points=8270 att=0.234 level=-18.6 noise=-37.81 event=20.817,0.080 "
             "event=23.218,0.539 end=37.007 seed=164",
             "pulse=5000 spacing=10.158 points=4030 att=0.246 level=-18.6 noise=-36.74 event=16.535,0.086 "
             "event=17.869,0.387 end=35.941 seed=173",
             "pulse=10000 spacing=10.158 points=4683 att=0.281 level=-18.6 noise=-37.70 event=20.302,0.095 "
             "event=22.837,0.366 end=42.579 seed=177",
         }) {
        const TSynthDescription described = Describe(std::string(d) + " lt=0.2 rt=-60 et=6");
        SCOPED_TRACE(d);
        ASSERT_EQ(described.Events.size(), 2u);
        const auto& splice = described.Events[1];
        const std::vector<TFoundEvent> found = AnalyseDescribed(std::string(d) + " lt=0.2 rt=-60 et=6");
        // The front, the splice and the end: the small loss is not found.
        ASSERT_EQ(found.size(), 3u) << EventLines(found);
        EXPECT_NEAR(found[1].Km, splice.Km, 0.1) << EventLines(found);
        EXPECT_NEAR(found[1].Loss, splice.Loss, 0.05) << EventLines(found);
    }
}

// A connector at the top of the scale whose receiver recovers slowly, measured at 20 and 50 ns and
// 1.27 m points, a splice or a gain 230 to 290 m behind: the tail runs on to within a few tens
// of metres of the next event, so the line past it, long enough to be anchored on the section's
// far quarter, still falls several times as fast as the fibre, and taken back to the connector
// it read up to 0.23 dB short (0.242 dB for 0.344, 0.404 for 0.629). Where the stretch from
// where the tail comes down to the fibre's level at the connector on still falls faster than the
// fibre before, the connector reads that level there.
TEST(AutoAccuracy, AConnectorsLossIsReadWhereItsTailComesDownWhenTheTailRunsIntoTheLineBehind) {
    const double none = TFamilyEvent::kNone;
    ExpectTopPairsRight({
        {"att=0.247 level=-18.57 noise=-34.7 peakwidth=1.3 recovery=87.6,10.54 seed=17031", 0.459368, 0.344, -30.4,
         0.7224, -0.328, 1.118304, none, 0, 0, 0, true},
        {"att=0.276 level=-22.78 noise=-36.40 peakwidth=1.28 recovery=127.9,7.09 seed=69805", 0.450214, 0.522, -28.48,
         0.689224, 0.584, 1.046504, none, 0, 0, 1, false},
        {"att=0.289 level=-22.61 noise=-37.65 peakwidth=1.17 recovery=79.3,10.76 seed=61815", 0.545128, 0.690, -28.84,
         0.832109, 0.392, 1.332045, none, 0, 0, 0, false},
        {"att=0.218 level=-20.16 noise=-40.31 peakwidth=1.09 recovery=137.3,8.92 seed=68789", 0.485734, 0.366, -21.20,
         0.712708, 0.519, 1.167076, none, 0, 0, 0, true},
        {"att=0.327 level=-19.84 noise=-36.06 peakwidth=1.26 recovery=101.0,8.34 seed=42922", 0.538688, 0.629, -21.41,
         0.823176, -0.422, 1.306605, none, 0, 0, 0, false},
        {"att=0.311 level=-22.80 noise=-33.91 peakwidth=1.32 recovery=110.9,13.45 seed=46005", 0.444206, 0.617, -22.73,
         0.715286, -0.341, 1.037018, none, 0, 0, 1, true},
    });
}

// A gain 260 to 430 m behind a connector at the top of the scale, and a strong reflective end
// (-15 to -28 dB, its peak near the top of the scale) 0.35 to 0.7 km behind the gain, at 20 and
// 50 ns: the gain lifts the fibre, so the trace stays above the level before it up to the end,
// and the end's peak was taken for the gain's own. A strong reflection whose receiver recovers
// behind it, the gain became the fibre's end (17.5 dB, "2E"), the end lost. The highest point
// behind a rise that lies more than two pulses on is another event's.
TEST(AutoAccuracy, AGainBeforeAStrongReflectiveEndTakesNoPeakOfTheEnds) {
    ExpectTopPairsRight({
        {"att=0.218 level=-21.71 noise=-39.56 peakwidth=1.34 recovery=127.9,8.4 seed=17172", 0.512873, 0.676, -25.06,
         0.881961, -0.437, 1.272445, -18.5, 0, 0, 1, false},
        {"att=0.215 level=-18.17 noise=-33.81 peakwidth=1.12 recovery=108.6,7.41 seed=74116", 0.589573, 0.407, -30.97,
         0.849230, -0.349, 1.559868, -23.73, 0, 0, 1, true},
        {"att=0.314 level=-18.36 noise=-36.43 peakwidth=1.19 recovery=134.6,9.53 seed=32562", 0.420611, 0.548, -25.62,
         0.708185, -0.393, 1.056901, -18.34, 0, 0, 0, false},
        {"att=0.311 level=-18.06 noise=-36.78 peakwidth=1.19 recovery=116.5,7.42 seed=91946", 0.552914, 0.528, -21.92,
         0.978010, -0.393, 1.434883, -15.83, 0, 0, 0, true},
        {"att=0.262 level=-17.31 noise=-41.80 peakwidth=1.07 recovery=123.8,7.91 seed=32456", 0.529426, 0.531, -29.98,
         0.943811, -0.498, 1.386108, -28.24, 0, 0, 1, true},
    });
}

// A splice with two gains 11 to 15 m apart behind it, measured at 20 ns and 1.27 m points on quiet
// traces: the section behind the splice widened its means to some twenty points for the fibre's
// slow fall, reaching over both gains, and read them as one rise; all three events were lost.
// Means the fall alone widens far beyond the noise's reach back no further than the section's
// start.
TEST(AutoAccuracy, EventsAFewPulsesBehindALossAreNotReadAsOneOnAQuietTrace) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        const char* Fibre; // attenuation, level, noise and seed
        double Km[3], Loss[3], EndKm;
        bool Fast;
    };
    const TCase cases[] = {
        {"att=0.272 level=-8.97 noise=-25.88 seed=1023",
         {0.420926, 0.434173, 0.448213},
         {0.465, -0.482, -0.389},
         0.890199,
         false},
        {"att=0.211 level=-9.74 noise=-24.66 seed=1011",
         {0.428014, 0.44116, 0.455956},
         {0.468, -0.423, -0.314},
         0.923561,
         false},
        {"att=0.3 level=-10.9 noise=-22.05 seed=1029",
         {0.424392, 0.437451, 0.45043},
         {0.541, -0.365, -0.356},
         0.851284,
         true},
        {"att=0.316 level=-10.71 noise=-30.14 seed=1000",
         {0.407379, 0.418572, 0.432857},
         {0.563, -0.319, -0.417},
         0.849196,
         true},
        {"att=0.328 level=-6.88 noise=-22.94 seed=1014",
         {0.423911, 0.438027, 0.450346},
         {0.574, -0.345, -0.462},
         0.905744,
         false},
    };
    for (const TCase& c : cases) {
        std::string fibre = c.Fibre;
        std::vector<TFamilyEvent> events;
        for (int k = 0; k < 3; ++k) {
            char event[64];
            std::snprintf(event, sizeof event, " event=%.6f,%.3f", c.Km[k], c.Loss[k]);
            fibre += event;
            events.push_back({c.Loss[k] < 0 ? "gain" : "splice", c.Km[k], c.Loss[k], TFamilyEvent::kNone, false});
        }
        fibre += " end=" + std::to_string(c.EndKm);
        events.push_back({"end", c.EndKm, 0, TFamilyEvent::kNone, true});
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, 0, 0, 0, c.Fast, "measured-triples");
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// Two connectors 31 to 41 m apart, measured at 50 ns and 2.54 m points, averaged: the receiver's
// tail behind the first takes the whole short section between them, which is read flat at its
// last points, each a few hundredths of a dB above the fibre. A line of one point marked with the
// point's truncated time stopped at the point before it, a point further up the tail: at 31 m the
// first connector read 0.682 dB for 0.765 and the second 0.547 for 0.502. Each reads the point
// meant.
TEST(AutoAccuracy, ALineOfOnePointReadsThePointItIsMarkedOn) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    for (const char* second : {"0.975445", "0.980445", "0.985445"}) {
        const std::string fibre = std::string("att=0.295 level=-8.29 noise=-29.7 event=0.944054,0.765,-54.53 event=") +
                                  second + ",0.502,-50.72 end=1.868854 seed=12195";
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre,
                                                 {{"connector", 0.944054, 0.765, -54.53, false},
                                                  {"weak connector", std::atof(second), 0.502, -50.72, false},
                                                  {"end", 1.868854, 0, TFamilyEvent::kNone, true}},
                                                 1, 1, 1, false);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// Two events a few points apart, the second inside the receiver's fall from the first: the short
// section between them is that fall all through, easing off from point to point, and its first
// point stands furthest above the fibre. Read there, a splice and a gain 25 m behind it stored
// 0.559 and -0.268 dB for 0.630 and -0.348, a connector and a splice 29 m behind it 0.528 dB for
// the splice's 0.474, a connector and a gain 59 m behind it -0.421 dB for the gain's -0.475. The
// section is read flat at its last point, where the fall has come down furthest.
TEST(AutoAccuracy, AShortSectionThatIsTheFallOfTheEventBeforeIsReadAtItsLastPoint) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        std::string Fibre;
        std::vector<TFamilyEvent> Events;
        int Range, Cycle, Pulse;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {"att=0.353 level=-9.2 noise=-30.33 event=1.524805,0.63 event=1.550182,-0.348 end=3.138391 seed=12168",
         {{"splice", 1.524805, 0.63, TFamilyEvent::kNone, false},
          {"gain", 1.550182, -0.348, TFamilyEvent::kNone, false},
          {"end", 3.138391, 0, TFamilyEvent::kNone, true}},
         1,
         2,
         1,
         false},
        {"att=0.272 level=-8.61 noise=-24.42 event=0.773451,0.411,-53.63 event=0.80201,0.474 end=1.61382,-49.73 "
         "seed=12182",
         {{"connector", 0.773451, 0.411, -53.63, false},
          {"splice", 0.80201, 0.474, TFamilyEvent::kNone, false},
          {"reflective end", 1.61382, 0, -49.73, true}},
         1,
         1,
         0,
         true},
        {"att=0.353 level=-10.59 noise=-25.24 event=1.843195,0.462,-54.33 event=1.902213,-0.475 end=3.220749,-28.51 "
         "peakwidth=1.36 recovery=481.3,3.87 seed=12104",
         {{"connector", 1.843195, 0.462, -54.33, false},
          {"gain", 1.902213, -0.475, TFamilyEvent::kNone, false},
          {"reflective end", 3.220749, 0, -28.51, true}},
         1,
         2,
         0,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, c.Fibre, c.Events, c.Range, c.Cycle, c.Pulse, c.Fast);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// A connector and a splice a kilometre or two apart at long pulses, on fibre steeper than the
// typical fibre of the wavelength (0.33-0.38 dB/km) with little noise: the plain fibre between them
// fell from point to point by more than the typical fibre and its scatter, was taken for the
// receiver's tail and read flat at its last point, on the splice's own fall, so the connector
// took part of the splice's loss (0.591 dB for 0.222). The fibre falls as it does before the event.
TEST(AutoAccuracy, SteepFibreBetweenEventsAtLongPulsesIsNoReceiversTail) {
    ExpectEventsWithTheirLosses({
        "pulse=5062 spacing=18.697 points=1530 att=0.329 level=-7.69 noise=-38.07 event=10.118288,0.222,-33.17 "
        "event=11.31103,0.705 end=22.871319,-33.64 seed=211138",
        "pulse=3000 spacing=20.3 points=909 att=0.348 level=-7.69 noise=-37.73 event=6.955930,0.242,-49.42 "
        "event=7.958214,0.217 end=14.772435,-33.64 seed=726162",
        "pulse=10000 spacing=20.3 points=1481 att=0.353 level=-7.69 noise=-32.79 event=10.774000,0.214,-37.63 "
        "event=14.048801,0.287 end=24.053878,-33.64 seed=537900",
        "pulse=5062 spacing=18.697 points=997 att=0.364 level=-7.69 noise=-35.68 event=6.351183,0.289,-42.55 "
        "event=7.373523,0.752 end=14.923265,-33.64 seed=940566",
        "pulse=3000 spacing=18.697 points=1211 att=0.377 level=-7.69 noise=-34.22 event=6.619667,0.258,-30.15 "
        "event=7.460052,0.504 end=18.119152,-33.64 seed=685063",
    });
}

// A connector with a slow recovery and a second event 200-400 m behind it at long pulses (300 ns to
// 1 us, 9-20 m points): the section between them is a few points of recovery and a few settled
// points, and was read flat at its last settled point, tens of points behind the connector, where
// the fibre has fallen by 0.05-0.07 dB more (0.599 dB stored for 0.542, 0.516 for 0.461). The level
// read stands for the fibre's at the event: where the fibre falls between the two by as much as a
// stretch that holds an event, it is read where the tail comes down through that level.
TEST(AutoAccuracy, AShortSectionOnATailFarBehindTheEventIsReadAtTheFibresLevelThere) {
    ExpectEventsWithTheirLosses({
        "pulse=478 spacing=9.13 points=869 att=0.218 level=-10.5 noise=-33.39 event=2.846214,0.542,-43.54 "
        "event=3.128497,0.239 end=6.107188,-41.09 rise=1 edge=2541 dbnoise=0.002,0.02 peakwidth=1.15 "
        "recovery=85.5,2.36 integrate=1 seed=311019",
        "pulse=598 spacing=19.721 points=878 att=0.2 level=-13.19 noise=-36.52 event=6.610484,0.461,-50.27 "
        "event=7.011145,0.362,-51.33 end=13.362865,-38.76 rise=1 edge=1805 dbnoise=0.002,0.02 peakwidth=1.47 "
        "recovery=43.5,1.26 integrate=1 seed=711083",
        "pulse=300 spacing=19.721 points=618 att=0.213 level=-8.65 noise=-33.36 event=3.7229,0.760,-44.6 "
        "event=3.9844,0.251,-52.0 end=9.2473,-49.6 rise=1 edge=2032 dbnoise=0.002,0.02 peakwidth=1.06 "
        "recovery=85.0,1.71 integrate=1 seed=3020",
        "pulse=598 spacing=19.721 points=544 att=0.204 level=-8.32 noise=-32.52 event=3.0594,0.628,-47.7 "
        "event=3.4386,0.211,-49.6 end=7.7818,-45.2 rise=1 edge=2691 dbnoise=0.002,0.02 peakwidth=1.49 "
        "recovery=71.6,1.61 integrate=1 seed=3030",
        "pulse=598 spacing=19.721 points=554 att=0.205 level=-8.43 noise=-30.28 event=2.1619,0.757,-43.3 "
        "event=2.5893,0.309,-52.4 end=7.9765,-46.1 rise=1 edge=2264 dbnoise=0.002,0.02 peakwidth=1.28 "
        "recovery=55.0,2.08 integrate=1 seed=3075",
        "pulse=1000 spacing=15.0 points=732 att=0.207 level=-8.72 noise=-36.12 event=5.7060,0.376,-42.6 "
        "event=6.1074,0.299 end=8.7322,-43.0 rise=1 edge=2255 dbnoise=0.002,0.02 peakwidth=1.34 "
        "recovery=89.3,2.29 integrate=1 seed=3114",
    });
}

// A connector whose top the receiver holds over a long pulse (1-10 us), then falls from in a point
// or two, with the next event about a pulse behind that fall: the section between is shorter than
// the top, and the level behind the connector was read flat at the first point past the fall,
// which lies below the fibre's level at the connector by the fibre's fall along the top (the
// connector read 0.42 dB for 0.36, 0.54 for 0.24). That level now reads the line over the fibre
// behind the fall, with or without a receiver tail, at points of 2.5 to 20 m.
TEST(AutoAccuracy, AConnectorsLossBehindAHeldTopThatFallsPastTheFibresLevelIsReadOnTheFibreBehindIt) {
    const char* tail = " rise=1 dbnoise=0.002,0.02 integrate=1";
    for (const std::string& d : {
             std::string("pulse=2097 spacing=5.309 points=2085 att=0.278 level=-13.61 noise=-32.82 "
                         "event=4.233022,0.358,-34.26 event=4.885453,0.792 end=8.852499 edge=2006 peakwidth=1.06 "
                         "seed=3111149") +
                 tail,
             std::string("pulse=2730 spacing=6.369 points=2186 att=0.201 level=-14.52 noise=-34.77 "
                         "event=5.52653,0.277,-38.47 event=6.182163,-0.394 end=11.135051,-45.66 edge=1304 "
                         "peakwidth=1.28 seed=3311117") +
                 tail,
             std::string("pulse=4827 spacing=13.44 points=2066 att=0.208 level=-12.14 noise=-36.2 "
                         "event=9.777675,0.598,-35.63 event=11.153623,-0.419 end=22.212576,-33.43 edge=1023 "
                         "peakwidth=1.47 seed=4311171") +
                 tail,
             std::string("pulse=8297 spacing=19.672 points=2064 att=0.275 level=-9.8 noise=-34.94 "
                         "event=14.786172,0.239,-36.4 event=16.802491,0.576,-48.07 end=32.119583 edge=1711 "
                         "peakwidth=1.29 seed=4611076") +
                 tail,
             std::string("pulse=1632 spacing=14.465 points=857 att=0.315 level=-8.7 noise=-29.79 "
                         "event=5.085593,0.554,-34.07 event=5.453412,-0.351 end=9.490773,-50.24 edge=1552 "
                         "peakwidth=1.13 seed=4711083") +
                 tail,
             std::string("pulse=9696 spacing=9.81 points=5572 att=0.204 level=-7.29 noise=-41.15 "
                         "event=21.201705,0.509,-38.33 event=23.729984,0.432,-51.73 end=43.722442,-38.46 edge=2862 "
                         "peakwidth=1.41 seed=6011073") +
                 tail,
             std::string("pulse=6061 spacing=4.1 points=6948 att=0.191 level=-10.35 noise=-34.58 "
                         "event=10.191663,0.253,-51.36 event=11.765682,-0.251 end=22.295079 edge=1759 peakwidth=1.3 "
                         "seed=8411172") +
                 tail,
             std::string("pulse=1453 spacing=8.307 points=1014 att=0.325 level=-13.91 noise=-38.43 "
                         "event=3.325488,0.532,-45.33 event=3.646457,0.428,-54.98 end=6.733621,-35.4 seed=7511047"),
             std::string("pulse=9428 spacing=14.956 points=3049 att=0.262 level=-11.07 noise=-40.45 "
                         "event=18.616095,0.478,-48.18 event=20.566382,0.317,-46.21 end=35.961158,-30.53 "
                         "seed=9911051"),
         })
        ExpectEventsWithTheirLosses({d.c_str()});
}

// A gain a few hundred metres before a strong reflective end, measured at short pulses: the gain
// rises through the receiver over more points than its pulse, the fibre behind it stays above the
// first of its rising points, and all of it up to the end's reflection was taken for the top the
// receiver held, so the gain was never seen to settle, became the fibre end (a loss of 30 dB, coded
// as a saturated end) and the end was lost. A held top stays within 0.01 dB of its highest point.
TEST(AutoAccuracy, AGainBeforeAStrongReflectiveEndIsNoHeldTopUpToTheEnd) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        double SpliceKm, SpliceLoss; // 0: none
        double GainKm, Gain, EndKm, EndReflectance;
        std::string Fibre; // attenuation, level, noise and seed
        int Range, Cycle, Pulse;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {0.948511, 0.517, 1.039621, -0.489, 1.704332, -16.63, "att=0.323 level=-7.3 noise=-27.06 seed=112079", 1, 1, 0,
         true},
        {0.574966, 0.68, 0.700312, -0.423, 1.047953, -25.34, "att=0.259 level=-8.12 noise=-28.71 seed=70568", 0, 2, 1,
         false},
        {0, 0, 0.846124, -0.416, 1.333945, -29.81, "att=0.326 level=-7.80 noise=-20.88 seed=94321", 0, 2, 0, true},
        {1.849844, 0.445, 2.076522, -0.533, 3.331336, -35.43, "att=0.213 level=-6.52 noise=-25.32 seed=27364", 1, 2, 0,
         false},
        {0, 0, 0.528791, -0.582, 0.815227, -27.88, "att=0.398 level=-7.09 noise=-27.54 seed=737", 0, 1, 0, false},
    };
    for (const TCase& c : cases) {
        std::vector<TFamilyEvent> events;
        std::string fibre = c.Fibre;
        if (c.SpliceKm > 0) {
            events.push_back({"splice", c.SpliceKm, c.SpliceLoss, TFamilyEvent::kNone, false});
            fibre += " event=" + std::to_string(c.SpliceKm) + "," + std::to_string(c.SpliceLoss);
        }
        events.push_back({"gain", c.GainKm, c.Gain, TFamilyEvent::kNone, false});
        events.push_back({"reflective end", c.EndKm, 0, c.EndReflectance, true});
        fibre += " event=" + std::to_string(c.GainKm) + "," + std::to_string(c.Gain) +
                 " end=" + std::to_string(c.EndKm) + "," + std::to_string(c.EndReflectance);
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, c.Range, c.Cycle, c.Pulse, c.Fast);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// A gain (or a connector and a gain) a few hundred metres before a reflective end whose receiver
// recovers slowly: the trace stays above the level before the gain up to the end's reflection, so
// the highest point the search weighed the gain by was the end's peak, and the end's recovery was
// taken for the gain's own tail: the gain became the fibre end (a loss of 18-28 dB) and the end
// was lost. A tail falls from the event's own top, which the trace reaches within its pulse.
TEST(AutoAccuracy, TheRecoveryBehindAReflectiveEndIsNotTheTailOfAGainBeforeIt) {
    ExpectAllFoundEach({
        "pulse=49 spacing=0.475 points=2085 att=0.261 level=-8.97 noise=-24.26 front=-42.73 event=0.293673,-0.213 "
        "end=0.792135,-50 rise=1 edge=1844 dbnoise=0.002,0.02 peakwidth=1.11 recovery=94.7,3.32 integrate=1 "
        "seed=1015063",
        "pulse=16 spacing=0.333 points=2941 att=0.212 level=-15.28 noise=-38.88 front=-54.01 event=0.255946,-0.231 "
        "end=0.783367,-55.26 rise=1 edge=2434 dbnoise=0.002,0.02 peakwidth=1.37 recovery=69.3,2.79 integrate=1 "
        "seed=215164",
        "pulse=23 spacing=1.684 points=751 att=0.19 level=-14.54 noise=-36.51 front=-50.52 event=0.288087,-0.253 "
        "end=0.926669,-53.51 rise=1 edge=1339 dbnoise=0.002,0.02 peakwidth=1.02 recovery=100.5,3.97 integrate=1 "
        "seed=415197",
        "pulse=29 spacing=1.485 points=705 att=0.313 level=-10.23 noise=-32.5 front=-46.28 event=0.174862,-0.47 "
        "end=0.748643,-51.03 rise=1 edge=4021 dbnoise=0.002,0.02 peakwidth=1.19 recovery=126.4,3.02 integrate=1 "
        "seed=615045",
        "pulse=84 spacing=0.327 points=3430 att=0.337 level=-13.53 noise=-34.72 front=-51.73 event=0.288544,-0.39 "
        "end=0.897138,-45.99 rise=1 edge=769 dbnoise=0.002,0.02 recovery=65.4,3.52 integrate=1 seed=915044",
        "pulse=129 spacing=0.283 points=5888 att=0.307 level=-10.15 noise=-37.26 event=0.743912,0.79,-58.52 "
        "event=1.007911,-0.178 end=1.332879,-47.48 rise=1 edge=2809 dbnoise=0.002,0.02 peakwidth=1.2 "
        "recovery=49.5,0.63 integrate=1 seed=811086",
        "pulse=16 spacing=0.475 points=3319 att=0.307 level=-13.46 noise=-37.12 front=-51.57 event=0.5000,0.707,-56.1 "
        "event=0.7054,-0.353 end=1.3866,-50.4 rise=1 edge=2507 dbnoise=0.002,0.02 peakwidth=1.16 recovery=107.3,2.66 "
        "integrate=1 seed=1007",
        "pulse=16 spacing=1.684 points=1211 att=0.256 level=-11.93 noise=-35.40 front=-52.95 event=0.5000,0.532,-56.5 "
        "event=0.7523,-0.478 end=1.3661,-53.8 rise=1 edge=2715 dbnoise=0.002,0.02 peakwidth=1.13 recovery=79.4,4.82 "
        "integrate=1 seed=1017",
    });
    // The same measured: a connector, a gain 229 m behind it and a reflective end at 20 ns.
    ExpectMeasuredRight("att=0.347 level=-8.13 noise=-29.99 event=0.623583,0.563,-52.33 event=0.85261,-0.387 "
                        "end=1.215368,-34.05 peakwidth=1.15 recovery=69.5,5.13 seed=112140",
                        {{"connector", 0.623583, 0.563, -52.33, false},
                         {"gain", 0.85261, -0.387, TFamilyEvent::kNone, false},
                         {"reflective end", 1.215368, 0, -34.05, true}},
                        0, 0, 0, false);
}

// A reflective end at short pulses whose receiver recovers slowly behind it, the trace ending
// before that recovery has fallen by the end threshold: the end was coded out of range. The
// fall to the trace's end was all the end lost (or the step to the line of that recovery, kept as
// a section until it was dropped as no fibre), short of the end threshold. A reflection followed
// by nothing but a receiver's recovery up to the trace's end ends the fibre, as one followed by
// nothing but dark points does.
TEST(AutoAccuracy, AReflectiveEndFollowedByAReceiversRecoveryIsAnEnd) {
    ExpectAllFoundEach({
        "pulse=46 spacing=0.521 points=1690 att=0.264 level=-14.53 noise=-38.34 end=0.704054,-51.97 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.22 recovery=87.7,2.39 integrate=1 seed=113149",
        "pulse=62 spacing=0.855 points=2038 att=0.243 level=-11.40 noise=-36.97 end=1.452594,-50.40 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.33 recovery=52.1,1.08 integrate=1 seed=782653",
        "pulse=56 spacing=0.976 points=1478 att=0.234 level=-14.09 noise=-31.92 end=1.202079,-45.80 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.18 recovery=43.1,3.23 integrate=1 seed=443213",
        "pulse=51 spacing=0.708 points=2456 att=0.206 level=-13.65 noise=-30.29 end=1.450569,-39.78 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.37 recovery=55.8,1.59 integrate=1 seed=49369",
        "pulse=24 spacing=0.970 points=740 att=0.239 level=-10.67 noise=-38.69 end=0.599157,-46.64 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.18 recovery=87.1,3.12 integrate=1 seed=546730",
        "pulse=84 spacing=0.675 points=624 att=0.269 level=-12.10 noise=-35.22 end=0.351554,-58.67 "
        "rise=1 edge=2720 dbnoise=0.002,0.02 peakwidth=1.32 recovery=44.8,3.66 integrate=1 seed=657924",

    });
}

// Two connectors a few tens of metres apart at 50 ns and 1.27 m points, their tops cut at the top
// of the scale: the height the points show gives a reflectance below the threshold, so the first
// was classed non-reflective while its events were built, the line after it was read over the
// receiver's fall behind its top and it stored 0.39 dB for 0.5 (the second took the rest). A top
// held at the top of the scale that stands above the fibre is a saturated reflection, whatever the
// height it shows gives.
TEST(AutoAccuracy, ACutTopIsASaturatedReflectionBelowTheThresholdToo) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        double FirstKm, FirstLoss, FirstReflectance, SecondKm, SecondLoss, SecondReflectance, EndKm;
        std::string Fibre; // attenuation, level, noise and seed
        int Range, Cycle, Pulse;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {0.644030, 0.5, -45, 0.682478, 0.5, -45, 1.159901, "att=0.298 level=-6.25 noise=-26.10 seed=66075", 0, 0, 1,
         true},
        {0.629997, 0.5, -45, 0.669645, 0.5, -45, 1.018537, "att=0.327 level=-6.02 noise=-22.64 seed=74175", 0, 0, 1,
         false},
        {0.642853, 0.435, -43.74, 0.688568, 0.367, -50.84, 1.176098, "att=0.345 level=-5.35 noise=-26.92 seed=40858", 0,
         1, 1, true},
        {0.533247, 0.421, -47.49, 0.567379, 0.423, -51.74, 1.153398, "att=0.379 level=-6.24 noise=-27.83 seed=59731", 0,
         0, 1, false},
    };
    for (const TCase& c : cases) {
        const std::vector<TFamilyEvent> events = {{"connector", c.FirstKm, c.FirstLoss, c.FirstReflectance, false},
                                                  {"connector", c.SecondKm, c.SecondLoss, c.SecondReflectance, false},
                                                  {"end", c.EndKm, 0, TFamilyEvent::kNone, true}};
        const std::string fibre = c.Fibre + " event=" + std::to_string(c.FirstKm) + "," + std::to_string(c.FirstLoss) +
                                  "," + std::to_string(c.FirstReflectance) + " event=" + std::to_string(c.SecondKm) +
                                  "," + std::to_string(c.SecondLoss) + "," + std::to_string(c.SecondReflectance) +
                                  " end=" + std::to_string(c.EndKm);
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, c.Range, c.Cycle, c.Pulse, c.Fast);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// Two connectors of 0.5 dB 27 to 38 m apart at 20 and 50 ns and 1.27 m points: the section between
// them, some ten points, is too short for a line anchored past the receiver's fall behind the
// first, and the fibre past that fall, falling as fibre, was taken to carry the line, which then
// ran down the fall from the section's start: the first stored about 0.4 dB and the second took the
// rest. The fibre after the first is read where the fall comes down to it.
TEST(AutoAccuracy, TheFibreBetweenTwoCloseConnectorsIsReadPastTheReceiversFall) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TCase {
        double FirstKm, SecondKm, EndKm;
        std::string Fibre; // attenuation, level, noise and seed
        int Range, Pulse;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {0.624961, 0.654571, 1.028486, "att=0.216 level=-8.88 noise=-20.17 seed=58708", 1, 1, true},
        {0.389738, 0.416861, 0.976525, "att=0.261 level=-7.16 noise=-21.65 seed=78892", 0, 0, true},
        {0.526535, 0.554594, 0.855756, "att=0.256 level=-7.61 noise=-21.18 seed=95471", 1, 0, false},
        {0.455611, 0.483155, 0.936253, "att=0.254 level=-9.61 noise=-24.09 seed=9143", 1, 0, true},
        {0.311845, 0.344452, 0.928290, "att=0.338 level=-8.39 noise=-23.11 seed=79298", 1, 0, false},
    };
    for (const TCase& c : cases) {
        const std::vector<TFamilyEvent> events = {{"connector", c.FirstKm, 0.5, -45, false},
                                                  {"connector", c.SecondKm, 0.5, -45, false},
                                                  {"end", c.EndKm, 0, TFamilyEvent::kNone, true}};
        const std::string fibre = c.Fibre + " event=" + std::to_string(c.FirstKm) +
                                  ",0.5,-45 event=" + std::to_string(c.SecondKm) +
                                  ",0.5,-45 end=" + std::to_string(c.EndKm);
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, c.Range, 0, c.Pulse, c.Fast);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// A splice and a weak connector 546 to 646 m behind it, measured at 3 us and 10 m points, fast:
// the connector was found on the top of its reflection, a pulse of fibre behind the splice, and
// the line of the section between them ran up that reflection's rise: the splice read 0.654 dB
// for 0.564 and the connector 0.374 for 0.326. The line ends at the last point of fibre before
// the rise.
TEST(AutoAccuracy, TheLineBeforeAReflectionFoundOnItsTopEndsBeforeItsRise) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    for (const char* second : {"7.056981", "6.956981"}) {
        const std::string fibre = std::string("att=0.332 level=-16.68 noise=-24.52 event=6.410549,0.564 event=") +
                                  second + ",0.326,-53.5 end=12.260253 peakwidth=1.09 seed=12147";
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre,
                                                 {{"splice", 6.410549, 0.564, TFamilyEvent::kNone, false},
                                                  {"weak connector", std::atof(second), 0.326, -53.5, false},
                                                  {"end", 12.260253, 0, TFamilyEvent::kNone, true}},
                                                 4, 3, 5, true);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// Three connectors 60 to 80 m apart, measured at 300 ns (fast and averaged, at two resolutions).
// Behind the first, the second stood on its front end, and the search went on from the lowest
// point behind the second: the foot of the third's rise, with too little fibre before it to see
// the rise. The third was found on the fall of its top and the section before it took that top:
// at 70 m apart and 0.4 dB each the second stored 13.3 dB and the third 4.6. The search goes on
// where the trace has settled behind the second.
TEST(AutoAccuracy, TheSearchGoesOnWhereTheTraceSettledBehindASecondReflection) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    struct TConnector {
        double Km, Loss, Reflectance;
    };
    struct TCase {
        std::string Fibre; // attenuation, level and seed
        double SpliceKm;
        TConnector Connectors[3];
        int Range, Cycle;
        bool Fast;
    };
    const std::vector<TCase> cases = {
        {"att=0.2", 5, {{10, 0.4, -45}, {10.07, 0.4, -45}, {10.14, 0.4, -45}}, 3, 1, false},
        {"att=0.25 seed=21", 3, {{9.637, 0.29, -50}, {9.697, 0.41, -55}, {9.757, 0.37, -55}}, 3, 1, true},
        {"att=0.33 level=-10 seed=25", 3, {{6.962, 0.6, -40}, {7.032, 0.32, -45}, {7.112, 0.56, -45}}, 3, 1, false},
        {"att=0.33 seed=52", 3, {{6.797, 0.49, -50}, {6.857, 0.35, -50}, {6.917, 0.43, -50}}, 3, 1, false},
        {"att=0.25 level=-10 seed=76", 3, {{6.351, 0.4, -45}, {6.411, 0.56, -50}, {6.471, 0.45, -45}}, 3, 1, true},
        {"att=0.25 level=-14 seed=82", 3, {{6.643, 0.39, -40}, {6.703, 0.31, -50}, {6.763, 0.39, -55}}, 4, 0, false},
        {"att=0.33 level=-10 seed=89", 3, {{7.487, 0.6, -45}, {7.547, 0.26, -40}, {7.607, 0.51, -45}}, 3, 1, false},
        {"att=0.25 seed=95", 3, {{7.258, 0.42, -45}, {7.318, 0.53, -45}, {7.388, 0.59, -45}}, 3, 1, false},
        {"att=0.2 seed=114", 3, {{9.986, 0.5, -50}, {10.046, 0.25, -40}, {10.116, 0.55, -50}}, 3, 1, true},
        {"att=0.33 seed=124", 3, {{6.808, 0.5, -45}, {6.868, 0.54, -45}, {6.928, 0.45, -50}}, 3, 1, false},
        {"att=0.25 level=-14 seed=150", 3, {{8.501, 0.53, -45}, {8.561, 0.28, -40}, {8.621, 0.42, -45}}, 4, 0, false},
    };
    for (const TCase& c : cases) {
        std::vector<TFamilyEvent> events = {{"splice", c.SpliceKm, 0.3, TFamilyEvent::kNone, false}};
        std::string fibre = c.Fibre + " event=" + std::to_string(c.SpliceKm) + ",0.3";
        for (const TConnector& k : c.Connectors) {
            events.push_back({"connector", k.Km, k.Loss, k.Reflectance, false});
            fibre += " event=" + std::to_string(k.Km) + "," + std::to_string(k.Loss) + "," +
                     std::to_string(k.Reflectance);
        }
        events.push_back({"reflective end", 14, 0, -20, true});
        fibre += " end=14,-20";
        SCOPED_TRACE(fibre);
        const TFamilyOutcome o = MeasureAndJudge(korvane, fibre, events, c.Range, c.Cycle, 3, c.Fast);
        EXPECT_TRUE(o.Right()) << o.Error << FamilyTraceText(o);
    }
}

// A connector at pulses of two to four points and a second event a pulse of fibre behind it:
// the receiver's fall from the first comes down onto the fibre at the very point the second's
// rise begins, so no point follows the next like fibre there and the section behind the first
// started past the second (the pair read as one event with both losses: 0.589 and 0.453 dB as
// 1.04). The trace is back on fibre at the foot of that rise, where the fall has ended. Rows: a
// weak connector behind a connector below and at the top of the scale, at 47-225 ns and 4-15 m
// points; each event is held to its own loss.
TEST(AutoAccuracy, AnEventWhoseRiseBeginsWhereTheFallBeforeItEndsIsItsOwnEvent) {
    ExpectEventsWithTheirLosses({
        "pulse=146 spacing=10.8 points=819 att=0.294 level=-10.96 noise=-30.77 event=3.868273,0.432,-58.73 "
        "event=3.910415,0.242,-57.6 end=6.678782 integrate=1 seed=314329",
        "pulse=47 spacing=4.442 points=751 att=0.307 level=-11.53 noise=-37.58 event=1.24555,0.48,-32.99 "
        "event=1.266955,0.422,-58.64 end=2.445744 integrate=1 seed=913753",
        "pulse=128 spacing=15.235 points=763 att=0.295 level=-12.54 noise=-34.44 event=4.018409,0.589,-26.67 "
        "event=4.073836,0.453,-58.94 end=8.57514 integrate=1 seed=243225",
        "pulse=80 spacing=7.577 points=821 att=0.23 level=-18.6 noise=-41.85 event=2.773122,0.59,-20.71 "
        "event=2.804488,0.368,-59.49 end=4.701164,-57.96 integrate=1 seed=218905",
        "pulse=192 spacing=14.544 points=755 att=0.327 level=-15.03 noise=-43.48 event=4.353855,0.334,-21.19 "
        "event=4.411555,0.548,-53.14 end=8.060157,-42.31 integrate=1 seed=175157",
        "pulse=225 spacing=11.538 points=833 att=0.183 level=-9.81 noise=-32.29 event=3.915301,0.46,-34.81 "
        "event=3.971556,0.237,-53.29 end=7.292405 integrate=1 seed=839725",
        "pulse=116 spacing=11.79 points=839 att=0.278 level=-10.85 noise=-39.38 event=3.12776,0.328,-28.45 "
        "event=3.174857,0.339,-57.94 end=7.524935 integrate=1 seed=575312",
    });
    // The foot lies where the first event's own fall ends: a connector's fall that a splice 9
    // points behind it (20 ns at 2.5 m points, measured) steepens again runs on into the foot of
    // a gain's rise behind the splice, and a section started there lost the splice.
    ExpectMeasuredRight("att=0.242 level=-6.18 noise=-26.76 event=0.729587,0.568,-54.9 event=0.753181,0.491 "
                        "event=0.768544,-0.376 end=1.663704,-25.6 seed=5119078",
                        {{"connector", 0.729587, 0.568, -54.9, false},
                         {"splice", 0.753181, 0.491, TFamilyEvent::kNone, false},
                         {"gain", 0.768544, -0.376, TFamilyEvent::kNone, false},
                         {"reflective end", 1.663704, 0, -25.6, true}},
                        1, 1, 0, false, "measured-triples");
}

// A connector at the top of the scale, held there for two or three points, and a second one a few
// points behind it at 32-259 ns and 2-20 m points: the foot of the second's rise was sought on the
// flat of the held top, where the trace does not fall, and the section behind the first started
// past the second (the pair read as one event, 0.305 and 0.489 dB as 0.794), or it was found at
// the foot and moved past the second again, since the mean of the foot and the rise's first point
// stood above the level before as a held top does. Rows: six such pairs and neighbours of them
// (another seed, loss or gap); each event is held to its own loss.
TEST(AutoAccuracy, TheFootOfARiseBehindAHeldTopIsSoughtPastTheTop) {
    ExpectEventsWithTheirLosses({
        "pulse=259 spacing=19.836 points=825 att=0.189 level=-8.16 noise=-40.18 event=7.088231,0.305,-31.58 "
        "event=7.164205,0.489,-46.62 end=12.392396 integrate=1 seed=3716036",
        "pulse=259 spacing=19.836 points=825 att=0.189 level=-8.16 noise=-40.18 event=7.088231,0.305,-31.58 "
        "event=7.164205,0.489,-46.62 end=12.392396 integrate=1 seed=107193",
        "pulse=140 spacing=9.594 points=797 att=0.213 level=-12.34 noise=-38.57 event=2.550992,0.406,-22.94 "
        "event=2.594041,0.455,-38.38 end=5.720758 rise=1 edge=2910 dbnoise=0.002,0.02 peakwidth=1.24 integrate=1 "
        "seed=3816040",
        "pulse=140 spacing=9.594 points=797 att=0.213 level=-12.34 noise=-38.57 event=2.550992,0.406,-22.94 "
        "event=2.599757,0.455,-38.38 end=5.720758 rise=1 edge=2910 dbnoise=0.002,0.02 peakwidth=1.24 integrate=1 "
        "seed=412462",
        "pulse=32 spacing=2.285 points=835 att=0.248 level=-13.47 noise=-37.5 event=0.829919,0.268,-32.5 "
        "event=0.842685,0.559,-54.34 end=1.450844 integrate=1 seed=4216077",
        "pulse=102 spacing=8.206 points=834 att=0.201 level=-10.18 noise=-37.58 event=2.562682,0.577,-35.58 "
        "event=2.594576,0.446,-49.33 end=5.200549 integrate=1 seed=5016149",
        "pulse=102 spacing=8.206 points=834 att=0.201 level=-10.18 noise=-37.58 event=2.562682,0.65,-35.58 "
        "event=2.594576,0.446,-49.33 end=5.200549 integrate=1 seed=282360",
        "pulse=77 spacing=7.707 points=815 att=0.277 level=-12.45 noise=-42.46 event=2.360603,0.287,-33.04 "
        "event=2.388991,0.512,-48.32 end=4.737841 integrate=1 seed=5416183",
        "pulse=227 spacing=18.093 points=900 att=0.307 level=-8.82 noise=-32.06 event=6.673145,0.669,-23.86 "
        "event=6.736521,0.526,-35.72 end=12.650547,-45.65 integrate=1 seed=5516089",
        "pulse=227 spacing=18.093 points=900 att=0.307 level=-8.82 noise=-32.06 event=6.673145,0.669,-23.86 "
        "event=6.736521,0.526,-35.72 end=12.650547,-45.65 integrate=1 seed=680009",
    });
}

// A strong connector a point or two behind a connector held at the top of the scale (154-158 ns at
// 11-15 m points): the section behind the first starts at the foot of the second's rise, and the
// level before the second was read over a window reaching back onto the first's top, so the fall
// past the second looked like the fibre's end (a false end there, and the first's loss taken with
// the second's). The level before an event is read on its section's own points. Rows: two such
// pairs and neighbours of them (another seed or loss); each event is held to its own loss and
// the end is found where it is.
TEST(AutoAccuracy, TheLevelBeforeAnEventAtASectionsStartIsReadOnTheSectionsOwnPoints) {
    for (const char* d : {
             "pulse=154 spacing=11.501 points=753 att=0.275 level=-13.55 noise=-39.81 event=3.036961,0.527,-20.96 "
             "event=3.078121,0.532,-41.8 end=6.357003 integrate=1 seed=3516132",
             "pulse=154 spacing=11.501 points=753 att=0.275 level=-13.55 noise=-39.81 event=3.036961,0.527,-20.96 "
             "event=3.078121,0.532,-41.8 end=6.357003 integrate=1 seed=905036",
             "pulse=154 spacing=11.501 points=753 att=0.275 level=-13.55 noise=-39.81 event=3.036961,0.47,-20.96 "
             "event=3.078121,0.532,-41.8 end=6.357003 integrate=1 seed=28779",
             "pulse=154 spacing=11.501 points=753 att=0.275 level=-13.55 noise=-39.81 event=3.036961,0.722,-20.96 "
             "event=3.078121,0.532,-41.8 end=6.357003 integrate=1 seed=900692",
             "pulse=158 spacing=14.375 points=809 att=0.33 level=-10.79 noise=-35.84 event=5.010559,0.524,-24.97 "
             "event=5.062817,0.516,-38.06 end=8.751295 integrate=1 seed=5116073",
             "pulse=158 spacing=14.375 points=809 att=0.33 level=-10.79 noise=-35.84 event=5.010559,0.524,-24.97 "
             "event=5.062817,0.516,-38.06 end=8.751295 integrate=1 seed=690892",
             "pulse=158 spacing=14.375 points=809 att=0.33 level=-10.79 noise=-35.84 event=5.010559,0.419,-24.97 "
             "event=5.062817,0.516,-38.06 end=8.751295 integrate=1 seed=180231",
         })
        ExpectAllFound(std::string(d) + " lt=0.1 rt=-65 et=5");
}

// A second reflection a pulse or two behind a connector (13-289 ns at 2-17 m points), with one
// point or a few of fibre between them: the tail read behind the first reflection ran past the
// second, whose rise then lay inside the first means of the search behind the first (its fall read
// as a drop from the start) or behind that search's start, and the two went into one event. The
// tail's low is read where the first's fall turns into the second's rise, and the second stands on
// the front end. Rows: top pairs and triples as their families judge them.
TEST(AutoAccuracy, ASecondReflectionInsideTheFirstsTailStandsOnItsFrontEnd) {
    ExpectFamilyTracesRight("top-pairs",
                            {{35, 75}, {36, 45}, {36, 67}, {39, 115}, {42, 160}, {46, 186}, {52, 153}, {58, 190}});
    ExpectFamilyTracesRight("triples", {{36, 187}, {37, 178}, {37, 38}, {39, 27}, {39, 67}, {40, 134}, {44, 52}});
}

// Three events a few points apart (16-188 ns at 1-10 m points): the section between the first two
// events found is shorter than the means, and its look for a step of its own read its points up to
// one short of the point the next event stands on (that event's distance read back a hair short).
// Behind a step a few points before that event this left one point of fibre, too few to show its
// level, and the step went into the event before it. Rows: six such triples as their family judges
// them, and neighbours of them (another seed or loss); each event is held to its own loss.
TEST(AutoAccuracy, AShortSectionIsSearchedUpToThePointItsEventStandsOn) {
    ExpectFamilyTracesRight("triples", {{31, 80}, {39, 28}, {47, 134}, {48, 6}, {50, 47}, {57, 59}});
    ExpectEventsWithTheirLosses({
        "pulse=27 spacing=6.397 points=859 att=0.199 level=-11.76 noise=-40.8 event=1.861754,0.25,-55.96 "
        "event=1.888219,0.345,-56.29 event=1.912656,0.158,-55.59 end=4.213448 integrate=1 seed=878150",
        "pulse=44 spacing=2.552 points=794 att=0.256 level=-12.66 noise=-31.01 event=0.844216,0.238 "
        "event=0.855058,-0.325 event=0.865679,0.337,-57.84 end=1.51401 integrate=1 seed=92818",
        "pulse=16 spacing=0.955 points=993 att=0.348 level=-9.68 noise=-27.98 event=0.433968,0.353 "
        "event=0.442003,-0.281 event=0.445702,0.413,-53.33 end=0.756538 integrate=1 seed=826694",
        "pulse=31 spacing=2.135 points=887 att=0.241 level=-11.18 noise=-32.92 event=0.648715,0.219 "
        "event=0.663569,-0.22 event=0.671971,0.418,-50.29 end=1.464755 rise=1 edge=3255 dbnoise=0.002,0.02 "
        "peakwidth=1.01 integrate=1 seed=335571",
    });
}

// Connectors at pulses of 0.6 to 6 us whose top the receiver holds for a fifth to two fifths of a
// pulse longer, with or without a slow recovery after its fall. The section behind a connector
// started on that held top: the connector stored the top as the fibre behind it (a loss too
// high, or a gain), and the receiver's fall from it became a loss of its own that the fibre does
// not have; the weak second connector of a pair lost most of its loss to it, and a gain behind
// was taken into the false loss. The section starts behind the fall.
TEST(AutoAccuracy, AReflectionsHeldTopIsNoFibreAndItsFallNoEvent) {
    ExpectEventsWithTheirLosses(
        {// A weak connector behind a connector: its held top and fall.
         "pulse=625 spacing=1.437 points=2567 att=0.305 level=-11.02 noise=-31.69 event=1.508553,0.496,-55.65 "
         "event=1.873119,0.251,-57.33 end=2.950802,-51.85 rise=1 edge=1651 dbnoise=0.002,0.02 peakwidth=1.35 "
         "integrate=1 seed=11044",
         "pulse=4766 spacing=4.512 points=4946 att=0.318 level=-13.3 noise=-35.37 event=8.266644,0.153,-42.31 "
         "event=9.938728,0.58,-51.96 end=17.44629,-54.19 rise=1 edge=785 dbnoise=0.002,0.02 peakwidth=1.2 "
         "recovery=181.1,0.82 integrate=1 seed=11086",
         // A gain a few pulses behind a connector with a slow recovery.
         "pulse=4855 spacing=4.136 points=5976 att=0.22 level=-10.31 noise=-38.05 event=10.748225,0.68,-46.79 "
         "event=12.136592,-0.303 end=19.757767,-32.26 rise=1 edge=2461 dbnoise=0.002,0.02 peakwidth=1.4 "
         "recovery=60.8,0.63 integrate=1 seed=11109",
         "pulse=6246 spacing=5.892 points=6111 att=0.266 level=-10.35 noise=-44.3 event=13.546508,0.786,-35.44 "
         "event=15.190116,-0.319 end=28.804789,-45.89 rise=1 edge=783 dbnoise=0.002,0.02 peakwidth=1.22 "
         "recovery=130.4,2.06 integrate=1 seed=11115",
         // A strong connector held at its top, a gain behind it.
         "pulse=1873 spacing=1.123 points=9261 att=0.223 level=-10.76 noise=-33.37 event=3.719322,0.541,-33.48 "
         "event=4.304889,-0.379 end=8.319249,-34.9 rise=1 edge=1630 dbnoise=0.002,0.02 peakwidth=1.17 "
         "integrate=1 seed=11052"});
}

// A connector at 0.7-6 us whose receiver holds the top past the pulse and then recovers slowly: the
// loss moved over the pulse under the held top, which ends 0.02-0.6 dB below the peak, and most
// of its fall comes down with the recovery over the next pulse. The section behind was read from
// the top, so the connector's loss came out near zero or negative and the recovery's fall became
// a false loss 100-900 m behind it.
TEST(AutoAccuracy, AConnectorsLossIsReadPastAHeldTopThatEndsInASlowRecovery) {
    ExpectEventsWithTheirLosses(
        {"pulse=4670 spacing=4.038 points=5899 att=0.22 level=-9.24 noise=-37.54 event=8.755013,0.723,-48.59 "
         "event=10.490424,0.293,-52.26 end=19.050427 rise=1 edge=1410 dbnoise=0.002,0.02 peakwidth=1.33 "
         "recovery=38.2,0.36 integrate=1 seed=4011136",
         "pulse=1694 spacing=4.11 points=2307 att=0.321 level=-11.45 noise=-33.59 event=3.350529,0.719,-54.39 "
         "event=4.00986,-0.313 end=7.583458,-37.64 rise=1 edge=1820 dbnoise=0.002,0.02 peakwidth=1.29 "
         "recovery=61.9,0.28 integrate=1 seed=4311005",
         "pulse=689 spacing=0.538 points=8546 att=0.253 level=-13.52 noise=-42.97 event=1.700055,0.548,-49.85 "
         "event=2.073938,0.593,-56.36 end=3.678084 rise=1 edge=2942 dbnoise=0.002,0.02 peakwidth=1.41 "
         "recovery=101.8,0.71 integrate=1 seed=4811003",
         "pulse=683 spacing=0.75 points=5290 att=0.217 level=-13.63 noise=-41.95 event=1.390342,0.461,-51.55 "
         "event=1.790783,0.54,-57.8 end=3.173441 rise=1 edge=2940 dbnoise=0.002,0.02 peakwidth=1.37 "
         "recovery=151.1,0.75 integrate=1 seed=5011012",
         "pulse=760 spacing=2.471 points=1624 att=0.293 level=-13.57 noise=-31.11 event=1.440262,0.429,-57 "
         "event=1.769919,0.27 end=3.209386,-58.26 rise=1 edge=2694 dbnoise=0.002,0.02 peakwidth=1.26 "
         "recovery=108.5,0.41 integrate=1 seed=5411087",
         "pulse=2477 spacing=2.524 points=6247 att=0.348 level=-8.23 noise=-30.57 event=6.387076,0.386,-57.9 "
         "event=7.458692,-0.283 end=12.613522,-39.69 rise=1 edge=1007 dbnoise=0.002,0.02 peakwidth=1.44 "
         "recovery=31.2,0.09 integrate=1 seed=5411010",
         "pulse=1554 spacing=1.561 points=5711 att=0.31 level=-8.37 noise=-32.23 event=3.568418,0.313,-53.38 "
         "event=4.284129,0.323,-50.51 end=7.131631 rise=1 edge=794 dbnoise=0.002,0.02 peakwidth=1.34 "
         "recovery=42.2,0.25 integrate=1 seed=6211090",
         "pulse=3428 spacing=3.776 points=4552 att=0.295 level=-13.65 noise=-43.37 event=7.049127,0.698,-50.8 "
         "event=8.177985,0.352,-54.88 end=13.685195,-37 rise=1 edge=2832 dbnoise=0.002,0.02 peakwidth=1.37 "
         "recovery=37.6,0.32 integrate=1 seed=7311027",
         "pulse=2667 spacing=9.791 points=1386 att=0.341 level=-13.35 noise=-38.88 event=4.962306,0.449,-55.88 "
         "event=5.836486,-0.212 end=10.843891,-48.07 rise=1 edge=757 dbnoise=0.002,0.02 peakwidth=1.36 "
         "recovery=25.6,0.11 integrate=1 seed=7411160",
         "pulse=1397 spacing=4.122 points=2056 att=0.34 level=-12.07 noise=-35.23 event=3.398482,0.481,-40.46 "
         "event=4.170478,0.399,-54.59 end=6.779221,-55.79 rise=1 edge=891 dbnoise=0.002,0.02 peakwidth=1.46 "
         "recovery=62.7,2.08 integrate=1 seed=7411197",
         "pulse=3828 spacing=10.835 points=2120 att=0.238 level=-13.45 noise=-34.53 "
         "event=9.169666,0.419,-43.72 event=10.75469,0.46,-56.15 end=18.374113,-47.86 rise=1 edge=758 "
         "dbnoise=0.002,0.02 peakwidth=1.42 recovery=52,0.84 integrate=1 seed=7611049",
         "pulse=5709 spacing=9.526 points=3472 att=0.335 level=-8.84 noise=-38.57 event=11.888382,0.594,-46.5 "
         "event=14.286586,0.229,-50.68 end=26.458346 rise=1 edge=2610 dbnoise=0.002,0.02 peakwidth=1.48 "
         "recovery=35.6,0.6 integrate=1 seed=8511002"},
        true);
}

// A splice or a gain a few points behind the launch, with a pulse or more of points on the fibre
// before its ramp: the section up to it was too short to split in halves, and was taken for the
// receiver's tail as a whole (its last point, the first of the event's ramp, made it fall steeply)
// so the event went. The same behind a backscatter that built up, a weak front reflection and a
// receiver's tail, and for the same traces drawn again from other seeds.
TEST(AutoAccuracy, AnEventAFewPointsBehindTheLaunchIsItsOwnEvent) {
    const std::string cases[] = {
        "pulse=21 spacing=1.251 points=821 att=0.225 level=-9.86 noise=-29.14 front=none buildup=1 "
        "event=0.007155,0.796 end=0.77607,-56.45 integrate=1 seed=115116",
        "pulse=15 spacing=2.115 points=747 att=0.231 level=-14.19 noise=-39.22 front=none buildup=1 "
        "event=0.010408,0.563 end=1.156631 integrate=1 seed=215156",
        "pulse=40 spacing=3.98 points=581 att=0.203 level=-9.07 noise=-35.87 front=none buildup=1 "
        "event=0.020169,0.378 end=1.514006,-54.44 rise=1 edge=2239 dbnoise=0.002,0.02 peakwidth=1.37 integrate=1 "
        "seed=415164",
        "pulse=13 spacing=1.569 points=768 att=0.227 level=-14.7 noise=-44.74 front=-51.13 event=0.010841,0.283 "
        "end=0.89113,-55.6 integrate=1 seed=1015185",
        "pulse=13 spacing=1.569 points=768 att=0.227 level=-14.7 noise=-44.74 front=-51.13 event=0.010841,0.283 "
        "end=0.89113,-55.6 integrate=1 seed=1017185",
        "pulse=10 spacing=0.366 points=2230 att=0.342 level=-12.99 noise=-31.55 front=-37.08 event=0.010356,0.643 "
        "end=0.652774,-57.99 rise=1 edge=3650 dbnoise=0.002,0.02 peakwidth=1.25 integrate=1 seed=615004",
        // Gains.
        "pulse=13 spacing=1.01 points=949 att=0.273 level=-14.19 noise=-42.06 front=-42.22 event=0.011059,-0.356 "
        "end=0.755943 integrate=1 seed=3215090",
        "pulse=13 spacing=1.01 points=949 att=0.273 level=-14.19 noise=-42.06 front=-42.22 event=0.011059,-0.356 "
        "end=0.755943 integrate=1 seed=3217090",
        "pulse=10 spacing=1.452 points=598 att=0.184 level=-14.83 noise=-31.78 front=-50.24 event=0.016925,-0.397 "
        "end=0.577309 rise=1 edge=1821 dbnoise=0.002,0.02 peakwidth=1.22 integrate=1 seed=3415168",
    };
    for (const std::string& d : cases) ExpectAllFound(d + " lt=0.1 rt=-65 et=5");
}

// A front reflection a few dB above the backscatter at a pulse of two to three points, its top
// held flat (no bandwidth) or rounded by the receiver, falls by less than the end threshold: its
// top was taken for the launch's built-up backscatter, the search started on it, and its fall
// stood as a loss of 3 to 5 dB a few metres from the launch. It falls by more than three tenths
// of the end threshold, which a splice close behind a built-up top never takes it down by.
TEST(AutoAccuracy, AFrontReflectionBelowTheEndThresholdIsNoBuiltUpBackscatter) {
    ExpectAllFoundEach({
        "pulse=66 spacing=3.129 points=855 att=0.306 level=-13.24 noise=-39.53 front=-53.55 event=0.09563,0.378 "
        "end=2.04648 seed=4515136",
        "pulse=100 spacing=2.151 points=640 att=0.339 level=-9.36 noise=-37 front=-53.1 event=0.081748,0.688 "
        "end=0.94597,-50.09 rise=1 edge=2279 dbnoise=0.002,0.02 peakwidth=1.04 integrate=1 seed=4315101",
        "pulse=225 spacing=11.015 points=832 att=0.347 level=-11.6 noise=-35.8 front=-52.99 event=0.262054,-0.306 "
        "end=6.955851 seed=4615125",
        "pulse=259 spacing=12.547 points=795 att=0.332 level=-9.69 noise=-27.51 front=-51.14 event=0.290318,0.359 "
        "end=7.462927,-44.67 seed=6015169",
        // Other pulses, points, front reflections, places and seeds.
        "pulse=56 spacing=3.387 points=855 att=0.306 level=-13.24 noise=-39.53 front=-55.89 event=0.140445,0.378 "
        "end=2.04648 seed=9486739",
        "pulse=66 spacing=3.277 points=855 att=0.306 level=-13.24 noise=-39.53 front=-56.27 event=0.136754,0.378 "
        "end=2.04648 seed=8330001",
        "pulse=78 spacing=3.850 points=855 att=0.306 level=-13.24 noise=-39.53 front=-54.67 event=0.111728,0.378 "
        "end=2.04648 seed=7922874",
        "pulse=245 spacing=11.924 points=832 att=0.347 level=-11.6 noise=-35.8 front=-49.48 event=0.334312,-0.306 "
        "end=6.955851 seed=6318606",
        "pulse=206 spacing=14.947 points=795 att=0.332 level=-9.69 noise=-27.51 front=-51.47 event=0.345869,0.359 "
        "end=7.462927,-44.67 seed=7564183",
        "pulse=256 spacing=12.374 points=795 att=0.332 level=-9.69 noise=-27.51 front=-50.25 event=0.352591,0.359 "
        "end=7.462927,-44.67 seed=336916",
        "pulse=235 spacing=12.639 points=795 att=0.332 level=-9.69 noise=-27.51 front=-56.91 event=0.428325,0.359 "
        "end=7.462927,-44.67 seed=19328",
        "pulse=301 spacing=15.394 points=795 att=0.332 level=-9.69 noise=-27.51 front=-53.25 event=0.286785,0.359 "
        "end=7.462927,-44.67 seed=8137835",
    });
}

// A gain a pulse or two behind the launch rises from the point where the front's fall (or the
// launch's build-up) ended: that point does not fall to the next, it rises. Held to stand still
// both ways, it was no end of the fall, the search started past the front's margin and the gain
// was lost.
TEST(AutoAccuracy, AGainRisingFromWhereTheFrontsFallEndedIsFound) {
    ExpectFamilyTracesRight("launch", {{31, 88}, {32, 194}, {35, 0}, {36, 177}, {41, 112}, {52, 132}});
    ExpectAllFoundEach({"pulse=36 spacing=3.993 points=746 att=0.19 level=-15.03 noise=-32.44 front=-54.51 "
                        "event=0.016781,-0.432 end=2.177274 integrate=1 seed=8158715"});
}

// A splice or a gain one to four points behind the front reflection at a pulse of a point or two:
// its ramp begins before the front's fall has come down, the fall read on through the ramp, the
// search started past it and the event was lost. From its steepest the front's fall eases off
// from point to point; the ramp makes it steeper again, and the front's fall ends at its foot,
// where the fit behind the launch finds the event (its ramp begun a quarter of a point apart).
TEST(AutoAccuracy, ALossWhoseRampBeginsInTheFrontsFallIsFound) {
    ExpectFamilyTracesRight("launch", {{34, 11}, {38, 75}, {43, 65}, {49, 170}, {51, 37}});
    // Other seeds, points, places and losses.
    ExpectOneEventBehindTheLaunch({
        "pulse=25 spacing=1.846 points=725 att=0.347 level=-15.47 noise=-44.46 front=-47.3 "
        "event=0.011511,0.651 end=0.968072 rise=1 edge=3774 dbnoise=0.002,0.02 peakwidth=1.07 integrate=1 "
        "seed=3422931",
        "pulse=25 spacing=2.123 points=725 att=0.347 level=-15.47 noise=-44.46 front=-47.3 "
        "event=0.011511,0.651 end=0.968072 rise=1 edge=3774 dbnoise=0.002,0.02 peakwidth=1.07 integrate=1 "
        "seed=3415012",
        "pulse=79 spacing=7.341 points=639 att=0.285 level=-15.59 noise=-34.33 front=-38.61 "
        "event=0.031035,0.594 end=3.215776,-58.72 integrate=1 seed=4322985",
        "pulse=79 spacing=7.341 points=639 att=0.285 level=-15.59 noise=-34.33 front=-38.61 "
        "event=0.028099,0.594 end=3.215776,-58.72 integrate=1 seed=4315066",
        "pulse=11 spacing=1.279 points=598 att=0.181 level=-10.19 noise=-33.62 front=-43.1 event=0.00912,0.48 "
        "end=0.508722 integrate=1 seed=4923090",
        "pulse=11 spacing=1.279 points=598 att=0.181 level=-10.19 noise=-33.62 front=-43.1 "
        "event=0.008608,0.48 end=0.508722 integrate=1 seed=4915171",
        "pulse=233 spacing=17.189 points=807 att=0.291 level=-14.72 noise=-41.94 front=-49.65 "
        "event=0.065155,0.648 end=10.428886,-43.57 rise=1 edge=3106 dbnoise=0.002,0.02 peakwidth=1.28 "
        "integrate=1 seed=5130876",
        "pulse=233 spacing=15.986 points=807 att=0.291 level=-14.72 noise=-41.94 front=-49.65 "
        "event=0.065155,0.648 end=10.428886,-43.57 rise=1 edge=3106 dbnoise=0.002,0.02 peakwidth=1.28 "
        "integrate=1 seed=5115038",
        "pulse=20 spacing=8.351 points=679 att=0.233 level=-9.94 noise=-38.76 front=-44.82 "
        "event=0.034639,0.616 end=4.298832 rise=1 edge=4887 dbnoise=0.002,0.02 peakwidth=1.03 integrate=1 "
        "seed=5015007",
        "pulse=20 spacing=8.98 points=679 att=0.233 level=-9.94 noise=-38.76 front=-44.82 "
        "event=0.034639,0.493 end=4.298832 rise=1 edge=4887 dbnoise=0.002,0.02 peakwidth=1.03 integrate=1 "
        "seed=5015007",
        "pulse=73 spacing=5.741 points=795 att=0.206 level=-13.62 noise=-39.17 front=-54.48 "
        "event=0.035961,0.72 end=3.669364,-50.05 rise=1 edge=910 dbnoise=0.002,0.02 peakwidth=1.02 "
        "integrate=1 seed=5415024",
        "pulse=73 spacing=6.173 points=795 att=0.206 level=-13.62 noise=-39.17 front=-54.48 "
        "event=0.033492,0.72 end=3.669364,-50.05 rise=1 edge=910 dbnoise=0.002,0.02 peakwidth=1.02 "
        "integrate=1 seed=5415024",
    });
}

// A splice or a gain a hundred to two hundred metres behind the launch, on the slow tail of a
// receiver recovering from the front reflection at a pulse of a few points: the first section's
// start was walked past the tail until the trace settled, which it did only behind the event's
// ramp, and the event was lost. A tail falls fastest where it starts: a point the trace falls from
// faster than from any point of the tail before it, with a loss's ramp from it and fibre behind,
// ends the tail, and the fit behind the launch finds the event from there.
TEST(AutoAccuracy, ALossOnTheLaunchsRecoveryTailEndsTheTail) {
    ExpectFamilyTracesRight(
        "launch", {{31, 94}, {45, 172}, {46, 92}, {47, 146}, {47, 85}, {48, 164}, {49, 183}, {49, 9}, {53, 38}});
    // Other seeds, points, places and losses.
    ExpectOneEventBehindTheLaunch({
        "pulse=29 spacing=8.336 points=622 att=0.235 level=-11.41 noise=-40.56 front=-50.85 "
        "event=0.222852,0.203 end=3.510838 rise=1 edge=2299 dbnoise=0.002,0.02 peakwidth=1.39 "
        "recovery=69.8,5.18 integrate=1 seed=3123014",
        "pulse=29 spacing=8.336 points=622 att=0.235 level=-11.41 noise=-40.56 front=-50.85 "
        "event=0.219518,0.203 end=3.510838 rise=1 edge=2299 dbnoise=0.002,0.02 peakwidth=1.39 "
        "recovery=69.8,5.18 integrate=1 seed=3115095",
        "pulse=54 spacing=3.256 points=751 att=0.217 level=-14.15 noise=-34.12 front=-45.92 "
        "event=0.099852,0.291 end=1.927205,-55.07 rise=1 edge=3195 dbnoise=0.002,0.02 peakwidth=1.28 "
        "recovery=227.2,2.95 integrate=1 seed=4515173",
        "pulse=54 spacing=3.501 points=751 att=0.217 level=-14.15 noise=-34.12 front=-45.92 "
        "event=0.099852,0.364 end=1.927205,-55.07 rise=1 edge=3195 dbnoise=0.002,0.02 peakwidth=1.28 "
        "recovery=227.2,2.95 integrate=1 seed=4515173",
        "pulse=20 spacing=4.425 points=680 att=0.292 level=-11.54 noise=-39.11 front=-40.29 "
        "event=0.1594,0.248 end=2.122952 rise=1 edge=2626 dbnoise=0.002,0.02 peakwidth=1.14 "
        "recovery=127.9,7.02 integrate=1 seed=4646769",
        "pulse=20 spacing=4.425 points=680 att=0.292 level=-11.54 noise=-39.11 front=-40.29 "
        "event=0.1594,0.198 end=2.122952 rise=1 edge=2626 dbnoise=0.002,0.02 peakwidth=1.14 "
        "recovery=127.9,7.02 integrate=1 seed=4615093",
        "pulse=36 spacing=9.05 points=796 att=0.321 level=-14.03 noise=-38.5 front=-48.21 "
        "event=0.228051,0.581 end=5.393315,-56.6 rise=1 edge=2484 dbnoise=0.002,0.02 peakwidth=1.19 "
        "recovery=97.5,4.24 integrate=1 seed=4715147",
        "pulse=18 spacing=6.087 points=649 att=0.279 level=-14.36 noise=-43.66 front=-42.26 "
        "event=0.161425,0.432 end=2.73287 rise=1 edge=2715 dbnoise=0.002,0.02 peakwidth=1.08 "
        "recovery=147.2,6.95 integrate=1 seed=4715086",
        "pulse=280 spacing=6.747 points=789 att=0.29 level=-15.24 noise=-37.03 front=-35.47 "
        "event=0.194006,0.639 end=3.973021 rise=1 edge=1419 dbnoise=0.002,0.02 peakwidth=1.32 "
        "recovery=123.2,6.19 integrate=1 seed=4846841",
        "pulse=280 spacing=6.747 points=789 att=0.29 level=-15.24 noise=-37.03 front=-35.47 "
        "event=0.194006,0.511 end=3.973021 rise=1 edge=1419 dbnoise=0.002,0.02 peakwidth=1.32 "
        "recovery=123.2,6.19 integrate=1 seed=4815165",
        "pulse=18 spacing=6.623 points=651 att=0.219 level=-15.07 noise=-36.51 front=-39.05 "
        "event=0.174271,0.285 end=2.982163,-57.59 rise=1 edge=1406 dbnoise=0.002,0.02 peakwidth=1.23 "
        "recovery=130.8,7.09 integrate=1 seed=4938941",
        "pulse=18 spacing=6.623 points=651 att=0.219 level=-15.07 noise=-36.51 front=-39.05 "
        "event=0.174271,0.228 end=2.982163,-57.59 rise=1 edge=1406 dbnoise=0.002,0.02 peakwidth=1.23 "
        "recovery=130.8,7.09 integrate=1 seed=4915184",
        "pulse=58 spacing=4.211 points=641 att=0.284 level=-15.58 noise=-32.05 front=-37.04 "
        "event=0.180397,0.512 end=1.854959,-48.49 rise=1 edge=2238 dbnoise=0.002,0.02 peakwidth=1.09 "
        "recovery=122.7,5 integrate=1 seed=4915010",
        "pulse=15 spacing=5.932 points=833 att=0.181 level=-9.6 noise=-28.31 front=-35.99 "
        "event=0.157913,0.553 end=3.261987,-59.14 rise=1 edge=3845 dbnoise=0.002,0.02 peakwidth=1.3 "
        "recovery=144.6,9.22 integrate=1 seed=5315039",
    });
}

// A splice at the end of the slow tail of a receiver recovering from a weak connector, itself a
// few hundred metres behind a first connector (122 ns at 3.8 m points): the section behind the
// weak connector was walked past the tail to the foot of the splice's ramp, where the tail ended,
// and started on the ramp, with no fibre before it for any look's means: the weak connector
// stored both losses (0.762 dB for 0.358) and the splice was lost. The ramp at that foot is
// fitted as behind the launch.
TEST(AutoAccuracy, ALossAtTheFootOfAWeakConnectorsRecoveryTailIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{31, 35}});
    // Other seeds, noise, pulses, losses and gaps.
    ExpectEventsWithTheirLosses({
        "pulse=122 spacing=3.81 points=1018 att=0.203 level=-10.31 noise=-35.11 event=1.528152,0.649,-57.80 "
        "event=1.697796,0.371,-57.80 event=1.850200,0.368 end=3.100743,-52.28 rise=1 edge=1295 "
        "dbnoise=0.002,0.02 peakwidth=1.35 recovery=96,0.81 integrate=1 seed=3141793",
        "pulse=117 spacing=3.81 points=1018 att=0.203 level=-10.31 noise=-33.30 event=1.528152,0.576,-57.80 "
        "event=1.693961,0.335,-57.80 event=1.846349,0.381 end=3.100743,-52.28 rise=1 edge=1295 "
        "dbnoise=0.002,0.02 peakwidth=1.35 recovery=96,0.81 integrate=1 seed=3371444",
        "pulse=122 spacing=3.81 points=1018 att=0.203 level=-10.31 noise=-33.18 event=1.528152,0.565,-57.80 "
        "event=1.693923,0.347,-57.80 event=1.844352,0.404 end=3.100743,-52.28 rise=1 edge=1295 "
        "dbnoise=0.002,0.02 peakwidth=1.35 recovery=96,0.81 integrate=1 seed=3513986",
        "pulse=127 spacing=3.81 points=1018 att=0.203 level=-10.31 noise=-36.87 event=1.528152,0.514,-57.80 "
        "event=1.694129,0.347,-57.80 event=1.843232,0.400 end=3.100743,-52.28 rise=1 edge=1295 "
        "dbnoise=0.002,0.02 peakwidth=1.35 recovery=96,0.81 integrate=1 seed=3561500",
    });
}

// An event whose fall begins on the receiver's recovery past the fall that ends the top of the
// reflection before it (a weak connector 44.5 m behind a connector at 56 ns on 11.4 m points, a
// weak connector behind a gain at 21 and 319 ns): the look for an onset inside that fall found the
// top's own fall first, within the reflection's two pulses, took it for that event's own and
// looked no further, and the event went into the loss of the one before it. The fall is read on
// from there.
TEST(AutoAccuracy, AnEventPastTheFallThatEndsAHeldTopIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{48, 10}});
    // Other seeds, noise, pulses, losses and gaps.
    ExpectEventsWithTheirLosses({
        "pulse=319 spacing=17.027 points=798 att=0.323 level=-9.73 noise=-32.15 event=5.196977,0.766,-52.34 "
        "event=5.330241,-0.267 event=5.435163,0.671,-52.97 end=10.174819,-59.87 integrate=1 seed=5641875",
        "pulse=319 spacing=17.027 points=798 att=0.323 level=-9.73 noise=-30.65 event=5.196977,0.698,-52.34 "
        "event=5.331007,-0.252 event=5.433614,0.646,-52.97 end=10.174819,-59.87 integrate=1 seed=5752741",
        "pulse=21 spacing=7.136 points=931 att=0.346 level=-14.48 noise=-41.53 event=2.499051,0.689,-53.90 "
        "event=2.548127,-0.265 event=2.571648,0.561,-57.25 end=5.215212,-55.3 rise=1 edge=879 "
        "dbnoise=0.002,0.02 peakwidth=1.08 integrate=1 seed=5926007",
    });
}

// A splice three to five points behind the front reflection at points of 15 to 20 m, on fibre of
// 0.3 to 0.35 dB/km: the pulse behind its ramp was held to fall as the usual fibre does (0.2
// dB/km), which over those few long points it falls faster than by more than the noise of the
// means, so the point before the ramp was no end of the front's fall, the search started past the
// splice and it was lost. Behind the ramp the trace holds as settled fibre does.
TEST(AutoAccuracy, ASpliceBehindTheLaunchOnSteepFibreAtLongPointsIsFound) {
    ExpectFamilyTracesRight("launch", {{31, 132}, {34, 48}, {35, 144}, {36, 70}});
    // Other seeds, points, places and losses.
    ExpectOneEventBehindTheLaunch({
        "pulse=56 spacing=17.249 points=604 att=0.313 level=-10.96 noise=-34.96 front=-49.76 "
        "event=0.064635,0.558 end=6.952937,-56.94 rise=1 edge=4088 dbnoise=0.002,0.02 peakwidth=1.27 "
        "integrate=1 seed=3123052",
        "pulse=56 spacing=18.456 points=604 att=0.313 level=-10.96 noise=-34.96 front=-49.76 "
        "event=0.064635,0.558 end=6.952937,-56.94 rise=1 edge=4088 dbnoise=0.002,0.02 peakwidth=1.27 "
        "integrate=1 seed=3115133",
        "pulse=65 spacing=17.65 points=769 att=0.34 level=-10.75 noise=-35.59 front=-48.05 "
        "event=0.076421,0.29 end=10.025575 integrate=1 seed=3422968",
        "pulse=65 spacing=17.65 points=769 att=0.34 level=-10.75 noise=-35.59 front=-48.05 "
        "event=0.076421,0.29 end=10.025575 integrate=1 seed=3454644",
        "pulse=219 spacing=16.097 points=753 att=0.334 level=-12.86 noise=-35.84 front=-44.27 "
        "event=0.055374,0.652 end=8.892472 integrate=1 seed=3523064",
        "pulse=219 spacing=13.682 points=753 att=0.334 level=-12.86 noise=-35.84 front=-44.27 "
        "event=0.055374,0.652 end=8.892472 integrate=1 seed=3515145",
        "pulse=306 spacing=15.08 points=710 att=0.299 level=-11.69 noise=-37.19 front=-49.24 "
        "event=0.085677,0.757 end=7.684065 rise=1 edge=4888 dbnoise=0.002,0.02 peakwidth=1.31 integrate=1 "
        "seed=3622990",
        "pulse=306 spacing=14.024 points=710 att=0.299 level=-11.69 noise=-37.19 front=-49.24 "
        "event=0.085677,0.757 end=7.684065 rise=1 edge=4888 dbnoise=0.002,0.02 peakwidth=1.31 integrate=1 "
        "seed=3615071",
        "pulse=160 spacing=13.098 points=635 att=0.343 level=-11.27 noise=-30.28 front=-46.85 "
        "event=0.051811,0.151 end=6.698251 integrate=1 seed=3115190",
        "pulse=160 spacing=15.409 points=635 att=0.343 level=-11.27 noise=-30.28 front=-46.85 "
        "event=0.045647,0.151 end=6.698251 integrate=1 seed=3115190",
        "pulse=149 spacing=17.236 points=715 att=0.327 level=-11.34 noise=-33.32 front=none buildup=1 "
        "event=0.07144,0.313 end=9.540479 integrate=1 seed=4615174",
        "pulse=149 spacing=18.533 points=715 att=0.327 level=-11.34 noise=-33.32 front=none buildup=1 "
        "event=0.078853,0.313 end=9.540479 integrate=1 seed=4615174",
    });
}

// A splice or a gain whose ramp begins on the point after the one the front's fall ended at (or
// the launch's backscatter built up to): the fit behind the launch held two points of fibre
// before the ramp, so the ramp had to begin a point late, and the event went. The trace holds
// still from where the search saw the front's fall end: the point after it may begin the ramp.
TEST(AutoAccuracy, AnEventWhoseRampBeginsAPointPastTheFrontsFallIsFound) {
    ExpectFamilyTracesRight("launch", {{31, 189}, {46, 173}, {57, 174}, {59, 32}});
    // Other seeds, points, places and losses.
    ExpectOneEventBehindTheLaunch({
        "pulse=160 spacing=15.409 points=635 att=0.343 level=-11.27 noise=-30.28 front=-46.85 "
        "event=0.051811,0.151 end=6.698251 integrate=1 seed=3123109",
        "pulse=160 spacing=15.409 points=635 att=0.343 level=-11.27 noise=-30.28 front=-46.85 "
        "event=0.051811,0.151 end=6.698251 integrate=1 seed=3154785",
        "pulse=149 spacing=18.533 points=715 att=0.327 level=-11.34 noise=-33.32 front=none buildup=1 "
        "event=0.07144,0.313 end=9.540479 integrate=1 seed=4623093",
        "pulse=149 spacing=19.830 points=715 att=0.327 level=-11.34 noise=-33.32 front=none buildup=1 "
        "event=0.07144,0.313 end=9.540479 integrate=1 seed=4615174",
        "pulse=190 spacing=16.021 points=594 att=0.347 level=-11.58 noise=-30.04 front=none buildup=1 "
        "event=0.056116,-0.427 end=6.309394 integrate=1 seed=5723094",
        "pulse=190 spacing=17.142 points=594 att=0.347 level=-11.58 noise=-30.04 front=none buildup=1 "
        "event=0.056116,-0.427 end=6.309394 integrate=1 seed=5715175",
        "pulse=158 spacing=10.367 points=783 att=0.352 level=-13.77 noise=-42.67 front=none buildup=1 "
        "event=0.032634,-0.244 end=6.041138 integrate=1 seed=5922952",
        "pulse=158 spacing=9.641 points=783 att=0.352 level=-13.77 noise=-42.67 front=none buildup=1 "
        "event=0.032634,-0.244 end=6.041138 integrate=1 seed=5915033",
        "pulse=24 spacing=1.34 points=676 att=0.287 level=-13.97 noise=-38.47 front=-49.69 "
        "event=0.010146,-0.229 end=0.63688,-56.54 integrate=1 seed=3315199",
        "pulse=24 spacing=1.34 points=676 att=0.287 level=-13.97 noise=-38.47 front=-49.69 "
        "event=0.010414,-0.183 end=0.63688,-56.54 integrate=1 seed=3315199",
    });
}

// At a pulse of a point or two the launch's backscatter builds up over two or three points, and a
// gain three to five points behind the launch rises straight on from that build-up: the front's
// top was taken at the gain's top, the search started past the gain, and it was lost.
TEST(AutoAccuracy, AGainRisingStraightOnFromTheLaunchsBuildUpIsFound) {
    ExpectFamilyTracesRight("launch", {{4, 83},
                                       {7, 56},
                                       {14, 178},
                                       {20, 82},
                                       {20, 165},
                                       {36, 142},
                                       {38, 96},
                                       {42, 101},
                                       {49, 28},
                                       {49, 72},
                                       {50, 4},
                                       {53, 40},
                                       {56, 165}});
    // Other pulses, points, gains, places and seeds.
    ExpectAllFoundEach({
        "pulse=277 spacing=12.409 points=637 att=0.344 level=-11.1 noise=-28.3 front=none buildup=1 "
        "event=0.048441,-0.314 end=5.552294 rise=1 edge=797 dbnoise=0.002,0.02 peakwidth=1.09 integrate=1 "
        "seed=5018005",
        "pulse=14 spacing=0.682 points=880 att=0.233 level=-10.83 noise=-32.3 front=none buildup=1 "
        "event=0.003170,-0.452 end=0.455582,-59.38 rise=1 edge=4873 dbnoise=0.002,0.02 peakwidth=1.5 integrate=1 "
        "seed=5316041",
        "pulse=56 spacing=2.605 points=733 att=0.353 level=-12.39 noise=-41.32 front=none buildup=1 "
        "event=0.010929,-0.219 end=1.5903,-50.6 integrate=1 seed=5619166",
        "pulse=75 spacing=10.289 points=740 att=0.339 level=-15.8 noise=-33.39 front=none buildup=1 "
        "event=0.030842,-0.360 end=6.524347 rise=1 edge=2081 dbnoise=0.002,0.02 peakwidth=1.31 integrate=1 "
        "seed=427084",
        "pulse=50 spacing=6.080 points=624 att=0.285 level=-15.11 noise=-37.47 front=none buildup=1 "
        "event=0.018804,-0.374 end=2.800974,-51.84 rise=1 edge=1693 dbnoise=0.002,0.02 peakwidth=1.47 integrate=1 "
        "seed=724057",
        "pulse=349 spacing=16.200 points=675 att=0.333 level=-10.69 noise=-26.14 front=none buildup=1 "
        "event=0.062966,-0.366 end=7.17032 integrate=1 seed=1418179",
        "pulse=96 spacing=5.014 points=773 att=0.225 level=-12.92 noise=-32.57 front=none buildup=1 "
        "event=0.017189,-0.173 end=3.258493 integrate=1 seed=2025083",
    });
}

// Behind the launch as behind any reflection: a receiver that recovers slowly from the front reflection falls
// for most of the few hundred metres up to the first event, and the line before that event,
// read from where the launch's fall ended, was tilted by the tail and extrapolated below the
// fibre: a gain of 0.4 dB at 664 ns stored 0.52 dB, a 0.3 dB splice 0.18 dB. It stands on the
// fibre past the tail.
TEST(AutoAccuracy, TheFirstEventsLossIsReadOnTheFibrePastTheLaunchsTail) {
    const char* tail = " spacing=5.26 points=854 att=0.22 level=-9.3 noise=-26.2 end=3.438922,-53.97 rise=1 edge=4957 "
                       "dbnoise=0.002,0.02 peakwidth=1.43 recovery=80.7,4.89 integrate=1 lt=0.1 rt=-65 et=5";
    for (const char* launch :
         {"pulse=664 front=-36 event=0.413651,-0.401 seed=15041", "pulse=664 front=-36 event=0.413651,-0.401 seed=3",
          "pulse=664 front=-36 event=0.413651,0.3 seed=2", "pulse=664 front=-50 event=0.25,-0.3 seed=1"})
        ExpectAllFound(std::string(launch) + tail);
}

// A receiver that recovers slowly from the front reflection, at pulses of 150 ns to 1.2 us over
// tens of points: the fit behind the launch took the first pulse of that recovery for a loss's
// ramp (the trace a pulse further on falls little faster than fibre, within the noise of its
// means), and stored an event of 0.13 to 0.5 dB on the tail that the fibre does not have. The
// recovery falls fastest first and eases off from quarter pulse to quarter pulse, where a loss
// falls evenly across its pulse: no step.
TEST(AutoAccuracy, TheLaunchsRecoveryThatEasesOffIsNoStep) {
    ExpectFamilyTracesRight("top-pairs", {{41, 183}, {65, 197}, {82, 85}});
    ExpectFamilyTracesRight("pairs", {{66, 192}, {81, 100}});
    ExpectFamilyTracesRight("launch", {{158, 117}});
    // Other seeds, points and recoveries.
    ExpectEventsWithTheirLosses(
        {"pulse=514 spacing=1.049 points=2795 att=0.284 level=-14.56 noise=-32.78 event=1.067252,0.603,-45.15 "
         "event=1.307631,0.399 end=2.34487 rise=1 edge=1828 dbnoise=0.002,0.02 peakwidth=1.1 recovery=130.2,1.46 "
         "integrate=1 seed=6615200",
         "pulse=1156 spacing=2.272 points=2895 att=0.192 level=-8.66 noise=-38.59 event=2.280526,0.161,-48.24 "
         "event=2.807037,0.641 end=5.259772 rise=1 edge=1326 dbnoise=0.002,0.02 peakwidth=1.14 "
         "recovery=51.1,1.16 integrate=1 seed=8111101",
         "pulse=259 spacing=1.062 points=1695 att=0.286 level=-10.23 noise=-28.28 event=0.544271,0.255,-30.74 "
         "event=0.951234,0.152,-56.13 end=1.439718 rise=1 edge=1116 dbnoise=0.002,0.02 peakwidth=1.43 "
         "recovery=134.2,8.15 integrate=1 seed=4117191",
         "pulse=271 spacing=0.612 points=2750 att=0.282 level=-16.85 noise=-32.41 event=0.465593,0.329,-20.74 "
         "event=0.76626,-0.322 end=1.345976 rise=1 edge=2671 dbnoise=0.002,0.02 peakwidth=1.24 "
         "recovery=144.4,10.61 integrate=1 seed=6518205",
         "pulse=196 spacing=0.304 points=4671 att=0.293 level=-15.22 noise=-46.1 event=0.408926,0.368,-22.78 "
         "event=0.709084,0.428 end=1.136,-45.07 rise=1 edge=4304 dbnoise=0.002,0.02 peakwidth=1.11 "
         "recovery=201.4,11.45 integrate=1 seed=8216086",
         "pulse=155 spacing=0.679 points=1490 att=0.187 level=-15.91 noise=-33.36 front=-39.02 "
         "event=0.228493,0.373 end=0.809093 rise=1 edge=1760 dbnoise=0.002,0.02 peakwidth=1.09 "
         "recovery=303.0,5.0 integrate=1 seed=15819125"});
}

// A front reflection whose receiver recovers slowly, at 180 to 950 ns on points of 0.2 to 0.6 m:
// the recovery falls by less than the noise of single points from one point to the next, so the
// search started where the trace seemed to hold still behind the front's fall, on the tail, and
// the first section, taken to start on no tail, stored the tail's fall as a loss (0.18 to 0.5 dB
// some tens of metres out). The trace eases off from there quarter pulse by quarter pulse as a
// recovery does: the section starts past the tail. An event past the tail is still found (last
// row).
TEST(AutoAccuracy, AStartWhereTheFrontsFallSeemedToEndOnASlowRecoveryIsPastTheTail) {
    ExpectFamilyTracesRight("top-pairs", {{53, 194}, {57, 187}, {79, 120}});
    ExpectFamilyTracesRight("launch", {{80, 164}});
    // Other seeds, points and recoveries.
    ExpectEventsWithTheirLosses(
        {"pulse=291 spacing=0.545 points=3834 att=0.184 level=-13.93 noise=-41.76 event=0.633505,0.662,-25.65 "
         "event=1.123782,0.623 end=1.671198 rise=1 edge=4089 dbnoise=0.002,0.02 peakwidth=1.2 recovery=127.9,9.4 "
         "integrate=1 seed=5317202",
         "pulse=180 spacing=0.217 points=6277 att=0.228 level=-14.96 noise=-33.67 event=0.404937,0.769,-21.75 "
         "event=0.609983,0.165,-31.45 end=1.088657 rise=1 edge=951 dbnoise=0.002,0.02 peakwidth=1.35 "
         "recovery=398.1,7.22 integrate=1 seed=5717195",
         "pulse=251 spacing=0.202 points=7726 att=0.304 level=-10.34 noise=-29.65 event=0.541216,0.275,-27.2 "
         "event=0.750048,0.419,-34.46 end=1.250985,-44.93 rise=1 edge=725 dbnoise=0.002,0.02 peakwidth=1.39 "
         "recovery=285.9,5.39 integrate=1 seed=7920128",
         "pulse=944 spacing=0.451 points=8345 att=0.259 level=-11.37 noise=-31.69 front=-54.47 "
         "event=0.447769,-0.203 end=2.800923,-49.64 rise=1 edge=1529 dbnoise=0.002,0.02 peakwidth=1.16 "
         "recovery=52.4,0.47 integrate=1 seed=8016172",
         "pulse=593 spacing=0.446 points=6382 att=0.353 level=-12.65 noise=-28.66 front=-53.41 "
         "event=0.359819,0.177 end=2.243566 rise=1 edge=2112 dbnoise=0.002,0.02 peakwidth=1.13 "
         "recovery=106.0,0.62 integrate=1 seed=11115067"});
}

// A splice or connector two to three pulses behind a connector at long pulses and coarse
// points, with a few points of fibre between them: the look close behind the connector found
// the step, but turned it down for the residue its own edges leave in the means beside it
// (taken for a receiver's tail), and the connector took the second event's loss.
TEST(AutoAccuracy, AStepCloseBehindAConnectorIsNoTailForItsOwnEdges) {
    ExpectAllFoundEach({"pulse=1503 spacing=19.14 points=891 att=0.294 level=-10.84 noise=-34.71 "
                        "event=7.082677,0.425,-45.23 event=7.431027,0.68 end=13.210368 seed=11031",
                        "pulse=1500 spacing=2 length=16 level=-10 noise=-36 event=7,0.425,-45 event=7.3986,0.68 "
                        "end=13,-45 dbnoise=0.002,0.02 rise=1 peakwidth=1.2 seed=3",
                        "pulse=300 spacing=2 length=16 level=-10 noise=-36 event=7,0.3,-55 event=7.0675,0.3 "
                        "end=13,-45 dbnoise=0.002,0.02 rise=1 peakwidth=1.2 seed=3"});
}

namespace {

// Each event of a pair close together found once, within the pulse and a point of its place (the
// first event's fall may take the point of its own), with its own loss; nothing else found but
// the start and the end.
void ExpectEachEventOnItsOwn(const char* events, double pointKm) {
    const std::string description = std::string(events) + " lt=0.1 rt=-65 et=5";
    SCOPED_TRACE(description);
    const TScoredTrace scored = AnalyseAndScore(description);
    std::vector<TFoundEvent> inner;
    for (const TFoundEvent& e : scored.Found)
        if (e.Km > pointKm && !e.IsEnd()) inner.push_back(e);
    ASSERT_EQ(inner.size(), scored.Known.Events.size()) << EventLines(scored.Found);
    for (size_t i = 0; i < inner.size(); ++i) {
        EXPECT_NEAR(inner[i].Km, scored.Known.Events[i].Km, scored.Known.PulseKm + pointKm) << EventLines(scored.Found);
        EXPECT_NEAR(inner[i].Loss, scored.Known.Events[i].Loss, 0.05) << EventLines(scored.Found);
    }
}

} // namespace

// A splice a few points behind a weak connector or a splice, at pulses of a point or less: the
// section behind the first event began on two to four points of fibre, and the fall of the
// splice at their end was taken for the tail of the event before (the section then started
// behind it), or the look close behind the start skipped that fibre as the end of the first
// event's fall and needed three points of it before the step. The first event took both losses.
TEST(AutoAccuracy, ASpliceAFewPointsBehindTheEventBeforeIsItsOwnEvent) {
    for (const char* events : {
             // Four points of fibre behind a weak connector, and three.
             "pulse=28 spacing=12.802 points=760 att=0.222 level=-14.44 noise=-39.81 event=3.814817,0.305,-55.23 "
             "event=3.87311,0.768 end=7.165664 integrate=1 seed=11063",
             "pulse=28 spacing=12.802 points=760 att=0.222 level=-14.44 noise=-39.81 event=3.814817,0.305,-55.23 "
             "event=3.860308,0.768 end=7.165664 integrate=1 seed=11063",
             // Three points, the first still a little above the fibre after the connector's fall.
             "pulse=51 spacing=12.117 points=790 att=0.303 level=-12.39 noise=-40.09 event=3.233972,0.3,-59.85 "
             "event=3.280401,0.702 end=7.138305,-58.9 integrate=1 seed=11180",
             // Two points of fibre between two splices.
             "pulse=42 spacing=17.652 points=818 att=0.284 level=-13.18 noise=-35.68 event=4.603175,0.27 "
             "event=4.660646,0.613 end=10.906547 integrate=1 seed=11016",
             "pulse=42 spacing=17.652 points=818 att=0.284 level=-13.18 noise=-40.68 event=4.603175,0.27 "
             "event=4.660646,0.613 end=10.906547 integrate=1 seed=209",
             // A pulse of two points behind a connector.
             "pulse=117 spacing=5.176 points=801 att=0.193 level=-14.32 noise=-42.93 event=1.445517,0.19,-53.98 "
             "event=1.474627,0.584 end=3.105734,-55.21 seed=11041",
         })
        ExpectEachEventOnItsOwn(events, 0.018);
}

// A second event two to four points of fibre behind a connector at a pulse of one to three
// points: the settle means, three points each, reached over the second event's fall (or a weak
// connector's rise) before the first one's fall had passed, so they settled only behind the
// second, the section behind the connector started there and the connector took both losses
// (0.819 dB for 0.452 and a splice of 0.368). Rows: three such triples, neighbours of them (other
// seeds, pulses, point spacings, gaps and losses) and one measured.
TEST(AutoAccuracy, AnEventBeforeTheSettleMeansHavePassedAConnectorIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{34, 181}, {35, 111}, {41, 90}});
    const struct {
        const char* Events;
        double PointKm;
    } rows[] = {
        // A splice 52 m behind a connector at 160 ns on 8 m points, a weak connector behind it.
        {"pulse=160 spacing=7.991 points=930 att=0.313 level=-9.98 noise=-27.16 event=3.105981,0.345,-51.32 "
         "event=3.158475,0.353 event=3.229201,0.264,-55.61 end=6.109789 rise=1 edge=1741 dbnoise=0.002,0.02 "
         "peakwidth=1.11 integrate=1 seed=7275368",
         0.007991},
        // A splice, then a gain.
        {"pulse=165 spacing=7.731 points=803 att=0.281 level=-9.46 noise=-28.41 event=2.576183,0.452,-55.00 "
         "event=2.629368,0.342 event=2.701678,-0.293 end=4.87271 integrate=1 seed=5935511",
         0.007731},
        // A weak connector, whose rise the settle means took in, then a gain.
        {"pulse=141 spacing=5.857 points=909 att=0.257 level=-12.5 noise=-40.06 event=2.068534,0.291,-52.02 "
         "event=2.110410,0.265,-57.70 event=2.166304,-0.409 end=4.315664,-52.26 seed=3283992",
         0.005857},
        // Short pulses on short points, and a long one on long points.
        {"pulse=40 spacing=1.899 points=787 att=0.303 level=-15.37 noise=-41.02 event=0.529053,0.605,-55.40 "
         "event=0.540712,0.501 event=0.558841,0.202 end=1.07066 seed=2284818",
         0.001899},
        {"pulse=369 spacing=18.242 points=839 att=0.254 level=-12.25 noise=-43.78 event=6.212324,0.311,-48.91 "
         "event=6.315935,0.345 event=6.499938,0.338 end=12.202526,-59.54 seed=9291017",
         0.018242},
    };
    for (const auto& row : rows) ExpectEachEventOnItsOwn(row.Events, row.PointKm);
    ExpectMeasuredRight("att=0.239 level=-11.13 noise=-23.67 event=3.441519,0.728,-50.79 event=3.491856,0.691 "
                        "event=3.564041,-0.454 end=6.945692,-51.74 peakwidth=1.1 seed=3219146",
                        {{"connector", 3.441519, 0.728, -50.79, false},
                         {"splice", 3.491856, 0.691, TFamilyEvent::kNone, false},
                         {"gain", 3.564041, -0.454, TFamilyEvent::kNone, false},
                         {"reflective end", 6.945692, 0, -51.74, true}},
                        2, 3, 2, false, "measured-triples");
}

// The same at 150-175 ns on 8 m points: behind the connector's fall two points of fibre, a
// splice's fall over three and six points of fibre before a weak connector, a section too short
// for the look close behind its start. Its level before the step held two points, fewer than a
// mean of the look, and the splice went into the connector (0.692 dB for 0.325 and 0.348). At a
// pulse of a few points the level before holds as few points as the look's mean before a step
// close behind a start takes. Rows: the triple, neighbours of it (other seeds, pulses, point
// spacings, gaps and losses) and one measured (a gain behind a connector, 100 ns at 5 m points).
TEST(AutoAccuracy, AStepTwoPointsOfFibreBehindAConnectorInAShortSectionIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples", {{32, 179}});
    const struct {
        const char* Events;
        double PointKm;
    } rows[] = {
        {"pulse=174 spacing=8.091 points=930 att=0.313 level=-9.98 noise=-27.16 "
         "event=3.105981,0.320,-48.99 event=3.155410,0.364 event=3.232485,0.290,-53.94 "
         "end=6.109789 rise=1 edge=1741 dbnoise=0.002,0.02 peakwidth=1.11 integrate=1 seed=9198706",
         0.008091},
        {"pulse=151 spacing=8.309 points=930 att=0.313 level=-9.98 noise=-27.16 "
         "event=3.105981,0.359,-50.43 event=3.157512,0.411 event=3.229257,0.279,-55.09 "
         "end=6.109789 rise=1 edge=1741 dbnoise=0.002,0.02 peakwidth=1.11 integrate=1 seed=946522",
         0.008309},
        {"pulse=156 spacing=8.492 points=930 att=0.313 level=-9.98 noise=-27.16 "
         "event=3.105981,0.330,-47.81 event=3.156184,0.364 event=3.232912,0.231,-55.01 "
         "end=6.109789 rise=1 edge=1741 dbnoise=0.002,0.02 peakwidth=1.11 integrate=1 seed=5828230",
         0.008492},
        {"pulse=160 spacing=8.774 points=930 att=0.313 level=-9.98 noise=-27.16 "
         "event=3.105981,0.374,-49.89 event=3.155272,0.286 event=3.232847,0.297,-54.32 "
         "end=6.109789 rise=1 edge=1741 dbnoise=0.002,0.02 peakwidth=1.11 integrate=1 seed=4063659",
         0.008774},
    };
    for (const auto& row : rows) ExpectEachEventOnItsOwn(row.Events, row.PointKm);
    ExpectMeasuredRight(
        "att=0.235 level=-13.87 noise=-32.36 event=1.902221,0.38,-49.17 event=1.968507,-0.377 "
        "event=2.022503,0.398,-48.92 end=3.930537,-19.7 peakwidth=1.03 recovery=381.7,2.66 seed=5619152",
        {{"connector", 1.902221, 0.38, -49.17, false},
         {"gain", 1.968507, -0.377, TFamilyEvent::kNone, false},
         {"weak connector", 2.022503, 0.398, -48.92, false},
         {"reflective end", 3.930537, 0, -19.7, true}},
        1, 2, 2, false, "measured-triples");
}

// A splice a few points before the next event, with fibre between: the windows the second look
// needs behind a step took in the next event's rise, so no step was found before it and the
// splice's loss went to that event; or, where they found the next event's loss, the walk back
// over its fall stopped on the fibre between and the one event took both losses.
TEST(AutoAccuracy, ASpliceAFewPointsBeforeTheNextEventIsItsOwnEvent) {
    for (const char* events : {
             // Seven points before a weak connector, pulse under a point.
             "pulse=54 spacing=7.487 points=756 att=0.315 level=-9.06 noise=-31.08 event=1.988869,0.424 "
             "event=2.045083,0.169,-57.26 end=4.162572,-58.64 integrate=1 seed=11179",
             // A pulse of five and six points, a receiver that smooths the points.
             "pulse=48 spacing=0.775 points=1230 att=0.307 level=-8.9 noise=-26.3 event=0.38001,0.247 "
             "event=0.390185,0.51,-51.15 end=0.762509,-54.23 rise=1 edge=4640 dbnoise=0.002,0.02 peakwidth=1.45 "
             "integrate=1 seed=11132",
             "pulse=12 spacing=0.282 points=3227 att=0.238 level=-10.39 noise=-38.81 event=0.326559,0.723 "
             "event=0.332661,0.337,-57.36 end=0.727797 rise=1 edge=4575 dbnoise=0.002,0.02 peakwidth=1.01 "
             "integrate=1 seed=11139",
             // Two splices, three and four points of fibre between them: the second one's loss found.
             "pulse=42 spacing=17.652 points=818 att=0.284 level=-13.18 noise=-35.68 event=4.603175,0.27 "
             "event=4.669472,0.613 end=10.906547 integrate=1 seed=11016",
             "pulse=42 spacing=17.652 points=818 att=0.284 level=-13.18 noise=-35.68 event=4.603175,0.27 "
             "event=4.695950,0.613 end=10.906547 integrate=1 seed=11016",
         })
        ExpectEachEventOnItsOwn(events, 0.018);
}

// Two splices a few points apart, a few points before a connector, at pulses of a point or two:
// the look close before the connector found the second splice, but the first one's fall lay in
// the fibre it held the second against, so neither was taken and the connector stored all three
// losses (or the first and the second merged, their short fibre read on a line that took in the
// first one's fall).
TEST(AutoAccuracy, TwoSplicesAFewPointsBeforeAConnectorAreEachTheirOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Four points between them, a receiver that smooths the points.
             {"pulse=28 spacing=3.752 points=748 att=0.221 level=-13.08 noise=-31.07 event=1.050024,0.466 "
              "event=1.065525,0.627 event=1.079511,0.289,-51.28 end=2.053092,-53.06 rise=1 edge=760 "
              "dbnoise=0.002,0.02 peakwidth=1.42 integrate=1 seed=18007",
              0.0038},
             {"pulse=20 spacing=2.858 points=760 att=0.323 level=-9.82 noise=-29.72 event=0.759192,0.248 "
              "event=0.776275,0.47 event=0.796792,0.397,-49.17 end=1.954872 rise=1 edge=3639 dbnoise=0.002,0.02 "
              "peakwidth=1.31 integrate=1 seed=49866",
              0.0029},
             // Five to seven points between them at 10 m points.
             {"pulse=28 spacing=11.091 points=760 att=0.297 level=-13.28 noise=-29.97 event=4.114609,0.23 "
              "event=4.185293,0.639 event=4.260700,0.353,-50.47 end=7.586244 integrate=1 seed=16687",
              0.0111},
             {"pulse=45 spacing=10.641 points=760 att=0.254 level=-10.88 noise=-34.29 event=3.045362,0.362 "
              "event=3.118408,0.651 event=3.177200,0.374,-52.26 end=7.278444 integrate=1 seed=28307",
              0.0106},
             {"pulse=35 spacing=10.896 points=760 att=0.22 level=-9.69 noise=-29.72 event=3.565360,0.24 "
              "event=3.641203,0.568 event=3.696387,0.462,-56.9 end=7.452864 integrate=1 seed=21642",
              0.0109},
             // A weak connector at a pulse of two points.
             {"pulse=45 spacing=3.836 points=760 att=0.328 level=-10.79 noise=-35.01 event=1.446532,0.354 "
              "event=1.468553,0.643 event=1.487945,0.152,-55.58 end=2.623824 integrate=1 seed=29959",
              0.0038},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// Two steps a few points before a weak connector, where the look close before that connector finds
// neither: the section search found the first step and, looking around it, the connector's rise
// at the section's end; taking that rise left both steps to the connector's loss.
TEST(AutoAccuracy, TwoStepsBeforeAConnectorTheLookBeforeItMissesAreEachTheirOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Two splices, then a weak connector, at pulses from 11 to 222 ns.
             {"pulse=69 spacing=3.96 points=772 att=0.204 level=-15.41 noise=-45.29 event=1.170326,0.463 "
              "event=1.187853,0.719 event=1.217299,0.314,-54.14 end=2.262969,-48.94 integrate=1 "
              "seed=3318021",
              0.0040},
             {"pulse=11 spacing=2.273 points=902 att=0.343 level=-13.84 noise=-34.1 event=0.811456,0.516 "
              "event=0.821055,0.249 event=0.829785,0.37,-55.05 end=1.594024 integrate=1 seed=3818015",
              0.0023},
             {"pulse=154 spacing=14.754 points=865 att=0.264 level=-13.97 noise=-32.39 event=4.126875,0.368 "
              "event=4.188969,0.703 event=4.263527,0.206,-54.25 end=9.797659,-56.95 integrate=1 "
              "seed=5118067",
              0.0148},
             {"pulse=34 spacing=0.438 points=2385 att=0.198 level=-9.63 noise=-29.61 event=0.39218,0.434 "
              "event=0.401887,0.295 event=0.41006,0.469,-55.48 end=0.835512,-56.66 seed=5618091",
              0.0004},
             {"pulse=222 spacing=11.652 points=846 att=0.321 level=-12.69 noise=-39.91 event=4.137992,0.675 "
              "event=4.204828,0.521 event=4.263187,0.494,-58.21 end=7.518178,-46.53 integrate=1 "
              "seed=7218119",
              0.0117},
             // A splice, a gain and a weak connector.
             {"pulse=17 spacing=0.321 points=2930 att=0.199 level=-11.39 noise=-29.7 event=0.39264,0.778 "
              "event=0.398516,-0.252 event=0.405159,0.517,-57.14 end=0.752402,-55.88 rise=1 edge=4797 "
              "dbnoise=0.002,0.02 peakwidth=1.47 integrate=1 seed=5518015",
              0.0003},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A splice or a gain between two connectors, each a few points from the next: the event search
// ends a section at each connector, and the one between them, shorter than the second look's
// least, was never searched; the first connector stored the splice's loss (or the loss less the
// gain).
TEST(AutoAccuracy, AnEventBetweenTwoConnectorsAFewPointsApartIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // A splice, at pulses under a point and of two points.
             {"pulse=17 spacing=3.232 points=871 att=0.326 level=-13.18 noise=-31.59 event=1.144308,0.192,-53.14 "
              "event=1.161299,0.603 event=1.173605,0.219,-56.24 end=2.16571,-55.96 integrate=1 seed=18035",
              0.0032},
             {"pulse=28 spacing=2.202 points=760 att=0.285 level=-13.81 noise=-39.26 event=0.507709,0.66,-51.49 "
              "event=0.523243,0.231 event=0.535664,0.319,-53.8 end=1.506168 rise=1 edge=3249 dbnoise=0.002,0.02 "
              "peakwidth=1.15 integrate=1 seed=53747",
              0.0022},
             {"pulse=45 spacing=4.052 points=760 att=0.223 level=-9.55 noise=-37.0 event=1.294189,0.678,-49.6 "
              "event=1.318967,0.49 event=1.344737,0.409,-56.17 end=2.771568 rise=1 edge=2254 dbnoise=0.002,0.02 "
              "peakwidth=1.07 integrate=1 seed=82442",
              0.0041},
             // A gain.
             {"pulse=45 spacing=2.047 points=760 att=0.339 level=-12.81 noise=-31.46 event=0.609613,0.412,-48.53 "
              "event=0.624560,-0.486 event=0.640089,0.366,-56.32 end=1.400148 integrate=1 seed=79550",
              0.0020},
             {"pulse=20 spacing=6.091 points=760 att=0.228 level=-11.75 noise=-38.07 event=1.900115,0.68,-54.79 "
              "event=1.933154,-0.221 event=1.968094,0.578,-51.15 end=4.166244 rise=1 edge=3215 dbnoise=0.002,0.02 "
              "peakwidth=1.13 integrate=1 seed=60210",
              0.0061},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A splice and a gain close behind an event, the gain within the two means that judge where the
// trace has settled: the splice's fall read as the tail of the event before, and the section
// began past the splice and the gain, though its first pulse of points held level on the fibre
// as no tail does. The first event took the splice's loss and the gain was never searched.
TEST(AutoAccuracy, ASpliceAndAGainCloseBehindAnEventAreEachTheirOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Behind a connector, pulses of a point and of four.
             {"pulse=13 spacing=1.639 points=899 att=0.33 level=-11.55 noise=-40.19 event=0.609996,0.787,-59.88 "
              "event=0.620384,0.675 event=0.626983,-0.26 end=1.145539,-54.28 integrate=1 seed=3418060",
              0.0016},
             {"pulse=226 spacing=10.655 points=830 att=0.229 level=-14.49 noise=-32.59 event=3.559999,0.372,-47.09 "
              "event=3.64489,0.448 event=3.701388,-0.228 end=6.704201,-43.9 seed=3918013",
              0.0107},
             // The start's first point still on the connector's fall, the pulse under two points.
             {"pulse=26 spacing=2.431 points=921 att=0.313 level=-11.78 noise=-32.95 event=0.903798,0.506,-58.99 "
              "event=0.921353,0.727 event=0.933466,-0.353 end=1.752354 integrate=1 seed=7918193",
              0.0024},
             // Behind a splice, two and three points apart.
             {"pulse=31 spacing=5.209 points=902 att=0.266 level=-14.01 noise=-35.9 event=1.686927,0.214 "
              "event=1.711374,0.31 event=1.728224,-0.259 end=3.655606 integrate=1 seed=3318167",
              0.0052},
             {"pulse=82 spacing=12.996 points=845 att=0.221 level=-11.58 noise=-30.83 event=4.387118,0.495 "
              "event=4.445569,0.678 event=4.484735,-0.24 end=8.380333,-46.67 integrate=1 seed=3918088",
              0.0130},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A gain close behind another: the fibre behind the first was taken to begin where the trace fell
// like fibre again, past the second's rise, so the second was never searched and the first stored
// both; the fibre begins on the top the first rise holds where the trace rises again before that.
TEST(AutoAccuracy, AGainCloseBehindAGainIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Two gains behind a splice, pulses of a point to four, and behind a connector.
             {"pulse=24 spacing=0.51 points=1919 att=0.298 level=-15.58 noise=-33.75 event=0.339285,0.316 "
              "event=0.346013,-0.311 event=0.352289,-0.283 end=0.782548 seed=3118174",
              0.0005},
             {"pulse=128 spacing=6.046 points=843 att=0.198 level=-9.53 noise=-37.17 event=1.897233,0.437 "
              "event=1.943728,-0.322 event=1.977313,-0.346 end=3.885416,-47.83 rise=1 edge=1641 dbnoise=0.002,0.02 "
              "peakwidth=1.36 integrate=1 seed=3118088",
              0.0060},
             {"pulse=262 spacing=5.212 points=824 att=0.199 level=-11.72 noise=-41.73 event=1.70688,0.545 "
              "event=1.776123,-0.324 event=1.834396,-0.361 end=3.250652,-50.32 rise=1 edge=1500 dbnoise=0.002,0.02 "
              "peakwidth=1.14 integrate=1 seed=3518009",
              0.0052},
             {"pulse=260 spacing=14.86 points=774 att=0.195 level=-12.18 noise=-41.06 event=4.618369,0.509 "
              "event=4.724392,-0.383 event=4.790503,-0.485 end=8.526014 integrate=1 seed=5618047",
              0.0149},
             {"pulse=32 spacing=0.537 points=2000 att=0.321 level=-14.92 noise=-38.14 event=0.4465,0.537,-51.59 "
              "event=0.457325,-0.495 event=0.46459,-0.325 end=0.858888 seed=4118089",
              0.0005},
             // A weak connector behind the gain.
             {"pulse=155 spacing=1.988 points=828 att=0.199 level=-14.61 noise=-40.5 event=0.585211,0.699,-50.44 "
              "event=0.667031,-0.158 event=0.699235,0.234,-53.2 end=1.246785,-50 rise=1 edge=1447 "
              "dbnoise=0.002,0.02 peakwidth=1.29 integrate=1 seed=3618199",
              0.0020},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A gain the event search found ends the section before it a point or two up its rise, where the
// walk back with its step's threshold stopped. Where that section is too short for any means, its
// last points were the rise's: the short look found no level behind a step there (a gain a few
// points behind a connector went into the connector's loss), and the section, rising into the gain
// it ends at, merged that gain away too. The section ends at the foot of the rise.
TEST(AutoAccuracy, AGainEndingAShortSectionBeginsAtTheFootOfItsRise) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Two gains behind a connector at 108-152 ns on 5.9 m points, other noise and seeds.
             {"pulse=127 spacing=5.864 points=835 att=0.248 level=-10.76 noise=-40.75 event=2.135975,0.486,-56.42 "
              "event=2.175146,-0.373 event=2.21029,-0.45 end=3.723632,-49.42 rise=1 edge=2975 dbnoise=0.002,0.02 "
              "peakwidth=1.3 integrate=1 seed=3418076",
              0.0059},
             {"pulse=127 spacing=5.864 points=835 att=0.248 level=-10.76 noise=-43.75 event=2.135975,0.486,-56.42 "
              "event=2.175146,-0.373 event=2.21029,-0.45 end=3.723632,-49.42 rise=1 edge=2975 dbnoise=0.002,0.02 "
              "peakwidth=1.3 integrate=1 seed=3425995",
              0.0059},
             {"pulse=152 spacing=5.864 points=835 att=0.248 level=-10.76 noise=-40.75 event=2.135975,0.486,-56.42 "
              "event=2.175146,-0.373 event=2.21029,-0.45 end=3.723632,-49.42 rise=1 edge=2975 dbnoise=0.002,0.02 "
              "peakwidth=1.3 integrate=1 seed=3433914",
              0.0059},
             // Two gains behind a connector at a pulse of two points.
             {"pulse=15 spacing=0.595 points=1697 att=0.202 level=-11.34 noise=-27.32 event=0.373252,0.421,-59.86 "
              "event=0.380194,-0.428 event=0.387303,-0.443 end=0.807768,-54.62 seed=5218004",
              0.0006},
             // A gain behind two losses, at 123 ns on 17.6 m points and at 160 ns on 6.3 m points.
             {"pulse=123 spacing=17.577 points=851 att=0.188 level=-11.04 noise=-38.2 event=5.188251,0.456,-49.86 "
              "event=5.248414,0.713 event=5.329449,-0.221 end=11.438347,-52.73 integrate=1 seed=5018043",
              0.0176},
             {"pulse=160 spacing=6.263 points=827 att=0.194 level=-13.79 noise=-33.26 event=2.023212,0.409 "
              "event=2.067966,0.497 event=2.133345,-0.469 end=3.924863,-58.25 seed=3418038",
              0.0063},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// The same end up a gain's rise in a section long enough for the looks' means where none of them
// finds an event before that end: the section's line, fitted up the rise, lifted the fibre before
// the gain, which then stored too little of its rise or merged away with the section, and the event
// before it took the rest.
TEST(AutoAccuracy, AGainEndingASectionWithoutAnotherEventBeginsAtTheFootOfItsRise) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Two gains behind a splice at 211 and 257 ns on 3 m points, and at 54 ns on 1.7 m.
             {"pulse=257 spacing=3.416 points=777 att=0.195 level=-13.05 noise=-40.89 event=0.973991,0.219 "
              "event=1.033436,-0.283 event=1.111223,-0.449 end=1.970194,-49.69 seed=4518099",
              0.0034},
             {"pulse=211 spacing=3.116 points=852 att=0.228 level=-14.54 noise=-44.17 event=0.818621,0.528 "
              "event=0.90966,-0.432 event=0.995398,-0.436 end=2.02967,-42.22 seed=8718034",
              0.0031},
             {"pulse=54 spacing=1.687 points=915 att=0.229 level=-13.9 noise=-38.76 event=0.575334,0.641 "
              "event=0.596217,-0.348 event=0.613743,-0.392 end=1.205906,-58.87 seed=6918122",
              0.0017},
             // One gain behind a splice.
             {"pulse=56 spacing=1.968 points=785 att=0.272 level=-14.06 noise=-34.83 event=0.517338,0.714 "
              "event=0.541963,-0.237 end=1.149336,-50.01 seed=3611154",
              0.0020},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A gain a few points behind an event whose fall has come down for a single point: that point
// read as the fall settled, the section behind the event started past the gain's rise (and the
// second's, close behind), and the event stored their rises with its loss. A fall never rises: the
// gain's foot is that point, and the section behind the event ends there.
TEST(AutoAccuracy, AGainRisingFromTheFirstStillPointBehindAFallIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Two gains behind a connector, at 71, 110 and 196 ns.
             {"pulse=71 spacing=3.75 points=847 att=0.197 level=-11.73 noise=-40.05 event=1.297581,0.354,-52.88 "
              "event=1.322159,-0.315 event=1.342451,-0.273 end=2.424016,-58.45 rise=1 edge=2162 dbnoise=0.002,0.02 "
              "peakwidth=1.17 integrate=1 seed=5418025",
              0.0038},
             {"pulse=110 spacing=9.48 points=807 att=0.295 level=-14.92 noise=-39.78 event=2.682261,0.455,-45.57 "
              "event=2.716871,-0.409 event=2.76855,-0.356 end=5.751086 integrate=1 seed=4618043",
              0.0095},
             {"pulse=196 spacing=11.928 points=886 att=0.21 level=-9.67 noise=-34.2 event=4.350228,0.298,-54.97 "
              "event=4.394232,-0.162 event=4.445847,-0.411 end=8.174126 integrate=1 seed=6018153",
              0.0119},
             // A splice behind the gain, behind a connector and behind a splice.
             {"pulse=40 spacing=3.865 points=904 att=0.346 level=-12.38 noise=-31.27 event=1.290918,0.637,-54.46 "
              "event=1.309337,-0.201 event=1.331027,0.296 end=2.719687,-51.74 integrate=1 seed=3418123",
              0.0039},
             {"pulse=43 spacing=2.999 points=796 att=0.25 level=-15.57 noise=-32.77 event=0.839015,0.322 "
              "event=0.849631,-0.38 event=0.871076,0.66 end=1.785724,-50.45 rise=1 edge=2448 dbnoise=0.002,0.02 "
              "peakwidth=1.23 integrate=1 seed=3618151",
              0.0030},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// An event close behind a gain at points of several metres: the fibre on the gain's top falls from
// one point to the next by as much as the noise of single points, so the top the first rise
// reaches did not count as held, the fibre behind the gain began past the next event, and the gain
// stored both (a second gain, a splice or a weak connector).
TEST(AutoAccuracy, AnEventCloseBehindAGainAtPointsOfSeveralMetresIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // A second gain behind the first, behind a connector.
             {"pulse=145 spacing=10.137 points=868 att=0.211 level=-8.68 noise=-33.16 event=3.36077,0.465,-53.29 "
              "event=3.423114,-0.471 event=3.471415,-0.222 end=6.764393,-49.25 integrate=1 seed=3118128",
              0.0102},
             {"pulse=145 spacing=10.137 points=868 att=0.211 level=-8.68 noise=-33.59 event=3.36077,0.465,-53.29 "
              "event=3.423114,-0.471 event=3.481552,-0.234 end=6.764393,-49.25 integrate=1 seed=1162",
              0.0102},
             {"pulse=55 spacing=12.776 points=865 att=0.224 level=-8.59 noise=-34.07 event=3.802603,0.278,-58.34 "
              "event=3.847071,-0.381 event=3.8981,-0.542 end=8.490057 integrate=1 seed=1058",
              0.0128},
             {"pulse=74 spacing=18.026 points=927 att=0.236 level=-8.09 noise=-30.37 event=6.204946,0.278,-47.86 "
              "event=6.287914,-0.329 event=6.354985,-0.379 end=13.094422,-53.09 rise=1 edge=884 dbnoise=0.002,0.02 "
              "peakwidth=1.35 integrate=1 seed=3118041",
              0.0181},
             // A second gain behind a splice, at a pulse of nine points.
             {"pulse=542 spacing=8.946 points=876 att=0.213 level=-12.17 noise=-33.55 event=2.689149,0.788 "
              "event=2.925608,-0.428 event=3.03681,-0.467 end=6.042377,-38.44 rise=1 edge=779 dbnoise=0.002,0.02 "
              "peakwidth=1.13 integrate=1 seed=4618183",
              0.009},
             // A splice behind the gain.
             {"pulse=127 spacing=13.313 points=793 att=0.273 level=-8.29 noise=-35.13 event=4.351938,0.425 "
              "event=4.427934,-0.345 event=4.502312,0.365 end=7.890719,-48.48 integrate=1 seed=1244",
              0.0134},
             {"pulse=39 spacing=12.136 points=858 att=0.24 level=-11.61 noise=-34.16 event=3.882516,0.472,-59.65 "
              "event=3.933382,-0.163 event=3.992714,0.673 end=7.980133 integrate=1 seed=1236",
              0.0122},
             // A weak connector behind the gain.
             {"pulse=69 spacing=10.101 points=810 att=0.34 level=-8.14 noise=-32.51 event=3.218477,0.281,-48.64 "
              "event=3.2599,-0.34 event=3.299736,0.195,-50.79 end=6.154422 integrate=1 seed=1366",
              0.0102},
             {"pulse=78 spacing=13.421 points=876 att=0.192 level=-8.38 noise=-34.79 event=4.747924,0.192,-59.55 "
              "event=4.807693,-0.231 event=4.864519,0.363,-52.88 end=9.064532,-56.37 rise=1 edge=2480 "
              "dbnoise=0.002,0.02 peakwidth=1.07 integrate=1 seed=3918184",
              0.0135},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A splice half a pulse behind a gain's top at a pulse of a point: the trace begins to fall to the
// splice within the pulse the top was to hold, so the top never counted as held, the fibre behind
// the gain began past the splice, and the gain stored both.
TEST(AutoAccuracy, ASpliceHalfAPulseBehindAGainsTopIsItsOwnEvent) {
    for (const char* seed : {"1118034", "11", "12", "13", "14"})
        ExpectEachEventOnItsOwn((std::string("pulse=22 spacing=2.338 points=779 att=0.303 level=-9.43 noise=-39.38 "
                                             "event=0.694989,0.276,-54.51 event=0.706952,-0.427 event=0.714252,0.627 "
                                             "end=1.35305,-52.05 integrate=1 seed=") +
                                 seed)
                                    .c_str(),
                                0.0023);
}

// A second gain one point of top behind the first: at pulses of a few points the least gap between
// two events leaves the first gain's top a point or two before the second begins to rise, the top
// never counted as held for two points, the fibre behind the first gain began past the second, and
// the first stored both; on a receiver that slows the rise, the point that eases off into the top
// is its only still one.
TEST(AutoAccuracy, ASecondGainOnePointOfTopBehindTheFirstIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             // Pulses under a point, behind a connector or a splice.
             {"pulse=10 spacing=3.283 points=801 att=0.327 level=-15.25 noise=-43.86 event=0.872205,0.268 "
              "event=0.884142,-0.388 event=0.895603,-0.385 end=1.972706 rise=1 edge=1048 dbnoise=0.002,0.02 "
              "peakwidth=1.17 integrate=1 seed=3318071",
              0.0033},
             {"pulse=16 spacing=4.753 points=822 att=0.347 level=-14.84 noise=-39.07 event=1.458954,0.411,-54.1 "
              "event=1.481404,-0.272 event=1.49585,-0.29 end=2.955537 integrate=1 seed=2182",
              0.0048},
             {"pulse=18 spacing=4.936 points=829 att=0.191 level=-14.96 noise=-44.86 event=1.806178,0.685,-56.06 "
              "event=1.825489,-0.269 event=1.842136,-0.495 end=3.100093,-53.87 integrate=1 seed=4018080",
              0.0049},
             {"pulse=40 spacing=14.63 points=864 att=0.288 level=-12.84 noise=-34.06 event=4.908966,0.429,-57.98 "
              "event=4.968117,-0.207 event=5.018829,-0.167 end=9.704741 integrate=1 seed=5318009",
              0.0146},
             // Pulses of a point to three.
             {"pulse=16 spacing=1.025 points=1041 att=0.241 level=-11.63 noise=-33.36 event=0.414126,0.462,-53.77 "
              "event=0.424326,-0.444 event=0.427703,-0.174 end=0.853535 integrate=1 seed=3618020",
              0.001},
             {"pulse=92 spacing=8.267 points=725 att=0.346 level=-9.08 noise=-28.21 event=2.124333,0.181,-47.01 "
              "event=2.173284,-0.473 event=2.2048,-0.229 end=4.334445,-45.87 integrate=1 seed=2210",
              0.0083},
             {"pulse=81 spacing=4.662 points=856 att=0.265 level=-9.56 noise=-30.11 event=1.603275,0.307,-54.57 "
              "event=1.629875,-0.463 event=1.649603,-0.505 end=3.054388,-51.19 integrate=1 seed=2189",
              0.0047},
             // A receiver that slows the rise.
             {"pulse=117 spacing=3.219 points=857 att=0.237 level=-10.66 noise=-40.52 event=1.149504,0.671,-51.25 "
              "event=1.184709,-0.413 event=1.219085,-0.399 end=2.112646,-52.47 rise=1 edge=4833 dbnoise=0.002,0.02 "
              "peakwidth=1.26 integrate=1 seed=3618147",
              0.0032},
             {"pulse=181 spacing=3.84 points=834 att=0.323 level=-15.14 noise=-44.22 event=1.267021,0.782,-57.65 "
              "event=1.353975,-0.309 event=1.398624,-0.409 end=2.43118,-44.04 rise=1 edge=1311 dbnoise=0.002,0.02 "
              "peakwidth=1.22 recovery=314.7,0.54 integrate=1 seed=3718052",
              0.0038},
             {"pulse=87 spacing=15.61 points=941 att=0.223 level=-13.32 noise=-30.4 event=5.652759,0.777,-46.76 "
              "event=5.734478,-0.332 event=5.793713,-0.385 end=11.561881 rise=1 edge=1516 dbnoise=0.002,0.02 "
              "peakwidth=1.02 integrate=1 seed=5718185",
              0.0156},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// An event close behind a gain on a receiver whose points wander more than its noise floor shows:
// the top the gain's rise reaches held within the finer measure that walks a rise, not within what
// takes a point off the fibre, so a point of that wander ended it, the fibre behind the gain
// began past the next event, and the gain stored both (a second gain, a splice or a weak
// connector behind it).
TEST(AutoAccuracy, AnEventCloseBehindAGainOnAWanderingReceiverIsItsOwnEvent) {
    for (const auto& [events, pointKm] : std::initializer_list<std::pair<const char*, double>>{
             {"pulse=232 spacing=3.704 points=953 att=0.268 level=-13.9 noise=-36.62 event=1.353018,0.585,-46.02 "
              "event=1.476415,-0.489 event=1.524429,-0.21 end=2.786723 rise=1 edge=2659 dbnoise=0.002,0.02 "
              "peakwidth=1.21 integrate=1 seed=18023",
              0.0037},
             {"pulse=145 spacing=4.445 points=893 att=0.194 level=-13.37 noise=-32.38 event=1.361921,0.439 "
              "event=1.428372,-0.365 event=1.477815,0.768 end=3.078533 rise=1 edge=3825 dbnoise=0.002,0.02 "
              "peakwidth=1.16 integrate=1 seed=3118006",
              0.0044},
             {"pulse=73 spacing=1.772 points=821 att=0.354 level=-15.51 noise=-37.31 event=0.558994,0.238 "
              "event=0.595877,-0.329 event=0.615084,-0.285 end=1.099958,-49.14 rise=1 edge=1846 dbnoise=0.002,0.02 "
              "peakwidth=1.14 integrate=1 seed=3118070",
              0.0018},
             {"pulse=304 spacing=19.889 points=908 att=0.268 level=-11.64 noise=-42.66 event=6.649174,0.431,-53.26 "
              "event=6.818651,-0.172 event=6.944086,0.44,-58.2 end=14.079445 rise=1 edge=846 dbnoise=0.002,0.02 "
              "peakwidth=1.12 integrate=1 seed=3318148",
              0.0199},
             {"pulse=40 spacing=0.504 points=1740 att=0.193 level=-12.39 noise=-33.57 event=0.360726,0.52 "
              "event=0.380116,-0.323 event=0.398238,0.509 end=0.70142,-58.31 rise=1 edge=1632 dbnoise=0.002,0.02 "
              "peakwidth=1.05 integrate=1 seed=4118083",
              0.0005},
             {"pulse=92 spacing=1.627 points=898 att=0.298 level=-9.59 noise=-33.7 event=0.609722,0.527 "
              "event=0.649868,-0.329 event=0.689464,0.568 end=1.134215 rise=1 edge=759 dbnoise=0.002,0.02 "
              "peakwidth=1.13 integrate=1 seed=5118121",
              0.0016},
             {"pulse=17 spacing=3.169 points=832 att=0.189 level=-13.09 noise=-42.58 event=0.948267,0.4 "
              "event=0.962067,-0.358 event=0.972729,0.178,-55.06 end=2.000874 rise=1 edge=2702 dbnoise=0.002,0.02 "
              "peakwidth=1.07 integrate=1 seed=5618120",
              0.0032},
             {"pulse=218 spacing=4.631 points=900 att=0.267 level=-15.05 noise=-34.2 event=1.567846,0.379 "
              "event=1.63297,-0.315 event=1.679381,-0.228 end=3.238151,-49.28 rise=1 edge=1547 dbnoise=0.002,0.02 "
              "peakwidth=1.37 integrate=1 seed=5118122",
              0.0046},
             {"pulse=180 spacing=5.697 points=830 att=0.227 level=-10.45 noise=-30.26 event=1.749732,0.773,-47.73 "
              "event=1.849526,-0.243 event=1.909642,0.596 end=3.588432,-50.17 rise=1 edge=1292 dbnoise=0.002,0.02 "
              "peakwidth=1.22 integrate=1 seed=5518111",
              0.0057},
             {"pulse=84 spacing=1.352 points=835 att=0.252 level=-10.46 noise=-36.88 event=0.41942,0.177,-55.6 "
              "event=0.450292,-0.346 event=0.471771,0.712 end=0.85749 rise=1 edge=2864 dbnoise=0.002,0.02 "
              "peakwidth=1.41 integrate=1 seed=5418147",
              0.0014},
             {"pulse=151 spacing=17.487 points=738 att=0.204 level=-14.63 noise=-41.31 event=4.813849,0.155 "
              "event=4.911601,-0.253 event=4.979119,0.548 end=9.402507 rise=1 edge=2574 dbnoise=0.002,0.02 "
              "peakwidth=1.09 integrate=1 seed=3618054",
              0.0175},
             {"pulse=108 spacing=5.173 points=922 att=0.327 level=-14.52 noise=-39.79 event=1.833943,0.333 "
              "event=1.885001,-0.218 event=1.91768,-0.318 end=3.733173,-45.9 rise=1 edge=3402 dbnoise=0.002,0.02 "
              "integrate=1 seed=4618159",
              0.0052},
         })
        ExpectEachEventOnItsOwn(events, pointKm);
}

// A gain a few points behind a connector at a pulse under a point: the look close behind the
// connector took only losses, and the rise it would have been was turned down as a spike, its
// pulse mean taken from the last point of fibre on. The connector stored the loss less the gain.
TEST(AutoAccuracy, AGainAFewPointsBehindAConnectorIsItsOwnEvent) {
    for (const char* events : {
             "pulse=29 spacing=3.078 points=897 att=0.309 level=-14.08 noise=-35.45 event=1.127671,0.66,-54.42 "
             "event=1.14335,-0.469 end=2.145046 integrate=1 seed=11088",
             "pulse=29 spacing=3.078 points=897 att=0.309 level=-14.08 noise=-35.45 event=1.127671,0.66,-54.42 "
             "event=1.149506,-0.469 end=2.145046 integrate=1 seed=513",
         })
        ExpectEachEventOnItsOwn(events, 0.004);
}

// A gain four or five points behind a splice at a pulse under a point: held against the fibre
// before the splice, the rise was turned down as a spike (or kept, and merged with nothing
// before it), the search went on behind it, and both events were lost where the gain nearly
// made up for the loss.
TEST(AutoAccuracy, AGainAFewPointsBehindASpliceIsFoundWithIt) {
    for (const char* events : {
             "pulse=20 spacing=7.986 points=739 att=0.271 level=-14.69 noise=-43.13 event=2.122617,0.285 "
             "event=2.154217,-0.373 end=4.300422 rise=1 edge=842 dbnoise=0.002,0.02 peakwidth=1.17 integrate=1 "
             "seed=11106",
             "pulse=20 spacing=7.986 points=739 att=0.271 level=-14.69 noise=-43.13 event=2.122617,0.285 "
             "event=2.162203,-0.373 end=4.300422 rise=1 edge=842 dbnoise=0.002,0.02 peakwidth=1.17 integrate=1 "
             "seed=11106",
             "pulse=101 spacing=5.648 points=764 att=0.215 level=-13.81 noise=-37.7 event=1.585753,0.215 "
             "event=1.61223,-0.4 end=3.182959,-51.37 integrate=1 seed=11151",
         })
        ExpectEachEventOnItsOwn(events, 0.008);
}

// A gain a pulse or two behind a splice at a pulse of ten points and more: the section behind the
// splice began on fewer points of fibre than the section search needs before a step, and the look
// close behind the start took gains only at a pulse no longer than its means. The gain was lost and
// the splice stored the loss less the gain. Found as a step, the gain is placed where its ramp
// begins, and held for the pulse past that ramp (a rise further on, found at its top, was kept).
TEST(AutoAccuracy, AGainAPulseOrTwoBehindASpliceIsItsOwnEvent) {
    for (const char* events : {
             "pulse=139 spacing=1.378 points=772 att=0.254 level=-15.82 noise=-34.98 event=0.411288,0.499 "
             "event=0.441572,-0.245 end=0.78771,-50.57 seed=11103",
             "pulse=139 spacing=1.378 points=772 att=0.254 level=-15.82 noise=-34.98 event=0.411288,0.499 "
             "event=0.441572,-0.245 end=0.78771,-50.57 seed=3",
             "pulse=200 spacing=1.378 points=772 att=0.254 level=-15.82 noise=-34.98 event=0.411288,0.499 "
             "event=0.441572,-0.245 end=0.78771,-50.57 seed=11103",
             "pulse=4673 spacing=18.113 points=1274 att=0.195 level=-11.92 noise=-30.35 event=9.662641,0.594 "
             "event=10.720034,-0.39 end=18.30424,-53.08 rise=1 edge=4893 dbnoise=0.002,0.02 peakwidth=1.34 "
             "integrate=1 seed=11070",
         })
        ExpectEachEventOnItsOwn(events, 0.019);
}

// A gain five to eight points behind a splice at a pulse of two points: found, it left a section
// of a few points between the two whose fibre falls by less than the noise of its points, and
// whose line lay flat; taken for a section flatter than fibre, it merged the gain into the splice.
TEST(AutoAccuracy, AGainAFewPointsBehindASpliceIsNotMergedForItsFlatFibre) {
    const std::string fibre = "pulse=14 spacing=0.738 points=1480 att=0.256 level=-11.4 noise=-39.75 "
                              "event=0.424721,0.475 event=%s,-0.175 end=0.873676,-55.65 rise=1 edge=1953 "
                              "dbnoise=0.002,0.02 peakwidth=1.2 integrate=1 seed=%s";
    const std::pair<const char*, const char*> gainSeeds[] = {
        {"0.431151", "11189"}, {"0.431151", "1"}, {"0.431151", "5"}, {"0.4330", "11189"}};
    for (const auto& [gain, seed] : gainSeeds) {
        char events[400];
        std::snprintf(events, sizeof events, fibre.c_str(), gain, seed);
        ExpectEachEventOnItsOwn(events, 0.001);
    }
}

// A splice less than a pulse before the fibre end: the end's rise (or fall) cuts the splice's
// fall short, so the search's windows never had room behind it, and the look for the strongest
// step in the last section took the end's rise for that step. The splice was missed, up to
// about 90 m before the end at 500 ns. Found with short means, the last section, nothing but
// the splice's fall, was then dropped as no fibre and the splice became the fibre end. Now the
// splice is placed within a few points with its class and the loss the trace shows, and the end
// stays where it was, coded as before.
TEST(AutoAccuracy, ASpliceLessThanAPulseBeforeTheFibreEnd) {
    struct TCase {
        const char* Pulse;      // pulse and spacing
        const char* Events;     // the splice and the end
        double Splice, Spacing; // km
        const char* EndCode;
    };
    const TCase cases[] = {
        // The field trace's splice 41 m before a reflective end, and the same before a dark end.
        {"pulse=500 spacing=2.55", "event=60.659,0.115 end=60.7,-40 seed=122", 60.659, 0.00255, "1E9999"},
        {"pulse=500 spacing=2.55", "event=60.659,0.115 end=60.7 seed=123", 60.659, 0.00255, "0E9999"},
        {"pulse=500 spacing=2.55", "event=60.63,0.115 end=60.7,-40 seed=124", 60.63, 0.00255, "1E9999"},
        {"pulse=300 spacing=2", "event=60.659,0.115 end=60.7,-40 seed=122", 60.659, 0.002, "1E9999"},
        {"pulse=1000 spacing=4", "event=60.625,0.115 end=60.7,-40 seed=122", 60.625, 0.004, "1E9999"},
    };
    for (const TCase& c : cases) {
        const std::string description = std::string(c.Pulse) +
                                        " length=70 level=-10 noise=-50 front=-45 event=20,0.15 " + c.Events +
                                        " lt=0.02 rt=-65 et=5 rise=1 peakwidth=1.2 dbnoise=0.002,0.02";
        ExpectAllFound(description);
        SCOPED_TRACE(description);
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(Describe(description), trace));
        const std::vector<TFoundEvent> found = Analyse(trace);
        // The fibre's start, the splice at 20 km, the splice before the end, the end.
        ASSERT_EQ(found.size(), 4u) << EventLines(found);
        EXPECT_NEAR(found[2].Km, c.Splice, 3 * c.Spacing) << EventLines(found);
        EXPECT_EQ(found[2].Code.substr(0, 2), "0F") << EventLines(found);
        EXPECT_NEAR(found[3].Km, 60.7, 2 * c.Spacing) << EventLines(found);
        EXPECT_EQ(found[3].Code, c.EndCode) << EventLines(found);
    }
}

// A weak end reflection at a long pulse lifts the trace by a few tenths of a dB at the end and
// falls from there over the pulse; with the end placed part way down that fall, the search for
// a loss closer to the end than a pulse took the fall for a splice's ramp and stored a 0.3 dB
// reflective event just behind the true end. A fall that begins on a rise above the fibre is
// the end's own.
TEST(AutoAccuracy, AnEndReflectionsFallIsNoLossBeforeTheEnd) {
    const std::pair<const char*, const char*> pulseSeeds[] = {
        {"4673", "11070"}, {"4673", "11071"}, {"4673", "11073"}, {"3500", "11071"}};
    for (const auto& [pulse, seed] : pulseSeeds) {
        const std::string description =
            std::string("pulse=") + pulse +
            " spacing=18.113 points=1274 att=0.195 level=-11.92 noise=-30.35 lt=0.1 rt=-65 et=5 "
            "event=9.662641,0.594 event=10.720034,-0.39 end=18.30424,-53.08 rise=1 edge=4893 "
            "dbnoise=0.002,0.02 peakwidth=1.34 integrate=1 seed=" +
            seed;
        SCOPED_TRACE(description);
        const TScoredTrace scored = AnalyseAndScore(description);
        const std::vector<TFoundEvent>& found = scored.Found;
        const TEventScore& score = scored.Score;
        EXPECT_EQ(score.Missed, 0) << score.Missing << EventLines(found);
        EXPECT_EQ(score.False, 0) << EventLines(found);
        EXPECT_TRUE(score.EndFound) << EventLines(found);
        // The fibre's start, the splice, the gain, the end.
        EXPECT_EQ(found.size(), 4u) << EventLines(found);
    }
}

// At long pulses an end without a reflection was placed a few points down its own fall, and the
// search for a loss closer to the end than a pulse took the top of that fall for a splice's ramp:
// a false splice stood a few points before the end. A loss before the end falls at its own rate
// up to the end and the end cuts that short; the end's own fall goes on behind it at about the
// rate it fell before it. Traces of the pairs, triples and launch families, most of them at 0.7
// to 9.8 us.
TEST(AutoAccuracy, AnEndPlacedDownItsOwnFallHasNoLossBeforeIt) {
    ExpectFamilyTracesRight(
        "pairs", {{9, 73}, {17, 26}, {18, 3}, {18, 56}, {42, 95}, {51, 170}, {53, 195}, {54, 81}, {54, 172}});
    ExpectFamilyTracesRight("triples", {{7, 111}, {10, 104}, {43, 177}, {47, 51}, {51, 78}, {51, 115}});
    ExpectFamilyTracesRight("launch", {{10, 156}});
}

// A weak front reflection (-44 to -55 dB) at a pulse of one to six points stands only 3-5 dB
// above the backscatter, and its top comes as late behind the rising edge as a launch's
// backscatter builds up. Taken for a built-up top, whose fall would be an event's, it left the
// front reflection's fall as a false loss of 3-5 dB a point or two behind the launch, or the
// search started on its top and lost a splice or a gain a few points on. Traces of the launch
// and ends families at 37 to 620 ns.
TEST(AutoAccuracy, AWeakFrontReflectionAtAShortPulseIsNoBuiltUpTop) {
    ExpectFamilyTracesRight("launch", {{1, 147},  {3, 171},  {5, 143}, {7, 129},  {11, 120}, {12, 63},  {12, 179},
                                       {13, 190}, {16, 21},  {16, 54}, {17, 140}, {19, 139}, {20, 73},  {34, 93},
                                       {34, 144}, {37, 91},  {40, 67}, {41, 132}, {43, 100}, {43, 139}, {45, 135},
                                       {46, 124}, {46, 131}, {47, 77}, {53, 150}, {56, 196}, {60, 168}});
    ExpectFamilyTracesRight("ends", {{1, 140}, {8, 183}, {18, 144}, {18, 176}, {44, 47}, {46, 171}, {56, 113}});
}

// A gain behind the launch and a reflective end a few hundred metres on, with no event between:
// the event search's pass over the gain falls past the end threshold only at the end, and the
// end's rise was taken for a second reflection behind a dip, as if the gain were a reflection the
// trace fell from. A false reflective event stood a few points before the end, the end itself
// moved onto its fall (or the receiver's tail behind it), and the gain's loss came out short on
// the bent line. A gain has no top to fall from: the end is the end's, the gain keeps its loss.
TEST(AutoAccuracy, AGainBeforeAReflectiveEndLeavesTheEndItsOwn) {
    for (const char* description :
         {// 38 ns at 1.02 m points, a receiver tail behind the end; the gain 39 m behind the launch.
          "pulse=38 spacing=1.023 points=741 att=0.233 level=-10.22 noise=-37.57 front=-48.6 event=0.039335,-0.199 "
          "end=0.552797,-55.9 rise=1 edge=2474 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 seed=15093",
          // The same with the gain 200 m on, another seed.
          "pulse=38 spacing=1.023 points=741 att=0.233 level=-10.22 noise=-37.57 front=-48.6 event=0.2,-0.3 "
          "end=0.552797,-55.9 rise=1 edge=2474 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 seed=2",
          // 16 ns at 0.32 m points behind a -35 dB launch.
          "pulse=16 spacing=0.321 points=2166 att=0.193 level=-10.02 noise=-30.9 front=-35.45 event=0.06098,-0.306 "
          "end=0.556221,-55.43 rise=1 edge=2236 dbnoise=0.002,0.02 peakwidth=1.19 integrate=1 seed=15069",
          // 29 ns at 0.69 m points, no receiver tail.
          "pulse=29 spacing=0.692 points=1170 att=0.291 level=-15.46 noise=-40.44 front=-35.98 event=0.077902,-0.304 "
          "end=0.647313,-59.79 seed=15013"})
        ExpectAllFound(std::string(description) + " lt=0.1 rt=-65 et=5");
}

// A splice with a weak reflection at a long pulse rises by a few hundredths of a dB for part of
// its pulse and falls by its loss: the rise was turned down as a spike of the noise, since the
// trace does not stay up after it, and the splice behind it went with it (only the start and
// the end stayed, the fibre's attenuation taking the losses). Where the second look finds one,
// the walk back over its fall, which drops by about the noise of single points from point to
// point at 3 us, stopped 60 m down the fall, and the reflection read -75 dB (seed 119).
TEST(AutoAccuracy, SplicesWithAWeakReflectionAtLongPulses) {
    for (const char* seed : {"119", "120"})
        ExpectAllFound(std::string("pulse=3000 spacing=5.08 length=40 level=-10 noise=-55 event=4,0.3,-62 "
                                   "event=8,0.3,-62 event=12,0.3,-62 event=16,0.3,-62 event=20,0.3,-62 end=26,-14 "
                                   "rise=1 peakwidth=1.2 dbnoise=0.002,0.02 lt=0.1 rt=-65 et=5 seed=") +
                       seed);
}

// A gain is no reflection, also where the trace behind it is so quiet that its points keep one
// stored level for longer than the pulse (which only the top of the receiver's range does): a
// clean gain of 0.5 dB at 1 us was coded reflective with -57 dB, gains of 0.3 dB 150 and 200 m
// behind connectors at 50 ns saturated. Behind a launch without a front reflection, the fibre a
// gain lifts is the highest the trace reaches, and its quiet points held one level there: gains
// 15 and 242 m behind such a launch were coded saturated with no top above the fibre at all.
TEST(AutoAccuracy, GainsAreNonReflective) {
    ExpectAllFound("pulse=1000 spacing=5.08 length=40 level=-10 noise=-55 event=10,-0.5 end=20,-14 seed=120 rise=1 "
                   "peakwidth=1.2 dbnoise=0.002,0.02 lt=0.1 rt=-65 et=5");
    ExpectAllFound("pulse=50 spacing=1.27 length=12 level=-10 noise=-55 event=2,0.5,-45 event=2.15,-0.3 "
                   "event=5,0.5,-45 event=5.2,-0.3 end=8,-14 seed=121 rise=1 peakwidth=1.2 lt=0.1 rt=-80 et=5");
    for (const char* behindLaunch :
         {"pulse=41 spacing=0.822 points=965 att=0.263 level=-9.5 noise=-33.61 front=none buildup=1 "
          "event=0.015279,-0.221 end=0.628721 seed=15019",
          "pulse=10 spacing=2 points=965 att=0.263 level=-9.5 noise=-33.61 front=none buildup=1 event=0.1,-0.3 "
          "end=0.628721 seed=3",
          "pulse=35 spacing=2.137 points=924 att=0.322 level=-13.56 noise=-41.65 front=none buildup=1 "
          "event=0.242087,-0.25 end=1.546795 rise=1 edge=1680 dbnoise=0.002,0.02 peakwidth=1.15 integrate=1 "
          "seed=15087"})
        ExpectAllFound(std::string(behindLaunch) + " lt=0.1 rt=-65 et=5");
}

// Traces as measured (a receiver that holds a reflection's top longer than the pulse, point
// noise growing along the fibre): every event found with its loss, and no value stored that no
// fibre gives. A connector whose top outlasted the pulse became a gain of about 5 dB and a fibre
// end on its fall with the backscatter going on behind it, or a gain of 24 dB with a short
// section on its top; a 2 km fibre measured over 240 km ended at its connector at 1.2 km.
TEST(AutoAccuracy, NoImpossibleValueOnMeasuredTraces) {
    const std::string measured = " rise=1 dbnoise=0.002,0.02";
    for (const std::string& d :
         {"pulse=1000 spacing=4 length=100 level=-10 noise=-52 front=-45 peakwidth=1.5 event=45,0.7,-41.5 end=80,-14 "
          "seed=104 lt=0.1 rt=-65 et=5" +
              measured,
          "pulse=1000 spacing=4 length=100 level=-10 noise=-52 front=-45 peakwidth=2 event=45,0.7,-41.5 end=80,-14 "
          "seed=104 lt=0.1 rt=-65 et=5" +
              measured,
          "pulse=2500 spacing=5.1 length=125 level=-6 noise=-50 front=-45 peakwidth=1.2 event=10,0.3 event=47,0.52,-48 "
          "event=70,0.2 end=118.3 seed=102 lt=0.02 rt=-65 et=5" +
              measured,
          "pulse=1000 spacing=20 length=240 level=-10 noise=-45 peakwidth=1.2 event=1.2,0.5,-45 end=2 seed=113 lt=0.1 "
          "rt=-65 et=5" +
              measured}) {
        SCOPED_TRACE(d);
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(Describe(d), trace));
        const std::vector<TFoundEvent> found = Analyse(trace);
        for (const std::string& v : ImpossibleValues(trace)) ADD_FAILURE() << v << "\n" << EventLines(found);
        const TKnownEvents known = DescribedEvents(Describe(d), trace.FxdParams->GetReflectanceThreshold());
        const TEventScore score = ScoreEvents(known, found, trace.FxdParams->GetLossThreshold());
        EXPECT_EQ(score.Missed, 0) << score.Missing << EventLines(found);
        EXPECT_TRUE(score.EndFound) << EventLines(found);
        for (double e : score.LossErrors) EXPECT_LE(std::fabs(e), 0.05) << EventLines(found);
    }
}

// Reflections that reach the top of the receiver's range are saturated ('2'), and their
// reflectance a lower limit: at the top of the scale (the simulator's -14 dB end reaches 0 dB),
// held at a top below it (other makers' receivers), and an end whose receiver recovers past the
// end of the trace, which is still the fibre's end ('2E', not out of range).
TEST(AutoAccuracy, SaturatedReflections) {
    ExpectAllFoundEach(
        {"pulse=100 spacing=10.16 length=25 level=-6.5 noise=-21 att=0.2 event=5,0.3 event=12,0.5,-45 end=20,-14",
         "pulse=100 spacing=1 length=12 level=-5 noise=-40 rise=1 top=-2.5 event=3,0.3,-25 event=6,0.2,-55 "
         "end=10,-14",
         "pulse=100 spacing=1 length=10.3 level=-10 noise=-45 rise=1 top=-2 end=10,-14 recovery=30,12",
         "pulse=30 spacing=0.5 length=6 level=-8 noise=-40 rise=1 event=1,0.4,-20 event=2,0.3,-40 end=4,-25"});
}

// A long pulse at a coarse spacing with a stored receiver bandwidth: the correction of the
// peak for sampling is about 0.09 dB in height there, and a low reflectance threshold lies at a
// height of about 0.09 dB. Added to the height of every step it made splices reflections just
// over the threshold; it now restores only the reflection's own power.
TEST(AutoAccuracy, SplicesStayNonReflectiveWithTheSamplingCorrection) {
    ExpectAllFoundEach(
        {"pulse=1000 spacing=10 length=120 level=-12 noise=-47 bandwidth=5000 event=13.7,0.3,-60 event=27.4,2,-50 "
         "event=41.1,0.3,-40 event=54.9,2 event=68.6,0.3 end=96,-14",
         "pulse=1000 spacing=20 length=160 level=-10 noise=-52 bandwidth=5000 event=18.3,2 event=36.6,0.3 "
         "event=54.9,2,-60 event=73.1,0.3,-50 event=91.4,2,-40 end=128,-14"});
}

// The sample traces of other makers, each analysed with the thresholds it stores (a file that
// stores no loss threshold with 0.1 dB): every reflective event, every loss beyond the loss
// threshold and the fibre end where the maker's stored key events put them (within two pulse
// lengths), the end coded 'E', each event of the class the maker gives it, nothing else, and no
// reflectance above 0 dB. Events the maker stored after its fibre end (ghosts of the end
// reflection in the noise) are no fibre events and are not counted.
TEST(AutoAccuracy, SampleTracesAgainstTheirMakersEvents) {
    VANTREL_REQUIRE_SAMPLES();
    struct TCase {
        const char* File;
        // Class characters of the maker's that the trace cannot show, and why.
        int UnseenClasses = 0;
    };
    const TCase cases[] = {
        {"demo_ab.sor"},
        // The loss 10.9 m after the connection at the end of the launch lead, within that
        // connection's recovery, and the end whose reflection is held at the top of the
        // receiver's range (at -1.8 dB, below the top of the scale): '2E'.
        {"example1-noyes-ofl280.sor"},
        // Stores a loss threshold of 0.02 dB: the steps within the trace's noise are none. Its
        // maker codes the end saturated ('2E'), but the trace's end peak is rounded and lies 26 dB
        // under the top of the scale: what saturated was the maker's receiver at another gain.
        {"example2-exfo-maxtester730c.sor", 1},
        // Stores a backscatter coefficient of -60 dB, which gave reflectances above 0 dB.
        {"example3-anritsu-accessmastermt9085.sor"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TSorData trace;
        {
            TSorFile f((SampleTraceDir() + "/" + c.File).c_str(), "rb");
            ASSERT_NO_THROW(trace.Read(&f));
            ASSERT_EQ(f.status, sfOk);
        }
        const TKnownEvents known = MakerEvents(trace);
        if (trace.FxdParams->LT == 0) trace.FxdParams->SetLossThreshold(0.1);
        const double lossThreshold = trace.FxdParams->GetLossThreshold();
        const std::vector<TFoundEvent> found = Analyse(trace);
        const TEventScore score = ScoreEvents(known, found, lossThreshold);
        EXPECT_EQ(score.Missed, 0) << score.Missing << EventLines(found);
        EXPECT_EQ(score.False, 0) << score.Missing << EventLines(found);
        EXPECT_EQ(score.Miscoded, c.UnseenClasses) << score.Missing << EventLines(found);
        EXPECT_TRUE(score.EndFound) << EventLines(found);
        EXPECT_TRUE(score.EndCodedE) << EventLines(found);
        for (const TFoundEvent& e : found) EXPECT_LE(e.Reflectance, 0.0) << EventLines(found);
    }
}

// A splice on fibre whose single points scatter by more than the fibre falls from one point to
// the next: the walk back over its fall stopped at the first point that lay lower than the one
// after it, so points of plain fibre before the fall counted as part of it and the splice was
// placed one to two points early (as on the simulator's measured traces at 5 m points).
TEST(AutoAccuracy, ASpliceIsPlacedWhereItsFallBegins) {
    const double spacingKm = 0.0050803;
    for (const char* noise : {"-20", "-22"})
        for (const char* seed : {"1", "2", "3", "4"}) {
            const std::string text = std::string("pulse=100 spacing=5.0803 length=25 level=-6 att=0.2 event=5,0.3 "
                                                 "event=12,0.5,-45 end=20,-30 lt=0.1 rt=-65 et=5 noise=") +
                                     noise + " seed=" + seed;
            SCOPED_TRACE(text);
            auto trace = GenerateTrace(text);
            const std::vector<TFoundEvent> found = Analyse(*trace);
            ASSERT_EQ(found.size(), 4u) << EventLines(found);
            // The last point of fibre before the splice, never one further back.
            EXPECT_GT(found[1].Km, 5 - spacingKm) << EventLines(found);
            EXPECT_LE(found[1].Km, 5) << EventLines(found);
            EXPECT_NEAR(found[1].Loss, 0.3, 0.01);
        }
}

// A reflection lies at the last point of fibre before its rise, never a point further back,
// wherever between two points it begins (a tenth to nine tenths of a point past one).
TEST(AutoAccuracy, AReflectionIsPlacedAtTheLastPointOfFibre) {
    for (const char* setting : {"pulse=100 spacing=2 length=24", "pulse=300 spacing=5 length=40"})
        for (double fraction : {0.1, 0.4, 0.6, 0.9}) {
            TSynthDescription d = Describe(std::string(setting) +
                                           " level=-10 noise=-50 seed=114 rise=1 "
                                           "peakwidth=1.2 dbnoise=0.002,0.02 end=20,-40 lt=0.1 rt=-65 et=5");
            TSorData grid;
            ASSERT_TRUE(BuildSynthTrace(d, grid));
            const double spacingKm = grid.PointToDistance(1) - grid.PointToDistance(0);
            const double km = grid.PointToDistance(int32_t(std::lround(7 / spacingKm))) + fraction * spacingKm;
            TSynthEvent connector;
            connector.Km = km;
            connector.Loss = 0.4;
            connector.Reflectance = -45;
            d.Events.push_back(connector);
            SCOPED_TRACE(FormatSynthDescription(d));
            TSorData trace;
            ASSERT_TRUE(BuildSynthTrace(d, trace));
            const std::vector<TFoundEvent> found = Analyse(trace);
            ASSERT_EQ(found.size(), 3u) << EventLines(found);
            EXPECT_LE(found[1].Km, km) << EventLines(found);
            EXPECT_GT(found[1].Km, km - spacingKm) << EventLines(found);
        }
}

// A pulse shorter than a point: a splice is one step from one point to the next, and the points
// behind it wander within their noise. It is placed at the last point before the step, not
// behind the points that wander.
TEST(AutoAccuracy, ASpliceIsPlacedBeforeItsStepWhenThePulseIsShorterThanAPoint) {
    for (const char* seed : {"110", "111", "112"}) {
        const std::string text = std::string("pulse=100 spacing=20 length=60 level=-10 noise=-50 event=10,0.5,-45 "
                                             "event=20,0.3 event=30,0.5 end=40,-14 rise=1 peakwidth=2.5 "
                                             "dbnoise=0.002,0.02 lt=0.1 rt=-65 et=5 seed=") +
                                 seed;
        SCOPED_TRACE(text);
        auto trace = GenerateTrace(text);
        const std::vector<TFoundEvent> found = Analyse(*trace);
        ASSERT_EQ(found.size(), 5u) << EventLines(found);
        for (size_t i : {size_t(2), size_t(3)}) {
            const double km = 10.0 * double(i);
            EXPECT_GT(found[i].Km, km - 0.02) << EventLines(found);
            EXPECT_LE(found[i].Km, km) << EventLines(found);
        }
    }
}

// A fibre end is placed at the last point of fibre before the trace falls away, not at the start
// of the window in which the search saw the fall (three points early with a pulse shorter than
// a point).
TEST(AutoAccuracy, AFibreEndIsPlacedAtTheLastPointOfFibre) {
    for (const char* text :
         {"pulse=30 spacing=10 length=30 level=-10 noise=-48 event=5,0.5,-45 event=10,0.3 end=20,-14 seed=111 rise=1 "
          "peakwidth=2.5 dbnoise=0.002,0.02 lt=0.1 rt=-65 et=5",
          "pulse=30 spacing=10 length=30 level=-10 noise=-48 event=5,0.5,-45 event=10,0.3 end=20 seed=111 rise=1 "
          "peakwidth=2.5 dbnoise=0.002,0.02 lt=0.1 rt=-65 et=5"}) {
        SCOPED_TRACE(text);
        const TSynthDescription d = Describe(text);
        TSorData trace;
        ASSERT_TRUE(BuildSynthTrace(d, trace));
        const std::vector<TFoundEvent> found = Analyse(trace);
        ASSERT_FALSE(found.empty());
        const double spacingKm = trace.PointToDistance(1) - trace.PointToDistance(0);
        EXPECT_LE(found.back().Km, d.EndKm) << EventLines(found);
        EXPECT_GT(found.back().Km, d.EndKm - spacingKm) << EventLines(found);
    }
}

// A receiver that holds the front reflection's top for two pulses: the search starts where the
// trace has fallen from that top, and its fall is no event of the fibre; a weaker front
// reflection (0.7 dB above the fibre) too.
TEST(AutoAccuracy, AFrontTopHeldLongerThanThePulseIsNoEvent) {
    for (const char* front : {"-45", "-55"})
        ExpectAllFound(std::string("pulse=1000 spacing=4 length=100 level=-10 noise=-52 peakwidth=2 "
                                   "event=45,0.7,-41.5 end=80,-14 seed=104 lt=0.1 rt=-65 et=5 rise=1 "
                                   "dbnoise=0.002,0.02 front=") +
                       front);
}

// An averaged trace scatters much less than its height above the noise floor gives: a splice of
// two and a half times the points' noise, above the loss threshold, stands out of two lines of
// one slope over the fibre on either side although no window of the search shows it.
TEST(AutoAccuracy, ASpliceOfAFewTimesThePointNoiseIsFoundBetweenLongFibre) {
    for (const char* floor : {"-22", "-40"})
        for (const char* seed : {"1", "2", "3"})
            ExpectAllFound(
                std::string("pulse=10 spacing=0.25 length=2.5 level=-10 noise=") + floor +
                " event=0.5,0.3 event=0.9,0.11 end=2,-14 dbnoise=0.045,0.045 lt=0.02 rt=-65 et=5 seed=" + seed);
}

// A weak reflection whose loss, larger than its height, follows it inside the pulse: the mean
// over the pulse after its rise barely stands above the fibre before it, and the rise was taken
// for a spike of the noise. 1 km before the end of a 118 km fibre at 2.5 us it became a gain
// placed 340 m early.
TEST(AutoAccuracy, AWeakReflectionFollowedByItsLossIsFound) {
    ExpectAllFound("pulse=2500 spacing=5.1 length=125 level=-20 noise=-52 front=-45 event=30,0.2 event=117,0.163,-60 "
                   "end=118,-14 seed=124 lt=0.02 rt=-65 et=5 rise=1 peakwidth=1.2 dbnoise=0.002,0.02");
}

// A weak connector (a reflection below the backscatter of a 7.7 us pulse) two kilometres
// behind a connector: the window after it lies on the reflection's slow fall and rises above
// the window before it only against the fibre's slope. Its rise was taken from the crossing
// before that window's first point, the section behind it started on the fall, and the fall
// became a false loss a pulse behind, leaving the connector a gain.
TEST(AutoAccuracy, AWeakReflectionAtALongPulseHasNoLossBehindIt) {
    const std::string common = "pulse=7671 spacing=19.448 points=2149 att=0.304 level=-7.93 noise=-35.73 "
                               "event=18.338693,0.703,-32.96 end=33.426003,-49.44 rise=1 edge=4400 "
                               "dbnoise=0.002,0.02 peakwidth=1.27 integrate=1 ";
    for (const char* weak : {"event=20.789864,0.354,-47.78 seed=11120", "event=20.789864,0.2,-50 seed=1",
                             "event=21.5,0.354,-47.78 seed=2", "event=21.5,0.2,-50 seed=11120"})
        ExpectAllFoundEach({(common + weak).c_str()});
}

// A launch without a front reflection: its backscatter builds up by 7 dB over the first pulse
// and then falls as fibre. Its top is no reflection's held by the receiver, and the search must
// not start behind the reflection a kilometre on. That weak reflection's loss falls within its
// pulse, and the receiver holds the top a fifth of a pulse longer, which then ends in a fall of
// 0.2 dB within a few points: that fall is no loss of its own (it took most of the reflection's
// loss, 0.074 dB of 0.366 dB left to it).
TEST(AutoAccuracy, ALaunchWithoutFrontReflectionKeepsTheEventsBehindIt) {
    const std::string description = "pulse=2500 spacing=5.1 length=60 level=-24.65 noise=-55 front=none buildup=1 "
                                    "event=1.01,0.366,-57.6 event=20,0.2 end=45,-14 seed=123 lt=0.02 rt=-65 et=5 "
                                    "rise=1 peakwidth=1.2 dbnoise=0.002,0.02";
    ExpectAllFound(description);
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace(Describe(description), trace));
    const std::vector<TFoundEvent> found = Analyse(trace);
    // The fibre's start, the reflection, the splice, the end.
    ASSERT_EQ(found.size(), 4u) << EventLines(found);
    EXPECT_NEAR(found[1].Km, 1.01, 0.01) << EventLines(found);
    EXPECT_NEAR(found[1].Loss, 0.366, 0.02) << EventLines(found);
    EXPECT_NEAR(found[2].Km, 20, 0.05) << EventLines(found);
}

// A launch without a front reflection tops out where its backscatter has built up and leaves
// that level only by the fibre's fall: no reflection held by the receiver. Taken for one, the
// search started where the trace had fallen 0.1 dB from the top, hundreds of metres in, past the
// gain or splice there; the fibre end was then stored 13-17 m late and coded 'O'.
TEST(AutoAccuracy, ALaunchWithoutFrontReflectionHoldsNoTop) {
    ExpectAllFoundEach({
        "pulse=103 spacing=0.482 points=1749 att=0.268 level=-11.29 noise=-28.04 front=none buildup=1 "
        "event=0.184562,-0.169 end=0.674247,-52.69 seed=15025",
        "pulse=135 spacing=1.315 points=864 att=0.299 level=-12.86 noise=-34.31 front=none buildup=1 "
        "event=0.200219,-0.199 end=0.871848,-55.76 rise=1 edge=1906 dbnoise=0.002,0.02 peakwidth=1.3 integrate=1 "
        "seed=15046",
        "pulse=65 spacing=1.338 points=837 att=0.317 level=-13.13 noise=-28.48 front=none buildup=1 "
        "event=0.165119,-0.259 end=0.85108,-55.97 seed=15158",
        "pulse=14 spacing=0.78 points=1060 att=0.276 level=-9.75 noise=-30.9 front=none buildup=1 "
        "event=0.016766,0.219 end=0.661063 rise=1 edge=754 dbnoise=0.002,0.02 peakwidth=1.21 integrate=1 seed=15132",
    });
}

// A launch without a front reflection and a gain behind its build-up, closer than the trace needs
// to settle: the gain raises the trace above the top where the backscatter built up, and the
// front's fall was measured from that higher point behind the gain, so the search started past
// it and the gain was lost. Pulses of 11-859 ns, with and without a receiver tail. A gain a pulse
// behind the top (131 and 578 ns) rose inside the pulse after it, and the top was looked for up
// on that rise.
TEST(AutoAccuracy, AGainBehindALaunchWithoutFrontReflectionIsFound) {
    ExpectAllFoundEach({
        "pulse=11 spacing=1.8 points=647 att=0.269 level=-13.76 noise=-38.96 front=none buildup=1 "
        "event=0.011558,-0.416 end=0.803436 rise=1 edge=1562 dbnoise=0.002,0.02 peakwidth=1.27 integrate=1 seed=15078",
        "pulse=54 spacing=1.139 points=635 att=0.24 level=-11.56 noise=-32.56 front=none buildup=1 "
        "event=0.016839,-0.326 end=0.494652,-57.84 seed=15011",
        "pulse=143 spacing=1.93 points=644 att=0.22 level=-11.6 noise=-30.42 front=none buildup=1 "
        "event=0.058787,-0.208 end=0.855805 rise=1 edge=1268 dbnoise=0.002,0.02 peakwidth=1.3 integrate=1 seed=15182",
        "pulse=437 spacing=10.24 points=812 att=0.187 level=-14.36 noise=-34.85 front=none buildup=1 "
        "event=0.212589,-0.159 end=6.257682 rise=1 edge=1859 dbnoise=0.002,0.02 peakwidth=1.44 integrate=1 seed=15059",
        "pulse=859 spacing=3.453 points=907 att=0.215 level=-15.5 noise=-43.42 front=none buildup=1 "
        "event=0.180694,-0.336 end=2.253398,-47.06 rise=1 edge=732 dbnoise=0.002,0.02 peakwidth=1.31 integrate=1 "
        "seed=15197",
        "pulse=578 spacing=4.497 points=843 att=0.267 level=-15.19 noise=-31.87 front=none buildup=1 "
        "event=0.123822,-0.235 end=2.890174,-53.98 seed=15111",
        "pulse=578 spacing=4.497 points=843 att=0.267 level=-15.19 noise=-31.87 front=none buildup=1 "
        "event=0.0990576,-0.235 end=2.890174,-53.98 seed=15414",
        "pulse=131 spacing=2.174 points=783 att=0.205 level=-9.13 noise=-28.46 front=none buildup=1 "
        "event=0.027107,-0.179 end=1.265527,-47.56 seed=15112",
    });
}

// A gain within the first window behind a launch without a front reflection: the window over
// which the front's peak was read still rose (the gain's rise, or the backscatter's top held for
// a few points before it), so its low lay before its peak, the level halfway down from that peak
// to it lay above all the fibre behind the gain, and the front's fall ran to the fibre's end: the
// search started past the end, the gain and the end were lost and the end's reflection stood as
// an event out of range. The low is read after the peak. Pulses of 11-372 ns, 0.29-5.5 m
// points, with and without a receiver tail.
TEST(AutoAccuracy, AGainInTheFirstWindowBehindALaunchWithoutFrontReflectionIsFound) {
    ExpectAllFoundEach({
        "pulse=11 spacing=0.753 points=1009 att=0.196 level=-13.2 noise=-27.8 front=none buildup=1 "
        "event=0.003165,-0.454 end=0.607782 rise=1 edge=3561 dbnoise=0.002,0.02 peakwidth=1.28 integrate=1 "
        "seed=3315178",
        "pulse=22 spacing=1.245 points=756 att=0.203 level=-13.18 noise=-33.9 front=none buildup=1 "
        "event=0.006047,-0.224 end=0.69194,-59.94 integrate=1 seed=315154",
        "pulse=22 spacing=1.245 points=756 att=0.203 level=-13.18 noise=-33.9 front=none buildup=1 "
        "event=0.009071,-0.296 end=0.69194,-59.94 integrate=1 seed=338911",
        "pulse=17 spacing=0.347 points=2161 att=0.317 level=-9.93 noise=-31.65 front=none buildup=1 "
        "event=0.003775,-0.283 end=0.599736,-57.05 seed=1015148",
        "pulse=51 spacing=1.519 points=691 att=0.215 level=-9.62 noise=-27.47 front=none buildup=1 "
        "event=0.011573,-0.228 end=0.745366 seed=1915028",
        "pulse=48 spacing=0.294 points=2157 att=0.317 level=-13.51 noise=-29.69 front=none buildup=1 "
        "event=0.012869,-0.243 end=0.507164 rise=1 edge=977 dbnoise=0.002,0.02 peakwidth=1.27 integrate=1 "
        "seed=5015017",
        "pulse=84 spacing=0.615 points=990 att=0.333 level=-12.72 noise=-31.47 front=none buildup=1 "
        "event=0.017639,-0.379 end=0.485639,-57.76 rise=1 edge=977 dbnoise=0.002,0.02 peakwidth=1.13 "
        "integrate=1 seed=715126",
        "pulse=168 spacing=0.466 points=1615 att=0.271 level=-14.57 noise=-38.05 front=none buildup=1 "
        "event=0.034601,-0.262 end=0.580733,-50.17 rise=1 edge=1905 dbnoise=0.002,0.02 peakwidth=1.14 "
        "integrate=1 seed=5315107",
        "pulse=372 spacing=5.544 points=624 att=0.215 level=-9.88 noise=-35.01 front=none buildup=1 "
        "event=0.081815,-0.463 end=2.349705 seed=3815137",
        "pulse=13 spacing=0.287 points=2154 att=0.346 level=-15.72 noise=-30.39 front=none buildup=1 "
        "event=0.004851,-0.335 end=0.494407,-57.99 rise=1 edge=2758 dbnoise=0.002,0.02 peakwidth=1.46 "
        "integrate=1 seed=815082",
        "pulse=157 spacing=0.868 points=827 att=0.285 level=-13.02 noise=-28.1 front=none buildup=1 "
        "event=0.032487,-0.435 end=0.544109,-51.32 seed=4115056",
    });
}

// A splice or a gain just past where the receiver's tail behind a strong front reflection has come
// down: the section from the search start to the event is that tail, falling faster than fibre as
// a whole, and pruning took it for an event's zone and merged the event away; where it did not,
// the line before the event leant with the tail. The tail comes down onto the fibre in the
// section's last half, which falls as fibre does: the event is its own, and the line before it
// is read over that half. Launch traces at 13-913 ns and 0.59-8.3 m points, and neighbours of
// them (other gaps, losses and seeds).
TEST(AutoAccuracy, AnEventWhereTheFrontsTailHasComeDownIsItsOwnEvent) {
    ExpectFamilyTracesRight("launch", {{2, 39},
                                       {11, 143},
                                       {15, 13},
                                       {18, 9},
                                       {31, 159},
                                       {38, 30},
                                       {43, 26},
                                       {47, 170},
                                       {56, 128},
                                       {6, 106},
                                       {18, 91},
                                       {5, 166},
                                       {7, 172}});
    ExpectAllFoundEach({
        "pulse=389 spacing=0.591 points=2543 att=0.333 level=-13.6 noise=-35.31 front=-51.81 "
        "event=0.179332,0.765 end=1.105397,-52.86 rise=1 edge=4039 dbnoise=0.002,0.02 peakwidth=1.5 "
        "recovery=168.9,1.2 integrate=1 seed=515167",
        "pulse=913 spacing=4.625 points=929 att=0.189 level=-11.26 noise=-34.53 front=-48.03 "
        "event=0.434605,0.251 end=3.362402,-50.48 rise=1 edge=1280 dbnoise=0.002,0.02 peakwidth=1.22 "
        "recovery=60.9,0.93 integrate=1 seed=715173",
        "pulse=750 spacing=1.923 points=1983 att=0.197 level=-13.47 noise=-29.43 front=-38.33 "
        "event=0.450616,0.53 end=3.047039,-41.18 rise=1 edge=2149 dbnoise=0.002,0.02 peakwidth=1.48 "
        "recovery=94.2,2.6 integrate=1 seed=1815092",
        "pulse=379 spacing=0.294 points=6567 att=0.209 level=-10.85 noise=-33.28 front=-48.69 "
        "event=0.156387,0.638 end=1.543489,-49.71 rise=1 edge=1881 dbnoise=0.002,0.02 peakwidth=1.03 "
        "recovery=178,2.34 integrate=1 seed=3317082",
        "pulse=17 spacing=0.323 points=2296 att=0.202 level=-9.29 noise=-26.96 front=-38.64 "
        "event=0.110899,-0.345 end=0.593276 rise=1 edge=933 dbnoise=0.002,0.02 peakwidth=1.35 "
        "recovery=180.9,8.09 integrate=1 seed=1915192",
        "pulse=109 spacing=2.737 points=722 att=0.22 level=-11.46 noise=-28.84 front=-36.75 "
        "event=0.133651,-0.432 end=1.427047 rise=1 edge=3513 dbnoise=0.002,0.02 peakwidth=1.4 "
        "recovery=265.1,4.29 integrate=1 seed=3115160",
    });
}

// A splice or a gain a few hundred metres behind a strong front reflection whose receiver recovers
// slowly: the first section is that recovery up to where it has come down, and a line over all of
// it leant with it, so the event stored up to 0.35 dB more gain or loss than its own (-0.751 dB for
// -0.410). The whole section falls faster than its last half beyond the noise of its points: the
// line before the event is read over that half. Launch traces at 13-790 ns, 0.28-14.6 m points.
TEST(AutoAccuracy, TheFirstEventsLineIsReadWhereTheFrontsTailHasComeDown) {
    ExpectFamilyTracesRight("launch", {{6, 198},
                                       {8, 29},
                                       {10, 171},
                                       {12, 11},
                                       {14, 113},
                                       {16, 151},
                                       {19, 19},
                                       {20, 194},
                                       {31, 172},
                                       {31, 176},
                                       {32, 144},
                                       {35, 20},
                                       {36, 101},
                                       {50, 115},
                                       {54, 112},
                                       {55, 133}});
}

// A launch without a front reflection whose trace holds the top its backscatter built up to,
// then falls by a splice closer than the trace needs to be seen to settle: the front's fall was
// walked from that top down through the splice's own ramp, the search started behind it, and the
// splice was lost. Pulses of 17 and 747 ns, with and without a receiver tail.
TEST(AutoAccuracy, ASpliceBehindTheBuiltUpTopOfALaunchIsFound) {
    ExpectAllFoundEach({
        "pulse=747 spacing=2.616 points=1329 att=0.341 level=-15.74 noise=-39.23 lt=0.1 rt=-65 et=5 front=none "
        "buildup=1 event=0.153803,0.444 end=2.713951,-57.94 seed=15027",
        "pulse=747 spacing=2.616 points=1329 att=0.341 level=-15.74 noise=-39.23 lt=0.1 rt=-65 et=5 front=none "
        "buildup=1 event=0.123042,0.444 end=2.713951,-57.94 seed=15229",
        "pulse=17 spacing=0.476 points=1716 att=0.277 level=-15.82 noise=-36.43 lt=0.1 rt=-65 et=5 front=none "
        "buildup=1 event=0.011161,0.346 end=0.653101 rise=1 edge=4204 dbnoise=0.002,0.02 peakwidth=1.17 integrate=1 "
        "seed=15121",
    });
}

// A front reflection at a pulse of about two points: its top holds for two points, like the top
// a launch's backscatter builds up to, but the trace falls from it by far more than any event
// behind the launch. Taken for a built-up top, the search started on it and the second look cut
// the fibre at its fall: the end was stored at the launch.
TEST(AutoAccuracy, AShortFrontReflectionsTopIsNoBuiltUpTop) {
    ExpectAllFoundEach({
        "pulse=16 spacing=0.778 points=1156 att=0.255 level=-14.32 noise=-40.63 lt=0.1 rt=-65 et=5 end=0.718986 "
        "seed=13151",
        "pulse=230 spacing=10.987 points=694 att=0.252 level=-11 noise=-36.4 lt=0.1 rt=-65 et=5 end=5.424463 "
        "seed=13163",
    });
}

// A splice a few points behind the search start, behind a front reflection, at pulses of less
// than a point on integrating points: the trace holds still over the first points of the first
// section and then falls by the splice. The second look took that fall for a receiver's tail,
// which falls fastest where it begins, started the section where it had settled, and the splice
// was lost. With and without a receiver's tail and its slow recovery.
TEST(AutoAccuracy, AStepAfterStillPointsAtASectionStartIsNoTail) {
    ExpectAllFoundEach({
        "pulse=42 spacing=4.792 points=767 att=0.307 level=-15.84 noise=-44.85 lt=0.1 rt=-65 et=5 front=-47.57 "
        "event=0.083338,0.682 end=2.714575,-56.59 integrate=1 seed=15030",
        "pulse=42 spacing=4.792 points=767 att=0.307 level=-15.84 noise=-44.85 lt=0.1 rt=-65 et=5 front=-47.57 "
        "event=0.083338,0.682 end=2.714575,-56.59 integrate=1 seed=15232",
        "pulse=27 spacing=6.966 points=791 att=0.269 level=-11.14 noise=-29.09 lt=0.1 rt=-65 et=5 front=-49.86 "
        "event=0.104637,0.19 end=4.116733 rise=1 edge=3085 dbnoise=0.002,0.02 peakwidth=1.05 recovery=429.5,4.58 "
        "integrate=1 seed=15114",
    });
}

// Three events a few pulses apart (10 to 250 ns, pulses of a fifth of a point to three points,
// with and without a receiver's tail): between the ramp of one and the start of the next the
// trace holds still for no more than the pulse's width, and the settle means, which reach across
// onto the next ramp, settle only behind the last. The second look took the start of the section
// behind the first for a receiver's tail and began it there: the first event stored all three
// (1.417 dB for a connector of 0.394 dB, a weak connector of 0.304 and a splice of 0.719). Points
// held over the pulse's width are fibre. Triples from seed sets outside those the analysis is
// mended on.
TEST(AutoAccuracy, EventsAPulseOfFibreApartAreNoReceiversTail) {
    ExpectFamilyTracesRight("triples", {{38, 128},
                                        {56, 162},
                                        {45, 31},
                                        {58, 198},
                                        {60, 186},
                                        {41, 57},
                                        {36, 31},
                                        {45, 171},
                                        {35, 63},
                                        {54, 124},
                                        {59, 54},
                                        {55, 2},
                                        {36, 138},
                                        {45, 86}});
}

// A second event a few pulses behind the first and the third a few pulses further (12 to 714 ns,
// 0.25 to 15 m points): the section between the first and the third is too short for the reach of
// the look close behind its start (a window and a pulse, the means behind, a window of fibre
// before the event that ends it), the section search's windows do not fit it either, and the
// second event was never looked for: its step went into a line falling at 11.6 dB/km, the first
// splice stored 0.228 dB for 0.461 and the third 0.371 for 0.584, the second (0.569 dB) lost. The
// look searches such a section as far as it holds the means and the window, and takes a step
// there behind points that hold on the fibre from the start. Triples from seed sets outside
// those the analysis is mended on.
TEST(AutoAccuracy, ASectionShorterThanTheLookBehindItsStartIsSearchedAsFarAsItReaches) {
    ExpectFamilyTracesRight("triples", {{31, 153},
                                        {34, 96},
                                        {36, 151},
                                        {38, 37},
                                        {40, 54},
                                        {40, 178},
                                        {46, 78},
                                        {46, 123},
                                        {49, 195},
                                        {54, 107},
                                        {57, 107},
                                        {57, 148},
                                        {59, 0},
                                        {59, 68}});
}

// A front reflection at 7-8 us that does not fill the receiver's scale: its top lasts a third
// longer than the pulse and falls along with the backscatter under it, faster than a flat held
// top, so the search started on it and took its fall a kilometre in for a loss of about 1 dB.
TEST(AutoAccuracy, ALongFrontTopFallingWithTheFibreIsNoEvent) {
    ExpectAllFoundEach({
        "pulse=8140 spacing=12.214 points=3385 att=0.259 level=-11.07 noise=-37.24 event=17.126218,0.721 "
        "event=19.13869,0.469,-49.22 end=33.024341,-43.71 rise=1 edge=1590 dbnoise=0.002,0.02 peakwidth=1.33 "
        "integrate=1 seed=11102",
        "pulse=7430 spacing=6.081 points=6402 att=0.336 level=-10.84 noise=-41.35 event=14.915941,0.359 "
        "event=16.630931,-0.381 end=31.142811,-48.23 rise=1 edge=1537 dbnoise=0.002,0.02 peakwidth=1.21 "
        "integrate=1 seed=11159",
    });
}

// A front reflection at 10 us held by the receiver for a third to three fifths of a pulse longer,
// its top falling more slowly than the fibre: the bound the top may fall by (twice the fibre)
// had come down over that kilometre and more to the fibre behind the receiver's fall, which was
// no longer seen, and the fall became a loss of 0.8 dB the fibre does not have.
TEST(AutoAccuracy, AFrontTopHeldOverAKilometreIsNoEvent) {
    for (const char* peakWidth : {"1.29", "1.6"})
        ExpectAllFound(std::string("pulse=10000 spacing=10.158 points=5200 att=0.195 level=-12 noise=-38 front=-45 "
                                   "event=22.433436,0.703 event=24.7441,0.48 end=46.427255,-35 rise=1 "
                                   "dbnoise=0.002,0.02 integrate=1 seed=1 lt=0.1 rt=-65 et=5 peakwidth=") +
                       peakWidth);
}

// A splice a few points behind a front reflection at pulses of a point or two: the front's fall
// ends and the trace holds still over one point before the splice's ramp begins, where two still
// points were asked for, so the search started behind the splice and it was lost. A fall eases
// off and does not fall faster again: one still point followed by a ramp over a pulse, behind
// which the trace holds as fibre does (where a receiver's recovery would go on falling), is the
// fibre before an event.
TEST(AutoAccuracy, ASpliceOnePointOfFibreBehindTheFrontsFallIsFound) {
    // (The generated cases' judge lets an event inside what is left of the front reflection be
    // found or not: the splice is checked here, within two points of its place.)
    struct TCase {
        const char* Description;
        double Km, Loss, SpacingM;
    };
    const TCase cases[] = {
        {"pulse=184 spacing=14.62 points=771 att=0.227 level=-10.36 noise=-31.24 front=-43.67 "
         "event=0.061119,0.688 end=8.333743,-58.14 integrate=1 seed=115110",
         0.061119, 0.688, 14.62},
        {"pulse=11 spacing=2.891 points=779 att=0.243 level=-15.3 noise=-39.24 front=-50.12 "
         "event=0.013112,0.287 end=1.672561 integrate=1 seed=115125",
         0.013112, 0.287, 2.891},
        {"pulse=36 spacing=7.064 points=723 att=0.195 level=-9.42 noise=-33.63 front=-45.18 "
         "event=0.02765,0.274 end=3.690126,-56.83 integrate=1 seed=1015102",
         0.02765, 0.274, 7.064},
        {"pulse=34 spacing=4.985 points=658 att=0.218 level=-14.02 noise=-43.96 front=-35.78 "
         "event=0.043927,0.737 end=2.279301 rise=1 edge=1008 dbnoise=0.002,0.02 peakwidth=1.2 integrate=1 seed=1015035",
         0.043927, 0.737, 4.985},
        {"pulse=145 spacing=11.733 points=680 att=0.192 level=-11.08 noise=-41.15 front=-45.74 "
         "event=0.04775,0.789 end=5.630619,-52.06 integrate=1 seed=1015083",
         0.04775, 0.789, 11.733},
        {"pulse=37 spacing=4.56 points=1164 att=0.311 level=-15.05 noise=-40.11 front=-35.32 "
         "event=0.021075,0.795 end=4.6275 integrate=1 seed=5034",
         0.021075, 0.795, 4.56},
        {"pulse=21 spacing=1.25 points=4620 att=0.324 level=-13.82 noise=-36.62 front=-40.35 "
         "event=0.011025,0.681 end=5.5882 integrate=1 seed=5067",
         0.011025, 0.681, 1.25},
        {"pulse=15 spacing=4.56 points=1458 att=0.252 level=-15.51 noise=-38.31 front=-37.36 "
         "event=0.019726,0.261 end=5.9660 integrate=1 seed=5071",
         0.019726, 0.261, 4.56},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Description);
        ExpectAllFound(std::string(c.Description) + " lt=0.1 rt=-65 et=5");
        const std::vector<TFoundEvent> found = AnalyseDescribed(std::string(c.Description) + " lt=0.1 rt=-65 et=5");
        const auto splice = std::find_if(found.begin(), found.end(), [&c](const TFoundEvent& e) {
            return e.Km > 0 && std::fabs(e.Km - c.Km) <= 2 * c.SpacingM / 1000;
        });
        if (splice == found.end()) {
            ADD_FAILURE() << "the splice is lost" << EventLines(found);
            continue;
        }
        EXPECT_NEAR(splice->Loss, c.Loss, 0.05) << EventLines(found);
    }
}

// A weak front reflection at a short pulse, widened by the receiver: its top lies half a pulse and
// more behind the rising edge, below the top of the scale, and falls by less than the end
// threshold over the next pulse, as a top the backscatter built up to does. One point held still
// from it was taken for fibre, the search started on the reflection's top, and the first
// section's line stood on the reflection's fall: the splice behind it was lost, and so was a
// reflective end's recovery read as fibre behind the front. A built-up top now holds still as
// the end of a fall does (two still points, or one that the trace rises or ramps down from and
// then holds), so a reflection's top, which falls on from there, is passed.
TEST(AutoAccuracy, AWeakFrontReflectionsTopIsNoFibre) {
    ExpectAllFoundEach({
        "pulse=14 spacing=0.363 points=3146 att=0.31 level=-12.55 noise=-35.87 event=0.396144,0.336 "
        "event=0.562249,-0.365 end=0.913544 rise=1 edge=960 dbnoise=0.002,0.02 peakwidth=1.41 integrate=1 seed=711104",
        "pulse=12 spacing=0.363 points=3146 att=0.31 level=-12.55 noise=-35.87 front=-44.7 event=0.432924,0.41 "
        "event=0.624581,-0.242 end=0.913544 rise=1 edge=960 dbnoise=0.002,0.02 peakwidth=1.33 integrate=1 seed=711074",
        "pulse=12 spacing=0.363 points=3146 att=0.31 level=-12.55 noise=-35.87 front=-44.9 event=0.329071,0.441 "
        "event=0.524457,-0.344 end=0.913544 rise=1 edge=960 dbnoise=0.002,0.02 peakwidth=1.33 integrate=1 seed=711090",
        "pulse=12 spacing=0.363 points=3146 att=0.31 level=-12.55 noise=-35.87 front=-45.6 event=0.428117,0.454 "
        "event=0.584985,-0.334 end=0.913544 rise=1 edge=960 dbnoise=0.002,0.02 peakwidth=1.33 integrate=1 seed=711096",
        "pulse=12 spacing=0.363 points=3146 att=0.31 level=-12.55 noise=-35.87 front=-44.2 event=0.365012,0.297 "
        "event=0.471251,0.31 end=0.913544 rise=1 edge=960 dbnoise=0.002,0.02 peakwidth=1.33 integrate=1 seed=711133",
        "pulse=12 spacing=0.366 points=3060 att=0.237 level=-14.46 noise=-42.47 front=-42.0 event=0.332155,0.291 "
        "event=0.488603,0.258 end=0.861695 rise=1 edge=944 dbnoise=0.002,0.02 peakwidth=1.34 integrate=1 seed=7500072",
        "pulse=210 spacing=7.697 points=634 att=0.247 level=-9.21 noise=-27.7 front=-49.79 event=0.061922,0.327 "
        "end=3.337056,-49.8 rise=1 edge=3140 dbnoise=0.002,0.02 peakwidth=1.07 integrate=1 seed=715142",
        "pulse=258 spacing=11.797 points=803 att=0.306 level=-9.26 noise=-35.3 front=-54.69 event=0.122694,0.248 "
        "end=7.10812,-50.96 rise=1 edge=3659 dbnoise=0.002,0.02 peakwidth=1.34 recovery=390.9,1.26 integrate=1 "
        "seed=415130",
        "pulse=38 spacing=2.03 points=768 att=0.299 level=-14.28 noise=-38.43 end=1.151055,-52.47 rise=1 edge=3952 "
        "dbnoise=0.002,0.02 peakwidth=1.2 recovery=68.6,3.02 integrate=1 seed=213032",
        "pulse=10 spacing=0.801 points=1501 att=0.239 level=-12.88 noise=-34.11 end=0.961242,-58.97 rise=1 "
        "edge=1580 dbnoise=0.002,0.02 peakwidth=1.06 recovery=95,2.36 integrate=1 seed=1913038",
    });
}

// A gain or a splice whose ramp begins a few points behind the front reflection's fall, inside
// the launch's pulse: the search's windows need a pulse and a window of fibre before a step and
// found none. At 500 ns the pulse is 51 m of fibre, and a -0.11 or -0.13 dB gain 76.5 m in rises
// over the 51 m after that, 10-25 m behind the fall: a line with a ramp of one pulse fitted over
// the first points shows it at fine point spacings (the generated cases' judge lets an event
// inside what is left of the front reflection be found or not, so the gain is checked here).
// At 5.1 m points one point of fibre lies between the front's fall and the gain's rise: the
// search started where the trace had settled behind the gain.
TEST(AutoAccuracy, AnEventInsideTheLaunchPulseIsFoundOnItsRamp) {
    for (const char* spacing : {"0.51", "1.02", "5.1"})
        for (const char* gain : {"-0.11", "-0.13"}) {
            const std::string description =
                std::string("pulse=500 length=30 level=-10 noise=-40 front=-45 event=0.0765,") + gain +
                " end=20,-45 rise=1 peakwidth=1.2 dbnoise=0.002,0.02 seed=7 lt=0.05 rt=-65 et=5 spacing=" + spacing;
            SCOPED_TRACE(description);
            const std::vector<TFoundEvent> found = AnalyseDescribed(description);
            // The fibre's start, the gain, the end.
            EXPECT_EQ(found.size(), 3u) << EventLines(found);
            if (found.size() != 3u) continue;
            EXPECT_NEAR(found[1].Km, 0.0765, 0.005) << EventLines(found);
            EXPECT_NEAR(found[1].Loss, std::stod(gain), 0.05) << EventLines(found);
            EXPECT_NEAR(found[2].Km, 20, 0.01) << EventLines(found);
        }
    ExpectAllFoundEach({
        "pulse=228 spacing=0.463 points=2201 att=0.235 level=-10.16 noise=-39.81 front=-47.52 event=0.097858,-0.194 "
        "end=0.785907,-55.36 seed=15034",
        "pulse=391 spacing=0.88 points=1664 att=0.306 level=-13.97 noise=-39.18 front=-52.59 event=0.082887,0.684 "
        "end=1.065117 seed=15070",
        "pulse=751 spacing=1.121 points=2642 att=0.295 level=-11.16 noise=-39.31 front=-42.37 event=0.191879,0.58 "
        "end=2.194646 rise=1 edge=1808 dbnoise=0.002,0.02 peakwidth=1.32 integrate=1 seed=15166",
    });
}

// A gain or a splice a few points behind the front reflection's fall, closer than the trace needs
// to be seen to settle (two means of three points or more): the start was placed where the trace
// had settled behind the event, and a first section starting on the event's fall was taken for
// a tail. Each trace holds the fibre's start, the event within a pulse and three points with its
// loss within 0.05 dB, and the end; at 17-19 m points the event lies 5-7 points in.
// At 4.5 m points and pulses of 12-100 ns the first section starts between two points, and the
// scatter that an event of 0.2-0.3 dB at its end must stand out of was read from the point before
// that start, still on the front's fall: the event came out within it and was merged.
// On points that hold the mean light of their sample the event's fall spreads over a pulse and a
// point and begins between two points: a ramp of one pulse begun on a point scattered about the
// points by more than their noise, and a -0.49 dB gain behind a launch without a front reflection
// (37 ns, 9.9 m points) was lost, a 0.79 dB splice (651 ns, 14.5 m points) found 24 m late with
// a loss 0.06 dB low.
TEST(AutoAccuracy, AnEventJustBehindTheFrontFallIsFound) {
    struct TCase {
        const char* Description;
        double Km, Loss;
    };
    const TCase cases[] = {
        {"pulse=300 spacing=17.116 points=802 att=0.258 level=-10.17 noise=-34.63 front=-42.53 "
         "event=0.113924,-0.309 end=10.301683,-52.98 integrate=1 seed=15005",
         0.113924, -0.309},
        {"pulse=121 spacing=15.931 points=806 att=0.325 level=-11.06 noise=-34 front=-54.35 event=0.227525,-0.212 "
         "end=9.650321 rise=1 edge=3899 dbnoise=0.002,0.02 peakwidth=1.26 recovery=74.9,1.38 integrate=1 seed=15012",
         0.227525, -0.212},
        {"pulse=428 spacing=19.213 points=676 att=0.354 level=-10.34 noise=-27.48 front=-40.2 event=0.131155,0.354 "
         "end=9.139631 rise=1 edge=4542 dbnoise=0.002,0.02 peakwidth=1.39 integrate=1 seed=15085",
         0.131155, 0.354},
        {"pulse=70 spacing=2.133 points=707 att=0.258 level=-12.24 noise=-28.64 front=-38.39 event=0.020904,-0.476 "
         "end=1.080813 seed=15109",
         0.020904, -0.476},
        {"pulse=19 spacing=7.627 points=704 att=0.3 level=-12.26 noise=-36.94 front=-44.48 event=0.057653,0.689 "
         "end=3.83811,-54.17 rise=1 edge=980 dbnoise=0.002,0.02 peakwidth=1.38 integrate=1 seed=15163",
         0.057653, 0.689},
        {"pulse=41 spacing=3.667 points=650 att=0.197 level=-10.7 noise=-28.86 front=-52.09 event=0.039931,0.649 "
         "end=1.646886 rise=1 edge=1184 dbnoise=0.002,0.02 peakwidth=1.49 integrate=1 seed=15172",
         0.039931, 0.649},
        {"pulse=12 spacing=4.467 points=643 att=0.181 level=-9.18 noise=-35.41 front=-39.43 event=0.038529,-0.195 "
         "end=1.975182 integrate=1 seed=15143",
         0.038529, -0.195},
        {"pulse=12 spacing=4.467 points=643 att=0.181 level=-9.18 noise=-35.41 front=-50 event=0.038529,0.3 "
         "end=1.975182 integrate=1 seed=2",
         0.038529, 0.3},
        {"pulse=40 spacing=4.467 points=643 att=0.181 level=-9.18 noise=-35.41 front=-50 event=0.038529,-0.195 "
         "end=1.975182 integrate=1 seed=3",
         0.038529, -0.195},
        {"pulse=100 spacing=4.467 points=643 att=0.181 level=-9.18 noise=-35.41 front=-39.43 event=0.038529,-0.195 "
         "end=1.975182 integrate=1 seed=1",
         0.038529, -0.195},
        {"pulse=37 spacing=9.851 points=736 att=0.275 level=-11.32 noise=-40.78 front=none buildup=1 "
         "event=0.07469,-0.487 end=5.277948,-56.56 integrate=1 seed=15191",
         0.07469, -0.487},
        {"pulse=37 spacing=9.851 points=736 att=0.275 level=-11.32 noise=-40.78 front=none buildup=1 "
         "event=0.126973,-0.487 end=5.277948,-56.56 integrate=1 seed=15494",
         0.126973, -0.487},
        {"pulse=651 spacing=14.515 points=664 att=0.326 level=-15.65 noise=-43.82 front=-50.88 event=0.135868,0.786 "
         "end=6.727485 seed=15174",
         0.135868, 0.786},
        // A fall that ends two points before the search start, where the event's ramp begins (the
        // receiver's recovery up to it, a gain a few points behind a short front reflection): the
        // stretch up to the start is too short for the two settle means, and the fit behind the
        // launch has exactly its two points of fibre before the ramp.
        {"pulse=69 spacing=15.179 points=759 att=0.315 level=-10.85 noise=-33.5 front=-45.67 event=0.206808,0.201 "
         "end=8.471931 rise=1 edge=1686 dbnoise=0.002,0.02 peakwidth=1.23 recovery=92.1,5.85 integrate=1 seed=15126",
         0.206808, 0.201},
        {"pulse=69 spacing=15.179 points=759 att=0.315 level=-10.85 noise=-33.5 front=-45.67 event=0.23,0.201 "
         "end=8.471931 rise=1 edge=1686 dbnoise=0.002,0.02 peakwidth=1.23 recovery=92.1,5.85 integrate=1 seed=4",
         0.23, 0.201},
        {"pulse=32 spacing=15.393 points=735 att=0.345 level=-13.12 noise=-31.29 front=-46.1 event=0.051865,-0.265 "
         "end=8.231199 integrate=1 seed=15042",
         0.051865, -0.265},
        {"pulse=20 spacing=15.393 points=735 att=0.345 level=-13.12 noise=-31.29 front=-46.1 event=0.06,-0.265 "
         "end=8.231199 integrate=1 seed=3",
         0.06, -0.265},
        // One still point between the fall and a gain's rise, too few for the trace to be seen
        // to hold still over two: a fall and its tail never rise, so the rise behind that point
        // shows the fall has ended.
        {"pulse=15 spacing=3.431 points=814 att=0.241 level=-10.86 noise=-28.22 front=-41 event=0.01714,-0.297 "
         "end=2.10436 integrate=1 seed=15200",
         0.01714, -0.297},
        {"pulse=15 spacing=3.431 points=814 att=0.241 level=-10.86 noise=-28.22 front=-41 event=0.02,-0.15 "
         "end=2.10436 integrate=1 seed=4",
         0.02, -0.15},
        // A splice a point behind the top a launch without a front reflection built up to: no
        // fall and no tail lie behind that top, and one point the trace holds still from it is
        // fibre enough; the first section starts on it, not on the point before (its distance
        // read back a hair short of it).
        {"pulse=254 spacing=12.016 points=721 att=0.301 level=-12.58 noise=-32.02 front=none buildup=1 "
         "event=0.058142,0.472 end=6.252167,-59.98 seed=15007",
         0.058142, 0.472},
        {"pulse=254 spacing=10 points=721 att=0.301 level=-12.58 noise=-32.02 front=none buildup=1 "
         "event=0.065,0.2 end=6.252167,-59.98 seed=3",
         0.065, 0.2},
        // The fit behind the launch finds a gain past the last point of the front's fall (500 ns
        // at 4 m points); the section before it began on that point, fell far faster than fibre
        // and was merged away: it starts where the fit began.
        {"pulse=500 length=30 level=-10 noise=-40 front=-45 event=0.0765,-0.12 end=20,-45 rise=1 peakwidth=1.2 "
         "dbnoise=0.002,0.02 seed=7 spacing=4",
         0.0765, -0.12},
        // A gain a pulse behind the built-up top: the top is the last point the trace rises
        // above within the next half pulse; read over a whole pulse, the gain's rise was taken
        // for the build-up's and the top placed on the gain's.
        {"pulse=26 spacing=2.774 points=682 att=0.229 level=-12.66 noise=-38.92 front=none buildup=1 "
         "event=0.010412,-0.164 end=1.336336 rise=1 edge=2071 dbnoise=0.002,0.02 peakwidth=1.44 integrate=1 seed=15120",
         0.010412, -0.164},
        {"pulse=254 spacing=10 points=721 att=0.301 level=-12.58 noise=-32.02 front=none buildup=1 "
         "event=0.058,-0.3 end=6.252167,-59.98 seed=2",
         0.058, -0.3},
        // A gain three points behind the built-up top at 18 m points: the four points of fibre
        // before it hold no slope that stands out of their noise.
        {"pulse=108 spacing=18.169 points=652 att=0.296 level=-14.93 noise=-30.88 front=none buildup=1 "
         "event=0.078354,-0.247 end=8.198932 integrate=1 seed=15139",
         0.078354, -0.247},
    };
    for (const TCase& c : cases) {
        const std::string description = std::string(c.Description) + " lt=0.1 rt=-65 et=5";
        SCOPED_TRACE(description);
        const TSynthDescription d = Describe(description);
        const std::vector<TFoundEvent> found = AnalyseDescribed(description);
        EXPECT_EQ(found.size(), 3u) << EventLines(found);
        if (found.size() != 3u) continue;
        const double tolerance = SynthPulseKm(d, c.Km) + 3 * d.EffectiveSegments().front().SpacingM * 0.001;
        EXPECT_NEAR(found[1].Km, c.Km, tolerance) << EventLines(found);
        EXPECT_NEAR(found[1].Loss, c.Loss, 0.05) << EventLines(found);
        EXPECT_TRUE(found[2].IsEnd()) << EventLines(found);
    }
}

// A section too short for its slope to stand out of the noise of its points is no flat stretch:
// the few points between the launch's build-up and a gain close behind it (as between a splice
// and a gain a few metres on: AGainAFewPointsBehindASpliceIsNotMergedForItsFlatFibre) read a slope
// below 0.1 dB/km by their noise alone, and the gain at its end was merged as the end of a section that cannot be fibre (the slope of a line over four
// points deviates by far more than the noise of their mean: AnEventJustBehindTheFrontFallIsFound
// holds a gain 78 m behind a launch at 18 m points, whose four points before it read -0.1 dB/km).
TEST(AutoAccuracy, AGainAtTheEndOfAShortSectionIsNoFlatSectionsEnd) {
    ExpectEventsWithTheirLosses({
        // 14 ns at 2.8 m points: the gain 18.9 m and 12 m behind a launch without a front
        // reflection, six and four points past its build-up.
        "pulse=14 spacing=2.841 points=709 att=0.242 level=-11.69 noise=-30.63 front=none buildup=1 "
        "event=0.018888,-0.211 end=1.445853 rise=1 edge=2047 dbnoise=0.002,0.02 peakwidth=1.24 integrate=1 seed=15063",
        "pulse=14 spacing=2.841 points=709 att=0.242 level=-11.69 noise=-30.63 front=none buildup=1 "
        "event=0.012,-0.211 end=1.445853 rise=1 edge=2047 dbnoise=0.002,0.02 peakwidth=1.24 integrate=1 seed=2",
    });
}

// Fibre whose own backscatter wanders by 0.015 dB from one 100 m to the next holds no event: at
// a loss threshold of 0.02 dB, steps just over it that stand within that variation are none,
// also where the look close behind a section's start measures them over a pulse (it found
// steps of 0.02 to 0.04 dB on the wandering fibre of seeds 162 and 163). The wander falls too
// slowly for means within a quarter of the pulse to show an edge: the walk back over a fall on
// such means moved the steps it found by up to seven points along the wander, and two of them
// (0.005 dB at 5.87 km, 0.036 dB at 6.12 km) were left standing when the rest merged (seed 197).
// The second look's own windows found such steps all along the fibre, and some outlasted the
// pruning (seed 151: eight of 0.022 to 0.036 dB between 16.8 and 26.3 km).
// Judged across two pulses, the wander near the fibre's start (where little fibre lies before a
// step to measure the variation on) is still no event (pulse 500 ns seed 120, 1 us seed 103).
TEST(AutoAccuracy, AFibreWhoseBackscatterWandersHasNoEvent) {
    const std::pair<const char*, const char*> pulseSeeds[] = {
        {"500", "140"}, {"500", "150"}, {"500", "151"}, {"500", "152"}, {"500", "158"}, {"500", "162"},
        {"500", "163"}, {"500", "183"}, {"500", "197"}, {"500", "210"}, {"500", "120"}, {"1000", "103"}};
    for (const auto& [pulse, seed] : pulseSeeds)
        ExpectAllFound(std::string("pulse=") + pulse +
                       " spacing=2.55 length=70 level=-10 noise=-50 front=-45 end=60,-40 "
                       "wander=0.015,0.1 lt=0.02 rt=-65 et=5 rise=1 peakwidth=1.2 dbnoise=0.002,0.02 seed=" +
                       seed);
}

// Pulses of 2.7 to 8.8 us spread a step over hundreds of points, and the second look's means,
// a fraction of the pulse long, saw a splice 0.5 dB or a gain of -0.18 dB 0.8 to 2.5 km behind
// a first event as a step of a few hundredths, within the fibre's variation: it was turned down
// and the second event's loss added to the first. Judged by where the trace stands two pulses
// behind it, against what the fibre does over that distance, each is an event of its own.
TEST(AutoAccuracy, ASecondEventBehindALongPulseIsJudgedAcrossThePulse) {
    ExpectAllFoundEach({
        "pulse=8050 spacing=4.609 points=8531 att=0.342 level=-10.47 noise=-37.42 event=14.63116,0.399,-41.58 "
        "event=17.077236,-0.182 end=31.099222,-28.78 rise=1 edge=3054 dbnoise=0.002,0.02 peakwidth=1.31 integrate=1 "
        "seed=11071",
        "pulse=8371 spacing=12.181 points=3363 att=0.23 level=-9.47 noise=-31.99 event=15.979148,0.33 "
        "event=17.690161,0.529 end=32.409539 seed=11098",
        "pulse=8371 spacing=10.16 att=0.23 level=-9.47 noise=-31.99 event=15.979148,0.33 event=17.690161,0.529 "
        "end=32.409539 seed=2",
        "pulse=2700 spacing=2.988 points=4728 att=0.309 level=-12.74 noise=-32.61 event=4.863246,0.731,-33.32 "
        "event=5.688148,0.729 end=11.300945 rise=1 edge=2322 dbnoise=0.002,0.02 peakwidth=1.06 recovery=112.7,4.64 "
        "integrate=1 seed=11115",
        "pulse=8789 spacing=7.571 points=5772 att=0.21 level=-6.59 noise=-34.72 event=16.838406,0.794 "
        "event=19.290164,-0.177 end=34.723373,-31.85 rise=1 edge=2179 dbnoise=0.002,0.02 peakwidth=1.39 integrate=1 "
        "seed=11178",
        "pulse=8789 spacing=2.54 att=0.21 level=-6.59 noise=-34.72 event=16.838406,0.794 event=19.290164,-0.177 "
        "end=34.723373,-31.85 rise=1 dbnoise=0.002,0.02 peakwidth=1.39 integrate=1 seed=4",
    });
}

// A pulse of 10 us on a short fibre: the launch holds the receiver at the top of its scale for
// 22 km and the end's reflection, 2.5 km further, takes it there again before the trace falls
// into the dark. The second peak has no fibre behind it: it is the fibre's end, stored as the
// end at a bound below its reflectance, and no event is taken from the front's top.
TEST(AutoAccuracy, AnEndBehindALaunchHeldAtTheTopForMostOfTheFibre) {
    for (const char* spacing : {"1.27", "2.54", "5.08", "10.16"}) {
        SCOPED_TRACE(spacing);
        auto trace = GenerateTrace(std::string("pulse=10000 spacing=") + spacing +
                                   " length=40 level=4.5 top=0 att=0.2 noise=-34 end=25,-14");
        const std::vector<TFoundEvent> found = Analyse(*trace);
        ASSERT_EQ(found.size(), 2u) << EventLines(found);
        EXPECT_EQ(found[0].Code.substr(1), "F9999") << EventLines(found);
        EXPECT_EQ(found[1].Code, "2E9999") << EventLines(found);
        EXPECT_NEAR(found[1].Km, 25, 0.02) << EventLines(found);
        for (const TFoundEvent& e : found) EXPECT_LT(e.Reflectance, 0) << EventLines(found);
    }
}

// Backscatter that fades into the noise 120 km out, on a fibre that goes on: the search walked
// into the noise and stopped on a spike of it, an 'O' of a gain or loss of several dB anywhere
// behind, even on the trace's last point. The fibre ends where its backscatter meets the noise
// (the mean of the trace within the noise margin of the floor, 122 to 125 km): an end, and
// nothing behind it. The splice at 136.8 km lies a dB below the noise and cannot be seen. No
// reflection lies where the trace meets the noise: the end is non-reflective, with no
// reflectance taken from the highest spike of the noise behind it (it stored -49 to -51 dB).
TEST(AutoAccuracy, BackscatterFadingIntoTheNoiseEndsWhereItMeetsIt) {
    for (const char* seed : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(seed);
        auto trace = GenerateTrace(
            std::string("pulse=1000 spacing=10.16 length=240 level=-7 att=0.2 noise=-31 event=136.8,0.5 seed=") + seed);
        const std::vector<TFoundEvent> found = Analyse(*trace);
        ASSERT_EQ(found.size(), 2u) << EventLines(found);
        EXPECT_EQ(found[1].Code, "0E9999") << EventLines(found);
        EXPECT_GT(found[1].Km, 119.0) << EventLines(found);
        EXPECT_LT(found[1].Km, 126.0) << EventLines(found);
        EXPECT_GT(found[1].Loss, 0.0) << EventLines(found);
        // The value of no reflection: the backscatter coefficient's.
        EXPECT_NEAR(found[1].Reflectance, trace->FxdParams->GetBackscatter(), 0.001) << EventLines(found);
    }
}

// Fibre that falls more slowly (0.135 dB/km) than the 0.16 dB/km the second look takes at least,
// under a 10 us pulse with little noise: tilted against that slope, the trace made rises of its
// own at the start of every section, each splitting it a pulse further on, and the connector,
// left inside one of those gaps, was placed at its start, up to 1.2 km early. It lies within two
// points and a fiftieth of the pulse, with its loss.
TEST(AutoAccuracy, AFibreSlowerThanTheLowestSlopeKeepsItsEventsInPlace) {
    for (const char* spacing : {"20.32", "40.63"})
        for (const char* seed : {"1", "2", "3", "4"}) {
            SCOPED_TRACE(std::string(spacing) + " m, seed " + seed);
            auto trace = GenerateTrace(
                std::string("pulse=10000 spacing=") + spacing +
                " length=240 level=-5 att=0.135 noise=-40 event=136.8,0.5 end=228,-14 seed=" + seed);
            const std::vector<TFoundEvent> found = Analyse(*trace);
            ASSERT_EQ(found.size(), 3u) << EventLines(found);
            EXPECT_NEAR(found[1].Km, 136.8, 2 * std::atof(spacing) / 1000 + 0.02) << EventLines(found);
            EXPECT_NEAR(found[1].Loss, 0.5, 0.05) << EventLines(found);
            EXPECT_NEAR(found[2].Km, 228, 0.1) << EventLines(found);
        }
}

// The fibre behind a splice holds small losses that the search does not find, and its level
// wanders by a few hundredths of a dB: the line of such a section falls faster than the fibre,
// and a loss behind it, read against that bent line, came out within twice the scatter about the
// lines and was merged as noise. Judged on lines of one slope over the fibre next to it, such a
// step is kept where it stands out there; a step of the noise does not, so the rule finds no
// event the fibre lacks and loses none found without it.
TEST(AutoAccuracy, AStepNextToABentLineIsJudgedOnTheFibreBesideIt) {
    auto analyse = [](const std::string& text, bool rule) {
        const TSynthDescription d = Describe(text);
        TSorData trace;
        EXPECT_TRUE(BuildSynthTrace(d, trace));
        TAuto a;
        a.Rules.BentLineStep = rule;
        EXPECT_TRUE(a.Analyse(&trace, nullptr, 1, 1));
        const std::vector<TFoundEvent> found = KeyEventsOf(trace);
        const TKnownEvents known = DescribedEvents(d, trace.FxdParams->GetReflectanceThreshold());
        return std::make_pair(ScoreEvents(known, found, trace.FxdParams->GetLossThreshold()), EventLines(found));
    };
    // Splices of 0.34 and 0.06 dB, the loss of 0.1 dB (or none) and one of 0.06 dB behind it,
    // as on an OTDR trace of a 10 ns pulse at 1310 nm, 6 to 8 dB above the noise.
    const std::string base = "wavelength=1310 pulse=10 spacing=0.16 points=25000 level=-48.3 front=-45 "
                             "event=0.78,0.34 event=0.873,0.06 event=1.249,0.06 event=1.4477,0.5,-50 end=3.63,-16 "
                             "lt=0.02 rt=-65 et=3";
    int gained = 0;
    for (const char* noise : {" noise=-55.5", " noise=-56.5"})
        for (const char* step : {" event=1.155,0.10", ""})
            for (const char* wander : {" wander=0.03,0.1", " wander=0.02,0.2"})
                for (int seed = 1; seed <= 8; ++seed) {
                    const std::string text = base + noise + step + wander + " seed=" + std::to_string(seed);
                    SCOPED_TRACE(text);
                    const auto [with, withText] = analyse(text, true);
                    const auto [without, withoutText] = analyse(text, false);
                    EXPECT_LE(with.False, without.False) << withText << "without the rule:\n" << withoutText;
                    EXPECT_LE(with.Missed, without.Missed) << withText << "without the rule:\n" << withoutText;
                    gained += without.Missed - with.Missed;
                }
    EXPECT_GE(gained, 2);

    // Where the rule keeps the 0.1 dB loss at 1.155 km and the small splice at 0.873 km.
    const std::string text = base + " noise=-55.5 event=1.155,0.10 wander=0.03,0.1 seed=7";
    const auto [kept, keptText] = analyse(text, true);
    EXPECT_EQ(kept.False, 0) << keptText;
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace(Describe(text), trace));
    const std::vector<TFoundEvent> found = Analyse(trace);
    for (double km : {0.873, 1.155})
        EXPECT_TRUE(
            std::any_of(found.begin(), found.end(), [&](const TFoundEvent& e) { return std::fabs(e.Km - km) < 0.002; }))
            << km << " km\n"
            << keptText;
}

namespace {

// Adds the light of a noise floor at floorDb to every point, as a measurement stores it: each
// point the log of the fibre's light and the noise's together, which near the noise lies above
// the fibre's line, and scatters by the noise's share of that light.
void AddNoiseLight(TSorData& trace, double floorDb, unsigned seed) {
    const double noise = std::pow(10.0, floorDb / 5);
    uint64_t state = seed * 0x9e3779b97f4a7c15ULL;
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(state >> 11) + 0.5) / 9007199254740992.0;
    };
    const double pi = std::acos(-1.0);
    for (int32_t i = 0; i < trace.GetPointCount(); ++i) {
        const double light = std::pow(10.0, trace.GetLevel(i) / 5);
        const double gauss = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * pi * uniform());
        const double share = noise / (light + noise);
        trace.DataPts->SetValue(i, 5 * std::log10(light + noise) + (0.3 * share + 0.002) * gauss);
    }
    trace.ResetLevels();
}

// The events a new analysis with the rules given finds on a measured trace of the test data (made
// by the simulated reflectometer through the program); *backscatter, when asked, the trace's
// backscatter coefficient (the value of no reflection).
std::vector<TFoundEvent> AnalyseMeasured(const char* file, const TEngineRules& rules = {},
                                         double* backscatter = nullptr) {
    TSorData trace;
    TSorFile f((std::string(VANTREL_AUTOMAT_DATA "/") + file).c_str(), "rb");
    EXPECT_NO_THROW(trace.Read(&f));
    EXPECT_EQ(f.status, sfOk) << file;
    TAuto a;
    a.Rules = rules;
    EXPECT_TRUE(a.Analyse(&trace, nullptr, 1, 1)) << file;
    if (backscatter) *backscatter = trace.FxdParams->GetBackscatter();
    return KeyEventsOf(trace);
}

} // namespace

// A connector whose fibre behind it sinks to a few dB above the noise before the fibre's end,
// as a measurement stores it: each point the mean of the logs of light with the noise's light
// in it, which near the noise lies above the fibre's line (1.5 dB where the two are equal) and
// scatters with the noise. The line of the whole section behind the connector, tilted by those
// points, read its loss of 0.5 dB as 0.56 to 0.57 dB (0.40 to 0.76 dB on measured runs); read
// over the fibre clear of the noise, it is within 0.05 dB.
TEST(AutoAccuracy, AConnectorLossIsReadOnTheFibreClearOfTheNoise) {
    for (const char* att : {"0.17", "0.19"})
        for (const char* spacing : {"20.32", "40.63"})
            for (unsigned seed : {1u, 2u}) {
                SCOPED_TRACE(std::string(att) + " dB/km, " + spacing + " m, seed " + std::to_string(seed));
                auto trace = GenerateTrace(
                    std::string("pulse=10000 spacing=") + spacing +
                    " length=240 level=-5 noise=-62 storednoise=0 event=136.8,0.5 end=228,-14 att=" + att);
                // The noise: its light 3 dB below the fibre's a few km before the end.
                AddNoiseLight(*trace, trace->GetLevel(int32_t(std::lround(trace->DistanceToPoint(225)))) - 3, seed);
                const std::vector<TFoundEvent> found = Analyse(*trace);
                ASSERT_GE(found.size(), 3u) << EventLines(found);
                EXPECT_NEAR(found[1].Km, 136.8, 0.1) << EventLines(found);
                EXPECT_NEAR(found[1].Loss, 0.5, 0.05) << EventLines(found);
                EXPECT_TRUE(found.back().IsEnd()) << EventLines(found);
            }
}

// A fibre whose backscatter sinks into the noise some km before its end, where a reflection
// stands 10 dB clear of the noise, as a measurement stores it (the noise's light in each point).
// The search's step in front of the reflection is the noise's; the fibre ended where its
// backscatter met the noise (219 km on a measured run) though the trace shows its end at 228 km.
TEST(AutoAccuracy, AnEndReflectionClearOfTheNoiseEndsTheFibreBehindTheNoise) {
    for (const char* att : {"0.19", "0.2"})
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(att) + " dB/km, seed " + std::to_string(seed));
            auto trace = GenerateTrace(std::string("pulse=10000 spacing=20.32 length=240 level=-5 noise=-62 "
                                                   "storednoise=0 event=136.8,0.5 end=228,-14 att=") +
                                       att);
            // The noise: its light that of the fibre at 212 km.
            AddNoiseLight(*trace, trace->GetLevel(int32_t(std::lround(trace->DistanceToPoint(212)))), seed);
            const std::vector<TFoundEvent> found = Analyse(*trace);
            ASSERT_EQ(found.size(), 3u) << EventLines(found);
            EXPECT_NEAR(found[1].Km, 136.8, 0.1) << EventLines(found);
            EXPECT_TRUE(found[2].IsEnd()) << EventLines(found);
            EXPECT_NEAR(found[2].Km, 228, 0.1) << EventLines(found);
        }
}

// A measurement of 240 km of fibre with 1 us pulses at 20 m points (made by the simulated
// reflectometer: a 0.5 dB connector at 136.8 km, the end at 228 km) whose backscatter sinks to
// 3 dB above the noise 5 km before the end. There the backscatter is low, so a spike of the noise
// a little above the event threshold (0.47 dB at 223.1 km) reads as a reflectance above the
// reflectance threshold; it was stored as a gain of 0.1 dB. A rise whose peak stays within the
// noise of single points at its level is no event.
TEST(AutoAccuracy, ASpikeOfTheNoiseNearTheFloorIsNoReflection) {
    auto analyse = [](bool rule) {
        TEngineRules rules;
        rules.StandsOut = rule;
        return AnalyseMeasured("spike-near-noise-240km.sor", rules);
    };
    const std::vector<TFoundEvent> found = analyse(true);
    ASSERT_EQ(found.size(), 3u) << EventLines(found);
    EXPECT_NEAR(found[1].Km, 136.8, 0.1) << EventLines(found);
    EXPECT_NEAR(found[1].Loss, 0.5, 0.05) << EventLines(found);
    EXPECT_TRUE(found[2].IsEnd()) << EventLines(found);
    EXPECT_NEAR(found[2].Km, 228, 0.1) << EventLines(found);

    // The spike the rule turns down.
    const std::vector<TFoundEvent> without = analyse(false);
    EXPECT_TRUE(std::any_of(without.begin(), without.end(), [](const TFoundEvent& e) {
        return std::fabs(e.Km - 223.1) < 0.2;
    })) << EventLines(without);
}

// Two measurements of 240 km of fibre with 10 us pulses at 20 m points (made by the simulated
// reflectometer: 0.2 dB/km, a 0.5 dB connector at 136.8 km, the end at 228 km) whose backscatter
// meets the noise near 192 km; the dark points behind sit on a few codes of the receiver, their
// mean 3.6 dB below the noise floor.
// - With a reflection of -14 dB at the end: it stands 5.9 dB above the noise floor, but 9.4 dB
//   above the dark behind it. It is the fibre's end, reflective; it was stored non-reflective
//   where the noise met the backscatter, 36 km before it, while the end threshold was counted
//   from the noise floor.
// - With a non-reflective end: behind the point where the backscatter meets the noise lie only
//   the dark points (one code above the zero at most). The end stays there, non-reflective; no
//   top of the dark is taken for the end's reflection.
TEST(AutoAccuracy, AnEndWhereTheNoiseMeetsTakesTheReflectionClearOfTheDarkBehindIt) {
    struct TCase {
        const char* File;
        double FromKm, ToKm; // where the end must lie
        const char* Code;
    };
    for (const TCase& c : {TCase{"end-in-noise-240km.sor", 227.9, 228.1, "1E"},
                           TCase{"end-hidden-no-reflection-240km.sor", 180, 200, "0E"}}) {
        SCOPED_TRACE(c.File);
        double backscatter = 0;
        const std::vector<TFoundEvent> found = AnalyseMeasured(c.File, {}, &backscatter);
        ASSERT_EQ(found.size(), 3u) << EventLines(found);
        EXPECT_NEAR(found[1].Km, 136.8, 0.1) << EventLines(found);
        EXPECT_NEAR(found[1].Loss, 0.5, 0.05) << EventLines(found);
        ASSERT_TRUE(found[2].IsEnd()) << EventLines(found);
        EXPECT_GT(found[2].Km, c.FromKm) << EventLines(found);
        EXPECT_LT(found[2].Km, c.ToKm) << EventLines(found);
        EXPECT_EQ(found[2].Code.substr(0, 2), c.Code) << EventLines(found);
        if (std::string(c.Code) == "1E")
            EXPECT_NEAR(found[2].Reflectance, -14, 1.5) << EventLines(found);
        else
            EXPECT_NEAR(found[2].Reflectance, backscatter, 0.001) << EventLines(found);
    }
}

// A connector whose receiver recovers slowly, with the next connector 266 to 274 m behind it at
// 50 and 100 ns (5 m points, as the simulated reflectometer measures them): the tail falls through
// most of the fibre between them and is still 0.01 dB above it at the second. The line after the
// first was fitted over that fall and taken back to the connector, whose loss came out -1.07 and
// -0.42 dB (0.66 and 0.48 dB); the line before the second, fitted over the same fall, ended below
// the trace and took most of its loss (0.09 and 0.34 dB for 0.43 and 0.51 dB). The fibre after
// the first is read at its level where the tail comes down to it, that before the second at its
// last point.
TEST(AutoAccuracy, ALossIsReadOnTheFibreLevelWhereTheReceiversTailTakesMostOfTheSection) {
    struct TCase {
        const char* File;
        double FirstKm, FirstLoss, SecondKm, SecondLoss;
    };
    for (const TCase& c : {TCase{"tail-to-next-connector-50ns.sor", 2.030, 0.659, 2.304, 0.433},
                           TCase{"tail-to-next-connector-100ns.sor", 2.226, 0.478, 2.492, 0.507}}) {
        SCOPED_TRACE(c.File);
        const std::vector<TFoundEvent> found = AnalyseMeasured(c.File);
        ASSERT_EQ(found.size(), 4u) << EventLines(found);
        EXPECT_NEAR(found[1].Km, c.FirstKm, 0.01) << EventLines(found);
        EXPECT_NEAR(found[1].Loss, c.FirstLoss, 0.05) << EventLines(found);
        EXPECT_NEAR(found[2].Km, c.SecondKm, 0.01) << EventLines(found);
        EXPECT_NEAR(found[2].Loss, c.SecondLoss, 0.05) << EventLines(found);
    }
}

// A fibre end without a reflection where the pulse spans a point or less (a fifth of a point to
// less than two, with and without a receiver tail): its points only fall, and the light of the
// points around the last one of fibre made a reflection of -65 to -56 dB of that fall, coded
// '1E'. No point stands above the fibre before the end: the end is non-reflective. The same
// settings with a reflective end of -55 and -50 dB keep it reflective.
TEST(AutoAccuracy, AFallWithoutAPeakIsNoReflection) {
    struct TCase {
        const char* Setting;
        const char* EndKm;
    };
    const TCase cases[] = {
        {"pulse=198 spacing=19.03 points=814 att=0.307 level=-9.65 noise=-32.97 integrate=1 seed=13006", "11.672829"},
        {"pulse=41 spacing=19.348 points=805 att=0.267 level=-8.38 noise=-29.97 rise=1 edge=1042 dbnoise=0.002,0.02 "
         "peakwidth=1.37 integrate=1 seed=13009",
         "11.69648"},
        {"pulse=45 spacing=4.582 points=783 att=0.322 level=-14.09 noise=-41.91 integrate=1 seed=13038", "2.668425"},
        {"pulse=34 spacing=2.208 points=822 att=0.308 level=-14.67 noise=-39.01 integrate=1 seed=13050", "1.37132"},
        {"pulse=20 spacing=8.672 points=758 att=0.218 level=-10.7 noise=-40.81 integrate=1 seed=13067", "4.832083"},
        {"pulse=153 spacing=8.578 points=803 att=0.352 level=-12.73 noise=-43.95 integrate=1 seed=13073", "5.170706"},
        {"pulse=11 spacing=3.631 points=755 att=0.341 level=-11.79 noise=-32.72 integrate=1 seed=13091", "2.013346"},
    };
    for (const TCase& c : cases)
        for (const char* reflection : {"", ",-55", ",-50"}) {
            const std::string text = std::string(c.Setting) + " end=" + c.EndKm + reflection + " lt=0.1 rt=-65 et=5";
            SCOPED_TRACE(text);
            auto trace = GenerateTrace(text);
            const std::vector<TFoundEvent> found = Analyse(*trace);
            ASSERT_EQ(found.size(), 2u) << EventLines(found);
            const double spacingKm = trace->PointToDistance(1) - trace->PointToDistance(0);
            EXPECT_NEAR(found[1].Km, std::atof(c.EndKm), 3 * spacingKm) << EventLines(found);
            EXPECT_EQ(found[1].Code.substr(0, 2), *reflection ? "1E" : "0E") << EventLines(found);
            if (!*reflection) {
                EXPECT_LT(found[1].Reflectance, -65) << EventLines(found);
            }
        }
}

// A trace whose stored backscatter coefficient no fibre has (0 dB, as files that keep none store
// it) gets its reflectances with the coefficient fibre has, and each event's class agrees with
// the value it shows against the reflectance threshold it shows: the splice non-reflective,
// below the threshold; the front reflection and the connector reflective, above it with their
// own values. The class was judged against the threshold moved by the difference of the two
// coefficients, so that every event, the splice too, was coded reflective.
TEST(AutoAccuracy, ReflectancesAndClassesAgreeWhenTheStoredBackscatterIsNone) {
    auto trace = GenerateTrace("pulse=100 spacing=2.54 length=20 level=-10 noise=-50 bc=-81.7 event=5,0.3 "
                               "event=10,0.5,-50 end=15 lt=0.1 rt=-65 et=5 seed=5");
    trace->FxdParams->SetBC(0);
    const std::vector<TFoundEvent> found = Analyse(*trace);
    ASSERT_EQ(found.size(), 4u) << EventLines(found);
    const double threshold = trace->FxdParams->GetReflectanceThreshold();
    for (const TFoundEvent& e : found) {
        SCOPED_TRACE(e.Km);
        EXPECT_EQ(e.Code[0] != '0', e.Reflectance > threshold) << EventLines(found);
    }
    EXPECT_EQ(found[0].Code[0], '1') << EventLines(found);
    EXPECT_NEAR(found[0].Reflectance, -45, 1) << EventLines(found);
    EXPECT_EQ(found[1].Code[0], '0') << EventLines(found);
    EXPECT_EQ(found[2].Code[0], '1') << EventLines(found);
    EXPECT_NEAR(found[2].Reflectance, -50, 1) << EventLines(found);
    EXPECT_EQ(found[3].Code.substr(0, 2), "0E") << EventLines(found);
}

// A connector at the top of the scale whose receiver recovers slowly, at 14 to 275 ns and 2.5 to 19
// m points, the next event 80 to 380 m behind: the tail takes most of the short section between
// them and comes down to the fibre's level at the connector a few points before the section
// starts, falling there by a few hundredths of a dB from point to point. The level was read there
// only where the tail fell by less than 0.015 dB a point; else the line over the section's few
// points, still on the tail, leant, and the connector read 0.05 to 0.3 dB short (0.660 dB for
// 0.722, 0.409 for 0.707). The nearer of the two points either side of that level lies within
// half the tail's fall between them of it: a fall of less than a stretch that holds an event.
TEST(AutoAccuracy, AConnectorsLossIsReadWhereASteepTailComesDownBeforeAShortSection) {
    ExpectEventsWithTheirLosses(
        {"pulse=198 spacing=10.889 points=919 att=0.206 level=-13.21 noise=-30.68 lt=0.1 rt=-65 et=5 "
         "event=3.261658,0.722,-21.13 event=3.638473,0.206,-20.63 end=7.821399,-51.24 rise=1 edge=1383 "
         "dbnoise=0.002,0.02 peakwidth=1.08 recovery=85.9,11.18 integrate=1 seed=116090",
         "pulse=37 spacing=2.495 points=859 att=0.334 level=-17.39 noise=-48.46 lt=0.1 rt=-65 et=5 "
         "event=0.818628,0.351,-23.38 event=0.897317,0.555,-37.89 end=1.641895,-54.63 rise=1 edge=1577 "
         "dbnoise=0.002,0.02 peakwidth=1.09 recovery=496.2,8.56 integrate=1 seed=116156",
         "pulse=217 spacing=4.53 points=977 att=0.218 level=-13.81 noise=-32.91 lt=0.1 rt=-65 et=5 "
         "event=1.681982,0.277,-24.86 event=2.032932,0.711 end=3.519653 rise=1 edge=2867 dbnoise=0.002,0.02 "
         "peakwidth=1.47 recovery=96.8,5.11 integrate=1 seed=216144",
         "pulse=41 spacing=7.759 points=859 att=0.321 level=-14.23 noise=-36 lt=0.1 rt=-65 et=5 "
         "event=2.592678,0.637,-28.16 event=2.851966,-0.262 end=5.110833,-51.26 rise=1 edge=851 "
         "dbnoise=0.002,0.02 peakwidth=1.23 recovery=130.9,10.56 integrate=1 seed=316181",
         "pulse=27 spacing=8.044 points=772 att=0.281 level=-9.17 noise=-39.97 lt=0.1 rt=-65 et=5 "
         "event=2.289097,0.168,-35.15 event=2.56344,0.627 end=4.594789,-58.1 rise=1 edge=1444 "
         "dbnoise=0.002,0.02 peakwidth=1.19 recovery=90.2,9.45 integrate=1 seed=416135",
         "pulse=14 spacing=4.115 points=919 att=0.343 level=-19.63 noise=-35.94 lt=0.1 rt=-65 et=5 "
         "event=1.405477,0.798,-28.03 event=1.6809,-0.444 end=2.958151 rise=1 edge=3909 dbnoise=0.002,0.02 "
         "peakwidth=1.38 recovery=115.5,11.6 integrate=1 seed=516017",
         "pulse=108 spacing=8.374 points=869 att=0.281 level=-14.05 noise=-35.42 lt=0.1 rt=-65 et=5 "
         "event=2.661455,0.32,-26.6 event=2.991185,0.223,-54.37 end=5.59616 rise=1 edge=1223 "
         "dbnoise=0.002,0.02 peakwidth=1.35 recovery=86.8,8.21 integrate=1 seed=516041",
         "pulse=51 spacing=6.232 points=907 att=0.261 level=-14.48 noise=-37.61 lt=0.1 rt=-65 et=5 "
         "event=2.258979,0.328,-30.09 event=2.583082,0.314,-59.55 end=4.402134 rise=1 edge=1282 "
         "dbnoise=0.002,0.02 peakwidth=1.27 recovery=84.5,8.55 integrate=1 seed=516080",
         "pulse=232 spacing=8.604 points=823 att=0.353 level=-9.32 noise=-33.85 lt=0.1 rt=-65 et=5 "
         "event=2.324565,0.505,-29.54 event=2.589653,0.517,-51.94 end=5.360241 rise=1 edge=1327 "
         "dbnoise=0.002,0.02 peakwidth=1.27 recovery=165.6,4.5 integrate=1 seed=516153",
         "pulse=269 spacing=18.555 points=816 att=0.262 level=-8.87 noise=-31.49 lt=0.1 rt=-65 et=5 "
         "event=6.280959,0.319,-34.38 event=6.551523,-0.405 end=11.425823 rise=1 edge=4050 dbnoise=0.002,0.02 "
         "peakwidth=1.19 recovery=119.4,6.53 integrate=1 seed=616073",
         "pulse=92 spacing=7.322 points=922 att=0.319 level=-15.31 noise=-34.91 lt=0.1 rt=-65 et=5 "
         "event=2.341388,0.745,-24.62 event=2.621151,0.526,-27.63 end=5.281951,-46.41 rise=1 edge=821 "
         "dbnoise=0.002,0.02 peakwidth=1.48 recovery=95.5,7.21 integrate=1 seed=716025",
         "pulse=218 spacing=9.694 points=911 att=0.294 level=-15.07 noise=-31.68 lt=0.1 rt=-65 et=5 "
         "event=3.417764,0.75,-20.68 event=3.733227,-0.498 end=6.885099,-43.2 rise=1 edge=727 "
         "dbnoise=0.002,0.02 peakwidth=1.35 recovery=110.9,6.62 integrate=1 seed=716109",
         "pulse=46 spacing=9.175 points=882 att=0.323 level=-16.88 noise=-45.53 lt=0.1 rt=-65 et=5 "
         "event=2.91421,0.387,-21.99 event=3.223782,0.348 end=6.255742,-54.19 rise=1 edge=1371 "
         "dbnoise=0.002,0.02 peakwidth=1.43 recovery=123.1,6.8 integrate=1 seed=916159",
         "pulse=275 spacing=16.876 points=787 att=0.261 level=-11.04 noise=-32.69 lt=0.1 rt=-65 et=5 "
         "event=4.793493,0.583,-28.5 event=5.173957,0.289,-28.6 end=9.895677,-43.26 rise=1 edge=798 "
         "dbnoise=0.002,0.02 peakwidth=1.35 recovery=83.8,6.93 integrate=1 seed=1016173"});
}

// A connector at the top of the scale whose receiver recovers slowly (or holds its top), the next
// event a few pulses behind it: the section between them is only three or four points long, and
// the tail still comes down across it. Too short for the level where the tail comes down to the
// fibre, the line was read over those few points and leant with the tail: the connector read
// 0.210 dB for 0.632, 0.230 for 0.315. The level is read wherever the section has two points past
// its first.
TEST(AutoAccuracy, AConnectorsLossIsReadWhereTheTailComesDownInASectionOfAFewPoints) {
    ExpectEventsWithTheirLosses(
        {"pulse=11 spacing=2.044 points=775 att=0.312 level=-15.52 noise=-45.77 lt=0.1 rt=-65 et=5 "
         "event=0.592599,0.632,-32.93 event=0.617014,0.233,-28.72 end=1.174183,-55.51 rise=1 edge=1753 "
         "dbnoise=0.002,0.02 peakwidth=1.41 integrate=1 seed=316139",
         "pulse=241 spacing=13.357 points=839 att=0.267 level=-11.99 noise=-33.35 lt=0.1 rt=-65 et=5 "
         "event=3.764869,0.315,-26.94 event=3.993256,-0.204 end=8.531025 rise=1 edge=1859 dbnoise=0.002,0.02 "
         "peakwidth=1.19 recovery=159.2,4.68 integrate=1 seed=416008"});
}

// A gain and a second one a pulse or two behind it (behind a connector or a splice, 12 to 452 ns,
// 0.4 to 7 m points): the event search waited behind the first for the trace to settle, and the
// second gain's rise lifted the top it waited on, so the section behind began past both; the
// second gain lay in no section, and the first stored the two (-0.591 dB for -0.356 and -0.236).
// The search starts behind a gain where the second look does: on the top the gain's rise holds,
// where the trace rises again before the start it would take.
TEST(AutoAccuracy, ASecondGainCloseBehindAGainIsSearchedFromTheFirstsTop) {
    ExpectEventsWithTheirLosses({
        "pulse=196 spacing=5.455 points=915 att=0.196 level=-11.15 noise=-29.11 event=1.964643,0.705,-52.34 "
        "event=2.031545,-0.356 event=2.084051,-0.236 end=3.899582,-50.49 seed=5418119",
        "pulse=12 spacing=0.825 points=1087 att=0.229 level=-9.28 noise=-38.13 event=0.341821,0.747,-59.31 "
        "event=0.349323,-0.438 event=0.353523,-0.208 end=0.716882,-56.85 integrate=1 seed=3218108",
        "pulse=38 spacing=0.352 points=2702 att=0.256 level=-13.3 noise=-31.56 event=0.342041,0.696 "
        "event=0.359718,-0.332 event=0.373442,-0.424 end=0.760863,-54.09 rise=1 edge=1828 dbnoise=0.002,0.02 "
        "peakwidth=1.2 integrate=1 seed=3118136",
        "pulse=18 spacing=4.819 points=855 att=0.183 level=-9.73 noise=-27.31 event=1.31722,0.274,-57.8 "
        "event=1.339857,-0.394 event=1.356937,-0.385 end=3.153662 integrate=1 seed=4718141",
        "pulse=78 spacing=0.941 points=1062 att=0.21 level=-9.2 noise=-28.26 event=0.433524,0.467 "
        "event=0.462415,-0.485 event=0.488833,-0.25 end=0.799435 seed=4618113",
        "pulse=128 spacing=3.557 points=933 att=0.188 level=-15.25 noise=-44.54 event=1.210933,0.405,-53.12 "
        "event=1.313843,-0.359 event=1.369989,-0.368 end=2.604901,-58.61 rise=1 edge=1498 dbnoise=0.002,0.02 "
        "peakwidth=1.46 recovery=233.3,1.15 integrate=1 seed=3218193",
        "pulse=251 spacing=2.958 points=818 att=0.3 level=-14.53 noise=-36.07 event=0.889101,0.641 "
        "event=1.013474,-0.297 event=1.074937,-0.28 end=1.825833 seed=3118182",
        "pulse=452 spacing=7.077 points=931 att=0.216 level=-9.95 noise=-38.28 event=2.506784,0.672,-54.19 "
        "event=2.733286,-0.369 event=2.851186,-0.471 end=5.172595 seed=4718118",
    });
}

// A gain and a loss or a weak connector a pulse or two behind it (behind a connector or a splice,
// 20 to 250 ns, 0.5 to 5.5 m points): the section behind the gain began past the loss, and the gain
// stored both (at 400 ns one event of 0.26 dB for a gain of -0.215 dB and a splice of 0.475 dB). The fibre
// behind a gain begins on its top where the top holds for a pulse as fibre does and the trace
// falls from it by an event short of the end before the usual start.
TEST(AutoAccuracy, ALossCloseBehindAGainIsSearchedFromTheGainsTop) {
    ExpectEventsWithTheirLosses({
        "pulse=20 spacing=5.455 points=1619 att=0.251 level=-11.06 noise=-28.57 event=2.479206,0.523,-49.96 "
        "event=2.503810,-0.443 event=2.520831,0.301,-57.27 end=5.958413 seed=2059",
        "pulse=40 spacing=5.455 points=1169 att=0.333 level=-13.83 noise=-41.92 event=1.533210,0.328 "
        "event=1.564063,-0.176 event=1.587537,0.256,-54.80 end=4.066419 seed=2083",
        "pulse=60 spacing=2.0 points=3233 att=0.300 level=-10.99 noise=-36.04 event=1.833811,0.460 "
        "event=1.862291,-0.461 event=1.881579,0.224,-55.84 end=4.667622 seed=2037",
        "pulse=60 spacing=1.0 points=4824 att=0.212 level=-12.16 noise=-35.43 event=1.278495,0.692,-55.29 "
        "event=1.296284,-0.427 event=1.320820,0.552 end=3.556990 seed=2087",
        "pulse=100 spacing=3.5 points=1386 att=0.336 level=-9.04 noise=-29.86 event=1.097100,0.576,-53.77 "
        "event=1.151861,-0.459 event=1.191412,0.297,-50.09 end=3.194199 seed=2049",
        "pulse=150 spacing=0.5 points=11583 att=0.234 level=-8.50 noise=-31.91 event=1.689179,0.523,-54.58 "
        "event=1.751071,-0.490 event=1.783283,0.547 end=4.378359 seed=2025",
        "pulse=196 spacing=5.455 points=1288 att=0.250 level=-9.18 noise=-36.93 event=1.783268,0.380 "
        "event=1.870793,-0.208 event=1.933883,0.593 end=4.566536 seed=2078",
        "pulse=250 spacing=1.0 points=6143 att=0.246 level=-12.73 noise=-32.29 event=1.786086,0.404,-46.39 "
        "event=1.895595,-0.214 event=1.973691,0.597 end=4.572171 seed=2130",
    });
}

// A gain a few pulses behind a loss at a long pulse (5 to 10 us), on fibre steeper than the usual
// attenuation: the gain's rise was held against a line drawn from the fibre two pulses before it
// at the usual attenuation, and kilometres out the fibre lay that far below the line that the
// gain seemed to lift it by nothing, a spike of the noise: the gain was lost, or found late with
// part of its rise, and the loss before it stored too large (0.344 dB for 0.238 at 0.317 dB/km).
// The rise is held against the fibre as the section before it falls where that is faster. The
// last rows, on fibre at the usual attenuation, were right before.
TEST(AutoAccuracy, AGainAtALongPulseIsHeldAgainstTheFibresOwnFall) {
    ExpectEventsWithTheirLosses(
        {"pulse=8018 spacing=7.319 points=7060 att=0.317 level=-7.96 noise=-45.97 event=19.214856,0.238,-32.92 "
         "event=23.071404,-0.189 event=25.783807,0.332,-53.45 end=41.33331 seed=218175",
         "pulse=7193 spacing=8.626 points=2810 att=0.336 level=-7 noise=-42 event=8.025,0.467 event=11.021,-0.196 "
         "event=13.82734,0.561 end=22.041 seed=26682",
         "pulse=9321 spacing=10.038 points=3234 att=0.354 level=-7 noise=-42 event=12.574,0.33 event=15.619,-0.156 "
         "event=18.04157,0.375 end=29.512 seed=244407",
         "pulse=5712 spacing=15.552 points=2498 att=0.303 level=-7 noise=-42 event=19.707,0.335 event=21.53,-0.157 "
         "event=23.773564,0.378 end=35.318 seed=447391",
         "pulse=8462 spacing=13.819 points=2701 att=0.358 level=-7 noise=-42 event=15.569,0.617 event=18.406,-0.255 "
         "event=20.314401,0.47 end=33.938 seed=691876",
         "pulse=7409 spacing=10.344 points=3631 att=0.273 level=-7 noise=-42 event=14.729,0.71 event=17.523,-0.194 "
         "event=20.354322,0.384 end=34.15 seed=912143",
         "pulse=6741 spacing=5.027 points=6208 att=0.274 level=-7 noise=-42 event=8.257,0.68 event=11.074,-0.171 "
         "event=13.466444,0.256 end=28.372 seed=204269",
         "pulse=5960 spacing=13.191 points=2003 att=0.34 level=-7 noise=-42 event=9.853,0.63 event=12.226,-0.179 "
         "event=14.484303,0.587 end=24.021 seed=998773",
         "pulse=7448 spacing=11.413 points=2451 att=0.202 level=-7 noise=-42 event=10.723,0.207 event=12.658,-0.334 "
         "event=15.031684,0.362 end=25.438 seed=888628",
         "pulse=5607 spacing=6.244 points=5005 att=0.191 level=-7 noise=-42 event=15.498,0.407 event=16.736,-0.182 "
         "event=18.501804,0.267 end=28.412 seed=746157"});
}

// A gain a pulse or a few behind a launch without a front reflection lifts the trace above the
// top its backscatter built up to, within the window the launch's peak is sought in: the peak
// moved onto the gain's top, its low stayed the dip before it, and the front's fall was sought
// down to a level the fibre behind the gain reaches only at its end. The whole fibre was taken
// for the front: the gain and the end were lost, and a spike of the noise behind the end could be
// stored as an event. The launch's low is the one behind its peak. The last row, a splice in
// the gain's place, was right before.
TEST(AutoAccuracy, AGainCloseBehindALaunchWithoutFrontReflectionLeavesTheFibreBehindIt) {
    ExpectEventsWithTheirLosses(
        {"pulse=51 spacing=1.519 points=691 att=0.215 level=-9.62 noise=-27.47 front=none buildup=1 "
         "event=0.011573,-0.228 end=0.745366 seed=1915028",
         "pulse=17 spacing=0.347 points=2161 att=0.317 level=-9.93 noise=-31.65 front=none buildup=1 "
         "event=0.003775,-0.283 end=0.599736,-57.05 seed=1015148",
         "pulse=22 spacing=1.245 points=756 att=0.203 level=-13.18 noise=-33.9 front=none buildup=1 "
         "event=0.006047,-0.224 end=0.69194,-59.94 integrate=1 seed=315154",
         "pulse=22 spacing=3.428 points=766 att=0.23 level=-10.89 noise=-32.55 front=none buildup=1 "
         "event=0.056095,-0.427 end=1.939955 integrate=1 seed=1815194",
         "pulse=28 spacing=3.95 points=669 att=0.213 level=-13.19 noise=-40.06 front=none buildup=1 "
         "event=0.031309,-0.478 end=1.851311 rise=1 edge=4136 dbnoise=0.002,0.02 peakwidth=1.18 integrate=1 "
         "seed=215179",
         "pulse=178 spacing=0.378 points=2015 att=0.341 level=-9.69 noise=-32.07 front=none buildup=1 "
         "event=0.03531,-0.382 end=0.5861 rise=1 edge=2001 dbnoise=0.002,0.02 peakwidth=1.09 integrate=1 seed=350416",
         "pulse=132 spacing=1.172 points=1708 att=0.262 level=-12.19 noise=-38.10 front=none buildup=1 "
         "event=0.028085,-0.485 end=1.5403 rise=1 edge=2083 dbnoise=0.002,0.02 peakwidth=1.24 integrate=1 "
         "seed=463934",
         "pulse=31 spacing=1.831 points=831 att=0.246 level=-10.83 noise=-36.59 front=none buildup=1 "
         "event=0.009801,-0.368 end=1.1714 rise=1 edge=3264 dbnoise=0.002,0.02 peakwidth=1.47 integrate=1 "
         "seed=270662",
         "pulse=51 spacing=1.519 points=691 att=0.215 level=-9.62 noise=-27.47 front=none buildup=1 "
         "event=0.011573,0.228 end=0.745366 seed=1915028"});
}

// A reflective end whose receiver recovers slowly, after a short section behind the event before
// it: the trace behind the end's top falls into the noise more slowly than the reach of the look
// for a second fall inside the fall of the end shows (4.98 dB over it, for an end threshold of
// 5), and that slow fall was split off as an event of its own, the end stored twice: a
// reflection of 0.6 dB at the end's place, and an end 30-70 m behind it. A fall of the end
// threshold beyond the fibre's, from that onset to the section's end, is the end. The last rows
// were right before.
TEST(AutoAccuracy, AReflectiveEndWithASlowRecoveryIsOneEnd) {
    ExpectEventsWithTheirLosses(
        {"pulse=491 spacing=0.47 points=7565 att=0.294 level=-9.91 noise=-28.99 event=1.329455,0.421,-55.23 "
         "event=1.724226,-0.46 end=2.844196,-55.3 rise=1 edge=2037 dbnoise=0.002,0.02 peakwidth=1.31 "
         "recovery=47.3,0.45 integrate=1 seed=911130",
         "pulse=491 spacing=0.47 points=7565 att=0.294 level=-9.91 noise=-28.99 event=1.329455,0.421,-55.23 "
         "event=1.724226,-0.46 end=2.844196,-58.26 rise=1 edge=2037 dbnoise=0.002,0.02 peakwidth=1.31 "
         "recovery=48.2,0.44 integrate=1 seed=935110",
         "pulse=203 spacing=1.106 points=1489 att=0.235 level=-14.58 noise=-32.16 event=0.562012,0.665,-59.89 "
         "event=0.726088,-0.163 event=0.779379,0.22,-59.4 end=1.317395,-49.59 rise=1 edge=4568 "
         "dbnoise=0.002,0.02 peakwidth=1.33 recovery=82.0,0.53 integrate=1 seed=110118",
         "pulse=304 spacing=0.877 points=7700 att=0.296 level=-12.64 noise=-28.39 event=1.2311,0.486,-50.9 "
         "event=1.4618,0.367 end=2.5973,-54.39 rise=1 edge=3390 dbnoise=0.002,0.02 peakwidth=1.30 "
         "recovery=65.8,0.59 integrate=1 seed=746722",
         "pulse=491 spacing=0.47 points=7565 att=0.294 level=-9.91 noise=-28.99 event=1.329455,0.421,-55.23 "
         "event=1.724226,-0.46 end=2.844196,-54.88 rise=1 edge=2037 dbnoise=0.002,0.02 peakwidth=1.31 "
         "recovery=87.0,0.56 integrate=1 seed=510247",
         "pulse=203 spacing=1.106 points=1489 att=0.235 level=-14.58 noise=-32.16 event=0.562012,0.665,-59.89 "
         "event=0.726088,-0.163 event=0.779379,0.22,-59.4 end=1.317395,-48.26 rise=1 edge=4568 "
         "dbnoise=0.002,0.02 peakwidth=1.33 recovery=66.0,0.49 integrate=1 seed=110336"});
}

// A connector and a second event a few hundred metres behind it, behind a launch whose receiver
// recovers slowly from the front reflection (13 to 614 ns, 0.27 to 9.5 m points): the first
// section began on that recovery, its line leant with it, and the connector was read against it,
// its slope also taken for the fibre's behind the connector (0.495 dB for 0.668, 0.007 for
// 0.333). The recovery went untold from fibre because the slope it was held against was the
// usual attenuation, not this fibre's (0.22 to 0.36 dB/km): the far half of the first section
// gives it, and that section starts where the recovery has come down to the fibre.
TEST(AutoAccuracy, AConnectorIsReadAgainstTheFibrePastTheLaunchsRecovery) {
    ExpectEventsWithTheirLosses(
        {"pulse=13 spacing=0.289 points=5310 att=0.306 level=-11.24 noise=-38.55 event=0.569609,0.537,-56.64 "
         "event=0.857557,0.485 end=1.227486,-57.47 rise=1 edge=3880 dbnoise=0.002,0.02 peakwidth=1.35 "
         "recovery=93.7,2.99 integrate=1 seed=311182",
         "pulse=39 spacing=0.704 points=2595 att=0.357 level=-9.59 noise=-27.97 event=0.586869,0.307,-49.81 "
         "event=1.079255,-0.277 end=1.461075 rise=1 edge=756 dbnoise=0.002,0.02 peakwidth=1.46 "
         "recovery=65.2,4.43 integrate=1 seed=1111051",
         "pulse=357 spacing=9.452 points=835 att=0.25 level=-11.98 noise=-41.78 event=2.603926,0.333,-42.87 "
         "event=2.89422,0.492 end=5.995159,-54.54 rise=1 edge=1644 dbnoise=0.002,0.02 peakwidth=1.34 "
         "recovery=92.9,2.39 integrate=1 seed=1711187",
         "pulse=614 spacing=5.083 points=919 att=0.217 level=-11.56 noise=-37.01 event=1.979334,0.157,-47.04 "
         "event=2.305867,-0.165 end=3.651271,-37.65 rise=1 edge=3602 dbnoise=0.002,0.02 peakwidth=1.26 "
         "recovery=93,1.55 integrate=1 seed=2011102",
         "pulse=73 spacing=0.267 points=7719 att=0.241 level=-12.5 noise=-30.84 event=0.642463,0.154,-52.89 "
         "event=1.042674,0.569,-57.99 end=1.648727,-50.85 rise=1 edge=2760 dbnoise=0.002,0.02 peakwidth=1.11 "
         "recovery=57.9,2.14 integrate=1 seed=5611090",
         "pulse=107 spacing=0.305 points=4185 att=0.334 level=-13.22 noise=-32.14 event=0.390265,0.668,-24.32 "
         "event=0.639185,0.706 end=1.020944 rise=1 edge=1448 dbnoise=0.002,0.02 peakwidth=1.2 "
         "recovery=99.6,9.56 integrate=1 seed=916162",
         "pulse=202 spacing=1.44 points=1228 att=0.35 level=-10.44 noise=-31.99 event=0.396577,0.19,-26.99 "
         "event=0.758591,0.425,-25.6 end=1.414158,-44.1 rise=1 edge=1919 dbnoise=0.002,0.02 peakwidth=1.18 "
         "recovery=76.8,10.61 integrate=1 seed=1216088",
         "pulse=36 spacing=0.32 points=4620 att=0.358 level=-20.57 noise=-41 event=0.353029,0.65,-22.46 "
         "event=0.783508,-0.496 end=1.182579,-56.58 rise=1 edge=1386 dbnoise=0.002,0.02 peakwidth=1.47 "
         "recovery=89.3,12.74 integrate=1 seed=3516158",
         "pulse=45 spacing=0.389 points=3078 att=0.326 level=-14.35 noise=-35.05 event=0.326908,0.24,-28.34 "
         "event=0.613609,0.356 end=0.95785 rise=1 edge=3278 dbnoise=0.002,0.02 peakwidth=1.47 "
         "recovery=87.9,11.91 integrate=1 seed=3816125",
         "pulse=107 spacing=1.066 points=1142 att=0.324 level=-16.24 noise=-37.42 event=0.360671,0.63,-23.95 "
         "event=0.659266,0.368,-55.79 end=0.973775 rise=1 edge=2764 dbnoise=0.002,0.02 peakwidth=1.32 "
         "recovery=85.8,12.63 integrate=1 seed=4116109",
         "pulse=52 spacing=0.412 points=3925 att=0.301 level=-18.06 noise=-40.93 event=0.45186,0.332,-20.37 "
         "event=0.837098,0.371,-50.05 end=1.293628 rise=1 edge=2846 dbnoise=0.002,0.02 peakwidth=1.22 "
         "recovery=98.4,13.67 integrate=1 seed=5316036",
         "pulse=14 spacing=1.049 points=1279 att=0.277 level=-15.77 noise=-45.93 event=0.326818,0.502,-32.68 "
         "event=0.631163,0.429,-45.49 end=1.073256 rise=1 edge=2714 dbnoise=0.002,0.02 peakwidth=1.12 "
         "recovery=76.2,12.47 integrate=1 seed=5816045"});
}

// A connector near the top of the scale with a strong one a few points behind it, at pulses of a
// point or two: the search goes on from where the trace settled between the two, a point or two
// before the second one's rise, and the step it finds there is that rise; its refinement, fitted
// over next to no fibre before it, moved the step onto the fall behind the second one's top. The
// second was then read from its top down (a fall of the end threshold) and taken for the fibre's
// end: the first connector became the end, the second and the real end were lost. A reflection's
// rise stays the step its fall within the pulse belongs to. Top pairs at 11-74 ns and 3-18 m
// points, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, AStrongConnectorAFewPointsBehindAnotherIsNoFibreEnd) {
    ExpectFamilyTracesRight("top-pairs", {{38, 84}, {40, 60}, {41, 194}, {43, 10}});
}

// A connector at the top of the scale and a reflective one a few points behind it, at pulses of a
// point to four and points of 4-17 m: the section behind the first began on the two or three
// points of fibre between them, and the look close behind that start took as its largest loss the
// fall behind the second one's top, whose mean before it lay on that top, far above the fibre.
// It then turned that loss down (the fibre before it did not hold), and the first connector took
// both losses. The loss is the second reflection's, where its rise begins, on the fibre before
// it. Top pairs from seed sets outside those the analysis is mended on; the last rows, at long
// pulses, keep their rise a step's own ramp.
TEST(AutoAccuracy, AReflectionAFewPointsBehindAConnectorAtTheTopIsItsOwnEvent) {
    ExpectFamilyTracesRight("top-pairs", {{0, 11},
                                          {0, 75},
                                          {1, 33},
                                          {1, 80},
                                          {8, 13},
                                          {8, 156},
                                          {10, 48},
                                          {11, 71},
                                          {12, 134},
                                          {16, 132},
                                          {34, 7},
                                          {43, 36},
                                          {54, 125},
                                          {56, 18},
                                          {32, 42}});
    ExpectFamilyTracesRight("pairs", {{50, 164}, {55, 49}});
}

// A weak connector whose top the receiver holds past the pulse (and recovers from slowly), a few
// hundred metres behind another event, at 0.7 to 1.1 us and 0.8 to 3.7 m points: the receiver's
// fall that ends that top makes the connector's fall steeper again, as a loss inside it would.
// Read against the scatter of the fibre before the event ahead of the connector, that fall stood
// out and was taken for a loss of its own (0.33 to 0.93 dB, 130 to 150 m behind the connector).
// The trace there has not yet come down below the fibre before the connector: it is on the top.
// Triples from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, TheFallThatEndsAHeldTopIsNoLossInsideTheConnectorsFall) {
    ExpectFamilyTracesRight("triples", {{31, 22}, {41, 20}});
}

// A splice with a gain a few pulses behind it and a third event behind the gain: neither search
// found the gain, so the section between the splice and the third event held the gain's rise and
// rose by as much as the gain lifts the trace. The pruning took it for fibre flatter than fibre
// and merged the third event away, and with the rise in the line behind it the splice went too:
// all three events were lost. A section that rises clearly holds a gain's rise: the gain is split
// off where its rise begins. Triples at 11-622 ns and 0.6-17 m points, from seed sets outside
// those the analysis is mended on.
TEST(AutoAccuracy, ASectionThatRisesBetweenTwoEventsHoldsAGain) {
    ExpectFamilyTracesRight("triples", {{31, 23},
                                        {31, 95},
                                        {33, 19},
                                        {34, 138},
                                        {35, 121},
                                        {36, 102},
                                        {37, 64},
                                        {38, 70},
                                        {42, 136},
                                        {45, 73},
                                        {50, 55},
                                        {53, 116},
                                        {56, 175},
                                        {58, 76}});
}

// A gain (or a splice) behind a first splice or connector at points of 9 to 20 m, on fibre of
// 0.25 to 0.36 dB/km: the look close behind the first event held its means to the usual fall of
// 0.2 dB/km, and the fibre's own steeper fall over the stretch before the step and behind it
// passed for a tail; the step was turned down and went into the first event's loss (0.108 dB
// stored for 0.377). The means are held to the fibre's own fall, as the section before shows it.
// Pairs at 61-1774 ns, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, ASecondEventOnFibreSteeperThanUsualIsFound) {
    ExpectFamilyTracesRight("pairs", {{1, 155},
                                      {5, 129},
                                      {10, 20},
                                      {17, 96},
                                      {20, 169},
                                      {32, 125},
                                      {35, 11},
                                      {36, 74},
                                      {38, 94},
                                      {38, 170},
                                      {40, 83},
                                      {41, 4},
                                      {47, 102},
                                      {47, 197},
                                      {51, 46},
                                      {51, 101},
                                      {54, 73},
                                      {56, 97},
                                      {56, 122}});
}

// A splice, a gain a few pulses behind it and a third event behind the gain, where the section
// behind the splice begins a window or less before the gain's rise: the search found that rise in
// its first pass, then widened its means to the noise's window, which took the gain's rise and the
// third event's fall for one stretch of fibre, and the gain and the third event went into the
// splice. Behind a rise that stands out near the section's start, as behind a drop, the means stay
// within the points before the step, though no fewer than the noise allows. Triples at 10-287 ns,
// from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, AGainCloseBehindASectionsStartKeepsTheMeansThatFoundIt) {
    ExpectFamilyTracesRight("triples", {{32, 49}, {32, 119}, {33, 37}, {35, 184}});
}

// A splice or a gain a few pulses before the next event: its top was read over a window that
// reached past the line after it onto the next event's rise or reflection, and the point there,
// above a line of two or three points with no scatter of its own to hold it to, made the splice
// or gain a reflection (-65 to -50 dB). The top lies on the event's own points, before the line
// after it starts. Gains before a gain, splices before a weak connector, pulses of 11-146 ns.
TEST(AutoAccuracy, ASpliceOrGainReadsItsTopOnItsOwnPointsNotTheNextEvents) {
    ExpectEventsWithTheirLosses(
        {
            // Two gains behind a splice, and behind a connector.
            "pulse=14 spacing=5.09 points=861 att=0.34 level=-14.33 noise=-39.05 event=1.654957,0.766 "
            "event=1.674263,-0.433 event=1.69261,-0.434 end=3.361138,-59.74 rise=1 edge=4024 dbnoise=0.002,0.02 "
            "peakwidth=1.13 integrate=1 seed=4618200",
            "pulse=146 spacing=12.125 points=791 att=0.323 level=-9.52 noise=-27.84 event=3.873898,0.708 "
            "event=3.962742,-0.221 event=4.004445,-0.305 end=7.164368,-58.64 integrate=1 seed=4218175",
            "pulse=116 spacing=18.162 points=833 att=0.24 level=-10.07 noise=-35.27 event=5.966682,0.241,-50.23 "
            "event=6.061908,-0.258 event=6.138007,-0.177 end=11.489267 rise=1 edge=2384 dbnoise=0.002,0.02 "
            "peakwidth=1.24 integrate=1 seed=5518142",
            // A splice before a weak connector, first behind the launch and behind a splice.
            "pulse=14 spacing=1.428 points=869 att=0.252 level=-10.52 noise=-28.53 event=0.397942,0.467 "
            "event=0.404462,0.492,-59.1 event=0.419772,0.749 end=0.955065 rise=1 edge=2581 dbnoise=0.002,0.02 "
            "peakwidth=1.34 integrate=1 seed=4018182",
            "pulse=126 spacing=7.088 points=915 att=0.262 level=-13.78 noise=-34.59 event=2.433615,0.614 "
            "event=2.468445,0.456,-57.21 event=2.500285,0.184,-54.72 end=5.066048 integrate=1 seed=3818101",
            // A splice before a weak connector with a gain behind it, and a gain before a weak connector.
            "pulse=14 spacing=3.624 points=718 att=0.219 level=-12.45 noise=-31.78 event=0.933307,0.303 "
            "event=0.947464,0.556,-57.23 event=0.966092,-0.391 end=1.876926 integrate=1 seed=3318035",
            "pulse=15 spacing=0.844 points=1205 att=0.339 level=-10.9 noise=-35.33 event=0.354747,0.356 "
            "event=0.358951,-0.191 event=0.363902,0.474,-56.03 end=0.8133,-57.28 rise=1 edge=2798 dbnoise=0.002,0.02 "
            "peakwidth=1.1 integrate=1 seed=5718082",
        },
        true);
}

// A gain, or a reflection, a few points behind an event whose short section behind it is read
// flat: the event read the level before it at its own point, which already lay on its rise (a
// gain stored -0.12 dB for -0.40, a weak connector 4.66 dB for 0.52). It reads the last point
// before its rise. Two gains behind a splice and behind a connector, two weak connectors behind a
// connector, 20-37 ns at 0.9-3 m points, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, AnEventBehindASectionReadFlatReadsItsLevelBeforeItsRise) {
    ExpectFamilyTracesRight("triples", {{32, 165}, {70, 139}, {53, 97}});
}

// A splice behind a section read flat by the event before it, whose own point (its event a hair
// before it) already lay on its fall: the splice read the level before it there and lost 0.06 to
// 0.11 dB of its loss (0.67 dB for 0.74). It reads the point before its fall. Splices behind a
// splice, a connector or a weak reflection, 10-86 ns at 0.5-4.4 m points, from seed sets outside
// those the analysis is mended on.
TEST(AutoAccuracy, ASpliceBehindASectionReadFlatReadsItsLevelBeforeItsFall) {
    ExpectFamilyTracesRight("triples",
                            {{35, 186}, {45, 10}, {48, 171}, {53, 188}, {60, 174}, {61, 186}, {70, 17}, {70, 106}});
}

// A weak connector behind a section of a few points, with a short section behind it that still
// falls on its reflection's tail: the fibre before it was too short to show the scatter of its
// points, so the tail went unjudged, and the line after the connector, fitted over the tail, ran
// down it (0.08 dB for 0.17, -0.92 dB for 0.34, -1.91 dB for 0.34). Behind such fibre the tail is
// judged against the noise of single points, the line after the connector is read flat past it,
// and the event behind reads the line before it over the settled points from there. Weak
// connectors behind a connector, a splice or a weak connector, and the events behind them, 11-672
// ns at 0.3-17 m points, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, TheTailBehindAConnectorAfterAShortSectionIsJudgedAgainstTheNoiseOfPoints) {
    ExpectFamilyTracesRight("triples", {{31, 30},
                                        {32, 61},
                                        {34, 175},
                                        {45, 110},
                                        {45, 188},
                                        {47, 120},
                                        {58, 3},
                                        {58, 127},
                                        {58, 138},
                                        {63, 79},
                                        {72, 87},
                                        {72, 114},
                                        {78, 4},
                                        {83, 126},
                                        {86, 116},
                                        {90, 192}});
}

// A splice behind a section read flat by the event before it, whose line before is a point read
// a hair past the splice's time: its top, read at its time, lay before that point, stood above
// it, and the splice was coded a reflection of -64 to -54 dB. Its top is read no earlier than the
// end of its line before. Splices behind connectors and splices, from seed sets outside those the
// analysis is mended on.
TEST(AutoAccuracy, ASpliceReadsItsTopNoEarlierThanItsLineBefore) {
    ExpectFamilyTracesRight("triples", {{39, 71}, {41, 56}, {41, 103}, {44, 115}, {58, 1}, {59, 150}, {77, 193}});
}

// Three events a few pulses apart, where the look close behind the first event's section start
// holds its means over the second and the third at once: the largest pair of means spans both
// steps, the mean before it on the second's ramp and the mean after it past the third. Neither
// the fibre before that step (a pulse of two to four means) nor the fibre behind it (where the
// third begins right behind the second's pulse) held, the step was turned down, and the second
// and third events went into the first one's loss. Where the means take in two steps, the first
// begins where the trace first leaves the fibre from the start. Triples at 12-417 ns and 0.5-19 m
// points, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, TwoStepsInTheMeansCloseBehindAnEventAreFoundOneAfterTheOther) {
    ExpectFamilyTracesRight("triples", {{31, 176},
                                        {32, 143},
                                        {33, 119},
                                        {34, 77},
                                        {34, 102},
                                        {34, 168},
                                        {39, 98},
                                        {43, 113},
                                        {48, 188},
                                        {55, 191},
                                        {60, 133},
                                        {65, 19},
                                        {73, 16},
                                        {85, 2}});
}

// Three connectors, the second a few pulses behind the first on a receiver's slow recovery: the
// section between them, all tail, is read flat, so it shows the second connector no slope of the
// fibre before it, and its tail behind it was judged against the fibre's usual attenuation, not
// the fibre's own: a line over the recovery, which still falls faster than the fibre, taken back
// to the connector lay above the fibre there (0.017 dB for 0.497, -0.014 for 0.184). The fibre
// before the first connector, the same fibre, gives the slope. Triples at 11 ns to 1 us, from seed
// sets outside those the analysis is mended on, and neighbours (other losses, third events a little
// further on, other seeds).
TEST(AutoAccuracy, AConnectorBehindASectionReadFlatReadsItsTailAgainstTheFibreBeforeIt) {
    ExpectFamilyTracesRight("triples",
                            {{36, 185}, {40, 64}, {46, 143}, {51, 9}, {57, 112}, {58, 48}, {62, 142}, {84, 60}});
    ExpectEventsWithTheirLosses(
        {"pulse=24 spacing=0.384 points=3147 att=0.313 level=-9.39 noise=-35.86 event=0.445799,0.455,-51.73 "
         "event=0.498271,0.374,-56.4 event=0.542525,0.153 end=0.966542 rise=1 edge=2244 dbnoise=0.002,0.02 "
         "peakwidth=1.41 recovery=370,2.99 integrate=1 seed=4032085",
         "pulse=19 spacing=0.422 points=5510 att=0.239 level=-14.45 noise=-34.21 event=0.718226,0.718,-57.59 "
         "event=0.975825,0.399,-58.07 event=1.233325,0.275,-59.89 end=1.86006,-59.58 rise=1 edge=1490 "
         "dbnoise=0.002,0.02 peakwidth=1.22 recovery=57.9,2.25 integrate=1 seed=5441883",
         "pulse=11 spacing=0.919 points=1337 att=0.31 level=-13.78 noise=-34.22 event=0.506037,0.365,-59.71 "
         "event=0.585202,0.520,-55.09 event=0.683303,-0.275 end=0.982914 rise=1 edge=967 dbnoise=0.002,0.02 "
         "peakwidth=1.07 recovery=193.5,2.32 integrate=1 seed=4300181",
         "pulse=73 spacing=0.928 points=1593 att=0.316 level=-8.86 noise=-25.77 event=0.481264,0.251,-52.73 "
         "event=0.636954,0.550,-50.48 event=0.817422,0.400 end=1.182637 rise=1 edge=917 dbnoise=0.002,0.02 "
         "peakwidth=1.3 recovery=112.8,1.97 integrate=1 seed=7810674",
         "pulse=54 spacing=1.037 points=1454 att=0.256 level=-13.81 noise=-29.9 event=0.600065,0.365,-54.06 "
         "event=0.752303,0.427,-55.71 event=0.900259,-0.439 end=1.205787,-54.59 rise=1 edge=1503 "
         "dbnoise=0.002,0.02 peakwidth=1.22 recovery=99.8,2.48 integrate=1 seed=4326756",
         "pulse=88 spacing=0.384 points=4798 att=0.224 level=-11.94 noise=-42.44 event=0.663994,0.676,-50.85 "
         "event=0.891788,0.259,-51.85 event=1.115549,0.208 end=1.473821,-50.17 rise=1 edge=3718 "
         "dbnoise=0.002,0.02 peakwidth=1.11 recovery=66.6,3.21 integrate=1 seed=2528309"});
}

// A connector (or a splice) a few pulses ahead of the next event, whose receiver's tail takes most
// of the section between them: the few points left to that section lay within their noise of the
// fibre's line through them, so the tail was taken for none, and the line over those points, which
// the tail still lowered across them, taken back over the tail to the event, lay above the fibre
// there (0.143 dB for 0.225 at 250 ns, 0.228 for 0.407 at 20 ns). A section shorter than the tail
// before it reads the fibre's level at the event where the tail comes down to it. Triples at 10 ns
// to 2 us, from seed sets outside those the analysis is mended on, and neighbours (other losses,
// third events a little further on, other seeds).
TEST(AutoAccuracy, AConnectorBeforeASectionShorterThanItsTailReadsTheFibresLevelWhereTheTailComesDown) {
    ExpectFamilyTracesRight("triples",
                            {{33, 9}, {36, 25}, {47, 110}, {55, 135}, {66, 50}, {78, 198}, {84, 50}, {88, 168}});
    ExpectEventsWithTheirLosses(
        {"pulse=300 spacing=10.342 points=843 att=0.324 level=-9.99 noise=-30.09 event=2.928035,0.352,-56.75 "
         "event=3.242370,0.347,-52.37 event=3.583638,0.281 end=6.645265,-49.47 rise=1 edge=1881 "
         "dbnoise=0.002,0.02 peakwidth=1.23 recovery=56.5,0.65 integrate=1 seed=3077052",
         "pulse=321 spacing=2.646 points=1121 att=0.292 level=-10.27 noise=-32.43 "
         "event=0.944544,0.457,-46.97 event=1.292204,0.638,-52.04 event=1.500491,0.243 end=2.371455,-59.84 "
         "rise=1 edge=2109 dbnoise=0.002,0.02 peakwidth=1.08 recovery=61.1,2.44 integrate=1 seed=4914729",
         "pulse=17 spacing=1.818 points=860 att=0.274 level=-12.78 noise=-30.28 event=0.551687,0.133 "
         "event=0.557928,0.336,-53.69 event=0.584702,0.309 end=1.19841,-57.96 rise=1 edge=949 "
         "dbnoise=0.002,0.02 peakwidth=1.1 integrate=1 seed=4197897",
         "pulse=70 spacing=4.885 points=876 att=0.306 level=-14.13 noise=-31.33 event=1.383870,0.474,-52.63 "
         "event=1.483755,0.452,-53.95 event=1.575132,0.570 end=3.297819 rise=1 edge=1902 dbnoise=0.002,0.02 "
         "peakwidth=1.07 recovery=199.6,2.97 integrate=1 seed=6828229",
         "pulse=11 spacing=0.761 points=1341 att=0.287 level=-13.98 noise=-30.87 event=0.350695,0.646 "
         "event=0.354023,0.383,-56.27 event=0.379292,0.596 end=0.816263,-56.61 rise=1 edge=865 "
         "dbnoise=0.002,0.02 peakwidth=1.48 integrate=1 seed=6001115"});
}

// A splice with a gain a pulse or two behind it, and a third event behind the gain: the section
// search found the splice's drop, looked again around it and took the gain's larger rise behind it
// instead. Its next pass fitted the fibre before that rise over the splice's fall, whose scatter
// raised the step thresholds past every event there: the search found nothing, and all three
// events were lost (the trace fell and rose by half a dB between them). A rise behind a drop inside
// the section is a gain's, which the next pass finds from the drop. Triples at 14-324 ns and
// 0.3-13 m points, from seed sets outside those the analysis is mended on.
TEST(AutoAccuracy, AGainBehindALossIsFoundAfterTheLoss) {
    ExpectFamilyTracesRight("triples", {{33, 1}, {33, 2}, {42, 184}, {46, 34}, {59, 81}, {78, 91}, {80, 57}, {90, 98}});
}

// Three events a few pulses apart, the second and the third so close behind the first that no
// point of fibre (or a single one) lies between their ramps: the fall from where the section
// behind the first starts lasts longer than a pulse and a half, was taken for the tail of a
// receiver, and the start moved past both steps, which went into the first event's loss. The
// look close behind the start tells the two steps apart there and the section starts where it
// did. Triples at 10-470 ns and 0.3-18 m points, from seed sets outside those the analysis is
// mended on.
TEST(AutoAccuracy, TwoStepsCloseBehindAnEventAreNoReceiversTail) {
    ExpectFamilyTracesRight("triples", {{32, 157},
                                        {35, 182},
                                        {38, 125},
                                        {39, 34},
                                        {42, 91},
                                        {44, 109},
                                        {46, 98},
                                        {52, 90},
                                        {60, 149},
                                        {64, 121},
                                        {72, 58},
                                        {77, 35},
                                        {81, 101},
                                        {90, 126}});
}

// A gain a pulse to a few pulses behind a splice or connector, close behind the start of the
// section after it: the section search fitted the fibre's noise over its first two windows, which
// held the gain's rise, and that rise, read as noise, raised the step thresholds past it (to the
// largest noise a fit gives). The gain was lost and the first event stored the pair's sum. Fibre
// does not rise: where the first windows rise by half their scatter or more, the noise is read
// behind them. Pairs and top-pairs at 28 ns-2 us and 0.3-14 m points, from seed sets outside
// those the analysis is mended on.
TEST(AutoAccuracy, AGainCloseBehindASectionStartIsNotReadAsTheFibresNoise) {
    ExpectFamilyTracesRight("pairs", {{39, 180}, {44, 79}, {49, 132}, {51, 122}, {56, 147}, {58, 109}});
    ExpectFamilyTracesRight("top-pairs", {{33, 41}, {48, 158}});
}

// A splice, a gain 26-33 m behind it and a second splice 28-45 m behind that, measured at 50 ns
// and 5.08 m points, averaged: the section behind the first splice holds the gain's rise, which
// ends a point before the second splice's section begins. The split of that rising section needs
// the rise's top on its last point but one; and the fit over the section's first windows, rising
// with the gain, had given the fibre a rising slope, so the second splice's start was walked back
// over the four points of fibre before its fall to the gain's top (a false event there and the
// splice lost). The fibre's slope never rises.
TEST(AutoAccuracy, ASpliceBehindAGainCloseBehindASpliceStartsWhereItsFallDoes) {
    struct TCase {
        double GainKm, SpliceKm;
        int Seed;
    };
    const TCase cases[] = {{1.551107, 1.588487, 19132},
                           {1.544426, 1.572426, 20132},
                           {1.548426, 1.576426, 21132},
                           {1.551126, 1.579126, 22132},
                           {1.544426, 1.589426, 22132}};
    for (const TCase& c : cases) {
        char fibre[200];
        std::snprintf(fibre, sizeof fibre,
                      "att=0.301 level=-13.7 noise=-26.35 event=1.518426,0.713 event=%.6f,-0.318 event=%.6f,0.511 "
                      "end=3.296499,-14.08 seed=%d",
                      c.GainKm, c.SpliceKm, c.Seed);
        ExpectMeasuredRight(fibre,
                            {{"splice", 1.518426, 0.713, TFamilyEvent::kNone, false},
                             {"gain", c.GainKm, -0.318, TFamilyEvent::kNone, false},
                             {"splice", c.SpliceKm, 0.511, TFamilyEvent::kNone, false},
                             {"reflective end", 3.296499, 0, -14.08, true}},
                            1, 2, 1, false, "measured-triples");
    }
}

// Two events a few pulses apart whose ramps lie a point apart or touch (a splice and a splice or a
// gain, behind a splice or a connector): the section search read them as one step, and the fibre
// behind that step resumed past both, so the second's loss went into the first's (0.983 dB stored
// for 0.411, a gain stored as a loss of 0.193 dB) and the event behind them was lost too. The
// section behind the first starts where its pulse has passed wherever the look close behind that
// point tells a step of its own there. Triples at 12-438 ns and 0.4-17 m points, from seed sets
// outside those the analysis is mended on.
TEST(AutoAccuracy, TwoStepsTheSectionSearchReadsAsOneAreEachTheirOwnEvent) {
    ExpectFamilyTracesRight("triples", {{31, 96},
                                        {36, 129},
                                        {37, 170},
                                        {43, 75},
                                        {47, 12},
                                        {49, 149},
                                        {54, 92},
                                        {60, 99},
                                        {62, 60},
                                        {65, 43},
                                        {70, 15},
                                        {72, 161},
                                        {74, 39},
                                        {79, 33},
                                        {85, 151},
                                        {88, 171}});
}

// The same two steps read as one, where the look close behind the first finds the second right
// on the point the fibre behind the first would resume: the section began on that point, its
// first, where no search finds a step, so the second's loss went into the first's (1.340 dB stored
// for 0.320, 1.981 dB for 0.477) and the events behind were lost. The section starts where the
// first's pulse has passed, as it does for a step before that point. Triples at 11-69 ns and
// 2-19 m points from seed sets outside those the analysis is mended on, and one at other noise.
TEST(AutoAccuracy, ASecondStepOnThePointTheFibreResumesIsItsOwnEvent) {
    ExpectFamilyTracesRight("triples",
                            {{33, 24}, {33, 181}, {37, 80}, {42, 17}, {44, 190}, {54, 140}, {57, 110}, {58, 176}});
    ExpectEventsWithTheirLosses({"pulse=11 spacing=5.134 points=812 att=0.327 level=-10.44 noise=-32.81 "
                                 "event=1.445786,0.477 event=1.46137,0.785 event=1.479336,0.778 end=3.137017,-56.1 "
                                 "integrate=1 seed=3318025"},
                                true);
}

// Two splices a few points before a weak connector, a point or two of fibre between each ramp and
// the next: the look before the connector found the second splice with means that took in the
// first as well, a point or two early on the first one's ramp, and looked for the first in front
// of that point, which left it too few points of fibre behind it: both splices went into the
// connector's loss (1.556 dB for 0.453). The second begins where the trace leaves the fibre between
// the two. Triples at 10-77 ns and 1.6-19 m points, from seed sets outside those the analysis is
// mended on.
TEST(AutoAccuracy, TwoSplicesBeforeAConnectorWhoseMeansTakeInBothAreEachTheirOwnEvent) {
    ExpectFamilyTracesRight("triples", {{32, 29},
                                        {36, 56},
                                        {37, 121},
                                        {39, 64},
                                        {40, 148},
                                        {43, 110},
                                        {52, 44},
                                        {57, 152},
                                        {60, 69},
                                        {62, 155},
                                        {65, 69},
                                        {68, 16},
                                        {71, 74},
                                        {76, 145},
                                        {80, 28},
                                        {90, 193}});
}

// A connector at 0.3-3 us whose top the receiver held, with a second event one to three pulses
// behind: the section behind the connector starts past the receiver's fall, but its distance,
// taken from that point, read back a hair short onto the last point of the top. The second look
// searched from there, fitted the fibre over the 1 dB fall, and with thresholds raised by that
// scatter found nothing: the second event went into the connector's loss (0.693 dB for 0.465 and
// a 0.228 dB splice; 0.287 dB for 0.520 and a -0.330 dB gain).
TEST(AutoAccuracy, ASecondEventBehindAConnectorsHeldTopIsNotReadIntoItsLoss) {
    ExpectFamilyTracesRight("pairs", {{36, 68}, {38, 150}, {48, 31}, {50, 125}, {60, 169}});
    ExpectFamilyTracesRight("top-pairs", {{60, 118}});
    ExpectEventsWithTheirLosses({
        "pulse=1741 spacing=17.734 points=900 att=0.322 level=-10.9 noise=-42.4 event=6.363397,0.465,-33.31 "
        "event=6.842750,0.228 end=12.403099,-51.96 rise=1 edge=3000 dbnoise=0.002,0.02 peakwidth=1.25 integrate=1 "
        "seed=3611069",
        "pulse=1750 spacing=7.887 points=1363 att=0.304 level=-11.09 noise=-30.38 event=4.170093,0.52,-36.67 "
        "event=4.620403,-0.33 end=8.598149,-35.85 rise=1 edge=1620 dbnoise=0.002,0.02 peakwidth=1.37 integrate=1 "
        "seed=3850746",
        "pulse=2115 spacing=14.521 points=923 att=0.248 level=-11.74 noise=-32.6 event=5.324188,0.292,-50.4 "
        "event=5.868906,0.515 end=10.492659 seed=4811032",
        "pulse=2115 spacing=14.521 points=923 att=0.248 level=-11.74 noise=-32.6 event=5.324188,0.292,-50.4 "
        "event=5.832242,0.515 end=10.492659 seed=4850627",
        "pulse=2873 spacing=11.822 points=1218 att=0.346 level=-11.19 noise=-31.87 event=5.341496,0.764,-45.75 "
        "event=6.176668,0.651 end=11.46262 seed=5050721",
        "pulse=2873 spacing=11.822 points=1218 att=0.346 level=-11.19 noise=-31.87 event=5.341496,0.764,-45.75 "
        "event=6.236938,0.651 end=11.46262 seed=5042802",
        "pulse=268 spacing=13.61 points=832 att=0.186 level=-11.05 noise=-34.37 event=4.422132,0.542,-22.32 "
        "event=4.514979,0.29 end=8.593207,-50.32 seed=6016119",
        "pulse=320 spacing=17.03 points=828 att=0.297 level=-13.41 noise=-38.99 event=4.353283,0.335,-44.2 "
        "event=4.456392,0.308,-50.41 end=10.691622 rise=1 edge=4351 dbnoise=0.002,0.02 peakwidth=1.43 integrate=1 "
        "seed=6042846",
    });
}

// Two or three losses a few points apart at pulses of a point or two, their ramps a point apart:
// the look close behind the event before took the means over both for one step and, with no
// fibre behind it over even the fewest points (the point between the ramps is all the fibre
// there is), turned the step down. The first event stored every loss (1.13 dB for a splice of
// 0.38 with 0.25 and 0.50 dB behind it; 1.77 dB for a connector of 0.65 with 0.35 and 0.78).
// Triples of seed sets outside those the analysis is mended on, and neighbours of them (other
// pulses, gaps, losses and noise).
TEST(AutoAccuracy, LossesWhoseRampsLieAPointApartAreEachTheirOwnEvent) {
    ExpectFamilyTracesRight("triples", {{31, 43}, {32, 18}, {34, 121}, {41, 27}, {42, 45}, {42, 76}, {43, 179}});
    ExpectEventsWithTheirLosses({
        "pulse=11 spacing=1.009 points=869 att=0.299 level=-11.71 noise=-42.91 event=0.331504,0.448 "
        "event=0.336214,0.247 event=0.339969,0.498 end=0.674529 rise=1 edge=953 dbnoise=0.002,0.02 peakwidth=1.18 "
        "integrate=1 seed=21826909",
        "pulse=10 spacing=1.009 points=869 att=0.299 level=-11.71 noise=-42.91 event=0.331504,0.446 "
        "event=0.335736,0.247 event=0.339110,0.591 end=0.674529 rise=1 edge=953 dbnoise=0.002,0.02 peakwidth=1.18 "
        "integrate=1 seed=21827893",
        "pulse=11 spacing=1.009 points=869 att=0.299 level=-11.71 noise=-42.91 event=0.331504,0.381 "
        "event=0.335747,0.268 event=0.339130,0.434 end=0.674529 rise=1 edge=953 dbnoise=0.002,0.02 peakwidth=1.18 "
        "integrate=1 seed=21828401",
        "pulse=212 spacing=18.686 points=872 att=0.297 level=-12.81 noise=-33.56 event=6.361699,0.582,-51.86 "
        "event=6.473548,0.284 event=6.539864,0.712 end=12.556287,-58.62 integrate=1 seed=22527331",
        "pulse=206 spacing=18.686 points=872 att=0.297 level=-12.81 noise=-33.56 event=6.361699,0.553,-51.86 "
        "event=6.473496,0.288 event=6.539781,0.765 end=12.556287,-58.62 integrate=1 seed=22527688",
    });
}

// A gain a few hundred metres behind a connector at 1-2 us, the section behind the connector
// starting on the last point of the receiver's fall from the connector's top (0.08-0.3 dB above the
// fibre behind it): the second look fitted the fibre from that point, and the scatter its drop gave
// the fit raised the step thresholds past the gain's rise (0.5 dB for a -0.24 dB gain), which went
// into the connector's loss (0.438 dB for 0.568; 0.007 dB for 0.202). The search starts past it.
TEST(AutoAccuracy, AGainBehindTheLastPointOfAConnectorsFallIsNotReadIntoItsLoss) {
    ExpectFamilyTracesRight("pairs", {{32, 180}, {56, 37}});
    ExpectEventsWithTheirLosses({
        "pulse=1231 spacing=3.728 points=1785 att=0.283 level=-15.12 noise=-36.67 event=2.46009,0.568,-38.76 "
        "event=2.895121,-0.209 end=5.323192 rise=1 edge=2288 dbnoise=0.002,0.02 peakwidth=1.48 integrate=1 "
        "seed=3212181",
        "pulse=1231 spacing=3.728 points=1785 att=0.283 level=-15.12 noise=-36.67 event=2.46009,0.568,-38.76 "
        "event=2.905251,-0.282 end=5.323192 rise=1 edge=2288 dbnoise=0.002,0.02 peakwidth=1.48 integrate=1 "
        "seed=3217181",
        "pulse=1226 spacing=3.728 points=1785 att=0.283 level=-15.12 noise=-36.67 event=2.46009,0.568,-38.76 "
        "event=2.905560,-0.227 end=5.323192 rise=1 edge=2288 dbnoise=0.002,0.02 peakwidth=1.48 integrate=1 "
        "seed=3228181",
        "pulse=2077 spacing=9.925 points=1106 att=0.317 level=-8.68 noise=-37.56 event=4.425884,0.202,-43.91 "
        "event=4.850259,-0.273 end=8.777974,-42.14 rise=1 edge=2299 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 "
        "seed=5615038",
        "pulse=2077 spacing=9.925 points=1106 att=0.317 level=-8.68 noise=-37.56 event=4.425884,0.202,-43.91 "
        "event=4.842076,-0.351 end=8.777974,-42.14 rise=1 edge=2299 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 "
        "seed=5617038",
        "pulse=2166 spacing=9.925 points=1106 att=0.317 level=-8.68 noise=-37.56 event=4.425884,0.202,-43.91 "
        "event=4.865394,-0.264 end=8.777974,-42.14 rise=1 edge=2299 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 "
        "seed=5667038",
    });
}

// A gain a few pulses behind a connector or splice at 6-10 us, on fibre of 0.35 dB/km: the look
// close behind the section's start holds its means at long pulses to the usual fibre's fall, and
// over the pulse the fibre's own steeper fall came to more than its threshold (0.13-0.17 dB). That
// false step split the section at its start, the search behind it began on the gain's rise, took
// the rise for scatter, and the gain went into the first event's loss (0.409 dB for 0.540 and a
// -0.188 dB gain). A loss there stands out of the fibre's own fall as the section before shows it.
TEST(AutoAccuracy, AGainAFewLongPulsesBehindAnEventOnSteepFibreIsItsOwnEvent) {
    ExpectFamilyTracesRight("pairs", {{35, 26}, {36, 186}, {46, 144}, {47, 19}, {52, 133}});
    ExpectEventsWithTheirLosses({
        "pulse=8102 spacing=4.905 points=8897 att=0.352 level=-7.16 noise=-41.35 event=15.21542,0.54,-31.55 "
        "event=17.336346,-0.157 end=34.908556,-31.28 seed=3513027",
        "pulse=9595 spacing=7.467 points=7506 att=0.352 level=-6.94 noise=-41.06 event=22.590279,0.512,-26.61 "
        "event=25.234229,-0.318 end=44.832921,-35.27 rise=1 edge=3655 dbnoise=0.002,0.02 peakwidth=1.14 "
        "recovery=89.5,5.1 integrate=1 seed=3612187",
        "pulse=8835 spacing=5.039 points=8977 att=0.353 level=-5 noise=-32.45 event=14.862321,0.294,-25.85 "
        "event=17.481665,-0.245 end=36.187063 seed=4621145",
        "pulse=7467 spacing=4.898 points=7437 att=0.36 level=-7.76 noise=-35.52 event=12.396744,0.655 "
        "event=14.938268,-0.152 end=28.800061 rise=1 edge=892 dbnoise=0.002,0.02 peakwidth=1.06 integrate=1 "
        "seed=4721020",
        "pulse=6556 spacing=5.13 points=6872 att=0.349 level=-10.67 noise=-39.55 event=14.079663,0.323 "
        "event=15.740359,-0.182 end=28.200608,-52.3 seed=5215134",
    });
}

// A weak connector at 1-2 us and 12-20 m points, whose top the receiver held a tenth to a half of
// a pulse longer, behind a first event: the loss's ramp runs down that top, which then ends in
// the receiver's fall within a point or two. The section behind the connector started where its
// pulse had passed, on the top, and the look close behind that start read the fall as a step of
// its own: a 0.474 dB connector stored as 0.166 dB and a false 0.351 dB event 151 m behind. A
// fall of most of the step within an eighth of the pulse (two points at least) that does not first
// rise is the end of a held top, at pulses of six points and more as at longer ones.
TEST(AutoAccuracy, TheFallThatEndsAWeakConnectorsHeldTopIsNoEventOfItsOwn) {
    ExpectFamilyTracesRight("pairs", {{66, 138}, {68, 137}, {79, 162}, {85, 58}});
    ExpectFamilyTracesRight("triples", {{77, 118}});
    ExpectEventsWithTheirLosses({
        "pulse=1831 spacing=19.68 points=425 att=0.294 level=-10.91 noise=-34.12 event=3.557795,0.565 "
        "event=4.032603,0.494,-59.7 end=7.378032 rise=1 edge=2663 dbnoise=0.002,0.02 peakwidth=1.21 "
        "integrate=1 seed=9371630",
        "pulse=1340 spacing=18.026 points=441 att=0.287 level=-10.25 noise=-39.17 event=4.120117,0.68 "
        "event=4.425792,0.214,-58.7 end=6.960142 rise=1 edge=1583 dbnoise=0.002,0.02 peakwidth=1.15 "
        "integrate=1 seed=277616",
        "pulse=1502 spacing=16.009 points=508 att=0.323 level=-12.86 noise=-40.42 event=3.375423,0.584 "
        "event=3.735864,0.651,-59.2 end=7.134781 rise=1 edge=2407 dbnoise=0.002,0.02 peakwidth=1.32 "
        "integrate=1 seed=7506380",
        "pulse=1278 spacing=13.157 points=654 att=0.265 level=-12.51 noise=-39.45 event=5.356531,0.628 "
        "event=5.696177,0.236,-58.51 end=7.617272 rise=1 edge=4936 dbnoise=0.002,0.02 peakwidth=1.12 "
        "integrate=1 seed=9423553",
        "pulse=1556 spacing=19.829 points=361 att=0.313 level=-12.24 noise=-37.1 event=4.117154,0.369 "
        "event=4.525746,0.219,-57.92 end=6.163895 rise=1 edge=1028 dbnoise=0.002,0.02 peakwidth=1.46 "
        "integrate=1 seed=9076932",
        "pulse=1038 spacing=18.246 points=508 att=0.291 level=-11.57 noise=-34.36 event=4.55585,0.501 "
        "event=4.855703,0.432,-59.94 end=8.275573 rise=1 edge=4673 dbnoise=0.002,0.02 peakwidth=1.45 "
        "integrate=1 seed=6495047",
    });
}

// A front reflection at 60-120 ns and 0.5-1 m points whose receiver recovers slowly, over tens of
// metres: the first section started on that recovery, still falling, and the fit behind the launch
// read its first pulse as a loss's ramp with fibre behind (a false 0.289 dB event 28 m out, and
// one of 0.120 dB 40 m out). Behind a loss's ramp the fibre holds; the recovery still falls there.
TEST(AutoAccuracy, TheFirstPulseOfAReceiversRecoveryFromTheFrontIsNoLoss) {
    ExpectFamilyTracesRight("top-pairs", {{61, 4}, {72, 172}, {98, 116}});
    ExpectEventsWithTheirLosses({
        "pulse=96 spacing=0.927 points=1815 att=0.21 level=-8.01 noise=-23.08 event=0.455529,0.556,-33.4 "
        "event=0.833165,0.465,-23.7 end=1.346655 rise=1 edge=865 dbnoise=0.002,0.02 peakwidth=1.45 "
        "recovery=151.1,9.53 integrate=1 seed=7976184",
    });
}

// A receiver recovering slowly from the front reflection at 60-300 ns and fractions of a metre a
// point, too faintly for the launch's own judgements of its tail: where the fit behind the launch
// declines the recovery's first pulse, the look close behind the section's start read the same fall
// as a loss (false events of 0.14 to 0.19 dB 25-50 m out, or a connector's loss cut short by what
// went to one). The fall eases off from quarter pulse to quarter pulse, where a loss falls evenly
// across the pulse; and the fibre behind any ramp the fit takes holds.
TEST(AutoAccuracy, AReceiversRecoveryThatEasesOffBehindTheLaunchIsNoLoss) {
    ExpectFamilyTracesRight("top-pairs", {{41, 34}, {49, 106}, {54, 6}, {55, 129}, {57, 109}, {58, 83}, {58, 191}});
    ExpectFamilyTracesRight("pairs", {{50, 21}, {51, 3}});
}

namespace {

// A trace of a measured family (its seed set and index), measured with other noise (another seed)
// and with every event behind the first a number of points further on.
struct TMeasuredNeighbour {
    int Set, Index, OtherNoise;
    double PointsFurther;
};

// Each neighbour measured and judged right as its family judges it.
void ExpectMeasuredNeighboursRight(const char* family, std::initializer_list<TMeasuredNeighbour> rows) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    const TFamily* f = FindAccuracyFamily(family);
    ASSERT_NE(f, nullptr) << family;
    for (const TMeasuredNeighbour& row : rows) {
        TFamilyTrace t = DrawFamilyTrace(FamilyAtSeedSet(*f, row.Set), row.Index);
        TSynthDescription fibre;
        std::string why;
        ASSERT_TRUE(ParseSynthDescription(t.Description, fibre, &why)) << why;
        fibre.Seed += uint64_t(row.OtherNoise) * 7919;
        for (size_t k = 1; k < fibre.Events.size(); ++k)
            fibre.Events[k].Km = t.Events[k].Km = fibre.Events[k].Km + row.PointsFurther * t.SpacingM * 0.001;
        t.Description = FormatSynthDescription(fibre);
        SCOPED_TRACE(std::string(family) + " seeds " + std::to_string(row.Set) + " #" + std::to_string(row.Index) +
                     ": " + t.Description);
        const std::unique_ptr<TSorData> trace = MeasureFamilyTrace(korvane, t, ScratchDir("measured_neighbours"), &why);
        ASSERT_TRUE(trace) << why;
        const TFamilyOutcome o = JudgeFamilyOutcome(*f, t, *trace);
        EXPECT_TRUE(o.Right()) << FamilyTraceText(o);
    }
}

} // namespace

// Two events a few pulses behind a connector, measured at 20 to 300 ns: the trace settles on the
// fibre between them, but the look close behind the connector held the fibre behind the first to
// means whose last points lie on the ramp of the second, took that part of the second for a fall
// of the fibre's own and turned the first step down; both went into the connector's loss (1.444
// dB for 0.725, behind it 0.345 and 0.375 dB splices 20 m apart at 50 ns). Each is its own event:
// on the traces themselves, measured with other noise (another seed) and with the second and
// third events half a point and a point further on.
TEST(AutoAccuracy, TwoEventsAFewPulsesBehindAConnectorAreEachTheirOwn) {
    ExpectMeasuredNeighboursRight(
        "measured-triples",
        {{32, 143, 0, 0}, {32, 143, 2, 0.5}, {32, 143, 3, 1}, {34, 17, 0, 0},  {34, 17, 2, 0.5},  {34, 17, 3, 1},
         {34, 180, 0, 0}, {34, 180, 2, 0.5}, {34, 180, 3, 1}, {35, 48, 0, 0},  {35, 48, 2, 0.5},  {35, 48, 3, 1},
         {35, 195, 0, 0}, {35, 195, 2, 0.5}, {35, 195, 3, 1}, {38, 141, 0, 0}, {38, 141, 2, 0.5}, {38, 141, 3, 1},
         {40, 19, 0, 0},  {40, 19, 0, 0.5},  {40, 19, 0, 1},  {40, 24, 0, 0},  {40, 24, 2, 0.5},  {40, 24, 3, 1}});
}

// A step whose edge the measurement smooths point by point (20 and 50 ns) goes on falling past its
// pulse, each point by less than the one before. The look close behind the event before held the
// fibre behind the step to the means just past the pulse, took that smoothed edge for a fall of the
// fibre's own and turned the step down: the step and the one behind it went into that event's
// loss, or were lost. Where the fall eases off from the step's steepest all through those means,
// behind points of fibre, it is the step's own: on the traces, with other noise and with the
// second and third events up to two points further, at points of 1.27 to 10 m.
TEST(AutoAccuracy, ASmoothedStepEdgeIsNoFallOfTheFibreBehindIt) {
    ExpectMeasuredNeighboursRight(
        "measured-triples",
        {{31, 129, 0, 0}, {31, 129, 2, 2},  {33, 86, 0, 0},  {33, 86, 3, 1},  {34, 24, 0, 0},  {34, 24, 2, 0.5},
         {38, 31, 0, 0},  {38, 31, 1, 1.5}, {40, 21, 0, 0},  {40, 21, 3, 1},  {36, 17, 0, 0},  {36, 17, 0, 1},
         {33, 3, 0, 0},   {33, 3, 2, 0.5},  {36, 169, 0, 0}, {36, 169, 3, 1}, {32, 121, 0, 0}, {32, 121, 3, 1},
         {39, 35, 0, 0},  {39, 35, 2, 0.5}, {31, 40, 0, 0},  {31, 40, 0, 0.5}});
}

// The section behind a loss a few pulses before the next event started where the loss's edge,
// smoothed point by point by the measurement (20 and 50 ns), still fell: its line, fitted over
// the few points up to the next event, leaned with that fall, and the loss read at the step fell
// short (0.561 dB for 0.648). The section starts where that fall ends: on the traces, with other
// noise and with the second and third events up to two points further, at points of 2.54 and 5.08 m.
TEST(AutoAccuracy, ALossIsReadOnTheFibrePastItsSmoothedEdge) {
    ExpectMeasuredNeighboursRight("measured-triples", {{32, 148, 0, 0},
                                                       {32, 148, 3, 1},
                                                       {34, 153, 0, 0},
                                                       {34, 153, 1, 1.5},
                                                       {36, 27, 0, 0},
                                                       {36, 27, 2, 2},
                                                       {39, 182, 0, 0},
                                                       {39, 182, 0, 1},
                                                       {40, 171, 0, 0},
                                                       {40, 171, 1, 1.5},
                                                       {38, 26, 0, 0},
                                                       {38, 26, 0, 0.5},
                                                       {39, 168, 0, 0},
                                                       {39, 168, 2, 0.5},
                                                       {31, 190, 0, 0},
                                                       {31, 190, 2, 0.5},
                                                       {34, 124, 0, 0},
                                                       {34, 124, 3, 1}});
}

// A strong connector behind one at the top of the scale, both held there past the pulse (100 and
// 300 ns): the search found the second one's rise, and the step placed again with the fibre
// before it moved on to the fall at the end of its held top, the largest step there. Taken for a
// loss at that fall, the second connector went into the first one's loss (0.830 dB for 0.426 and
// 0.405). A fall from a top held since the rise is the same reflection's, as one within its pulse
// is: on the traces, with other noise and with the second connector up to three points further.
TEST(AutoAccuracy, AStrongConnectorBehindOneAtTheTopOfTheScaleIsItsOwn) {
    ExpectMeasuredNeighboursRight("measured-top-pairs", {{31, 74, 0, 0},
                                                         {31, 74, 1, 0.5},
                                                         {31, 74, 2, 1},
                                                         {31, 74, 3, 2},
                                                         {31, 74, 0, 3},
                                                         {35, 45, 0, 0},
                                                         {35, 45, 1, 0.5},
                                                         {35, 45, 2, 1},
                                                         {35, 45, 3, 2},
                                                         {35, 45, 0, 3}});
}

// A splice, a gain or a weak connector a few pulses behind a connector, at pulses of one to three
// points: between the connector's fall and the third event's rise the section held five to a
// dozen points, too few for the means of the look close behind its start (a mean before the step,
// the pulse, a mean after it and a window of fibre) yet more than the shortest sections. Nothing
// was looked for there, and the second event went into the connector's loss (0.809 dB for 0.360
// and 0.424 at 187 ns on 9.5 m points). Such a section is searched for two levels of a mean's
// points each and the change between them, placed where it spans the fewest points: on family
// traces, and on neighbours drawn at other pulses, points, gaps, losses and noise, each event
// within a pulse of its place.
TEST(AutoAccuracy, AnEventInASectionTooShortForTheCloseLookIsItsOwn) {
    ExpectFamilyTracesRight("triples", {{34, 42}, {35, 179}, {37, 191}, {44, 19}, {53, 126}, {57, 111}});
    ExpectAllFoundEach({
        "pulse=130 spacing=6.270 points=900 att=0.209 level=-11.29 noise=-31.21 event=2.532555,0.295,-53.59 "
        "event=2.566237,-0.327 event=2.625320,0.297,-52 end=5.065110 seed=6286474",
        "pulse=350 spacing=19.941 points=900 att=0.193 level=-9.02 noise=-33.61 event=5.656305,0.330,-52.58 "
        "event=5.768893,0.519,-53.43 event=5.924145,0.588,-52 end=11.312610 seed=4484470",
        "pulse=90 spacing=5.154 points=900 att=0.185 level=-13.40 noise=-37.66 event=1.896221,0.396,-52.20 "
        "event=1.924336,-0.453 event=1.967592,0.586,-52 end=3.792442 seed=6754481",
        "pulse=350 spacing=14.214 points=900 att=0.238 level=-9.36 noise=-33.62 event=4.995097,0.330,-50.50 "
        "event=5.085865,-0.276 event=5.190909,0.501,-52 end=9.990194 seed=5146987",
        "pulse=90 spacing=3.179 points=900 att=0.269 level=-9.11 noise=-35.53 event=0.761783,0.421,-52.63 "
        "event=0.785422,0.338,-53.34 event=0.819147,0.423,-52 end=1.523565 seed=3312256",
        "pulse=130 spacing=4.891 points=900 att=0.317 level=-10.19 noise=-26.87 event=1.639295,0.224,-51.55 "
        "event=1.673026,0.177,-50.44 event=1.721790,0.545,-52 end=3.278590 seed=2524291",
    });
}

// Three events three to five points apart at pulses within a point (10-120 ns at 1-20 m points):
// each event is a step between two neighbouring points, with two or three points of fibre between
// them. The section search's means took two events in at once: the first was read with a part of
// its loss, the two behind it were merged into one event (two gains as one), or all three went
// into the fibre, and a section between events at the end of a long one was never searched.
// Close behind a section's start and close before its end the step is now looked for between
// single points. Rows: such triples as their family judges them (two gains, a gain and a
// reflection, the three at the end of a section, a reflection's fall on the point before the
// next step), and neighbours of them on other seed sets; then traces that must stay right: a
// splice a few points behind a connector whose fall lingers on a point past its pulse, a second
// splice whose change a bandwidth-limited edge spreads over the point before it, a gain whose
// section the event before placed on the last point of its change, and a connector whose
// receiver's tail keeps the section behind it far from it.
TEST(AutoAccuracy, EventsAFewPointsApartAtAPulseWithinAPointAreEachTheirOwn) {
    ExpectFamilyTracesRight("triples",
                            {{31, 114}, {31, 190}, {32, 24},  {32, 57},  {32, 147}, {35, 155}, {44, 58}, {50, 46},
                             {53, 113}, {59, 193}, {60, 112}, {63, 118}, {66, 182}, {68, 25},  {71, 4},  {75, 43},
                             {80, 96},  {81, 92},  {87, 97},  {92, 2},   {93, 159}, {97, 172}, {100, 7}});
    ExpectFamilyTracesRight("triples", {{31, 74}, {32, 165}, {36, 26}});
    ExpectFamilyTracesRight("pairs", {{87, 67}, {127, 147}});
    ExpectMeasuredNeighboursRight("measured-top-pairs", {{42, 53, 0, 0}});
}

// A splice a few pulses before a larger loss, on quiet, slowly falling fibre: the second look's
// first means found the splice, and the next pass, widened for the fibre's fall to show, fitted the
// step over points reaching past the larger loss, slid onto it and never came back: the splice was
// lost outright (or merged into the loss behind it). Behind a drop, where the stretch the widened
// means reach past it holds an event, the means the noise asks for place the step again. A splice
// before a splice or a connector, before a gain, at 13-33 ns and points of 0.26-1.1 m.
TEST(AutoAccuracy, ASpliceAFewPulsesBeforeALargerLossIsNotSlidOntoIt) {
    ExpectEventsWithTheirLosses(
        {"pulse=33 spacing=0.31 points=3172 att=0.333 level=-14.83 noise=-45.51 event=0.43986,0.196 "
         "event=0.45482,0.456 event=0.465694,0.543 end=0.786503,-54.81 seed=3718064",
         "pulse=27 spacing=0.39 points=2559 att=0.237 level=-11.57 noise=-38.54 event=0.414215,0.159 "
         "event=0.420697,0.272 event=0.429267,0.545 end=0.798174 rise=1 edge=3892 dbnoise=0.002,0.02 peakwidth=1.05 "
         "integrate=1 seed=3526016",
         "pulse=32 spacing=0.848 points=1212 att=0.252 level=-8.96 noise=-26.4 event=0.419468,0.291 "
         "event=0.431546,-0.281 event=0.447477,0.799 end=0.822105 seed=5325951",
         "pulse=23 spacing=1.13 points=893 att=0.267 level=-10.2 noise=-40.34 event=0.339211,0.385 "
         "event=0.346816,-0.28 event=0.353013,0.789 end=0.782507 seed=5626023",
         "pulse=13 spacing=0.433 points=2242 att=0.228 level=-9.44 noise=-39.2 event=0.353275,0.258 "
         "event=0.357546,-0.441 event=0.362163,0.463,-59.56 end=0.776409,-58.14 seed=5218100",
         "pulse=22 spacing=0.263 points=4142 att=0.247 level=-13.9 noise=-38.61 event=0.393731,0.17 "
         "event=0.402082,0.639 event=0.415445,0.491,-54.23 end=0.871353,-52.76 rise=1 edge=1562 "
         "dbnoise=0.002,0.02 peakwidth=1.44 integrate=1 seed=3718083"},
        true);
    // A drop that runs on into the next step (a splice two pulses before another, a splice with a
    // gain three points behind) is both steps: the widened means, turned down at the event behind,
    // leave them to the close looks, which part them.
    ExpectEventsWithTheirLosses(
        {"pulse=15 spacing=0.287 points=3198 att=0.257 level=-10.22 noise=-39.71 event=0.420291,0.634 "
         "event=0.423104,0.752 event=0.425353,0.175,-55.4 end=0.73412 seed=5818098",
         "pulse=10 spacing=0.75 points=1197 att=0.281 level=-12.46 noise=-41.31 event=0.34352,0.445 "
         "event=0.345645,-0.209 event=0.349392,-0.396 end=0.717645,-56.53 rise=1 edge=2804 dbnoise=0.002,0.02 "
         "peakwidth=1.3 integrate=1 seed=3218133"},
        true);
}
