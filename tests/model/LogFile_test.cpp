/*
 * Checks TLogFile and the model-wide log hook. Lines are kept or dropped by the level set, and
 * each kept line is the source character, the kind letter, a tab, a space, the name and the text.
 * Before the first line it writes, each object puts a header: a dash line, the date, then a dash
 * line. Every test logs into its own scratch directory and reads the whole file back as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/LogFile.h"
#include "support/TestData.h"

namespace {
// The dash line that opens and closes each header.
const std::string kLogDashes(61, '-');
}

TEST(TLogFile, LevelsFilterLines) {
    std::string path = ScratchDir("log-levels") + "/Vantrel.log";
    {
        TLogFile log(path.c_str());
        ASSERT_TRUE(log.IsOpen());
        // Level 1 drops the warning and the message. Level 6 below keeps the warning and the
        // message but drops the error.
        log.SetLevel(1);
        log.Warning('D', "warn", "x");
        log.Message('D', "msg", "x");
        EXPECT_EQ(ReadFileText(path), ""); // nothing written, not even the header
        log.Error('D', "GenParams", "read error: RevNo=300 > 209");
        log.SetLevel(6);
        log.Error('M', "hidden", "");
        log.Warning('M', "shown", "w");
        log.Message('R', "shown", "m");
    }
    std::string text = ReadFileText(path);
    size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.substr(0, first), kLogDashes);
    size_t second = text.find('\n', first + 1);
    std::string date = text.substr(first + 1, second - first - 1);
    EXPECT_EQ(date.size(), 24u) << date; // ctime form without its newline: "Sun Dec 13 13:26:55 2026"
    size_t third = text.find('\n', second + 1);
    EXPECT_EQ(text.substr(second + 1, third - second - 1), kLogDashes);
    // E, W and M are the kind letters for Error, Warning and Message. Each follows the source
    // character given by the caller.
    EXPECT_EQ(text.substr(third + 1), "D E\t GenParams read error: RevNo=300 > 209\n"
                                      "M W\t shown w\n"
                                      "R M\t shown m\n");
}

TEST(TLogFile, EachObjectWritesItsOwnHeaderAndAppends) {
    std::string path = ScratchDir("log-append") + "/Vantrel.log";
    {
        TLogFile a(path.c_str());
        a.Error('D', "one", "");
    }
    {
        TLogFile b(path.c_str());
        b.Error('D', "two", "");
    }
    std::string text = ReadFileText(path);
    size_t headers = 0;
    for (size_t p = text.find(kLogDashes + "\n"); p != std::string::npos; p = text.find(kLogDashes + "\n", p + 1))
        ++headers;
    // Two objects each write a header with two dash lines, which gives four.
    EXPECT_EQ(headers, 4u);
    // An empty text still leaves the space after the name.
    EXPECT_NE(text.find("D E\t one \n"), std::string::npos);
    EXPECT_NE(text.find("D E\t two \n"), std::string::npos);
    EXPECT_LT(text.find("one"), text.find("two"));
}

TEST(TLogFile, UnopenedLogDropsLines) {
    TLogFile log("/nonexistent-dir/for/sure/x.log");
    EXPECT_FALSE(log.IsOpen());
    log.Error('D', "x", "y"); // must not crash
}

TEST(ModelLog, ForwardsOnlyWhenSet) {
    // With no log set, LogError writes nowhere. Once set, it writes to that TLogFile. The hook is
    // cleared again before the file is read, so later tests start without it.
    SetModelLog(nullptr);
    LogError('D', "nothing", "happens");
    std::string path = ScratchDir("log-model") + "/Vantrel.log";
    TLogFile log(path.c_str());
    SetModelLog(&log);
    LogError('D', "seen", "here");
    SetModelLog(nullptr);
    EXPECT_NE(ReadFileText(path).find("D E\t seen here\n"), std::string::npos);
}
