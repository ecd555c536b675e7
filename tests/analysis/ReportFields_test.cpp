/*
 * Checks how report tokens become numeric field codes and how each code becomes a caption and a
 * value string, read from the trace held by a TRef. The fixture installs its language table and
 * distance unit process-wide in its constructor and removes them in its destructor, so report
 * output follows whatever the current test has set. Tests change fields of the trace's blocks
 * through s() and then read one field through Value. Event fields come in families of a hundred
 * codes: the family base plus the event's index, counting the first event as 0.
 */
#include "analysis/report/ReportFields.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/TraceBuilder.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "model/LenUnit.h"

namespace {

// The program's language table and distance unit as the report fields read them, and a trace
// of 2000 points 20 time units apart.
struct TFieldsFixture : ::testing::Test {
    // The path gives both file-name fields: rfFN shows only "link.sor" and rfFFN shows the whole
    // path.
    TFieldsFixture() : ref("/data/site/link.sor") {
        table.LoadFromArray(kGeneralTexts, kGeneralTextCount);
        table.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
        table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
        // This is the caption of the 1300 family, read at 7000 + 1300. It is set after the loads,
        // and the caption test expects this text.
        table.Set(8300, "Loss of event:");
        // The report functions read these process-wide pointers. The destructor resets them, so no
        // pointer to a fixture member outlives the test.
        SetStringTable(&table);
        SetProcessLenUnit(&unit);
        // The trace has 2000 points, each 20 time units apart, starting at -10 dB and falling
        // 0.001 dB per point. Tests then reach it only through ref, by way of s().
        auto trace = TTraceBuilder().Segment(2000, 20).Fibre(2000, -10, 0.001).Build();
        ref.SorData->Assign(*trace);
    }
    ~TFieldsFixture() override {
        SetStringTable(nullptr);
        SetProcessLenUnit(nullptr);
    }
    TSorData& s() { return *ref.SorData; }
    // V and B are needed only by the view-area fields. Leaving either one null makes those fields
    // empty.
    std::string Value(int code, const TRect* V = nullptr, const TRect* B = nullptr) {
        return ReportFieldValue(code, &ref, V, B).c_str();
    }
    std::string Caption(int code) { return ReportFieldCaption(code).c_str(); }
    std::string Text(int id) { return table.Get(id).c_str(); }
    std::string Level(double dB) { return LevelText(unit, dB); }

    TStringResource table;
    TLenUnit unit;
    TRef ref;
};

} // namespace

// The family tokens take a decimal index from 0 to 99 after the prefix. A leading space or '+' is
// accepted, and text after the digits is ignored: "EV_EL7abc" gives 1300 + 7 = 1307. A missing,
// negative, overflowing or out-of-range index gives 0. Tokens are compared exactly, so case or a
// trailing space gives 0.
TEST(ReportFieldCode, TokensAndEventFamilies) {
    const struct {
        const char* token;
        int code;
    } cases[] = {
        {"FN", 1},
        {"fn", 0},
        {"FFN", 2},
        {"MFIDOTDR", 23},
        {"ORL", 51},
        {"FN ", 0},
        {"", 0},
        {"EV_EPL0", 1100},
        {"EV_ACI99", 1299},
        {"EV_EL7abc", 1307},
        {"EV_EL 5", 1305},
        {"EV_ACI+3", 1203},
        {"EV_ER0", 1400},
        {"EV_EL100", 0},
        {"EV_EL-1", 0},
        {"EV_EL", 0},
        {"EV_ELx", 0},
        {"EV_EL99999999999", 0},
        {"EV_EL-99999999999", 0},
        {"EV_EPL", 0},
        {"ev_el1", 0},
    };
    // The token is printed in quotes so a failing case, even the empty one, can be told apart.
    for (const auto& c : cases) EXPECT_EQ(ReportFieldCode(c.token), c.code) << '"' << c.token << '"';
    EXPECT_EQ(ReportFieldCode(nullptr), 0);
}

TEST_F(TFieldsFixture, CaptionsComeFromTheLanguageTableByCodePlus7000) {
    EXPECT_EQ(Caption(1305), "Loss of event:"); // every event of the family shares id 8300
    EXPECT_EQ(Caption(1399), "Loss of event:");
    // Code 0 reads id 7000, which the loaded tables leave empty.
    EXPECT_EQ(Caption(0), Text(7000));
    EXPECT_EQ(Caption(0), "");
    EXPECT_EQ(Caption(rfCID), "CID:");
    // The text of rfRI is its value behind "n=".
    EXPECT_EQ(std::string(ReportFieldText(rfRI, &ref, nullptr, nullptr).c_str()), "n=" + Value(rfRI));
}

TEST_F(TFieldsFixture, CodedTextsAndFibreTypes) {
    const struct {
        const char* cdf;
        int id;
    } dataFlags[] = {{"rc", 2602}, {"RC", 2602}, {"ot", 2603}, {"BC", 2601}, {"XX", 2601}, {"", 2601}};
    for (const auto& c : dataFlags) {
        s().GenParams->CDF = c.cdf;
        EXPECT_EQ(Value(rfCDF), Text(c.id)) << c.cdf;
    }
    // After the loop CDF is empty, so this is the text of id 2601.
    EXPECT_EQ(Value(rfCDF), "as-built");
    const struct {
        const char* tt;
        const char* text;
    } traceTypes[] = {{"zz", "standard trace"}, {"rt", "reverse trace"}, {"RF", "reference"}, {"ST", "standard trace"}};
    for (const auto& c : traceTypes) {
        s().FxdParams->TT = c.tt;
        EXPECT_EQ(Value(rfTT), c.text) << c.tt;
    }
    const struct {
        int ft;
        std::string text;
    } fibres[] = {{651, Text(20111)}, {652, Text(20112)}, {653, Text(20113)},
                  {654, Text(20114)}, {655, Text(20114)}, {0, ""},
                  {650, ""},          {656, ""},          {1000, ""}};
    for (const auto& c : fibres) {
        s().GenParams->FT = int16_t(c.ft);
        EXPECT_EQ(Value(rfFT), c.text) << c.ft;
    }
}

TEST_F(TFieldsFixture, FileNamesAndIdentifiers) {
    EXPECT_EQ(Value(rfFN), "link.sor");
    EXPECT_EQ(Value(rfFFN), "/data/site/link.sor");
    // The base name begins after the last '/', '\\' or drive colon.
    ref.FileName = "C:\\traces\\old.sor";
    EXPECT_EQ(Value(rfFN), "old.sor");
    ref.FileName = "D:near.sor";
    EXPECT_EQ(Value(rfFN), "near.sor");
    s().SupParams->MFID = "QZ-7";
    s().SupParams->OTDR = "1234";
    // The serial number follows one fixed byte. The literal is split because otherwise the hex
    // escape would swallow the digits "1234".
    EXPECT_EQ(Value(rfOTDR), "\xB9"
                             "1234");
    EXPECT_EQ(Value(rfMFIDOTDR), "QZ-7 \xB9"
                                 "1234");
    EXPECT_EQ(Value(rfNone), "");
    // An unknown code (60), a code past the last family (1500) and a null TRef all read as empty.
    EXPECT_EQ(Value(60), "");
    EXPECT_EQ(Value(1500), "");
    EXPECT_EQ(ReportFieldValue(rfFN, nullptr, nullptr, nullptr), "");
}

TEST_F(TFieldsFixture, AveragingByTheVendorFlags) {
    s().FxdParams->AT = 650;
    s().FxdParams->NAV = 4096;
    s().QZVParams->NASF = 1;
    s().QZVParams->Flags = int16_t(0x8000); // time flag
    // AT 650 is read as 65.0 seconds. With bit 15 set the time is shown as minutes and seconds,
    // 01:05. The fast flag prints it as 65.0, and with no flag the field shows the averaging count
    // instead.
    EXPECT_EQ(Value(rfNAV), "Time=01:05");
    s().QZVParams->Flags = 1; // fast
    EXPECT_EQ(Value(rfNAV), "Time=65.0");
    s().QZVParams->Flags = 0;
    EXPECT_EQ(Value(rfNAV), "Nav=4096");
}

TEST_F(TFieldsFixture, DistancesFollowTheUnitInForce) {
    // AR holds the time of 20 km, rounded. It prints as 20000 in metres and as 20 in kilometres.
    s().FxdParams->AR = int32_t(s().FxdParams->DistanceToTime(20.0) + 0.5);
    unit.SetType(luM);
    EXPECT_EQ(Value(rfLMAX), "20000 " + std::string(unit.GetName()));
    EXPECT_EQ(Value(rfL1), DistanceText(unit, s().TimeToDistance(s().GetStartTime())) + " " + unit.GetName());
    unit.SetType(luKm);
    EXPECT_EQ(Value(rfLMAX), "20 km");
    EXPECT_EQ(Value(rfCT), Level(s().QZVParams->GetAttenuationThreshold()) + " dB/km");
}

TEST_F(TFieldsFixture, ViewAreaNeedsItsRectanglesAndStepsArePositive) {
    for (int code : {rfVRX, rfVRXS, rfVRY, rfVRYS}) EXPECT_EQ(Value(code), "") << code;
    const TRect V{0, -40000, 50000, 0}, B{10000, -30000, 30000, -10000};
    // The X edges come from B in tenths of a metre, so 10000 gives 1 km and 30000 gives 3 km. The
    // span is split into ten divisions: (3 - 1) / 10 = 0.2 km.
    EXPECT_EQ(Value(rfVRXS, &V, &B), "[1.0000, 3.0000] km; 0.2000 km/div");
    // Top edge: V.top + V.bottom - B.top = -10 dB; bottom edge -30 dB; 2 dB per division.
    EXPECT_EQ(Value(rfVRYS, &V, &B), "[-10.000, -30.000] dB; 2.000 dB/div");
    EXPECT_EQ(Value(rfVRY, &V, nullptr), "");
    // A window that starts on a launch lead, before the trace's zero, keeps the sign.
    const TRect lead{-5000, -30000, 15000, -10000};
    EXPECT_EQ(Value(rfVRXS, &V, &lead), "[-0.5000, 1.5000] km; 0.2000 km/div");
}

TEST_F(TFieldsFixture, EventFamilies) {
    // The first character of the event code selects the kind: '0' non-reflective, '1' reflective,
    // '2' saturated. ER counts thousandths of a dB, so -50000 prints as -50.000 dB.
    AddKeyEvent(&s(), 0, "1F9999")->ER = -50000;
    auto* splice = AddKeyEvent(&s(), 5000, "0F9999");
    splice->EL = 150;
    splice->ACI = 400;
    auto* saturated = AddKeyEvent(&s(), 9000, "2F9999");
    saturated->ER = -20500;
    auto* end = AddKeyEvent(&s(), 15000, "1E9999");
    end->EL = 2500;
    // For an end event whose code has 'E' or 'D' as its second character, the loss shows as ">"
    // followed by this threshold in thousandths of a dB. With 'O' the event's own EL is shown.
    s().FxdParams->ET = 3000;
    // An attenuation above CT (300, read as 0.3 dB/km) is marked with '*', as for the splice's
    // 400.
    s().QZVParams->CT = 300;

    EXPECT_EQ(Value(1100), DistanceText(unit, 0.0) + " km");
    EXPECT_EQ(Value(1200), ""); // nothing before the first event
    EXPECT_EQ(Value(1300), "");
    EXPECT_EQ(Value(1400), "-50.000 dB");
    EXPECT_EQ(Value(1201), "*0.400 dB/km"); // above the vendor's 0.3 dB/km
    EXPECT_EQ(Value(1301), "0.150 dB");
    EXPECT_EQ(Value(1401), ""); // non-reflective
    EXPECT_EQ(Value(1402), ">-20.500 dB");
    EXPECT_EQ(Value(1303), ">3.000 dB");
    end->EC = "1D9999";
    EXPECT_EQ(Value(1303), ">3.000 dB");
    end->EC = "1O9999";
    EXPECT_EQ(Value(1303), "2.500 dB");
    end->EC = "1"; // a short code reads no second character
    EXPECT_EQ(Value(1303), "2.500 dB");
    // Only four events are held, so index 4 is empty.
    EXPECT_EQ(Value(1104), "");
}

TEST_F(TFieldsFixture, EventCountsFollowTheSmallerOfStoredAndHeld) {
    AddKeyEvent(&s(), 0, "0F9999");
    AddKeyEvent(&s(), 5000, "0F9999")->EL = 120;
    // The rows used are the smaller of TNKE and the held list. Here that is 2, so index 1 shows
    // and index 2 is empty.
    s().KeyEvents->TNKE = 5; // more than held: the rows end with the events
    EXPECT_NE(Value(1101), "");
    EXPECT_EQ(Value(1102), "");
    EXPECT_EQ(Value(1302), "");
    s().KeyEvents->TNKE = 1; // fewer than held
    EXPECT_EQ(Value(1101), "");
    s().KeyEvents->Events->Clear();
    s().KeyEvents->TNKE = 3; // none held
    EXPECT_EQ(Value(1100), "");
    EXPECT_EQ(Value(1400), "");
}

// A value the trace does not hold reads as not given, the same for each: a trace without an
// analysis threshold holds 0 for it (no "-0.000 dB" is printed for a reflectance threshold), and
// a file that measured no end-to-end or return loss stores 0 (demo_ab printed "LT=0.000 dB" beside
// a blank "RT=", and an end-to-end loss of 0.000 dB over a 50 km link).
TEST_F(TFieldsFixture, AValueOfNoneIsEmpty) {
    AddKeyEvent(&s(), 0, "1F9999");
    AddKeyEvent(&s(), 30000, "1E9999");
    TSorBlockFixedParameters& f = *s().FxdParams;
    TSorBlockKeyEvents& ke = *s().KeyEvents;
    const struct {
        int code;
        // A pointer to each uint16_t field lets one loop set each threshold to 0 and then to a
        // value. LT 150 prints as 0.150 dB, and RT 40000 prints negated.
        uint16_t* threshold;
        uint16_t value;
        const char* text;
    } thresholds[] = {
        {rfLT, &f.LT, 150, "0.150 dB"}, {rfRT, &f.RT, 40000, "-40.000 dB"}, {rfET, &f.ET, 3000, "3.000 dB"}};
    for (const auto& t : thresholds) {
        SCOPED_TRACE(t.code);
        *t.threshold = 0;
        EXPECT_EQ(Value(t.code), "");
        *t.threshold = t.value;
        EXPECT_EQ(Value(t.code), t.text);
    }
    // An EEL or ORL of 0 reads as not measured. Other values print in thousandths of a dB: 17870
    // gives 17.870.
    ke.EEL = 0;
    ke.ORL = 0;
    EXPECT_EQ(Value(rfEEL), "");
    EXPECT_EQ(Value(rfORL), "");
    ke.EEL = 17870;
    ke.ORL = 33330;
    EXPECT_EQ(Value(rfEEL), "17.870 dB");
    EXPECT_EQ(Value(rfORL), "33.330 dB");
}
