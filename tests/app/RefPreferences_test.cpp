/*
 * Checks how TRefPreferences and TRefColors read and write their sections of an ini file. A
 * missing file keeps the constructor defaults, while an empty section gives per-key missing-key
 * values, which can differ from them. Unparsable values fall back key by key. Save rewrites its
 * keys in place and keeps other sections, foreign keys and comments, and a file it cannot read is
 * left untouched. Each test uses its own scratch folder and compares file text byte for byte, so
 * the key order and spacing Save emits are part of what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/base/RefPreferences.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// Copies n entries of a fixed array field such as WPS, EPS or TAVO_WPS into a vector, so a whole
// array compares in one EXPECT_EQ.
std::vector<int> Ints(const int32_t* v, int n) { return std::vector<int>(v, v + n); }

// The exact text Save writes for a new file from the preferences set in the Save test. It has one
// key per line in table order, arrays as comma-and-space lists, empty strings written as bare
// keys, and a blank line closing the section.
const char kAllKeys[] = "[preferences]\n"
                        "DistanceUnit=kf\n"
                        "FileAutonumbering=1\n"
                        "SaveAsEx=0\n"
                        "SaveAsExNewOnly=1\n"
                        "PrintColor=1\n"
                        "PrintEx=0\n"
                        "DoAuto=1\n"
                        "DoFilter=1\n"
                        "DoAutoZoom=1\n"
                        "MaximizeNew=1\n"
                        "CopyDescript=0\n"
                        "ShowGrid=1\n"
                        "ShowEventBar=0\n"
                        "ShowEventInfo=1\n"
                        "AutoScrollV=0\n"
                        "MarkerSpeedLo=100\n"
                        "MarkerSpeedHi=30\n"
                        "AccelDelay=10\n"
                        "CheckDevice=0\n"
                        "ConfirmExit=0\n"
                        "RemindSave=1\n"
                        "ZoomMode=3\n"
                        "ZoomHorzValue=200\n"
                        "ZoomVertValue=200\n"
                        "KeepPosSize=1\n"
                        "KeepWorkDir=1\n"
                        "RegExtOnStart=0\n"
                        "EnableFilesDrop=1\n"
                        "LanguageFile=de\n"
                        "HelpFile=\n"
                        "PrintExSetupFile=\n"
                        "SaveAsExSetupFile=\n"
                        "WorkDir=/home/user/traces\n"
                        "WPS=1, 10, 20, 800, 600\n"
                        "EPS=0, 220, 220, 460, 250\n"
                        "TAVO_WPS=557, 31, 676, 123, 3, 30, 122, 574\n"
                        "MoveOnClick=1\n"
                        "Add2BatchMode=1104\n"
                        "SaveAfter1st=0\n"
                        "\n";

} // namespace

// Three cases are checked. With no file, Load returns false and the constructor defaults stay.
// With an empty section, Load returns true and each key takes its missing-key value, e.g. DoAuto
// becomes 0 instead of 1 and DistanceUnit 1 instead of 0. With no [preferences] section, Load
// returns false and the defaults stay.
TEST(TRefPreferences, DefaultsAndMissingKeysDiffer) {
    std::string dir = ScratchDir("prefs-defaults");
    TRefPreferences fresh;
    EXPECT_FALSE(fresh.Load((dir + "/missing.ini").c_str()));
    EXPECT_EQ(fresh.DistanceUnit, 0);
    EXPECT_EQ(fresh.FileAutonumbering, 1);
    EXPECT_EQ(fresh.DoAuto, 1);
    EXPECT_EQ(fresh.DoFilter, 1);
    EXPECT_EQ(fresh.Add2BatchMode, 1104);
    EXPECT_EQ(Ints(fresh.WPS, 5), std::vector<int>({0, 0, 0, 640, 480}));
    EXPECT_EQ(Ints(fresh.EPS, 5), std::vector<int>({0, 220, 220, 460, 250}));
    EXPECT_EQ(Ints(fresh.TAVO_WPS, 8), std::vector<int>({557, 31, 676, 123, 3, 30, 122, 574}));
    EXPECT_EQ(fresh.LanguageFile, "");
    EXPECT_EQ(fresh.CheckDevice, 0);

    std::string path = dir + "/ref_user.ini";
    ASSERT_TRUE(WriteFileText(path, "[preferences]\n"));
    TRefPreferences empty;
    ASSERT_TRUE(empty.Load(path.c_str()));
    EXPECT_EQ(empty.DistanceUnit, 1); // "mt"
    EXPECT_EQ(empty.FileAutonumbering, 0);
    EXPECT_EQ(empty.DoAuto, 0);
    EXPECT_EQ(empty.DoFilter, 0);
    EXPECT_EQ(empty.ZoomMode, 3);
    EXPECT_EQ(empty.CheckDevice, 0);                  // no connection at start that nobody asked for
    EXPECT_EQ(ReadFileText(path), "[preferences]\n"); // reading writes nothing

    ASSERT_TRUE(WriteFileText(path, "[other]\nDoAuto=0\n"));
    TRefPreferences noSection;
    // The DoAuto=0 under another section is not read, so DoAuto keeps the constructor's 1.
    EXPECT_FALSE(noSection.Load(path.c_str()));
    EXPECT_EQ(noSection.DoAuto, 1);
}

TEST(TRefPreferences, ValuesFromTheFile) {
    std::string path = ScratchDir("prefs-values") + "/ref_user.ini";
    // DistanceUnit=xx reads as 0, unlike the 1 of a missing key. WPS with two numbers fills only
    // the first two entries and keeps the remaining defaults. EPS=junk keeps all five defaults.
    ASSERT_TRUE(WriteFileText(path, "[preferences]\n"
                                    "DistanceUnit=xx\n"
                                    "DoAuto=abc\n"
                                    "MarkerSpeedLo=55\n"
                                    "WPS=1, 10\n"
                                    "EPS=junk\n"
                                    "MoveOnClick=0\n"
                                    "LanguageFile=ru\n"
                                    "WorkDir=/very/" +
                                        std::string(400, 'd') + "\n"));
    TRefPreferences p;
    ASSERT_TRUE(p.Load(path.c_str()));
    EXPECT_EQ(p.DistanceUnit, 0);
    EXPECT_EQ(p.DoAuto, 0); // not a number: the missing-key default
    EXPECT_EQ(p.MarkerSpeedLo, 55);
    EXPECT_EQ(Ints(p.WPS, 5), std::vector<int>({1, 10, 0, 640, 480}));
    EXPECT_EQ(Ints(p.EPS, 5), std::vector<int>({0, 220, 220, 460, 250}));
    EXPECT_EQ(p.MoveOnClick, 1);
    EXPECT_EQ(p.LanguageFile, "ru");
    // 6 is the length of "/very/", so the 400-character path is stored whole.
    EXPECT_EQ(p.WorkDir.Length(), 6 + 400);
    TRefPreferences copy;
    copy.Assign(p);
    EXPECT_EQ(copy.LanguageFile, "ru");
    EXPECT_EQ(copy.WorkDir, p.WorkDir);
    EXPECT_EQ(copy.MarkerSpeedLo, 55);

    ASSERT_TRUE(WriteFileText(path, "[preferences]\nDistanceUnit=kf\n"));
    ASSERT_TRUE(p.Load(path.c_str()));
    // The text "kf" reads as 3, the same value that Save writes back as "kf" in kAllKeys.
    EXPECT_EQ(p.DistanceUnit, 3);
    EXPECT_EQ(p.LanguageFile, ""); // every key of the section is read again
}

TEST(TRefPreferences, SaveWritesEveryKeyInTableOrderAndKeepsTheRest) {
    std::string dir = ScratchDir("prefs-save");
    std::string path = dir + "/ref_user.ini";
    TRefPreferences p;
    p.DistanceUnit = 3;
    p.LanguageFile = "de";
    p.WorkDir = "/home/user/traces";
    p.WPS[0] = 1, p.WPS[1] = 10, p.WPS[2] = 20, p.WPS[3] = 800, p.WPS[4] = 600;

    // A missing file is created with every key.
    ASSERT_EQ(p.Save(path.c_str()), iniSaveOk);
    // The new file matches kAllKeys exactly, so every key is written, including empty ones such as
    // HelpFile.
    EXPECT_EQ(ReadFileText(path), kAllKeys);

    // Other sections, unknown keys and comments stay; the keys keep their places.
    ASSERT_TRUE(WriteFileText(path, "; user settings\n[colors]\ncolor_00=1, 2, 3\n[preferences]\nExtra=1\nDoAuto=0\n"));
    ASSERT_EQ(p.Save(path.c_str()), iniSaveOk);
    std::string text = ReadFileText(path);
    // Save puts a blank line after the leading comment and between sections. The first 59
    // characters end at the E of Extra, which shows the unknown key is still first in
    // [preferences].
    EXPECT_EQ(text.substr(0, 59), "; user settings\n\n[colors]\ncolor_00=1, 2, 3\n\n[preferences]\nE");
    // DoAuto keeps its place after Extra and takes the saved value 1. Keys not yet in the file
    // follow in table order.
    EXPECT_NE(text.find("[preferences]\nExtra=1\nDoAuto=1\nDistanceUnit=kf\nFileAutonumbering=1\n"), std::string::npos);

    TRefPreferences back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(back.DistanceUnit, 3);
    EXPECT_EQ(back.WorkDir, "/home/user/traces");
    EXPECT_EQ(Ints(back.WPS, 5), std::vector<int>({1, 10, 20, 800, 600}));

    // A file that exists but cannot be read is never written over.
    std::string folder = dir + "/folder.ini";
    // A directory at the path cannot be read as a file, so Save reports iniSaveFailed and the
    // directory remains.
    std::filesystem::create_directory(folder);
    EXPECT_EQ(p.Save(folder.c_str()), iniSaveFailed);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::string big = dir + "/big.ini";
    ASSERT_TRUE(WriteFileText(big, "[preferences]\n"));
    // A file one byte over TIni::kMaxFileSize is refused. Its unchanged size afterwards shows it
    // was not rewritten.
    ASSERT_EQ(::truncate(big.c_str(), off_t(TIni::kMaxFileSize) + 1), 0);
    EXPECT_EQ(p.Save(big.c_str()), iniSaveFailed);
    EXPECT_EQ(std::filesystem::file_size(big), TIni::kMaxFileSize + 1);
}

TEST(TRefColors, DefaultsGetAndSet) {
    TRefColors c;
    // Indexes 11 and -1 read as 0, and the Set calls at those indexes must leave index 2 and the
    // others as they were.
    EXPECT_EQ(c.Get(0), 0x0000FF);
    EXPECT_EQ(c.Get(1), 0xFF0000);
    EXPECT_EQ(c.Get(3), RefRGB(128, 64, 64));
    EXPECT_EQ(c.Get(10), RefRGB(224, 224, 176));
    EXPECT_EQ(c.Get(11), 0);
    EXPECT_EQ(c.Get(-1), 0);
    c.Set(11, 5);
    c.Set(-1, 5);
    c.Set(2, 0x123456);
    EXPECT_EQ(c.Get(2), 0x123456);
    TRefColors d;
    d.Assign(c);
    EXPECT_EQ(d.Get(2), 0x123456);
    // SetDefaults returns the object, so the chained Get sees index 2 restored from 0x123456 to
    // its default.
    EXPECT_EQ(d.SetDefaults().Get(2), RefRGB(0, 128, 128));
}

TEST(TRefColors, LoadParsesAndClampsSaveKeepsTheFile) {
    std::string dir = ScratchDir("colors");
    std::string path = dir + "/ref_user.ini";
    ASSERT_TRUE(WriteFileText(path, "[preferences]\nDoAuto=0\n"
                                    "[colors]\n"
                                    "color_00=300, 0, 0\n"
                                    "color_01=1,2,3\n"
                                    "color_02=-5, 256, 7\n"
                                    "color_04=1, 2\n"
                                    "color_05=garbage\n"
                                    "color_06=\n"
                                    "color_07=10 , 20, 30\n"
                                    "color_10=  4, 5, 6 trailing\n"));
    TRefColors c;
    ASSERT_TRUE(LoadColors(c, path.c_str()));
    // Each component is clamped to 0..255, so 300 becomes 255 and, on the next lines, -5 becomes 0
    // and 256 becomes 255.
    EXPECT_EQ(c.Get(0), RefRGB(255, 0, 0));
    EXPECT_EQ(c.Get(1), RefRGB(1, 2, 3));
    EXPECT_EQ(c.Get(2), RefRGB(0, 255, 7));
    EXPECT_EQ(c.Get(3), RefRGB(128, 64, 64)); // missing
    EXPECT_EQ(c.Get(4), RefRGB(128, 64, 0));  // two numbers
    // A value that does not parse, or an empty value, leaves that colour's default in place.
    EXPECT_EQ(c.Get(5), RefRGB(0, 128, 0));
    EXPECT_EQ(c.Get(6), RefRGB(192, 192, 0));
    EXPECT_EQ(c.Get(7), RefRGB(255, 0, 0)); // the comma must follow the number
    EXPECT_EQ(c.Get(10), RefRGB(4, 5, 6));

    c.Set(9, RefRGB(9, 8, 7));
    // SaveColors writes every value in the "r, g, b" form, so clamped and partial entries become
    // three full numbers.
    ASSERT_EQ(SaveColors(c, path.c_str()), iniSaveOk);
    std::string text = ReadFileText(path);
    EXPECT_EQ(text.substr(0, 35), "[preferences]\nDoAuto=0\n\n[colors]\nco");
    // Keys keep their places; the missing ones are appended.
    EXPECT_NE(text.find("color_00=255, 0, 0\ncolor_01=1, 2, 3\ncolor_02=0, 255, 7\ncolor_04=128, 64, 0\n"),
              std::string::npos);
    // Keys absent from the file (03, 08, 09) are appended after color_10 in index order, before
    // the blank line that ends the section.
    EXPECT_NE(text.find("color_10=4, 5, 6\ncolor_03=128, 64, 64\ncolor_08=128, 128, 0\ncolor_09=9, 8, 7\n\n"),
              std::string::npos);

    // A missing file is created with the eleven colours; no section, no change.
    std::string fresh = dir + "/fresh.ini";
    TRefColors defaults;
    ASSERT_EQ(SaveColors(defaults, fresh.c_str()), iniSaveOk);
    TRefColors back;
    back.Set(0, 1);
    ASSERT_TRUE(LoadColors(back, fresh.c_str()));
    for (int i = 0; i < TRefColors::kCount; ++i) EXPECT_EQ(back.Get(i), defaults.Get(i)) << i;
    ASSERT_TRUE(WriteFileText(fresh, "[preferences]\n"));
    back.Set(0, 1);
    // Without a [colors] section, LoadColors returns false and leaves the object unchanged, so the
    // 1 set just before survives.
    EXPECT_FALSE(LoadColors(back, fresh.c_str()));
    EXPECT_EQ(back.Get(0), 1);
}
