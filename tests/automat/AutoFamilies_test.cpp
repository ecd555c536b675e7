// The analysis held to its committed figures on the random families of traces
// (synth/AccuracyFamilies.h; tests/automat/data/accuracy-families.txt): each family is made again
// (the measured ones through Korvane.so and the simulated reflectometer), analysed and judged, on
// two ranges of seed sets: the tuning range (set 0, the traces read one by one when the analysis
// is mended) and the validation range (sets 21-30, 2000 traces a family, never read one by one).
// A family fails on a range when fewer of its traces are right than committed, or when it has more
// false events; gains are printed. Each family's tuning range is a test of its own; its validation
// range runs as one test a seed set (AccuracyFamilyBlock, CTest's fixture family_blocks_NAME),
// all side by side, whose figures one test a family (AccuracyFamilyValidation) adds up and holds.
// After a change of the analysis that raises the figures, write them again:
//   build/bench/AutomatAccuracy_bench --write-families tests/automat/data/accuracy-families.txt --jobs 8
// see a family's failing traces of the tuning range with
//   build/bench/AutomatAccuracy_bench --family NAME --failing
// and the validation range's figures (no trace of it one by one) with
//   build/bench/AutomatAccuracy_bench --families --seeds validation --jobs 8
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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

// The committed figures of a family on a range of seed sets; false when the file or the figures are
// not there.
bool CommittedFigures(const std::string& name, const TSeedRange& seeds, TFamilyFigures& figures) {
    const std::string path = std::string(VANTREL_AUTOMAT_DATA) + "/accuracy-families.txt";
    std::vector<TFamilyFigures> families;
    std::string error;
    const std::string text = ReadFileText(path);
    EXPECT_FALSE(text.empty()) << "cannot read " << path;
    EXPECT_TRUE(ParseFamilyBaseline(text, families, &error)) << path << ": " << error;
    const TFamilyFigures* f = FindFamilyFigures(families, name, seeds);
    if (f) figures = *f;
    return f != nullptr;
}

// A family's figures now against its committed ones: failures fail the test, gains are printed.
void HoldToCommitted(const TFamilyFigures& committed, const TFamilyFigures& now, const std::string& readFailing) {
    const TFamilyChanges changes = CompareFamilyFigures(committed, now);
    for (const std::string& f : changes.Failures) ADD_FAILURE() << f << "\n(" << readFailing << ")";
    for (const std::string& s : changes.Gains) std::cout << "[  GAIN    ] " << s << "\n";
    for (const std::string& s : changes.Notes) std::cout << "[  CHANGE  ] " << s << "\n";
    if (!changes.Gains.empty())
        std::cout << "[  GAIN    ] the figures may be written again: " << kWriteFamilies << "\n";
}

std::string ParamName(std::string name) {
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

class AccuracyFamily : public ::testing::TestWithParam<std::string> {};

// The validation range's blocks: a family on one seed set.
struct TValidationBlock {
    std::string Family;
    int Set = 0;
};

void PrintTo(const TValidationBlock& b, std::ostream* out) { *out << b.Family << " seeds " << b.Set; }

std::vector<TValidationBlock> ValidationBlocks() {
    std::vector<TValidationBlock> blocks;
    for (const TFamily& f : AccuracyFamilies())
        for (int set = kValidationSeeds.First; set <= kValidationSeeds.Last; ++set) blocks.push_back({f.Name, set});
    return blocks;
}

// Where a block leaves its figures for the test that adds them up (in the build tree: one build's
// tests share it, another build's do not).
std::string BlockFile(const std::string& family, int set) {
    return std::string(VANTREL_FAMILY_BLOCKS) + "/" + family + "-" + std::to_string(set) + ".txt";
}

class AccuracyFamilyBlock : public ::testing::TestWithParam<TValidationBlock> {};
class AccuracyFamilyValidation : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(AccuracyFamily, HoldsItsCommittedFigures) {
    const TFamily* family = FindAccuracyFamily(GetParam());
    ASSERT_NE(family, nullptr);
    TFamilyFigures committed;
    ASSERT_TRUE(CommittedFigures(family->Name, kTuningSeeds, committed))
        << family->Name << " has no committed figures; write them: " << kWriteFamilies;
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded || !family->Measured) << korvane.Library.LastError();
    const std::vector<TFamilyOutcome> outcomes = FamilyOutcomes(*family, korvane, ScratchDir("accuracy_families"));
    std::cout << FamilyReportText(*family, outcomes);
    HoldToCommitted(committed, FamilyFiguresOf(family->Name, outcomes),
                    "the failing traces: AutomatAccuracy_bench --family " + family->Name + " --failing");
}

INSTANTIATE_TEST_SUITE_P(Every, AccuracyFamily, ::testing::ValuesIn(FamilyNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return ParamName(p.param); });

// One block of the validation range: its traces made, analysed and judged, its figures left for
// AccuracyFamilyValidation (the figures are held there, on the range).
TEST_P(AccuracyFamilyBlock, LeavesItsFigures) {
    const TFamily* family = FindAccuracyFamily(GetParam().Family);
    ASSERT_NE(family, nullptr);
    const std::string path = BlockFile(family->Name, GetParam().Set);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    TKorvane korvane;
    ASSERT_TRUE(korvane.loaded || !family->Measured) << korvane.Library.LastError();
    const TFamily f = FamilyAtSeedSet(*family, GetParam().Set);
    const TFamilyFigures figures = FamilyFiguresOf(f.Name, FamilyOutcomes(f, korvane, ScratchDir("family_block")));
    std::cout << FamilyFiguresText(f, figures);
    ASSERT_TRUE(WriteFileText(path, FamilyBaselineText({figures}))) << path;
}

INSTANTIATE_TEST_SUITE_P(Validation, AccuracyFamilyBlock, ::testing::ValuesIn(ValidationBlocks()),
                         [](const ::testing::TestParamInfo<TValidationBlock>& p) {
                             return ParamName(p.param.Family) + "_" + std::to_string(p.param.Set);
                         });

// A family's validation range, added up from its blocks (run just before, by CTest's fixture),
// held to the committed figures.
TEST_P(AccuracyFamilyValidation, HoldsItsCommittedFigures) {
    const TFamily* family = FindAccuracyFamily(GetParam());
    ASSERT_NE(family, nullptr);
    TFamilyFigures committed;
    ASSERT_TRUE(CommittedFigures(family->Name, kValidationSeeds, committed))
        << family->Name << " has no committed figures on the validation range; write them: " << kWriteFamilies;
    // Blocks older than this program or the measuring library are of another build.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_time_type built = std::max(fs::last_write_time("/proc/self/exe", ec),
                                              fs::last_write_time(TestBinDir() + "/Korvane.so", ec));
    TFamilyFigures sum;
    for (int set = kValidationSeeds.First; set <= kValidationSeeds.Last; ++set) {
        const std::string path = BlockFile(family->Name, set);
        std::vector<TFamilyFigures> block;
        std::string error;
        const bool read = fs::exists(path) && fs::last_write_time(path, ec) >= built &&
                          ParseFamilyBaseline(ReadFileText(path), block, &error) && block.size() == 1 &&
                          block[0].Seeds == TSeedRange{set, set};
        ASSERT_TRUE(read) << path << " is missing or older than the build: its block (AccuracyFamilyBlock) runs first "
                          << error;
        if (set == kValidationSeeds.First)
            sum = block[0];
        else
            sum.Add(block[0]);
    }
    std::cout << FamilyFiguresText(*family, sum);
    HoldToCommitted(committed, sum,
                    "the validation range is not read trace by trace: AutomatAccuracy_bench --families --seeds "
                    "validation shows its figures and failure kinds");
}

INSTANTIATE_TEST_SUITE_P(Validation, AccuracyFamilyValidation, ::testing::ValuesIn(FamilyNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return ParamName(p.param); });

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
