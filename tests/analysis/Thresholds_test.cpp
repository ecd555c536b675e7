/*
 * Checks how the threshold objects read and write one named section of an ini file through
 * ReadWrite(section, mode). Mode "r" or "read" loads each key that parses as a number and keeps
 * the other fields. "w" writes every stored key into the section and keeps the file's other lines.
 * Any other mode, a null mode included, returns 1 and touches nothing. A read returns 1 when the
 * file was read and 0 when it is missing or too large; a write returns iniSaveOk or iniSaveFailed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "analysis/math/Thresholds.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// ASSERT_TRUE in a void helper ends only the helper, not the calling test.
void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

// These fields are not among the keys a write stores (see the expected file text), so they keep
// their starting values.
void ExpectUnstoredDefaults(const TTH& th) {
    EXPECT_DOUBLE_EQ(th.AutoLevel, -40.0);
    EXPECT_DOUBLE_EQ(th.AutoStep, 0.05);
    EXPECT_EQ(th.AutoCount, 100);
    EXPECT_EQ(th.MaxPoints, 100);
    EXPECT_DOUBLE_EQ(th.NoiseMargin, -1.0);
}

} // namespace

// Objects made without a file name keep their limits in "ThresH.ini" of the working folder;
// the limits an object starts with are those its section gets when written (see
// WriteCreatesOrUpdatesTheSection).
TEST(TTH, WithoutANameTheFileIsThresHIniOfTheWorkingFolder) {
    const std::string dir = ScratchDir("th-unnamed");
    const std::filesystem::path before = std::filesystem::current_path();
    // Objects without a name resolve "ThresH.ini" against the working folder. The folder is
    // changed only around the two writes and restored before any check runs.
    std::filesystem::current_path(dir);
    TTH th;
    const int thWritten = th.ReadWrite("SM1310", "w");
    TTHU user;
    user.THLoss = 0.5;
    const int userWritten = user.ReadWrite("UserTH", "w");
    std::filesystem::current_path(before);
    EXPECT_EQ(thWritten, iniSaveOk);
    EXPECT_EQ(userWritten, iniSaveOk);
    // Read back by name: the limits nobody changed went into the file as they started.
    TTH thBack((dir + "/ThresH.ini").c_str());
    // Setting 9 first proves that the values checked next came from the file.
    thBack.THLoss = thBack.THEnd = 9;
    EXPECT_EQ(thBack.ReadWrite("SM1310", "r"), 1);
    EXPECT_DOUBLE_EQ(thBack.THLoss, 0.2);
    EXPECT_DOUBLE_EQ(thBack.THEnd, 6.0);
    TTHU userBack((dir + "/ThresH.ini").c_str());
    userBack.THEnd = userBack.THRef = 9;
    EXPECT_EQ(userBack.ReadWrite("UserTH", "r"), 1);
    EXPECT_DOUBLE_EQ(userBack.THLoss, 0.5);
    EXPECT_DOUBLE_EQ(userBack.THEnd, 0.1);
    EXPECT_DOUBLE_EQ(userBack.THRef, -60.0);
}

TEST(TTH, ReadFromAMissingFileChangesNothing) {
    std::string path = ScratchDir("th-missing") + "/ThresH.ini";
    TTHU user(path.c_str());
    // A missing file returns 0, leaves the defaults and creates no file.
    EXPECT_EQ(user.ReadWrite("UserTH", "r"), 0);
    EXPECT_DOUBLE_EQ(user.THLoss, 0.2);
    EXPECT_DOUBLE_EQ(user.THRef, -60.0);
    EXPECT_DOUBLE_EQ(user.THEnd, 0.1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TTH, ReadTakesEachKeyThatReadsAsANumber) {
    std::string path = ScratchDir("th-read") + "/ThresH.ini";
    WriteText(path, "[SM1310]\r\nTHLoss=0.05\r\nTHRef=-45\r\nTHEnd=abc\r\nEvent=\r\ndBkm=0.35\r\n"
                    "polar=0.3\r\nRefSat=-0.5\r\n[sm1310]\r\nMinPin=99\r\n");
    TTH th(path.c_str());
    th.MinPin = 12;
    // A section that does not exist still returns 1 and changes no field.
    EXPECT_EQ(th.ReadWrite("SM1310r", "r"), 1); // no such section: every field stays
    EXPECT_DOUBLE_EQ(th.THLoss, 0.2);
    EXPECT_EQ(th.ReadWrite("SM1310", "read"), 1);
    EXPECT_DOUBLE_EQ(th.THLoss, 0.05);
    EXPECT_DOUBLE_EQ(th.THRef, -45.0);
    EXPECT_DOUBLE_EQ(th.THEnd, 6.0); // not a number
    EXPECT_DOUBLE_EQ(th.Event, 0.2); // empty
    EXPECT_DOUBLE_EQ(th.dBkm, 0.35);
    EXPECT_DOUBLE_EQ(th.polar, 0.3);
    EXPECT_DOUBLE_EQ(th.RefSat, -0.5);
    EXPECT_EQ(th.MinPin, 12); // names are compared with case
    ExpectUnstoredDefaults(th);
    EXPECT_EQ(ReadFileText(path).find("MinPin\n"), std::string::npos); // reading writes nothing
}

TEST(TTH, WriteCreatesOrUpdatesTheSection) {
    std::string dir = ScratchDir("th-write");
    std::string path = dir + "/ThresH.ini";
    TTH th(path.c_str());
    th.THLoss = 0.15;
    // Values are written with six significant digits, so 1234567 becomes 1.23457e+06.
    th.dBkm = 1234567.0;
    ASSERT_EQ(th.ReadWrite("SM1550", "w"), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), "[SM1550]\nTHLoss=0.15\nTHRef=-60\nTHEnd=6\nEvent=0.2\ndBkm=1.23457e+06\n"
                                  "polar=0.1\nRefSat=-0.2\nMinPin=10\n\n");

    WriteText(path, "; thresholds\n[UserTH]\nTHEnd=0.3\nOwn=1\n[SM1310]\nTHLoss=0.4\n");
    TTHU user(path.c_str());
    user.THRef = -50;
    ASSERT_EQ(user.ReadWrite("UserTH", "w"), iniSaveOk);
    // Writing keeps the comment and the foreign key Own, replaces THEnd in place and appends the
    // missing keys. It also adds a blank line before each section.
    EXPECT_EQ(ReadFileText(path), "; thresholds\n\n[UserTH]\nTHEnd=0.1\nOwn=1\nTHLoss=0.2\nTHRef=-50\n\n"
                                  "[SM1310]\nTHLoss=0.4\n\n");
    TTHU back(path.c_str());
    EXPECT_EQ(back.ReadWrite("UserTH", "r"), 1);
    EXPECT_DOUBLE_EQ(back.THRef, -50.0);
    ExpectUnstoredDefaults(th);
}

TEST(TTH, OtherModesAndUnreadableFilesTouchNothing) {
    std::string dir = ScratchDir("th-modes");
    std::string path = dir + "/ThresH.ini";
    TTH th(path.c_str());
    // These modes return 1 and write no file.
    EXPECT_EQ(th.ReadWrite("S", ""), 1);
    EXPECT_EQ(th.ReadWrite("S", "x"), 1);
    EXPECT_EQ(th.ReadWrite("S", nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A file that exists but cannot be read is neither emptied nor truncated.
    WriteText(path, "[S]\nTHLoss=0.3\n");
    // A file one byte past TIni::kMaxFileSize reads as 0, makes the write fail and keeps its size.
    ASSERT_EQ(::truncate(path.c_str(), off_t(TIni::kMaxFileSize) + 1), 0);
    EXPECT_EQ(th.ReadWrite("S", "r"), 0);
    EXPECT_EQ(th.ReadWrite("S", "w"), iniSaveFailed);
    EXPECT_EQ(std::filesystem::file_size(path), TIni::kMaxFileSize + 1);
    // A folder given as the file name makes the write fail.
    TTHU folder(dir.c_str());
    EXPECT_EQ(folder.ReadWrite("UserTH", "w"), iniSaveFailed);
}
