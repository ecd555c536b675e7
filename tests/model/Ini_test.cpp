/*
 * Tests for the INI model TIni, its sections and keys: loading from files, buffers and text, how
 * raw lines become sections and keys, typed reads and writes, number parsing and formatting, and
 * saving through a temporary file. Most tests load text, then compare each section's keys through
 * Lines() and the saved form through SaveToString or the file's text. Two tests change
 * process-wide state, the numeric locale and the save fault hook set by SetIniSaveFault, and put
 * it back before they end so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Ini.h"
#include "support/TestData.h"

namespace fs = std::filesystem;

namespace {

// ASSERT_TRUE inside a void helper returns only from the helper, so a failed write does not stop
// the calling test, which then fails on its own checks.
void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

// The lines of a section as "name=value" or "name" (bare).
std::vector<std::string> Lines(const TIniSection* s) {
    // A key with a null Value prints as its name alone, which keeps a bare "q" apart from "e="
    // with an empty value.
    std::vector<std::string> out;
    for (int i = 0; i < s->Keys.GetCount(); ++i) {
        const TIniKey* k = s->Keys.GetItem(i);
        out.push_back(k->Value ? std::string(k->Name) + "=" + k->Value : std::string(k->Name));
    }
    return out;
}

std::vector<std::string> IniFolderFiles(const std::string& dir) {
    // Sorted so the comparison does not depend on directory order; the tests use it to show that
    // no temporary file was left next to the saved one.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(TIni, RepeatedSectionsAndKeysMergeAndCommentsStayInPlace) {
    std::string path = ScratchDir("ini-merge") + "/a.ini";
    // The first line comes before any header, so it lands in the unnamed section at index 0; the
    // second "[a]" merges into the first, and "k=2" replaces "k=1" in place.
    WriteText(path, "x=1\n[a]\nk=1\nk=2\n;c\n[b]\nq\n[a]\nm=3\n");
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    ASSERT_EQ(ini.Sections.GetCount(), 3);
    EXPECT_STREQ(ini.Sections.GetItem(0)->Name, "");
    EXPECT_EQ(Lines(ini.Sections.GetItem(0)), Strings({"x=1"}));
    EXPECT_EQ(Lines(ini.FindSection("a")), Strings({"k=2", ";c", "m=3"}));
    EXPECT_EQ(Lines(ini.FindSection("b")), Strings({"q"}));
    EXPECT_EQ(ini.FindSection("b")->Keys.GetItem(0)->Value, nullptr);

    ASSERT_EQ(ini.Save(), iniSaveOk);
    // The unnamed section is saved without a header, and every section, the unnamed one included,
    // is followed by an empty line.
    EXPECT_EQ(ReadFileText(path), "x=1\n\n[a]\nk=2\n;c\nm=3\n\n[b]\nq\n\n");
}

TEST(TIni, LineRules) {
    TIni ini(nullptr);
    // CR LF endings, a last line without a newline, a key made bare later, "k=" kept empty,
    // blanks that belong to names and values, comment lines that repeat, empty lines dropped.
    std::string text = "[s]\r\n"
                       "n=1\r\n"
                       "\r\n"
                       "b=1\n"
                       "e=\n"
                       "key = 5\n"
                       ";c=1\n"
                       ";c=1\n"
                       "#hash\n"
                       "b\n"
                       "cr=a\rb\r\r\n"
                       "last=12";
    // A TIni made with a null path can still load from memory and save to a string.
    ini.LoadFromBuffer(text.data(), text.size());
    TIniSection* s = ini.FindSection("s");
    ASSERT_NE(s, nullptr);
    // The later bare "b" replaces "b=1" at its old position, the empty "\r\n" line is dropped, and
    // trailing CRs are stripped while the CR inside "a\rb" stays.
    EXPECT_EQ(Lines(s), Strings({"n=1", "b", "e=", "key = 5", ";c=1", ";c=1", "#hash", "cr=a\rb", "last=12"}));
    EXPECT_EQ(s->ReadInteger("last", 0), 12);
    EXPECT_EQ(s->ReadInteger("n", 0), 1); // the CR is not part of the value
    // An empty value counts as absent for typed reads, so the default comes back (7 here, "def"
    // below).
    EXPECT_EQ(s->ReadInteger("e", 7), 7);
    EXPECT_STREQ(s->ReadString("e", "def"), "def");
    // Blanks are not trimmed: "key = 5" gives the name "key " and the value " 5", so a lookup of
    // "key" finds nothing.
    EXPECT_STREQ(s->FindKey("key ")->Value, " 5");
    EXPECT_EQ(s->FindKey("key"), nullptr);
    // The failed read appends a bare "key", which shows up last in the saved text.
    EXPECT_EQ(s->ReadInteger("key", 9), 9); // not found: added bare
    EXPECT_EQ(Lines(s).back(), "key");
    EXPECT_EQ(ini.SaveToString(), "[s]\nn=1\nb\ne=\nkey = 5\n;c=1\n;c=1\n#hash\ncr=a\rb\nlast=12\nkey\n\n");
}

TEST(TIni, HeaderNamesDropTheLastCharacter) {
    TIni ini(nullptr);
    // A header's name is the text after "[" minus its last character: "[sec]" gives "sec", "[x"
    // and "[" give "", and "[ab]]" gives "ab]".
    std::string text = "top=1\n[sec]\na=1\n[x\nb=2\n[\nc=3\n[ab]]\nd=4\n";
    ini.LoadFromBuffer(text.data(), text.size());
    // "[x" and "[" both name the unnamed section, so b=2 and c=3 join top=1 there.
    EXPECT_EQ(Lines(ini.FindSection("")), Strings({"top=1", "b=2", "c=3"})); // "[x" and "[" name ""
    EXPECT_EQ(Lines(ini.FindSection("ab]")), Strings({"d=4"}));
}

TEST(TIni, WrittenFilesReadBackToTheSameText) {
    // The saved text may differ from the input but must be a fixed point: loading it again and
    // saving gives the same text.
    const std::string odd[] = {
        std::string("[\rx\nk=1\n"),                 // a section named by a CR
        std::string("k\r=v\r\r\n\r\n\r\r"),         // CRs inside and at the end of lines
        std::string("a=1\0junk\r\n[s\0]\nb\n", 18), // zero bytes end their lines
        std::string("[]\nx=1\n[a]\n[]\ny=2\n"),     // "[]" is the unnamed section
        std::string("=v\n;=c\n#\n[=]\n"),
    };
    for (const std::string& text : odd) {
        TIni first(nullptr);
        first.LoadFromBuffer(text.data(), text.size());
        std::string saved = first.SaveToString();
        TIni second(nullptr);
        second.LoadFromBuffer(saved.data(), saved.size());
        EXPECT_EQ(second.SaveToString(), saved) << saved;
    }
}

TEST(TIni, LinesOfAnyLengthAreReadWhole) {
    std::string path = ScratchDir("ini-long") + "/long.ini";
    // A 100000-character value shows there is no line-length limit on reading or saving.
    std::string longPath = "/" + std::string(100000, 'p') + "/file.sor";
    std::string line300(300, 'v');
    WriteText(path, "[s]\nWorkDir=" + longPath + "\nk" + line300 + "\nnext=1\n");
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    TIniSection* s = ini.FindSection("s");
    EXPECT_EQ(s->Keys.GetCount(), 3);
    EXPECT_EQ(std::string(s->ReadString("WorkDir", "")), longPath);
    EXPECT_NE(s->FindKey(("k" + line300).c_str()), nullptr);
    EXPECT_EQ(s->ReadInteger("next", 0), 1);
    ASSERT_EQ(ini.Save(), 0);
    EXPECT_EQ(ReadFileText(path), "[s]\nWorkDir=" + longPath + "\nk" + line300 + "\nnext=1\n\n");
}

TEST(TIni, TypedReadsAddMissingKeysBare) {
    TIni ini(nullptr);
    EXPECT_EQ(ini.ReadInteger("s", "n", 7), 7);
    // Reading through TIni creates both the missing section and a bare key, so the defaults become
    // visible in the saved text.
    EXPECT_EQ(ini.SaveToString(), "[s]\nn\n\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "f", 0.5), 0.5);
    EXPECT_STREQ(ini.ReadString("t", "u", "dflt"), "dflt");
    EXPECT_EQ(ini.SaveToString(), "[s]\nn\nf\n\n[t]\nu\n\n");

    TIniSection* s = ini.GetSection("s");
    // With 0 as the third argument the missing key is not added, as the next line checks.
    EXPECT_EQ(s->ReadInteger("absent", 3, 0), 3);
    EXPECT_EQ(s->FindKey("absent"), nullptr);

    // Writes replace the value in place; new keys and sections go to the end.
    ini.WriteInteger("s", "n", -12);
    ini.WriteString("s", "new", "v");
    // A null value writes a bare key into a newly created section at the end.
    ini.WriteString("u", "k", nullptr);
    EXPECT_EQ(ini.SaveToString(), "[s]\nn=-12\nf\nnew=v\n\n[t]\nu\n\n[u]\nk\n\n");
}

TEST(TIni, NumbersFollowTheCLibraryForms) {
    // ReadInteger takes the leading integer and stops at the first other character ("0.25" and
    // "1e3" give 0 and 1), clamping out-of-range values to the int limits; ReadFloat reads the
    // whole floating form with its exponent; text with no number gives the default 99.
    struct Case {
        const char* value;
        int integer; // default 99
        double real; // default 99
    } cases[] = {
        {"12abc", 12, 12},
        {"  7", 7, 7},
        {"+3", 3, 3},
        {"-4", -4, -4},
        {"abc", 99, 99},
        {"", 99, 99},
        {"0.25", 0, 0.25},
        {"1.23457e+06", 1, 1234570.0},
        {"-60", -60, -60},
        {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483647 - 1, -99999999999.0},
        {"1e3", 1, 1000.0},
        {"\t-0.5x", 0, -0.5},
    };
    for (const Case& c : cases) {
        TIniKey key("k", c.value);
        EXPECT_EQ(key.ReadInteger(99), c.integer) << c.value;
        EXPECT_DOUBLE_EQ(key.ReadFloat(99), c.real) << c.value;
    }
    TIniKey bare("k");
    EXPECT_EQ(bare.Value, nullptr);
    EXPECT_EQ(bare.ReadInteger(5), 5);

    TIniKey f("f", nullptr);
    struct Written {
        double v;
        const char* text;
    } writes[] = {{0.1, "0.1"}, {0.25, "0.25"},  {1234567.0, "1.23457e+06"}, {-60.0, "-60"},
                  {6.0, "6"},   {1e-5, "1e-05"}, {123456.0, "123456"}};
    for (const Written& w : writes) {
        f.WriteFloat(w.v);
        EXPECT_STREQ(f.Value, w.text);
    }
    f.WriteInteger(-2147483647 - 1);
    EXPECT_STREQ(f.Value, "-2147483648");

    struct Fixed {
        double v;
        int decimals;
        const char* text;
    } fixed[] = {{29.6, 3, "29.600"},
                 {1.5, 3, "1.500"},
                 {-0.25, 1, "-0.2"},
                 {2.5, 0, "2"},
                 {1e20, 3, "100000000000000000000.000"}};
    for (const Fixed& x : fixed) EXPECT_EQ(IniFormatFixed(x.v, x.decimals), x.text) << x.v;
    // The 314 characters are the sign, the 309 integer digits of the largest double, the point and
    // three decimals.
    EXPECT_EQ(IniFormatFixed(-1.7976931348623157e308, 3).size(), 314u); // the largest double fits
}

TEST(TIni, NumbersIgnoreACommaLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The returned name is copied because the next setlocale call may overwrite the buffer it
    // points to.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not available";
    TIniKey f("f", "0.25");
    double read = f.ReadFloat(0);
    f.WriteFloat(1.5);
    std::string written = f.Value;
    // The locale is restored before the checks, so a failure cannot leave the comma locale in
    // force for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(read, 0.25);
    EXPECT_EQ(written, "1.5");
}

TEST(TIni, IntListsReadLikeScanf) {
    int v[5] = {0, 0, 0, 640, 480};
    // The count is the number of integers read; scanning stops at the first element that fails,
    // and the entries after it keep their old values (640 and 480 here).
    EXPECT_EQ(IniScanIntList("1, 10", v, 5), 2);
    EXPECT_EQ(std::vector<int>(v, v + 5), std::vector<int>({1, 10, 0, 640, 480}));
    int w[3] = {5, 5, 5};
    EXPECT_EQ(IniScanIntList("1 , 2, 3", w, 3), 1); // the comma must follow the number
    EXPECT_EQ(IniScanIntList("7,8,9", w, 3), 3);
    EXPECT_EQ(std::vector<int>(w, w + 3), std::vector<int>({7, 8, 9}));
    EXPECT_EQ(IniScanIntList(nullptr, w, 3), 0);
    EXPECT_EQ(IniScanIntList("x", w, 3), 0);
}

TEST(TIniSection, AddLineAddKeyFindAndCopy) {
    TIniSection s("sec");
    s.AddLine("a=1");
    s.AddLine(";note=x");
    s.AddKey("b", "2");
    s.AddKey(";note", "y"); // comment names never merge
    // AddLine with an existing name turns that key bare in place and returns it rather than adding
    // a second key.
    TIniKey* merged = s.AddLine("a");
    EXPECT_EQ(merged, s.Keys.GetItem(0));
    EXPECT_EQ(merged->Value, nullptr);
    s.AddKey("b", "3");
    int index = -1;
    // The optional index gives the key's position in Keys, 2 here.
    EXPECT_EQ(s.FindKey("b", &index), s.Keys.GetItem(2));
    EXPECT_EQ(index, 2);
    EXPECT_NE(s.FindKey(";note"), nullptr);
    TIniKey* built = s.GetKey("c=4"); // built as from a line
    EXPECT_STREQ(built->Name, "c");
    EXPECT_STREQ(built->Value, "4");
    EXPECT_EQ(Lines(&s), Strings({"a", ";note=x", "b=3", ";note=y", "c=4"}));

    // The copy has its own keys: changing "b" in the copy leaves the original's "3".
    TIniSection copy(s);
    EXPECT_STREQ(copy.Name, "sec");
    EXPECT_EQ(Lines(&copy), Lines(&s));
    copy.WriteString("b", "changed");
    EXPECT_STREQ(s.ReadString("b", ""), "3");
}

TEST(TIni, EmptySectionsAreLeftOutUnlessAsked) {
    TIni ini(nullptr);
    ini.GetSection("");
    ini.GetSection("empty");
    ini.WriteInteger("full", "k", 1);
    // GetSection creates sections with no keys, which are left out of the saved text; with
    // SaveEmptySections set, the empty unnamed section gives just its trailing empty line.
    EXPECT_EQ(ini.SaveToString(), "[full]\nk=1\n\n");
    ini.SaveEmptySections = 1;
    EXPECT_EQ(ini.SaveToString(), "\n[empty]\n\n[full]\nk=1\n\n");
}

TEST(TIni, SaveCutsValuesAtLineBreaks) {
    // A value with a line break could only come back as a line of its own.
    TIni ini(nullptr);
    // The value is cut at its first line break on save, so the "[colors]" text cannot come back as
    // a header of its own.
    ini.WriteString("p", "WorkDir", "/tmp/a\n[colors]\ncolor_00=1, 2, 3");
    ini.WriteString("p", "k", "v\r");
    EXPECT_EQ(ini.SaveToString(), "[p]\nWorkDir=/tmp/a\nk=v\n\n");
}

TEST(TIni, LoadFromTextAddsToTheObject) {
    TIni ini(nullptr);
    ini.WriteString("Old", "keep", "1");
    // The static and member forms both add to the object: the loaded "[Old]" lines join after the
    // existing keep=1, and CR LF, bare LF and a last line without a newline are all accepted.
    TIni::LoadFromText(&ini, "[Unit]\r\nID=X\r\n\r\nSN=7\r\n[Old]\r\nmore=2\nbare-lf=3\nlast");
    EXPECT_EQ(Lines(ini.FindSection("Unit")), Strings({"ID=X", "SN=7"}));
    EXPECT_EQ(Lines(ini.FindSection("Old")), Strings({"keep=1", "more=2", "bare-lf=3", "last"}));
    EXPECT_EQ(ini.Sections.GetItem(1)->Name, std::string("")); // the unnamed section, added when missing
    ini.LoadFromText("top=1\n");
    EXPECT_EQ(Lines(ini.FindSection("")), Strings({"top=1"}));
    // A null text is accepted; the test only needs the call to return.
    ini.LoadFromText(nullptr);
}

TEST(TIni, LoadReplacesSectionsOnlyWhenTheFileIsRead) {
    std::string dir = ScratchDir("ini-load");
    TIni ini((dir + "/missing.ini").c_str());
    ini.WriteInteger("s", "k", 1);
    // A failed Load returns 1, LoadError gives the errno, and the sections already held stay as
    // they were.
    EXPECT_EQ(ini.Load(), 1);
    EXPECT_EQ(ini.LoadError(), ENOENT);
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);
    EXPECT_EQ(ini.Load(dir.c_str()), 1); // a folder
    EXPECT_EQ(ini.LoadError(), EISDIR);

    std::string big = dir + "/big.ini";
    WriteText(big, "k=1\n");
    // Truncating past kMaxFileSize makes a sparse file just one byte too large, refused with
    // EFBIG.
    ASSERT_EQ(::truncate(big.c_str(), off_t(TIni::kMaxFileSize) + 1), 0);
    EXPECT_EQ(ini.Load(big.c_str()), 1);
    EXPECT_EQ(ini.LoadError(), EFBIG);
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);

    std::string nul = dir + "/nul.ini";
    WriteFileBytes(nul, {'k', '=', '1', 0, 'x', '\n', 'j', '=', '2', '\n'});
    // A zero byte ends its line, so "x" is dropped; a successful Load replaces all sections, which
    // removes "s".
    ASSERT_EQ(ini.Load(nul.c_str()), 0);
    EXPECT_EQ(ini.LoadError(), 0);
    EXPECT_EQ(Lines(ini.FindSection("")), Strings({"k=1", "j=2"}));
    EXPECT_EQ(ini.FindSection("s"), nullptr);
}

TEST(TIni, LoadForUpdateStartsEmptyOnlyForAMissingFile) {
    std::string dir = ScratchDir("ini-update");
    TIni fresh((dir + "/new.ini").c_str());
    fresh.WriteInteger("junk", "k", 1);
    // A missing file counts as success and leaves the object empty, dropping what was written
    // before; a folder fails.
    EXPECT_EQ(fresh.LoadForUpdate(), iniSaveOk);
    EXPECT_EQ(fresh.Sections.GetCount(), 0);

    TIni folder(dir.c_str());
    EXPECT_EQ(folder.LoadForUpdate(), iniSaveFailed);
}

TEST(TIni, SaveWritesThroughATemporaryFile) {
    std::string dir = ScratchDir("ini-save");
    std::string path = dir + "/Vantrel.ini";
    TIni ini(path.c_str());
    ini.WriteInteger("common", "loglevel", 1);
    ASSERT_EQ(ini.Save(), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), "[common]\nloglevel=1\n\n");

    // A read-only file is written like one whose read-only attribute was cleared.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ini.WriteInteger("common", "loglevel", 2);
    ASSERT_EQ(ini.Save(), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), "[common]\nloglevel=2\n\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(IniFolderFiles(dir), Strings({"Vantrel.ini"}));

    // A link keeps pointing at the file it names.
    std::string link = dir + "/link.ini";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ini.WriteInteger("common", "loglevel", 3);
    // Saving through the link updates the file it names and leaves the link in place.
    ASSERT_EQ(ini.Save(link.c_str()), iniSaveOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileText(path), "[common]\nloglevel=3\n\n");
}

namespace {
int g_iniFailErrno = 0;
std::string g_iniFailStep;
// The save calls the hook at each step; returning a nonzero errno for the named step makes that
// step fail with it.
int IniFailStep(const char* step, const char*) { return g_iniFailStep == step ? g_iniFailErrno : 0; }
} // namespace

TEST(TIni, SaveFailuresKeepTheOldFileAndReportTheirCode) {
    std::string dir = ScratchDir("ini-fail");
    std::string path = dir + "/ref_user.ini";
    WriteText(path, "[colors]\ncolor_00=1, 2, 3\n");
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    ini.WriteString("colors", "color_00", "9, 9, 9");
    struct Case {
        const char* step;
        int err;
        int code;
    } cases[] = {
        // A read-only file system is no missing permission: a failure with its own cause.
        {"create", EACCES, 4}, {"create", EPERM, 4},  {"create", EROFS, 1}, {"create", ENOSPC, 1}, {"write", ENOSPC, 1},
        {"write", EIO, 1},     {"rename", EACCES, 4}, {"rename", EPERM, 4}, {"rename", EROFS, 1},  {"rename", EXDEV, 1},
    };
    SetIniSaveFault(IniFailStep);
    for (const Case& c : cases) {
        g_iniFailStep = c.step;
        g_iniFailErrno = c.err;
        EXPECT_EQ(ini.Save(), c.code) << c.step << " " << std::strerror(c.err);
        EXPECT_EQ(LastIniSaveError(), c.err);
        EXPECT_EQ(ReadFileText(path), "[colors]\ncolor_00=1, 2, 3\n");
        EXPECT_EQ(IniFolderFiles(dir), Strings({"ref_user.ini"})) << c.step;
    }
    // The hook is cleared so the last save, and later tests, write for real.
    SetIniSaveFault(nullptr);
    EXPECT_EQ(ini.Save(), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), "[colors]\ncolor_00=9, 9, 9\n\n");
}

TEST(TIni, SaveWhereNothingCanBeWritten) {
    std::string dir = ScratchDir("ini-nowhere");
    WriteText(dir + "/file", "x");
    TIni ini(nullptr);
    ini.WriteInteger("s", "k", 1);
    EXPECT_EQ(ini.Save((dir + "/file/a.ini").c_str()), iniSaveFailed); // its folder is a file
    EXPECT_EQ(ini.Save(dir.c_str()), iniSaveFailed);                   // a folder
    EXPECT_EQ(ini.Save(""), iniSaveFailed);
    // A file system that refuses new files even to root: for want of permission, or (mounted
    // read-only) as a failure with that cause.
    if (fs::is_directory("/sys") && ::access("/sys", W_OK) != 0) {
        const int result = ini.Save("/sys/vantrel.ini");
        EXPECT_EQ(result, LastIniSaveError() == EROFS ? iniSaveFailed : iniSaveDenied);
    }
    EXPECT_EQ(IniFolderFiles(dir), Strings({"file"}));
}
