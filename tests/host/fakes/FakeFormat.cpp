// A stand-in for a file-format module: traces of its own small text format,
//
//     FAKETRACE
//     CID=<cable id>
//     NW=<nominal wavelength>
//
// read into and written from the trace holder the program passes (its path, its trace). Its
// commands: 11 reads, 12 writes, 13 and 14 answer 0 without doing anything, 15 raises. Built
// also without _ServiceFunction (FAKE_NO_SERVICE).
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/base/Ref.h"
#include "host/abi/ModuleApi.h"
#include "model/LogFile.h"
#include "model/SorData.h"

namespace {
int g_calls = 0;
int g_inits = 0;
int g_lastCommand = 0;
int g_lastIndex = 0;

#ifndef FAKE_NO_SERVICE
enum { fmtRead = 11, fmtWrite = 12, fmtReadRefuses = 13, fmtWriteRefuses = 14, fmtRaise = 15 };

int ReadTrace(TRef* ref) {
    FILE* f = std::fopen(ref->FileName.c_str(), "rb");
    if (!f) return 0;
    char line[256];
    int ok = std::fgets(line, sizeof line, f) && std::strncmp(line, "FAKETRACE", 9) == 0;
    TSorData* trace = ref->GetSorData();
    while (ok && std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = 0;
        if (std::strncmp(line, "CID=", 4) == 0) trace->GenParams->CID = line + 4;
        int nw = 0;
        if (std::sscanf(line, "NW=%d", &nw) == 1) trace->GenParams->NW = int16_t(nw);
    }
    std::fclose(f);
    return ok;
}

int WriteTrace(TRef* ref) {
    FILE* f = std::fopen(ref->FileName.c_str(), "wb");
    if (!f) return 0;
    const TSorData* trace = ref->GetSorData();
    std::fprintf(f, "FAKETRACE\nCID=%s\nNW=%hd\n", trace->GenParams->CID.c_str(), trace->GenParams->NW);
    return std::fclose(f) == 0;
}
#endif
} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
    ++g_inits;
    return log;
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

#ifndef FAKE_NO_SERVICE
VANTREL_EXPORT int _ServiceFunction(int command, int* index, TRef* ref) {
    ++g_calls;
    g_lastCommand = command;
    g_lastIndex = index ? *index : -1;
    switch (command) {
    case fmtRead: return ReadTrace(ref);
    case fmtWrite: return WriteTrace(ref);
    case fmtRaise: throw std::runtime_error("format module failed");
    default: return 0;
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TFormatServiceProc);
#endif

VANTREL_EXPORT int FakeFormatCalls() { return g_calls; }
VANTREL_EXPORT int FakeFormatInits() { return g_inits; }
VANTREL_EXPORT int FakeFormatLastCommand() { return g_lastCommand; }
VANTREL_EXPORT int FakeFormatLastIndex() { return g_lastIndex; }
