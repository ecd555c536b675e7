// The measurement library as the program loads it: Korvane.so from the build's bin folder, each
// export bound by its name.
#pragma once

#include <type_traits>

#include "host/abi/ModuleApi.h"
#include "platform/DynamicLibrary.h"
#include "support/TestData.h"

// Loads Korvane.so from the test bin folder and binds each export by name into its
// function-pointer field, then initialises the library once. `loaded` ends true only when the load
// and every symbol lookup succeeded, so callers check it before calling any pointer.
struct TKorvane {
    TKorvane() {
        loaded = Library.Load(TestBinDir() + "/Korvane.so");
        auto bind = [&](auto& fn, const char* name) {
            // The symbol is cast to the field's own pointer type; remove_reference is needed
            // because `fn` is a reference to that field.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(Library.Symbol(name));
            // A single missing export leaves `loaded` false for good, while the remaining exports
            // are still bound.
            loaded = loaded && fn;
        };
        bind(DllInit, kExportDllInit);
        bind(GetModuleVersion, kExportGetModuleVersion);
        bind(InitDevice, kExportInitDevice);
        bind(InitMeasure, kExportInitMeasure);
        bind(MeasStep, kExportMeasStep);
        bind(MeasFull, kExportMeasFull);
        bind(Service, kExportServiceFunction);
        bind(AddDevice, kExportMDAddDevice);
        bind(DeleteDevice, kExportMDDeleteDevice);
        bind(MDInitDevice, kExportMDInitDevice);
        bind(MDInitMeasure, kExportMDInitMeasure);
        bind(MDMeasStep, kExportMDMeasStep);
        bind(MDMeasFull, kExportMDMeasFull);
        bind(MDService, kExportMDServiceFunction);
        // DllInit runs only with a complete set of exports, and is given a null argument.
        if (loaded) DllInit(nullptr);
    }
    TDynamicLibrary Library;
    bool loaded = false;
    TDllInitProc DllInit = nullptr;
    TGetModuleVersionProc GetModuleVersion = nullptr;
    TInitDeviceProc InitDevice = nullptr;
    TInitMeasureProc InitMeasure = nullptr;
    TMeasStepProc MeasStep = nullptr;
    TMeasFullProc MeasFull = nullptr;
    TDeviceServiceProc Service = nullptr;
    TMDAddDeviceProc AddDevice = nullptr;
    TMDDeleteDeviceProc DeleteDevice = nullptr;
    TMDInitDeviceProc MDInitDevice = nullptr;
    TMDInitMeasureProc MDInitMeasure = nullptr;
    TMDMeasStepProc MDMeasStep = nullptr;
    TMDMeasFullProc MDMeasFull = nullptr;
    TMDServiceFunctionProc MDService = nullptr;
};
