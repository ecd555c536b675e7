/*
 * Owns the module loader, the trace file holder, the optional report builder and the utility list.
 * It wraps the analysis and trace-information entry points so that anything they raise is logged
 * under source 'M' and turns into 0. Shortcut and file-type registration build their paths from
 * the loader's executable folder.
 */
#include "host/modules/Modules.h"

#include "app/base/Ref.h"
#include "host/modules/DesktopShortcut.h"
#include "host/modules/FileTypes.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"

TModules::TModules(const TModulePrintFactory& print)
    : Dll(std::make_unique<TModuleDll>()), Files(std::make_unique<TModuleFiles>(this)), printFactory(print) {
    // The builder is created only when both functions exist, so the destructor can always hand it
    // back to Destroy.
    if (printFactory.Create && printFactory.Destroy) Print = printFactory.Create();
    Util = std::make_unique<TModuleUtil>(this);
    // The lambda reads this object's UtilContext; the destructor frees Util first, so it never
    // runs on a dead host.
    Util->ContextSource = [this] { return UtilContext; };
}

TModules::~TModules() {
    Util.reset();
    if (Print) printFactory.Destroy(Print);
    Print = nullptr;
    Files.reset();
    // The loader goes last, after the utility list whose modules it loaded.
    Dll.reset();
}

void TModules::ApplyLanguage() {
    if (Files) Files->BuildFilters();
    if (Util) Util->ApplyLanguage();
}

bool TModules::CreateShortcut(const std::string& link, const std::string& target, const std::string& description) {
    const std::string dir = Dll ? Dll->ExeDir : ExecutableDir();
    const std::string program = "Vantrel";
    TDesktopShortcut shortcut;
    if (link.empty()) {
        const std::string desktop = XdgDesktopDir();
        if (!desktop.empty()) shortcut.Link = desktop + "/" + program + ".desktop";
    } else {
        shortcut.Link = link;
    }
    // With an executable folder of "/opt/v/", the target becomes "/opt/v/Vantrel".
    shortcut.Target = target.empty() ? dir + program : target;
    shortcut.Name = description.empty() ? program : description;
    shortcut.Description = description;
    std::string error;
    if (WriteDesktopShortcut(shortcut, &error)) return true;
    LogError('M', "error creating shortcut.", error.c_str());
    return false;
}

void TModules::RegisterFileTypes(int, int) {
    TFileTypeRegistration registration;
    registration.DataHome = XdgDataHome();
    // Without a loader, both paths are bare program names.
    const std::string dir = Dll ? Dll->ExeDir : std::string();
    registration.Program = dir + "Vantrel";
    registration.Viewer = dir + "Melidra";
    std::string error;
    if (!RegisterTraceFileTypes(registration, &error)) LogError('M', "error registering extensions.", error.c_str());
}

int TModules::RunAuto(int command, TAutoData* data, int value) {
    // The scope object restores the cursor on every return, including the one after a caught
    // exception. It also shows the cursor when the call is refused for a missing service.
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
        return service(command, &value, data);
    } catch (...) {
        LogError('M', "error doing auto.", "");
        return 0;
    }
}

int TModules::RunInfo(TRef* ref, void* application, bool readOnly) {
    TInfoServiceProc service = Dll ? Dll->InfoService : nullptr;
    if (!ref || !service) return 0;
    try {
        // The library edits a copy; the caller's trace changes only when the dialog ended
        // with OK.
        TRef copy;
        copy.Assign(*ref);
        // The library gets the address of the local application pointer as its value argument.
        if (service(readOnly ? icView : icEdit, &application, &copy) == 0) return 0;
        ref->SorData->AssignInfo(*copy.SorData, 1);
        return 1;
    } catch (...) {
        LogError('M', "error doing info.", "");
        return 0;
    }
}
