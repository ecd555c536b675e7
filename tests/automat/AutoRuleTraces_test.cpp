// Each rule of the detection beyond its base algorithm (AutoEngineRules.h) held to a trace of the
// accuracy families' tuning range (synth/AccuracyFamilies.h, set 0: the traces read one by one
// when the analysis is mended) that it makes right: with the rule the trace is right, without it
// not. What each rule gains and costs over a whole family is the families' report's
// (AutomatAccuracy_bench --rule-gains); these rows say that no rule is idle, each on a trace of its
// own. A rule that no trace of the tuning range moves any longer, while others it still makes right,
// is held to one of a seed set outside the validation range. The rules that none of the families'
// traces moves are held by the tests of the traces they were made for (AutoAccuracy,
// AutoAccuracyBaseline).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "korvane/FamilyRuns.h"
#include "korvane/ProgramEnd.h"
#include "support/TestData.h"
#include "synth/AccuracyReport.h"

namespace {

struct TRuleTrace {
    const char* Rule;
    const char* Family;
    int Index;   // of the family's seed set
    int Set = 0; // the tuning range, or a set outside the validation range where none of it holds the rule
};

void PrintTo(const TRuleTrace& t, std::ostream* out) {
    *out << t.Rule << " on " << t.Family << " #" << t.Index;
    if (t.Set != 0) *out << " of seed set " << t.Set;
}

const TRuleTrace kRuleTraces[] = {
    {"HeldTop", "pairs", 43},
    {"HeldTop", "launch", 10},
    {"HeldTop", "launch", 18},
    {"FrontFallEnd", "launch", 108},
    {"EventStart", "measured-top-pairs", 147},
    {"ReflectiveEnd", "measured-pairs", 108},
    {"DipBehindTop", "pairs", 188},
    {"TailStart", "pairs", 25},
    {"CloseEvents", "pairs", 15},
    {"CloseEvents", "pairs", 30},
    {"CloseEvents", "pairs", 131},
    {"CloseEvents", "top-pairs", 180},
    {"FrontFallEnd", "launch", 125},
    {"StandsOut", "top-pairs", 113},
    {"SearchOn", "splices", 182},
    {"SearchOn", "triples", 98},
    {"FibreSlope", "pairs", 88},
    {"WalkBack", "triples", 88, 31},
    {"WalkBack", "pairs", 14, 49},
    {"EventStart", "triples", 139},
    {"BentLineStep", "measured-splices", 105},
    {"StandsOut", "launch", 138},
    {"ShortSectionLine", "triples", 179},
    {"ShortSectionLine", "triples", 7},
    {"SettledRestart", "pairs", 29},
    {"HeldTop", "pairs", 108},
    {"PlausibleValues", "pairs", 38},
};

class RuleTrace : public ::testing::TestWithParam<TRuleTrace> {};

TFamilyOutcome Outcome(const TFamily& family, int index) {
    TKorvane korvane;
    EXPECT_TRUE(korvane.loaded || !family.Measured) << korvane.Library.LastError();
    return FamilyOutcome(family, index, korvane, ScratchDir("rule_traces"));
}

TEST_P(RuleTrace, IsRightWithTheRuleAndWrongWithout) {
    const TRuleTrace& t = GetParam();
    const TFamily* named = FindAccuracyFamily(t.Family);
    ASSERT_NE(named, nullptr);
    ASSERT_FALSE(kValidationSeeds.Holds(t.Set)) << "a trace of the validation range";
    const TFamily family = FamilyAtSeedSet(*named, t.Set);
    const TFamilyOutcome with = Outcome(family, t.Index);
    EXPECT_TRUE(with.Right()) << with.Error << FamilyTraceText(with);
    const TFamilyOutcome without = [&] {
        // Switched on again whatever happens: the rules are the whole process's.
        struct TOff {
            const char* Rule;
            ~TOff() { SwitchReportRules(Rule, true); }
        } off{t.Rule};
        EXPECT_TRUE(SwitchReportRules(t.Rule, false)) << "no rule " << t.Rule;
        return Outcome(family, t.Index);
    }();
    EXPECT_TRUE(without.Error.empty()) << without.Error;
    EXPECT_FALSE(without.Right()) << "the trace is right without the rule too" << FamilyTraceText(without);
}

// A rule may hold several traces: each row is named by its rule, family and trace.
std::string RuleName(const ::testing::TestParamInfo<TRuleTrace>& info) {
    std::string name = std::string(info.param.Rule) + "_" + info.param.Family + "_" + std::to_string(info.param.Index);
    if (info.param.Set != 0) name += "_of_" + std::to_string(info.param.Set);
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Each, RuleTrace, ::testing::ValuesIn(kRuleTraces), RuleName);

} // namespace
