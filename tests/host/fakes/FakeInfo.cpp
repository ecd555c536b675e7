// A stand-in for the trace information library: "shows" the copy of the trace it is given by
// editing it, then ends as the test asks (OK, Cancel after the edit, or raising).
#include <stdexcept>

#include "host/abi/ModuleApi.h"
#include "model/LogFile.h"
#include "model/SorData.h"

namespace {
int g_lastCommand = 0;
void* g_lastApplication = nullptr;
int g_behaviour = 0;
} // namespace

// What the fake dialog does after editing the copy.
enum { fakeConfirm = 0, fakeCancelAfterEdit = 1, fakeRaise = 2 };

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _ServiceFunction(int command, void* value, TRef* ref) {
    g_lastCommand = command;
    g_lastApplication = value ? *static_cast<void**>(value) : nullptr;
    if (command != icEdit && command != icView) return 0;
    // The library reads the holder through its first member, the trace pointer.
    TSorData* trace = *reinterpret_cast<TSorData**>(ref);
    trace->GenParams->CID = "edited";
    trace->SupParams->OMSN = "edited serial";
    trace->GenParams->NW = 1625; // not a descriptive field: never copied back
    switch (g_behaviour) {
    case fakeConfirm:
        return 1;
    case fakeCancelAfterEdit:
        return 0;
    default:
        throw std::runtime_error("dialog failed");
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TInfoServiceProc);

VANTREL_EXPORT void FakeInfoSetBehaviour(int behaviour) { g_behaviour = behaviour; }
VANTREL_EXPORT int FakeInfoLastCommand() { return g_lastCommand; }
VANTREL_EXPORT void* FakeInfoLastApplication() { return g_lastApplication; }
