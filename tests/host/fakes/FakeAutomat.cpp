// A stand-in for the analysis library. Built three ways: complete, without _DllInit
// (FAKE_NO_DLLINIT) and without _ServiceFunction (FAKE_NO_SERVICE); FAKE_INIT_RAISES makes its
// initialisation raise.
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "model/LogFile.h"
#include "model/SorData.h"

namespace {
TLogFile* g_log = nullptr;
int g_calls = 0;
int g_lastCommand = 0;
int g_lastValue = 0;
TSorData* g_lastTrace = nullptr;
int g_lastPointCount = -1;
} // namespace

// Commands of the fake beyond the real ones.
enum { fakeRaiseInt = 90, fakeRaiseStd = 91, fakeRaiseOwn = 92, fakeCheckLayout = 93 };

#ifndef FAKE_NO_DLLINIT
VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
#ifdef FAKE_INIT_RAISES
    (void)log;
    throw std::runtime_error("init failed");
#else
    g_log = log;
    if (log) log->Message('M', "fake automat init", "");
    return log;
#endif
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);
#endif

#ifndef FAKE_NO_SERVICE
VANTREL_EXPORT int _ServiceFunction(int command, int* value, TAutoData* data) {
    ++g_calls;
    g_lastCommand = command;
    g_lastValue = value ? *value : 0;
    g_lastTrace = data ? data->Trace : nullptr;
    g_lastPointCount = -1;
    switch (command) {
    case acAnalyse: // always with a real trace (other commands' tests hand in stand-in pointers)
        if (g_lastTrace && g_lastTrace->DataPts) g_lastPointCount = g_lastTrace->DataPts->TNDP;
        return 1;
    case acAnalyseIfNoEnd:
        // Edits what it was given: the value and the request itself.
        *value += 100;
        std::swap(data->Trace, data->BaseTrace);
        return *value;
    case fakeRaiseInt: throw 0;
    case fakeRaiseStd: throw std::runtime_error("analysis failed");
    case fakeRaiseOwn: {
        struct TOwnError {};
        throw TOwnError{};
    }
    case fakeCheckLayout: {
        const TAutoMonitorThresholds& m = data->MonitorThresholds;
        return m.dTHLoss == 0.2 && m.dTHRef == -60.0 && m.dTHdBkm == 0.25 &&
               std::strcmp(m.FileName.c_str(), "Monitor.ini") == 0 && data->Thresholds == nullptr;
    }
    default: return 0;
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TAutoServiceProc);
#endif

VANTREL_EXPORT TLogFile* FakeReceivedLog() { return g_log; }
VANTREL_EXPORT int FakeServiceCalls() { return g_calls; }
// The command, the value and the trace of the last _ServiceFunction call, as received.
VANTREL_EXPORT int FakeLastCommand() { return g_lastCommand; }
VANTREL_EXPORT int FakeLastValue() { return g_lastValue; }
VANTREL_EXPORT TSorData* FakeLastTrace() { return g_lastTrace; }
// The data points the trace of the last call held when it came, for acAnalyse (else -1).
VANTREL_EXPORT int FakeLastPointCount() { return g_lastPointCount; }

// Not exported: the libraries' default visibility is hidden.
extern "C" int FakeHiddenHelper() { return 1; }
