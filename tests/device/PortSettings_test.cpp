// The port settings of Vantrel.ini without the dialog: what a file selects, what OK writes,
// which typed values are refused, and that nothing else of the file changes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "app/base/StringResource.h"
#include "host/forms/PortSettings.h"
#include "model/Ini.h"
#include "support/TestData.h"
#include "tests/host/SaveFault.h"

namespace {

// A Vantrel.ini with comments and other sections around [hardware], laid out as the program
// writes its settings files (a blank line after each section).
std::string File(const std::string& hardware) {
    // The [hardware] text sits between a comment line and the blank line before [port], so a save
    // that touched anything but its own keys would change the file's bytes.
    return "; the program's settings\n\n[common]\nloglevel=1\n\n[hardware]\n; how the instrument is reached\n" +
           hardware + "\n[port]\ncom=kalocom.so\ntcp=kalotcp.so\n; end\n\n";
}

// The ini object has no path and is filled from text, so reading a choice touches no file.
TPortChoice ChoiceOf(const std::string& text) {
    TIni ini(nullptr);
    ini.LoadFromText(text.c_str());
    return ReadPortChoice(ini);
}

} // namespace

TEST(PortSettings, WhatAFileSelects) {
    struct Case {
        const char* name;
        std::string hardware;
        int port, speed;
        std::string address, tcpPort;
    } cases[] = {
        {"usb", "port_type=usb\nport_name=COM2\n", kPortUsb, 0, kDefaultTcpAddress, kDefaultTcpPort},
        {"USB in capitals selects by name", "port_type=USB\nport_name=COM2\n", 1, 0, kDefaultTcpAddress,
         kDefaultTcpPort},
        {"tcpS with an address selects nothing", "port_type=tcpS\nport_name=10.0.0.5\n", -1, 0, kDefaultTcpAddress,
         kDefaultTcpPort},
        {"tcp", "port_type=tcp\ntcp_ip=10.1.2.3\ntcp_port=4001\nport_speed=4001\n", kPortTcp, 7, "10.1.2.3", "4001"},
        {"tcp with the link's pair only shows it", "port_type=tcp\nport_name=127.0.0.1\nport_speed=40123\n", kPortTcp,
         7, "127.0.0.1", "40123"},
        {"tcp with neither pair", "port_type=tcp\n", kPortTcp, 0, kDefaultTcpAddress, kDefaultTcpPort},
        {"com with its speed", "port_type=com\nport_name=COM3\nport_speed=57600\n", 2, 5, kDefaultTcpAddress,
         kDefaultTcpPort},
        {"unknown speed falls back to the last", "port_type=com\nport_name=COM1\nport_speed=4800\n", 0, 7,
         kDefaultTcpAddress, kDefaultTcpPort},
        {"nothing in the file", "", 0, 0, kDefaultTcpAddress, kDefaultTcpPort},
    };
    // COM names map to items counted from COM1 at 0, which is why COM1, COM2 and COM3 give 0, 1
    // and 2. port_type is compared exactly, so "USB" falls back to the port name. Speeds index a
    // fixed list in which 57600 is 5, and an unlisted speed gives the last entry, 7. For tcp,
    // tcp_ip and tcp_port win; without them, port_name and port_speed are shown; with neither, the
    // defaults are used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPortChoice choice = ChoiceOf(File(c.hardware));
        EXPECT_EQ(choice.Port, c.port);
        EXPECT_EQ(choice.Speed, c.speed);
        EXPECT_EQ(choice.Address, c.address);
        EXPECT_EQ(choice.TcpPort, c.tcpPort);
    }
    // Only the TCP item shows the address and port fields.
    EXPECT_TRUE(TcpFieldsShown(kPortTcp));
    EXPECT_FALSE(TcpFieldsShown(kPortUsb));
    EXPECT_FALSE(TcpFieldsShown(-1));
}

TEST(PortSettings, WhatOkWrites) {
    const std::string dir = ScratchDir("port-ok") + "/";
    auto choice = [](int port, int speed, std::string address = "", std::string tcpPort = "") {
        TPortChoice c;
        c.Port = port;
        c.Speed = speed;
        c.Address = std::move(address);
        c.TcpPort = std::move(tcpPort);
        return c;
    };
    struct Case {
        const char* name;
        std::string before;
        TPortChoice choice;
        int result;
        std::string after; // [hardware] afterwards; empty: the file is byte-identical
    } cases[] = {
        {"tcpS without choosing", "port_type=tcpS\nport_name=10.0.0.5\n", choice(-1, 7), iniSaveOk, ""},
        {"COM2 after an unknown speed", "port_type=com\nport_name=COM1\nport_speed=4800\n", choice(1, 7), iniSaveOk,
         "port_type=com\nport_name=COM2\nport_speed=921600\n"},
        {"USB changes only the type", "port_type=com\nport_name=COM3\nport_speed=19200\n", choice(kPortUsb, 2),
         iniSaveOk, "port_type=usb\nport_name=COM3\nport_speed=19200\n"},
        {"TCP/IP", "port_type=com\nport_name=COM1\nport_speed=9600\n", choice(kPortTcp, 0, "10.0.0.5", "10001"),
         iniSaveOk, "port_type=tcp\nport_name=10.0.0.5\nport_speed=10001\ntcp_ip=10.0.0.5\ntcp_port=10001\n"},
        {"TCP/IP host name", "port_type=usb\n", choice(kPortTcp, 0, "otdr-7.lab.example", "1"), iniSaveOk,
         "port_type=tcp\ntcp_ip=otdr-7.lab.example\ntcp_port=1\nport_name=otdr-7.lab.example\nport_speed=1\n"},
        {"port 70000", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5", "70000"), kPortChoiceRefused, ""},
        {"port 12a", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5", "12a"), kPortChoiceRefused, ""},
        {"port empty", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5", ""), kPortChoiceRefused, ""},
        {"port 0", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5", "0"), kPortChoiceRefused, ""},
        {"address with a line break", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5\n[port]", "10001"),
         kPortChoiceRefused, ""},
        {"address with a carriage return", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5\r", "10001"),
         kPortChoiceRefused, ""},
        {"address with a blank", "port_type=usb\n", choice(kPortTcp, 0, "10.0.0.5 ", "10001"), kPortChoiceRefused, ""},
        {"address with a tab", "port_type=usb\n", choice(kPortTcp, 0, "10.0.\t0.5", "10001"), kPortChoiceRefused, ""},
        {"address empty", "port_type=usb\n", choice(kPortTcp, 0, "", "10001"), kPortChoiceRefused, ""},
        {"address with '='", "port_type=usb\n", choice(kPortTcp, 0, "a=b", "10001"), kPortChoiceRefused, ""},
    };
    // A tcpS file saved without choosing anything stays untouched. A COM choice writes its name
    // and the speed of its index, so 7 gives 921600, while USB rewrites only port_type. TCP writes
    // port_name and port_speed as copies of the address and port; existing keys are updated in
    // place and missing ones are appended, which is why the host-name case ends with tcp_ip,
    // tcp_port, port_name, port_speed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "Vantrel.ini";
        const std::string before = File(c.before);
        ASSERT_TRUE(WriteFileText(path, before));
        // An address is refused when empty or when it holds a blank, tab, line break, carriage
        // return or '='. A port is refused when empty, not all digits, 0 or above 65535. A refusal
        // leaves the file byte-identical, so the line-break case never writes a [port] line into
        // [hardware].
        EXPECT_EQ(SavePortChoice(path, c.choice), c.result);
        // The comments and the other sections stay as they were, byte for byte.
        EXPECT_EQ(ReadFileText(path), c.after.empty() ? before : File(c.after));
    }
    // A message exists for each kind of refusal, and the message for a valid choice is empty.
    EXPECT_FALSE(PortCheckMessage(pcBadAddress).empty());
    EXPECT_FALSE(PortCheckMessage(pcBadPort).empty());
    EXPECT_TRUE(PortCheckMessage(pcValid).empty());
    // The messages come from the language in force.
    TStringResource table;
    LoadLanguage(table, "", "", nullptr);
    // Entries 3701 and 3702 of the installed table become the address message and the port
    // message.
    table.Set(3701, "Adresse?");
    table.Set(3702, "Port?");
    SetStringTable(&table);
    EXPECT_EQ(PortCheckMessage(pcBadAddress), "Adresse?");
    EXPECT_EQ(PortCheckMessage(pcBadPort), "Port?");
    SetStringTable(nullptr);
}

TEST(PortSettings, FilesThatCannotBeReadOrWrittenStayIntact) {
    const std::string dir = ScratchDir("port-files") + "/";
    TPortChoice usb;
    usb.Port = kPortUsb;

    // A missing file is created.
    EXPECT_EQ(SavePortChoice(dir + "new.ini", usb), iniSaveOk);
    // A new file holds just the [hardware] section, followed by the blank line that ends each
    // section.
    EXPECT_EQ(ReadFileText(dir + "new.ini"), "[hardware]\nport_type=usb\n\n");

    // Too large to be a settings file: not read, so not written over.
    const std::string big = dir + "big.ini";
    // The File text pushes the size past kMaxFileSize, so the file is not loaded, the save reports
    // iniSaveFailed and the file keeps its size.
    const std::string text = File("port_type=com\n") + std::string(TIni::kMaxFileSize, ';');
    ASSERT_TRUE(WriteFileText(big, text));
    EXPECT_EQ(SavePortChoice(big, usb), iniSaveFailed);
    EXPECT_EQ(ReadFileText(big).size(), text.size());

    // A folder where the file should be.
    const std::string folder = dir + "folder.ini";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // A directory in the file's place makes the save fail, and the directory is left as it was.
    EXPECT_NE(SavePortChoice(folder, usb), iniSaveOk);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // Saves that fail keep the old file and say how.
    const std::string path = dir + "Vantrel.ini";
    const std::string before = File("port_type=com\n");
    ASSERT_TRUE(WriteFileText(path, before));
    {
        TSaveFault denied(EACCES);
        // A denied save maps to iniSaveDenied and an EIO write to iniSaveFailed; neither changes
        // the old file.
        EXPECT_EQ(SavePortChoice(path, usb), iniSaveDenied);
    }
    {
        TSaveFault failed(EIO, "write");
        EXPECT_EQ(SavePortChoice(path, usb), iniSaveFailed);
    }
    EXPECT_EQ(ReadFileText(path), before);
}

TEST(PortSettings, AddressesAndPorts) {
    // Host addresses allow ASCII letters, digits, dots and hyphens; empty text, blanks, a colon,
    // an underscore, non-ASCII bytes, DEL and brackets are refused.
    for (const char* good : {"127.0.0.1", "10.0.0.5", "otdr", "OTDR-7.lab", "a"})
        EXPECT_TRUE(IsHostAddress(good)) << good;
    for (const char* bad : {"", " ", "10.0.0.5:80", "a_b", "\xD0\x90", "a\x7f", "[x]"})
        EXPECT_FALSE(IsHostAddress(bad)) << bad;
    // Ports are plain digit strings from 1 to 65535, and leading zeros are allowed; signs, blanks
    // and values too long for any integer are refused.
    for (const char* good : {"1", "80", "65535", "00080"}) EXPECT_TRUE(IsTcpPort(good)) << good;
    for (const char* bad : {"", "0", "65536", "99999999999999999999", "-1", "+5", " 80", "8 0"})
        EXPECT_FALSE(IsTcpPort(bad)) << bad;
}

// A serial device given by its path (a USB-serial adapter): read, shown and written as a serial
// port with its speed.
TEST(PortSettings, ASerialDeviceByItsPath) {
    // A port_name that is a device path selects kPortDevice, and 115200 gives speed index 6.
    const TPortChoice read = ChoiceOf(File("port_type=com\nport_name=/dev/ttyUSB0\nport_speed=115200\n"));
    EXPECT_EQ(read.Port, kPortDevice);
    EXPECT_EQ(read.Device, "/dev/ttyUSB0");
    EXPECT_EQ(read.Speed, 6);
    EXPECT_FALSE(TcpFieldsShown(kPortDevice));
    // A COM item's name is the item, not a device.
    EXPECT_EQ(ChoiceOf(File("port_type=com\nport_name=COM3\n")).Port, 2);

    const std::string path = ScratchDir("port-device") + "/Vantrel.ini";
    ASSERT_TRUE(WriteFileText(path, "[hardware]\nport_type=usb\n"));
    TPortChoice choice;
    choice.Port = kPortDevice;
    choice.Device = "/dev/ttyACM1";
    choice.Speed = 7;
    // Saving a device choice writes port_type com, the path as port_name and the speed of index 7,
    // which is 921600.
    EXPECT_EQ(SavePortChoice(path, choice), iniSaveOk);
    TIni ini(path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "com");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "/dev/ttyACM1");
    EXPECT_STREQ(ini.ReadString("hardware", "port_speed", ""), "921600");

    // The rows after the six items: the devices present, and the one the settings name when it
    // is not among them.
    EXPECT_EQ(DeviceRows({"/dev/ttyACM0", "/dev/ttyUSB0"}, "/dev/ttyUSB0"),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0"}));
    // A named device that is absent is put before the present ones, so the settings can still show
    // it.
    EXPECT_EQ(DeviceRows({"/dev/ttyACM0"}, "/dev/ttyUSB3"), (std::vector<std::string>{"/dev/ttyUSB3", "/dev/ttyACM0"}));
    // No devices and no name give no extra rows.
    EXPECT_EQ(DeviceRows({}, ""), std::vector<std::string>{});
}
