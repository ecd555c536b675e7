// The entry points of the analysis library: the log the program hands over, the library's
// version text, and one analysis request per service call, each on an analysis object of its
// own. Nothing raised inside a command leaves the library.
#include <cstdio>
#include <cstring>

#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "model/LogFile.h"
#include "platform/ProjectRCVersion.h"

#ifndef VANTREL_AUTOMAT_VERSION
#define VANTREL_AUTOMAT_VERSION "0.0.0.0"
#endif

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
    SetModelLog(log);
    return log;
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

// The FileVersion text of the library's version record (the built-in text when the record
// cannot be read).
VANTREL_EXPORT int _GetModuleVersion(char* dst, int len) {
    const TProjectRCVersion record(reinterpret_cast<const void*>(&_GetModuleVersion));
    const char* version = VANTREL_AUTOMAT_VERSION;
    record.GetFileVersion(&version);
    const int size = int(std::strlen(version)) + 1; // the text and its terminator
    if (!dst) return size;
    if (len <= 0) return 0;
    const int n = len < size ? len : size;
    std::memcpy(dst, version, size_t(n));
    return n;
}
VANTREL_CHECK_EXPORT(_GetModuleVersion, TGetModuleVersionProc);

VANTREL_EXPORT int _ServiceFunction(int command, int* value, TAutoData* data) {
    std::fputs("Automat: ServiceFunction() enter\n", stdout);
    int result = 0;
    try {
        automat::TAuto a;
        result = a.ServiceCall(unsigned(command), value, data);
    } catch (...) {
        char detail[32];
        std::snprintf(detail, sizeof detail, "command %d", command);
        LogError('M', "automat: the analysis failed", detail);
        result = 0;
    }
    std::fputs("Automat: ServiceFunction() leave\n", stdout);
    std::fflush(stdout);
    return result;
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TAutoServiceProc);
