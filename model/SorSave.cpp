#include "model/SorSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/FileWrite.h"
#include "model/LogFile.h"
#include "model/SorData.h"

namespace {

void LogSaveError(const std::string& path, const char* what, int error) {
    std::string detail = path + ": " + what;
    if (error) detail += std::string(": ") + std::strerror(error);
    LogError('D', "write error", detail.c_str());
}

// Writes the trace into the open file fd through a stream of its own (fd stays open); 0 or the
// errno value of the write that failed.
int WriteTrace(TSorData& trace, int fd) {
    int own = ::dup(fd);
    if (own < 0) return errno;
    FILE* stream = ::fdopen(own, "wb");
    if (!stream) {
        int error = errno;
        ::close(own);
        return error;
    }
    TSorFile out(stream);
    const int written = trace.Write(&out);
    const bool closed = out.Close();
    if (written == sfOk && closed) return 0;
    return out.WriteError() ? out.WriteError() : EIO;
}

// Why what is at path must not be written, as an errno value, or 0: a process may not write it
// (its permissions, its owner, a read-only file system), or its permissions let nobody write it
// (which a process allowed everything still keeps).
int WriteRefused(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0; // the write itself tells
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) return errno;
    return 0;
}

// Why the trace must not be saved to path, as an errno value, or 0: a file there, or the folder
// the file goes into, that may not be written (WriteRefused). Writing through a temporary file
// and a rename would otherwise replace a read-only file, or change a read-only folder, unasked.
int SaveRefused(const char* path) {
    const std::string target = WriteTarget(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return 0; // the write itself tells
    if (exists)
        if (int refused = WriteRefused(target)) return refused;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    return WriteRefused(folder);
}

} // namespace

bool WriteSorFile(TSorData& trace, const char* path, std::string* cause) {
    if (!path || !*path) {
        LogSaveError("", "no file name", 0);
        if (cause) *cause = "no file name";
        return false;
    }
    if (int refused = SaveRefused(path)) {
        LogSaveError(path, "the file may not be written", refused);
        if (cause) *cause = refused == EROFS ? std::strerror(refused) : "no write permissions";
        return false;
    }
    // The blocks go straight from the trace into the new file: no image of the whole file is
    // made in memory first.
    const char* what = "";
    auto content = [&trace](int fd) { return WriteTrace(trace, fd); };
    if (int error = WriteWholeFile(path, TFileContentWriter(content), rmKeepMode, &what)) {
        LogSaveError(path, what, error);
        if (cause) *cause = std::strerror(error);
        return false;
    }
    return true;
}
