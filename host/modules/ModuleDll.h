// The loader of the module host: loads every library by file name, calls its _DllInit with
// the program's log and binds its entry points by name. Four roles have a slot of their own
// (analysis, trace information, link driver, measurement); utility and file-format modules are
// loaded through LoadModule into the slot of their table entry.
#pragma once

#include <string>

#include "host/abi/ModuleApi.h"
#include "platform/DynamicLibrary.h"

// Lists of modules in Vantrel.ini ("util_01", "act_01", "ext_01" ...) number their keys with
// two digits: a count read from the settings is taken within 0..99.
inline constexpr int kMaxListedModules = 99;
int ClampListedModuleCount(int count);
// The key of list entry number (1..99): prefix followed by the number in two digits.
std::string ListedModuleKey(const char* prefix, int number);

// Address of an export as the entry point type that the program calls it with; null when the
// library is not loaded or lacks the export.
template <class Proc> Proc BindExport(const TDynamicLibrary& library, const char* name) {
    return reinterpret_cast<Proc>(library.Symbol(name));
}

class TModuleDll {
public:
    // ExeDir := the executable's folder; nothing loaded, nothing bound.
    TModuleDll();
    // Frees the libraries in the order analysis, link driver, information, measurement.
    ~TModuleDll();
    TModuleDll(const TModuleDll&) = delete;
    TModuleDll& operator=(const TModuleDll&) = delete;

    // The name a library is loaded from: a name that is not an absolute path is taken relative
    // to ExeDir (an empty name gives ExeDir itself, which does not load).
    std::string FullName(const std::string& name) const;

    // Loads one library into a slot, freeing what the slot held first (also when the new load
    // then fails). With callInit, a library exporting _DllInit gets the program's log.
    // Logs "module loaded:" with the full name, or "error loading module:" with the full name
    // and the reason (source 'M'); LoadError keeps the reason of a failed load (the loader's own
    // words, "no library is named" for an empty name, or "its initialisation failed").
    bool LoadModule(TDynamicLibrary& slot, const std::string& name, bool callInit);

    // The analysis library; AutoService := its _ServiceFunction (null when it lacks one).
    bool LoadAuto(const std::string& name);
    // The trace information library; InfoService := its _ServiceFunction.
    bool LoadInfo(const std::string& name);

    // The link driver; binds _Connect and _GetDevInfo (each null when missing). On a failed
    // load the library that was in the slot is gone, and so are the entries bound from it:
    // both become null.
    bool LoadLink(const std::string& name, TConnectProc& connect, TGetDevInfoProc& getDevInfo);
    // The same into a device object's EntryConnect and EntryGetDevInfo. False for no device.
    template <class TDevice> bool LoadLink(const std::string& name, TDevice* device) {
        if (!device) return false;
        return LoadLink(name, device->EntryConnect, device->EntryGetDevInfo);
    }

    // The measurement library; binds _InitDevice, _InitMeasure, _MeasFull, _MeasStep and
    // _ServiceFunction (each null when missing); all null after a failed load.
    bool LoadMeasure(const std::string& name, TInitDeviceProc& initDevice, TInitMeasureProc& initMeasure,
                     TMeasFullProc& measFull, TMeasStepProc& measStep, TDeviceServiceProc& service);
    // The same into a device object's EntryInitDevice ... EntryServiceFunction.
    template <class TDevice> bool LoadMeasure(const std::string& name, TDevice* device) {
        if (!device) return false;
        return LoadMeasure(name, device->EntryInitDevice, device->EntryInitMeasure, device->EntryMeasFull,
                           device->EntryMeasStep, device->EntryServiceFunction);
    }

    std::string ExeDir;    // with its trailing '/'
    std::string LoadError; // why the last LoadModule failed; empty after a load that worked
    TDynamicLibrary AutoModule;
    TDynamicLibrary InfoModule;
    TDynamicLibrary LinkModule;
    TDynamicLibrary MeasureModule;
    TAutoServiceProc AutoService = nullptr;
    TInfoServiceProc InfoService = nullptr;
};
