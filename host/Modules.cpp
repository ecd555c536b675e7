/*
 * Calls the analysis and information libraries through the entry points held by TModuleDll, with
 * each call guarded so that anything raised is logged and turned into 0. RunAuto shows the busy
 * cursor for its call; CallInfo serves the RunInfo template.
 */
#include "host/Modules.h"

#include "model/LogFile.h"

TModules::TModules() : Dll(std::make_unique<TModuleDll>()) {}

TModules::~TModules() { Dll.reset(); }

int TModules::RunAuto(int command, TAutoData* data, int value) {
    // The destructor restores the cursor on every return, including the early return and a caught
    // exception.
    struct TCursorScope {
        TBusyCursor* cursor;
        explicit TCursorScope(TBusyCursor* c) : cursor(c) {
            if (cursor) cursor->Show();
        }
        ~TCursorScope() {
            if (cursor) cursor->Restore();
        }
    } scope(BusyCursor);

    TAutoServiceProc service = Dll ? Dll->AutoService : nullptr;
    // Every command reads the request; the library checks none of its pointers.
    if (!service || !data) return 0;
    try {
        // The library receives the address of the local copy of value, so nothing it writes there
        // reaches the caller.
        return service(command, &value, data);
    } catch (...) {
        LogError('M', "error doing auto.", "");
        return 0;
    }
}

int TModules::CallInfo(TRef* copy, void* application, bool readOnly) {
    TInfoServiceProc service = Dll ? Dll->InfoService : nullptr;
    if (!service) return 0;
    try {
        return service(readOnly ? icView : icEdit, &application, copy);
    } catch (...) {
        LogInfoFailure();
        return 0;
    }
}

void TModules::LogInfoFailure() { LogError('M', "error doing info.", ""); }
