// A stand-in for the trace information library: "shows" the copy it is given by editing it.
#include <cstring>
#include <stdexcept>

#include "host/ModuleApi.h"
#include "model/LogFile.h"
#include "tests/host/fakes/FakeTrace.h"

namespace {
int g_lastCommand = 0;
void* g_lastApplication = nullptr;
} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _ServiceFunction(int command, void* value, TRef* ref) {
    g_lastCommand = command;
    g_lastApplication = value ? *static_cast<void**>(value) : nullptr;
    if (command != icEdit && command != icView) return 0;
    TFakeTrace* trace = *reinterpret_cast<TFakeTrace**>(ref);
    std::strcpy(trace->CID, "edited");
    trace->Points = -1;
    switch (trace->Behaviour) {
    case TFakeTrace::Confirm:
        return 1;
    case TFakeTrace::CancelAfterEdit:
        return 0;
    default:
        throw std::runtime_error("dialog failed");
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TInfoServiceProc);

VANTREL_EXPORT int FakeInfoLastCommand() { return g_lastCommand; }
VANTREL_EXPORT void* FakeInfoLastApplication() { return g_lastApplication; }
