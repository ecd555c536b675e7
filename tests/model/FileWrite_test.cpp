// The one writer of whole files: what a replaced file keeps, what it refuses to replace, and
// that a failure at any step leaves the old file and no temporary file, naming the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/FileWrite.h"
#include "support/TestData.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

int Write(const std::string& path, const std::string& text, TReplaceMode mode = rmKeepMode,
          const char** step = nullptr) {
    return WriteWholeFile(path, text.data(), text.size(), mode, step);
}

std::string g_failStep;
int FailStep(const char* step, const char*) { return g_failStep == step ? ENOSPC : 0; }

} // namespace

TEST(WriteWholeFile, ReplacedFilesKeepOrOpenTheirPermissions) {
    const std::string dir = ScratchDir("filewrite-modes");
    const std::string path = dir + "/a.txt";
    ASSERT_EQ(Write(path, "one"), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
    ASSERT_EQ(Write(path, "two"), 0);
    EXPECT_EQ(ReadFileText(path), "two");
    EXPECT_EQ(ModeOf(path), 0440u);
    ASSERT_EQ(Write(path, "three", rmOwnerWritable), 0);
    EXPECT_EQ(ReadFileText(path), "three");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"a.txt"}));
}

// A file name of the longest length a folder takes still leaves room for the temporary file.
TEST(WriteWholeFile, TheLongestFileName) {
    const std::string dir = ScratchDir("filewrite-long");
    const std::string path = dir + "/" + std::string(251, 'n') + ".sor";
    ASSERT_EQ(Write(path, "one"), 0);
    ASSERT_EQ(Write(path, "two"), 0);
    EXPECT_EQ(ReadFileText(path), "two");
    EXPECT_EQ(FilesIn(dir).size(), 1u);
}

// A folder, a named pipe or nothing at all is not a file to replace: nothing changes there.
TEST(WriteWholeFile, RefusesWhatIsNotARegularFile) {
    const std::string dir = ScratchDir("filewrite-refuse");
    ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir + "/folder", EISDIR}, {dir + "/pipe", EINVAL}, {"", ENOENT}, {dir + "/missing/a", ENOENT}};
    for (const Case& c : cases) {
        const char* step = nullptr;
        EXPECT_EQ(Write(c.path, "x", rmKeepMode, &step), c.error) << c.path;
        EXPECT_NE(step, nullptr) << c.path;
    }
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"folder", "pipe"}));
}

TEST(WriteWholeFile, AFailedStepLeavesTheOldFile) {
    const std::string dir = ScratchDir("filewrite-fail");
    const std::string path = dir + "/a.txt";
    ASSERT_EQ(Write(path, "old"), 0);
    SetFileWriteFault(FailStep);
    for (const char* failing : {"create", "write", "rename"}) {
        g_failStep = failing;
        const char* step = nullptr;
        EXPECT_EQ(Write(path, "new", rmKeepMode, &step), ENOSPC) << failing;
        ASSERT_NE(step, nullptr);
        EXPECT_STRNE(step, "") << failing;
        EXPECT_EQ(ReadFileText(path), "old") << failing;
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"a.txt"})) << failing;
    }
    SetFileWriteFault(nullptr);
    EXPECT_EQ(Write(path, "new"), 0);
    EXPECT_EQ(ReadFileText(path), "new");
}

// Content written straight into the new file: an error from the writer or an exception leaves
// the old file and no temporary file; the exception passes on.
TEST(WriteWholeFile, ContentFromAWriter) {
    const std::string dir = ScratchDir("filewrite-writer");
    const std::string path = dir + "/a.txt";
    ASSERT_EQ(Write(path, "old"), 0);
    auto writeNew = [](int fd) { return ::write(fd, "new", 3) == 3 ? 0 : errno; };
    auto failHalfWay = [](int fd) { return ::write(fd, "ne", 2) == 2 ? ENOSPC : errno; };
    auto throwHalfWay = [](int fd) -> int {
        if (::write(fd, "ne", 2) != 2) return errno;
        throw std::runtime_error("broken trace");
    };
    const char* step = nullptr;
    EXPECT_EQ(WriteWholeFile(path, TFileContentWriter(failHalfWay), rmKeepMode, &step), ENOSPC);
    EXPECT_STREQ(step, "write failed");
    EXPECT_THROW(WriteWholeFile(path, TFileContentWriter(throwHalfWay)), std::runtime_error);
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"a.txt"}));
    EXPECT_EQ(WriteWholeFile(path, TFileContentWriter(writeNew)), 0);
    EXPECT_EQ(ReadFileText(path), "new");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"a.txt"}));
}
