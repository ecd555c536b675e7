// The sordump tool: a dump of a readable trace, a written copy, and a one-line error with
// exit code 1 for a file that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "automat/MonitorFixtures.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolExec.h"

namespace {

TToolOutput RunTool(const std::string& args, const std::string& dir) { return RunToolIn("sordump", args, dir); }

} // namespace

TEST(Sordump, DumpsWritesAndRefuses) {
    std::string dir = ScratchDir("sordump");
    TSorData t;
    sorfix::MakeTrace(t, 500);
    t.Revision = 100;
    std::string in = dir + "/in.sor";
    ASSERT_TRUE(WriteSorFile(t, in.c_str()));

    TToolOutput dump = RunTool("'" + in + "'", dir);
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out.rfind("//===========================================\n// Map \n", 0), 0u);
    EXPECT_NE(dump.out.find("CID = 'Cable 7'"), std::string::npos);
    EXPECT_TRUE(dump.err.empty());

    std::string copy = dir + "/copy.sor";
    TToolOutput write = RunTool("--write '" + copy + "' '" + in + "'", dir);
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(in)); // the revision is kept
    EXPECT_EQ(RunTool("'" + copy + "'", dir).out, dump.out);

    std::vector<unsigned char> bytes = ReadFileBytes(in);
    bytes.resize(bytes.size() / 2);
    std::string cut = dir + "/cut.sor";
    WriteFileBytes(cut, bytes);
    // Neither a pipe nor a folder is opened: a pipe would keep the tool waiting for a writer.
    const std::string fifo = dir + "/pipe.sor";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& bad : {cut, dir + "/missing.sor", fifo, dir}) {
        SCOPED_TRACE(bad);
        TToolOutput r = RunTool("'" + bad + "'", dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.find("sordump: " + bad + ": "), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        r = RunTool("--write '" + dir + "/never.sor' '" + bad + "'", dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(std::ifstream(dir + "/never.sor").good());
    }
}

// A damaged count is told as the program tells it: a trace read in doubt is dumped with a note
// naming the block and what was done with it on standard error; so is one whose points block has
// a negative number of sets (dumped without points).
TEST(Sordump, TellsDamagedCounts) {
    std::string dir = ScratchDir("sordump-damaged");
    TSorData t;
    sorfix::MakeTrace(t, 500, false);
    const std::vector<uint8_t> b = sorfix::WriteBytes(t);
    const std::string name("DataPts", 8);
    auto entry = std::search(b.begin(), b.end(), name.begin(), name.end());
    const size_t block = size_t(std::search(entry + 1, b.end(), name.begin(), name.end()) - b.begin());
    ASSERT_LT(block, b.size());
    auto damaged = [&](size_t at, std::vector<uint8_t> bytes, const std::string& file) {
        std::vector<unsigned char> c(b.begin(), b.end());
        for (size_t i = 0; i < bytes.size(); ++i) c[at + i] = bytes[i];
        const std::string path = dir + "/" + file;
        EXPECT_TRUE(WriteFileBytes(path, c));
        return path;
    };
    // TNDP one more than the set holds.
    const std::string more = damaged(block + 8, {uint8_t(b[block + 8] + 1)}, "more.sor");
    TToolOutput r = RunTool("'" + more + "'", dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "sordump: " + more + ": note: block 'DataPts' at offset " + std::to_string(block) +
                         ": its sets hold 500 points where its total TNDP says 501; it was read as it stands: what "
                         "the trace holds of it may be shifted, short or wrong\n");
    EXPECT_NE(r.out.find("TNDP = 501"), std::string::npos);

    const std::string negative = damaged(block + 12, {0xFF, 0xFF}, "negative.sor");
    r = RunTool("'" + negative + "'", dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "sordump: " + negative + ": note: block 'DataPts' at offset " + std::to_string(block) +
                         ": its set count TSF is -1; no point was read: the trace opens without points\n");
    EXPECT_NE(r.out.find("TNDP = 0\nTSF  = 0\n"), std::string::npos);
}

// The analysis library of the build finds the events of the sample traces of other makers and
// stamps its revision into the supplier's software text.
TEST(Sordump, AnalysesTheSampleTracesWithTheBuiltLibrary) {
    VANTREL_REQUIRE_SAMPLES();
    std::string dir = ScratchDir("sordump-samples");
    std::string ini = dir + "/Vantrel.ini";
    std::ofstream(ini) << "[modules]\nauto=" << TestBinDir() << "/automat.so\n";
    for (const std::string& file : SampleTraceFiles()) {
        SCOPED_TRACE(file);
        TToolOutput dump = RunTool("--analyse='" + ini + "' '" + file + "'", dir);
        ASSERT_EQ(dump.code, 0) << dump.err;
        EXPECT_NE(dump.out.find("analyse result: 1\n"), std::string::npos) << dump.out.substr(0, 200);
        EXPECT_NE(dump.out.find(" VA="), std::string::npos);
        const std::string key = "\nTNKE  = ";
        const size_t count = dump.out.find(key);
        ASSERT_NE(count, std::string::npos);
        EXPECT_GE(std::atoi(dump.out.c_str() + count + key.size()), 2); // the start and the end at least
    }
}

// --analyse loads the analysis library that an ini names (a relative name from the ini's
// folder), runs command 2 on the trace and prints the result before the dump or the write.
TEST(Sordump, AnalysesWithTheLibraryOfTheSettings) {
    std::string dir = ScratchDir("sordump-analyse");
    std::string tools = ToolDir();
    ASSERT_EQ(::symlink((tools + "fake_automat.so").c_str(), (dir + "/analysis.so").c_str()), 0);
    std::string ini = dir + "/Vantrel.ini";
    std::ofstream(ini) << "[modules]\nauto=analysis.so\n";
    std::ofstream(dir + "/none.ini") << "[modules]\nauto=missing.so\n";
    std::string in = dir + "/in.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(in, 500));

    TToolOutput dump = RunTool("--analyse='" + ini + "' '" + in + "'", dir);
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out.rfind("analyse result: 1\n//=====", 0), 0u) << dump.out.substr(0, 80);

    std::string copy = dir + "/copy.sor";
    TToolOutput write = RunTool("--analyse='" + ini + "' --write '" + copy + "' '" + in + "'", dir);
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(write.out, "analyse result: 1\n");
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(in));

    for (const std::string& bad : {dir + "/none.ini", dir + "/absent.ini"}) {
        SCOPED_TRACE(bad);
        TToolOutput r = RunTool("--analyse='" + bad + "' '" + in + "'", dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("sordump: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(RunTool("--analysis '" + in + "'", dir).code, 2);
}

// --compare loads the analysis library as --analyse does and runs the monitoring comparison of
// the trace against a base trace: the result first, then the trace with what it wrote.
TEST(Sordump, ComparesWithABaseTrace) {
    std::string dir = ScratchDir("sordump-compare");
    std::string ini = dir + "/Vantrel.ini";
    std::ofstream(ini) << "[modules]\nauto=" << TestBinDir() << "/automat.so\n";
    // The fibre now breaks at 6 km, before the base's end at 10 km.
    TMonitorSetup s;
    s.Base = "length=12 event=2,0.3 event=4.5,0.5,-45 end=10,-14";
    s.Changes = "end=6,-20";
    TMonitorPair pair;
    std::string error;
    ASSERT_TRUE(MakeMonitorPair(s, pair, &error)) << error;
    const std::string base = dir + "/base.sor", current = dir + "/current.sor", out = dir + "/compared.sor";
    ASSERT_TRUE(WriteSorFile(*pair.Base, base.c_str()));
    ASSERT_TRUE(WriteSorFile(*pair.Current, current.c_str()));

    TToolOutput full = RunTool("--compare='" + ini + "' '" + base + "' '" + current + "'", dir);
    EXPECT_EQ(full.code, 0) << full.err;
    EXPECT_EQ(full.out.rfind("compare result: 10004\n//=====", 0), 0u) << full.out.substr(0, 80);
    EXPECT_NE(full.out.find("LevelName=Level 1\t"), std::string::npos);
    EXPECT_NE(full.out.find("MonitorResult=10004\t"), std::string::npos);

    // The compared trace written, then judged again: the stored result stays.
    TToolOutput write = RunTool("--compare='" + ini + "' '" + base + "' --write '" + out + "' '" + current + "'", dir);
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(write.out, "compare result: 10004\n");
    TToolOutput again = RunTool("--compare='" + ini + "' '" + base + "' --reuse '" + out + "'", dir);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out.rfind("compare result: 10004\n", 0), 0u) << again.out.substr(0, 80);

    // A base without monitoring levels: 10003.
    TToolOutput none = RunTool("--compare='" + ini + "' '" + current + "' '" + current + "'", dir);
    EXPECT_EQ(none.out.rfind("compare result: 10003\n", 0), 0u) << none.out.substr(0, 80);

    // A base that cannot be read, a library that cannot be loaded, a missing base.
    std::ofstream(dir + "/none.ini") << "[modules]\nauto=missing.so\n";
    for (const std::string& args : {"--compare='" + ini + "' '" + dir + "/absent.sor' '" + current + "'",
                                    "--compare='" + dir + "/none.ini' '" + base + "' '" + current + "'"}) {
        SCOPED_TRACE(args);
        TToolOutput r = RunTool(args, dir);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("sordump: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(RunTool("--compare '" + base + "'", dir).code, 2);
    EXPECT_EQ(RunTool("--compare= '" + base + "' '" + current + "'", dir).code, 2);
}
