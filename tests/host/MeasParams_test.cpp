/*
 * Exercises the measurement-parameter classes against real files in scratch folders.
 * TArrayParameters builds a model's choice tables, which a choice file can override, and reads or
 * writes per-laser sections of a laser file. TMeasModes maps mode-switch keys to fields.
 * TParametersMF is filled from the choices and a TUnitOTDR, then saved as a [MEAS] file or
 * rendered to text. The usual order is: construct the choices, read the laser file, then Fill a
 * set and save it. Fault injection, an oversized file and a folder path check that a failed save
 * leaves the existing file untouched.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/LogCapture.h"
#include "host/SaveFault.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace fs = std::filesystem;

namespace {

// A path that cannot exist, so each constructor given it falls back to the model's built-in
// tables, like the missing file in ChoiceFileDefaultsAndMissingFile.
const char kNoFile[] = "/nonexistent/param611.ini";

// The lines of a section as "name=value" or "name" (bare).
std::vector<std::string> Lines(const TIniSection* s) {
    std::vector<std::string> out;
    // The null check in the loop condition turns a null section into an empty list, so tests can
    // compare a Flags pointer that may be unset.
    for (int i = 0; s && i < s->Keys.GetCount(); ++i) {
        const TIniKey* k = s->Keys.GetItem(i);
        // A key with a null Value is a bare line, such as a comment. A key with an empty value
        // still prints its trailing '=', as in "lowPower=".
        out.push_back(k->Value ? std::string(k->Name) + "=" + k->Value : std::string(k->Name));
    }
    return out;
}

std::string MeasText(const TParametersMF& set) {
    // A TIni built on nullptr rather than a file, used here only to hold the section WriteKeys
    // fills so its output can be compared as text.
    TIni ini(nullptr);
    set.WriteKeys(ini.GetSection("MEAS"));
    return ini.SaveToString();
}

// A choice file in a scratch folder.
std::string ChoiceFile(const std::string& dir, const std::string& text) {
    // Every call in the same folder writes the same name, so a later call replaces the earlier
    // choice file.
    std::string path = dir + "/param.ini";
    WriteFileText(path, text);
    return path;
}

// The module of the golden parameter file: two lasers, the second current at 1310 nm.
void TwoLaserUnit(TUnitOTDR& unit) {
    unit.ID = "SM/1310-1550";
    unit.SetLaserCount(2);
    unit.SetLaserDefaults();
    unit.Lasers[0].NW = 1550;
    unit.Lasers[1].NW = 1310;
    // CurLaser is a zero-based index: 1 picks the second laser, which is why the golden file shows
    // WL=1310 and NumLaser=1.
    unit.CurLaser = 1;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(TArrayParameters, ModelDefaults) {
    // One row per model: table sizes, the default cycle index and the Lend the model starts with.
    // The remaining expectations are the same for all five models.
    struct Case {
        int model;
        int ranges, pulses, cycles, averages, cycleDefault;
        double defaultRange;
    } cases[] = {
        {500, 7, 6, 3, 11, 1, 20}, {598, 7, 6, 3, 11, 1, 20}, {599, 9, 7, 6, 9, 2, 20},
        {600, 9, 7, 5, 9, 2, 30},  {611, 9, 7, 6, 9, 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TArrayParameters p(c.model, kNoFile);
        EXPECT_EQ(p.Model, c.model);
        EXPECT_EQ(p.NLm, c.ranges);
        EXPECT_EQ(p.NTP, c.pulses);
        EXPECT_EQ(p.NCM, c.cycles);
        EXPECT_EQ(p.NAVR, c.averages);
        EXPECT_EQ(p.CycleDefault, c.cycleDefault);
        EXPECT_EQ(p.IniCM, c.cycleDefault);
        // The averaging table doubles from 1, so its last entry is 2 to the power of its index.
        // For model 500, with 11 entries, that is 1 << 10 = 1024.
        EXPECT_EQ(p.AVR[c.averages - 1], 1 << (c.averages - 1));
        EXPECT_EQ(p.RangeDefault, 3);
        EXPECT_EQ(p.IniLm, 3);
        EXPECT_EQ(p.IniTP, 1);
        EXPECT_EQ(p.IniAVR, 2);
        EXPECT_EQ(p.IniTime, 2);
        EXPECT_EQ(p.FTime, 2);
        EXPECT_EQ(p.NTime, 7);
        EXPECT_EQ(p.Times[6], 1800);
        EXPECT_EQ(p.NFast, 4);
        EXPECT_EQ(p.FastTimes[3], 2000);
        EXPECT_EQ(p.GI, 146800);
        EXPECT_EQ(p.BC, 80000);
        EXPECT_EQ(p.ScaleAVR, 4096);
        EXPECT_EQ(p.IniFlag, 0);
        EXPECT_EQ(p.NomTakt, 30.0);
        // Until a choice file supplies [Flags], there is no switch section at all.
        EXPECT_EQ(p.Flags, nullptr);
        // Everything is defined from the start.
        EXPECT_EQ(p.Lbeg, 0.0);
        EXPECT_EQ(p.Lend, c.defaultRange);
        EXPECT_EQ(p.AVRCount, 0);
        EXPECT_EQ(p.NAVRifTime, 0);
        EXPECT_EQ(p.flFast, 0);
        // TimeA starts empty, while reading a laser section that lacks TimeA sets "00:00" instead.
        EXPECT_STREQ(p.TimeA, "");
        for (int i = 0; i < p.NLm; ++i) {
            // Range values are the labels times 10000; the 30 km label of model 600 gives the
            // 300000 checked below.
            EXPECT_EQ(p.Ranges[i].Value, p.Ranges[i].Label * 10000);
            EXPECT_EQ(p.Ranges[i].Diskret, 10);
        }
    }
    TArrayParameters m600(600, kNoFile);
    EXPECT_EQ(m600.Ranges[3].Label, 30.0);
    EXPECT_EQ(m600.Ranges[3].Value, 300000.0);
    EXPECT_EQ(m600.Pulses[0].Value, 20.0);
    TArrayParameters m611(611, kNoFile);
    EXPECT_EQ(m611.Pulses[4].Label, 1000.0);
    EXPECT_EQ(m611.Pulses[4].Value, 1005.0);
    EXPECT_EQ(m611.Cycles[5].Lmin, 1200000.0);
    TArrayParameters m599(599, kNoFile);
    EXPECT_EQ(m599.Pulses[2].Value, 105.0);
    EXPECT_EQ(m599.Cycles[2].Lmax, 450000.0);
    TArrayParameters m500(500, kNoFile);
    EXPECT_EQ(m500.Pulses[5].Value, 9990.0);
    EXPECT_EQ(m500.Cycles[2].Serial, 4);
    EXPECT_EQ(m500.Cycles[2].Takt, 2);
}

TEST(TArrayParameters, ChoiceFileDefaultsAndMissingFile) {
    std::string dir = ScratchDir("params-empty");
    // Every section is present but empty. Each table shrinks to a single fallback entry, except
    // averaging (seven doublings) and the fast times, which keep their counts.
    TArrayParameters p(611, ChoiceFile(dir, "[Model]\n[Lmax]\n[Cikl]\n[Pulse]\n[Average]\n[Index]\n").c_str());
    EXPECT_EQ(p.FileStatus, 0);
    EXPECT_EQ(p.NomTakt, 30.0);
    ASSERT_EQ(p.NLm, 1);
    EXPECT_EQ(p.Ranges[0].Label, 10.0);
    EXPECT_EQ(p.Ranges[0].Value, 100000.0);
    EXPECT_EQ(p.Ranges[0].Diskret, 10);
    EXPECT_EQ(p.IniLm, 0);
    EXPECT_EQ(p.Lbeg, 0.0);
    EXPECT_EQ(p.Lend, 10.0);
    ASSERT_EQ(p.NCM, 1);
    const TCycleChoice& c = p.Cycles[0];
    EXPECT_EQ(c.Takt, 2);
    EXPECT_EQ(c.Serial, 1);
    EXPECT_EQ(c.Sum, 1.0);
    EXPECT_EQ(c.Label, 1.0);
    EXPECT_EQ(c.Lmin, 0.0);
    EXPECT_EQ(c.Lmax, 300000.0);
    EXPECT_EQ(c.OffsBeg, 0.0);
    EXPECT_EQ(c.OffsEnd, 0.0);
    ASSERT_EQ(p.NTP, 1);
    EXPECT_EQ(p.Pulses[0].Label, 100.0);
    EXPECT_EQ(p.Pulses[0].Value, 100.0);
    ASSERT_EQ(p.NAVR, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.AVR[i], 1 << i);
    ASSERT_EQ(p.NTime, 1);
    EXPECT_EQ(p.Times[0], 30);
    EXPECT_EQ(p.ScaleDefault, 4096);
    ASSERT_EQ(p.NFast, 4);
    EXPECT_EQ(Strings({std::to_string(p.FastTimes[0]), std::to_string(p.FastTimes[1]), std::to_string(p.FastTimes[2]),
                       std::to_string(p.FastTimes[3])}),
              Strings({"200", "500", "1000", "2000"}));
    EXPECT_EQ(p.GI, 146800); // [Index] without keys keeps the model's values
    EXPECT_EQ(p.BC, 80000);
    ASSERT_NE(p.Flags, nullptr); // an empty [Flags] copy
    EXPECT_EQ(p.Flags->Keys.GetCount(), 0);

    // A missing file sets FileStatus to 1 and keeps the model tables. A later Read of the same
    // path returns 0 and leaves NTP at the model's 7.
    TArrayParameters missing(611, (dir + "/none.ini").c_str());
    EXPECT_EQ(missing.FileStatus, 1);
    EXPECT_EQ(missing.NLm, 9);
    EXPECT_EQ(missing.Read((dir + "/none.ini").c_str()), 0);
    EXPECT_EQ(missing.NTP, 7);
}

TEST(TArrayParameters, ChoiceFileTables) {
    std::string dir = ScratchDir("params-file");
    // Entry 0 of [Cikl] is left out, so it keeps the fallback Takt 2, while entry 1 and the
    // current indices come from the file. [Flags] keeps its comment line in place.
    std::string path = ChoiceFile(dir, "[Model]\nNomTakt=25\n"
                                       "[Lmax]\nIniLm=1\nNLm=2\nLabel0=5\nValue0=50000\nDiskret0=5\nLabel1=40\n"
                                       "Value1=400000\nDiskret1=8\nLbeg=1.5\n"
                                       "[Cikl]\nIniCM=1\nNCM=2\nTakt1=4\nSerial1=8\nSum1=2.5\nLabel1=0.5\n"
                                       "[Pulse]\nIniTP=1\nNTP=2\nLabel0=10\nValue0=12\nLabel1=30\nValue1=31\n"
                                       "[Average]\nIniFlag=1\nIniAVR=1\nScaleAVR=1024\nNAVR=2\nAVR0=8\nAVR1=64\n"
                                       "IniTime=1\nNTime=2\nTime0=10\nTime1=20\n"
                                       "[Index]\nIndex=1.4675\nBC=-81.5\n"
                                       "[Flags]\nHW_Filter=1\n;switches\nlowPower=0\n");
    TArrayParameters p(611, path.c_str());
    EXPECT_EQ(p.NomTakt, 25.0);
    EXPECT_EQ(p.GetRangeLabel(), 40.0);
    EXPECT_EQ(p.GetRangeValue(), 400000.0);
    EXPECT_EQ(p.Lbeg, 1.5);
    EXPECT_EQ(p.Lend, 40.0); // the Label of the current range
    EXPECT_EQ(p.RangePosition(2, 1), 10.0);
    EXPECT_EQ(p.GetSerial(), 8);
    // Cycle spacing is Takt times NomTakt over Serial: 4 * 25 / 8 = 12.5.
    EXPECT_EQ(p.GetCycleSpacing(1), 4 * 25.0 / 8);
    EXPECT_EQ(p.Cycles[0].Takt, 2);
    EXPECT_EQ(p.Pulses[1].Value, 31.0);
    EXPECT_EQ(p.ScaleDefault, 1024);
    EXPECT_EQ(p.ScaleAVR, 4096); // the current value is the laser file's
    EXPECT_EQ(p.AVR[1], 64);
    EXPECT_EQ(p.GetTime(), 20.0); // averaging by time
    // Index is stored times 100000 and BC negated times 1000: 1.4675 becomes 146750, and -81.5
    // becomes 81500.
    EXPECT_EQ(p.GI, 146750);
    EXPECT_EQ(p.BC, 81500);
    EXPECT_EQ(Lines(p.Flags), Strings({"HW_Filter=1", ";switches", "lowPower=0"}));
    EXPECT_EQ(p.RangeDefault, 3); // the default indices stay the model's
}

TEST(TArrayParameters, Accessors) {
    TArrayParameters p(611, kNoFile);
    struct GiCase {
        double x;
        int gi;
    } gis[] = {{1.468, 146800},  {1.46812, 146812}, {1.5, 150000},
               {1e300, INT_MAX}, {-1e300, INT_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    // SetGI scales by 100000 and saturates to the int range; NaN becomes 0.
    for (const GiCase& c : gis) {
        p.SetGI(c.x);
        EXPECT_EQ(p.GI, c.gi) << c.x;
    }
    struct BcCase {
        double x;
        int bc;
    } bcs[] = {{-80, 80000},
               {-81.5, 81500},
               {-1e300, INT_MAX},
               {1e300, INT_MIN},
               {std::numeric_limits<double>::infinity(), INT_MIN},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
    // SetBC negates before scaling. A huge negative therefore saturates at INT_MAX, while a huge
    // positive and +infinity both go to INT_MIN; NaN is 0.
    for (const BcCase& c : bcs) {
        p.SetBC(c.x);
        EXPECT_EQ(p.BC, c.bc) << c.x;
    }
    p.BC = 80000;
    // GetBC undoes the scaling, so 80000 reads back as -80.
    EXPECT_DOUBLE_EQ(p.GetBC(), -80.0);

    // Range 20 km, cycle (Serial 2): one step of 4096 accumulations.
    EXPECT_DOUBLE_EQ(p.GetStepTime(), 200000 * 1e-9 * 2);
    EXPECT_DOUBLE_EQ(p.GetScaledStepTime(), 200000 * 1e-9 * 2 * 4096);
    // GetTime is the scaled step time times AVRCount: 0.0004 s * 4096 * 3 is about 4.9 s.
    p.AVRCount = 3;
    EXPECT_DOUBLE_EQ(p.GetTime(), 200000 * 1e-9 * 2 * 4096 * 3);
    EXPECT_EQ(p.GetLimitUnits(1), 200000.0);
    EXPECT_EQ(p.GetLimit(0), 0.0);
    EXPECT_EQ(p.RangePosition(5, 3), 10.0);
    EXPECT_EQ(p.GetCycleSpacing(0), 15.0);
    EXPECT_EQ(p.GetMaxScale(), 4096);
    p.IniLm = 8; // 240 km
    // With the 240 km range selected, the largest scale drops to 4096 / 2 / 2 - 1 = 1023.
    EXPECT_EQ(p.GetMaxScale(), 4096 / 2 / 2 - 1);
    p.IniLm = 3;

    // Pulses of model 611: 15, 30, 105, 300, 1005, 3000, 10000 ns.
    struct PulseCase {
        double a, b;
        int useLast, n;
    } pulses[] = {{20000, 49, 0, 6}, {20000, 0, 0, 7}, {20000, -1, 0, 7},  {20000, 49, 1, 7},
                  {1000, 49, 0, 5},  {10, 49, 0, 0},   {20000, 2000, 0, 2}};
    // Each row pins the count PulseLimit returns for bounds a and b and the useLast switch. A b of
    // 0 or below gives all 7 pulses, as does useLast 1 with b 49, while a = 10 admits none.
    for (const PulseCase& c : pulses) EXPECT_EQ(p.PulseLimit(c.a, c.b, c.useLast), c.n) << c.a << " " << c.b;

    // Mode switches exist only as the [Flags] copy names them.
    EXPECT_EQ(p.GetFlag("HW_Filter", 5), 0);
    EXPECT_EQ(p.SetFlag("HW_Filter", 1), -1);
    // The section goes straight into the public pointer. The default 5 comes back only for a key
    // that exists with an empty value; an absent name gives 0.
    p.Flags = new TIniSection("Flags");
    p.Flags->AddLine("HW_Filter=");
    p.Flags->AddLine("lowPower=1");
    EXPECT_EQ(p.GetFlag("HW_Filter", 5), 5);
    EXPECT_EQ(p.GetFlag("lowPower", 5), 1);
    EXPECT_EQ(p.GetFlag("vA", 5), 0);
    // SetFlag changes an existing key and reports 1. An unknown name gets -1 and no new key, as
    // the final line list shows.
    EXPECT_EQ(p.SetFlag("HW_Filter", 1), 1);
    EXPECT_EQ(p.SetFlag("vA", 1), -1);
    EXPECT_EQ(Lines(p.Flags), Strings({"HW_Filter=1", "lowPower=1"}));
}

namespace {

// A laser file with three lasers of a series written one after another.
struct TSeries {
    // Each TSeries gets its own scratch folder, and its constructor fills the laser file as a side
    // effect.
    std::string dir = ScratchDir("params-series");
    std::string finilas = dir + "/laser611.ini";
    const char* names[3] = {"SM1310", "SM1550", "SM1625"};

    TSeries() {
        TArrayParameters p(611, kNoFile);
        for (int i = 0; i < 3; ++i) {
            // IniTP and Lbeg differ per laser (2, 3, 4 and 0, 1, 2), so a later read shows which
            // section was taken.
            p.IniTP = int16_t(i + 2);
            p.Lbeg = i;
            // The laser number i + 1 is one-based. Each write adds one laser section and extends
            // the [MAIN] list instead of replacing the file.
            EXPECT_EQ(p.WriteInitialSettings(finilas.c_str(), "SM/1310/1550/1625", names[i], i + 1), iniSaveOk);
        }
    }
};

} // namespace

TEST(TArrayParameters, LaserSeries) {
    TSeries series;
    std::string text = ReadFileText(series.finilas);
    // The [MAIN] block ends at the first blank line. The first write puts LaserName1 before
    // LaserCount, and later names follow it.
    EXPECT_EQ(text.substr(0, text.find("\n\n")),
              "[MAIN]\nOMID=SM/1310/1550/"
              "1625\nLaserName1=SM1310\nLaserCount=3\nLaserName2=SM1550\nLaserName3=SM1625");
    // The whole second section is pinned, including defaults that were never set here, such as
    // Lend 20, Index 1.468 and BC -80.
    EXPECT_NE(text.find("[SM1550]\nIniLm=3\nLbeg=1\nLend=20\nIniCM=2\nIniTP=3\nIniFlag=0\nIniAVR=2\nScaleAVR=4096\n"
                        "IniTime=2\nFTime=2\nIndex=1.468\nBC=-80\nTimeA=\nWLFlag=0\nflFast=0\nflAuto=0\n"
                        "NAVRifTime=0\n\n"),
              std::string::npos)
        << text;

    // Each row reads with a module id and a laser number into a name preset to SM1625. A result of
    // -1 means the series goes on with the laser of that number; 1 means a single read whose name
    // and IniTP the row gives.
    struct Case {
        const char* moduleId;
        int number;
        int result;
        const char* name;
        int iniTP;
    } cases[] = {
        {"SM/1310", 2, -1, "SM1550", 3},                                 // the series goes on
        {"SM/1310", 3, -1, "SM1625", 4}, {"SM/1310", 0, 1, "SM1310", 2}, // a user stop: back to the first laser
        {"SM/1310", 4, 1, "SM1310", 2},                                  // past the last laser
        {"MMD/0.85", 2, 1, "SM1625", 4}, // another module's file: the given laser, no series
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moduleId) + " " + std::to_string(c.number));
        TArrayParameters p(611, kNoFile);
        TString name = "SM1625";
        EXPECT_EQ(p.ReadInitialSettings(series.finilas.c_str(), c.moduleId, name, c.number), c.result);
        EXPECT_STREQ(name.c_str(), c.name);
        EXPECT_EQ(p.IniTP, c.iniTP);
        // LaserCount is taken from [MAIN] whatever the outcome.
        EXPECT_EQ(p.LaserCount, 3);
    }

    TArrayParameters p(611, kNoFile);
    TString name;
    // A missing laser file returns 0 and sets FileStatus to 1 without disturbing the choices.
    EXPECT_EQ(p.ReadInitialSettings((series.dir + "/none.ini").c_str(), "SM", name, 1), 0);
    EXPECT_EQ(p.FileStatus, 1);
    EXPECT_EQ(p.IniTP, 1); // the current choices stay

    // ReadLaser loads one named section. It returns 1 with IniTP 3 from [SM1550], and 0 for a
    // missing file, leaving IniTP untouched.
    EXPECT_EQ(p.ReadLaser(series.finilas.c_str(), "SM1550"), 1);
    EXPECT_EQ(p.IniTP, 3);
    EXPECT_EQ(p.ReadLaser((series.dir + "/none.ini").c_str(), "SM1310"), 0);
    EXPECT_EQ(p.IniTP, 3);
}

TEST(TArrayParameters, SingleLaserSettings) {
    std::string dir = ScratchDir("params-single");
    std::string finilas = dir + "/laser611.ini";
    TArrayParameters p(611, kNoFile);
    p.IniFlag = 1;
    p.flFast = 1;
    p.IniTime = 4;
    // WriteSettings stores one laser under the single key LaserName, with no count or number.
    ASSERT_EQ(p.WriteSettings(finilas.c_str(), "SM/1310/1550", "SM1550"), iniSaveOk);
    std::string text = ReadFileText(finilas);
    EXPECT_EQ(text.substr(0, text.find("\n\n")), "[MAIN]\nOMID=SM/1310/1550\nLaserName=SM1550");
    EXPECT_NE(text.find("\nflFast=1\n"), std::string::npos); // averaging by time: written as it is

    TArrayParameters q(611, kNoFile);
    // ReadCurrentLaser follows LaserName to the section just written and brings back IniTime and
    // flFast.
    ASSERT_EQ(q.ReadCurrentLaser(finilas.c_str()), 1);
    EXPECT_EQ(q.IniTime, 4);
    EXPECT_EQ(q.flFast, 1);

    TArrayParameters r(611, kNoFile);
    TString name = "SM1310";
    // When the module id matches, ReadLaserFor replaces the given name with the file's laser.
    ASSERT_EQ(r.ReadLaserFor(finilas.c_str(), "SM/1310", name), 1);
    EXPECT_STREQ(name.c_str(), "SM1550");
    EXPECT_EQ(r.IniTime, 4);
    name = "SM1310";
    // For another module the given name stays and its section is read. With no [SM1310] section
    // the result is still 1, and the defaults apply.
    ASSERT_EQ(r.ReadLaserFor(finilas.c_str(), "OTHER", name), 1);
    EXPECT_STREQ(name.c_str(), "SM1310");
    EXPECT_EQ(r.TimeA[0], '0'); // [SM1310] is missing: its defaults
    EXPECT_STREQ(r.TimeA, "00:00");
}

TEST(TArrayParameters, LaserSections) {
    std::string dir = ScratchDir("params-sections");
    // The choice file's [Flags] decides which switch names a laser section may set: HW_Filter,
    // lowPower and vA.
    TArrayParameters p(611, ChoiceFile(dir, "[Lmax]\nNLm=9\n[Flags]\nHW_Filter=0\nlowPower=0\nvA=1\n").c_str());
    TIni ini(nullptr);
    // Section L has an IniLm outside the table, an empty switch, an unknown key and time settings.
    // Section M has only a negative IniLm, so reading it resets what L set.
    std::string text = "[L]\nIniLm=12\nHW_Filter=1\nlowPower=\nother=5\nTimeA=01:30\nflFast=1\n"
                       "[M]\nIniLm=-4\n";
    ini.LoadFromBuffer(text.data(), text.size());
    p.ReadLaserSection(ini, "L");
    EXPECT_EQ(p.IniLm, 8); // held to the range table
    EXPECT_STREQ(p.TimeA, "01:30");
    EXPECT_EQ(p.flFast, 1);
    EXPECT_EQ(p.GetFlag("HW_Filter", 0), 1); // the laser's own switch values
    // An empty value in the laser section leaves GetFlag returning the caller's default.
    EXPECT_EQ(p.GetFlag("lowPower", 7), 7);
    EXPECT_EQ(p.GetFlag("vA", 0), 1);
    EXPECT_EQ(p.GetFlag("other", 0), 0); // not a switch of the model
    p.ReadLaserSection(ini, "M");
    EXPECT_EQ(p.IniLm, -4); // kept as read; every look-up holds it to the table
    EXPECT_EQ(p.GetRangeLabel(), 10.0);
    // Keys absent from M go back to their defaults rather than keeping L's values.
    EXPECT_STREQ(p.TimeA, "00:00");
    EXPECT_EQ(p.flFast, 0);

    // Written back: fast mode only when averaging by time, and every switch of the copy.
    TIni out(nullptr);
    // flFast is set, but IniFlag 0 means no averaging by time, so it is written as 0.
    p.IniFlag = 0;
    p.flFast = 1;
    EXPECT_EQ(p.WriteLaserSection(out, "L"), 1);
    // Every key is written in a fixed order, followed by the switches of the copy, whose values
    // came from section L (lowPower empty).
    EXPECT_EQ(
        Lines(out.FindSection("L")),
        Strings({"IniLm=-4",      "Lbeg=0",    "Lend=10",      "IniCM=0",     "IniTP=0",   "IniFlag=0",   "IniAVR=0",
                 "ScaleAVR=4096", "IniTime=0", "FTime=2",      "Index=1.468", "BC=-80",    "TimeA=00:00", "WLFlag=0",
                 "flFast=0",      "flAuto=0",  "NAVRifTime=0", "HW_Filter=1", "lowPower=", "vA=1"}));
    TArrayParameters noFlags(611, kNoFile);
    // Without a Flags copy, WriteLaserSection reports 0.
    EXPECT_EQ(noFlags.WriteLaserSection(out, "N"), 0);
}

TEST(TArrayParameters, UnreadableLaserFileIsNotReplaced) {
    std::string dir = ScratchDir("params-unreadable");
    // Over the size limit of a settings file (sparse, so it costs no disk space).
    std::string big = dir + "/big.ini";
    {
        // A sparse file: a short header at offset 0, then ftruncate past TIni::kMaxFileSize so the
        // file exceeds the size limit.
        int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "[MAIN]\n", 7, 0), 7);
        ASSERT_EQ(::ftruncate(fd, off_t(TIni::kMaxFileSize) + 4096), 0);
        ::close(fd);
    }
    std::string folder = dir + "/folder.ini";
    // A folder with an .ini name, which cannot be replaced as a file.
    fs::create_directory(folder);
    const std::vector<unsigned char> before = ReadFileBytes(big);

    TArrayParameters p(611, kNoFile);
    p.Flags = new TIniSection("Flags");
    for (const std::string& path : {big, folder}) {
        SCOPED_TRACE(path);
        // Each write fails with iniSaveFailed and records that code in FileStatus; the read
        // returns 0.
        EXPECT_EQ(p.WriteInitialSettings(path.c_str(), "SM", "SM1310", 1), iniSaveFailed);
        EXPECT_EQ(p.FileStatus, iniSaveFailed);
        EXPECT_EQ(p.WriteSettings(path.c_str(), "SM", "SM1310"), iniSaveFailed);
        TString name;
        EXPECT_EQ(p.ReadInitialSettings(path.c_str(), "SM", name, 1), 0);
    }
    // The big file stays byte for byte, the folder stays, and only these two entries remain in the
    // scratch folder.
    EXPECT_EQ(ReadFileBytes(big), before);
    EXPECT_TRUE(fs::is_directory(folder));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u); // no leftover temporary file

    // A write that fails keeps the old file too.
    std::string finilas = dir + "/laser.ini";
    WriteFileText(finilas, "[MAIN]\nLaserCount=2\n");
    for (int err : {EACCES, ENOSPC}) {
        // TSaveFault injects the given errno into the write step. EACCES maps to iniSaveDenied and
        // ENOSPC to iniSaveFailed, and the file text stays as it was.
        TSaveFault fault(err, "write");
        EXPECT_EQ(p.WriteInitialSettings(finilas.c_str(), "SM", "SM1310", 1),
                  err == EACCES ? iniSaveDenied : iniSaveFailed);
        EXPECT_EQ(ReadFileText(finilas), "[MAIN]\nLaserCount=2\n");
    }
}

TEST(TMeasModes, ReadAndWrite) {
    // SW_Filter and SW_Filter2 each add a bit, as HW_Filter2 does for bit 1. K2 is empty, and
    // ModeZ is not a number.
    TIniSection in("Flags");
    for (const char* line : {"vA=1", "SW_Filter=1", "SW_Filter2=1", "HW_Filter2=1", "hPoints=3", "K2=", "ModeZ=x"})
        in.AddLine(line);
    TMeasModes m;
    m.K2 = 4;
    m.ModeZ = 2;
    m.HW_Filter = 1;
    m.Read(&in);
    EXPECT_EQ(m.vA, 1);
    // SW_Filter=1 gives bit 0 and SW_Filter2=1 gives bit 1, so 3.
    EXPECT_EQ(m.SW_Filter, 3);
    EXPECT_EQ(m.HW_Filter, 3); // bit 0 kept from before, bit 1 from the file
    EXPECT_EQ(m.hPoints, 3);
    EXPECT_EQ(m.K2, 4); // empty: the value before
    // A value that does not parse keeps the field as it was, just like an empty one.
    EXPECT_EQ(m.ModeZ, 2);
    EXPECT_EQ(in.Keys.GetCount(), 7); // no key added
    // Reading from a null section must not fail.
    m.Read(nullptr);

    TIniSection out("MEAS");
    m.HW_Filter = 2;
    // Write splits bits back into keys, so HW_Filter 2 gives only HW_Filter2=1. Fields at 0 are
    // left out, as the empty output after Clear shows.
    m.Write(&out);
    EXPECT_EQ(Lines(&out),
              Strings({"vA=1", "SW_Filter=1", "SW_Filter2=1", "HW_Filter2=1", "hPoints=3", "ModeZ=2", "K2=4"}));
    m.Clear();
    TIniSection none("MEAS");
    m.Write(&none);
    EXPECT_EQ(none.Keys.GetCount(), 0);

    TIniSection wide("Flags"); // two huge filter bits do not overflow
    wide.AddLine("SW_Filter=2147483647");
    wide.AddLine("SW_Filter2=2147483647");
    // The two bits combine without overflow and saturate at INT_MAX.
    m.Read(&wide);
    EXPECT_EQ(m.SW_Filter, INT_MAX);
}

TEST(TParametersMF, FillAndSaveTheGoldenFile) {
    TArrayParameters choices(611, kNoFile);
    TUnitOTDR unit;
    TwoLaserUnit(unit);
    TParametersMF set;
    // Fill takes the current choices of the model 611 defaults and the current laser of the unit.
    set.Fill(choices, unit);
    std::string path = ScratchDir("meas-golden") + "/meas611.ini";
    // An existing file with another section shows that Save replaces the whole file rather than
    // merging into it.
    WriteFileText(path, "[OLD]\nkey=1\n");
    ASSERT_EQ(set.Save(path.c_str()), iniSaveOk);
    // Pulse and Serial come from the default indices. AVR=4 is entry IniAVR 2 of the doubling
    // table, and Fast(ms) is FastTimes[FTime 2] = 1000.
    EXPECT_EQ(ReadFileText(path),
              "[MEAS]\nModel=611\nUnit=SM/1310-1550\nGI=1.468\nBC=-80\nLmax=20\nLmax(nS)=195869\nL1=0\nL2=195869\n"
              "Takt=1\nSum=0\nSerial=2\nPulse=30\nPulse(nS)=30\nNumLaser=1\nWL=1310\nflTime=0\nAVR=4\n"
              "ScaleAVR=4096\nTime(s)=0\nFast(ms)=1000\n\n");
    EXPECT_EQ(set.Label, 1.0); // the cycle's Label travels in memory only
    EXPECT_EQ(set.Flags, nullptr);

    // A module without lasers: no laser, the mode switches through their own writer.
    TUnitOTDR bare;
    TParametersMF other;
    other.Modes.hPoints = 3;
    // A unit with no lasers gives NumLaser 0 and WL 0. Switches set on Modes are written after
    // Fast(ms).
    other.Fill(choices, bare);
    std::string text = MeasText(other);
    EXPECT_NE(text.find("\nNumLaser=0\nWL=0\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("Fast(ms)=")), "Fast(ms)=1000\nhPoints=3\n\n") << text;

    // No current laser (CurLaser past the lasers): no laser number is made up.
    unit.CurLaser = 2;
    TParametersMF none;
    none.Fill(choices, unit);
    EXPECT_EQ(none.NumLaser, 0);
    EXPECT_EQ(none.WL, 0);

    // The write is whole or nothing.
    TSaveFault fault(EIO);
    EXPECT_EQ(none.Save(path.c_str()), iniSaveFailed);
    EXPECT_NE(ReadFileText(path).find("\nWL=1310\n"), std::string::npos);
}

// Averaging by time takes the count the set-up dialog found for the time; a laser file that
// never went through the dialog has none (NAVRifTime 0): the count then comes from the time
// chosen, as the dialog reckons it without the instrument, and never is 0.
TEST(TParametersMF, AveragingByTimeWithoutItsCountTakesTheTimesCount) {
    TArrayParameters choices(611, kNoFile);
    TUnitOTDR unit;
    TwoLaserUnit(unit);
    choices.IniFlag = 1;
    // The expected count rounds the time over this step with +0.5 and truncation, then clamps it
    // between 1 and the last averaging entry.
    const double step = choices.GetScaledStepTime() * 1.1;
    const int last = choices.AVRAt(choices.NAVR - 1);
    ASSERT_GT(step, 0);
    for (int i = 0; i < choices.NTime; ++i) {
        choices.IniTime = uint16_t(i);
        // Reset on each pass, since the end of the previous pass set it to 3.
        choices.NAVRifTime = 0;
        TParametersMF set;
        set.Fill(choices, unit);
        const int count = std::clamp(int(std::trunc(choices.TimeAt(i) / step + 0.5)), 1, last);
        EXPECT_EQ(set.AVR, count) << "time " << choices.TimeAt(i) << " s";
        EXPECT_EQ(set.flTime, 1);
        // The dialog's own count stays.
        choices.NAVRifTime = 3;
        set.Fill(choices, unit);
        EXPECT_EQ(set.AVR, 3);
    }
}

TEST(TParametersMF, ModeSwitchesOfTheChoiceFile) {
    std::string dir = ScratchDir("meas-flags");
    // Model, GI and Flags share names with [MEAS] keys, vZ is empty, and ";note" is a comment
    // line.
    TArrayParameters choices(
        611,
        ChoiceFile(dir, "[Flags]\nHW_Filter=1\nlowPower=0\nvZ=\n;note\nModel=1\nGI=2\nFlags=9\nsseMode=2\n").c_str());
    TUnitOTDR unit;
    TwoLaserUnit(unit);
    TLogCapture log("meas-flags-log");
    TParametersMF set;
    set.Fill(choices, unit);
    ASSERT_NE(set.Flags, nullptr);
    // Fill keeps a section of its own, not the choices' pointer.
    EXPECT_NE(set.Flags, choices.Flags);
    EXPECT_EQ(set.Modes.HW_Filter, 1);
    EXPECT_EQ(set.Modes.sseMode, 2);
    EXPECT_EQ(set.Modes.vZ, 0);
    std::string text = MeasText(set);
    // Only switch keys without a name clash are appended. The clashing Model and GI keep their
    // measurement values.
    EXPECT_EQ(text.substr(text.find("Fast(ms)=")), "Fast(ms)=1000\nHW_Filter=1\nlowPower=0\nsseMode=2\nFlags=3\n\n");
    EXPECT_NE(text.find("\nModel=611\n"), std::string::npos);
    EXPECT_NE(text.find("\nGI=1.468\n"), std::string::npos);
    // Each dropped switch is logged once; the test counts the Model and Flags messages.
    EXPECT_EQ(log.Count("D W\t mode switch not written, it has the name of a measurement parameter: Model"), 1);
    EXPECT_EQ(log.Count("D W\t mode switch not written, it has the name of a measurement parameter: Flags"), 1);
}

TEST(TParametersMF, CopiesOwnTheirSwitches) {
    std::string dir = ScratchDir("meas-copy");
    TArrayParameters choices(611, ChoiceFile(dir, "[Flags]\nHW_Filter=1\nvA=1\n").c_str());
    TUnitOTDR unit;
    TwoLaserUnit(unit);
    auto filled = std::make_unique<TParametersMF>();
    filled->Fill(choices, unit);
    filled->Name = "trace";
    // The copy constructor gives the copy its own Flags section with the same lines.
    auto copy = std::make_unique<TParametersMF>(*filled);
    ASSERT_NE(copy->Flags, nullptr);
    EXPECT_NE(copy->Flags, filled->Flags);
    EXPECT_EQ(Lines(copy->Flags), Lines(filled->Flags));
    EXPECT_EQ(MeasText(*copy), MeasText(*filled));
    filled.reset(); // the copy's section lives on (ASan sees a second free or a use after it)
    EXPECT_EQ(Lines(copy->Flags), Strings({"HW_Filter=1", "vA=1"}));

    TParametersMF assigned;
    assigned = *copy;
    const TParametersMF& same = assigned;
    // Self-assignment must leave the section intact.
    assigned = same;
    copy.reset();
    EXPECT_EQ(Lines(assigned.Flags), Strings({"HW_Filter=1", "vA=1"}));
    EXPECT_STREQ(assigned.Name.c_str(), "trace");
    TParametersMF empty;
    // Assigning from a set without switches clears the pointer.
    assigned = empty;
    EXPECT_EQ(assigned.Flags, nullptr);
}

TEST(TArrayParameters, HostileChoiceFiles) {
    using Check = std::function<void(const TArrayParameters&, const TParametersMF&, const std::string& meas)>;
    const std::string long300(300, 't');
    struct Case {
        const char* name;
        std::string choices;
        std::string laser; // the laser section [L] of the laser file
        Check check;
    } cases[] = {
        {"NLm=-1", "[Lmax]\nNLm=-1\n", "",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) { EXPECT_EQ(p.NLm, 1); }},
        {"NLm=0", "[Lmax]\nNLm=0\nLabel0=7\n", "",
         [](const TArrayParameters& p, const TParametersMF& s, const std::string&) {
             // NLm 0 still leaves one range, and its Label0 7 becomes both Lend and Lmax.
             EXPECT_EQ(p.NLm, 1);
             EXPECT_EQ(p.Lend, 7.0);
             EXPECT_EQ(s.Lmax, 7.0);
         }},
        {"NLm=100000", "[Lmax]\nNLm=100000\n", "",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) {
             // Counts above the limit are held to kMaxChoices.
             EXPECT_EQ(p.NLm, TArrayParameters::kMaxChoices);
         }},
        {"Serial0=0", "[Lmax]\nValue0=1000000\n[Cikl]\nSerial0=0\n", "",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) {
             // A Serial of 0 is raised to 1, so the spacing is 2 * 30 / 1 = 60.
             EXPECT_EQ(p.Cycles[0].Serial, 1);
             EXPECT_EQ(p.GetMaxScale(), 4096 / 2 - 1);
             EXPECT_EQ(p.GetCycleSpacing(0), 60.0);
         }},
        {"Diskret0=0", "[Lmax]\nDiskret0=0\n", "",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) {
             // A Diskret of 0 is raised to 1.
             EXPECT_EQ(p.Ranges[0].Diskret, 1);
             EXPECT_EQ(p.RangePosition(1, 0), 10.0);
         }},
        {"IniTP=50 NTP=3", "[Pulse]\nIniTP=50\nNTP=3\nValue2=333\n", "",
         [](const TArrayParameters& p, const TParametersMF& s, const std::string&) {
             // An IniTP past NTP is kept as read, while Fill takes the last entry, Value2 333.
             EXPECT_EQ(p.IniTP, 50);
             EXPECT_EQ(s.PulseNS, 333.0);
         }},
        {"negative indices", "[Cikl]\nIniCM=-7\n[Average]\nIniTime=65535\nIniFlag=1\n", "",
         [](const TArrayParameters&, const TParametersMF& s, const std::string&) {
             // A negative cycle index and IniTime 65535 both resolve to the single fallback
             // entries: Serial 1 and the time of 30 s.
             EXPECT_EQ(s.Serial, 1);
             EXPECT_EQ(s.TimeS, 30);
         }},
        {"FTime=9", "", "FTime=9\nIniAVR=40\n",
         [](const TArrayParameters& p, const TParametersMF& s, const std::string&) {
             // FTime 9 is kept, yet the set uses the last fast time, 2000. IniAVR 40 likewise
             // gives the last averaging entry, 64.
             EXPECT_EQ(p.FTime, 9);
             EXPECT_EQ(s.FastMS, 2000);
             EXPECT_EQ(s.AVR, 64);
         }},
        {"TimeA of 300", "", "TimeA=" + long300 + "\n",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) {
             // TimeA keeps at most 127 characters of the 300 read.
             EXPECT_EQ(std::string(p.TimeA), std::string(127, 't'));
         }},
        {"[Flags] Model=1", "[Flags]\nModel=1\nUnit=other\n", "",
         [](const TArrayParameters&, const TParametersMF&, const std::string& meas) {
             // Switch keys named like measurement keys never replace them, and the set's own Flags
             // line reads 0.
             EXPECT_NE(meas.find("\nModel=611\nUnit=SM/1310-1550\n"), std::string::npos) << meas;
             EXPECT_EQ(meas.find("Model=1\n"), std::string::npos) << meas;
             EXPECT_NE(meas.find("\nFlags=0\n"), std::string::npos) << meas;
         }},
        {"huge numbers", "[Average]\nScaleAVR=-5\nNAVR=40\nAVR39=99999\n[Index]\nIndex=1e308\nBC=nan\n",
         "ScaleAVR=70000\nNAVRifTime=-1\n",
         [](const TArrayParameters& p, const TParametersMF&, const std::string&) {
             // Each number is held to its range. ScaleAVR -5 gives 0, averaging entries top out at
             // 32767 (so does AVR20, which has no key), ScaleAVR 70000 becomes 65535, NAVRifTime
             // -1 becomes 0, a huge Index lands near INT_MAX and a NaN BC is 0.
             EXPECT_EQ(p.ScaleDefault, 0);
             EXPECT_EQ(p.AVR[39], 32767);
             EXPECT_EQ(p.AVR[20], 32767);
             EXPECT_EQ(p.ScaleAVR, 65535);
             EXPECT_EQ(p.NAVRifTime, 0);
             EXPECT_GE(p.GI, INT_MAX - 1);
             EXPECT_EQ(p.BC, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = ScratchDir("params-hostile");
        // Every case must still load without a file error.
        TArrayParameters p(611, ChoiceFile(dir, c.choices).c_str());
        EXPECT_EQ(p.FileStatus, 0);
        std::string finilas = dir + "/laser.ini";
        WriteFileText(finilas, "[MAIN]\nOMID=SM/1310-1550\nLaserCount=1\nLaserName1=L\n[L]\n" + c.laser);
        TString name;
        // With one laser listed and number 1, the read reports -1 and names laser L.
        EXPECT_EQ(p.ReadInitialSettings(finilas.c_str(), "SM/1310-1550", name, 1), -1);
        EXPECT_STREQ(name.c_str(), "L");
        TUnitOTDR unit;
        TwoLaserUnit(unit);
        TParametersMF set;
        set.Fill(p, unit);
        // Every accessor over every entry, and past both ends.
        for (int i = -2; i < 300; i += 37) {
            p.RangePosition(i, i);
            p.GetCycleSpacing(i);
        }
        p.GetMaxScale();
        p.PulseLimit(20000, 49, 1);
        p.PulseLimit(20000, 49, 0);
        p.GetTime();
        TIni written(nullptr);
        // Writing the laser section back must succeed whatever was read.
        EXPECT_EQ(p.WriteLaserSection(written, "L"), 1);
        c.check(p, set, MeasText(set));
    }
}
