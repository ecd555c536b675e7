// What the device tests share: a settings folder of their own (Model.ini, unit.ini,
// Vantrel.ini), a module host that loads the stand-in libraries built beside the test program,
// and the control calls of those libraries (the simulator link driver and the measurement
// library stand-in), bound by name from the very library the module host loads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/device/OTDR.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "platform/DynamicLibrary.h"
#include "platform/ExeDir.h"
#include "support/TestData.h"

class TSimInstrument;
class TUnitOTDR;

// The stand-in libraries, by file name in the test program's folder.
inline std::string FakePath(const std::string& name) { return ExecutableDir() + name; }

// An exported function of a library the test has loaded.
template <class Proc> Proc Bind(const TDynamicLibrary& library, const char* name) {
    auto proc = reinterpret_cast<Proc>(library.Symbol(name));
    EXPECT_NE(proc, nullptr) << name;
    return proc;
}

// The simulator link driver's counters and knobs; Reset on construction.
struct TSimDriver {
    explicit TSimDriver(const std::string& file = "sim_link_driver.so") {
        EXPECT_TRUE(library.Load(FakePath(file))) << library.LastError();
        Reset = Bind<void (*)()>(library, "SimDriverReset");
        Instrument = Bind<TSimInstrument* (*)()>(library, "SimDriverInstrument");
        SetSilentLinks = Bind<void (*)(int)>(library, "SimDriverSetSilentLinks");
        SetRefusedLinks = Bind<void (*)(int)>(library, "SimDriverSetRefusedLinks");
        Hold = Bind<void (*)(int)>(library, "SimDriverHold");
        Release = Bind<void (*)()>(library, "SimDriverRelease");
        WaitHeld = Bind<int (*)(int)>(library, "SimDriverWaitHeld");
        Loads = Bind<int (*)()>(library, "SimDriverLoads");
        LinksMade = Bind<int (*)()>(library, "SimDriverLinksMade");
        LinksDestroyed = Bind<int (*)()>(library, "SimDriverLinksDestroyed");
        Delays = Bind<int (*)()>(library, "SimDriverDelays");
        DeletedWhileBusy = Bind<int (*)()>(library, "SimDriverDeletedWhileBusy");
        Reset();
    }
    ~TSimDriver() { Release(); }

    TDynamicLibrary library;
    void (*Reset)() = nullptr;
    TSimInstrument* (*Instrument)() = nullptr;
    void (*SetSilentLinks)(int) = nullptr;
    void (*SetRefusedLinks)(int) = nullptr;
    void (*Hold)(int) = nullptr;
    void (*Release)() = nullptr;
    int (*WaitHeld)(int) = nullptr;
    int (*Loads)() = nullptr;
    int (*LinksMade)() = nullptr;
    int (*LinksDestroyed)() = nullptr;
    int (*Delays)() = nullptr;
    int (*DeletedWhileBusy)() = nullptr;
};

// One variant of the measurement library stand-in; FakeKorvaneReset on construction.
struct TFakeKorvane {
    explicit TFakeKorvane(const std::string& file = "fake_korvane.so") : path(FakePath(file)) {
        EXPECT_TRUE(library.Load(path)) << library.LastError();
        Bind<void (*)()>(library, "FakeKorvaneReset")();
        ParamPath = Bind<const char* (*)()>(library, "FakeKorvaneParamPath");
        InitDeviceCalls = Bind<int (*)()>(library, "FakeKorvaneInitDeviceCalls");
        InitMeasureCalls = Bind<int (*)()>(library, "FakeKorvaneInitMeasureCalls");
        Unit = Bind<TUnitOTDR* (*)()>(library, "FakeKorvaneUnit");
    }

    std::string path;
    TDynamicLibrary library;
    const char* (*ParamPath)() = nullptr;
    int (*InitDeviceCalls)() = nullptr;
    int (*InitMeasureCalls)() = nullptr;
    TUnitOTDR* (*Unit)() = nullptr;
};

// A settings folder for one test: Model.ini names the measurement library for model 26 (the
// simulator's) with its files, Vantrel.ini the simulator link driver.
class TDeviceFolder {
public:
    explicit TDeviceFolder(const std::string& name, const std::string& korvane = "fake_korvane.so")
        : dir(ScratchDir(name) + "/") {
        WriteModelIni(korvane);
        WriteVantrelIni("sim");
    }

    void WriteModelIni(const std::string& korvane, const std::string& extra = "") const {
        EXPECT_TRUE(WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=500\n\n[26]\nFDLL=" + FakePath(korvane) +
                                                         "\nFILE=param26.ini\nFINILAS=laser26.ini\n"
                                                         "FMEAS=meas26.ini\nFDSP=dsp26.bin\nFTYP=bin\n" +
                                                         extra));
    }
    void WriteVantrelIni(const std::string& portType) const {
        EXPECT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=" + portType +
                                                           "\nport_name=sim\nport_speed=9600\n\n[port]\n"
                                                           "sim=sim_link_driver.so\n"
                                                           "noconnect=sim_link_driver_noconnect.so\n"));
    }
    // A device object of this folder working with the folder's module host.
    std::unique_ptr<TOTDR> Make() { return std::make_unique<TOTDR>(&modules, dir); }

    std::string dir;
    TModules modules;
};

// Binds the simulator link driver into the device, opens a link and identifies the instrument:
// what the connection procedure does before Initialize.
inline bool Identify(TOTDR& device) {
    if (!device.Modules->Dll->LoadLink("sim_link_driver.so", &device)) return false;
    if (device.Connect("sim", 9600, TOTDR::kConnectTimeoutMs) != 0) return false;
    return device.GetDevInfo() == 0;
}
