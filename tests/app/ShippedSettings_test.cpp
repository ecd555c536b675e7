#include <gtest/gtest.h>

#include <string>

#include "analysis/math/Thresholds.h"
#include "app/base/RefPreferences.h"
#include "model/LenUnit.h"
#include "model/Ini.h"
#include "support/TestData.h"

namespace {

// The settings files that the build copies next to the program.
std::string Shipped(const char* name) { return std::string(VANTREL_RES_FILES) + name; }

} // namespace

TEST(ShippedSettings, VantrelIniNamesEveryLibrary) {
    std::string path = Shipped("Vantrel.ini");
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("modules", "auto", ""), "automat.so");
    EXPECT_STREQ(ini.ReadString("modules", "info", ""), "MelidraD.so");
    EXPECT_STREQ(ini.ReadString("port", "com", ""), "kalocom.so");
    EXPECT_STREQ(ini.ReadString("port", "usb", ""), "kalousb.so");
    EXPECT_STREQ(ini.ReadString("port", "tcp", ""), "kalotcp.so");
    EXPECT_STREQ(ini.ReadString("port", "tcpS", ""), "kalotcpch.so"); // what "-n" and "-p" select
    std::string type = ini.ReadString("hardware", "port_type", "");
    EXPECT_NE(ini.FindSection("port")->FindKey(type.c_str()), nullptr) << type;
    EXPECT_EQ(ini.ReadInteger("common", "excel", -1), 0);
    EXPECT_EQ(ini.ReadInteger("util", "count", -1), 0);
    EXPECT_EQ(ini.ReadInteger("ext", "count", -1), 0);
    // Written back unchanged: the program's own rewrites do not reshape it.
    EXPECT_EQ(ini.SaveToString(), ReadFileText(path));
}

TEST(ShippedSettings, ModelIniNamesTheMeasurementLibrary) {
    std::string path = Shipped("Model.ini");
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    std::string model = std::to_string(ini.ReadInteger("ACTUAL", "MODEL", 500));
    EXPECT_STREQ(ini.ReadString(model.c_str(), "FDLL", ""), "Korvane.so");
    EXPECT_STREQ(ini.ReadString("500", "FDLL", ""), "Korvane.so"); // the model before any connection
    EXPECT_EQ(ini.SaveToString(), ReadFileText(path));
}

TEST(ShippedSettings, ThresholdsHoldTheUserLimits) {
    std::string path = Shipped("ThresH.ini");
    TTHU user(path.c_str());
    user.THLoss = user.THRef = user.THEnd = 99;
    EXPECT_EQ(user.ReadWrite("UserTH", "r"), 1);
    EXPECT_DOUBLE_EQ(user.THLoss, 0.2);
    EXPECT_DOUBLE_EQ(user.THRef, -60.0);
    EXPECT_DOUBLE_EQ(user.THEnd, 0.4);
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_EQ(ini.SaveToString(), ReadFileText(path));
}

// A fresh install opens to its main window without connecting to an instrument nobody has
// named; every other preference is a fresh object's, written as the program writes them (a key
// left out would read as its missing-key value: metres, no analysis of new traces).
TEST(ShippedSettings, PreferencesStartWithoutAnInstrument) {
    const std::string shipped = ReadFileText(Shipped("ref_user.ini"));
    const std::string path = ScratchDir("shipped_prefs") + "/ref_user.ini";
    ASSERT_TRUE(WriteFileText(path, shipped));
    TRefPreferences loaded;
    loaded.CheckDevice = 1;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(loaded.CheckDevice, 0);
    EXPECT_EQ(loaded.DistanceUnit, luKm);
    EXPECT_EQ(loaded.DoAuto, 1);

    TRefPreferences fresh; // a missing file or key reads as shipped: no connection at start
    ASSERT_EQ(fresh.Save(path.c_str()), iniSaveOk);
    EXPECT_EQ(ReadFileText(path), shipped);
    TRefColors colors;
    EXPECT_FALSE(LoadColors(colors, path.c_str())); // no colours: the defaults stay
}
