// The module host: the one object through which the program loads its libraries and calls the
// analysis and trace information libraries. The main window makes one when it is constructed
// and deletes it when it closes, after the device object (so no link object outlives its
// driver).
#pragma once

#include <memory>
#include <string>

#include "host/abi/ModuleApi.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/ModuleUtil.h"

class TModuleFiles;
class TModulePrint;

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

// The report builder lives above the host (it draws and prints): whoever makes the host says
// how it is made and deleted. Both null: the host has none.
struct TModulePrintFactory {
    TModulePrint* (*Create)() = nullptr;
    void (*Destroy)(TModulePrint*) = nullptr;
};

class TModules {
public:
    // Creates the loader, the trace file holder, the report builder (when a factory is given)
    // and the utility list, in this order; nothing is loaded yet. The utility list takes its
    // context at each click from UtilContext.
    explicit TModules(const TModulePrintFactory& print = {});
    // Deletes the utility list (which frees the utility modules), the report builder, the trace
    // file holder (which frees the file-format modules),
    // then the loader (which frees the four fixed libraries).
    ~TModules();
    TModules(const TModules&) = delete;
    TModules& operator=(const TModules&) = delete;

    // Calls the analysis library's _ServiceFunction(command, &value, data) with the busy
    // cursor shown. 0 when the library or its entry point is not bound, for a null request,
    // and when the call raises anything (logged "error doing auto.", source 'M').
    int RunAuto(int command, TAutoData* data, int value);

    // Shows the trace information dialog for a copy of ref (icView when readOnly, else icEdit,
    // the address of application as value). When the library returns nonzero (the dialog
    // ended with OK), the descriptive fields of the copy go back into ref's trace (AssignInfo
    // with its module-serial flag set) and the result is 1; otherwise 0 and ref is untouched.
    // Anything raised is logged "error doing info." (source 'M') and gives 0.
    int RunInfo(TRef* ref, void* application, bool readOnly);

    // After a change of language: the file dialogs' filters are built again and the utility
    // items take their captions (their texts come from the language table).
    void ApplyLanguage();

    // Registers the ".sor" and ".ref" file types for the user: desktop entries that open them
    // with the program in the executable's folder (and a ".sor" file's information with the
    // viewer Melidra there), MIME types and icons under $XDG_DATA_HOME. Both arguments are not
    // looked at. A failure is logged "error registering extensions." (source 'M') and nothing
    // more.
    void RegisterFileTypes(int, int);

    // A launcher of the program on the user's desktop. An empty link gives the desktop folder
    // (XdgDesktopDir) + the program's base name + ".desktop", an empty target the program in
    // the executable's folder, an empty description the program's base name as the launcher's
    // name and no comment. A failure is logged "error creating shortcut." (source 'M'); false
    // then.
    bool CreateShortcut(const std::string& link, const std::string& target, const std::string& description);

    // The busy cursor of RunAuto (not owned; null for none).
    void SetBusyCursor(TBusyCursor* cursor) { BusyCursor = cursor; }

    // Owned holders, created in the order Dll, Files, Print, Util and deleted in the reverse
    // order, the loader last (it frees the four fixed libraries). Print is made and deleted
    // through the factory.
    std::unique_ptr<TModuleDll> Dll;
    std::unique_ptr<TModuleFiles> Files;
    TModulePrint* Print = nullptr;
    std::unique_ptr<TModuleUtil> Util;
    // What a utility module works with while its command runs: the device object keeps it up
    // to date (its link, device information record and itself once its measurement library is
    // loaded). Written by the connection procedure, read only while none runs.
    TModuleUtilContext UtilContext;

private:
    TBusyCursor* BusyCursor = nullptr;
    TModulePrintFactory printFactory;
};
