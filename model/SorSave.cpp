#include "model/SorSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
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

} // namespace

bool WriteSorFile(TSorData& trace, const char* path, std::string* cause) {
    if (!path || !*path) {
        LogSaveError("", "no file name", 0);
        if (cause) *cause = "no file name";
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
