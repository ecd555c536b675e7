// The damaged copies of sormutate: the same seed gives the same damage, every damage is said,
// damaged values stay inside their fields; the tool writes the copies and refuses bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/GccFalseWarnings.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/SorMutation.h"
#include "tools/ToolExec.h"

namespace {

// Runs the built tool in dir and returns only its exit code; the tests then read what it printed
// from the files out and err in dir.
int RunMutate(const std::string& args, const std::string& dir) { return RunToolIn("sormutate", args, dir).code; }

// Builds a fresh 2000-point trace on each call, damages it with seed and count and returns its
// written bytes, so two calls with one seed can be compared byte for byte; said, when given,
// receives the damage texts.
sorfix::Bytes Mutated(uint64_t seed, int count, std::vector<std::string>* said = nullptr) {
    TSorData t;
    sorfix::MakeTrace(t, 2000);
    std::vector<std::string> s = MutateTrace(t, seed, count);
    if (said) *said = s;
    return sorfix::WriteBytes(t);
}

} // namespace

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wstringop-overread")
TEST(SorMutation, SameSeedSameDamageAndEveryDamageSaid) {
    TSorData plain;
    sorfix::MakeTrace(plain, 2000);
    const sorfix::Bytes original = sorfix::WriteBytes(plain);
    std::set<sorfix::Bytes> distinct;
    // Each of 40 seeds is mutated twice: both runs must give the same bytes and the same texts,
    // three of them, each with a colon.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        std::vector<std::string> said, again;
        const sorfix::Bytes a = Mutated(seed, 3, &said), b = Mutated(seed, 3, &again);
        EXPECT_EQ(a, b) << seed;
        EXPECT_EQ(said, again) << seed;
        ASSERT_EQ(said.size(), 3u) << seed;
        for (const std::string& s : said) EXPECT_NE(s.find(':'), std::string::npos) << s;
        distinct.insert(a);
    }
    // Damages differ from seed to seed, and most change the file.
    EXPECT_GT(distinct.size(), 35u);
    // The plain write of the same 2000-point trace must be none of the damaged results.
    EXPECT_EQ(distinct.count(original), 0u);
}
VANTREL_GCC12_FALSE_WARNING_END

TEST(SorMutation, HostileValuesStayInTheirField) {
    // The fixed seed makes the 5000 draws, and so the set of values seen, the same on every run.
    TMutationRandom r(7);
    std::set<int64_t> seen;
    for (int i = 0; i < 5000; ++i) {
        const int64_t v = HostileValue(r, 300, INT16_MIN, INT16_MAX);
        ASSERT_GE(v, INT16_MIN);
        ASSERT_LE(v, INT16_MAX);
        seen.insert(v);
    }
    // The ends of the range, their neighbours and the usual suspects all come up.
    for (int64_t v : {int64_t(INT16_MIN), int64_t(INT16_MIN + 1), int64_t(-1), int64_t(0), int64_t(1), int64_t(150),
                      int64_t(600), int64_t(-300), int64_t(INT16_MAX - 1), int64_t(INT16_MAX)})
        EXPECT_EQ(seen.count(v), 1u) << v;
}

TEST(SorMutation, ToolWritesItsCopiesAndRefusesBadInput) {
    const std::string dir = ScratchDir("sormutate");
    const std::string in = dir + "/fibre.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(in, 800));

    // Seed 9 and 4 copies give fibre.9-0.sor to fibre.9-3.sor: the tool drops ".sor" from the
    // name, then appends the seed, a dash and the copy number.
    ASSERT_EQ(RunMutate("--seed 9 --copies 4 '" + in + "' '" + dir + "'", dir), 0) << ReadFileText(dir + "/err");
    const std::string list = ReadFileText(dir + "/out");
    for (int k = 0; k < 4; ++k) {
        const std::string copy = dir + "/fibre.9-" + std::to_string(k) + ".sor";
        EXPECT_NE(list.find(copy + ": "), std::string::npos) << list;
        EXPECT_FALSE(ReadFileBytes(copy).empty()) << copy;
    }
    const auto first = ReadFileBytes(dir + "/fibre.9-2.sor");
    // The same arguments must give the same list and the same copy 2, since each copy's seed comes
    // only from the seed, the name and the number.
    ASSERT_EQ(RunMutate("--seed 9 --copies 4 '" + in + "' '" + dir + "'", dir), 0);
    EXPECT_EQ(ReadFileText(dir + "/out"), list);
    EXPECT_EQ(ReadFileBytes(dir + "/fibre.9-2.sor"), first);

    EXPECT_EQ(RunMutate("'" + dir + "/missing.sor' '" + dir + "'", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("missing.sor: "), std::string::npos);
    EXPECT_EQ(RunMutate("'" + in + "' '" + dir + "/no/such/folder'", dir), 1);
    // Each is refused before OUTDIR is checked: 0 copies is under the minimum 1, "x" parses no
    // digits, -1 is under seed 0, an unknown option is never accepted, and an empty one leaves a
    // single argument.
    for (const char* bad : {"--copies 0", "--damages x", "--seed -1", "--frobnicate 1", ""})
        EXPECT_EQ(RunMutate(std::string(bad) + " '" + in + "'", dir), 2) << bad;
}
