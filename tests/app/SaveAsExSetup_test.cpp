/*
 * Checks how a structured save set-up, an ini-style text with a [global] section and numbered row
 * sections, becomes rows and then one file name. SetupOf writes the text into a scratch folder,
 * sets BaseDir and Suffix, and calls ReadSetup. Each test then reads the rows or calls Compose,
 * which joins BaseDir, the values of the visible rows and the suffix. The tests cover how entries
 * are split at '|', how counts are clamped, how parts that would climb out of BaseDir are cut
 * down, and how the set-up's code page is handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/sd_SaveCore.h"
#include "platform/GccFalseWarnings.h"
#include "support/TestData.h"

namespace {

// A set-up read from text in a fresh folder, with BaseDir "/data/traces" and suffix ".sor".
TSaveAsExSetup SetupOf(const std::string& name, const std::string& text) {
    TSaveAsExSetup s;
    // SetupFile has to be set before ReadSetup, which reads only from it; EXPECT_TRUE records a
    // failed write but lets the set-up be read anyway.
    s.SetupFile = ScratchDir(name) + "/test._sa";
    EXPECT_TRUE(WriteFileText(s.SetupFile, text));
    s.BaseDir = "/data/traces";
    s.Suffix = ".sor";
    s.ReadSetup();
    return s;
}

// Four rows: row 1 is a list whose value ends a folder (IsDirEnd); row 2 has no entries, so it is
// a typed field; row 3 is hidden; row 4 is a list whose second entry has an empty value after '|'.
const char kSetup[] = "[global]\n"
                      "Count=4\n"
                      "Caption=Save trace\n"
                      "BFF_Title=Choose the folder\n"
                      "[1]\n"
                      "Items=3\n"
                      "IsDirEnd=1\n"
                      "Description=Route\n"
                      "Item01=North route|north\n"
                      "Item02=South route\n"
                      "Item03=|east\n"
                      "[2]\n"
                      "Items=0\n"
                      "Description=Fibre\n"
                      "[3]\n"
                      "Visible=0\n"
                      "IsDirEnd=1\n"
                      "Items=1\n"
                      "Item01=hidden|hidden\n"
                      "[4]\n"
                      "Items=2\n"
                      "Description=Wavelength\n"
                      "Item01=1310 nm|_1310\n"
                      "Item02=1550 nm|\n";

} // namespace

TEST(SaveAsExSetup, RowsAndComposedNameOfASetup) {
    TSaveAsExSetup s = SetupOf("saveas-rows", kSetup);
    EXPECT_EQ(s.Caption, "Save trace");
    EXPECT_EQ(s.BffTitle, "Choose the folder");
    ASSERT_EQ(s.Rows.size(), 4u);
    // Rows 1, 2 and 4 are counted; row 3 has Visible=0.
    EXPECT_EQ(s.VisibleCount, 3);

    const TSaveAsExRow& route = s.Rows[0];
    EXPECT_EQ(route.Items, 3);
    EXPECT_EQ(route.Description, "Route");
    // An entry without '|' shows its whole text and gives the digit 0; one beginning with '|'
    // shows an empty line.
    EXPECT_EQ(route.Texts, (std::vector<std::string>{"North route", "South route", ""}));
    EXPECT_EQ(route.Values, (std::vector<std::string>{"north", "0", "east"}));
    EXPECT_EQ(s.Rows[1].Text, "x"); // a typed field starts with "x"
    EXPECT_EQ(s.Rows[2].Visible, 0);

    // First entries chosen: the hidden row adds nothing, not even its separator; an entry whose
    // '|' ends it contributes nothing.
    EXPECT_EQ(s.Compose(), "/data/traces/north/x_1310.sor");
    // Selected is zero-based. Entry 2 of row 1 has no '|' and gives "0", followed by '/' because
    // of IsDirEnd. Row 2 gives the typed F12. Entry 2 of row 4 gives nothing. The result is
    // /data/traces/0/F12.sor.
    s.Rows[0].Selected = 1;
    s.Rows[1].Text = "F12";
    s.Rows[3].Selected = 1;
    EXPECT_EQ(s.Compose(), "/data/traces/0/F12.sor");
    // Compose also stores its result in ComposedName.
    EXPECT_EQ(s.ComposedName, "/data/traces/0/F12.sor");
    s.Rows[0].Selected = 2;
    // Index 2 picks Item03, whose empty text does not matter: only the value east goes into the
    // name.
    EXPECT_EQ(s.Compose(), "/data/traces/east/F12.sor");
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(SaveAsExSetup, NoRowsWithoutAUsableSetup) {
    TSaveAsExSetup missing;
    missing.SetupFile = ScratchDir("saveas-missing") + "/none._sa";
    // No file exists at this path in the fresh folder, so ReadSetup leaves no rows.
    missing.ReadSetup();
    EXPECT_TRUE(missing.Rows.empty());
    EXPECT_EQ(missing.VisibleCount, 0);

    TSaveAsExSetup empty = SetupOf("saveas-empty", "[global]\nCount=0\n");
    EXPECT_EQ(empty.VisibleCount, 0);
    TSaveAsExSetup hidden = SetupOf("saveas-hidden", "[global]\nCount=1\n[1]\nVisible=0\n");
    EXPECT_EQ(hidden.Rows.size(), 1u);
    EXPECT_EQ(hidden.VisibleCount, 0);
    // With no visible rows, only BaseDir, a separator and the suffix are left.
    EXPECT_EQ(hidden.Compose(), "/data/traces/.sor");

    // The folder name keeps its separator even when it ends with one (the root folder).
    hidden.BaseDir = "/";
    EXPECT_EQ(hidden.Compose(), "//.sor");
}
VANTREL_GCC12_FALSE_WARNING_END

TEST(SaveAsExSetup, CountsAreHeldToTheirLimits) {
    // Count and Items are far above the limits and there are 120 entries, so the clamps to
    // kMaxRows and kMaxItems are what bound the rows and the values read.
    std::string text = "[global]\nCount=100000000\n[1]\nItems=2000000000\n";
    // Keys run from Item01 to Item120, with a zero before single digits as in the set-up format.
    for (int k = 1; k <= 120; ++k) text += "Item" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "=t|v\n";
    TSaveAsExSetup s = SetupOf("saveas-clamp", text);
    ASSERT_EQ(s.Rows.size(), size_t(TSaveAsExSetup::kMaxRows));
    EXPECT_EQ(s.Rows[0].Items, TSaveAsExSetup::kMaxItems);
    EXPECT_EQ(s.Rows[0].Values.size(), size_t(TSaveAsExSetup::kMaxItems));
    // The other rows have no section: typed fields.
    EXPECT_EQ(s.Rows[1].Items, 0);

    // A negative Count gives no rows rather than a failure.
    TSaveAsExSetup negative = SetupOf("saveas-negative", "[global]\nCount=-5\n");
    EXPECT_TRUE(negative.Rows.empty());
    TSaveAsExSetup typed = SetupOf("saveas-typed", "[global]\nCount=1\n[1]\nItems=-3\n");
    // A negative Items makes the row a typed field, which starts as "x" like row 2 of kSetup.
    EXPECT_EQ(typed.Rows[0].Items, 0);
    EXPECT_EQ(typed.Compose(), "/data/traces/x.sor");
}

// As the table shows, each part is split at '/' and '\\', and '.', '..' and empty pieces are
// dropped. So "../../etc/passwd" leaves etc/passwd below BaseDir, while "..." and names with
// blanks stay as they are.
TEST(SaveAsExSetup, PartsNeverLeaveTheChosenFolder) {
    const struct {
        const char* part;
        const char* name;
    } cases[] = {
        {"..", "/data/traces/.sor"},
        {"../../etc/passwd", "/data/traces/etc/passwd.sor"},
        {"/etc/cron.d/job", "/data/traces/etc/cron.d/job.sor"},
        {"..\\..\\win", "/data/traces/win.sor"},
        {"a/./b//c", "/data/traces/a/b/c.sor"},
        {"site\\2024", "/data/traces/site/2024.sor"},
        {"...", "/data/traces/....sor"},
        {"meas 01", "/data/traces/meas 01.sor"},
    };
    // From a set-up value ...
    for (const auto& c : cases) {
        // Each case needs its own Item01 value, so the set-up file in the same folder is rewritten
        // and read again.
        TSaveAsExSetup s = SetupOf("saveas-safe",
                                   std::string("[global]\nCount=1\n[1]\nItems=1\nItem01=t|") + c.part + "\n");
        EXPECT_EQ(s.Compose(), c.name) << c.part;
    }
    // ... and typed.
    TSaveAsExSetup typed = SetupOf("saveas-safe-typed", "[global]\nCount=1\n[1]\nItems=0\n");
    for (const auto& c : cases) {
        // Typed text is cut down by the same rules as a set-up value.
        typed.Rows[0].Text = c.part;
        EXPECT_EQ(typed.Compose(), c.name) << c.part;
    }
}

TEST(SaveAsExSetup, TextsOfTheSetupAreCodePage1251) {
    // "Трасса" in code page 1251.
    TSaveAsExSetup s = SetupOf("saveas-cp1251", "[global]\nCount=1\nCaption=\xD2\xF0\xE0\xF1\xF1\xE0\n"
                                                "[1]\nItems=1\nDescription=\xD2\nItem01=\xD2|\xF2\n");
    // Caption, Description and the value used by Compose are each converted from code page 1251
    // before they are stored, so none of them is copied byte for byte.
    EXPECT_EQ(s.Caption, "\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0");
    EXPECT_EQ(s.Rows[0].Description, "\xD0\xA2");
    EXPECT_EQ(s.Compose(), "/data/traces/\xD1\x82.sor");
}

TEST(SaveAsExSetup, StartsInTheCurrentFolder) {
    TSaveAsExSetup s;
    EXPECT_FALSE(s.BaseDir.empty());
    EXPECT_TRUE(s.SetupFile.empty());
    EXPECT_TRUE(s.Suffix.empty());
}
