/*
 * Tests the OTDR unit record: its constructor values, the laser names and selection derived from
 * its ID, the wavelength held for each laser, the laser defaults, and its round trip through ini
 * text and files. The helpers in the anonymous namespace carry most tests. UnitText turns a record
 * into ini text, ReadUnitText runs ReadIni over given text, and Names lists the name of each laser
 * up to TL. Golden-text tests compare whole written files, so any change in key order, number
 * format or the limits past which a key is written shows up as a mismatch. Hostile-input cases
 * check that out-of-range counts and values are clamped, and that what was read writes and reads
 * back to the same text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/LogCapture.h"
#include "host/SaveFault.h"
#include "host/abi/UnitOTDR.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// Returns the text WriteIni produces for the record, built in an ini created with a null argument
// and never loaded, so only the record's own keys appear.
std::string UnitText(const TUnitOTDR& unit) {
    TIni ini(nullptr);
    unit.WriteIni(ini);
    return ini.SaveToString();
}

// A record read from an ini text; the result of ReadIni in *read.
void ReadUnitText(TUnitOTDR& unit, const std::string& text, int* read = nullptr) {
    TIni ini(nullptr);
    ini.LoadFromBuffer(text.data(), text.size());
    int r = unit.ReadIni(ini);
    // The ReadIni result is stored only when a pointer is given; tests that only care about the
    // fields pass nothing.
    if (read) *read = r;
}

std::vector<std::string> Names(const TUnitOTDR& unit) {
    std::vector<std::string> names;
    // Goes by TL rather than by the array, so a record with TL 0 gives an empty list; c_str() lets
    // each name be compared as a std::string.
    for (int i = 0; i < unit.TL; ++i) names.push_back(unit.LaserName(i).c_str());
    return names;
}

} // namespace

// Pins the defaults the constructor sets; ReaderDefaultsAndOlderKeys shows that ReadIni uses other
// values for keys a file lacks (VL, VH, Rkom, BW and swG_5dB read as 0).
TEST(TUnitOTDR, ConstructionValues) {
    TUnitOTDR unit;
    EXPECT_STREQ(unit.RawText.c_str(), "");
    EXPECT_STREQ(unit.SN.c_str(), "QZV");
    EXPECT_STREQ(unit.ID.c_str(), "Unit?");
    EXPECT_STREQ(unit.OMSN.c_str(), "?");
    EXPECT_STREQ(unit.Date.c_str(), "06.11.2001");
    EXPECT_EQ(unit.kPW, 100.0);
    EXPECT_EQ(unit.oPW, 0);
    EXPECT_EQ(unit.TL, 0);
    EXPECT_EQ(unit.Lasers, nullptr);
    EXPECT_EQ(unit.VL, 10);
    EXPECT_EQ(unit.VH, 610);
    EXPECT_EQ(unit.Rkom, 2000);
    EXPECT_EQ(unit.Temperature, 25.0);
    EXPECT_EQ(unit.swG_5dB, 5.21);
    EXPECT_EQ(unit.NF, 20.0);
    EXPECT_EQ(unit.BW, 1000);
    EXPECT_EQ(unit.tBE, 50);
    EXPECT_EQ(unit.ALV, -20.0);
    EXPECT_EQ(unit.TW, 0);
    EXPECT_STREQ(unit.CurrentLaserName().c_str(), ""); // no lasers: no current laser
}

TEST(TUnitOTDR, LaserNames) {
    const std::string long41 = "SM/" + std::string(38, '1'); // 41 characters
    const std::string long40 = "SM/" + std::string(37, '1'); // 40 characters: still split
    struct Case {
        std::string id;
        int tl;
        std::vector<std::string> names;
    } cases[] = {
        {"MMD/0.85/1.31", 2, {"MMD0.85", "MMD1.31"}},
        {"SM/1310-1550", 2, {"SM1310-1550", "SM1310"}},
        {"SM/1310 1550/x", 2, {"SM1310 1550", "SMx"}},
        {"SM/1310 1550", 2, {"SM1310", "SM1310"}},
        {"A/B", 1, {"A/B"}},
        {"MMD/0.85/1.31", 0, {}},
        {"", 2, {"OMID???", "OMID???"}},
        {long41, 2, {"OMID???", "OMID???"}},
        {long40, 2, {"SM" + std::string(37, '1'), "SM" + std::string(37, '1')}},
        {"SMD1310", 2, {"SMD1310", "SMD1310"}},
        {"SM/1310/1550", 3, {"SM1310", "SM1550", "SM1550"}},
    };
    for (const Case& c : cases) {
        TUnitOTDR unit;
        unit.ID = c.id.c_str();
        unit.SetLaserCount(c.tl);
        // The ID and count go into the failure message because one loop runs every case.
        EXPECT_EQ(Names(unit), c.names) << c.id << " TL " << c.tl;
        // Index TL is one past the last laser; it and -1 must give an empty name rather than read
        // outside the array.
        EXPECT_STREQ(unit.LaserName(c.tl).c_str(), "") << c.id; // no such laser
        EXPECT_STREQ(unit.LaserName(-1).c_str(), "") << c.id;
        // The out-of-range index goes straight into CurLaser, bypassing SelectLaser, so
        // CurrentLaserName must check it too.
        unit.CurLaser = int16_t(c.tl);
        EXPECT_STREQ(unit.CurrentLaserName().c_str(), "") << c.id;
    }
}

TEST(TUnitOTDR, SelectLaser) {
    TUnitOTDR unit;
    unit.ID = "SM/1310/1550";
    unit.SetLaserCount(2);
    // The return value is the index of the current laser after the call.
    EXPECT_EQ(unit.SelectLaser("SM1550"), 1);
    EXPECT_STREQ(unit.CurrentLaserName().c_str(), "SM1550");
    EXPECT_EQ(unit.SelectLaser("SM1625"), 1); // no match: the current laser stays
    EXPECT_EQ(unit.SelectLaser(nullptr), 1);
    EXPECT_EQ(unit.SelectLaser("SM1310"), 0);

    TUnitOTDR one; // one laser: named by the whole ID, any other text keeps it
    one.ID = "SM/1310/1550";
    one.SetLaserCount(1);
    EXPECT_EQ(one.SelectLaser("SM1310"), 0);
    EXPECT_EQ(one.SelectLaser("SM/1310/1550"), 0);

    TUnitOTDR none; // without lasers nothing is selected
    EXPECT_EQ(none.SelectLaser(""), 0);
    // CurLaser stays 0 even though there is no laser 0.
    EXPECT_EQ(none.CurLaser, 0);
}

TEST(TUnitOTDR, LaserWavelengthIsHeldInTenthsOfANanometre) {
    TUnitOTDR unit;
    unit.ID = "SM/1310/1550";
    unit.SetLaserCount(2);
    struct Case {
        double nm;
        uint16_t aw;
    } cases[] = {
        {1310.7, 13107},
        {1550.0, 15500},
        {6553.4, 65534},
        {6553.6, 65535},
        {1e9, 65535},
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // From the cases: AW holds the wavelength scaled by ten, clamped to 0..65535, with NaN taken
    // as 0. So 1310.7 gives 13107, while 6553.6 would be 65536 and becomes 65535.
    for (const Case& c : cases) {
        unit.SetLaserAW(1, c.nm);
        EXPECT_EQ(unit.Lasers[1].AW, c.aw) << c.nm;
    }
    unit.SetLaserAW(0, 1310.0);
    // GetLaserAW scales back by ten, so 1310.0 returns within 1e-9.
    EXPECT_NEAR(unit.GetLaserAW(0), 1310.0, 1e-9);
    unit.SetLaserAW(2, 1625.0); // no such laser: nothing happens
    unit.SetLaserAW(-1, 1625.0);
    // Reading an absent laser yields 0.0, and laser 0 keeps the value set before the stray writes.
    EXPECT_EQ(unit.GetLaserAW(2), 0.0);
    EXPECT_EQ(unit.Lasers[0].AW, 13100);
}

TEST(TUnitOTDR, MultimodeLasers) {
    // Ph_mW, Tmax and dT of each laser after SetLaserDefaults.
    auto patched = [](const char* id, int lasers) {
        TUnitOTDR unit;
        unit.ID = id;
        unit.SetLaserCount(lasers);
        unit.SetLaserDefaults();
        unit.PatchMultimode("MM-1.31", lasers); // no such laser: nothing to patch
        std::vector<std::string> values;
        for (int i = 0; i < unit.TL; ++i) {
            const TLaserRecord& l = unit.Lasers[i];
            // Each laser is flattened to Ph_mW/Tmax/dT/FB with the doubles truncated to int, so
            // one string compares all four fields.
            values.push_back(std::to_string(int(l.Ph_mW)) + "/" + std::to_string(l.Tmax) + "/" +
                             std::to_string(int(l.dT)) + "/" + l.FB);
        }
        return values;
    };
    using Strings = std::vector<std::string>;
    // With an MMD ID, the second laser gets 70 mW while the first keeps 100; both get Tmax 1000,
    // dT 271 and FB MM. An SM ID keeps 10/20000/296/SM on both lasers.
    EXPECT_EQ(patched("MMD/0.85/1.31", 2), Strings({"100/1000/271/MM", "70/1000/271/MM"}));
    // One laser: the patch of laser 1 has nowhere to go (ASan sees any write past the array).
    EXPECT_EQ(patched("MMD/0.85/1.31", 1), Strings({"100/1000/271/MM"}));
    EXPECT_EQ(patched("MMD/0.85/1.31", 0), Strings());
    EXPECT_EQ(patched("MM-1.31", 1), Strings({"70/1000/271/MM"}));
    EXPECT_EQ(patched("SM/1310/1550", 2), Strings({"10/20000/296/SM", "10/20000/296/SM"}));

    // Single-mode lasers keep the defaults.
    TUnitOTDR sm;
    sm.ID = "SM/1310/1550";
    sm.SetLaserCount(2);
    // NW is set before SetLaserDefaults, so the check below shows the defaults leave it alone.
    sm.Lasers[1].NW = 1550;
    sm.SetLaserDefaults();
    EXPECT_EQ(sm.Lasers[1].Ph_mW, 10.0);
    EXPECT_EQ(sm.Lasers[1].Tmax, 20000);
    EXPECT_EQ(sm.Lasers[1].Tmin, 30);
    EXPECT_EQ(sm.Lasers[1].Qmin, 49);
    EXPECT_EQ(sm.Lasers[1].dT, 296.0);
    EXPECT_EQ(sm.Lasers[1].FL, 1.0);
    EXPECT_EQ(sm.Lasers[1].NW, 1550); // the wavelength stays
    EXPECT_STREQ(sm.Lasers[0].FB, "SM");
}

// The record that the golden "unit.ini" below is written from.
static void FillGoldenUnit(TUnitOTDR& unit) {
    unit.SN = "QZV";
    unit.ID = "SM/1310/1550";
    unit.OMSN = "A123";
    unit.Date = "01.02.2020";
    unit.SC = 0.5;
    unit.U25 = 12;
    unit.kPW = 98.5;
    unit.oPW = -3;
    unit.CMT = "spare module";
    unit.dM = 0.25;
    unit.pM = -0.5;    // not > 1e-6: not written
    unit.dMdT = -0.01; // by magnitude: written
    unit.swG2 = 0.0;   // not written
    unit.LF2 = 0.125;
    unit.Tfrc = 0;      // not written
    unit.VVV = 0.001;   // magnitude >= 0.001: written
    unit.kVcc = 0.0009; // not written
    unit.R2AS = 0.001;  // magnitude not > 0.001: not written
    // The lasers must exist before SetLaserDefaults and before the references below are taken. The
    // defaults come first so that the settings after them win.
    unit.SetLaserCount(2);
    unit.SetLaserDefaults();
    TLaserRecord& a = unit.Lasers[0];
    a.SetN("G.652");
    a.NW = 1310;
    // AW goes in through SetLaserAW, in tenths; the file keeps whole nanometres, so 1310.7 is
    // written as AW=1310.
    unit.SetLaserAW(0, 1310.7);
    a.swP = 3.0;
    a.FPl = 2;     // written
    a.ddM = 0.001; // written
    TLaserRecord& b = unit.Lasers[1];
    b.NW = 1550;
    unit.SetLaserAW(1, 1550.2);
    b.ddM = -0.0009; // not written
    unit.TW = 2;
    unit.PhD[0] = {1300, 0.5};
    unit.PhD[1] = {0, 1.5}; // W1 0: not written
}

TEST(TUnitOTDR, SaveWritesTheGoldenFileAndReadsItBack) {
    TUnitOTDR unit;
    FillGoldenUnit(unit);
    // Laser sections are named by the laser names. The stored dT of 296 is written as dT_m=29.600
    // and swP 3.0 as swP_5dB=1.500. Zero values such as LF=0 and P1=0.000 are still written,
    // because only the keys listed in the conditional-key test depend on their values.
    const std::string golden =
        "[Unit]\nSN=QZV\nID=SM/1310/1550\nOMSN=A123\nDate=01.02.2020\nSC=0.5\nU25=12\nkPW=98.5\noPW=-3\n"
        "CMT=spare "
        "module\nVL=10\nVH=610\nRkom=2000\nBW=1000\ndM=0.25\ndMdT=-0.01\nswG_5dB=5.21\nNF=20\nLF=0\n"
        "LF2=0.125\ntBE=50\nVVV=0.001\nTL=2\n\n"
        "[SM1310]\nFB=SM\nN=G.652\nNW=1310\nAW=1310\ndT_m=29.600\nPh_mW=10.000\nswP_5dB=1.500\nP1=0.000\n"
        "FL=1.000\nTmin=30\nTmax=20000\nQmin=49\nLmax=500\nFPl=2\nddM=0.001\n\n"
        "[SM1550]\nFB=SM\nN=\nNW=1550\nAW=1550\ndT_m=29.600\nPh_mW=10.000\nswP_5dB=0.000\nP1=0.000\n"
        "FL=1.000\nTmin=30\nTmax=20000\nQmin=49\nLmax=500\n\n"
        "[PhD]\nALV=-20\nTW=2\nW0=1300\nK0=0.5\nK1=1.5\n\n";
    std::string path = ScratchDir("unit-golden") + "/unit.ini";
    ASSERT_EQ(unit.Save(path.c_str()), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), golden);

    TUnitOTDR back;
    // Load answers 1 on success and 0 when the file cannot be used.
    ASSERT_EQ(back.Load(path.c_str()), 1);
    // What the file drops comes back changed: AW becomes 13100, and the unwritten ddM and pM
    // become 0. dT_m and swP_5dB are scaled back to 296 and 3.
    EXPECT_EQ(back.Lasers[0].AW, 13100); // whole nanometres in the file
    EXPECT_EQ(back.Lasers[0].dT, 296.0);
    EXPECT_EQ(back.Lasers[0].swP, 3.0);
    EXPECT_EQ(back.Lasers[1].ddM, 0.0);
    EXPECT_EQ(back.pM, 0.0);
    // Saving the loaded record gives the same text, so the golden file survives load followed by
    // save unchanged.
    EXPECT_EQ(UnitText(back), golden);
}

TEST(TUnitOTDR, SaveWritesConditionalKeysOnlyPastTheirLimits) {
    using Set = std::function<void(TUnitOTDR&)>;
    struct Case {
        const char* line;
        Set set;
        bool written;
    } cases[] = {
        {"U25=1", [](TUnitOTDR& u) { u.U25 = 1; }, true},
        {"U25=-1", [](TUnitOTDR& u) { u.U25 = -1; }, false},
        {"CMT=", [](TUnitOTDR& u) { u.CMT = ""; }, false},
        {"dM=2e-06", [](TUnitOTDR& u) { u.dM = 2e-6; }, true},
        {"dM=1e-06", [](TUnitOTDR& u) { u.dM = 1e-6; }, false},
        {"pM=-1", [](TUnitOTDR& u) { u.pM = -1; }, false},
        {"dMdT=-2e-06", [](TUnitOTDR& u) { u.dMdT = -2e-6; }, true},
        {"swG_5dB=1e-06", [](TUnitOTDR& u) { u.swG_5dB = 1e-6; }, false},
        {"swG2=-3", [](TUnitOTDR& u) { u.swG2 = -3; }, true},
        {"Tfrc=-1", [](TUnitOTDR& u) { u.Tfrc = -1; }, true},
        {"VVV=-0.001", [](TUnitOTDR& u) { u.VVV = -0.001; }, true},
        {"kVcc=0.0009", [](TUnitOTDR& u) { u.kVcc = 0.0009; }, false},
        {"R2AS=-0.0011", [](TUnitOTDR& u) { u.R2AS = -0.0011; }, true},
        {"R2AS=0.001", [](TUnitOTDR& u) { u.R2AS = 0.001; }, false},
        {"FPl=1", [](TUnitOTDR& u) { u.Lasers[0].FPl = 1; }, true},
        {"ddM=-0.001", [](TUnitOTDR& u) { u.Lasers[0].ddM = -0.001; }, true},
        {"ALV=1e-06", [](TUnitOTDR& u) { u.ALV = 1e-6; }, false},
        {"ALV=2e-06", [](TUnitOTDR& u) { u.ALV = 2e-6; }, true},
        {"W0=-5", [](TUnitOTDR& u) { u.TW = 1, u.PhD[0].W = -5; }, true},
        {"K0=1e-06", [](TUnitOTDR& u) { u.TW = 1, u.PhD[0].K = 1e-6; }, false},
        {"TW=0", [](TUnitOTDR& u) { u.TW = 0; }, false},
    };
    // Each case changes one field of a one-laser SM record and checks whether its line appears.
    // The limits shown are: U25 is written when not negative, and dM, dMdT and ALV when their
    // magnitude exceeds 1e-6. pM is written only above 1e-6, VVV and kVcc from magnitude 0.001,
    // R2AS above 0.001, and an empty CMT or TW 0 not at all.
    for (const Case& c : cases) {
        TUnitOTDR unit;
        unit.ID = "SM/1310";
        unit.SetLaserCount(1);
        unit.SetLaserDefaults();
        c.set(unit);
        std::string text = UnitText(unit);
        // Newlines on both sides keep a key from matching inside a longer one, such as dM inside
        // ddM or dMdT.
        EXPECT_EQ(text.find(std::string("\n") + c.line + "\n") != std::string::npos, c.written) << c.line << "\n"
                                                                                                << text;
    }
}

TEST(TUnitOTDR, ReaderDefaultsAndOlderKeys) {
    // A [Unit] with only ID and TL takes the reader's defaults, not the constructor's.
    TUnitOTDR unit;
    int read = 0;
    ReadUnitText(unit, "[Unit]\nID=SM/1310\nTL=1\n", &read);
    ASSERT_EQ(read, 1);
    EXPECT_EQ(unit.VL, 0);
    EXPECT_EQ(unit.VH, 0);
    EXPECT_EQ(unit.Rkom, 0);
    EXPECT_EQ(unit.BW, 0);
    EXPECT_EQ(unit.swG_5dB, 0.0);
    EXPECT_EQ(unit.NF, 20.0);
    EXPECT_EQ(unit.tBE, 50);
    EXPECT_EQ(unit.kPW, 100.0);
    EXPECT_STREQ(unit.SN.c_str(), "");
    EXPECT_EQ(unit.ALV, -20.0); // [PhD] missing: the current value
    ASSERT_EQ(unit.TL, 1);
    const TLaserRecord& l = unit.Lasers[0];
    EXPECT_STREQ(l.FB, "SM"); // from the laser name
    // Laser keys missing from the section read as Tmin 10, Tmax 10000, Qmin 100 and dT 0, not the
    // SetLaserDefaults values 30, 20000, 49 and 296.
    EXPECT_EQ(l.Tmin, 10);
    EXPECT_EQ(l.Tmax, 10000);
    EXPECT_EQ(l.Qmin, 100);
    EXPECT_EQ(l.Lmax, 500);
    EXPECT_EQ(l.Ph_mW, 10.0); // the laser default
    EXPECT_EQ(l.FL, 1.0);
    EXPECT_EQ(l.dT, 0.0);

    // A laser section with the older keys dT and swP only.
    TUnitOTDR old;
    // With one laser the section is named by the whole ID, as in LaserNames.
    ReadUnitText(old, "[Unit]\nID=SM/1310\nTL=1\n[SM/1310]\ndT=2960\nswP=3\n");
    // The older dT is read divided by ten (2960 gives 296) and swP as it stands; writing then uses
    // the newer keys, giving dT_m=29.600 and swP_5dB=1.500.
    EXPECT_EQ(old.Lasers[0].dT, 296.0);
    EXPECT_EQ(old.Lasers[0].swP, 3.0);
    std::string text = UnitText(old);
    EXPECT_NE(text.find("\ndT_m=29.600\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nswP_5dB=1.500\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\ndT="), std::string::npos) << text;
    EXPECT_EQ(text.find("\nswP="), std::string::npos) << text;
}

TEST(TUnitOTDR, UnreadableFileLeavesTheRecord) {
    std::string dir = ScratchDir("unit-missing");
    WriteFileText(dir + "/nounit.ini", "[PhD]\nTW=2\n");
    TUnitOTDR unit;
    unit.ID = "SM/1310/1550";
    unit.SetLaserCount(2);
    // A missing file, a file without [Unit] and a directory each give 0. The record keeps its ID
    // and TL, and the TW=2 under [PhD] is not applied.
    EXPECT_EQ(unit.Load((dir + "/none.ini").c_str()), 0);
    EXPECT_EQ(unit.Load((dir + "/nounit.ini").c_str()), 0);
    EXPECT_EQ(unit.Load(dir.c_str()), 0);
    EXPECT_STREQ(unit.ID.c_str(), "SM/1310/1550");
    EXPECT_EQ(unit.TL, 2);
    EXPECT_EQ(unit.TW, 0);
}

TEST(TUnitOTDR, HostileFileStaysInsideTheRecord) {
    const std::string n40(40, 'n');
    using Check = std::function<void(const TUnitOTDR&, const std::string& log)>;
    struct Case {
        const char* name;
        std::string text;
        Check check;
    } cases[] = {
        {"TW=9", "[Unit]\nID=X\n[PhD]\nTW=9\nW3=7\nW8=5\nK8=1\n",
         [](const TUnitOTDR& u, const std::string& log) {
             // A TW above the table is clamped to 4 and logged, and W3 still lands in the table.
             EXPECT_EQ(u.TW, 4);
             EXPECT_EQ(u.PhD[3].W, 7);
             EXPECT_NE(log.find("photodiode points (TW) out of range: 9, taken as 4"), std::string::npos) << log;
             EXPECT_NE(UnitText(u).find("\nTW=4\n"), std::string::npos);
         }},
        {"TW=-1", "[Unit]\nID=X\n[PhD]\nTW=-1\n", [](const TUnitOTDR& u, const std::string&) { EXPECT_EQ(u.TW, 0); }},
        {"TL=-3", "[Unit]\nID=X\nTL=-3\n",
         [](const TUnitOTDR& u, const std::string&) {
             EXPECT_EQ(u.TL, 0);
             EXPECT_EQ(u.Lasers, nullptr);
         }},
        {"TL=30000", "[Unit]\nID=A/B\nTL=30000\n",
         [](const TUnitOTDR& u, const std::string& log) {
             // TL is capped at kMaxLasers (16 in the log line), and even the last laser gets the
             // reader default Tmax 10000.
             EXPECT_EQ(u.TL, TUnitOTDR::kMaxLasers);
             EXPECT_EQ(u.Lasers[TUnitOTDR::kMaxLasers - 1].Tmax, 10000);
             EXPECT_NE(log.find("laser count (TL) out of range: 30000, taken as 16"), std::string::npos) << log;
         }},
        {"long N", "[Unit]\nID=X\nTL=1\n[X]\nN=" + n40 + "\n",
         [](const TUnitOTDR& u, const std::string&) {
             // N keeps 11 of the 40 characters given.
             EXPECT_EQ(std::string(u.Lasers[0].N), std::string(11, 'n'));
             EXPECT_EQ(u.Lasers[0].NW, 0); // the next field is untouched
         }},
        {"NW=70000", "[Unit]\nID=X\nTL=1\n[X]\nNW=70000\nTmin=-5\nTmax=99999999999\n",
         [](const TUnitOTDR& u, const std::string&) {
             // The laser integers here are clamped to 0..65535: 70000 gives 65535, -5 gives 0 and
             // 99999999999 gives 65535.
             EXPECT_EQ(u.Lasers[0].NW, 65535);
             EXPECT_EQ(u.Lasers[0].Tmin, 0);
             EXPECT_EQ(u.Lasers[0].Tmax, 65535);
         }},
        {"one-character FB", "[Unit]\nID=X\nTL=1\n[X]\nFB=Q\n",
         [](const TUnitOTDR& u, const std::string&) {
             EXPECT_STREQ(u.Lasers[0].FB, "Q");
             // The FB bytes after its terminator are zeroed as well.
             EXPECT_EQ(u.Lasers[0].FB[2], 0);
             EXPECT_EQ(u.Lasers[0].FB[3], 0);
         }},
        {"long FB", "[Unit]\nID=X\nTL=1\n[X]\nFB=QRSTUV\n",
         [](const TUnitOTDR& u, const std::string&) { EXPECT_STREQ(u.Lasers[0].FB, "QR"); }},
        {"AW=99999", "[Unit]\nID=X\nTL=1\n[X]\nAW=99999\n",
         [](const TUnitOTDR& u, const std::string&) { EXPECT_EQ(u.Lasers[0].AW, 65535); }},
        {"wide [Unit] integers", "[Unit]\nID=X\nU25=40000\nVL=-40000\nBW=2147483648\n",
         [](const TUnitOTDR& u, const std::string&) {
             // U25 and VL clamp to -32768..32767; BW's 2147483648, beyond the int range, also ends
             // at 32767.
             EXPECT_EQ(u.U25, 32767);
             EXPECT_EQ(u.VL, -32768);
             EXPECT_EQ(u.BW, 32767);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log text gathered during the case is handed to its check.
        TLogCapture log("unit-hostile");
        TUnitOTDR unit;
        int read = 0;
        ReadUnitText(unit, c.text, &read);
        EXPECT_EQ(read, 1);
        c.check(unit, log.Text());
        // What was read is written and read again without trouble.
        TUnitOTDR again;
        ReadUnitText(again, UnitText(unit));
        EXPECT_EQ(UnitText(again), UnitText(unit));
    }
}

TEST(TUnitOTDR, AssignCopiesEverythingDeeply) {
    TUnitOTDR source;
    FillGoldenUnit(source);
    source.RawText = "[Unit]\nID=SM/1310/1550\n";
    source.CurLaser = 1;
    source.GainSwitches = 3;
    source.lowPower = 1;
    source.lowM = 1;
    source.Temperature = 31.5;
    source.TW = 9; // more points than the table holds: four are copied

    TUnitOTDR copy;
    // The copy starts with five lasers, so Assign has to replace that array with the source's two.
    copy.SetLaserCount(5);
    copy.Assign(source);
    EXPECT_STREQ(copy.RawText.c_str(), source.RawText.c_str());
    EXPECT_EQ(copy.CurLaser, 1);
    EXPECT_EQ(copy.GainSwitches, 3);
    EXPECT_EQ(copy.lowPower, 1);
    EXPECT_EQ(copy.lowM, 1);
    EXPECT_EQ(copy.Temperature, 31.5);
    EXPECT_EQ(copy.TW, 4);
    ASSERT_EQ(copy.TL, 2);
    // Different arrays with equal contents show that the lasers were copied, not shared.
    EXPECT_NE(copy.Lasers, source.Lasers);
    EXPECT_STREQ(copy.Lasers[0].N, "G.652");
    // TW differs after the clamp (9 against 4), so both are set to 2 before the texts are
    // compared.
    source.TW = 2;
    copy.TW = 2;
    EXPECT_EQ(UnitText(copy), UnitText(source));

    copy.Assign(copy); // itself: nothing changes
    EXPECT_EQ(UnitText(copy), UnitText(source));
    // Freeing the source's lasers sets its TL to 0, and the copy's laser data stays readable.
    source.FreeLasers();
    EXPECT_EQ(source.TL, 0);
    EXPECT_EQ(copy.Lasers[1].NW, 1550); // the copy owns its own lasers
}

TEST(TUnitOTDR, FailedSaveKeepsTheOldFile) {
    std::string path = ScratchDir("unit-fail") + "/unit.ini";
    WriteFileText(path, "[Unit]\nID=old\n");
    TUnitOTDR unit;
    for (int err : {EACCES, EIO}) {
        // While the fault is active, saving fails: EACCES gives iniSaveDenied and EIO gives
        // iniSaveFailed, and the old file text must stay intact each time.
        TSaveFault fault(err);
        EXPECT_EQ(unit.Save(path.c_str()), err == EACCES ? iniSaveDenied : iniSaveFailed);
        EXPECT_EQ(ReadFileText(path), "[Unit]\nID=old\n");
    }
    // With no fault active, the same path saves and holds exactly the record's written text.
    EXPECT_EQ(unit.Save(path.c_str()), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), UnitText(unit));
}
