#include "model/FileWrite.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileWriteFault g_fault = nullptr;

int InjectedFault(const char* step, const std::string& path) { return g_fault ? g_fault(step, path.c_str()) : 0; }

// A new file beside the target, created exclusively (0666 less the file-creation mask), named
// after it; -1 with errno set when none can be made.
int CreateTemporary(const std::string& target, std::string& tempPath) {
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::minstd_rand rng(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built by appending: g++ 12 at -O3 reports a false -Wrestrict (its bug 105329) for a
        // short literal put before a string.
        std::string suffix = ".tmp";
        suffix += std::to_string(::getpid());
        suffix += '_';
        suffix += std::to_string(rng() % 1000000);
        // The longest name a folder holds is 255 bytes: a target's name of any valid length
        // leaves room for the dot and the suffix.
        std::string name(1, '.');
        name.append(base, 0, 255 - 1 - suffix.size());
        name += suffix;
        tempPath = dir + name;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes every byte, going on after short writes and interruptions; 0 or the errno value.
int WriteAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, bytes, n > (size_t(1) << 30) ? (size_t(1) << 30) : n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += k;
        n -= size_t(k);
    }
    return 0;
}

} // namespace

void SetFileWriteFault(TFileWriteFault fault) { g_fault = fault; }

std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

int WriteWholeFile(const std::string& path, const void* bytes, size_t size, TReplaceMode mode,
                   const char** failedStep) {
    auto writeBytes = [bytes, size](int fd) { return WriteAll(fd, static_cast<const char*>(bytes), bytes ? size : 0); };
    return WriteWholeFile(path, TFileContentWriter(writeBytes), mode, failedStep);
}

int WriteWholeFile(const std::string& path, const TFileContentWriter& writeContent, TReplaceMode mode,
                   const char** failedStep) {
    auto fail = [failedStep](const char* what, int err) {
        if (failedStep) *failedStep = what;
        return err ? err : EIO;
    };
    if (path.empty()) return fail("no file name", ENOENT);
    const std::string target = WriteTarget(path);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return fail("not a regular file", S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    std::string temp;
    int err = InjectedFault("create", target);
    int fd = -1;
    if (!err) {
        fd = CreateTemporary(target, temp);
        if (fd < 0) err = errno;
    }
    if (err) return fail("cannot create a temporary file", err);

    if (exists) {
        // Best effort: without the right to give the file away it stays ours, and a file system
        // without permissions keeps its own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
        mode_t bits = old.st_mode & 07777;
        if (mode == rmOwnerWritable) bits |= S_IRUSR | S_IWUSR;
        if (::fchmod(fd, bits) != 0) errno = 0;
    }
    const char* what = "write failed";
    err = InjectedFault("write", target);
    if (!err) {
        try {
            err = writeContent(fd);
        } catch (...) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw;
        }
    }
    if (!err && ::fsync(fd) != 0) err = errno, what = "flush to the disk failed";
    if (::close(fd) != 0 && !err) err = errno, what = "close failed";
    if (!err) {
        what = "cannot replace the file";
        err = InjectedFault("rename", target);
        if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    }
    if (err) {
        ::unlink(temp.c_str());
        return fail(what, err);
    }
    return 0;
}
