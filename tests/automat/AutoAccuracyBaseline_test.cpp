// The analysis held to its committed accuracy baseline (tests/automat/data/accuracy-baseline.txt):
// every generated accuracy class and every sample trace of another maker is analysed again and
// compared event by event with the baseline (CompareWithBaseline). A lost event, a class that
// changes, an event no reference lists (an extra one) and an impossible value the baseline does
// not list fail, each naming the trace, the event and what changed; gains are printed. After a change of the analysis that the report
// shows to be worth it, write the baseline again:
//   build/bench/AutomatAccuracy_bench --write-baseline tests/automat/data/accuracy-baseline.txt
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "model/SorData.h"
#include "model/SorFile.h"
#include "support/TestData.h"
#include "synth/AccuracyBaseline.h"
#include "synth/AccuracyClasses.h"
#include "synth/AccuracyReport.h"

namespace {

const char* const kRegenerate =
    "build/bench/AutomatAccuracy_bench --write-baseline tests/automat/data/accuracy-baseline.txt";

std::map<std::string, TAccuracyTrace> LoadBaseline() {
    std::map<std::string, TAccuracyTrace> byName;
    const std::string text = ReadFileText(VANTREL_ACCURACY_BASELINE);
    EXPECT_FALSE(text.empty()) << "cannot read the baseline " << VANTREL_ACCURACY_BASELINE;
    std::vector<TAccuracyTrace> traces;
    std::string error;
    EXPECT_TRUE(ParseAccuracyBaseline(text, traces, &error)) << VANTREL_ACCURACY_BASELINE << ": " << error;
    for (TAccuracyTrace& t : traces) byName[t.Name] = std::move(t);
    return byName;
}

// Holds the report now against the baseline's: failures fail the test, gains and other changes
// are printed.
void Check(const std::map<std::string, TAccuracyTrace>& baseline, TAccuracyTrace now) {
    FormatAccuracyTrace(now); // the rows' text for the messages
    const auto it = baseline.find(now.Name);
    if (it == baseline.end()) {
        ADD_FAILURE() << now.Name << " is not in the baseline; write it again: " << kRegenerate;
        return;
    }
    const TBaselineChanges c = CompareWithBaseline(it->second, now);
    for (const std::string& f : c.Failures) ADD_FAILURE() << f;
    for (const std::string& s : c.Improvements) std::cout << "[  GAIN    ] " << s << "\n";
    for (const std::string& s : c.Notes) std::cout << "[  CHANGE  ] " << s << "\n";
    for (const std::string& s : c.Known) std::cout << "[  KNOWN   ] " << s << "\n";
    if (!c.Improvements.empty())
        std::cout << "[  GAIN    ] " << now.Name << ": the baseline may be written again: " << kRegenerate << "\n";
}

} // namespace

TEST(AutoAccuracyBaseline, GeneratedClasses) {
    const auto baseline = LoadBaseline();
    std::vector<std::string> names;
    for (const TAccuracyClassTrace& c : AccuracyClassTraces()) {
        SCOPED_TRACE(c.Name);
        TAccuracyTrace t = ReportGeneratedTrace(c);
        t.Name = "synth/" + t.Name;
        names.push_back(t.Name);
        Check(baseline, std::move(t));
    }
    // Every generated trace of the baseline is still one of the classes.
    for (const auto& [name, t] : baseline)
        if (name.rfind("synth/", 0) == 0 && std::find(names.begin(), names.end(), name) == names.end())
            ADD_FAILURE() << name << " of the baseline is no longer generated; write it again: " << kRegenerate;
}

TEST(AutoAccuracyBaseline, SampleTraces) {
    VANTREL_REQUIRE_SAMPLES();
    const auto baseline = LoadBaseline();
    for (const std::string& path : SampleTraceFiles()) {
        const std::string name = "sor/" + path.substr(path.find_last_of('/') + 1);
        SCOPED_TRACE(name);
        TSorData trace;
        TSorFile f(path.c_str(), "rb");
        ASSERT_NO_THROW(trace.Read(&f));
        ASSERT_EQ(f.status, sfOk);
        Check(baseline, ReportSampleTrace(name, trace));
    }
}

namespace {

// The reports of every sample trace and every generated accuracy class, with the report's rules.
std::vector<TAccuracyTrace> ReportAll() {
    std::vector<TAccuracyTrace> all;
    for (const TAccuracyClassTrace& c : AccuracyClassTraces()) all.push_back(ReportGeneratedTrace(c));
    for (const std::string& path : SampleTraceFiles()) {
        TSorData trace;
        TSorFile f(path.c_str(), "rb");
        if (f.status != sfOk) continue;
        trace.Read(&f);
        all.push_back(ReportSampleTrace("sor/" + path.substr(path.find_last_of('/') + 1), trace));
    }
    return all;
}

// With the rule switched off the analysis finds every reference event it finds with it on, or
// fewer, and no fewer extra events: the rule loses nothing its absence finds and adds nothing.
void ExpectTheRuleLosesNothing(const std::vector<TAccuracyTrace>& with, const char* rule) {
    SCOPED_TRACE(rule);
    ASSERT_TRUE(SwitchReportRules(rule, false));
    const std::vector<TAccuracyTrace> without = ReportAll();
    ASSERT_TRUE(SwitchReportRules(rule, true));
    ASSERT_EQ(with.size(), without.size());
    for (size_t t = 0; t < with.size(); ++t) {
        SCOPED_TRACE(with[t].Name);
        ASSERT_EQ(with[t].Rows.size(), without[t].Rows.size());
        for (size_t r = 0; r < with[t].Rows.size(); ++r)
            EXPECT_TRUE(with[t].Rows[r].Found || !without[t].Rows[r].Found)
                << "the event at " << with[t].Rows[r].Km << " km";
        EXPECT_LE(with[t].Extra.size(), without[t].Extra.size());
    }
}

} // namespace

// A rule beyond the base algorithm loses no reference event that the analysis finds without it
// and adds no event that it does not: the walk back over a slow fall on means, which moved
// events on the backscatter's own wander and on short pulses (the splice at 0.78 km of the
// EXFO 1310 nm trace) by a few points with means of two points, and the rise that must hold for
// a pulse, whose cost on that trace (its 0.099 dB event at 1.1552 km) came from those moves.
TEST(AutoAccuracyBaseline, TheRulesOfRisesAndSlowFallsLoseNothingTheirAbsenceFinds) {
    VANTREL_REQUIRE_SAMPLES();
    const std::vector<TAccuracyTrace> with = ReportAll();
    for (const char* rule : {"StandsOut", "EventStart"}) ExpectTheRuleLosesNothing(with, rule);
}

// The second look's test of a step against the fibre's own variation around it turns down only
// steps of the backscatter's wander: no reference event is lost, none added.
TEST(AutoAccuracyBaseline, TheWanderTestLosesNothingItsAbsenceFinds) {
    VANTREL_REQUIRE_SAMPLES();
    ExpectTheRuleLosesNothing(ReportAll(), "StandsOut");
}

// A rise counts as a reflection only where its peak stands above the noise of single points at
// its level: the weak reflections of the baseline (a -60 dB one 1 km before the end, 10 dB above
// the noise, at twice that noise; the -62 dB splices at long pulses) still count, no reference
// event is lost and none added.
TEST(AutoAccuracyBaseline, ARiseWithinThePointNoiseLosesNothingItsAbsenceFinds) {
    VANTREL_REQUIRE_SAMPLES();
    ExpectTheRuleLosesNothing(ReportAll(), "StandsOut");
}

// A step within twice the scatter about the lines on either side is merged as noise; a line bent
// by a loss too small to find reads the step against it short. On the EXFO 1310 nm trace the
// fibre from the splice at 0.78 km holds the maker's 0.06 dB event at 0.873 km: its line falls
// at 0.65 dB/km against 0.33 for the fibre, and the 0.099 dB event at 1.1552 km read 0.066 dB
// there, within the scatter. Judged on lines of one slope over the fibre next to it, it stands
// out and is kept; the rule loses no reference event its absence finds and adds none.
TEST(AutoAccuracyBaseline, AStepNextToABentLineIsJudgedOnTheFibreBesideIt) {
    VANTREL_REQUIRE_SAMPLES();
    const std::vector<TAccuracyTrace> with = ReportAll();
    const auto trace = std::find_if(with.begin(), with.end(), [](const TAccuracyTrace& t) {
        return t.Name == "sor/example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor";
    });
    ASSERT_NE(trace, with.end());
    const auto row = std::find_if(trace->Rows.begin(), trace->Rows.end(),
                                  [](const TAccuracyRow& r) { return !r.End && std::fabs(r.Km - 1.1552) < 0.0005; });
    ASSERT_NE(row, trace->Rows.end());
    EXPECT_TRUE(row->Found) << "the 0.099 dB event at 1.1552 km";
    EXPECT_TRUE(trace->Extra.empty());
    ExpectTheRuleLosesNothing(with, "BentLineStep");
}
