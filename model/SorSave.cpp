#include "model/SorSave.h"

#include <cstring>
#include <string>

#include "model/FileWrite.h"
#include "model/LogFile.h"
#include "model/SorData.h"

namespace {

void LogSaveError(const std::string& path, const char* what, int error) {
    std::string detail = path + ": " + what;
    if (error) detail += std::string(": ") + std::strerror(error);
    LogError('D', "write error", detail.c_str());
}

} // namespace

bool WriteSorFile(TSorData& trace, const char* path) {
    if (!path || !*path) {
        LogSaveError("", "no file name", 0);
        return false;
    }
    TSorFile bytes(nullptr, "m");
    if (trace.Write(&bytes) != 0) {
        LogSaveError(path, "the trace cannot be written", 0);
        return false;
    }
    const char* what = "";
    if (int error = WriteWholeFile(path, bytes.buffer, size_t(bytes.size), rmKeepMode, &what)) {
        LogSaveError(path, what, error);
        return false;
    }
    return true;
}
