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

// The events a family's trace holds, the end not counted: the fewest and the most.
std::pair<size_t, size_t> EventCount(TFamilyKind kind) {
    switch (kind) {
    case TFamilyKind::End: return {0, 0};
    case TFamilyKind::Launch: return {1, 1};
    case TFamilyKind::Triple: return {3, 3};
    case TFamilyKind::Splices: return {2, 4};
    default: return {2, 2};
    }
}

// The kinds an event may be at its place among the events (the end not counted) of a family.
bool KindOfItsPlace(TFamilyKind kind, size_t k, size_t events, const std::string& what) {
    switch (kind) {
    case TFamilyKind::Pair:
        return k == 0 ? Among(what, {"splice", "connector"}) : Among(what, {"splice", "gain", "weak connector"});
    case TFamilyKind::Launch: return Among(what, {"splice", "gain"});
    case TFamilyKind::TopPair:
        return k == 0 ? what == "connector" : Among(what, {"splice", "gain", "weak connector", "strong connector"});
    case TFamilyKind::Triple:
        return k == 0 ? Among(what, {"splice", "connector"}) : Among(what, {"splice", "gain", "weak connector"});
    case TFamilyKind::Splices: return what == (k + 1 == events ? "splice" : "small splice");
    default: return false;
    }
}

// The events, losses and reflectances a family's trace must hold; each failure names the trace.
void ExpectEventsOfItsFamily(const TFamily& f, const TFamilyTrace& t) {
    const auto [fewest, most] = EventCount(f.Kind);
    ASSERT_GE(t.Events.size(), fewest + 1);
    ASSERT_LE(t.Events.size(), most + 1);
    for (size_t k = 0; k < t.Events.size(); ++k) {
        const TFamilyEvent& e = t.Events[k];
        SCOPED_TRACE(e.What);
        EXPECT_EQ(e.End, k + 1 == t.Events.size());
        EXPECT_TRUE(e.End || KindOfItsPlace(f.Kind, k, t.Events.size() - 1, e.What));
        // A loss (a gain) clear of the loss threshold: at least one and a half times it, or, for a
        // small splice that is not to be found, half of it at most.
        EXPECT_EQ(e.Small, e.What == "small splice");
        EXPECT_TRUE(e.End || e.Small || std::fabs(e.Loss) >= 1.5 * f.LossThreshold - 1e-9) << e.Loss;
        EXPECT_TRUE(!e.Small || (e.Loss > 0 && e.Loss <= 0.5 * f.LossThreshold + 1e-9)) << e.Loss;
        EXPECT_EQ(e.Loss < 0, e.What == "gain");
        EXPECT_EQ(e.Reflective(), Among(e.What, {"connector", "weak connector", "strong connector", "reflective end"}));
        if (!e.Reflective()) continue;
        // A reflectance clear of the reflectance threshold, and seen in the points; no higher than
        // 8 dB over the backscatter but at the top of the scale and for an end measured.
        EXPECT_GE(e.Reflectance, f.ReflectanceThreshold + 5 - 0.01);
        EXPECT_GE(VisiblePeak(e.Reflectance, t), 0.1 - 0.01);
        const bool strong = f.Kind == TFamilyKind::TopPair && !e.End && e.What != "weak connector";
        EXPECT_TRUE(strong || (e.End && f.Measured) || FamilyPeakHeight(e.Reflectance, t.PulseNs) <= 8.01)
            << e.Reflectance;
        EXPECT_LE(e.Reflectance, e.End ? -14.0 : strong ? -14.0 : -20.0);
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
    // The first connector of a top pair reaches 0.5 dB or more beyond the top of the scale (but
    // where even a connector of -14 dB would not); a receiver with a tail, which rises at its edge
    // rate, may cut that off a pulse of some ns, but not the top.
    if (f.Kind == TFamilyKind::TopPair && !f.Measured && t.Events[0].Reflectance < -14) {
        EXPECT_GE(SynthReflectionPeak(d, t.Events[0].Km), SynthTop(d) + (t.Tail ? -0.01 : 0.5 - 0.02))
            << t.Events[0].Reflectance;
    }
    if (f.Measured) {
        // A choice the simulated model offers, whose range leaves the noise window dark.
        const double pulses[] = {20, 50, 100, 300, 1000, 3000, 10000};
        EXPECT_TRUE(f.Kind != TFamilyKind::TopPair || t.PulseNs <= 300);
        EXPECT_TRUE(f.Kind != TFamilyKind::Splices || t.PulseNs >= 1000);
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
        EXPECT_TRUE(f.Kind != TFamilyKind::TopPair || t.PulseNs <= 300);
        EXPECT_TRUE(f.Kind != TFamilyKind::Splices || t.PulseNs >= 1000);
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

// Three events: a splice, a gain and a weak connector 100 m apart.
TFamilyTrace TripleFixture() {
    TFamilyTrace t = PairFixture(false);
    t.Kind = TFamilyKind::Triple;
    t.Events.insert(t.Events.begin() + 2, {"weak connector", 5.2, 0.3, -50.0, false});
    return t;
}

// Two small splices (under the threshold) ahead of a larger one.
TFamilyTrace SplicesFixture() {
    TFamilyTrace t;
    t.Family = "fixture";
    t.Kind = TFamilyKind::Splices;
    t.PulseNs = 100;
    t.Events = {{"small splice", 3.0, 0.04, kNoReflection, false},
                {"small splice", 4.0, 0.05, kNoReflection, false},
                {"splice", 5.0, 0.3, kNoReflection, false},
                {"end", 10.0, 0, kNoReflection, true}};
    for (size_t k = 0; k < 2; ++k) t.Events[k].Small = true;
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
            if (f.Kind == TFamilyKind::Pair || f.Kind == TFamilyKind::Launch) {
                EXPECT_LE(t.GapKm, std::max(f.Kind == TFamilyKind::Launch ? 0.3 : 0.5, 1.5 * t.MinimumGapKm) + 1e-6);
                const double from = f.Kind == TFamilyKind::Pair ? t.Events[0].Km : 0.0;
                EXPECT_NEAR(t.Events[f.Kind == TFamilyKind::Pair ? 1 : 0].Km - from, t.GapKm, 2e-6);
                continue;
            }
            // Each event behind the first a resolvable gap behind the one before: within three pulse
            // lengths of that minimum for a triple, kilometres for small splices.
            EXPECT_NEAR(t.Events[1].Km - t.Events[0].Km, t.GapKm, 2e-6);
            for (size_t k = 1; k + 1 < t.Events.size(); ++k) {
                const TFamilyEvent& e = t.Events[k];
                SCOPED_TRACE(e.What + " behind");
                EXPECT_NEAR(e.Km - t.Events[k - 1].Km, e.GapKm, 2e-6);
                EXPECT_GE(e.MinimumGapKm * 1000, std::max(2 * pulseM, 3 * t.SpacingM) - 1e-6);
                EXPECT_GE(e.GapKm, e.MinimumGapKm - 1e-9);
                const double most = f.Kind == TFamilyKind::Triple    ? e.MinimumGapKm + 3 * pulseM * 0.001
                                    : f.Kind == TFamilyKind::Splices ? std::max(5.0, 1.5 * e.MinimumGapKm)
                                                                     : std::max(0.5, 1.5 * e.MinimumGapKm);
                EXPECT_LE(e.GapKm, most + 1e-6);
                EXPECT_TRUE(f.Kind != TFamilyKind::Splices || e.GapKm >= 1.0 - 1e-9) << e.GapKm;
            }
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
            const char* const places[] = {"first: ", "second: ", "third: ", "fourth: "};
            for (size_t k = 0; k < t.Events.size(); ++k)
                ++kinds[(k + 1 == t.Events.size() ? "end: " : places[std::min<size_t>(k, 3)]) + t.Events[k].What];
            const char* const smalls[] = {"", "one small splice", "two small splices", "three small splices"};
            if (f.Kind == TFamilyKind::Splices) ++kinds[smalls[std::min<size_t>(t.Events.size() - 2, 3)]];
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
        // Pulses of a microsecond and more are long against any point the families draw.
        if (f.Kind == TFamilyKind::Splices) wanted.pop_back();
        if (f.Kind == TFamilyKind::Pair)
            for (const char* kind : {"first: splice", "first: connector", "second: splice", "second: gain",
                                     "second: weak connector", "pulse of 10 points or more"})
                wanted.push_back({kind, share});
        if (f.Kind == TFamilyKind::Launch)
            for (const char* kind : {"first: splice", "first: gain", "no front reflection"})
                wanted.push_back({kind, share});
        if (f.Kind == TFamilyKind::TopPair)
            for (const char* kind : {"first: connector", "second: splice", "second: gain", "second: weak connector",
                                     "second: strong connector"})
                wanted.push_back({kind, share});
        if (f.Kind == TFamilyKind::Triple)
            for (const char* kind :
                 {"first: splice", "first: connector", "second: splice", "second: gain", "second: weak connector",
                  "third: splice", "third: gain", "third: weak connector", "pulse of 10 points or more"})
                wanted.push_back({kind, share});
        if (f.Kind == TFamilyKind::Splices)
            for (const char* kind : {"one small splice", "two small splices", "three small splices"})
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
        {"three events right", TripleFixture(), 0.002,
         Found({{5.003, 0.41, -80, "0F9999"}, {5.102, -0.28, -80, "0F9999"}, {5.201, 0.3, -50, "1F9999"}, end}), 0, 0,
         0, 0, ""},
        {"the gain of three merged into the connector behind it", TripleFixture(), 0.002,
         Found({{5.003, 0.41, -80, "0F9999"}, {5.201, 0.02, -50, "1F9999"}, end}), 1, 0, 1, 0,
         "lost: second gain (merged into the third weak connector)"},
        {"the third's loss 0.06 dB off", TripleFixture(), 0.002,
         Found({{5.003, 0.41, -80, "0F9999"}, {5.102, -0.28, -80, "0F9999"}, {5.201, 0.36, -50, "1F9999"}, end}), 0, 0,
         1, 0, "loss: third weak connector"},
        {"the larger splice found, the small ones not", SplicesFixture(), 0.002,
         Found({{5.003, 0.32, -80, "0F9999"}, end}), 0, 0, 0, 0, ""},
        {"a small splice found", SplicesFixture(), 0.002,
         Found({{4.002, 0.11, -80, "0F9999"}, {5.003, 0.32, -80, "0F9999"}, end}), 0, 1, 0, 0,
         "false: near the small splice"},
        {"the larger splice stores the small ones' loss too", SplicesFixture(), 0.002,
         Found({{5.003, 0.39, -80, "0F9999"}, end}), 0, 0, 1, 0, "loss: splice"},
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
