// The trace information dialog without widgets: its lists, the texts of its number fields, the
// fields that go back, the number boxes' rule, the caption, its built-in texts and the clipboard
// file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/base/StringResource.h"
#include "libs/melidra/ml_DlgCore.h"
#include "model/FileWrite.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tests/model/TraceTestUtil.h"

// Fibre types 651 to 654 map to items 0 to 3, and 655 shares item 3 with 654. Any type outside
// 651..655, including zero and negatives, gives -1, meaning no item is selected.
TEST(InfoLists, FibreTypesConditionsAndTraceTypes) {
    const struct {
        int ft, item;
    } types[] = {{651, 0}, {652, 1}, {653, 2}, {654, 3}, {655, 3}, {650, -1}, {656, -1}, {0, -1}, {-651, -1}};
    for (auto c : types) EXPECT_EQ(FiberTypeItem(c.ft), c.item) << c.ft;
    // Going back from an item gives the type the item stands for. So a 654 that is shown and then
    // taken back comes out as 655.
    EXPECT_EQ(FiberTypeOfItem(0), 651);
    EXPECT_EQ(FiberTypeOfItem(2), 653);
    EXPECT_EQ(FiberTypeOfItem(3), 655); // 654 is shown as G.655 and written as 655

    const struct {
        const TCodeItem* items;
        int count;
        const char* code;
        int item;
    } codes[] = {{kConditionItems, kConditionItemCount, "BC", 0}, {kConditionItems, kConditionItemCount, "rc", 1},
                 {kConditionItems, kConditionItemCount, "Ot", 2}, {kConditionItems, kConditionItemCount, "XX", 0},
                 {kConditionItems, kConditionItemCount, "", 0},   {kConditionItems, kConditionItemCount, "R", 0},
                 {kTraceTypeItems, kTraceTypeItemCount, "rf", 3}, {kTraceTypeItems, kTraceTypeItemCount, "DT", 2},
                 {kTraceTypeItems, kTraceTypeItemCount, "zz", 0}};
    // Condition codes match without regard to case, so "rc" is item 1 and "Ot" is item 2. An
    // unknown, empty or one-letter code gives item 0 rather than -1, and the same fallback to 0
    // holds for trace types ("zz").
    for (auto c : codes) EXPECT_EQ(CodeItem(c.items, c.count, TString(c.code)), c.item) << c.code;
}

// Bit 0x0001 chooses the refresh row and wins over bit 0x8000, so 0x8001 still gives refresh. Bit
// 0x8000 alone gives the time row, and other bits such as 0x000C leave the averages row.
TEST(InfoTexts, AveragingRowFollowsTheFastAndTimeFlags) {
    const struct {
        int16_t flags;
        TAveragingRow row;
    } cases[] = {{0, arAverages},
                 {0x0001, arRefresh},
                 {int16_t(0x8000), arTime},
                 {int16_t(0x8001), arRefresh},
                 {0x000C, arAverages}};
    for (auto c : cases) {
        TSorData t;
        t.QZVParams->Flags = c.flags;
        EXPECT_EQ(AveragingRow(*t.QZVParams), c.row) << c.flags;
    }
}

TEST(InfoTexts, NumberFieldsOfATrace) {
    TSorData t;
    sorfix::MakeTrace(t, 3000, false);
    t.FxdParams->AT = 1234; // 2 min 3.4 s
    t.GenParams->UO = -25;
    TLenUnit unit;
    TInfoTexts x = InfoTexts(t, unit);
    EXPECT_EQ(x.AW, ""); // AW 15500 is ten times NW 1550
    EXPECT_EQ(x.NW, "1550");
    EXPECT_EQ(x.UO, "-25");
    EXPECT_EQ(x.GI, "1.46800");
    EXPECT_EQ(x.Pulse, "1000");
    EXPECT_EQ(x.NAV, "30"); // NAV 3000 over NASF 100
    // The same AT of 1234 tenths gives two texts. Time shows whole minutes and seconds with the
    // tenths dropped, while Refresh shows it as seconds with one decimal.
    EXPECT_EQ(x.Time, "02:03");
    EXPECT_EQ(x.Refresh, "123.4");
    EXPECT_EQ(x.BC, "-80.0");
    EXPECT_EQ(x.LT, "0.200");
    EXPECT_EQ(x.RT, "-40.000");
    EXPECT_EQ(x.ET, "3.000");
    EXPECT_EQ(x.CT, "0.300");
    EXPECT_EQ(x.L1, "0.0000");
    EXPECT_FALSE(x.DTS.empty());

    // Once AW is no longer exactly ten times NW, it is shown in tenths: 15495 reads 1549.5.
    t.FxdParams->AW = 15495;
    EXPECT_EQ(InfoTexts(t, unit).AW, "1549.5");
    unit.SetType(luM);
    // Changing the unit to metres changes the precision as well. L1 loses the four decimals it has
    // in the default unit.
    x = InfoTexts(t, unit);
    EXPECT_EQ(x.L1, "0");
    EXPECT_EQ(x.Lres, "0.2"); // 1 ns between points: 0.204 m
}

TEST(InfoEdits, OnlyChangedFieldsGoBack) {
    TSorData t;
    sorfix::MakeTrace(t, 300, false);
    t.GenParams->FT = 654;
    t.GenParams->CDF = "XX";
    t.FxdParams->TT = "zz";
    t.GenParams->CID = "K\x98-1"; // a byte code page 1251 has no character for
    // Default-built edits must leave the trace byte for byte as it was. This holds even with codes
    // that no list knows and a cable id that holds an unmappable byte.
    const std::string before = TraceDump(t);
    TakeBackEdits(t, TInfoEdits());
    EXPECT_EQ(TraceDump(t), before);

    TInfoEdits e;
    e.CID = TString("new cable");
    e.OMSN = TString("serial 9");
    e.FiberTypeItem = 3;
    e.ConditionItem = 1;
    e.TraceTypeItem = 3;
    e.UO = -7;
    // Condition item 1 is written back as "RC" and trace type item 3 as "RF", both in capitals.
    // Fibre item 3 becomes 655. FID was not among the edits, so it keeps the fixture's value.
    TakeBackEdits(t, e);
    EXPECT_STREQ(t.GenParams->CID.c_str(), "new cable");
    EXPECT_STREQ(t.SupParams->OMSN.c_str(), "serial 9");
    EXPECT_EQ(t.GenParams->FT, 655);
    EXPECT_STREQ(t.GenParams->CDF.c_str(), "RC");
    EXPECT_STREQ(t.FxdParams->TT.c_str(), "RF");
    EXPECT_EQ(t.GenParams->UO, -7);
    EXPECT_STREQ(t.GenParams->FID.c_str(), "Fibre 12");

    // A list without a selection changes nothing.
    TInfoEdits none;
    none.FiberTypeItem = -1;
    none.ConditionItem = -1;
    // Item 4 of the trace-type list is treated here like -1, as no selection. FT is set to 0 first
    // so that any write-back would show.
    none.TraceTypeItem = 4;
    t.GenParams->FT = 0;
    TakeBackEdits(t, none);
    EXPECT_EQ(t.GenParams->FT, 0);
    EXPECT_STREQ(t.GenParams->CDF.c_str(), "RC");
    EXPECT_STREQ(t.FxdParams->TT.c_str(), "RF");
}

TEST(InfoEdits, NumberBoxesKeepTheIntegerTheyBeginWith) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"  42x", 42},
                 {"-7", -7},
                 {"+5 nm", 5},
                 {"12.9", 12},
                 {"2147483647", INT32_MAX},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN},
                 {"- 3", 0}};
    for (auto c : cases) {
        // Leading spaces are skipped, and a sign counts only when a digit follows it at once, so
        // "- 3" gives 0. Reading stops at the first non-digit, so "12.9" gives 12, and values past
        // the int32 range clamp to INT32_MAX or INT32_MIN. IntValueText prints that same clamped
        // value, so "abc" is shown as "0".
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
        EXPECT_EQ(IntValueText(c.text), std::to_string(c.value)) << c.text;
    }
    EXPECT_EQ(LeadingInteger(nullptr), 0);
}

TEST(InfoCaption, NameFormatAndItsSize) {
    const TString builtIn("Information - [%s]");
    EXPECT_STREQ(InfoCaption(builtIn, TString("  a.sor "), TString("/x/b.sor")).c_str(), "Information - [a.sor]");
    // The name is trimmed. A name of only spaces falls back to the file-name part of the path.
    EXPECT_STREQ(InfoCaption(builtIn, TString("   "), TString("/x/b.sor")).c_str(), "Information - [b.sor]");
    // A doubled percent sign in the format comes out as a single percent.
    EXPECT_STREQ(InfoCaption(TString("Info %% [%s]"), TString("c"), TString()).c_str(), "Info % [c]");
    // A language's text that would read more arguments, or write through %n, is not used.
    for (const char* bad : {"%s%s%n", "%d", "no name", "%s %s"})
        EXPECT_STREQ(InfoCaption(TString(bad), TString("c"), TString()).c_str(), "Information - [c]") << bad;
    // A long name is not cut.
    const std::string longName(2000, 'n');
    // The 16 is the built-in frame around the name: "Information - [" has 15 characters and "]"
    // has 1.
    EXPECT_EQ(InfoCaption(builtIn, TString(longName.c_str()), TString()).Length(), 2000 + 16);
}

TEST(InfoTexts, BuiltInTablesLeaveOutSelectAll) {
    TStringResource table;
    table.Set(4100, "&File");
    table.Charset = "2312";
    // Loading replaces the table rather than merging into it. The existing entry 4100 is dropped,
    // the charset becomes "1251", and id 26205 is the one general text left out, hence the count
    // minus one.
    LoadBuiltInTexts(table);
    EXPECT_FALSE(table.Has(26205));
    EXPECT_FALSE(table.Has(4100)); // menu texts are not the dialog's
    EXPECT_STREQ(table.Get(20000).c_str(), "Information - [%s]");
    EXPECT_STREQ(table.Get(1008).c_str(), "Copy");
    EXPECT_STREQ(table.Get(26111).c_str(), "Trace refresh time:");
    EXPECT_STREQ(table.GetCharset().c_str(), "1251");
    EXPECT_EQ(table.GetCount(), kGeneralTextCount - 1 + kTraceInfoTextCount);
}

namespace {
// The fault hook fails only the "rename" step, with code 5, and lets every other step pass. The
// second argument is ignored.
int FailRename(const char* step, const char*) { return std::string(step) == "rename" ? 5 : 0; }
} // namespace

TEST(InfoClipboard, FileHoldsExactlyItsSection) {
    const std::string path = ScratchDir("melidra-clip") + "/Vantrel._sv";
    TSorData clip;
    clip.GenParams->CID = "cable";
    clip.GenParams->FID = "fibre";
    clip.GenParams->FT = 653;
    clip.GenParams->OL = "A";
    clip.GenParams->TL = "B";
    clip.GenParams->CCD = "code";
    clip.GenParams->CDF = "RC";
    clip.GenParams->OP = "op";
    clip.GenParams->CMT = "note";
    ASSERT_TRUE(WriteFileText(path, "[other]\nkey=1\n"));
    // Saving replaces the whole file, so the [other] section is dropped. Keys follow in a fixed
    // order, and the section ends with FileName and a blank line.
    ASSERT_EQ(WriteClipboardFile(path, clip, TString("a.sor")), 0);
    EXPECT_EQ(ReadFileText(path), "[melidra.save]\nCID=cable\nFID=fibre\nFT=653\nOL=A\nTL=B\nCCD=code\nCDF=RC\n"
                                  "OP=op\nCMT=note\nFileName=a.sor\n\n");

    TSorData back;
    TString name;
    ReadClipboardFile(path, back, name);
    EXPECT_STREQ(name.c_str(), "a.sor");
    TSorData expected;
    expected.AssignInfo(clip, 0);
    // The file holds no TT key, so the trace read back keeps its own TT, and the expected trace
    // takes that value over.
    expected.FxdParams->TT = back.FxdParams->TT;
    expected.FxdParams->DTS = back.FxdParams->DTS; // each trace takes the clock when it is made
    EXPECT_EQ(TraceDump(back), TraceDump(expected));

    // A failed save leaves the old file.
    SetFileWriteFault(&FailRename);
    clip.GenParams->CID = "other";
    EXPECT_NE(WriteClipboardFile(path, clip, TString("b.sor")), 0);
    // The fault must be cleared before reading the file back. The file must still hold the first
    // save's "CID=cable".
    SetFileWriteFault(nullptr);
    EXPECT_NE(ReadFileText(path).find("CID=cable\n"), std::string::npos);
}

TEST(InfoClipboard, MissingFileAndKeysGiveTheDefaults) {
    const std::string dir = ScratchDir("melidra-clip-defaults");
    TSorData fresh;
    TSorData clip;
    TString name("old");
    ReadClipboardFile(dir + "/none._sv", clip, name);
    // A missing file empties the name, which was "old", and the text fields. FT and CDF stay at
    // the values of a freshly built trace.
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_STREQ(clip.GenParams->CID.c_str(), "");
    EXPECT_STREQ(clip.GenParams->CMT.c_str(), "");
    EXPECT_EQ(clip.GenParams->FT, fresh.GenParams->FT);
    EXPECT_STREQ(clip.GenParams->CDF.c_str(), fresh.GenParams->CDF.c_str());

    ASSERT_TRUE(WriteFileText(dir + "/big._sv", "[melidra.save]\nFT=99999\nCID=x\n"));
    ReadClipboardFile(dir + "/big._sv", clip, name);
    // FT is a 16-bit field, so 99999 clamps to INT16_MAX and -99999 to INT16_MIN. The keys after
    // FT are still read.
    EXPECT_EQ(clip.GenParams->FT, INT16_MAX);
    EXPECT_STREQ(clip.GenParams->CID.c_str(), "x");
    ASSERT_TRUE(WriteFileText(dir + "/low._sv", "[melidra.save]\nFT=-99999\n"));
    ReadClipboardFile(dir + "/low._sv", clip, name);
    EXPECT_EQ(clip.GenParams->FT, INT16_MIN);
}
