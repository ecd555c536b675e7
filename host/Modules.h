// The module host: the one object through which the program loads its libraries and calls the
// analysis and trace information libraries. The main window makes one when it is constructed
// and deletes it when it closes, after the device object (so no link object outlives its
// driver).
#pragma once

#include <memory>

#include "host/ModuleApi.h"
#include "host/ModuleDll.h"

class TModuleFiles;
class TModulePrint;
class TModuleUtil;

// Shows the busy cursor around a call into the analysis library. The program sets one that
// uses the GUI; without one no cursor changes.
class TBusyCursor {
public:
    virtual ~TBusyCursor() = default;
    // Remembers the cursor and shows the hourglass.
    virtual void Show() noexcept = 0;
    // Back to the remembered cursor.
    virtual void Restore() noexcept = 0;
};

class TModules {
public:
    // Creates the loader; nothing is loaded yet.
    TModules();
    // Frees every library the loader holds.
    ~TModules();
    TModules(const TModules&) = delete;
    TModules& operator=(const TModules&) = delete;

    // Calls the analysis library's _ServiceFunction(command, &value, data) with the busy
    // cursor shown. 0 when the library or its entry point is not bound, for a null request,
    // and when the call raises anything (logged "error doing auto.", source 'M').
    int RunAuto(int command, TAutoData* data, int value);

    // Shows the trace information dialog for a copy of ref (icView when readOnly, else icEdit,
    // the address of application as value). When the library returns nonzero, the descriptive
    // fields of the copy go back into ref's trace (AssignInfo, flag 1) and the result is 1;
    // otherwise 0 and ref is untouched. Anything raised is logged "error doing info."
    // (source 'M') and gives 0.
    //
    // TRefT is the program's trace holder: default-constructible, Assign(const TRefT&),
    // GetSorData() returning a trace with AssignInfo(other trace, int flag).
    template <class TRefT>
    int RunInfo(TRefT* ref, void* application, bool readOnly);

    // The busy cursor of RunAuto (not owned; null for none).
    void SetBusyCursor(TBusyCursor* cursor) { BusyCursor = cursor; }

    // Owned holders. Files, Print and Util are created and deleted here once they exist.
    std::unique_ptr<TModuleDll> Dll;
    TModuleFiles* Files = nullptr;
    TModulePrint* Print = nullptr;
    TModuleUtil* Util = nullptr;

private:
    // The guarded call of the information library's _ServiceFunction.
    int CallInfo(TRef* copy, void* application, bool readOnly);
    static void LogInfoFailure();

    TBusyCursor* BusyCursor = nullptr;
};

template <class TRefT>
int TModules::RunInfo(TRefT* ref, void* application, bool readOnly) {
    if (!ref || !Dll || !Dll->InfoService) return 0;
    try {
        auto copy = std::make_unique<TRefT>();
        copy->Assign(*ref);
        // The library reads the holder through its first member, the trace pointer.
        if (CallInfo(reinterpret_cast<TRef*>(copy.get()), application, readOnly) == 0) return 0;
        auto* target = ref->GetSorData();
        auto* edited = copy->GetSorData();
        if constexpr (requires { target->AssignInfo(*edited, 1); })
            target->AssignInfo(*edited, 1);
        else
            target->AssignInfo(edited, 1);
        return 1;
    } catch (...) {
        LogInfoFailure();
        return 0;
    }
}
