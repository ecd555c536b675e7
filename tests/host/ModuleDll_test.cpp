#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "host/abi/RangeView.h"
#include "host/modules/ModuleDll.h"
#include "platform/ExeDir.h"
#include "tests/host/LogCapture.h"

namespace {

// The entry points a device object keeps, under the names the loader writes.
struct TFakeDevice {
    TConnectProc EntryConnect = nullptr;
    TGetDevInfoProc EntryGetDevInfo = nullptr;
    TInitDeviceProc EntryInitDevice = nullptr;
    TInitMeasureProc EntryInitMeasure = nullptr;
    TMeasFullProc EntryMeasFull = nullptr;
    TMeasStepProc EntryMeasStep = nullptr;
    TDeviceServiceProc EntryServiceFunction = nullptr;
};

std::string Loaded(const std::string& full) { return "M M\t module loaded: " + full; }
std::string NotLoaded(const std::string& full, const std::string& reason) {
    return "M E\t error loading module: " + full + " (" + reason + ")";
}

bool MappedInProcess(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

} // namespace

TEST(TModuleDll, NamesAreTakenFromTheExecutablesFolder) {
    TLogCapture log("dll-names");
    TModuleDll dll;
    EXPECT_EQ(dll.ExeDir, ExecutableDir());
    ASSERT_EQ(dll.ExeDir.back(), '/');

    // A bare name loads from the executable's folder whatever the current folder is.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(ScratchDir("dll-elsewhere").c_str()), 0);
    bool bare = dll.LoadAuto("fake_automat.so");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(bare);
    EXPECT_TRUE(dll.AutoModule.IsLoaded());
    EXPECT_NE(dll.AutoService, nullptr);

    // An absolute path is used as it is.
    std::string absolute = dll.ExeDir + "fake_info.so";
    EXPECT_TRUE(dll.LoadInfo(absolute));
    EXPECT_NE(dll.InfoService, nullptr);

    // An empty name names no library; nothing is loaded.
    EXPECT_FALSE(dll.LoadInfo(""));
    EXPECT_EQ(dll.LoadError, "no library is named");
    EXPECT_EQ(log.Count(Loaded(dll.ExeDir + "fake_automat.so")), 1);
    EXPECT_EQ(log.Count(Loaded(absolute)), 1);
    EXPECT_EQ(log.Count(NotLoaded(dll.ExeDir, "no library is named")), 1);
}

TEST(TModuleDll, WhatIsNotALibraryFailsCleanly) {
    TLogCapture log("dll-bogus");
    std::string bogus = ScratchDir("dll-bogus-file") + "/bogus.so";
    ASSERT_TRUE(WriteFileBytes(bogus, {'n', 'o', 't', ' ', 'E', 'L', 'F'}));
    TModuleDll dll;
    // Each failure keeps the loader's reason, in the log too.
    EXPECT_FALSE(dll.LoadAuto(bogus));
    const std::string notElf = dll.LoadError;
    EXPECT_NE(notElf.find(bogus), std::string::npos) << notElf;
    // (The loader's words follow the user's language; they name the file in any.)
    EXPECT_FALSE(dll.LoadAuto("no_such_module.so"));
    const std::string missing = dll.LoadError;
    EXPECT_NE(missing.find(dll.ExeDir + "no_such_module.so"), std::string::npos) << missing;
    const std::string folder = ScratchDir("dll-bogus-folder");
    EXPECT_FALSE(dll.LoadAuto(folder));
    EXPECT_NE(dll.LoadError.find(folder), std::string::npos) << dll.LoadError;
    EXPECT_FALSE(dll.AutoModule.IsLoaded());
    EXPECT_EQ(dll.AutoService, nullptr);
    EXPECT_EQ(log.Count(NotLoaded(bogus, notElf)), 1) << log.Text();
    EXPECT_EQ(log.Count(NotLoaded(dll.ExeDir + "no_such_module.so", missing)), 1);
    EXPECT_TRUE(dll.LoadAuto("fake_automat.so"));
    EXPECT_TRUE(dll.LoadError.empty());
}

TEST(TModuleDll, InitReceivesTheProgramsLogOncePerLoad) {
    TLogCapture log("dll-init");
    TModuleDll dll;
    ASSERT_TRUE(dll.LoadAuto("fake_automat.so"));
    auto received = BindExport<TLogFile* (*)()>(dll.AutoModule, "FakeReceivedLog");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received(), &log.log);
    ASSERT_TRUE(dll.LoadAuto("fake_automat.so")); // a reload initialises again
    EXPECT_EQ(log.Count("M M\t fake automat init "), 2);

    // Without the init call (file-format modules call it themselves) nothing is handed over.
    TDynamicLibrary slot;
    ASSERT_TRUE(dll.LoadModule(slot, "fake_automat.so", false));
    EXPECT_EQ(log.Count("M M\t fake automat init "), 2);
}

TEST(TModuleDll, MissingExportsStayUnbound) {
    TLogCapture log("dll-missing");
    TModuleDll dll;
    // Without _DllInit the library is loaded and used without the call.
    ASSERT_TRUE(dll.LoadAuto("fake_automat_noinit.so"));
    EXPECT_NE(dll.AutoService, nullptr);
    EXPECT_EQ(log.Count("M M\t fake automat init "), 0);
    // Without _ServiceFunction the load succeeds and nothing is bound.
    ASSERT_TRUE(dll.LoadAuto("fake_automat_noservice.so"));
    EXPECT_TRUE(dll.AutoModule.IsLoaded());
    EXPECT_EQ(dll.AutoService, nullptr);
    // Only what the library marks for export is visible.
    EXPECT_EQ(dll.AutoModule.Symbol("FakeHiddenHelper"), nullptr);
    EXPECT_NE(dll.AutoModule.Symbol("FakeServiceCalls"), nullptr);
}

TEST(TModuleDll, AFailedLoadFreesTheOldLibraryAndItsEntries) {
    TLogCapture log("dll-reload");
    TModuleDll dll;
    std::string automat = dll.ExeDir + "fake_automat.so";
    ASSERT_TRUE(dll.LoadAuto("fake_automat.so"));
    ASSERT_TRUE(MappedInProcess(automat));
    EXPECT_FALSE(dll.LoadAuto("no_such_module.so"));
    EXPECT_FALSE(dll.AutoModule.IsLoaded());
    EXPECT_EQ(dll.AutoService, nullptr);
    // The code stays mapped for the objects the library made; the slot is free all the same.
    EXPECT_TRUE(MappedInProcess(automat));

    TFakeDevice device;
    ASSERT_TRUE(dll.LoadLink("fake_link.so", &device));
    ASSERT_NE(device.EntryConnect, nullptr);
    EXPECT_FALSE(dll.LoadLink("no_such_driver.so", &device));
    EXPECT_EQ(device.EntryConnect, nullptr);
    EXPECT_EQ(device.EntryGetDevInfo, nullptr);

    ASSERT_TRUE(dll.LoadMeasure("fake_measure.so", &device));
    ASSERT_NE(device.EntryMeasStep, nullptr);
    EXPECT_FALSE(dll.LoadMeasure("", &device));
    EXPECT_EQ(device.EntryInitDevice, nullptr);
    EXPECT_EQ(device.EntryMeasStep, nullptr);
    EXPECT_EQ(device.EntryServiceFunction, nullptr);
    EXPECT_FALSE(dll.MeasureModule.IsLoaded());
    EXPECT_FALSE(dll.LoadMeasure("fake_measure.so", static_cast<TFakeDevice*>(nullptr)));
}

TEST(TModuleDll, ALibraryWhoseInitRaisesIsNotUsed) {
    TLogCapture log("dll-badinit");
    TModuleDll dll;
    EXPECT_FALSE(dll.LoadAuto("fake_automat_badinit.so"));
    EXPECT_FALSE(dll.AutoModule.IsLoaded());
    EXPECT_EQ(dll.AutoService, nullptr);
    EXPECT_EQ(dll.LoadError, "its initialisation failed");
    EXPECT_EQ(log.Count(NotLoaded(dll.ExeDir + "fake_automat_badinit.so", "its initialisation failed")), 1);
}

TEST(TModuleDll, LinkDriverEntriesAndTheLinkCrossTheBoundary) {
    TLogCapture log("dll-link");
    TFakeDevice device;
    {
        TModuleDll dll;
        // A library without the driver's exports loads, and leaves them unbound.
        ASSERT_TRUE(dll.LoadLink("fake_automat.so", &device));
        EXPECT_EQ(device.EntryConnect, nullptr);
        EXPECT_EQ(device.EntryGetDevInfo, nullptr);

        ASSERT_TRUE(dll.LoadLink("fake_link.so", &device));
        ASSERT_NE(device.EntryConnect, nullptr);
        ASSERT_NE(device.EntryGetDevInfo, nullptr);
        auto destroyed = BindExport<int (*)()>(dll.LinkModule, "FakeLinksDestroyed");
        ASSERT_NE(destroyed, nullptr);

        TPort* link = nullptr;
        EXPECT_EQ(device.EntryConnect(&link, "loop", 5000, 800), 0);
        ASSERT_NE(link, nullptr);
        EXPECT_STREQ(link->Name, "loop");
        EXPECT_EQ(link->MaxBlock(), 128); // the library's own override
        EXPECT_EQ(link->Timeout, 800);
        EXPECT_EQ(link->MaxBlock(), 128);
        EXPECT_TRUE(link->IsUsable());
        // The program's build of the base operations calls the driver's transport.
        EXPECT_NE(link->WriteWordBE(0x1234), 0);
        uint16_t w = 0;
        EXPECT_TRUE(link->ReadWord(&w));
        EXPECT_EQ(w, 0x3412);

        TQZVDevInfo info;
        ASSERT_TRUE(SetRecordText(info.MeasFile, "meas.ini"));
        EXPECT_EQ(device.EntryGetDevInfo(link, &info), 0);
        EXPECT_EQ(info.Ready, 0x80);
        EXPECT_EQ(info.Version, 0x08);
        EXPECT_EQ(info.Model, 611);
        EXPECT_EQ(info.Serial, 42);
        EXPECT_EQ(info.TimeBase, 12.5);
        EXPECT_EQ(info.Date, 0x12345678);
        EXPECT_EQ(info.InfoAddrHi, 0xAB);
        EXPECT_EQ(info.InfoAddrLo, 0xCD);
        EXPECT_STREQ(info.MeasFile, "meas.ini"); // the program's fields stay
        EXPECT_EQ(info.DspStart, 256);
        EXPECT_EQ(device.EntryGetDevInfo(nullptr, &info), 1);

        // The program deletes the driver's object through the virtual destructor.
        delete link;
        EXPECT_EQ(destroyed(), 1);

        // A link whose opening failed is handed over all the same.
        link = nullptr;
        EXPECT_EQ(device.EntryConnect(&link, "refuse", 5000, 800), 1);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Error, 1);
        EXPECT_FALSE(link->IsUsable());
        delete link;
        EXPECT_EQ(destroyed(), 2);
    }
}

TEST(TModuleDll, ObjectsALibraryMadeOutliveItsUnloading) {
    // The program keeps (and deletes) link objects and trace blocks that a library created
    // after the library is freed or loaded again; their virtual functions must still work.
    TLogCapture log("dll-outlive");
    TPort* link = nullptr;
    {
        TModuleDll dll;
        TFakeDevice device;
        ASSERT_TRUE(dll.LoadLink("fake_link.so", &device));
        ASSERT_EQ(device.EntryConnect(&link, "loop", 5000, 800), 0);
        ASSERT_NE(link, nullptr);
    }
    EXPECT_EQ(link->MaxBlock(), 128); // the library's own override
    delete link;                      // through the virtual destructor, in the library's code
}

TEST(TModuleDll, MeasurementEntriesAreBoundByName) {
    TLogCapture log("dll-measure");
    TModuleDll dll;
    TFakeDevice device;
    ASSERT_TRUE(dll.LoadMeasure("fake_measure.so", &device));
    EXPECT_NE(device.EntryInitDevice, nullptr);
    EXPECT_EQ(device.EntryInitMeasure, nullptr);
    EXPECT_EQ(device.EntryMeasFull, nullptr);
    ASSERT_NE(device.EntryMeasStep, nullptr);
    ASSERT_NE(device.EntryServiceFunction, nullptr);

    TPort link;
    TQZVDevInfo info;
    EXPECT_EQ(device.EntryInitDevice(&link, &info), 5);
    ASSERT_TRUE(SetRecordText(info.MeasFile, "meas.ini"));
    EXPECT_EQ(device.EntryInitDevice(&link, &info), 0);

    TRangeView view;
    view.Kind = 2;
    view.Points = 1500;
    int state = msStart;
    EXPECT_EQ(device.EntryMeasStep(nullptr, &view, &state), 0);
    EXPECT_EQ(state, msDone);
    EXPECT_EQ(view.FullEnd, 1000.0);

    int value = 0;
    EXPECT_EQ(device.EntryServiceFunction(dsMeasTime, &value, nullptr), 1);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(device.EntryServiceFunction(dsBadBlocks, &value, nullptr), 0);
}

TEST(TModuleDll, EveryLoadLeavesNumbersWithAPoint) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TLogCapture log("dll-locale");
    TModuleDll dll;
    ASSERT_TRUE(dll.LoadAuto("fake_automat.so"));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_FALSE(dll.LoadAuto("no_such_module.so"));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    UseCNumericLocale();
}

TEST(ListedModules, CountsAndKeysStayWithinTwoDigits) {
    struct {
        int in, out;
    } counts[] = {{-5, 0}, {0, 0}, {1, 1}, {42, 42}, {99, 99}, {100, 99}, {2147483647, 99}};
    for (auto c : counts) EXPECT_EQ(ClampListedModuleCount(c.in), c.out) << c.in;
    EXPECT_EQ(ListedModuleKey("util_", 1), "util_01");
    EXPECT_EQ(ListedModuleKey("act_", 12), "act_12");
    EXPECT_EQ(ListedModuleKey("ext_", 99), "ext_99");
}

TEST(TDynamicLibrary, ALibraryIsToldWhenTheLastHandleOnItIsFreed) {
    TDynamicLibrary probe, first, second;
    ASSERT_TRUE(probe.Load("fake_info.so"));
    auto detached = BindExport<int (*)()>(probe, "FakeInfoDetachCount");
    ASSERT_NE(detached, nullptr);
    const int before = detached();

    ASSERT_TRUE(first.Load("fake_info.so"));
    ASSERT_TRUE(second.Load(ExecutableDir() + "fake_info.so")); // the same library by its full name
    first.Free();
    second.Free();
    second.Free(); // nothing left to free
    EXPECT_EQ(detached(), before) << "another handle still holds the library";

    // The last handle: the library hears of it, and its code stays mapped.
    probe.Free();
    EXPECT_EQ(detached(), before + 1);
    EXPECT_TRUE(MappedInProcess(ExecutableDir() + "fake_info.so"));

    // Loaded and freed again, it is told again.
    ASSERT_TRUE(first.Load("fake_info.so"));
    first.Free();
    EXPECT_EQ(detached(), before + 2);
}
