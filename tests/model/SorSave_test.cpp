// Saving a trace through a temporary file: the target is replaced only after every write
// succeeded, keeps its permissions, and a failure leaves the old file and no temporary behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TraceTestUtil.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"

namespace fs = std::filesystem;

namespace {

size_t FileCount(const std::string& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) (void)e, ++n;
    return n;
}

Bytes FileBytes(const std::string& path) {
    std::vector<unsigned char> b = ReadFileBytes(path);
    return Bytes(b.begin(), b.end());
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(SorSave, WritesAndReplaces) {
    std::string dir = ScratchDir("sorsave-write");
    std::string path = dir + "/trace.sor";
    TSorData t;
    sorfix::MakeTrace(t, 3000);
    ASSERT_TRUE(WriteSorFile(t, path.c_str()));
    Bytes b = FileBytes(path);
    EXPECT_EQ(int64_t(b.size()), t.GetSize());
    EXPECT_EQ(b, sorfix::WriteBytes(t));
    EXPECT_EQ(FileCount(dir), 1u);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);

    // Replacing keeps the old file's permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    t.GenParams->CID = "second";
    ASSERT_TRUE(WriteSorFile(t, path.c_str()));
    TSorData back;
    ASSERT_EQ(sorfix::ReadBytes(back, FileBytes(path)), sfOk);
    EXPECT_STREQ(back.GenParams->CID.c_str(), "second");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(FileCount(dir), 1u);

    // A symbolic link saves into the file it names and stays a link.
    std::string link = dir + "/link.sor";
    fs::create_symlink(path, link);
    t.GenParams->CID = "third";
    ASSERT_TRUE(WriteSorFile(t, link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(sorfix::ReadBytes(back, FileBytes(path)), sfOk);
    EXPECT_STREQ(back.GenParams->CID.c_str(), "third");
}

// A target that cannot be replaced, or a folder that does not exist: false, nothing changed,
// no temporary file left.
TEST(SorSave, FailuresLeaveTheOldFile) {
    std::string dir = ScratchDir("sorsave-fail");
    LogCapture log("sorsave-fail-log");
    TSorData t;
    std::string folder = dir + "/folder.sor";
    fs::create_directory(folder);
    EXPECT_FALSE(WriteSorFile(t, folder.c_str()));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(FileCount(dir), 1u);
    EXPECT_FALSE(WriteSorFile(t, (dir + "/missing/trace.sor").c_str()));
    EXPECT_FALSE(WriteSorFile(t, ""));
    EXPECT_NE(log.Text().find("write error"), std::string::npos);
}

// The disk fills up in the middle of the write (a file size limit here): the old file keeps
// its bytes and the temporary file is removed.
TEST(SorSave, FailedWriteKeepsTheOldFile) {
    std::string dir = ScratchDir("sorsave-full");
    std::string path = dir + "/trace.sor";
    TSorData small;
    ASSERT_TRUE(WriteSorFile(small, path.c_str()));
    const Bytes old = FileBytes(path);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {old.size() + 100, old.size() + 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TSorData big;
        sorfix::MakeTrace(big, 100000, false);
        ::_exit(WriteSorFile(big, path.c_str()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(FileCount(dir), 1u);
}

// A read-only trace file (no write permission for anyone, so also for a process allowed
// everything) is not replaced through the rename: false, the cause names the permission, the
// file keeps its bytes and its mode, also when saved through a link to it. Made writable, it is
// written again.
TEST(SorSave, ReadOnlyFileIsNotReplaced) {
    std::string dir = ScratchDir("sorsave-readonly");
    std::string path = dir + "/trace.sor";
    LogCapture log("sorsave-readonly-log");
    TSorData t;
    sorfix::MakeTrace(t, 500, false);
    ASSERT_TRUE(WriteSorFile(t, path.c_str()));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const Bytes old = FileBytes(path);
    std::string link = dir + "/link.sor";
    fs::create_symlink(path, link);

    t.GenParams->CID = "changed";
    for (const std::string& target : {path, link}) {
        SCOPED_TRACE(target);
        std::string cause;
        EXPECT_FALSE(WriteSorFile(t, target.c_str(), &cause));
        EXPECT_EQ(cause, "no write permissions");
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_EQ(ModeOf(path), 0444u);
        EXPECT_EQ(FileCount(dir), 2u);
    }
    EXPECT_NE(log.Text().find(path + ": the file may not be written"), std::string::npos) << log.Text();

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(WriteSorFile(t, path.c_str()));
    EXPECT_NE(FileBytes(path), old);
}

// A folder whose permissions let nobody write it keeps its files, also for a process allowed
// everything: neither a file in it nor a new one is written there, also through a link from a
// writable folder, and the cause names the permission. Made writable, the folder takes the save.
TEST(SorSave, ReadOnlyFolderIsNotWritten) {
    const std::string dir = ScratchDir("sorsave-readonly-folder");
    const std::string folder = dir + "/kept";
    fs::create_directory(folder);
    const std::string path = folder + "/trace.sor";
    LogCapture log("sorsave-readonly-folder-log");
    TSorData t;
    sorfix::MakeTrace(t, 500, false);
    ASSERT_TRUE(WriteSorFile(t, path.c_str()));
    const Bytes old = FileBytes(path);
    const std::string link = dir + "/link.sor";
    fs::create_symlink(path, link);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    t.GenParams->CID = "changed";
    for (const std::string& target : {path, link, folder + "/new.sor"}) {
        SCOPED_TRACE(target);
        std::string cause;
        EXPECT_FALSE(WriteSorFile(t, target.c_str(), &cause));
        EXPECT_EQ(cause, "no write permissions");
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_EQ(FileCount(folder), 1u);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(WriteSorFile(t, link.c_str()));
    EXPECT_NE(FileBytes(path), old);
}
