// A stand-in for the trace information library: "shows" the copy of the trace it is given by
// editing it, then ends as the test asks (OK, Cancel after the edit, or raising). Its file entry
// point writes its arguments into "FakeShowMelidra.txt" next to the executable (the viewer's
// tests run the viewer as a program of its own) and returns kFakeShowResult; it counts how often
// it was told that it was let go.
#include <cstdio>
#include <stdexcept>

#include "host/abi/ModuleApi.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"

namespace {
int g_lastCommand = 0;
void* g_lastApplication = nullptr;
int g_behaviour = 0;
int g_detached = 0;
// What _ShowMelidra returns: none of the results the viewer gives by itself.
constexpr int kFakeShowResult = 7;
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
    case fakeConfirm: return 1;
    case fakeCancelAfterEdit: return 0;
    default: throw std::runtime_error("dialog failed");
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TInfoServiceProc);

VANTREL_EXPORT void FakeInfoSetBehaviour(int behaviour) { g_behaviour = behaviour; }
VANTREL_EXPORT int FakeInfoLastCommand() { return g_lastCommand; }
VANTREL_EXPORT void* FakeInfoLastApplication() { return g_lastApplication; }

VANTREL_EXPORT int _ShowMelidra(const char* path, const char* displayName, int readOnly, int toolWindow) {
    if (FILE* f = std::fopen((ExecutableDir() + "FakeShowMelidra.txt").c_str(), "w")) {
        std::fprintf(f, "%s\n%s\n%d\n%d\n", path ? path : "(null)", displayName ? displayName : "(null)", readOnly,
                     toolWindow);
        std::fclose(f);
    }
    return kFakeShowResult;
}
VANTREL_CHECK_EXPORT(_ShowMelidra, TShowMelidraProc);

VANTREL_EXPORT void _DllDetach() { ++g_detached; }
VANTREL_CHECK_EXPORT(_DllDetach, TDllDetachProc);
VANTREL_EXPORT int FakeInfoDetachCount() { return g_detached; }
