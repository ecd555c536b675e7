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

// Why the file at path must not be replaced, as an errno value, or 0: a file there that the
// process may not write (its permissions, its owner, a read-only file system), or whose
// permissions let nobody write it (a read-only file, which a process allowed everything still
// keeps). Writing through a temporary file and a rename would otherwise replace it unasked.
int ReplaceRefused(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0; // the write itself tells
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::access(path, W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) return errno;
    return 0;
}

} // namespace

bool WriteSorFile(TSorData& trace, const char* path, std::string* cause) {
    if (!path || !*path) {
        LogSaveError("", "no file name", 0);
        if (cause) *cause = "no file name";
        return false;
    }
    if (int refused = ReplaceRefused(path)) {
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
