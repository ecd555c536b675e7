/*
 * Checks which entries of a scratch folder SerialDevicePaths reports as serial devices, and in
 * what order.
 */
#include "platform/SerialPorts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestData.h"

TEST(SerialDevicePaths, TheUsbAndModemSerialDevicesOfAFolderInOrder) {
    const std::string dir = ScratchDir("serial-devices");
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "tty", "ttyUSB", "ttyUSBx", "ttyACM1a"})
        ASSERT_TRUE(WriteFileText(dir + "/" + name, ""));
    std::filesystem::create_directory(dir + "/ttyUSB3"); // not a device
    // ttyUSB2 before ttyUSB10 means the digits sort as numbers; ttyS0, the bare prefixes and names
    // with letters after the digits are left out.
    EXPECT_EQ(SerialDevicePaths(dir),
              (std::vector<std::string>{dir + "/ttyACM0", dir + "/ttyUSB2", dir + "/ttyUSB10"}));
    EXPECT_TRUE(SerialDevicePaths(dir + "/missing").empty());
}
