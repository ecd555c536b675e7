/*
 * Loads the program's plug-in libraries from the executable's folder into four slots and binds
 * their exports. Each Load method first nulls the pointers bound from its slot, then calls
 * LoadModule. LoadModule frees the slot, loads the library, runs its init export with the model
 * log, restores the numeric locale and logs the result. After a failed load the pointers stay null
 * and LoadError says why.
 */
#include "host/modules/ModuleDll.h"

#include <cstdio>

#include "model/LogFile.h"
#include "platform/ExeDir.h"

int ClampListedModuleCount(int count) {
    // For example, -3 gives 0, and anything above kMaxListedModules gives kMaxListedModules.
    if (count < 0) return 0;
    return count > kMaxListedModules ? kMaxListedModules : count;
}

std::string ListedModuleKey(const char* prefix, int number) {
    char digits[16];
    // Numbers are padded to two digits, so 7 gives "07" and 12 gives "12". A null prefix counts as
    // empty.
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(prefix ? prefix : "") + digits;
}

TModuleDll::TModuleDll() : ExeDir(ExecutableDir()) {}

TModuleDll::~TModuleDll() {
    // The service pointers point into the libraries, so they are cleared before the libraries are
    // freed.
    AutoService = nullptr;
    InfoService = nullptr;
    AutoModule.Free();
    LinkModule.Free();
    InfoModule.Free();
    MeasureModule.Free();
}

std::string TModuleDll::FullName(const std::string& name) const { return ResolveInFolder(ExeDir, name); }

bool TModuleDll::LoadModule(TDynamicLibrary& slot, const std::string& name, bool callInit) {
    // The slot is freed first, so a failed load never leaves the previous library in use.
    slot.Free();
    LoadError.clear();
    std::string full = FullName(name);
    // An empty name is never passed to Load.
    bool loaded = !name.empty() && slot.Load(full);
    if (name.empty())
        LoadError = "no library is named";
    else if (!loaded)
        LoadError = slot.LastError();
    if (loaded && callInit) {
        // A library without an init export still loads; only a throwing init rejects it.
        if (TDllInitProc init = BindExport<TDllInitProc>(slot, kExportDllInit)) {
            try {
                init(ModelLog());
            } catch (...) {
                // A library whose initialisation fails is not used.
                slot.Free();
                loaded = false;
                LoadError = "its initialisation failed";
            }
        }
    }
    // Loading may have changed the C library's locale; numbers in files keep their '.'. The
    // locale is set only when a load did change it: the connection to an instrument loads its
    // libraries on a worker thread, and setting the locale there would race with the GUI.
    if (!DecimalPointIsDot()) UseCNumericLocale();
    if (loaded)
        LogMessage('M', "module loaded:", full.c_str());
    else
        LogError('M', "error loading module:", (full + " (" + LoadError + ")").c_str());
    return loaded;
}

bool TModuleDll::LoadAuto(const std::string& name) {
    AutoService = nullptr;
    if (!LoadModule(AutoModule, name, true)) return false;
    // The load counts as successful even without the service export, so AutoService may stay null.
    // The same holds for the other Load methods' pointers.
    AutoService = BindExport<TAutoServiceProc>(AutoModule, kExportServiceFunction);
    return true;
}

bool TModuleDll::LoadInfo(const std::string& name) {
    InfoService = nullptr;
    if (!LoadModule(InfoModule, name, true)) return false;
    InfoService = BindExport<TInfoServiceProc>(InfoModule, kExportServiceFunction);
    return true;
}

bool TModuleDll::LoadLink(const std::string& name, TConnectProc& connect, TGetDevInfoProc& getDevInfo) {
    // Whatever was bound from this slot goes with the library it came from.
    connect = nullptr;
    getDevInfo = nullptr;
    // Because the pointers were nulled above, a failed load leaves the caller with no stale
    // pointers into a freed library.
    if (!LoadModule(LinkModule, name, true)) return false;
    connect = BindExport<TConnectProc>(LinkModule, kExportConnect);
    getDevInfo = BindExport<TGetDevInfoProc>(LinkModule, kExportGetDevInfo);
    return true;
}

bool TModuleDll::LoadMeasure(const std::string& name, TInitDeviceProc& initDevice, TInitMeasureProc& initMeasure,
                             TMeasFullProc& measFull, TMeasStepProc& measStep, TDeviceServiceProc& service) {
    initDevice = nullptr;
    initMeasure = nullptr;
    measFull = nullptr;
    measStep = nullptr;
    service = nullptr;
    if (!LoadModule(MeasureModule, name, true)) return false;
    initDevice = BindExport<TInitDeviceProc>(MeasureModule, kExportInitDevice);
    initMeasure = BindExport<TInitMeasureProc>(MeasureModule, kExportInitMeasure);
    measFull = BindExport<TMeasFullProc>(MeasureModule, kExportMeasFull);
    measStep = BindExport<TMeasStepProc>(MeasureModule, kExportMeasStep);
    service = BindExport<TDeviceServiceProc>(MeasureModule, kExportServiceFunction);
    return true;
}
