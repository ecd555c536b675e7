// A stand-in for a utility module: records each call of its _ServiceFunction (the command, the
// value behind the value pointer and the three pointers of the context) for the test to read
// through FakeUtilLastCall. Built also raising from every call (FAKE_RAISES) and without
// _ServiceFunction (FAKE_NO_SERVICE).
#include <stdexcept>

#include "host/abi/ModuleApi.h"

namespace {
int g_calls = 0;
int g_lastCommand = 0;
int g_lastValue = 0;
TModuleUtilContext g_lastContext;
} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

#ifndef FAKE_NO_SERVICE
VANTREL_EXPORT int _ServiceFunction(int command, int* value, TModuleUtilContext* context) {
    ++g_calls;
    g_lastCommand = command;
    g_lastValue = value ? *value : -1;
    g_lastContext = context ? *context : TModuleUtilContext{};
#ifdef FAKE_RAISES
    throw std::runtime_error("utility failed");
#endif
    return 0;
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TUtilServiceProc);
#endif

// How many calls so far; the last one's arguments.
VANTREL_EXPORT int FakeUtilLastCall(int* command, int* value, TModuleUtilContext* context) {
    *command = g_lastCommand;
    *value = g_lastValue;
    *context = g_lastContext;
    return g_calls;
}
