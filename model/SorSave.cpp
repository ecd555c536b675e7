#include "model/SorSave.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/LogFile.h"
#include "model/SorData.h"

namespace {

void LogSaveError(const std::string& path, const char* what, int error) {
    std::string detail = path + ": " + what;
    if (error) detail += std::string(": ") + std::strerror(error);
    LogError('D', "write error", detail.c_str());
}

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// Writes every byte, going on after short writes and interruptions.
bool WriteAll(int fd, const uint8_t* bytes, uint64_t n, int& error) {
    while (n > 0) {
        ssize_t k = ::write(fd, bytes, n > (1u << 30) ? (1u << 30) : size_t(n));
        if (k < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes += k;
        n -= uint64_t(k);
    }
    return true;
}

} // namespace

bool WriteSorFile(TSorData& trace, const char* path) {
    if (!path || !*path) {
        LogSaveError("", "no file name", 0);
        return false;
    }
    std::string target = path;
    struct stat st;
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    }

    TSorFile bytes(nullptr, "m");
    if (trace.Write(&bytes) != 0) {
        LogSaveError(target, "the trace cannot be written", 0);
        return false;
    }

    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        LogSaveError(target, "cannot create a temporary file", errno);
        return false;
    }

    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

    int error = 0;
    const char* what = nullptr;
    if (!WriteAll(fd, bytes.buffer, bytes.size, error)) what = "write failed";
    else if (::fchmod(fd, mode) != 0) what = "cannot set the permissions", error = errno;
    else if (::fsync(fd) != 0) what = "flush to the disk failed", error = errno;
    if (::close(fd) != 0 && !what) what = "close failed", error = errno;
    if (!what && ::rename(temp.c_str(), target.c_str()) != 0) what = "cannot replace the file", error = errno;
    if (what) {
        ::unlink(temp.c_str());
        LogSaveError(target, what, error);
        return false;
    }
    return true;
}
