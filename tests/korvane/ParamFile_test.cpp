// The library's side of the measurement parameters: the reader of section MEAS, the refresh
// schedule, the check of a set before it is used, and the module record's gain and level
// calculations and default modules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/ParamFile.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// A set read from the text of a parameter file.
TParametersMF ReadSet(const std::string& text, int* result = nullptr) {
    // Every call writes the same scratch meas.ini, so each read sees only the text just given; the
    // read's result is handed out only when the caller asks for it.
    const std::string path = ScratchDir("meas") + "/meas.ini";
    WriteFileText(path, text);
    TParametersMF set;
    const int r = set.ReadFile(path.c_str());
    if (result) *result = r;
    return set;
}

// The set that the program writes for a model's built-in choices and the default module.
TParametersMF DefaultSet(int model, const TUnitOTDR& unit) {
    TArrayParameters choices(model, "");
    TParametersMF set;
    // CheckSet uses this set of model 600 as the baseline that must pass before each spoiling, so
    // it also depends on the built-in tables of that model.
    set.Fill(choices, unit);
    return set;
}

} // namespace

// The expected 100000 ns matches the round trip over 10 km at group index 1.5 with light at 300000
// km/s, and a given Lmax(nS) replaces it. hPointsFactor follows 2 to the power hPoints in the
// cases shown (0 gives 1, 2 gives 4, 3 gives 8), while 16 gives 0.
TEST(ParamFile, ReadKeys) {
    const struct {
        const char* name;
        std::string text;
        std::function<void(const TParametersMF&)> check;
    } cases[] = {
        {"Lmax(nS) from Lmax and GI", "[MEAS]\nLmax=10\nGI=1.5\n",
         [](const TParametersMF& s) { EXPECT_DOUBLE_EQ(s.LmaxNS, 100000.0); }},
        {"Lmax(nS) given", "[MEAS]\nLmax=10\nGI=1.5\nLmax(nS)=123.5\n",
         [](const TParametersMF& s) { EXPECT_DOUBLE_EQ(s.LmaxNS, 123.5); }},
        {"hPoints 0", "[MEAS]\nhPoints=0\n", [](const TParametersMF& s) { EXPECT_EQ(s.hPointsFactor, 1); }},
        {"hPoints 3", "[MEAS]\nhPoints=3\n", [](const TParametersMF& s) { EXPECT_EQ(s.hPointsFactor, 8); }},
        {"hPoints 16 gives no factor", "[MEAS]\nhPoints=16\n",
         [](const TParametersMF& s) { EXPECT_EQ(s.hPointsFactor, 0); }},
        {"Pulse(nS) defaults to Pulse", "[MEAS]\nPulse=300\n",
         [](const TParametersMF& s) { EXPECT_DOUBLE_EQ(s.PulseNS, 300.0); }},
        {"dL, the filter bits, the texts",
         "[MEAS]\ndL=0.25\nSW_Filter=1\nSW_Filter2=1\nHW_Filter2=1\nUnit=SMD/1.31/1.55\nName=N 1\n",
         [](const TParametersMF& s) {
             // The two software filter keys land in one field as bits 1 and 2, giving 3;
             // HW_Filter2 alone gives 2.
             EXPECT_DOUBLE_EQ(s.Label, 0.25);
             EXPECT_EQ(s.Modes.SW_Filter, 3);
             EXPECT_EQ(s.Modes.HW_Filter, 2);
             // Texts with slashes and spaces come back whole.
             EXPECT_STREQ(s.Unit.c_str(), "SMD/1.31/1.55");
             EXPECT_STREQ(s.Name.c_str(), "N 1");
         }},
        {"out-of-range integers held to their fields", "[MEAS]\nScaleAVR=70000\nSerial=-40000\nModel=-1\n",
         [](const TParametersMF& s) {
             // Out-of-range values are clamped to the field's limits rather than wrapped: 70000
             // becomes 65535 and not 4464, -40000 becomes -32768, and a negative Model becomes 0.
             EXPECT_EQ(s.ScaleAVR, 65535);
             EXPECT_EQ(s.Serial, -32768);
             EXPECT_EQ(s.Model, 0);
         }},
        {"another section only: nothing read", "[MEAS2]\nLmax=10\n",
         [](const TParametersMF& s) { EXPECT_EQ(s.Lmax, 0.0); }},
    };
    // SCOPED_TRACE puts the case's name on any failure inside its check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This starts at -1 so that a result never written back cannot pass as 0; every case, even
        // one with only another section, must read with result 0.
        int result = -1;
        c.check(ReadSet(c.text, &result));
        EXPECT_EQ(result, 0);
    }
}

// What the program writes the library reads back, key by key.
TEST(ParamFile, ReadsWhatTheProgramWrites) {
    // The module has two lasers, and CurLaser 1 picks the second, so the set read back carries
    // NumLaser 1 and WL 1550.
    TUnitOTDR unit("SMD/1.31/1.55", 1310, 1550);
    unit.CurLaser = 1;
    TArrayParameters choices(600, "");
    // The switches set in the Flags section reach the set's Modes, and hPoints 2 gives factor 4
    // when read back.
    choices.Flags = new TIniSection("Flags");
    choices.Flags->WriteInteger("vG", 1);
    choices.Flags->WriteInteger("hPoints", 2);
    TParametersMF written;
    written.Fill(choices, unit);
    const std::string path = ScratchDir("meas") + "/meas.ini";
    // ASSERT stops the test here, since reading a file that was not saved would only add failures.
    ASSERT_EQ(written.Save(path.c_str()), 0);

    TParametersMF read;
    ASSERT_EQ(read.ReadFile(path.c_str()), 0);
    EXPECT_EQ(read.Model, 600);
    EXPECT_STREQ(read.Unit.c_str(), "SMD/1.31/1.55");
    EXPECT_DOUBLE_EQ(read.GI, written.GI);
    EXPECT_DOUBLE_EQ(read.BC, written.BC);
    EXPECT_DOUBLE_EQ(read.Lmax, written.Lmax);
    // These two doubles may differ by a relative 1e-5, while the others must match exactly.
    EXPECT_NEAR(read.LmaxNS, written.LmaxNS, written.LmaxNS * 1e-5);
    EXPECT_NEAR(read.L2, written.L2, written.L2 * 1e-5);
    EXPECT_EQ(read.Takt, written.Takt);
    EXPECT_EQ(read.Serial, written.Serial);
    EXPECT_DOUBLE_EQ(read.Sum, written.Sum);
    EXPECT_DOUBLE_EQ(read.Pulse, written.Pulse);
    EXPECT_DOUBLE_EQ(read.PulseNS, written.PulseNS);
    EXPECT_EQ(read.NumLaser, 1);
    EXPECT_EQ(read.WL, 1550);
    EXPECT_EQ(read.AVR, written.AVR);
    EXPECT_EQ(read.ScaleAVR, written.ScaleAVR);
    EXPECT_EQ(read.TimeS, written.TimeS);
    EXPECT_EQ(read.FastMS, written.FastMS);
    EXPECT_EQ(read.Modes.vG, 1);
    EXPECT_EQ(read.Modes.hPoints, 2);
    EXPECT_EQ(read.hPointsFactor, 4);
}

// An unreadable file: the load result, and the set keeps every value it had.
TEST(ParamFile, UnreadableFileKeepsTheSet) {
    TParametersMF set;
    set.Lmax = 7;
    set.LmaxNS = 1234;
    set.Unit = "U";
    set.Modes.vG = 1;
    // Both a missing file and a folder give a nonzero result, and neither touches any field set
    // above.
    EXPECT_NE(set.ReadFile((ScratchDir("meas") + "/none.ini").c_str()), 0);
    EXPECT_EQ(set.Lmax, 7.0);
    EXPECT_EQ(set.LmaxNS, 1234.0);
    EXPECT_STREQ(set.Unit.c_str(), "U");
    EXPECT_EQ(set.Modes.vG, 1);
    EXPECT_NE(set.ReadFile(ScratchDir("meas").c_str()), 0); // a folder
}

TEST(ParamFile, RefreshSchedule) {
    TParametersMF set;
    // With ScaleAVR 4, 20 is refused although 16 and 24 are accepted, and 258 and 260 are refused
    // between 256 and 272. With ScaleAVR 0 nothing is a refresh count.
    set.ScaleAVR = 4;
    for (int k : {4, 8, 12, 16, 24, 32, 256, 272, 1024}) EXPECT_TRUE(IsRefreshCount(set, k)) << k;
    for (int k : {0, 1, 20, 260, 258, 300}) EXPECT_FALSE(IsRefreshCount(set, k)) << k;
    set.ScaleAVR = 0;
    EXPECT_FALSE(IsRefreshCount(set, 64));

    // The count grows with the averages up to 23, reached at 64, and stays there: 100000 still
    // gives 23. Zero gives 0. A negative count takes the set's AVR, so AVR 10 gives 7.
    const struct { int a, steps; } counts[] = {{5, 4}, {64, 23}, {0, 0}, {1, 1}, {63, 22}, {100000, 23}};
    for (const auto& c : counts) EXPECT_EQ(RefreshStepCount(set, c.a), c.steps) << c.a;
    set.AVR = 10;
    EXPECT_EQ(RefreshStepCount(set, -1), 7); // the set's AVR
}

TEST(ParamFile, ModuleGainsAndKind) {
    TUnitOTDR unit;
    // Gains are 10 to the power of a value over 5. Switches 1 and 0 give swG_5dB, so 5.21 / 5 =
    // 1.042. Switch 2 at swG2 0 gives 1. Switch 3 at swG2 -2.5 gives 10 to the 0.5. Switch -1 uses
    // 5.21 + 2.5.
    unit.swG_5dB = 5.21;
    unit.swG2 = 0;
    EXPECT_DOUBLE_EQ(unit.GainOfSwitch(1), std::pow(10.0, 1.042));
    EXPECT_DOUBLE_EQ(unit.GainOfSwitch(2), 1.0);
    EXPECT_DOUBLE_EQ(unit.GainOfSwitch(0), std::pow(10.0, 1.042));
    unit.swG2 = -2.5;
    EXPECT_DOUBLE_EQ(unit.GainOfSwitch(3), std::pow(10.0, 0.5));
    EXPECT_DOUBLE_EQ(unit.GainOfSwitch(-1), std::pow(10.0, (5.21 + 2.5) / 5));
    // With GainSwitches 2, the active gain is the 10 to the 0.5 above. GainToActive divides 10 to
    // the (5.21 - 2.5) / 5 by it.
    unit.GainSwitches = 2;
    EXPECT_DOUBLE_EQ(unit.ActiveGain(), std::pow(10.0, 0.5));
    EXPECT_DOUBLE_EQ(unit.GainToActive(), std::pow(10.0, (5.21 - 2.5) / 5) / std::pow(10.0, 0.5));

    // Only the ELD module ID tried gives kind 7; the default ID and SMD give 0.
    EXPECT_EQ(unit.ModuleKind(), 0);
    unit.ID = "SMD/1.31/1.55";
    EXPECT_EQ(unit.ModuleKind(), 0);
    unit.ID = "ELD/1.31/1.55";
    EXPECT_EQ(unit.ModuleKind(), 7);
}

TEST(ParamFile, LevelCorrection) {
    TUnitOTDR unit("SMD/1.31/1.55", 1310, 1550);
    unit.Temperature = 35;
    unit.dMdT = 0.1;
    unit.dM = 2;
    unit.pM = 1;
    unit.Lasers[1].ddM = 0.5;
    unit.CurLaser = 1;
    // (35 - 25) x 0.1 + (2 + 0.5) + (0.5 - 1000 x 0.00005) x 1
    EXPECT_DOUBLE_EQ(unit.LevelCorrection(1, 1000), 1 + 2.5 + 0.45);
    // Called with 0 instead of 1, the same 3.95 comes back as a factor: 10 to the 3.95 / 5.
    EXPECT_DOUBLE_EQ(unit.LevelCorrection(0, 1000), std::pow(10.0, 3.95 / 5));
    unit.CurLaser = 5; // no current laser: no dM and ddM
    // With a laser index past the module's two lasers, only the temperature term and pM remain:
    // (35 - 25) x 0.1 + 0.5 x 1 = 1.5 at distance 0.
    EXPECT_DOUBLE_EQ(unit.LevelCorrection(1, 0), 1 + 0.5);
}

TEST(ParamFile, DefaultModules) {
    TUnitOTDR one("SM-1.55", 1550);
    EXPECT_STREQ(one.ID.c_str(), "SM-1.55");
    ASSERT_EQ(one.TL, 1);
    EXPECT_EQ(one.Lasers[0].NW, 1550);
    // AW is ten times the wavelength, 1550 to 15500, as 1310 gives 13100 below.
    EXPECT_EQ(one.Lasers[0].AW, 15500);
    EXPECT_EQ(one.Lasers[0].Tmax, 20000);
    EXPECT_STREQ(one.Lasers[0].FB, "SM");

    TUnitOTDR two("MMD/0.85/1.31", 850, 1310);
    ASSERT_EQ(two.TL, 2);
    EXPECT_EQ(two.Lasers[0].NW, 850);
    EXPECT_EQ(two.Lasers[1].AW, 13100);
    EXPECT_EQ(two.Lasers[0].Ph_mW, 100.0); // the multimode values
    EXPECT_EQ(two.Lasers[1].Ph_mW, 70.0);
    EXPECT_STREQ(two.LaserName(1).c_str(), "MMD1.31");
    // The default temperature is 25, the same base the level correction subtracts.
    EXPECT_EQ(two.Temperature, 25.0);
    two.SetTwoLasers(1310, 1625);
    EXPECT_EQ(two.Lasers[1].NW, 1625);
}

TEST(ParamFile, CheckSet) {
    const TUnitOTDR unit("SMD/1.31/1.55", 1310, 1550);
    // The sets of the built-in choices of every model family are taken, for each of their
    // cycles, pulses and ranges.
    for (int model : {500, 600, 700}) {
        TArrayParameters choices(model, "");
        for (int cycle = 0; cycle < choices.NCM; ++cycle) {
            for (int pulse = 0; pulse < choices.NTP; ++pulse) {
                for (int range = 0; range < choices.NLm; ++range) {
                    choices.IniCM = int16_t(cycle);
                    choices.IniTP = int16_t(pulse);
                    choices.IniLm = int16_t(range);
                    // Lend is set from the range entry just picked, so the length in the set
                    // follows the loop's range.
                    choices.Lend = choices.GetRangeLabel();
                    TParametersMF set;
                    set.Fill(choices, unit);
                    EXPECT_TRUE(CheckSet(set, unit)) << model << " " << cycle << " " << pulse << " " << range;
                }
            }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(TParametersMF&)> spoil;
    } refused[] = {
        {"Serial 0", [](TParametersMF& s) { s.Serial = 0; }},
        {"Serial 17", [](TParametersMF& s) { s.Serial = 17; }},
        {"Takt 0", [](TParametersMF& s) { s.Takt = 0; }},
        {"Takt 512", [](TParametersMF& s) { s.Takt = 512; }},
        {"Sum -1", [](TParametersMF& s) { s.Sum = -1; }},
        {"Sum NaN", [nan](TParametersMF& s) { s.Sum = nan; }},
        {"Sum 256", [](TParametersMF& s) { s.Sum = 256; }},
        {"ScaleAVR 0", [](TParametersMF& s) { s.ScaleAVR = 0; }},
        {"AVR 0", [](TParametersMF& s) { s.AVR = 0; }},
        {"hPoints 16", [](TParametersMF& s) { s.Modes.hPoints = 16; }},
        {"hPoints 8", [](TParametersMF& s) { s.Modes.hPoints = 8; }},
        {"vG 5", [](TParametersMF& s) { s.Modes.vG = 5; }},
        {"vM -1", [](TParametersMF& s) { s.Modes.vM = -1; }},
        {"NumLaser 9 on a two-laser module", [](TParametersMF& s) { s.NumLaser = 9; }},
        {"NumLaser -1", [](TParametersMF& s) { s.NumLaser = -1; }},
        {"Lmax(nS) 0", [](TParametersMF& s) { s.LmaxNS = 0; }},
        {"L2 below L1", [](TParametersMF& s) { std::swap(s.L1, s.L2); }},
        {"L1 negative", [](TParametersMF& s) { s.L1 = -1; }},
        {"Pulse(nS) negative", [](TParametersMF& s) { s.PulseNS = -10; }},
        {"a NaN", [nan](TParametersMF& s) { s.GI = nan; }},
        {"an infinity", [](TParametersMF& s) { s.Label = std::numeric_limits<double>::infinity(); }},
    };
    for (const auto& c : refused) {
        // Each spoiling starts from a fresh default set that is first asserted valid, so a refusal
        // can come only from the one field changed.
        TParametersMF set = DefaultSet(600, unit);
        ASSERT_TRUE(CheckSet(set, unit));
        c.spoil(set);
        EXPECT_FALSE(CheckSet(set, unit)) << c.name;
    }
    // The set that passes with the two-laser module fails once the module has no lasers.
    TUnitOTDR none; // a module without lasers can measure nothing
    EXPECT_FALSE(CheckSet(DefaultSet(600, unit), none));
}
