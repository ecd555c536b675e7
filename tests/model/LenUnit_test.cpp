/*
 * Checks TLenUnit: conversions between kilometres and the unit types 0 to 4, unit codes and
 * decimal counts, the text of distances, levels and rounded values, and unit names. Each wrapper
 * formats into a fixed buffer and returns a std::string, so a case compares the whole text. The
 * names live in one table that all objects share. The last test fills that table from an
 * ITextSource and shows that another object sees the loaded names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "model/LenUnit.h"
#include "model/TextSource.h"

namespace {

// Text source for LoadNames. An id found in the map gives its text; any other id gives an empty
// TString.
class TFakeTexts : public ITextSource {
public:
    std::map<int, std::string> texts;
    TString Get(int id) override {
        auto f = texts.find(id);
        return f == texts.end() ? TString() : TString(f->second.c_str());
    }
};

// Besides the text, checks that FormatDistanceEx returns the length it wrote, so every Distance
// case also tests the return value.
std::string Distance(TLenUnit& u, double km, int type, int withName) {
    char buf[TLenUnit::kTextSize];
    int n = u.FormatDistanceEx(buf, sizeof buf, km, type, withName);
    EXPECT_EQ(n, int(std::strlen(buf)));
    return buf;
}

std::string Rounded(TLenUnit& u, double v) {
    char buf[64];
    u.FormatRounded(buf, sizeof buf, v);
    return buf;
}

std::string RoundedEx(TLenUnit& u, double v, double m, int trim) {
    char buf[64];
    u.FormatRoundedEx(buf, sizeof buf, v, m, trim);
    return buf;
}

} // namespace

TEST(TLenUnit, Conversions) {
    TLenUnit u;
    EXPECT_DOUBLE_EQ(u.KmToM(1.5), 1500.0);
    EXPECT_DOUBLE_EQ(u.KmToFt(1), 3280.84);
    EXPECT_DOUBLE_EQ(u.KmToKft(0.3048), 1.0);
    EXPECT_DOUBLE_EQ(u.KmToMi(1.60933), 1.0);
    EXPECT_DOUBLE_EQ(u.MToKm(1500), 1.5);
    EXPECT_DOUBLE_EQ(u.FtToKm(3280.84), 1.0);
    EXPECT_DOUBLE_EQ(u.KftToKm(1), 0.3048);
    EXPECT_DOUBLE_EQ(u.MiToKm(1), 1.60933);
    // A kilofoot is not exactly 1000 feet.
    EXPECT_NE(u.KftToKm(1), u.FtToKm(1000));

    // A round trip through each of the types 0 to 4 must give back 12.5 km within 1e-9. The
    // unknown types 7 and -1 leave the value as it was.
    for (int t = 0; t < 5; ++t) EXPECT_NEAR(u.ToKmEx(u.FromKmEx(12.5, t), t), 12.5, 1e-9) << t;
    EXPECT_DOUBLE_EQ(u.FromKmEx(2, 7), 2.0);
    EXPECT_DOUBLE_EQ(u.ToKmEx(2, -1), 2.0);
    u.SetType(luM);
    EXPECT_DOUBLE_EQ(u.FromKm(2), 2000.0);
    EXPECT_DOUBLE_EQ(u.ToKm(2000), 2.0);

    // KmToShortUnit gives metres for types 0 and 1 and feet for types 2 to 4, so 1 km becomes 1000
    // or 3280.84.
    struct Short {
        int type;
        double value;
    } shorts[] = {{0, 1000}, {1, 1000}, {2, 3280.84}, {3, 3280.84}, {4, 3280.84}};
    for (const Short& s : shorts) {
        u.SetType(s.type);
        EXPECT_DOUBLE_EQ(u.KmToShortUnit(1), s.value) << s.type;
    }
}

TEST(TLenUnit, CodesAndDecimals) {
    TLenUnit u;
    EXPECT_EQ(u.ParseCode("km"), 0);
    EXPECT_EQ(u.ParseCode("KM"), 0);
    // An unknown code, "MI" and null all give 0, the km type, so a result of 0 does not show that
    // a code was recognised.
    EXPECT_EQ(u.ParseCode("xx"), 0);
    EXPECT_EQ(u.ParseCode("mt"), 1);
    EXPECT_EQ(u.ParseCode("ft"), 2);
    EXPECT_EQ(u.ParseCode("kf"), 3);
    EXPECT_EQ(u.ParseCode("mi"), 4);
    EXPECT_EQ(u.ParseCode("MI"), 0);
    EXPECT_EQ(u.ParseCode(nullptr), 0);
    const char* codes[] = {"km", "mt", "ft", "kf", "mi"};
    const int decimals[] = {4, 0, 0, 4, 4};
    for (int t = 0; t < 5; ++t) {
        EXPECT_STREQ(u.GetCodeOf(t), codes[t]);
        u.SetType(t);
        EXPECT_EQ(u.GetType(), t);
        EXPECT_STREQ(u.GetCode(), codes[t]);
        EXPECT_EQ(u.GetDecimals(), decimals[t]);
    }
    // For the out-of-range type 9, GetDecimals gives 0.
    u.SetType(9);
    EXPECT_EQ(u.GetDecimals(), 0);
}

TEST(TLenUnit, FormatDistance) {
    TLenUnit u;
    // A negative distance prints as 0, NaN prints as zero with the km decimals, and the unknown
    // type 17 formats as km. With withName 0 only the number is written; feet have 0 decimals, so
    // 1 km gives 3281.
    EXPECT_EQ(Distance(u, -0.5, luM, 1), "0 m");
    EXPECT_EQ(Distance(u, NAN, luKm, 1), "0.0000 km");
    EXPECT_EQ(Distance(u, 1.23456, luKm, 0), "1.2346");
    EXPECT_EQ(Distance(u, 1, luFt, 0), "3281");
    EXPECT_EQ(Distance(u, 1, luKft, 1), "3.2808 kf");
    EXPECT_EQ(Distance(u, 1.60933, luMi, 1), "1.0000 ml");
    EXPECT_EQ(Distance(u, 2, 17, 1), "2.0000 km");
    // The longest text fits; a short buffer is cut, never overrun.
    EXPECT_EQ(Distance(u, 1e300, luKm, 1).size(), 301u + 5 + 3);
    char small[6];
    // A 6-byte buffer holds 5 characters and the terminator. The return is the cut length 5, not
    // the full length.
    EXPECT_EQ(u.FormatDistanceEx(small, sizeof small, 1.23456, luKm, 1), 5);
    EXPECT_STREQ(small, "1.234");
    u.SetType(luM);
    char buf[64];
    // FormatDistance uses the object's own type: 0.0126 km is 12.6 m, which prints as 13 with no
    // decimals.
    u.FormatDistance(buf, sizeof buf, 0.0126, 1);
    EXPECT_STREQ(buf, "13 m");
    // A level prints with three decimals, plus " dB" when named, whatever the length unit.
    u.FormatLevel(buf, sizeof buf, -3.14159, 1);
    EXPECT_STREQ(buf, "-3.142 dB");
    u.FormatLevel(buf, sizeof buf, 0.5, 0);
    EXPECT_STREQ(buf, "0.500");
}

// Places before the trace's zero keep their sign; FormatDistance itself writes them as 0.
TEST(TLenUnit, PlaceTextKeepsTheSign) {
    TLenUnit u;
    struct Case {
        double km;
        int type;
        const char* text;
    } cases[] = {
        {-0.50316, luKm, "-0.5032"}, {1.23456, luKm, "1.2346"}, {0.0, luKm, "0.0000"}, {-0.00001, luKm, "0.0000"},
        {-0.5, luM, "-500"},         {-0.0004, luM, "0"},       {NAN, luKm, "0.0000"}, {-1.0, luFt, "-3281"},
    };
    // PlaceText uses the type set for each case. -0.5 km keeps its sign as -500 m, while -0.00001
    // km and -0.0004 km (-0.4 m) round to zero and print with no minus sign.
    for (const Case& c : cases) {
        u.SetType(c.type);
        EXPECT_EQ(PlaceText(u, c.km), c.text) << c.km << " " << c.type;
    }
}

TEST(TLenUnit, FormatRounded) {
    TLenUnit u;
    struct Case {
        double v;
        const char* text;
    } cases[] = {{1234.5, "1200"},   {123.4, "120"}, {12.34, "12"}, {1.234, "1.2"}, {0.1234, "0.12"},
                 {0.01234, "0.012"}, {-5, "-5.000"}, {950, "1000"}, {95, "100"},    {9.5, "10"}};
    // FormatRounded keeps two significant digits: 1234.5 gives 1200 and 0.01234 gives 0.012. A
    // value that rounds up into a new digit, such as 950 or 9.5, gives 1000 or 10. The negative -5
    // gives "-5.000".
    for (const Case& c : cases) EXPECT_EQ(Rounded(u, c.v), c.text) << c.v;
    // With trim 1, trailing zeros and a bare point are dropped: 2.0 with m 0.5 gives "2", and
    // 0.100 with m 0.05 gives "0.1".
    EXPECT_EQ(RoundedEx(u, 0.5, 0.5, 1), "0.5");
    EXPECT_EQ(RoundedEx(u, 2.0, 0.5, 1), "2");
    EXPECT_EQ(RoundedEx(u, 1200, 1200, 1), "1200");
    EXPECT_EQ(RoundedEx(u, 0.100, 0.05, 1), "0.1");
    EXPECT_EQ(Rounded(u, 1e300), "2147483647"); // saturates instead of overflowing
}

TEST(TLenUnit, NamesAreSharedAndLoadedFromTexts) {
    TLenUnit u;
    u.SetType(luMi);
    EXPECT_STREQ(u.GetName(), "ml");
    // The ids 7, 9 and -1 give an empty name here, never a null pointer.
    EXPECT_STREQ(u.GetNameOf(7), "");
    EXPECT_STREQ(u.GetNameOf(9), "");
    EXPECT_STREQ(u.GetNameOf(-1), "");
    EXPECT_STREQ(u.GetLevelUnitName(), "dB");
    EXPECT_STREQ(u.GetTimeUnitName(), "ns");
    // The short unit follows the length unit: feet for miles, metres for km.
    EXPECT_STREQ(u.GetShortUnitName(), "ft");
    u.SetType(luKm);
    EXPECT_STREQ(u.GetShortUnitName(), "m");

    TFakeTexts texts;
    // 2005 fills slot 4 and 2552 fills slot 8, cut to fifteen characters. FormatFiberType below
    // finds 2551 and 2552 for the fibre types 651 and 652.
    texts.texts = {{2001, "km"}, {2002, "m"},  {2003, "ft"},
                   {2004, "kf"}, {2005, "mi"}, {2000, "dB"},
                   {2010, "ns"}, {2551, "MM"}, {2552, "a single-mode fibre name longer than fifteen"}};
    u.LoadNames(&texts);
    u.LoadNames(nullptr);
    TLenUnit other; // the names are one table: a new object resets slots 0 to 6 only
    EXPECT_STREQ(other.GetNameOf(8), "a single-mode f");
    EXPECT_STREQ(other.GetNameOf(4), "ml");
    u.LoadNames(&texts);
    EXPECT_STREQ(other.GetNameOf(4), "mi");

    char buf[64];
    // Writes the fibre name, a dash, then the wavelength.
    u.FormatFiberType(buf, sizeof buf, 651, 850);
    EXPECT_STREQ(buf, "MM-850");
    u.FormatFiberType(buf, sizeof buf, 652, 1310);
    EXPECT_STREQ(buf, "a single-mode f-1310");
}
