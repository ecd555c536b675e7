#include "app/base/TraceFileNames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestData.h"

namespace {

TEST(TraceFileNames, QuotesAndFileParts) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b c.sor", "/a/b c.sor"},
        {"\"/a/b c.sor\"", "/a/b c.sor"},
        {"\"/a/b c.sor", "/a/b c.so"}, // no closing quote: the last character goes too
        {"\"", ""},
        {"\"\"", ""},
        {"a\"b\"", "a\"b\""},
        // A doubled quote inside a quoted name is one quote of the name.
        {"\"a\"\"b c.sor\"", "a\"b c.sor"},
        {"\"\"\"\"", "\""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripOpenFileQuotes(c.in), c.out) << c.in;
    EXPECT_EQ(FilePartOf("/data/x/line.sor"), "line.sor");
    EXPECT_EQ(FilePartOf("line.sor"), "line.sor");
    EXPECT_EQ(FilePartOf("/data/"), "");
}

TEST(TraceFileNames, WindowsPaths) {
    for (const char* yes : {"C:\\data\\a.sor", "d:a.sor", "\\\\server\\share\\a.sor", "a\\b.sor"})
        EXPECT_TRUE(IsWindowsPath(yes)) << yes;
    for (const char* no : {"/data/a.sor", "a.sor", "1:a.sor", "", ":a"}) EXPECT_FALSE(IsWindowsPath(no)) << no;
    EXPECT_FALSE(IsWindowsPath(nullptr));
}

TEST(TraceFileNames, LinkedMembersMustBeRegularFiles) {
    const std::string dir = ScratchDir("linked_names");
    const std::string opened = dir + "/group_1310.sor";
    ASSERT_TRUE(WriteFileBytes(dir + "/group_1550.sor", {'x'}));
    // "Трасса.sor" as the platform the format comes from stores it (code page 1251) and as
    // this one names the file (UTF-8).
    const std::string cyrillic1251 = "\xD2\xF0\xE0\xF1\xF1\xE0.sor";
    ASSERT_TRUE(WriteFileBytes(dir + "/\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0.sor", {'x'}));
    ASSERT_EQ(mkdir((dir + "/folder.sor").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.sor").c_str(), 0644), 0);

    struct Case {
        std::string stored;
        std::string found;
    } cases[] = {
        {dir + "/group_1550.sor", dir + "/group_1550.sor"},
        {"C:\\OTDR\\group_1550.sor", dir + "/group_1550.sor"},
        {"E:group_1550.sor", dir + "/group_1550.sor"},
        {"C:\\OTDR\\" + cyrillic1251, dir + "/\xD0\xA2\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0.sor"},
        {"C:\\OTDR\\", ""},
        {"x.so", ""}, // four characters: passed over
        {dir + "/missing.sor", ""},
        {dir + "/folder.sor", ""},
        {dir + "/pipe.sor", ""}, // reading it would wait for a writer
        {"C:\\x\\pipe.sor", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LinkedFilePath(TString(c.stored.c_str()), opened), c.found) << c.stored;
}

} // namespace
