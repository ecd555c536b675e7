// The random families of the accuracy report: every trace they draw is what its family says (its
// setting, its events clear of the thresholds, a gap from the resolvable minimum), the verdict on a
// trace's found events, and the file of committed figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "synth/AccuracyFamilies.h"
#include "synth/FamilyBaseline.h"
#include "synth/FamilyVerdict.h"
#include "synth/SynthTrace.h"

namespace {

constexpr double kNoReflection = TFamilyEvent::kNone;

bool Among(const std::string& what, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return what == n; });
}

// The height a reflection shows in the points: a point holds the mean light of its sample, of a
// pulse shorter than a point the share it covers.
double VisiblePeak(double reflectance, const TFamilyTrace& t) {
    const double share = std::min(1.0, FamilyPulseKm(t.PulseNs) * 1000 / t.SpacingM);
    return 5 * std::log10(1 + (std::pow(10.0, FamilyPeakHeight(reflectance, t.PulseNs) / 5) - 1) * share);
}

// The events, losses and reflectances a family's trace must hold; each failure names the trace.
void ExpectEventsOfItsFamily(const TFamily& f, const TFamilyTrace& t) {
    const size_t events = f.Kind == TFamilyKind::Pair ? 3 : f.Kind == TFamilyKind::Launch ? 2 : 1;
    ASSERT_EQ(t.Events.size(), events);
    for (size_t k = 0; k < t.Events.size(); ++k) {
        const TFamilyEvent& e = t.Events[k];
        SCOPED_TRACE(e.What);
        EXPECT_EQ(e.End, k + 1 == t.Events.size());
        // The kinds of its family at its place.
        const bool pair = f.Kind == TFamilyKind::Pair, launch = f.Kind == TFamilyKind::Launch;
        EXPECT_TRUE(!pair || k != 0 || Among(e.What, {"splice", "connector"}));
        EXPECT_TRUE(!pair || k != 1 || Among(e.What, {"splice", "gain", "weak connector"}));
        EXPECT_TRUE(!launch || k != 0 || Among(e.What, {"splice", "gain"}));
        // A loss (a gain) clear of the loss threshold.
        EXPECT_TRUE(e.End || std::fabs(e.Loss) >= 1.5 * f.LossThreshold - 1e-9) << e.Loss;
        EXPECT_EQ(e.Loss < 0, e.What == "gain");
        EXPECT_EQ(e.Reflective(), Among(e.What, {"connector", "weak connector", "reflective end"}));
        if (!e.Reflective()) continue;
        // A reflectance clear of the reflectance threshold, and seen in the points.
        EXPECT_GE(e.Reflectance, f.ReflectanceThreshold + 5 - 0.01);
        EXPECT_GE(VisiblePeak(e.Reflectance, t), 0.1 - 0.01);
        EXPECT_TRUE((e.End && f.Measured) || FamilyPeakHeight(e.Reflectance, t.PulseNs) <= 8.01) << e.Reflectance;
        EXPECT_TRUE(!e.End || e.Reflectance <= -14.0) << e.Reflectance;
    }
}

// The trace's description makes the trace it says: its setting and its events.
void ExpectDescriptionOfTheTrace(const TFamily& f, const TFamilyTrace& t) {
    TSynthDescription d;
    std::string error;
    ASSERT_TRUE(ParseSynthDescription(t.Description, d, &error)) << error;
    ASSERT_TRUE(CheckSynthDescription(d, &error)) << error;
    ASSERT_EQ(d.Events.size() + 1, t.Events.size());
    for (size_t k = 0; k < d.Events.size(); ++k) {
        EXPECT_EQ(d.Events[k].Km, t.Events[k].Km);
        EXPECT_EQ(d.Events[k].Loss, t.Events[k].Loss);
        EXPECT_EQ(std::isnan(d.Events[k].Reflectance), !t.Events[k].Reflective());
    }
    EXPECT_EQ(d.EndKm, t.Events.back().Km);
    EXPECT_EQ(std::isnan(d.EndReflectance), !t.Events.back().Reflective());
    if (f.Measured) {
        // A choice the simulated model offers, whose range leaves the noise window dark.
        const double pulses[] = {20, 50, 100, 300, 1000, 3000, 10000};
        const double spacings[] = {1.26974, 2.53949, 5.07898, 10.158, 20.3159};
        ASSERT_TRUE(t.Setting.Range >= 0 && t.Setting.Cycle >= 0 && t.Setting.Cycle < 5 && t.Setting.Pulse >= 0 &&
                    t.Setting.Pulse < 7);
        EXPECT_EQ(t.PulseNs, pulses[t.Setting.Pulse]);
        EXPECT_EQ(t.SpacingM, spacings[t.Setting.Cycle]);
        EXPECT_LE(t.Events.back().Km, 0.8 * t.Setting.RangeKm);
    } else {
        const TSynthSegment s = d.EffectiveSegments().front();
        EXPECT_EQ(s.PulseNs, t.PulseNs);
        EXPECT_EQ(s.SpacingM, t.SpacingM);
        EXPECT_TRUE(t.PulseNs >= 10 && t.PulseNs <= 10000 && t.SpacingM >= 0.25 && t.SpacingM <= 20);
        EXPECT_GT(s.SpacingM * s.Points * 0.001, t.Events.back().Km) << "the trace runs past the fibre's end";
        EXPECT_EQ(d.LossThreshold, f.LossThreshold);
        EXPECT_EQ(d.ReflectanceThreshold, f.ReflectanceThreshold);
        EXPECT_EQ(d.EndThreshold, f.EndThreshold);
    }
}

TFamilyTrace PairFixture(bool connector) {
    TFamilyTrace t;
    t.Family = "fixture";
    t.Kind = TFamilyKind::Pair;
    t.PulseNs = 100;
    t.Events = {{connector ? "connector" : "splice", 5.0, 0.4, connector ? -45.0 : kNoReflection, false},
                {"gain", 5.1, -0.3, kNoReflection, false},
                {"end", 10.0, 0, kNoReflection, true}};
    return t;
}

TFamilyTrace EndFixture(double reflectance) {
    TFamilyTrace t;
    t.Family = "fixture";
    t.Kind = TFamilyKind::End;
    t.PulseNs = 100;
    t.Events = {{std::isnan(reflectance) ? "end" : "reflective end", 10.0, 0, reflectance, true}};
    return t;
}

std::vector<TFoundEvent> Found(std::vector<TFoundEvent> events) {
    events.insert(events.begin(), TFoundEvent{0, 0, -45, "1F9999"}); // the start event
    return events;
}

} // namespace

// Every trace of every family: drawn the same each time, its description makes it, its setting is
// one its family draws from (the simulated model's for measured ones), its events are of its
// family's kinds and stand clear of the thresholds, its second event lies a resolvable gap behind
// the first (or the launch), and its noise lies 15 dB or more below the trace.
TEST(AccuracyFamilies, EveryTraceHoldsWhatItsFamilySays) {
    for (const TFamily& f : AccuracyFamilies()) {
        EXPECT_GE(f.Size, 200) << f.Name;
        EXPECT_EQ(FindAccuracyFamily(f.Name), &f);
        for (int i = 0; i < f.Size; ++i) {
            const TFamilyTrace t = DrawFamilyTrace(f, i);
            SCOPED_TRACE(f.Name + " #" + std::to_string(i) + ": " + t.Summary);
            EXPECT_EQ(DrawFamilyTrace(f, i).Description, t.Description);
            EXPECT_EQ(t.Measured, f.Measured);
            ExpectDescriptionOfTheTrace(f, t);
            ExpectEventsOfItsFamily(f, t);
            const double pulseM = FamilyPulseKm(t.PulseNs) * 1000, ratio = pulseM / t.SpacingM;
            EXPECT_GE(ratio, 0.2);
            EXPECT_GE(t.NoiseBelowDb, (f.Measured ? 16.5 : 15) - 0.01);
            if (f.Kind == TFamilyKind::End) {
                EXPECT_LE(ratio, 10.1);
                continue;
            }
            EXPECT_GE(t.MinimumGapKm * 1000, std::max(2 * pulseM, 3 * t.SpacingM) - 1e-6);
            EXPECT_GE(t.GapKm, t.MinimumGapKm - 1e-9);
            EXPECT_LE(t.GapKm, std::max(f.Kind == TFamilyKind::Launch ? 0.3 : 0.5, 1.5 * t.MinimumGapKm) + 1e-6);
            const double from = f.Kind == TFamilyKind::Pair ? t.Events[0].Km : 0.0;
            EXPECT_NEAR(t.Events[f.Kind == TFamilyKind::Pair ? 1 : 0].Km - from, t.GapKm, 2e-6);
        }
    }
}

// Each family holds every kind of trace it names, each in a fair share of its traces.
TEST(AccuracyFamilies, EachFamilyHoldsEveryKindItNames) {
    for (const TFamily& f : AccuracyFamilies()) {
        SCOPED_TRACE(f.Name);
        std::map<std::string, int> kinds;
        for (int i = 0; i < f.Size; ++i) {
            const TFamilyTrace t = DrawFamilyTrace(f, i);
            for (size_t k = 0; k < t.Events.size(); ++k)
                ++kinds[(k + 1 == t.Events.size() ? "end: " : k == 0 ? "first: " : "second: ") + t.Events[k].What];
            kinds["tail"] += t.Tail;
            kinds["fast"] += t.Setting.Fast;
            kinds["no front reflection"] += t.Description.find("front=none") != std::string::npos;
            kinds["pulse shorter than a point"] += FamilyPulseKm(t.PulseNs) * 1000 < t.SpacingM;
            kinds["pulse of 10 points or more"] += FamilyPulseKm(t.PulseNs) * 1000 >= 10 * t.SpacingM;
        }
        // Each kind in an eighth of the traces at least, well below the share it is drawn for; a
        // pulse shorter than a point, which only the shortest pulses of a pair or the launch give, in
        // a twentieth.
        const int share = f.Size / 8;
        std::vector<std::pair<std::string, int>> wanted = {
            {"tail", share},
            {"end: end", share},
            {"end: reflective end", share},
            {"pulse shorter than a point", f.Kind == TFamilyKind::End ? share : f.Size / 20}};
        if (f.Kind == TFamilyKind::Pair)
            for (const char* kind : {"first: splice", "first: connector", "second: splice", "second: gain",
                                     "second: weak connector", "pulse of 10 points or more"})
                wanted.push_back({kind, share});
        if (f.Kind == TFamilyKind::Launch)
            for (const char* kind : {"first: splice", "first: gain", "no front reflection"})
                wanted.push_back({kind, share});
        if (f.Measured) wanted.push_back({"fast", share});
        for (const auto& [kind, least] : wanted) EXPECT_GE(kinds[kind], least) << kind;
    }
}

// The verdict on a trace's found events: found within a pulse and three points, its loss within
// 0.05 dB, its class right, nothing else found; an end family's end coded 'E' with its reflectance
// held where the trace shows it as the fibre has it.
TEST(AccuracyFamilies, TheVerdictOnATrace) {
    struct TCase {
        const char* Name;
        TFamilyTrace Trace;
        double SpacingKm;
        std::vector<TFoundEvent> Found;
        int Lost, False, Loss, Class;
        const char* Tag; // a fault's tag holds this
    };
    const double refl = -45;
    TFamilyTrace tailed = PairFixture(true);
    tailed.Tail = true;
    TFamilyTrace measuredEnd = EndFixture(-40);
    measuredEnd.Measured = true;
    const TFoundEvent end = {10.004, 25, -70, "0E9999"};
    const TCase cases[] = {
        {"right", PairFixture(false), 0.002, Found({{5.003, 0.41, -80, "0F9999"}, {5.102, -0.28, -80, "0F9999"}, end}),
         0, 0, 0, 0, ""},
        {"the gain merged into the splice", PairFixture(false), 0.002, Found({{5.003, 0.12, -80, "0F9999"}, end}), 1, 0,
         1, 0, "lost: second gain (merged into the first splice)"},
        {"a loss 0.06 dB off", PairFixture(false), 0.002,
         Found({{5.003, 0.46, -80, "0F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 1, 0, "loss: first splice"},
        {"a false event", PairFixture(false), 0.002,
         Found({{5.003, 0.4, -80, "0F9999"}, {5.102, -0.3, -80, "0F9999"}, {7.5, 0.2, -80, "0F9999"}, end}), 0, 1, 0, 0,
         "false: on the fibre"},
        {"the gain beyond a pulse and three points", PairFixture(false), 0.002,
         Found({{5.003, 0.4, -80, "0F9999"}, {5.117, -0.3, -80, "0F9999"}, end}), 1, 1, 0, 0,
         "false: near the second gain"},
        {"the end misplaced", PairFixture(false), 0.002,
         Found({{5.003, 0.4, -80, "0F9999"}, {5.102, -0.3, -80, "0F9999"}, {10.05, 25, -70, "0E9999"}}), 1, 1, 0, 0,
         "lost: end"},
        {"a splice coded reflective", PairFixture(false), 0.002,
         Found({{5.003, 0.4, -62, "1F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 0, 1, "class: splice coded 1"},
        {"a connector coded non-reflective", PairFixture(true), 0.002,
         Found({{5.003, 0.4, -70, "0F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 0, 1,
         "class: connector coded 0"},
        {"a bound above the connector's reflectance", PairFixture(true), 0.002,
         Found({{5.003, 0.4, refl + 1, "2F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 0, 1, "bound above"},
        {"a bound below it", PairFixture(true), 0.002,
         Found({{5.003, 0.4, refl - 3, "2F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 0, 0, ""},
        {"a bound above it behind a receiver tail", tailed, 0.002,
         Found({{5.003, 0.4, refl + 1, "2F9999"}, {5.102, -0.3, -80, "0F9999"}, end}), 0, 0, 0, 0, ""},
        {"an end without a peak coded reflective", EndFixture(kNoReflection), 0.002,
         Found({{10.003, 25, -55, "1E9999"}}), 0, 0, 0, 1, "class: end coded 1"},
        {"an end coded as out of range", EndFixture(kNoReflection), 0.002, Found({{10.003, 3, -80, "0O9999"}}), 0, 0, 0,
         1, "class: end coded as O"},
        {"a measured end's reflectance 3 dB off", measuredEnd, 0.02, Found({{10.003, 25, -43, "1E9999"}}), 0, 0, 0, 1,
         "reflectance off"},
        {"a generated end of half a point 3 dB off", EndFixture(-40), 0.02, Found({{10.003, 25, -43, "1E9999"}}), 0, 0,
         0, 0, ""},
        {"a generated end of five points 3 dB off", EndFixture(-40), 0.002, Found({{10.003, 25, -43, "1E9999"}}), 0, 0,
         0, 1, "reflectance off"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFamilyVerdict v = JudgeFamilyTrace(c.Trace, c.Found, FamilyPulseKm(100), c.SpacingKm);
        std::string faults;
        for (const TFamilyFault& f : v.Faults) faults += "  " + f.Tag + ": " + f.Text + "\n";
        EXPECT_EQ(v.Count(TFamilyFault::Lost), c.Lost) << faults;
        EXPECT_EQ(v.Count(TFamilyFault::False), c.False) << faults;
        EXPECT_EQ(v.Count(TFamilyFault::Loss), c.Loss) << faults;
        EXPECT_EQ(v.Count(TFamilyFault::Class), c.Class) << faults;
        EXPECT_EQ(v.Right(), c.Lost + c.False + c.Loss + c.Class == 0);
        EXPECT_NE(faults.find(c.Tag), std::string::npos) << faults;
    }
}

// The committed figures read back as written, and a family's figures now against them: fewer right
// traces or more false events fail, naming the traces no longer right; more right traces or fewer
// false events are gains; other traces right than before are told; another size of family fails.
TEST(AccuracyFamilies, CommittedFigures) {
    const TFamilyFigures base = {
        .Name = "pairs", .Traces = 4, .Right = 3, .Lost = 1, .False = 2, .Losses = 1, .Verdicts = "++-+"};
    TFamilyFigures other = base;
    other.Name = "ends";
    other.Right = 0;
    other.Verdicts = "--!-";
    std::vector<TFamilyFigures> read;
    std::string error;
    ASSERT_TRUE(ParseFamilyBaseline(FamilyBaselineText({base, other}), read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const TFamilyFigures& was = k == 0 ? base : other;
        EXPECT_EQ(read[k].Name, was.Name);
        EXPECT_EQ(read[k].Traces, was.Traces);
        EXPECT_EQ(read[k].Right, was.Right);
        EXPECT_EQ(read[k].Lost, was.Lost);
        EXPECT_EQ(read[k].False, was.False);
        EXPECT_EQ(read[k].Losses, was.Losses);
        EXPECT_EQ(read[k].Classes, was.Classes);
        EXPECT_EQ(read[k].Verdicts, was.Verdicts);
    }

    struct TChange {
        const char* Verdicts;
        int False;
        size_t Failures, Gains, Notes;
        const char* Text; // the changes' text holds this
    };
    const TChange changes[] = {
        {"++-+", 2, 0, 0, 0, ""},
        {"+--+", 2, 1, 0, 0, "no longer right: #1"},
        {"++-+", 3, 1, 0, 0, "3 false events"},
        {"++++", 1, 0, 2, 0, "now right: #2"},
        {"+-++", 2, 0, 0, 2, "no longer: #1"},
        {"++-++", 2, 1, 0, 0, "write them again"},
    };
    for (const TChange& c : changes) {
        SCOPED_TRACE(c.Verdicts);
        TFamilyFigures now = base;
        now.Verdicts = c.Verdicts;
        now.Traces = int(now.Verdicts.size());
        now.Right = int(std::count(now.Verdicts.begin(), now.Verdicts.end(), '+'));
        now.False = c.False;
        const TFamilyChanges got = CompareFamilyFigures(base, now);
        std::string text;
        for (const auto* list : {&got.Failures, &got.Gains, &got.Notes})
            for (const std::string& s : *list) text += s + "\n";
        EXPECT_EQ(got.Failures.size(), c.Failures) << text;
        EXPECT_EQ(got.Gains.size(), c.Gains) << text;
        EXPECT_EQ(got.Notes.size(), c.Notes) << text;
        EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    }

    // A line it cannot read is named by its number.
    for (const char* bad : {"family pairs traces 4 right x false 0\n", "family pairs traces 4\n", "verdicts ++\n",
                            "family pairs traces 1 right 1 false 0\nverdicts +x\n",
                            "# fine\nfamily pairs traces 1 right 1 false 0\nsomething else\n",
                            "family pairs seeds 30-21 traces 1 right 1 false 0\n",
                            "family pairs seeds validation traces 1 right 1 false 0\n"}) {
        std::vector<TFamilyFigures> families;
        std::string message;
        EXPECT_FALSE(ParseFamilyBaseline(bad, families, &message)) << bad;
        EXPECT_EQ(message.rfind("line ", 0), 0u) << message;
    }
}

// The figures of the validation range: several seed sets added up, no verdict on any trace (its
// traces are not told one by one); the file keeps them beside the tuning range's under their seeds,
// and holds each range to its own.
TEST(AccuracyFamilies, CommittedFiguresOfTheValidationRange) {
    TFamilyFigures sum, next;
    sum.Name = next.Name = "pairs";
    sum.Seeds = {21, 21};
    next.Seeds = {22, 22};
    sum.Traces = next.Traces = 200;
    sum.Right = 190;
    next.Right = 195;
    sum.Lost = 8;
    next.Lost = 4;
    sum.False = 3;
    next.False = 1;
    next.Losses = 2;
    next.Errors = 1;
    sum.Verdicts = std::string(200, '+');
    sum.Add(next);
    EXPECT_EQ(sum.Seeds, (TSeedRange{21, 22}));
    EXPECT_EQ(sum.Traces, 400);
    EXPECT_EQ(sum.Right, 385);
    EXPECT_EQ(sum.Lost, 12);
    EXPECT_EQ(sum.False, 4);
    EXPECT_EQ(sum.Losses, 2);
    EXPECT_EQ(sum.Errors, 1);
    EXPECT_TRUE(sum.Verdicts.empty());

    TFamilyFigures tuning;
    tuning.Name = "pairs";
    tuning.Traces = tuning.Right = 1;
    tuning.Verdicts = "+";
    const std::string text = FamilyBaselineText({tuning, sum});
    EXPECT_NE(text.find("family pairs seeds 21-22 traces 400 right 385"), std::string::npos) << text;
    std::vector<TFamilyFigures> read;
    std::string error;
    ASSERT_TRUE(ParseFamilyBaseline(text, read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    const TFamilyFigures* tuned = FindFamilyFigures(read, "pairs", kTuningSeeds);
    const TFamilyFigures* validated = FindFamilyFigures(read, "pairs", {21, 22});
    ASSERT_TRUE(tuned && validated);
    EXPECT_EQ(tuned->Verdicts, "+");
    EXPECT_EQ(validated->Right, 385);
    EXPECT_EQ(validated->Errors, 1);
    EXPECT_EQ(tuned->Errors, 0);
    EXPECT_TRUE(validated->Verdicts.empty());
    EXPECT_EQ(FindFamilyFigures(read, "pairs", {21, 21}), nullptr);

    TFamilyFigures fewer = sum;
    fewer.Right = 384;
    const TFamilyChanges lost = CompareFamilyFigures(*validated, fewer);
    ASSERT_EQ(lost.Failures.size(), 1u);
    EXPECT_NE(lost.Failures[0].find("384 traces right"), std::string::npos) << lost.Failures[0];
    EXPECT_EQ(lost.Failures[0].find('#'), std::string::npos) << lost.Failures[0];
    TFamilyFigures more = sum;
    more.Right = 390;
    EXPECT_TRUE(CompareFamilyFigures(*validated, more).Failures.empty());
    EXPECT_EQ(CompareFamilyFigures(*validated, more).Gains.size(), 1u);
    EXPECT_EQ(CompareFamilyFigures(*tuned, sum).Failures.size(), 1u) << "figures of other seeds";
}

// Seed sets: set k draws a family from its seed + 100 k, set 0 is the family as it always was, and
// the names of the ranges read as those ranges.
TEST(AccuracyFamilies, SeedSets) {
    const struct {
        const char* Text;
        bool Ok;
        TSeedRange Range;
    } cases[] = {{"0", true, {0, 0}},
                 {"21-30", true, {21, 30}},
                 {"tuning", true, kTuningSeeds},
                 {"validation", true, {21, 30}},
                 {"5-5", true, {5, 5}},
                 {"30-21", false, {}},
                 {"-3", false, {}},
                 {"3-", false, {}},
                 {"x", false, {}},
                 {"10000", false, {}},
                 {"", false, {}}};
    for (const auto& c : cases) {
        TSeedRange r{-1, -1};
        EXPECT_EQ(ParseSeedRange(c.Text, r), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(r, c.Range) << c.Text;
        }
    }
    EXPECT_EQ(kValidationSeeds.Sets() * AccuracyFamilies()[0].Size, 2000);
    EXPECT_FALSE(kValidationSeeds.Meets(kTuningSeeds));

    const TFamily& pairs = *FindAccuracyFamily("pairs");
    const TFamilyTrace own = DrawFamilyTrace(pairs, 7);
    EXPECT_EQ(own.Description, DrawFamilyTrace(FamilyAtSeedSet(pairs, 0), 7).Description);
    EXPECT_NE(own.Description.find(" seed=11008"), std::string::npos) << own.Description;
    const TFamilyTrace other = DrawFamilyTrace(FamilyAtSeedSet(pairs, 21), 7);
    EXPECT_EQ(other.SeedSet, 21);
    EXPECT_NE(other.Description, own.Description);
    EXPECT_NE(other.Description.find(" seed=2111008"), std::string::npos) << other.Description;
}
