/*
 * Tests the print-setup parsing helpers: cutting and splitting text, reading rectangles and
 * colours, item lines with their font and picture options, the [report] and band sections of a
 * TIni, and memo templates that expand into lines of field captions, values and literals. Each
 * test feeds text to one parser and checks every parsed field, including what comes back for
 * empty, null, malformed or overflowing input. The section readers are also checked to leave the
 * ini's saved text unchanged. The template fixture installs a string table and length unit
 * process-wide and clears both in its destructor, so template expansion is only exercised while a
 * fixture object is alive.
 */
#include "analysis/report/PrintSetup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/TraceBuilder.h"
#include "analysis/report/ReportFields.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "model/Ini.h"
#include "model/LenUnit.h"

namespace {

// Converts TString lines to std::string so whole vectors can be compared with EXPECT_EQ and
// printed when they differ.
std::vector<std::string> Strings(const std::vector<TString>& lines) {
    std::vector<std::string> out;
    for (const TString& l : lines) out.emplace_back(l.c_str());
    return out;
}

} // namespace

// CutAtChar overwrites the first separator with a terminator and returns its address, so text then
// ends at the cut and at + 1 is the rest: in "10, 5|FN|B" the '|' is at index 5. With no separator
// it returns nullptr and leaves the text as it was; a null text also gives nullptr.
TEST(PrintSetupText, CutAndSplitAtChar) {
    char text[] = "10, 5|FN|B";
    char* at = CutAtChar(text, '|');
    ASSERT_EQ(at, text + 5);
    EXPECT_STREQ(text, "10, 5");
    EXPECT_STREQ(at + 1, "FN|B");
    EXPECT_EQ(CutAtChar(text, '#'), nullptr);
    EXPECT_STREQ(text, "10, 5");
    EXPECT_EQ(CutAtChar(nullptr, '|'), nullptr);

    // SplitAtChar moves the text before the first separator into part and keeps what follows in
    // rest. When no separator is left it returns false and changes neither string, so a loop over
    // pieces ends with the last piece still in rest and part holding the one before.
    std::string rest = "a|b|c", part = "kept";
    ASSERT_TRUE(SplitAtChar(rest, part, '|'));
    EXPECT_EQ(part, "a");
    EXPECT_EQ(rest, "b|c");
    ASSERT_TRUE(SplitAtChar(rest, part, '|'));
    EXPECT_EQ(part, "b");
    EXPECT_EQ(rest, "c");
    EXPECT_FALSE(SplitAtChar(rest, part, '|'));
    EXPECT_EQ(part, "b");
    EXPECT_EQ(rest, "c");
    // A leading separator gives an empty part and still counts as a split.
    rest = "|x";
    ASSERT_TRUE(SplitAtChar(rest, part, '|'));
    EXPECT_EQ(part, "");
    EXPECT_EQ(rest, "x");
}

// ParseRect reads up to four integers in order; blanks may come before a number, but the comma has
// to follow it directly, so "10 ,5, 6, 7" stops after 10. Text after the fourth number is ignored,
// missing numbers stay 0, and values beyond int saturate to INT_MAX or INT_MIN.
TEST(PrintSetupText, RectanglesAndColours) {
    const struct {
        const char* text;
        TRect rect;
    } rects[] = {
        {"10, 5, 0, 0", {10, 5, 0, 0}},
        {"1,2,3,4", {1, 2, 3, 4}},
        {" -3, 7, 20, 30 mm", {-3, 7, 20, 30}},
        {"10, 5", {10, 5, 0, 0}},       // missing numbers are 0
        {"10 ,5, 6, 7", {10, 0, 0, 0}}, // the ',' must follow the number
        {"x, 1, 2, 3", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"99999999999, -99999999999, 2147483648, 1", {INT_MAX, INT_MIN, INT_MAX, 1}}, // saturated
    };
    // Streaming the text into the failure message names the case that broke.
    for (const auto& c : rects) EXPECT_EQ(ParseRect(c.text), c.rect) << c.text;
    EXPECT_EQ(ParseRect(nullptr), (TRect{0, 0, 0, 0}));

    // The fallback colour, returned whenever the text does not give three numbers.
    const int keep = 0x123456;
    // ParseColor packs the low 8 bits of the first three numbers as first + second * 256 + third *
    // 65536; for "300, 256, 513" that is 44, 0 and 1, giving 44 + 0x010000. A fourth number is
    // ignored.
    const struct {
        const char* text;
        int colour;
    } colours[] = {
        {"0, 0, 255", 0xFF0000},
        {"255, 0, 1024", 0x0000FF}, // the low 8 bits of each
        {"300, 256, 513", 44 + 0x010000},
        {"1, 2", keep}, // fewer than three numbers keep the colour
        {"", keep},
        {"red", keep},
        {"99999999999, -1, 0", 0x00FFFF}, // saturated to INT_MAX, -1: both low bytes 255
        {"16, 32, 64, 128", 16 + 32 * 256 + 64 * 65536},
    };
    for (const auto& c : colours) EXPECT_EQ(ParseColor(c.text, keep), c.colour) << c.text;
    EXPECT_EQ(ParseColor(nullptr, keep), keep);
}

// ParsePrintSetupItem takes the text before the first '|' as geometry, the text up to the second
// '|' as content, and everything after as options; fewer than two separators make it fail. Image
// is set only when the content is exactly "IMG".
TEST(PrintSetupItems, ItemsOptionsAndLetters) {
    TPrintSetupItem item;
    ASSERT_TRUE(ParsePrintSetupItem("10, 5, 0, 0|FN, *CID|B|12|204|0, 0, 255", item));
    EXPECT_EQ(item.Geometry, (TRect{10, 5, 0, 0}));
    EXPECT_FALSE(item.Image);
    EXPECT_EQ(item.Content, "FN, *CID");
    EXPECT_EQ(item.Options, "B|12|204|0, 0, 255");
    ASSERT_TRUE(ParsePrintSetupItem("0, 0, 50, 40|IMG|OR", item));
    EXPECT_TRUE(item.Image);
    EXPECT_EQ(item.Options, "OR");
    ASSERT_TRUE(ParsePrintSetupItem("0, 0, 50, 40|IMG |", item));
    EXPECT_FALSE(item.Image); // "IMG" exactly
    ASSERT_TRUE(ParsePrintSetupItem("||", item));
    EXPECT_EQ(item.Content, "");
    // A fresh item per rejected text keeps a failed parse from being judged by an earlier result.
    for (const char* ignored : {"", "10, 5, 0, 0|FN", "10, 5, 0, 0", "IMG"}) {
        TPrintSetupItem none;
        EXPECT_FALSE(ParsePrintSetupItem(ignored, none)) << ignored;
    }
    EXPECT_FALSE(ParsePrintSetupItem(nullptr, item));

    // The options are style letters, size, charset and colour separated by '|'. B, I, U and S set
    // the styles. Size and charset become present only when their field is a number, so "x" is
    // skipped, and negative or zero values are kept. The colour needs three numbers, so "1, 2"
    // gives none.
    const struct {
        const char* options;
        bool bold, italic, underline, strike, hasSize;
        int size;
        bool hasCharset;
        int charset;
        bool hasColor;
        int color;
    } fonts[] = {
        {"B|12|204|0, 0, 255", true, false, false, false, true, 12, true, 204, true, 0xFF0000},
        {"IU", false, true, true, false, false, 0, false, 0, false, 0},
        {"S|x|5", false, false, false, true, false, 0, true, 5, false, 0},
        {"|12|x|1, 2", false, false, false, false, true, 12, false, 0, false, 0},
        {"||||", false, false, false, false, false, 0, false, 0, false, 0},
        {"|-4|0|0, 0, 0", false, false, false, false, true, -4, true, 0, true, 0},
        {"", false, false, false, false, false, 0, false, 0, false, 0},
    };
    for (const auto& f : fonts) {
        const TMemoFontOptions o = ParseMemoFontOptions(f.options);
        EXPECT_EQ(o.Bold, f.bold) << f.options;
        EXPECT_EQ(o.Italic, f.italic) << f.options;
        EXPECT_EQ(o.Underline, f.underline) << f.options;
        EXPECT_EQ(o.StrikeOut, f.strike) << f.options;
        EXPECT_EQ(o.HasSize, f.hasSize) << f.options;
        // A value is compared only when its flag says it was read.
        if (f.hasSize) {
            EXPECT_EQ(o.Size, f.size) << f.options;
        }
        EXPECT_EQ(o.HasCharset, f.hasCharset) << f.options;
        if (f.hasCharset) {
            EXPECT_EQ(o.Charset, f.charset) << f.options;
        }
        EXPECT_EQ(o.HasColor, f.hasColor) << f.options;
        if (f.hasColor) {
            EXPECT_EQ(o.Color, f.color) << f.options;
        }
    }

    // Letters may be separated by blanks. "OR" sets just Overview and Frame, and lower-case
    // letters set nothing.
    const TPictureLetters all = ParsePictureLetters("G I E R C O M");
    EXPECT_TRUE(all.AllTraces && all.Overview && all.Colour && all.Frame && all.Events && all.Info && all.Grid);
    const TPictureLetters two = ParsePictureLetters("OR");
    EXPECT_TRUE(two.Overview && two.Frame);
    EXPECT_FALSE(two.AllTraces || two.Colour || two.Events || two.Info || two.Grid);
    const TPictureLetters none = ParsePictureLetters("or");
    EXPECT_FALSE(none.Overview || none.Frame);
}

// Without a [report] section the page is not Present and keeps its defaults. Reading must not
// create the section.
TEST(PrintSetupSections, ReportSectionPresentOrNot) {
    TIni empty(nullptr);
    const TPrintSetupPage defaults = ReadPrintSetupPage(empty);
    EXPECT_FALSE(defaults.Present);
    EXPECT_EQ(defaults.Columns, 1);
    EXPECT_EQ(defaults.EvTbl1, 1);
    EXPECT_EQ(defaults.EvTbl2, 1);
    EXPECT_EQ(defaults.Group, 0);
    EXPECT_TRUE(empty.Sections.GetCount() == 0); // nothing added by reading

    TIni ini(nullptr);
    // An unreadable margin falls back to the default of 10, the same value MarginTop takes when
    // absent. Columns below 1 become 1, while EvTbl1 accepts 0. Comparing SaveToString before and
    // after proves that absent keys are not written back.
    ini.LoadFromText("[report]\nMargin.Left=25\nMargin.Bottom=x\nPortrait=1\nColumns=-3\nEvTbl1=0\nGroup=2\n");
    const std::string before = ini.SaveToString();
    const TPrintSetupPage page = ReadPrintSetupPage(ini);
    EXPECT_TRUE(page.Present);
    EXPECT_EQ(page.MarginLeft, 25);
    EXPECT_EQ(page.MarginTop, 10);
    EXPECT_EQ(page.MarginBottom, 10); // unreadable: the default
    EXPECT_EQ(page.Portrait, 1);
    EXPECT_EQ(page.Columns, 1); // below 1 is 1
    EXPECT_EQ(page.EvTbl1, 0);
    EXPECT_EQ(page.EvTbl2, 1);
    EXPECT_EQ(page.Group, 2);
    EXPECT_EQ(ini.SaveToString(), before);
}

// ReadPrintSetupBand reads the named section. Color goes through ParseColor with the passed
// fallback, so "10, 20" keeps it. Height takes a leading integer ("12abc" is 12), defaults to 1
// and may be zero or negative. Any nonzero PageBreak turns it on. Frame letters T, B, L and R set
// their sides, other letters are ignored, and HasFrame is true only when some side is set.
TEST(PrintSetupSections, BandSections) {
    const int keep = 0x00C0C0C0;
    const struct {
        const char* lines;
        int color, height;
        bool pageBreak, hasFrame, top, bottom, left, right;
    } cases[] = {
        {"Frame=TB", keep, 1, false, true, true, true, false, false},
        {"Frame=", keep, 1, false, false, false, false, false, false},
        {"Frame=LRx", keep, 1, false, true, false, false, true, true},
        {"Color=255, 0, 1024\nHeight=0", 0x0000FF, 0, false, false, false, false, false, false},
        {"Color=10, 20\nHeight=-7\nPageBreak=3", keep, -7, true, false, false, false, false, false},
        {"Height=12abc\nPageBreak=0", keep, 12, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        TIni ini(nullptr);
        ini.LoadFromText((std::string("[detail]\n") + c.lines + "\n").c_str());
        TPrintSetupBand band;
        ASSERT_TRUE(ReadPrintSetupBand(ini, "detail", keep, band)) << c.lines;
        EXPECT_EQ(band.Color, c.color) << c.lines;
        EXPECT_EQ(band.Height, c.height) << c.lines;
        EXPECT_EQ(band.PageBreak, c.pageBreak) << c.lines;
        EXPECT_EQ(band.HasFrame, c.hasFrame) << c.lines;
        EXPECT_EQ(band.FrameTop, c.top) << c.lines;
        EXPECT_EQ(band.FrameBottom, c.bottom) << c.lines;
        EXPECT_EQ(band.FrameLeft, c.left) << c.lines;
        EXPECT_EQ(band.FrameRight, c.right) << c.lines;
        EXPECT_TRUE(band.Items.empty());
    }
    // Section lookup is case-sensitive. A miss returns false and creates no section: the count of
    // 2 is the ini's unnamed section plus [Detail].
    TIni ini(nullptr);
    ini.LoadFromText("[Detail]\nHeight=5\n");
    TPrintSetupBand band;
    EXPECT_FALSE(ReadPrintSetupBand(ini, "detail", keep, band)); // names are case-sensitive
    EXPECT_EQ(ini.Sections.GetCount(), 2);                       // the unnamed one and [Detail]: nothing added
}

// Item keys are matched only when the number is written with at least two digits, so Item1 and
// Item003 are not items while Item01 and Item100 are. Items are gathered in numeric order, and
// missing numbers are skipped. An empty value such as Item02 still counts as an item. Numbers
// above Items are left out, and an Items value of zero, below zero or not a number gives no items.
TEST(PrintSetupSections, ItemsAreTheNumberedKeysUpToItemsInOrder) {
    const char* file = "[header]\n"
                       "Item03=third\n"
                       "Item1=not an item name\n"
                       "Item01=first\n"
                       "Item003=not an item name either\n"
                       "Item100=hundredth\n"
                       "Item02=\n"
                       "Item2147483648=beyond int\n"
                       ";Item04=comment\n"
                       "Items=%s\n";
    const struct {
        const char* items;
        std::vector<std::string> expected;
    } cases[] = {
        {"2147483647", {"first", "", "third", "hundredth"}},
        {"3", {"first", "", "third"}},
        {"1", {"first"}},
        {"0", {}},
        {"-5", {}},
        {"lots", {}},
    };
    for (const auto& c : cases) {
        char text[512];
        // Puts this case's Items value in place of the %s.
        std::snprintf(text, sizeof text, file, c.items);
        TIni ini(nullptr);
        ini.LoadFromText(text);
        const std::string before = ini.SaveToString();
        TPrintSetupBand band;
        ASSERT_TRUE(ReadPrintSetupBand(ini, "header", 0, band));
        EXPECT_EQ(band.Items, c.expected) << c.items;
        // Reading must not add the keys it looked for.
        EXPECT_EQ(ini.SaveToString(), before) << "reading added keys";
    }
}

namespace {

// A trace with its cable and fibre identifiers, the program's texts and distance unit.
struct PrintSetupTemplate : ::testing::Test {
    // The trace path gives the FN field its file name, "span 4.sor". The constructor loads three
    // text arrays into one table and installs it, together with the unit, for the whole process.
    // It then builds a trace and sets its cable and fibre ids.
    PrintSetupTemplate() : ref("/data/site/span 4.sor") {
        table.LoadFromArray(kGeneralTexts, kGeneralTextCount);
        table.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
        table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
        SetStringTable(&table);
        SetProcessLenUnit(&unit);
        auto trace = TTraceBuilder().Segment(2000, 20).Fibre(2000, -10, 0.001).Build();
        ref.SorData->Assign(*trace);
        ref.SorData->GenParams->CID = "C-17";
        ref.SorData->GenParams->FID = "F3";
    }
    // Clears both process-wide pointers so that later tests never reach this fixture's destroyed
    // members.
    ~PrintSetupTemplate() override {
        SetStringTable(nullptr);
        SetProcessLenUnit(nullptr);
    }
    // Expands a template against the fixture's trace and its two rectangles.
    std::vector<std::string> Lines(const char* text) { return Strings(MemoTemplateLines(text, &ref, &V, &B)); }

    TStringResource table;
    TLenUnit unit;
    TRef ref;
    TRect V{0, -60000, 200000, 0}, B{0, -60000, 200000, 0};
};

} // namespace

// Commas separate tokens and start a new line, while a blank ends a token on the same line. A '*'
// before a field name puts the field's caption before its value. Quoted text is copied literally,
// commas included, and an unclosed quote runs to the end. Names that match no field, including
// lower-case "fn", print nothing. A trailing comma adds an empty last line, and an empty template
// gives one empty line.
TEST_F(PrintSetupTemplate, TemplatesMakeLinesOfFieldsAndLiterals) {
    // Captions come from the loaded string table; checking the CID caption first shows the
    // expected lines below are built from real texts.
    const std::string cid = std::string(ReportFieldCaption(rfCID).c_str());
    const std::string fid = std::string(ReportFieldCaption(rfFID).c_str());
    ASSERT_EQ(cid, "CID:");
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"FN, *CID", {"span 4.sor", cid + "C-17"}},
        {"\"Cable \"CID, *FID", {"Cable C-17", fid + "F3"}},
        {"\"a, b\"", {"a, b"}},
        {"\"open literal, CID", {"open literal, CID"}},
        {"CID FID", {"C-17F3"}}, // a blank ends a token without a new line
        {"CID,FID,", {"C-17", "F3", ""}},
        {"XYZ, fn, CID", {"", "", "C-17"}}, // tokens that name no field print nothing
        {"*, , CID", {"", "", "C-17"}},
        {"", {""}},
        {"\"\"", {""}},
        {"EV_EPL0", {std::string(ReportFieldValue(1100, &ref, nullptr, nullptr).c_str())}},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
    // A null template also yields one empty line.
    EXPECT_EQ(Strings(MemoTemplateLines(nullptr, &ref, &V, &B)), std::vector<std::string>{""});
    // Without a trace the captions stay and the values are empty.
    EXPECT_EQ(Strings(MemoTemplateLines("*CID, CID", nullptr, &V, &B)), (std::vector<std::string>{cid, ""}));
}
