#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/UnitOTDR.h"
#include "host/forms/sd_SetupCore.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "support/TestData.h"

namespace {

// Model 700's built-in tables on the 20 km range (Value 200000) with the whole range as section.
struct Model700 {
    Model700() : choices(700, "/nonexistent/param700.ini") {
        choices.IniLm = 3;
        choices.Lbeg = 0;
        choices.Lend = 20;
        unit.ID = "SM1550";
        unit.SetLaserCount(1);
        unit.SetLaserDefaults();
        unit.Lasers[0].Tmax = 10000;
        unit.Lasers[0].Qmin = 100;
        unit.CurLaser = 0;
    }
    TArrayParameters choices;
    TUnitOTDR unit;
    TLenUnit len;
};

std::vector<int> Offered(const TArrayParameters& choices) {
    std::vector<int> out;
    for (int k = 0; k < choices.NCM; ++k)
        if (CycleOffered(choices, k)) out.push_back(k);
    return out;
}

} // namespace

TEST(SetupCore, ResolutionOffersByRangeSectionAndTheFivePercentRule) {
    Model700 m;
    // Entry 0 reaches 150000 + 0 < 200000 even with 5 % off; entry 5 needs a range of 1200000.
    EXPECT_EQ(Offered(m.choices), (std::vector<int>{1, 2, 3, 4}));
    // A section begin of 6 km adds b = min(60000, OffsBeg 1200000) to what entry 0 reaches.
    m.choices.Lbeg = 6;
    EXPECT_EQ(Offered(m.choices), (std::vector<int>{0, 1, 2, 3, 4}));

    // The list maps each item to its cycle entry and selects IniCM when it is offered.
    m.choices.Lbeg = 0;
    m.choices.IniCM = 3;
    TResolutionFill fill = FillResolution(m.choices, m.len);
    EXPECT_EQ(fill.TableIndex, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(fill.Index, 2);
    m.choices.IniCM = 0; // not offered: the first item
    EXPECT_EQ(FillResolution(m.choices, m.len).Index, 0);
}

TEST(SetupCore, ResolutionWithAGapStoresTheEntryChosen) {
    TArrayParameters choices(700, "/nonexistent/p.ini");
    const TCycleChoice cycles[] = {{4, 2, 1, 0, 0, 150000, 1200000, 0},
                                   {2, 2, 1, 0, 9000000, 310000, 1200000, 0}, // Lmin above V
                                   {1, 2, 1, 0, 0, 450000, 1200000, 0}};
    choices.SetCycles(3, cycles);
    choices.IniLm = 2; // 10 km: V 100000
    choices.Lbeg = 0;
    choices.Lend = 10;
    TLenUnit len;
    const TResolutionFill fill = FillResolution(choices, len);
    ASSERT_EQ(fill.TableIndex, (std::vector<int>{0, 2}));
    ChooseResolution(choices, fill, 1);
    EXPECT_EQ(choices.IniCM, 2);
    ChooseResolution(choices, fill, 5); // no such item
    EXPECT_EQ(choices.IniCM, 2);
}

TEST(SetupCore, ResolutionLabelsAndTheirGuards) {
    TArrayParameters choices(700, "/nonexistent/p.ini");
    const TCycleChoice cycles[] = {{1, 2, 1, 0, 0, 1e9, 0, 0}, {1, 0, 1, 0, 0, 1e9, 0, 0}};
    choices.SetCycles(2, cycles);
    choices.NomTakt = 30;
    choices.SetGI(1.4682);
    TLenUnit len;
    // 15 ns per point at n 1.4682, one way.
    EXPECT_NEAR(CycleResolution(choices, len, 0), 1.53, 0.005);
    // A cycle without a Serial is never offered.
    EXPECT_FALSE(CycleOffered(choices, 1));
    // Without a group index there is no label, and no division by zero.
    choices.GI = 0;
    EXPECT_TRUE(std::isnan(CycleResolution(choices, len, 0)));
    const TResolutionFill fill = FillResolution(choices, len);
    ASSERT_EQ(fill.Items.size(), 1u);
    EXPECT_EQ(fill.Items[0], "");
}

TEST(SetupCore, PulsesStopAtTheLaserAndRangeLimits) {
    Model700 m;
    // Value at most 1.05 x 10000 and at most 200000 / 100: 15 .. 1005, then 3000 stops.
    m.choices.IniTP = 6;
    TSetupList list = FillPulse(m.choices, m.unit);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"10", "30", "100", "300", "1000"}));
    EXPECT_EQ(list.Index, 4);
    EXPECT_EQ(m.choices.IniTP, 4);
    // Qmin 0 limits by the laser alone.
    m.unit.Lasers[0].Qmin = 0;
    EXPECT_EQ(FillPulse(m.choices, m.unit).Items.size(), 7u);
}

TEST(SetupCore, ASetUpTheModelDoesNotOfferIsNamedWithWhatItOffers) {
    Model700 m;
    m.choices.IniCM = 2;
    m.choices.IniTP = 2;
    EXPECT_EQ(SetupNotOffered(m.choices, m.unit, m.len), "");
    // Entry 0 is not offered at 20 km (the ranges up to its Lmax are), the pulse 3000 ns not
    // with this laser there; the resolution is named first.
    struct {
        int cycle, pulse;
        std::vector<std::string> told; // parts of the text
    } cases[] = {
        {0, 2, {"does not offer the resolution ", " at the range ", " at the ranges ", " the resolutions "}},
        {0, 6, {"does not offer the resolution "}},
        {2, 5, {"does not offer the pulse 3000 ns at the range ", ": it offers 10, 30, 100, 300 and 1000 ns."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cycle) + ", " + std::to_string(c.pulse));
        m.choices.IniCM = int16_t(c.cycle);
        m.choices.IniTP = int16_t(c.pulse);
        const std::string told = SetupNotOffered(m.choices, m.unit, m.len);
        for (const std::string& part : c.told) EXPECT_NE(told.find(part), std::string::npos) << told;
    }
}

TEST(SetupCore, SectionRules) {
    Model700 m;
    // The whole range: L1 offers 0 .. 18 and L2 2 .. 20 in steps of a tenth.
    TSectionFill fill = FillSection(m.choices, m.len, 0);
    ASSERT_EQ(fill.L1Items.size(), 10u);
    ASSERT_EQ(fill.L2Items.size(), 10u);
    EXPECT_EQ(fill.L1Items.front(), DistanceText(m.len, 0));
    EXPECT_EQ(fill.L2Items.back(), DistanceText(m.len, 20));

    struct Case {
        const char* what;
        double lbeg, lend;
        int tag;
        const char* text;
        double wantBeg, wantEnd;
    } cases[] = {
        {"L1 not a number", 5, 20, 1, "abc", 0, 20},
        {"L1 at L2", 0, 12, 1, "12", 0, 12},
        {"L1 beyond L2", 0, 12, 1, "15", 0, 12},
        {"L1 inside", 0, 12, 1, " 4.5", 4.5, 12},
        {"L2 at L1", 5, 20, 2, "5", 5, 20},
        {"L2 before L1", 5, 20, 2, "3", 5, 20},
        {"L2 beyond the range", 5, 20, 2, "30", 5, 20},
        {"L2 inside", 5, 20, 2, "8", 5, 8},
    };
    for (const Case& c : cases) {
        m.choices.Lbeg = c.lbeg;
        m.choices.Lend = c.lend;
        TakeSectionText(m.choices, m.len, c.tag, c.text);
        FillSection(m.choices, m.len, c.tag);
        EXPECT_DOUBLE_EQ(m.choices.Lbeg, c.wantBeg) << c.what;
        EXPECT_DOUBLE_EQ(m.choices.Lend, c.wantEnd) << c.what;
    }

    // A new range: the section becomes the whole range.
    m.choices.Lbeg = 3;
    m.choices.Lend = 7;
    ChooseRange(m.choices, 4);
    EXPECT_EQ(m.choices.IniLm, 4);
    EXPECT_DOUBLE_EQ(m.choices.Lbeg, 0);
    EXPECT_DOUBLE_EQ(m.choices.Lend, 40);
    ChooseRange(m.choices, -1); // no selection: nothing changes
    EXPECT_EQ(m.choices.IniLm, 4);
}

TEST(SetupCore, CountModeEstimates) {
    Model700 m;
    m.choices.IniFlag = 0;
    m.choices.IniAVR = 6; // 64
    TAveragingFill fill = UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_NEAR(fill.StepSeconds, 1.80224, 1e-9);
    EXPECT_EQ(m.choices.ScaleAVR, 4096);
    EXPECT_EQ(fill.Milliseconds, 115343);
    EXPECT_EQ(fill.TimeItem0, "01:55");
    EXPECT_STREQ(m.choices.TimeA, "01:55");
    EXPECT_EQ(m.choices.AVRCount, 64);
    EXPECT_EQ(fill.Num.Index, 6);

    // The library's answer wins; it gets the filled set.
    unsigned asked = 0;
    double setRange = 0;
    fill = UpdateAveraging(m.choices, m.unit, {}, [&](unsigned code, int* value, TParametersMF* set) {
        asked = code;
        setRange = set->Lmax;
        *value = 1234;
        return 1;
    });
    EXPECT_EQ(asked, unsigned(dsMeasTime));
    EXPECT_DOUBLE_EQ(setRange, 20);
    EXPECT_EQ(fill.TimeItem0, "00:01");

    // A count index from a file beyond the table takes the last count; an empty table gives an
    // empty list and one averaging step.
    m.choices.IniAVR = 400;
    UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_EQ(m.choices.IniAVR, 8);
    EXPECT_EQ(m.choices.AVRCount, 256);
    m.choices.SetAverages(0, nullptr);
    fill = UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_TRUE(fill.Num.Items.empty());
    EXPECT_EQ(m.choices.AVRCount, 1);
}

TEST(SetupCore, TimeModeCounts) {
    Model700 m;
    m.choices.IniFlag = 1;
    m.choices.IniTime = 6;
    // Limit 256 x 1.80224 + 8 s: 5, 15, 30, 60 and 180 s are offered; index 6 becomes 4.
    TAveragingFill fill = UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_TRUE(fill.TimeMode);
    EXPECT_EQ(fill.Time.Items, (std::vector<std::string>{"00:05", "00:15", "00:30", "01:00", "03:00"}));
    EXPECT_EQ(m.choices.IniTime, 4);
    EXPECT_EQ(m.choices.AVRCount, 100);
    EXPECT_EQ(m.choices.NAVRifTime, 100);
    EXPECT_EQ(fill.NumItem0, "100");
    EXPECT_FALSE(fill.NumEnabled);
    EXPECT_TRUE(fill.TimeEnabled);

    // The library's count, held to the largest count offered and to at least 1.
    for (auto [answer, want] : {std::pair{5000, 256}, std::pair{0, 1}, std::pair{-3, 1}, std::pair{17, 17}}) {
        int seconds = 0;
        UpdateAveraging(m.choices, m.unit, {}, [&](unsigned code, int* value, TParametersMF*) {
            EXPECT_EQ(code, unsigned(dsAveragesForTime));
            seconds = *value;
            *value = answer;
            return 1;
        });
        EXPECT_EQ(seconds, 180);
        EXPECT_EQ(m.choices.AVRCount, want) << answer;
    }

    // No time fits the limit: an empty list, one step, and the stored index kept.
    const uint16_t longTimes[] = {3600, 7200};
    m.choices.SetTimes(2, longTimes);
    m.choices.IniTime = 1;
    fill = UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_TRUE(fill.Time.Items.empty());
    EXPECT_EQ(m.choices.IniTime, 1);
    EXPECT_EQ(m.choices.AVRCount, 1);

    // A step time of 0 (no Serial) gives one step, not a division by zero.
    m.choices.SetTimes(2, std::vector<uint16_t>{5, 15}.data());
    m.choices.ScaleDefault = 0;
    UpdateAveraging(m.choices, m.unit, {}, {});
    EXPECT_EQ(m.choices.AVRCount, 1);
}

TEST(SetupCore, ReducedRulesCountAlwaysAndKeepTheirScale) {
    Model700 m;
    m.choices.IniFlag = 1;
    m.choices.ScaleAVR = 1024;
    std::snprintf(m.choices.TimeA, sizeof m.choices.TimeA, "%s", "kept");
    const TAveragingFill fill = UpdateAveraging(m.choices, m.unit, {true}, {});
    EXPECT_FALSE(fill.TimeMode);
    EXPECT_EQ(m.choices.IniFlag, 0);
    EXPECT_EQ(m.choices.ScaleAVR, 1024);
    EXPECT_STREQ(m.choices.TimeA, "kept");
    ASSERT_TRUE(fill.TimeItem0);
}

TEST(SetupCore, RefreshAndModeSwitches) {
    TArrayParameters choices(700, "/nonexistent/p.ini");
    choices.FTime = 9;
    TSetupList list = FillRefresh(choices);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"0.2", "0.5", "1.0", "2.0"}));
    EXPECT_EQ(list.Index, 3);
    EXPECT_EQ(choices.FTime, 3);

    // Without a [Flags] copy nothing is set: high resolution, normal power.
    EXPECT_TRUE(ReadModeFlags(choices).HiRes);
    TIni ini(nullptr);
    ini.LoadFromText("[Flags]\nHW_Filter=0\nHW_Filter2=1\nlowPower=0\n");
    choices.ReadChoices(ini);
    TModeFlags flags = ReadModeFlags(choices);
    EXPECT_FALSE(flags.HiRes);
    EXPECT_FALSE(flags.LoPow);
    MModeChanged(choices, {true, true});
    EXPECT_EQ(choices.GetFlag("HW_Filter", 0), 0);
    EXPECT_EQ(choices.GetFlag("HW_Filter2", 0), 0);
    EXPECT_EQ(choices.GetFlag("lowPower", 0), 1);
    flags = ReadModeFlags(choices);
    EXPECT_TRUE(flags.HiRes);
    EXPECT_TRUE(flags.LoPow);
}

TEST(SetupCore, OkOrderAndTheFirstFailureEndsTheParameterWrites) {
    // A write denied (4) or failing otherwise (1: a full disk, a read-only file system) ends the
    // parameter writes and is reported once with its result; the thresholds are written anyway.
    TUnitOTDR unit;
    unit.ID = "MMD/0.85/1.31/1.55";
    unit.SetLaserCount(3);
    unit.CurLaser = 2;
    struct Case {
        TSetupOkMode mode;
        int failedAt; // -1 none, 0 the measurement file, k the k-th laser write
        int result;   // of the write that fails
        std::vector<std::string> want;
        bool ok;
    } cases[] = {
        {okAllLasers, -1, iniSaveOk, {"meas", "MMD0.85#1", "MMD1.31#2", "MMD1.55#3", "reported 0", "th MMD0.85"}, true},
        {okAllLasers, 2, iniSaveDenied, {"meas", "MMD0.85#1", "MMD1.31#2", "reported 4", "th MMD0.85"}, false},
        {okAllLasers, 2, iniSaveFailed, {"meas", "MMD0.85#1", "MMD1.31#2", "reported 1", "th MMD0.85"}, false},
        {okLaser, 0, iniSaveDenied, {"meas", "reported 4", "th MMD1.55"}, false},
        {okLaser, 0, iniSaveFailed, {"meas", "reported 1", "th MMD1.55"}, false},
        {okLaser, -1, iniSaveOk, {"meas", "MMD1.55#1", "reported 0", "th MMD1.55"}, true},
        {okSingle, 1, iniSaveDenied, {"meas", "MMD1.55#0", "reported 4", "th MMD1.55"}, false},
        {okSingle, 1, iniSaveFailed, {"meas", "MMD1.55#0", "reported 1", "th MMD1.55"}, false},
    };
    for (const Case& c : cases) {
        unit.CurLaser = 2;
        std::vector<std::string> log;
        int writes = 0;
        int reported = 0;
        TSetupOkWrites w;
        w.SaveMeasFile = [&] {
            log.push_back("meas");
            return c.failedAt == 0 ? c.result : iniSaveOk;
        };
        w.WriteLaser = [&](const TString& laser, int number) {
            log.push_back(std::string(laser.c_str()) + "#" + std::to_string(number));
            return ++writes == c.failedAt ? c.result : iniSaveOk;
        };
        w.ReportFailure = [&](int result) {
            EXPECT_EQ(reported, 0) << "one box";
            reported = result;
        };
        w.WriteThresholds = [&](const TString& laser) {
            log.push_back("reported " + std::to_string(reported));
            log.push_back(std::string("th ") + laser.c_str());
        };
        EXPECT_EQ(SetupOk(unit, c.mode, w), c.ok);
        EXPECT_EQ(log, c.want);
    }
}

TEST(SetupCore, OpeningTakesTheLaserOfTheFileWholeAndSelectAllFromItsCount) {
    const std::string dir = ScratchDir("setupcore_open");
    const std::string longName(60, 'L');
    const std::string file = dir + "/laser.ini";
    ASSERT_TRUE(WriteFileText(file, "[MAIN]\nOMID=" + longName + "\nLaserName=" + longName + "\nLaserName1=" +
                                        longName + "\nLaserCount=2\n\n[" + longName + "]\nIniLm=4\n"));
    TUnitOTDR unit;
    unit.ID = longName.c_str();
    unit.SetLaserCount(1);
    unit.CurLaser = 0;
    for (TSetupOpen how : {soSeries, soSingle}) {
        TArrayParameters choices(700, "/nonexistent/p.ini");
        const bool all = OpenLaserSettings(choices, unit, file.c_str(), 0, how);
        EXPECT_EQ(all, how == soSeries);
        EXPECT_EQ(choices.IniLm, 4) << "the section of the 60-character name was read";
        EXPECT_EQ(unit.CurLaser, 0);
    }
    // A device error reads [MAIN] LaserName and never opens with Select All.
    TArrayParameters choices(700, "/nonexistent/p.ini");
    EXPECT_FALSE(OpenLaserSettings(choices, unit, file.c_str(), 5, soSeries));
    EXPECT_EQ(choices.IniLm, 4);

    // The wavelength list: no selection changes no laser.
    EXPECT_FALSE(ChooseLaser(unit, -1));
    EXPECT_FALSE(ChooseLaser(unit, 1));
    EXPECT_EQ(unit.CurLaser, 0);
}

TEST(SetupCore, ThresholdLimits) {
    EXPECT_EQ(ThresholdEdit(0), nullptr);
    EXPECT_EQ(ThresholdEdit(5), nullptr);
    EXPECT_EQ(ThresholdEdit(2)->Min, -65);
    EXPECT_EQ(ThresholdEdit(2)->Max, 0);
    EXPECT_EQ(ThresholdEdit(2)->Step, 0.1);
    for (int tag : {1, 3, 4}) {
        EXPECT_EQ(ThresholdEdit(tag)->Min, 0);
        EXPECT_EQ(ThresholdEdit(tag)->Max, 65);
    }
}
