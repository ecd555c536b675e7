// The analysis held to its committed figures on the random families of traces
// (synth/AccuracyFamilies.h; tests/automat/data/accuracy-families.txt): each family is made again
// (the measured ones through Korvane.so and the simulated reflectometer), analysed and judged. A
// family fails when fewer of its traces are right than committed, or when it has more false
// events; gains are printed. Each family is a test of its own, so that they run side by side. After
// a change of the analysis that raises the figures, write them again:
//   build/bench/AutomatAccuracy_bench --write-families tests/automat/data/accuracy-families.txt
// and see a family's failing traces with
//   build/bench/AutomatAccuracy_bench --family NAME --failing
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "korvane/FamilyRuns.h"
#include "korvane/ProgramEnd.h"
#include "support/TestData.h"
#include "synth/FamilyBaseline.h"

namespace {

const char* const kWriteFamilies =
    "build/bench/AutomatAccuracy_bench --write-families tests/automat/data/accuracy-families.txt";

std::vector<std::string> FamilyNames() {
    std::vector<std::string> names;
    for (const TFamily& f : AccuracyFamilies()) names.push_back(f.Name);
    return names;
}

// The committed figures of a family; false when the file or the family is not there.
bool CommittedFigures(const std::string& name, TFamilyFigures& figures) {
    const std::string path = std::string(VANTREL_AUTOMAT_DATA) + "/accuracy-families.txt";
    std::vector<TFamilyFigures> families;
    std::string error;
    const std::string text = ReadFileText(path);
    EXPECT_FALSE(text.empty()) << "cannot read " << path;
    EXPECT_TRUE(ParseFamilyBaseline(text, families, &error)) << path << ": " << error;
    for (const TFamilyFigures& f : families)
        if (f.Name == name) {
            figures = f;
            return true;
        }
    return false;
}

class AccuracyFamily : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(AccuracyFamily, HoldsItsCommittedFigures) {
    const TFamily* family = FindAccuracyFamily(GetParam());
    ASSERT_NE(family, nullptr);
    TFamilyFigures committed;
    ASSERT_TRUE(CommittedFigures(family->Name, committed))
        << family->Name << " has no committed figures; write them: " << kWriteFamilies;
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded || !family->Measured) << korvane.Library.LastError();
    const std::vector<TFamilyOutcome> outcomes = FamilyOutcomes(*family, korvane, ScratchDir("accuracy_families"));
    std::cout << FamilyReportText(*family, outcomes);
    const TFamilyChanges changes = CompareFamilyFigures(committed, FamilyFiguresOf(family->Name, outcomes));
    for (const std::string& f : changes.Failures)
        ADD_FAILURE() << f << "\n(the failing traces: AutomatAccuracy_bench --family " << family->Name << " --failing)";
    for (const std::string& s : changes.Gains) std::cout << "[  GAIN    ] " << s << "\n";
    for (const std::string& s : changes.Notes) std::cout << "[  CHANGE  ] " << s << "\n";
    if (!changes.Gains.empty())
        std::cout << "[  GAIN    ] the figures may be written again: " << kWriteFamilies << "\n";
}

INSTANTIATE_TEST_SUITE_P(Every, AccuracyFamily, ::testing::ValuesIn(FamilyNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A measured family's trace is analysed by the report as the program ends its run (the thresholds
// it ships, the analysis library it loads, "meas.sor" written): the events the report judges are
// the ones the program stores, for the first traces of each measured family.
TEST(AccuracyFamilyRuns, AMeasuredTraceIsJudgedOnTheEventsTheProgramStores) {
    TKorvane korvane;
    TProgramEnd program;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    ASSERT_TRUE(program.loaded) << TestBinDir() << "/automat.so";
    for (const TFamily& f : AccuracyFamilies()) {
        if (!f.Measured) continue;
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(f.Name + " #" + std::to_string(index));
            const TFamilyTrace t = DrawFamilyTrace(f, index);
            const std::string dir = ScratchDir("accuracy_family_runs");
            std::string why;
            const std::unique_ptr<TSorData> trace = MeasureFamilyTrace(korvane, t, dir, &why);
            ASSERT_TRUE(trace) << why;
            TSorData judged;
            judged.Assign(*trace);
            const TFamilyOutcome o = JudgeFamilyOutcome(f, t, judged);
            const TProgramEnd::TResult stored = program.Finish(*trace, dir);
            ASSERT_TRUE(stored.Written);
            ASSERT_EQ(stored.Events.size(), o.Found.size()) << EventsText(stored.Events) << EventLines(o.Found);
            for (size_t i = 0; i < o.Found.size(); ++i) {
                EXPECT_EQ(stored.Events[i].Code, o.Found[i].Code.substr(0, 2));
                EXPECT_NEAR(stored.Events[i].Km, o.Found[i].Km, 1e-6);
                EXPECT_NEAR(stored.Events[i].Loss, o.Found[i].Loss, 0.0005);
                EXPECT_NEAR(stored.Events[i].Reflectance, o.Found[i].Reflectance, 0.0005);
            }
        }
    }
}

// Measured pairs whose second event begins inside the fall of the first, before the trace has
// settled: a gain whose rise begins where a connector's fall ends behind a receiver recovering
// slowly (#103), a gain at the end of a splice's fall (#167), a splice inside the receiver's slow
// fall from a connector (#181). The section behind the first event started past the second, which
// went into the first one's loss. Each is its own event, and nothing else is found.
TEST(AccuracyFamilyRuns, AnEventInsideTheFallOfTheEventBeforeIsItsOwnEvent) {
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded) << korvane.Library.LastError();
    const TFamily* pairs = nullptr;
    for (const TFamily& f : AccuracyFamilies())
        if (f.Name == "measured-pairs") pairs = &f;
    ASSERT_NE(pairs, nullptr);
    for (const int index : {103, 167, 181}) {
        SCOPED_TRACE("measured-pairs #" + std::to_string(index));
        const TFamilyOutcome o = FamilyOutcome(*pairs, index, korvane, ScratchDir("accuracy_family_fall"));
        ASSERT_TRUE(o.Error.empty()) << o.Error;
        EXPECT_EQ(o.Verdict.Count(TFamilyFault::Lost), 0) << EventLines(o.Found);
        EXPECT_EQ(o.Verdict.Count(TFamilyFault::False), 0) << EventLines(o.Found);
    }
}
