#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainDevice.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// A device object of a settings folder for model, its module with two lasers and its
// laser-settings file naming the second laser first; not connected.
std::unique_ptr<TOTDR> Device(const std::string& dir, int model) {
    EXPECT_TRUE(WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=" + std::to_string(model) + "\n\n[" +
                                                     std::to_string(model) + "]\nFINILAS=laser.ini\nFMEAS=meas.ini\n"));
    EXPECT_TRUE(WriteFileText(dir + "laser.ini", "[MAIN]\nOMID=SM/1310/1550\nLaserName1=SM1550\nLaserCount=1\n"
                                                 "[SM1550]\nIniLm=1\n"));
    TUnitOTDR unit;
    unit.ID = "SM/1310/1550";
    unit.OMSN = "77";
    unit.SetLaserCount(2);
    unit.SetLaserDefaults();
    unit.CurLaser = 0;
    EXPECT_EQ(unit.Save((dir + "unit.ini").c_str()), 0);
    auto device = std::make_unique<TOTDR>(nullptr, dir);
    std::snprintf(device->DevInfo->MeasFile, sizeof device->DevInfo->MeasFile, "%s", (dir + "meas.ini").c_str());
    return device;
}

} // namespace

TEST(MainDevice, StatusLineNamesTheModuleSerialAboveModel200) {
    const std::string dir = ScratchDir("maindevice-status") + "/";
    TString name("OTDR-9"), serial("1234");
    for (auto [model, want] : {std::pair{200, "OTDR-9 \xB9"
                                              "1234 (SM/1310/1550)"},
                               std::pair{201, "OTDR-9 \xB9"
                                              "1234 (SM/1310/1550 \xB9"
                                              "77)"}}) {
        auto device = Device(dir, model);
        device->DeviceName = &name;
        device->DeviceSerial = &serial;
        EXPECT_EQ(DeviceStatusLine(*device), want) << model;
    }
}

TEST(MainDevice, AConnectionRebuildsTheTablesAndWritesTheMeasurementFile) {
    const std::string dir = ScratchDir("maindevice-prepare") + "/";
    auto device = Device(dir, 700);
    std::unique_ptr<TArrayParameters> parameters;
    EXPECT_EQ(PrepareConnectedDevice(*device, parameters), iniSaveOk);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->Model, 700);
    EXPECT_EQ(parameters->IniLm, 1);
    // The laser the file names first became current, and the set is of it.
    EXPECT_EQ(device->Unit->CurLaser, 1);
    TIni meas((dir + "meas.ini").c_str());
    ASSERT_EQ(meas.Load(), 0);
    EXPECT_STREQ(meas.ReadString("MEAS", "Lmax", ""), "5");
    EXPECT_STREQ(meas.ReadString("MEAS", "Model", ""), "700");

    // Before any instrument named it there is no measurement file: nothing is written.
    device->DevInfo->MeasFile[0] = 0;
    EXPECT_EQ(PrepareConnectedDevice(*device, parameters), iniSaveOk);
}
