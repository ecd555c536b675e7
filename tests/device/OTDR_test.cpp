// The device object: the model table of "Model.ini", the initialisation against the stand-in
// measurement library over the simulator link, the preparation of a measurement, and the status
// texts of the connection.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/base/StringResource.h"
#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "tests/device/DeviceFixture.h"
#include "tests/host/LogCapture.h"
#include "tests/host/SaveFault.h"

namespace {

std::string Key(const std::string& path, const char* section, const char* key) {
    TIni ini(path.c_str());
    if (ini.Load() != 0) return "<unreadable>";
    return ini.ReadString(section, key, "<none>");
}

// Fails the whole-file writes of one file name (EACCES: no write permission).
const char* g_failingName = nullptr;
// Serves as the ini save hook: it returns EACCES only for the rename step of a path that ends in
// the chosen name, so every other step and every other file saves normally.
int FailNamed(const char* step, const char* path) {
    const std::string p = path;
    const std::string name = g_failingName ? g_failingName : "";
    // The size check comes first so the suffix compare never starts before the beginning of the
    // path; folder.dir + "unit.ini" matches the name "unit.ini".
    const bool match = p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0;
    return match && std::strcmp(step, "rename") == 0 ? EACCES : 0;
}
struct TFailNamed {
    // The constructor installs the hook and the destructor removes it, which limits the fault to
    // one scope; the unit.ini test uses it around Initialize only.
    explicit TFailNamed(const char* name) {
        g_failingName = name;
        SetIniSaveFault(&FailNamed);
    }
    ~TFailNamed() { SetIniSaveFault(nullptr); }
};

} // namespace

// ---- "Model.ini" ---------------------------------------------------------------------------

TEST(DeviceModelTable, TheModelsSectionGivesThePaths) {
    TDeviceFolder folder("model-table");
    const std::string tests = ExecutableDir();
    // [ACTUAL] MODEL picks the section [611]; [500] is there for the WriteModel step below.
    ASSERT_TRUE(WriteFileText(folder.dir + "Model.ini",
                              "[ACTUAL]\nMODEL=611\n[611]\nFDLL=lib611.so\nFILE=p611.ini\nFINILAS=l611.ini\n"
                              "FMEAS=m611.ini\nFDSP=/opt/dsp/611.ldr\n[500]\nFDLL=lib500.so\nFTYP=ldr\n"));
    auto device = folder.Make();
    EXPECT_EQ(device->Model, 611);
    // Relative names in the section are joined to the folder the device was made over.
    EXPECT_STREQ(device->MeasureLibrary.c_str(), (folder.dir + "lib611.so").c_str());
    EXPECT_STREQ(device->ParamFile.c_str(), (folder.dir + "p611.ini").c_str());
    EXPECT_STREQ(device->LaserFile.c_str(), (folder.dir + "l611.ini").c_str());
    EXPECT_STREQ(device->MeasFile.c_str(), (folder.dir + "m611.ini").c_str());
    // An absolute path stays as it is; a section without FTYP gives an empty type.
    EXPECT_STREQ(device->DspFile.c_str(), "/opt/dsp/611.ldr");
    EXPECT_STREQ(device->DspFileType.c_str(), "");
    EXPECT_STREQ(device->ModelIniPath.c_str(), (folder.dir + "Model.ini").c_str());
    // unit.ini sits next to Model.ini even though no key names it.
    EXPECT_STREQ(device->UnitIniPath.c_str(), (folder.dir + "unit.ini").c_str());
    // The trailing blank is part of the expected version text; InitMeasure copies the same text
    // into the trace's SR.
    EXPECT_STREQ(device->SoftwareVersion.c_str(), "v1.01T ");
    EXPECT_EQ(device->Error, 0);
    // Reading the model table binds nothing: there is no link, no entry point and no connection
    // thread until a connection is made.
    EXPECT_EQ(device->Link, nullptr);
    EXPECT_EQ(device->EntryConnect, nullptr);
    EXPECT_EQ(device->EntryServiceFunction, nullptr);
    EXPECT_EQ(device->ConnectionThread, nullptr);

    // Writing the model moves the paths to its section.
    EXPECT_TRUE(device->WriteModel(device->ModelIniPath.c_str(), 500));
    EXPECT_EQ(device->Model, 500);
    EXPECT_EQ(Key(folder.dir + "Model.ini", "ACTUAL", "MODEL"), "500");
    EXPECT_STREQ(device->MeasureLibrary.c_str(), (folder.dir + "lib500.so").c_str());
    EXPECT_STREQ(device->DspFileType.c_str(), "ldr");
    // [500] has no FILE key, so ParamFile is empty rather than keeping the [611] value or becoming
    // the bare folder path.
    EXPECT_STREQ(device->ParamFile.c_str(), ""); // an empty value names no file
    EXPECT_EQ(device->Error, 0);
}

TEST(DeviceModelTable, WithoutTheFileTheModelIs500AndNoPathIsSet) {
    TDeviceFolder folder("model-missing");
    std::remove((folder.dir + "Model.ini").c_str());
    auto device = folder.Make();
    // With no file to read, the model defaults to 500 and every path stays empty.
    EXPECT_EQ(device->Model, 500);
    for (const TString* path : {&device->MeasureLibrary, &device->ParamFile, &device->LaserFile, &device->MeasFile,
                                &device->DspFile, &device->DspFileType})
        EXPECT_STREQ(path->c_str(), "");
    // Reading and writing a missing file both fail without setting Error, unlike the unwritable
    // file in the next test.
    EXPECT_FALSE(device->ReadModel(device->ModelIniPath.c_str()));
    EXPECT_FALSE(device->WriteModel(device->ModelIniPath.c_str(), 611));
    EXPECT_EQ(device->Error, 0);
}

TEST(DeviceModelTable, AModelIniThatCannotBeWrittenGivesError9AndTheConnectionGoesOn) {
    TDeviceFolder folder("model-readonly");
    TFakeKorvane korvane;
    TSimDriver driver;
    auto device = folder.Make();
    const std::string before = ReadFileText(folder.dir + "Model.ini");
    // The save fault stays in force until the end of the test, so it also covers the connection
    // below.
    TSaveFault fault(EACCES);
    EXPECT_FALSE(device->WriteModel(device->ModelIniPath.c_str(), 26));
    EXPECT_EQ(device->Error, deModelNotWritten);
    // A refused write changes neither the device's model nor a single byte of the file.
    EXPECT_EQ(device->Model, 500); // the section stays the old one
    EXPECT_EQ(ReadFileText(folder.dir + "Model.ini"), before);

    // A connection writes the model only once it succeeded; a file that cannot take it is
    // logged, and the connected device stays usable.
    TLogCapture log("model-readonly-log");
    // A new device starts from the unchanged file, that is from model 500.
    device = folder.Make();
    ASSERT_TRUE(Identify(*device));
    EXPECT_TRUE(device->Initialize());
    // KeepModel is what writes the connected model to the file; here that write fails, yet Error
    // stays 0 and the device keeps model 26 and its paths.
    device->KeepModel();
    EXPECT_EQ(device->Error, 0);
    EXPECT_EQ(device->Model, 26);
    EXPECT_STREQ(device->DevInfo->MeasFile, (folder.dir + "meas26.ini").c_str());
    EXPECT_EQ(ReadFileText(folder.dir + "Model.ini"), before);
    EXPECT_NE(log.Text().find("error writing file: " + folder.dir + "Model.ini"), std::string::npos);
}

TEST(DeviceModelTable, OnlyAModelWithAMeasurementLibraryIsTaken) {
    TDeviceFolder folder("model-unknown");
    // [611] has no FDLL and [612] an empty one, while 613 and 24097 have no section at all; each
    // of the four must be refused in the same way.
    folder.WriteModelIni("fake_korvane.so", "[611]\nFILE=p611.ini\n[612]\nFDLL=\n");
    const std::string before = ReadFileText(folder.dir + "Model.ini");
    for (int model : {611, 612, 613, 24097}) {
        SCOPED_TRACE(model);
        TLogCapture log("model-unknown-log");
        auto device = folder.Make();
        // Setting DevInfo's model directly makes Initialize look up this model without any
        // identification.
        device->DevInfo->Model = uint16_t(model);
        EXPECT_FALSE(device->SelectModel(device->ModelIniPath.c_str(), model));
        EXPECT_FALSE(device->Initialize());
        // SelectModel and Initialize both refuse with deUnknownModel before anything is loaded.
        EXPECT_EQ(device->Error, deUnknownModel);
        // Nothing was loaded or written; the device keeps the model the file names.
        EXPECT_FALSE(folder.modules.Dll->MeasureModule.IsLoaded());
        EXPECT_EQ(device->Model, 500);
        EXPECT_EQ(ReadFileText(folder.dir + "Model.ini"), before);
        // The message and the log say which model and which file.
        const std::string says = "No measurement library for model " + std::to_string(model) + " in " + folder.dir +
                                 "Model.ini (section [" + std::to_string(model) + "], key FDLL).";
        // After the generic line, the failed-initialisation text names the model, the file, the
        // section and the key.
        device->SetStatus(cfInitFailed);
        EXPECT_EQ(std::string(device->StatusText.c_str()), "Can't initialize hardware.\n" + says);
        EXPECT_NE(log.Text().find(says), std::string::npos);
    }
    // A model with a library is taken, and the file is still only read.
    auto device = folder.Make();
    // Selecting model 26 succeeds and loads its paths, but unlike WriteModel it leaves the file as
    // it was.
    EXPECT_TRUE(device->SelectModel(device->ModelIniPath.c_str(), 26));
    EXPECT_EQ(device->Model, 26);
    EXPECT_STREQ(device->MeasFile.c_str(), (folder.dir + "meas26.ini").c_str());
    EXPECT_EQ(ReadFileText(folder.dir + "Model.ini"), before);
}

// ---- Initialize ------------------------------------------------------------------------------

TEST(DeviceInitialize, WithTheFullLibrary) {
    TDeviceFolder folder("init-full");
    TFakeKorvane korvane;
    TSimDriver driver;
    auto device = folder.Make();
    // Identification reads model 26 from the simulated instrument into DevInfo.
    ASSERT_TRUE(Identify(*device));
    EXPECT_EQ(device->DevInfo->Model, 26);

    EXPECT_TRUE(device->Initialize());
    EXPECT_EQ(device->Error, 0);
    EXPECT_EQ(device->Model, 26);
    // "Model.ini" follows the instrument once the connection is done.
    EXPECT_EQ(Key(folder.dir + "Model.ini", "ACTUAL", "MODEL"), "500");
    device->KeepModel();
    EXPECT_EQ(Key(folder.dir + "Model.ini", "ACTUAL", "MODEL"), "26");
    EXPECT_STREQ(device->DevInfo->MeasFile, (folder.dir + "meas26.ini").c_str());
    EXPECT_STREQ(device->DevInfo->DspFile, (folder.dir + "dsp26.bin").c_str());
    EXPECT_STREQ(device->DevInfo->DspFileType, "bin");
    // The library is handed the parameter file of [26], and its device initialisation runs exactly
    // once.
    EXPECT_EQ(korvane.ParamPath(), folder.dir + "param26.ini");
    EXPECT_EQ(korvane.InitDeviceCalls(), 1);
    // The library's record went into "unit.ini", and the program works on its own copy of it.
    EXPECT_EQ(Key(folder.dir + "unit.ini", "Unit", "ID"), "SM/1310-1550");
    EXPECT_EQ(Key(folder.dir + "unit.ini", "Unit", "OMSN"), "AB/CD");
    ASSERT_NE(device->Unit, nullptr);
    // The device holds its own Unit, a different object from the library's, filled with the same
    // values.
    EXPECT_NE(device->Unit, korvane.Unit());
    EXPECT_STREQ(device->Unit->ID.c_str(), "SM/1310-1550");
    EXPECT_EQ(device->Unit->TL, 2);
    // The utility modules' context follows the device.
    EXPECT_EQ(folder.modules.UtilContext.Device, device.get());
    EXPECT_EQ(folder.modules.UtilContext.Link, device->Link);
    EXPECT_EQ(folder.modules.UtilContext.DevInfo, device->DevInfo);
    device.reset();
    EXPECT_EQ(folder.modules.UtilContext.Device, nullptr);
}

TEST(DeviceInitialize, FailuresOfTheLibrary) {
    struct Case {
        const char* name;
        const char* library; // file of FDLL
        int errorBefore;
        bool result;
        int error;
    } cases[] = {
        {"library missing", "no_such_korvane.so", 0, false, deLibraryMissing},
        {"without _InitDevice: Error unchanged", "fake_korvane_noinitdevice.so", 7, false, 7},
        {"without _InitDevice after a clean start", "fake_korvane_noinitdevice.so", 0, true, 0},
        {"_InitDevice returns 5", "fake_korvane_initdevice5.so", 0, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDeviceFolder folder("init-failures", c.library);
        TSimDriver driver;
        auto device = folder.Make();
        ASSERT_TRUE(Identify(*device));
        // Seeding Error before the call shows whether Initialize clears, keeps or replaces an
        // earlier code.
        device->Error = c.errorBefore;
        EXPECT_EQ(device->Initialize(), c.result);
        EXPECT_EQ(device->Error, c.error);
    }
}

TEST(DeviceInitialize, AFailedInitialisationRefusesEveryStartWithoutCallingTheLibrary) {
    TDeviceFolder folder("init-code5", "fake_korvane_initdevice5.so");
    TFakeKorvane korvane("fake_korvane_initdevice5.so");
    TSimDriver driver;
    auto device = folder.Make();
    ASSERT_TRUE(Identify(*device));
    EXPECT_FALSE(device->Initialize());
    EXPECT_EQ(device->Error, 5);
    // Once Initialize has failed, each InitMeasure returns false and the library's InitMeasure is
    // never reached, however often a start is tried.
    EXPECT_FALSE(device->InitMeasure());
    EXPECT_FALSE(device->InitMeasure());
    EXPECT_EQ(korvane.InitMeasureCalls(), 0);
}

TEST(DeviceInitialize, APathTooLongForTheRecordIsRefusedBeforeAnythingLoads) {
    TDeviceFolder folder("init-long-path");
    TFakeKorvane korvane;
    TSimDriver driver;
    // A leading slash plus 299 characters gives a 300-character absolute path, so it is used as
    // written rather than joined to the folder.
    const std::string longPath = "/" + std::string(299, 'd');
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {{"FDSP", longPath}, {"FMEAS", longPath}, {"FTYP", "ldr4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The model's section with one value too long for its field.
        std::string ini = "[ACTUAL]\nMODEL=500\n[26]\nFDLL=" + FakePath("fake_korvane.so") +
                          "\nFMEAS=meas26.ini\nFDSP=dsp26.bin\nFTYP=bin\n" + c.key + "=" + c.value + "\n";
        // The appended line repeats a key already present in the section; the refusal expected
        // below relies on the later value being the one that is read.
        ASSERT_TRUE(WriteFileText(folder.dir + "Model.ini", ini));
        TLogCapture log("init-long-path-log");
        auto device = folder.Make();
        ASSERT_TRUE(Identify(*device));
        // The length check comes before the library is loaded, so neither the entry point nor the
        // library's device initialisation is reached, and DevInfo gets no DSP file.
        EXPECT_FALSE(device->Initialize());
        EXPECT_EQ(device->Error, dePathTooLong);
        // Nothing was loaded, so the instrument cannot run without its program.
        EXPECT_FALSE(folder.modules.Dll->MeasureModule.IsLoaded());
        EXPECT_EQ(device->EntryInitDevice, nullptr);
        EXPECT_EQ(korvane.InitDeviceCalls(), 0);
        EXPECT_STREQ(device->DevInfo->DspFile, "");
        EXPECT_NE(log.Text().find("does not fit the device record:"), std::string::npos);
        EXPECT_NE(log.Text().find(c.value), std::string::npos);
        device->SetStatus(cfInitFailed);
        // Code 25 has no explanation text, so the status gives only the generic line and the
        // number, while the log carries the value that did not fit.
        EXPECT_STREQ(device->StatusText.c_str(), "Can't initialize hardware.\nError code: 25.");
    }
}

TEST(DeviceInitialize, AUnitIniThatCannotBeWrittenLeavesTheLibrarysRecordInUse) {
    TDeviceFolder folder("init-unit-readonly");
    TFakeKorvane korvane;
    TSimDriver driver;
    // "unit.ini" of the instrument connected before.
    const std::string old = "[Unit]\nID=MM-0.85\nOMSN=OLD\nTL=1\n[MM-0.85]\nN=MM85\nNW=850\n";
    // The device reads this file when it is created, so before connecting, its Unit describes the
    // old instrument.
    ASSERT_TRUE(WriteFileText(folder.dir + "unit.ini", old));
    auto device = folder.Make();
    EXPECT_STREQ(device->Unit->ID.c_str(), "MM-0.85");
    ASSERT_TRUE(Identify(*device));
    TLogCapture log("init-unit-readonly-log");
    {
        // Only the rename of unit.ini fails, and the fault ends with this scope.
        TFailNamed fault("unit.ini");
        EXPECT_TRUE(device->Initialize());
    }
    // The failed save leaves the old file byte for byte and is logged, but Initialize still
    // succeeds.
    EXPECT_EQ(ReadFileText(folder.dir + "unit.ini"), old);
    EXPECT_NE(log.Text().find("error writing file: " + folder.dir + "unit.ini"), std::string::npos);
    const TUnitOTDR& unit = *device->Unit;
    const TUnitOTDR& library = *korvane.Unit();
    // In memory, the device uses the library's record, copied into an object of its own with a
    // laser table of its own.
    EXPECT_NE(&unit, &library);
    EXPECT_STREQ(unit.ID.c_str(), "SM/1310-1550");
    EXPECT_STREQ(unit.OMSN.c_str(), "AB/CD");
    ASSERT_EQ(unit.TL, 2);
    EXPECT_STREQ(unit.Laser(0)->N, "SM1310");
    EXPECT_STREQ(unit.Laser(1)->N, "SM1550");
    EXPECT_EQ(unit.Laser(1)->NW, 1550);
    EXPECT_NE(unit.Lasers, library.Lasers); // a copy of its own
}

// ---- InitMeasure ---------------------------------------------------------------------------

TEST(DeviceInitMeasure, FibreTypeRevisionAndLevels) {
    TDeviceFolder folder("measure-init");
    TFakeKorvane korvane;
    auto device = folder.Make();
    // Loading the measurement library directly binds it to the device without identifying or
    // initialising an instrument.
    ASSERT_TRUE(folder.modules.Dll->LoadMeasure(korvane.path, device.get()));
    device->Unit->ID = "MM/0.85/1.31";
    device->Unit->SetLaserCount(2);
    device->Unit->SetLaserDefaults();
    device->Unit->Laser(0)->SetN("MM50");
    device->Unit->Laser(1)->SetN("SM1310");
    struct Case {
        const char* name;
        int laserCount;
        int curLaser;
        int fibreType;
    } cases[] = {
        {"short name beginning with M", 2, 0, 651},
        {"any other short name", 2, 1, 652},
        {"current laser beyond the table", 2, 2, 652},
        {"negative current laser", 2, -1, 652},
        {"no lasers", 0, 0, 652},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lasers are removed only for the last case, so the earlier cases see both lasers.
        if (c.laserCount == 0) device->Unit->SetLaserCount(0);
        device->Unit->CurLaser = int16_t(c.curLaser);
        // Each field gets a value that InitMeasure must overwrite, so the fibre type, the
        // revision, the shift and a pending stop request are all shown to start afresh.
        device->Trace->GenParams->FT = 0;
        device->Trace->SupParams->SR = "old";
        device->Trace->SetShift(3.5);
        device->StopRequest = stopCancel;
        ASSERT_TRUE(device->InitMeasure());
        EXPECT_EQ(device->Trace->GenParams->FT, c.fibreType);
        EXPECT_STREQ(device->Trace->SupParams->SR.c_str(), "v1.01T ");
        EXPECT_EQ(device->Trace->GetShift(), 0.0);
        EXPECT_EQ(device->StopRequest, stopNone);
        EXPECT_EQ(device->MeasureError, 0);
    }
}

// A module that gives no actual wavelength: the trace's is its nominal one, as an instrument's
// own trace holds it; a module's own actual wavelength stays.
TEST(DeviceInitMeasure, AnActualWavelengthTheModuleDoesNotGiveIsTheNominalOne) {
    TDeviceFolder folder("measure-aw");
    TFakeKorvane korvane;
    auto device = folder.Make();
    ASSERT_TRUE(folder.modules.Dll->LoadMeasure(korvane.path, device.get()));
    device->Trace->GenParams->NW = 1550;
    device->Trace->FxdParams->AW = 0;
    ASSERT_TRUE(device->InitMeasure());
    // With no actual wavelength given, the nominal 1550 is stored as 15500, ten times the nominal
    // value.
    EXPECT_EQ(device->Trace->FxdParams->AW, 15500);
    device->Trace->FxdParams->AW = 15493;
    ASSERT_TRUE(device->InitMeasure());
    // A nonzero actual wavelength is kept as it is on the next start.
    EXPECT_EQ(device->Trace->FxdParams->AW, 15493);
}

TEST(DeviceInitMeasure, ARefusedStartDoesNotRefuseTheNext) {
    TDeviceFolder folder("measure-init-11");
    TFakeKorvane korvane("fake_korvane_initmeasure11.so");
    auto device = folder.Make();
    ASSERT_TRUE(folder.modules.Dll->LoadMeasure(korvane.path, device.get()));
    // A refused start puts the library's code 11 into MeasureError and leaves Error at 0. Unlike a
    // failed Initialize, it therefore does not block the next start, which reaches the library
    // again.
    EXPECT_FALSE(device->InitMeasure());
    EXPECT_EQ(device->MeasureError, 11);
    EXPECT_EQ(device->Error, 0);
    EXPECT_TRUE(device->InitMeasure());
    EXPECT_EQ(device->MeasureError, 0);
    EXPECT_EQ(korvane.InitMeasureCalls(), 2);

    // Without the library nothing is called.
    auto unbound = folder.Make();
    // A device without a loaded library refuses the start by itself and reports deLibraryMissing.
    EXPECT_FALSE(unbound->InitMeasure());
    EXPECT_EQ(unbound->MeasureError, deLibraryMissing);
}

TEST(DeviceWrappers, UnboundEntryPointsGiveTheirFixedResults) {
    TDeviceFolder folder("wrappers");
    auto device = folder.Make();
    int state = 1;
    // Unbound entry points give fixed results: 4 for Connect, 24 for device info and for a step, 0
    // for a service function, and no unit.
    EXPECT_EQ(device->Connect("x", 1, 800), 4);
    EXPECT_EQ(device->GetDevInfo(), 24);
    EXPECT_EQ(device->MeasStep(&state), 24);
    EXPECT_EQ(device->ServiceFunction(dsName, &state, nullptr), 0);
    EXPECT_EQ(device->GetUnitFromDevice(), nullptr);
    device->FreeLink(); // no link: nothing
    EXPECT_EQ(device->Link, nullptr);
    // Averaging 0 counts as fast mode; 1 does not.
    device->Averaging = 0;
    EXPECT_TRUE(device->IsFastMode());
    device->Averaging = 1;
    EXPECT_FALSE(device->IsFastMode());
}

// ---- SetStatus -------------------------------------------------------------------------------

TEST(DeviceStatus, TheTextOfEveryFinishCode) {
    TDeviceFolder folder("status");
    auto device = folder.Make();
    TString name("SIM-OTDR"), serial("300"), mtp("MTP-8"), serialMtp("017");
    device->Unit->ID = "SM/1310-1550";
    device->Unit->OMSN = "AB/CD";
    TStringResource table;
    // Texts are looked up in this table while it is installed; it is removed at the end so later
    // tests see no table.
    SetStringTable(&table);
    struct Case {
        const char* name;
        int model;
        TString* deviceName;
        TString* deviceSerial;
        const char* omsn;
        const char* text3604; // null: the table lacks it
        int code;
        int error;
        std::string status;
    } cases[] = {
        {"model 200", 200, &name, &serial, "AB/CD", nullptr, cfConnected, 0,
         "SIM-OTDR #300 (SM/1310-1550) has been initialized successfully!"},
        {"model 700", 700, &name, &serial, "AB/CD", nullptr, cfConnected, 0,
         "SIM-OTDR #300 (SM/1310-1550) has been initialized successfully!"},
        {"MTP with its text", 700, &mtp, &serialMtp, "AB/CD", "%s|%s|%s", cfConnected, 0, "AB|SM/1310-1550|CD"},
        {"MTP without its text", 700, &mtp, &serialMtp, "AB/CD", nullptr, cfConnected, 0,
         "MTP-8 #017 (SM/1310-1550) has been initialized successfully!"},
        {"MTP serial without '/'", 700, &mtp, &serialMtp, "ABCD", "%s|%s|%s", cfConnected, 0, "ABCD|SM/1310-1550|"},
        {"MTP at model 200", 200, &mtp, &serialMtp, "AB/CD", "%s|%s|%s", cfConnected, 0,
         "MTP-8 #017 (SM/1310-1550) has been initialized successfully!"},
        {"no name or serial stored", 200, nullptr, nullptr, "AB/CD", nullptr, cfConnected, 0,
         " # (SM/1310-1550) has been initialized successfully!"},
        {"identification failed", 26, &name, &serial, "", nullptr, cfNoIdentity, 0, "Can't initialize hardware."},
        {"no driver", 26, &name, &serial, "", nullptr, cfNoDriver, 0, "Can't load file.\nSome features are disabled."},
        {"no port", 26, &name, &serial, "", nullptr, cfNoPort, 0,
         "Can't initialize this communication port.\nMay be in use by other application."},
        {"initialisation failed", 26, &name, &serial, "", nullptr, cfInitFailed, 5,
         "Can't initialize hardware.\nError code: 5.\nThe instrument reports a model that the measurement library does "
         "not drive."},
        {"the module's record not readable", 26, &name, &serial, "", nullptr, cfInitFailed, 23,
         "Can't initialize hardware.\nError code: 23.\nThe optical module's description could not be read from the "
         "instrument's memory."},
        {"a code of the program's own", 26, &name, &serial, "", nullptr, cfInitFailed, dePathTooLong,
         "Can't initialize hardware.\nError code: 25."},
        {"library missing", 26, &name, &serial, "", nullptr, cfInitFailed, 24, "Can't initialize hardware."},
        // A code of the instrument's failures says what failed.
        {"zero sums spoiled", 26, &name, &serial, "", nullptr, cfInitFailed, 20,
         "Can't initialize hardware.\nError code: 20.\nThe zero level could not be measured: the instrument's zero and "
         "noise sums did not come or came spoiled each time they were asked."},
        {"no name or serial", 26, &name, &serial, "", nullptr, cfNoNameOrSerial, 0, "Error!"},
        {"unknown code", 26, &name, &serial, "", nullptr, 4, 0, "Error!"},
    };
    // Models 200 and 700 both give the standard success text. With the name MTP-8 at model 700 and
    // text 3604 present, the module serial is split at its '/': the part before it fills the first
    // %s, the unit ID the second and the rest the third. So "AB/CD" gives "AB|SM/1310-1550|CD",
    // and "ABCD" leaves the third empty. A failed initialisation appends the code and, for 5, 20
    // and 23, an explanation; code 24 gives the first line only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table each round keeps a text 3604 from leaking into the cases that expect
        // it absent.
        table.Clear();
        if (c.text3604) table.Set(3604, c.text3604);
        device->Model = c.model;
        // A null name or serial prints as an empty field, which gives " # (...)".
        device->DeviceName = c.deviceName;
        device->DeviceSerial = c.deviceSerial;
        device->Unit->OMSN = c.omsn;
        device->Error = c.error;
        device->SetStatus(c.code);
        EXPECT_EQ(std::string(device->StatusText.c_str()), c.status);
    }
    // Texts of any length are kept whole.
    table.Clear();
    table.Set(3604, "%s|%s|%s");
    const std::string first(300, 'A'), second(200, 'B');
    device->Model = 700;
    device->DeviceName = &mtp;
    // Halves of 300 and 200 characters show that the formatted status is not cut to a fixed
    // buffer.
    device->Unit->OMSN = (first + "/" + second).c_str();
    device->SetStatus(cfConnected);
    EXPECT_EQ(std::string(device->StatusText.c_str()), first + "|SM/1310-1550|" + second);
    // With 3601 set, the success text takes the name, the serial, the unit ID and the module
    // serial in that order, and the 300-character serial is kept whole.
    table.Set(3601, "%s #%s (%s %s)");
    device->Unit->OMSN = first.c_str();
    device->DeviceName = &name;
    device->SetStatus(cfConnected);
    EXPECT_EQ(std::string(device->StatusText.c_str()), "SIM-OTDR #300 (SM/1310-1550 " + first + ")");
    SetStringTable(nullptr);
}
