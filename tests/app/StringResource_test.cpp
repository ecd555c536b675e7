/*
 * Tests the table that maps numeric ids to interface texts: the built-in English tables, language
 * files that override texts id by id, the checks that protect the format strings callers rely on,
 * and the log lines written on failure. TEnglish loads the built-in texts the way the program does
 * at start. LoadLanguage then reads name plus ".lng" from a folder, and any id the file lacks
 * keeps its English text. SetStringTable installs one table for the whole process for
 * DialogTextUtf8, so each test that installs one sets it back to nullptr afterwards. TLenUnit
 * names and CharsetFromCodePage are checked against the same tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "app/base/DialogTexts.h"
#include "app/base/StringResource.h"
#include "model/BlockTestUtil.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "support/TestData.h"

namespace {

// The text is copied out through c_str, so the check compares content, and an unknown id compares
// as an empty string instead of failing.
std::string Text(TStringResource& t, int id) { return t.Get(id).c_str(); }

// A table loaded with the built-in English texts, as the program starts.
struct TEnglish {
    TStringResource table;
    // An empty language name and a folder that does not exist load only the built-in tables; no
    // file is read, as the empty FileName in the first test shows.
    TEnglish() { LoadLanguage(table, "", "/nowhere/", nullptr); }
};

} // namespace

TEST(TStringResource, BuiltInTablesGiveEveryTextItsEnglishText) {
    // The counts include each table's last record: the general and menu tables end with id 0,
    // while the trace information table ends with a real text, id 20304.
    EXPECT_EQ(kGeneralTextCount, 136);
    EXPECT_EQ(kMenuDialogTextCount, 267);
    EXPECT_EQ(kTraceInfoTextCount, 30);
    EXPECT_EQ(kGeneralTexts[kGeneralTextCount - 1].id, 0);
    EXPECT_EQ(kMenuDialogTexts[kMenuDialogTextCount - 1].id, 0);
    EXPECT_EQ(kTraceInfoTexts[kTraceInfoTextCount - 1].id, 20304);

    // The log output is captured so the test can check that no lookup below reports a miss, and
    // that a lookup of an unknown id does.
    LogCapture capture("strings-builtin");
    TEnglish en;
    // 136 + 267 + 30 - 1 = 432 entries, because the two id-0 records become one.
    EXPECT_EQ(en.table.GetCount(), 136 + 267 + 30 - 1); // the two closing records share id 0
    EXPECT_EQ(en.table.GetCharset(), "1251");
    EXPECT_EQ(en.table.GetFontName(), "MS Sans Serif");
    EXPECT_EQ(en.table.FileName, "");
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {1000, "&OK"},
        {2520, "meas%02d.sor"},
        {3502, "\nData not saved. Save?"},
        {3201, "Can't initialize this communication port.\nMay be in use by other application."},
        {28103, "Use extended \"Save As...\" dialog"},
        {28500, "Start && Exit"},
        {4900, "&Help"},
        {6003, "Save batch report to RTF "},
        {25014, "Trace background"},
        {31007, "Refractive index"},
        {20000, "Information - [%s]"},
        {20304, "Backscatter Coefficient:"},
        {5, ""},
        {0, ""},
    };
    // Ids 5 and 0 both read as empty, yet the log check that follows shows neither was reported as
    // not found.
    for (const Case& c : cases) EXPECT_EQ(Text(en.table, c.id), c.text) << c.id;
    EXPECT_TRUE(en.table.Has(0));
    EXPECT_EQ(capture.Text().find("not found"), std::string::npos);

    // An unknown id gives an empty text and one log line naming it, with a tab after the "R E"
    // prefix.
    EXPECT_EQ(Text(en.table, 99999), "");
    EXPECT_NE(capture.Text().find("R E\t string resource not found, ID= 99999\n"), std::string::npos);
}

TEST(TStringResource, LanguageFilesOverrideIdById) {
    std::string dir = ScratchDir("strings-lng") + "/";
    // Keys are read by their leading digits, so 0020 is 20 and 12abc is 12. -1 defines nothing,
    // while -7 is kept. A line with no '=' defines its id with an empty text, and a key with no
    // digits defines nothing. A later key replaces an earlier one, and the [Menu] line does not
    // keep its keys apart.
    ASSERT_TRUE(WriteFileText(dir + "de.lng", "version=2.1\r\n"
                                              "charset=1252\r\n"
                                              "fontname=Arial\r\n"
                                              "1000=&Ja\r\n"
                                              "[Menu]\r\n"
                                              "4100=&Datei\\nmit Umbruch\r\n"
                                              "0020=zwanzig\r\n"
                                              "12abc=zwoelf\r\n"
                                              "-1=ignored\r\n"
                                              "-7=minus seven\r\n"
                                              "777\r\n"
                                              "name=not a number\r\n"
                                              ";1001=a comment\r\n"
                                              "4100=&Datei\r\n"
                                              "99999999999=out of range\r\n"));
    TStringResource table;
    // A return of 0 means the file was read; FileName then holds the full path that was read.
    ASSERT_EQ(LoadLanguage(table, "de", dir, nullptr), 0);
    EXPECT_EQ(table.FileName, (dir + "de.lng").c_str());
    EXPECT_EQ(table.GetVersion(), "2.1");
    EXPECT_EQ(table.GetCharset(), "1252");
    EXPECT_EQ(table.GetFontName(), "Arial");
    EXPECT_EQ(Text(table, 1000), "&Ja");
    EXPECT_EQ(Text(table, 1001), "&Cancel"); // comment lines define nothing
    EXPECT_EQ(Text(table, 4100), "&Datei");  // the later key wins
    EXPECT_EQ(Text(table, 20), "zwanzig");
    EXPECT_EQ(Text(table, 12), "zwoelf");
    EXPECT_FALSE(table.Has(-1));
    EXPECT_EQ(Text(table, -7), "minus seven");
    EXPECT_TRUE(table.Has(777));
    EXPECT_EQ(Text(table, 777), "");
    EXPECT_EQ(Text(table, 2001), "km"); // ids the file lacks keep their English text

    // Backslash-n becomes a blank and a line feed, the text keeping its length.
    table.Set(5, "one\\ntwo");
    // Both strings are eight bytes long: the two characters backslash and n become a blank and a
    // line feed.
    EXPECT_EQ(Text(table, 5), "one \ntwo");
}

// The program's further messages have ids of their own, which no built-in table uses: English
// as built in, translated by a language file like every other text.
TEST(TStringResource, ProgramMessagesFollowTheLanguage) {
    // A fresh English table for each id shows that no built-in table holds it. DialogTextUtf8
    // gives the same English text whether that table is installed or none is.
    for (int i = 0; i < kProgramTextCount; ++i) {
        const int id = kProgramTexts[i].id;
        TEnglish english;
        EXPECT_FALSE(english.table.Has(id)) << id;
        SetStringTable(&english.table);
        EXPECT_EQ(DialogTextUtf8(id), kProgramTexts[i].text) << id;
        SetStringTable(nullptr);
        EXPECT_EQ(DialogTextUtf8(id), kProgramTexts[i].text) << id;
    }
    std::string dir = ScratchDir("strings-program") + "/";
    // Only id 3702 is given; with the table installed, that program message comes from the file.
    ASSERT_TRUE(WriteFileText(dir + "de.lng", "3702=Den TCP-Port als Zahl von 1 bis 65535 angeben.\r\n"));
    TStringResource table;
    ASSERT_EQ(LoadLanguage(table, "de", dir, nullptr), 0);
    SetStringTable(&table);
    EXPECT_EQ(DialogTextUtf8(3702), "Den TCP-Port als Zahl von 1 bis 65535 angeben.");
    // Clearing the process-wide table keeps later code from reading this local table after it is
    // destroyed.
    SetStringTable(nullptr);
}

TEST(TStringResource, TheUnnamedSectionSetsTheLanguageOnlyWhenItHoldsLines) {
    TStringResource table;
    table.Version = "v";
    table.Charset = "204";
    table.FontName = "Font";
    TIni noHead(nullptr);
    // There are no lines before the first section, so version, charset and font keep the values
    // set above.
    std::string text = "[s]\n1000=x\n";
    noHead.LoadFromBuffer(text.data(), text.size());
    table.LoadFromIni(&noHead);
    EXPECT_EQ(table.GetVersion(), "v");
    EXPECT_EQ(table.GetCharset(), "204");
    EXPECT_EQ(table.GetFontName(), "Font");
    EXPECT_EQ(Text(table, 1000), "x");

    TIni head(nullptr);
    // A line before any section makes that unnamed section the header. Version is read from it,
    // and charset and font, which are absent, go back to 1251 and MS Sans Serif instead of keeping
    // 204 and Font.
    text = "version=3\n1001=y\n";
    head.LoadFromBuffer(text.data(), text.size());
    table.LoadFromIni(&head);
    EXPECT_EQ(table.GetVersion(), "3");
    EXPECT_EQ(table.GetCharset(), "1251");
    EXPECT_EQ(table.GetFontName(), "MS Sans Serif");
    // A null ini loads nothing and returns 0.
    EXPECT_EQ(table.LoadFromIni(nullptr), 0);
}

TEST(TStringResource, TextsKeepTheirCodePage) {
    std::string dir = ScratchDir("strings-cp") + "/";
    ASSERT_TRUE(WriteFileText(dir + "ru.lng", "charset=1251\n1000=\xCE\xCA\n2005=\xEC\xE8\xEB\xFC\n"));
    TStringResource table;
    ASSERT_EQ(LoadLanguage(table, "ru", dir, nullptr), 0);
    EXPECT_EQ(Text(table, 1000), "\xCE\xCA");
    // The bytes are stored as they are; GetWide converts them with the table's code page, one wide
    // character per byte here.
    TwString wide = table.GetWide(1000);
    ASSERT_EQ(wide.Length(), 2);
    EXPECT_EQ(wide.c_str()[0], u'\u041E');
    EXPECT_EQ(wide.c_str()[1], u'\u041A');

    TLenUnit unit;
    unit.SetType(luMi);
    EXPECT_STREQ(unit.GetName(), "ml");
    // With this table loaded, the unit's name for luMi comes from id 2005, replacing its own
    // default name, ml.
    unit.LoadNames(&table);
    EXPECT_STREQ(unit.GetName(), "\xEC\xE8\xEB\xFC");
}

TEST(TLenUnit, NamesFromTheBuiltInEnglishTexts) {
    TEnglish en;
    TLenUnit unit;
    unit.SetType(luMi);
    EXPECT_STREQ(unit.GetName(), "ml");
    unit.LoadNames(&en.table);
    // The built-in English text gives mi, which differs from the ml of a unit that has loaded no
    // names.
    EXPECT_STREQ(unit.GetName(), "mi");
    char buf[32];
    // 652 gives SM and 651 gives MM, each followed by a dash and the wavelength.
    unit.FormatFiberType(buf, sizeof buf, 652, 1310);
    EXPECT_STREQ(buf, "SM-1310");
    unit.FormatFiberType(buf, sizeof buf, 651, 850);
    EXPECT_STREQ(buf, "MM-850");
}

TEST(TStringResource, FormatTextsNeedTheConversionsOfTheirCallers) {
    struct Sig {
        const char* format;
        const char* signature;
    } sigs[] = {
        {"meas%02d.sor", "d"},
        {"100%% done %s", "s"},
        {"%-5.2f|%x|%c", "fdd"},
        {"%*d", "?"},
        {"%1$s", "?"},
        {"%n", "?"},
        {"%ld", "?"},
        {"%p", "?"},
        {"end %", "?"},
        {"plain", ""},
        {"%%", ""},
    };
    // Each conversion becomes one letter: d for integer conversions, %x and %c included; f for
    // floating ones; s for strings. %% gives nothing. A star width, a positional argument, %n, a
    // length modifier, %p or a lone trailing % turns the whole signature into '?'.
    for (const Sig& s : sigs) EXPECT_EQ(FormatSignature(s.format), s.signature) << s.format;

    struct Case {
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {2520, "mess%03d.sor", true},       {2520, "meas%s.sor", false},    {2520, "meas.sor", false},
        {2520, "m%02d%02d.sor", false},     {2520, nullptr, false},         {3202, "Fehler %d.", true},
        {3601, "%s #%s (%s #%s) ok", true}, {3601, "%s #%s (%s) ok", true}, {3601, "%s %s", false},
        {3603, "%s #%s (%s #%s)", false},   {3604, "%s/%s/%s", true},       {27000, "Tabelle - [%s]", true},
        {27000, "Tabelle - [%d]", false},   {20000, "Info", false},         {1000, "%s%n anything", true},
    };
    // A null text is refused. For 2520, an integer conversion with another width passes, while a
    // string, no conversion or two integers fail. Id 1000 accepts even a text containing %n, and
    // id 20000 refuses a text with no conversion.
    for (const Case& c : cases)
        EXPECT_EQ(FormatTextAccepted(c.id, c.text), c.accepted) << c.id << " " << (c.text ? c.text : "(null)");

    // A language file cannot swap the trace name pattern for one that would crash the
    // formatting; the built-in text stays.
    TEnglish en;
    TIni ini(nullptr);
    // Only the 27000 text passes. 2520 has two string conversions and 3202 has %n, so both keep
    // their English texts.
    std::string text = "2520=meas%s%s.sor\n27000=Tabelle - [%s]\n3202=%n\n";
    ini.LoadFromBuffer(text.data(), text.size());
    en.table.LoadFromIni(&ini);
    EXPECT_EQ(Text(en.table, 2520), "meas%02d.sor");
    EXPECT_EQ(Text(en.table, 27000), "Tabelle - [%s]");
    EXPECT_EQ(Text(en.table, 3202), "Can't initialize hardware.\nError code: %d.");
}

TEST(TStringResource, FailedLanguageLoadsKeepEnglish) {
    std::string dir = ScratchDir("strings-fail") + "/";
    LogCapture capture("strings-fail-log");
    TStringResource table;
    table.Charset = "204";
    TString failed;
    // A missing file returns -1, reports the full path through failed, leaves FileName empty and
    // the texts English, and writes the two log lines checked below.
    EXPECT_EQ(LoadLanguage(table, "de", dir, &failed), -1);
    EXPECT_EQ(failed, (dir + "de.lng").c_str());
    EXPECT_EQ(table.FileName, "");
    EXPECT_EQ(table.GetCharset(), "204"); // charset and font keep their previous values
    EXPECT_EQ(Text(table, 4100), "&File");
    std::string log = capture.Text();
    EXPECT_NE(log.find("R E\t error reading string resources file: " + dir + "de.lng\n"), std::string::npos);
    EXPECT_NE(log.find("R E\t Error loading resource file: " + dir + "de.lng\n"), std::string::npos);

    // A file too large to be a language file is refused like a missing one.
    ASSERT_TRUE(WriteFileText(dir + "big.lng", "1000=x\n"));
    // The file is extended to one byte past TIni::kMaxFileSize, so its size alone makes the load
    // fail, and 1000 keeps &OK.
    ASSERT_EQ(::truncate((dir + "big.lng").c_str(), off_t(TIni::kMaxFileSize) + 1), 0);
    EXPECT_EQ(LoadLanguage(table, "big", dir, &failed), -1);
    EXPECT_EQ(Text(table, 1000), "&OK");

    // A linked table reads nothing and reports nothing.
    EXPECT_EQ(LoadLanguage(table, "!EN", dir, &failed), 0);
    // A name starting with '!' returns 0 without reading any file, and FileName becomes the name
    // without the '!'.
    EXPECT_EQ(table.FileName, "EN");
    std::vector<TString> names;
    ListResourceNames(names, nullptr, "RESLANG");
    EXPECT_TRUE(names.empty());
}

TEST(TStringResource, AnAbsoluteLanguageNameIsTakenAsItStands) {
    // A name that is an absolute path is looked for there, not below the program's folder; the
    // extension of the language files follows it as it follows any name.
    const std::string dir = ScratchDir("strings-absolute-exe") + "/";
    const std::string elsewhere = ScratchDir("strings-absolute-other") + "/";
    ASSERT_TRUE(WriteFileText(elsewhere + "fr.lng", "1000=D'accord\n"));
    LogCapture capture("strings-absolute-log");
    TStringResource table;
    TString failed;
    // An absolute name is used as its own path, with ".lng" appended; dir plays no part.
    ASSERT_EQ(LoadLanguage(table, (elsewhere + "fr").c_str(), dir, &failed), 0);
    EXPECT_EQ(Text(table, 1000), "D'accord");
    EXPECT_EQ(table.FileName, (elsewhere + "fr.lng").c_str());

    EXPECT_EQ(LoadLanguage(table, "/nonexistent/none.lng", dir, &failed), -1);
    // ".lng" is appended even to a name that already ends in it, giving none.lng.lng.
    EXPECT_EQ(failed, "/nonexistent/none.lng.lng");
    // The failed load also takes 1000 back from the text read from fr.lng to its English text.
    EXPECT_EQ(Text(table, 1000), "&OK");
    EXPECT_NE(capture.Text().find("R E\t Error loading resource file: /nonexistent/none.lng.lng\n"), std::string::npos)
        << capture.Text();
}

TEST(TStringResource, ClearKeepsTheLanguageMembers) {
    TEnglish en;
    // Clear removes every id but keeps charset and font as loaded.
    en.table.Clear();
    EXPECT_EQ(en.table.GetCount(), 0);
    EXPECT_EQ(en.table.GetCharset(), "1251");
    EXPECT_EQ(en.table.GetFontName(), "MS Sans Serif");
}

TEST(CharsetFromCodePage, NamesAndNumbers) {
    struct Case {
        const char* name;
        int charset;
    } cases[] = {{" 1251 ", 204}, {"1251", 204}, {"2312", 134}, {"238", 238}, {"0", 0},   {"255", 255}, {"256", 1},
                 {"300", 1},      {"", 1},       {"abc", 1},    {"-1", 1},    {"12x", 1}, {nullptr, 1}};
    // Blanks are trimmed. 1251 maps to 204 and 2312 to 134, and a number from 0 to 255 passes
    // through unchanged. Numbers above 255, empty, non-numeric or negative names, trailing letters
    // and null all give 1.
    for (const Case& c : cases) EXPECT_EQ(CharsetFromCodePage(c.name), c.charset) << (c.name ? c.name : "(null)");
}
