// The module description read from the simulated instrument's EEPROM in both addressings, a
// spoiled CRC, an erased EEPROM and a text that claims more than a record can hold.
#include <gtest/gtest.h>

#include <string>

#include "libs/korvane/UnitOTDR22.h"
#include "sim/SimDsp.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"

namespace {

// A module description of the length of a real one: longer than the first 60 characters of a
// kind-1 EEPROM, shorter than the 508 of a kind-2 one.
const std::string kDescription = "[Unit]\r\n"
                                 "SN=QZV\r\n"
                                 "ID=SMD/1.31/1.55\r\n"
                                 "OMSN=0421\r\n"
                                 "TL=2\r\n"
                                 "VH=2900\r\n"
                                 "Rkom=170\r\n"
                                 "swG_5dB=5.21\r\n"
                                 "dM=0.8\r\n"
                                 "\r\n"
                                 "[SMD1.31]\r\n"
                                 "NW=1310\r\n"
                                 "AW=1311\r\n"
                                 "ddM=0.05\r\n"
                                 "[SMD1.55]\r\n"
                                 "NW=1550\r\n"
                                 "AW=1552\r\n"
                                 "Tmax=5000\r\n"
                                 "[PhD]\r\n"
                                 "TW=1\r\n"
                                 "W0=1310\r\n"
                                 "K0=0.5\r\n";

struct TEepromBench {
    TSimInstrument sim;
    TSimDsp dsp;
    TSimLink link{sim};
    explicit TEepromBench(int kind) {
        AddDspCommands(sim, dsp);
        dsp.EepromKind = kind;
    }
};

void ExpectDefaults22(const TUnitOTDR22& unit) {
    EXPECT_STREQ(unit.ID.c_str(), "Unit22 ?");
    EXPECT_EQ(unit.VH, 3000);
    EXPECT_EQ(unit.VL, 0);
    EXPECT_EQ(unit.Rkom, 165);
    EXPECT_EQ(unit.BW, 1000);
    EXPECT_EQ(unit.TL, 0);
    EXPECT_STREQ(unit.RawText.c_str(), "");
}

} // namespace

TEST(UnitOTDR22, DescriptionFromTheEepromInBothKinds) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        TEepromBench bench(kind);
        bench.dsp.SetModuleText(kDescription);
        TUnitOTDR22 unit;
        ASSERT_EQ(unit.ReadFromDevice(&bench.link, kind), 1);
        EXPECT_EQ(unit.RawText.c_str(), kDescription);
        EXPECT_STREQ(unit.ID.c_str(), "SMD/1.31/1.55");
        EXPECT_STREQ(unit.OMSN.c_str(), "0421");
        EXPECT_EQ(unit.VH, 2900);
        EXPECT_EQ(unit.Rkom, 170);
        EXPECT_DOUBLE_EQ(unit.swG_5dB, 5.21);
        EXPECT_DOUBLE_EQ(unit.dM, 0.8);
        ASSERT_EQ(unit.TL, 2);
        EXPECT_EQ(unit.Lasers[0].NW, 1310);
        EXPECT_EQ(unit.Lasers[0].AW, 13110);
        EXPECT_DOUBLE_EQ(unit.Lasers[0].ddM, 0.05);
        EXPECT_EQ(unit.Lasers[1].NW, 1550);
        EXPECT_EQ(unit.Lasers[1].Tmax, 5000);
        EXPECT_EQ(unit.TW, 1);
        EXPECT_EQ(unit.PhD[0].W, 1310);

        // The device classes copy it into their module record.
        TUnitOTDR record("SMD/1.31/1.55", 1310, 1550);
        record.Assign(unit);
        EXPECT_EQ(record.VH, 2900);
        EXPECT_EQ(record.RawText.c_str(), kDescription);
    }
}

TEST(UnitOTDR22, SpoiledOrMissingDescriptionKeepsTheDefaults) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        TEepromBench bench(kind);
        bench.dsp.SetModuleText(kDescription, true);
        TUnitOTDR22 unit;
        EXPECT_EQ(unit.ReadFromDevice(&bench.link, kind), 0);
        ExpectDefaults22(unit);

        TEepromBench erased(kind);
        EXPECT_EQ(unit.ReadFromDevice(&erased.link, kind), -1);
        ExpectDefaults22(unit);

        TEepromBench silent(kind);
        silent.sim.Silent = true;
        EXPECT_EQ(unit.ReadFromDevice(&silent.link, kind), -1);
        ExpectDefaults22(unit);
    }
    // A description without [Unit] is taken as read, and changes nothing else.
    TEepromBench bench(2);
    bench.dsp.SetModuleText("[Other]\r\nID=X\r\n");
    TUnitOTDR22 unit;
    EXPECT_EQ(unit.ReadFromDevice(&bench.link, 2), 1);
    EXPECT_STREQ(unit.ID.c_str(), "Unit22 ?");
    EXPECT_STREQ(unit.RawText.c_str(), "[Other]\r\nID=X\r\n");
}

// The laser and photodiode counts come from the instrument: held to what a record holds before
// anything is allocated.
TEST(UnitOTDR22, HostileDescriptionIsBounded) {
    TEepromBench bench(1);
    bench.dsp.SetModuleText("[Unit]\r\nID=X/1/2/3\r\nTL=100000\r\n[PhD]\r\nTW=100000\r\n" + std::string(3000, ';'));
    TUnitOTDR22 unit;
    EXPECT_EQ(unit.ReadFromDevice(&bench.link, 1), 1);
    EXPECT_EQ(unit.TL, TUnitOTDR::kMaxLasers);
    EXPECT_EQ(unit.TW, TUnitOTDR::kMaxPhDPoints);
    EXPECT_STREQ(unit.ID.c_str(), "X/1/2/3");
    EXPECT_EQ(unit.RawText.Length(), 2043); // all that the EEPROM holds after its header
}
