// The program loaders against the simulated instrument: text programs of one and two sections
// in every protocol generation, a long program, binary and "BIT" programs written by dspprog, a
// memory that does not keep what was written and a read-back that does not come.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libs/korvane/DeviceDSP.h"
#include "sim/SimDsp.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"
#include "support/TestData.h"
#include "tools/DspProgram.h"
#include "tools/ToolExec.h"

namespace {

// An instrument of model 700 with its processor, a link to it and a device attached to it.
struct TDspBench {
    TSimInstrument sim;
    TSimDsp dsp;
    TSimLink link;
    TDeviceDSP device;

    explicit TDspBench(uint8_t version, int maxBlock = 4096) : link(sim, maxBlock) {
        sim.Identity.Version = version;
        sim.Identity.Model = 700;
        AddDspCommands(sim, dsp, "MFID=Relmo 700\r\nSN=QZV$");
    }
    // Attaches with a record naming the program, then connects and loads it.
    int Load(const std::string& path, const char* type, uint16_t start = 0x0100) {
        TQZVDevInfo info;
        SetRecordText(info.DspFile, path.c_str());
        SetRecordText(info.DspFileType, type);
        info.DspStart = start;
        if (device.AttachDevice(&info, &link) != 0) return -1;
        return device.ConnectDevice(1);
    }
};

std::string Scratch(const std::string& name) { return ScratchDir("loader") + "/" + name; }

// A text program of n program words from 0x100 (word i = i x 0x010101 + 7).
std::string LongProgram(int n) {
    std::string text = "@P\n100\n";
    char line[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%06X\n", unsigned((i * 0x010101 + 7) & 0xFFFFFF));
        text += line;
    }
    return text;
}

const char* const kTwoSections = "@P\n0100\n123456\nABCDEF\n000001\n@D\n3F00\n1234\nBEEF\n";

} // namespace

TEST(DspLoader, TwoSectionsLandInBothMemoriesInEveryProtocol) {
    const std::string path = Scratch("two.txt");
    WriteFileText(path, kTwoSections);
    for (uint8_t version : {101, 104, 107}) {
        SCOPED_TRACE(int(version));
        TDspBench bench(version);
        EXPECT_EQ(bench.Load(path, "EXE"), 0);
        EXPECT_EQ(bench.dsp.Program[0x100], 0x123456u);
        EXPECT_EQ(bench.dsp.Program[0x101], 0xABCDEFu);
        EXPECT_EQ(bench.dsp.Program[0x102], 0x000001u);
        EXPECT_EQ(bench.dsp.Data[0x3F00], 0x1234);
        EXPECT_EQ(bench.dsp.Data[0x3F01], 0xBEEF);
        EXPECT_EQ(bench.dsp.Data[0x0100], 0); // the program words went nowhere else
        EXPECT_EQ(bench.dsp.Started, 0x0100);
        EXPECT_EQ(bench.device.Info.DspVersion, bench.dsp.ProgramVersion);
        EXPECT_EQ(bench.device.Info.DspEnd, 0x3F02);
        EXPECT_EQ(bench.device.InfoAfterLoad, bench.sim.Identity.InfoAddrHi);
        EXPECT_EQ(bench.device.Error, 0);
        // Connected again, the running program is left alone.
        const size_t sent = bench.sim.Log().size();
        EXPECT_EQ(bench.device.ConnectDevice(1), 0);
        EXPECT_EQ(bench.sim.Log().size(), sent + 1);
    }
}

TEST(DspLoader, LongTextProgramLoads) {
    const std::string path = Scratch("long.txt");
    WriteFileText(path, LongProgram(5000));
    for (uint8_t version : {101, 107}) {
        SCOPED_TRACE(int(version));
        TDspBench bench(version, 1024);
        EXPECT_EQ(bench.Load(path, "EXE"), 0);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(bench.dsp.Program[size_t(0x100 + i)], uint32_t((i * 0x010101 + 7) & 0xFFFFFF)) << i;
        EXPECT_EQ(bench.device.Info.DspEnd, 0x100 + 5000);
    }
}

TEST(DspLoader, ProgramThatTheMemoryDoesNotKeepIsNotStarted) {
    const std::string path = Scratch("two.txt");
    WriteFileText(path, kTwoSections);
    const struct {
        const char* name;
        std::function<void(TSimDspFaults&)> fault;
    } cases[] = {
        {"a program word that does not keep", [](TSimDspFaults& f) { f.ForgetfulProgramWord = 0x0101; }},
        {"a data word that does not keep", [](TSimDspFaults& f) { f.ForgetfulDataWord = 0x3F01; }},
        {"a read-back that does not come", [](TSimDspFaults& f) { f.SilentBlockRead = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDspBench bench(107);
        c.fault(bench.dsp.Faults);
        EXPECT_EQ(bench.Load(path, "EXE"), 10);
        EXPECT_EQ(bench.device.Error, 10);
        EXPECT_FALSE(bench.dsp.Started);
        EXPECT_EQ(bench.device.Info.DspVersion, 0);
    }
}

// A "BIT" program and a packed one, both written by dspprog from one text program, load the
// program memory that the text program itself loads.
TEST(DspLoader, BinaryAndBitProgramsLoadWhatTheTextLoads) {
    const std::string text = LongProgram(700);
    const std::string textPath = Scratch("prog.txt"), binPath = Scratch("prog.bin"), bitPath = Scratch("prog.bit");
    WriteFileText(textPath, text);
    const std::string dir = ScratchDir("dspprog");
    ASSERT_EQ(RunToolIn("dspprog", "'" + textPath + "' '" + binPath + "'", dir).code, 0);
    ASSERT_EQ(RunToolIn("dspprog", "--bit '" + textPath + "' '" + bitPath + "'", dir).code, 0);
    const std::vector<uint8_t> bit = DspScrambledProgram(DspTextWords(text));
    EXPECT_EQ(ReadFileBytes(bitPath), std::vector<unsigned char>(bit.begin(), bit.end()));
    EXPECT_NE(RunToolIn("dspprog", "'" + dir + "/none.txt' '" + bitPath + "'", dir).code, 0);

    TDspBench fromText(107);
    ASSERT_EQ(fromText.Load(textPath, "EXE"), 0);
    for (const auto& [path, type] : {std::pair{binPath, "BIN"}, std::pair{bitPath, "BIT"}}) {
        SCOPED_TRACE(type);
        TDspBench bench(107);
        EXPECT_EQ(bench.Load(path, type), 0);
        EXPECT_EQ(bench.dsp.Program, fromText.dsp.Program);
        EXPECT_EQ(bench.device.Info.DspEnd, 0x100 + 700);
        EXPECT_EQ(bench.dsp.Started, 0x0100);
    }
}

TEST(DspLoader, IdentityTextOfTheRunningProgram) {
    const std::string path = Scratch("two.txt");
    WriteFileText(path, kTwoSections);
    for (uint8_t version : {101, 107}) {
        SCOPED_TRACE(int(version));
        TDspBench bench(version, 64);
        ASSERT_EQ(bench.Load(path, "EXE"), 0);
        char text[512];
        EXPECT_EQ(bench.device.ReadIdentityText(text, sizeof text), 22);
        EXPECT_STREQ(text, "MFID=Relmo 700\r\nSN=QZV");
    }
    // The chunk that holds the text does not come: no text, error 1.
    TDspBench bench(107);
    ASSERT_EQ(bench.Load(path, "EXE"), 0);
    bench.dsp.Faults.SilentBlockRead = bench.dsp.BlockReads;
    char text[64];
    EXPECT_EQ(bench.device.ReadIdentityText(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(bench.device.Error, 1);
}
