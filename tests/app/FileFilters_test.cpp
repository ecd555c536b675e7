/*
 * Tests how the open and save dialog filters are built from the format module table and the
 * language table in force. It also tests the helpers that map a save filter line to its extension
 * and SOR revision, replace a file's extension, split a filter into pairs, and write a trace's
 * preview text. TTable writes an ini with the given section into a scratch folder and has
 * TModuleFiles read it. TLanguage installs a string table for its lifetime. A filter is a series
 * of "description|pattern" fields joined by '|', and the SOR entries always come first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/StringResource.h"
#include "app/dialogs/FileFilters.h"
#include "host/modules/ModuleFiles.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

// A trace file holder whose format table comes from the given section "ext".
struct TTable {
    // With ext left empty the file has no format section, which is the case WithoutFormatModules
    // relies on.
    explicit TTable(const std::string& name, const std::string& ext = "") : files(nullptr) {
        std::string ini = ScratchDir(name) + "/Vantrel.ini";
        EXPECT_TRUE(WriteFileText(ini, "[common]\nloglevel=0\n" + ext));
        files.ReadFormatTable(ini);
    }
    TModuleFiles files;
};

// In each act_ line the first number is the read command and the second the write command, with -1
// for none: dat can only be opened and wo can only be saved. Only trc names a text id (4110).
const char kThreeModules[] = "[ext]\n"
                             "count=3\n"
                             "act_01=trc.so|5| 6\n"
                             "ext_01=trc|TRC traces|4110\n"
                             "act_02=dat.so|7| -1\n"
                             "ext_02=dat|Read-only data\n"
                             "act_03=wo.so|-1| 9\n"
                             "ext_03=wo|Write-only\n";

// The language table with the built-in texts; a file name makes it count as a language file.
struct TLanguage {
    explicit TLanguage(const char* fileName = "") {
        LoadLanguage(table, "", "", nullptr);
        table.FileName = fileName;
        SetStringTable(&table);
    }
    // Clearing the global pointer here keeps later tests from reading a destroyed table.
    ~TLanguage() { SetStringTable(nullptr); }
    TStringResource table;
};

// Splits on '\n' and keeps empty pieces: "a\nb" gives {"a","b"}, "a\n" gives {"a",""}, and ""
// gives one empty line, because the loop runs while start <= size.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST(FileFilters, WithoutFormatModules) {
    TLanguage language;
    TTable table("filters-none");
    EXPECT_EQ(OpenDialogFilter(&table.files, &language.table), "Bellcore files (.SOR)|*.sor|All files|*.*");
    EXPECT_EQ(SaveDialogFilter(&table.files, &language.table),
              "Bellcore rev. 2.0 (.SOR)|*.sor|Bellcore rev. 1.1 (.SOR)|*.sor|Bellcore rev. 1.0 (.SOR)|*.sor");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(SaveFilterExtension(&table.files, i), "sor");
    EXPECT_EQ(SaveFilterExtension(&table.files, 4), "");
    EXPECT_EQ(SaveFilterExtension(&table.files, 0), "");
    // No table at all: the same two filters.
    EXPECT_EQ(OpenDialogFilter(nullptr, &language.table), "Bellcore files (.SOR)|*.sor|All files|*.*");
    EXPECT_EQ(SaveFilterExtension(nullptr, 2), "sor");
}

TEST(FileFilters, FormatModulesByTheirCommands) {
    TLanguage language;
    TTable table("filters-modules", kThreeModules);
    // A module that only reads is listed for opening, one that only writes for saving.
    EXPECT_EQ(OpenDialogFilter(&table.files, &language.table),
              "Bellcore files (.SOR)|*.sor|TRC traces|*.trc|Read-only data|*.dat|All files|*.*");
    const std::string save = SaveDialogFilter(&table.files, &language.table);
    EXPECT_EQ(save, "Bellcore rev. 2.0 (.SOR)|*.sor|Bellcore rev. 1.1 (.SOR)|*.sor|Bellcore rev. 1.0 (.SOR)|*.sor"
                    "|TRC traces|*.trc|Write-only|*.wo");
    // Three SOR pairs plus trc and wo make five; dat is left out because it cannot write.
    EXPECT_EQ(SplitFilter(save).size(), 5u);
    EXPECT_EQ(SaveFilterExtension(&table.files, 4), "trc");
    EXPECT_EQ(SaveFilterExtension(&table.files, 5), "wo");
    EXPECT_EQ(SaveFilterExtension(&table.files, 6), "");
}

TEST(FileFilters, DescriptionsFromTheLanguageFileInForce) {
    // Ids 10001 and 10000 replace the Bellcore and All files descriptions, while " (.SOR)" is
    // still appended to the first.
    TLanguage language("de.lng");
    language.table.Set(4110, "TRC-Kurven");
    language.table.Set(10001, "Bellcore-Dateien");
    language.table.Set(10000, "Alle Dateien");
    TTable table("filters-language", kThreeModules);
    // Modules take the text of their id, or nothing without one.
    EXPECT_EQ(OpenDialogFilter(&table.files, &language.table),
              "Bellcore-Dateien (.SOR)|*.sor|TRC-Kurven|*.trc||*.dat|Alle Dateien|*.*");
}

TEST(FileFilters, SaveFilterLinesAndRevisions) {
    EXPECT_EQ(SaveFilterRevision(1), 200);
    EXPECT_EQ(SaveFilterRevision(2), 110);
    EXPECT_EQ(SaveFilterRevision(3), 100);
    EXPECT_EQ(SaveFilterRevision(4), 0);
    EXPECT_EQ(SaveFilterRevision(0), 0);

    const struct {
        const char* name;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/t/meas.txt", "sor", "/t/meas.sor"},   {"/t/meas", "sor", "/t/meas.sor"},
        {"/t/meas.SOR", "sor", "/t/meas.sor"},   {"/t/a.b/meas", "trc", "/t/a.b/meas.trc"},
        {"/t/meas.x.y", "sor", "/t/meas.x.sor"}, {"meas", "wo", "meas.wo"},
    };
    // Only a dot in the file name itself counts. "a.b/meas" gets the extension appended,
    // "meas.x.y" loses only ".y", and an uppercase ".SOR" is replaced by the given text.
    for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.name, c.ext), c.result) << c.name;

    // Fields pair up as description and pattern, and a pattern may hold several globs joined by
    // ';'.
    const auto pairs = SplitFilter("A|*.a;*.b|B|*.*");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("A"), std::string("*.a;*.b")));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("B"), std::string("*.*")));
    EXPECT_TRUE(SplitFilter("").empty());
}

TEST(FileFilters, PreviewDescriptionOfATrace) {
    TLanguage language;
    TLenUnit unit;
    unit.LoadNames(&language.table);
    TSorData trace;
    sorfix::MakeTrace(trace, 2000, false);
    trace.SupParams->OTDR = "";

    // The eight lines are the date, the device line, index and wavelength, Lmax and dL, L1, L2,
    // averages or time, and pulse.
    std::vector<std::string> lines = Lines(PreviewDescription(trace, unit));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], trace.FxdParams->GetDateTimeText().c_str());
    // Without a mainframe serial the module serial follows the numero sign.
    EXPECT_EQ(lines[1], "R-1 \xB9"
                        "0002");
    EXPECT_EQ(lines[2], "n=1.46800 \t SM-1550");
    EXPECT_EQ(lines[3].rfind("Lmax=", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" km \t dL="), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(" m"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "L1=0.0000 km");
    EXPECT_EQ(lines[5].rfind("L2=", 0), 0u);
    EXPECT_EQ(lines[6], "Nav=30"); // NAV 3000 at the vendor's averages scale of 100
    EXPECT_EQ(lines[7], "Tp=1000 ns");

    trace.SupParams->OTDR = "77";
    trace.FxdParams->AT = 125;
    trace.QZVParams->SetFast(1);
    lines = Lines(PreviewDescription(trace, unit));
    EXPECT_EQ(lines[1], "R-1 \xB9"
                        "77");
    // AT 125 shows as 12.5 and AT 905 as 01:30, so both modes read AT in tenths of a second. The
    // time mode writes 90.5 as minutes and seconds and drops the fraction.
    EXPECT_EQ(lines[6], "Time=12.5");
    trace.QZVParams->SetFast(0);
    trace.QZVParams->SetTime(1);
    trace.FxdParams->AT = 905;
    EXPECT_EQ(Lines(PreviewDescription(trace, unit))[6], "Time=01:30");

    // Lmax in the unit in force: metres.
    unit.SetType(luM);
    lines = Lines(PreviewDescription(trace, unit));
    EXPECT_NE(lines[3].find(" m \t dL="), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "L1=0 m");
}

TEST(FileFilters, PreviewDescriptionOfASampleTrace) {
    VANTREL_REQUIRE_SAMPLES();
    TLanguage language;
    TLenUnit unit;
    unit.LoadNames(&language.table);
    TSorData trace;
    TSorFile file((SampleTraceDir() + "/demo_ab.sor").c_str(), "rb");
    trace.Read(&file);
    ASSERT_EQ(file.status, 0);
    std::vector<std::string> lines = Lines(PreviewDescription(trace, unit));
    ASSERT_EQ(lines.size(), 8u);
    // The independent reader's values: index 1.471100, 1310 nm, 30 averages, 1000 ns; range
    // 59.995 km, resolution 5.095 m.
    EXPECT_EQ(lines[2], "n=1.47110 \t SM-1310");
    // Lmax 59.995 km is written with no decimals as 60, and dL 5.095 m with one decimal as 5.1.
    EXPECT_EQ(lines[3], "Lmax=60 km \t dL=5.1 m");
    EXPECT_EQ(lines[6], "Nav=30");
    EXPECT_EQ(lines[7], "Tp=1000 ns");
    EXPECT_NE(lines[0].find("1998"), std::string::npos) << lines[0];
}
