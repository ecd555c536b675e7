/*
 * Reads and writes the port keys of the settings file's hardware section for the port dialog,
 * without any widgets. ReadPortChoice turns the keys into a TPortChoice that holds list indices
 * and typed text. SavePortChoice first runs CheckPortChoice, then loads the file for update,
 * writes through WritePortChoice and saves. Reading and writing share the kPortItems and
 * kSpeedItems tables, so an index read back names the same text it was written from.
 */
#include "host/forms/PortSettings.h"

#include <algorithm>
#include <cstring>

#include "app/base/DialogTexts.h"
#include "model/Ini.h"

// The order matters: indices 4 and 5 must equal kPortUsb and kPortTcp. Only items 0..3 are written
// as port_name text.
const char* const kPortItems[kPortItemCount] = {"COM1", "COM2", "COM3", "COM4", "USB", "TCP/IP"};
// Speeds are stored as their text. The last item is the fallback for any unknown or out-of-range
// speed, both when reading and when writing.
const char* const kSpeedItems[kSpeedItemCount] = {"9600",  "14400", "19200",  "38400",
                                                  "56000", "57600", "115200", "921600"};

namespace {

constexpr const char* kSection = "hardware";

// Exact, case-sensitive match that returns the first index or -1; for example "com1" gives -1.
int ItemIndex(const char* const* items, int count, const char* text) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i], text) == 0) return i;
    return -1;
}

} // namespace

TPortChoice ReadPortChoice(TIni& ini) {
    TPortChoice choice;
    const std::string type = ini.ReadString(kSection, "port_type", "");
    // Exact compare, so "USB" in capitals falls through to the port_name lookup.
    if (type == "usb") {
        choice.Port = kPortUsb;
    } else if (type == "tcp") {
        choice.Port = kPortTcp;
    } else {
        const std::string name = ini.ReadString(kSection, "port_name", "COM1");
        choice.Port = ItemIndex(kPortItems, kPortItemCount, name.c_str());
        // A name outside the list with no '/' leaves Port at -1 (no item); "/dev/ttyUSB0" becomes
        // a device.
        if (choice.Port < 0 && name.find('/') != std::string::npos) {
            choice.Port = kPortDevice;
            choice.Device = name;
        }
    }
    // A TCP link without its second pair (written by hand) shows the address and port it uses.
    std::string address = kDefaultTcpAddress, tcpPort = kDefaultTcpPort;
    // WritePortChoice mirrors the address into port_name and the TCP port into port_speed, so
    // those keys stand in when tcp_ip or tcp_port is missing.
    if (type == "tcp") {
        const std::string name = ini.ReadString(kSection, "port_name", "");
        const std::string speed = ini.ReadString(kSection, "port_speed", "");
        if (!name.empty()) address = name;
        if (!speed.empty()) tcpPort = speed;
    }
    choice.TcpPort = ini.ReadString(kSection, "tcp_port", tcpPort.c_str());
    choice.Address = ini.ReadString(kSection, "tcp_ip", address.c_str());
    // For a TCP file port_speed holds the TCP port (for example "10000"), which matches no speed,
    // so Speed becomes the last item.
    const std::string speed = ini.ReadString(kSection, "port_speed", "9600");
    const int item = ItemIndex(kSpeedItems, kSpeedItemCount, speed.c_str());
    choice.Speed = item >= 0 ? item : kSpeedItemCount - 1;
    return choice;
}

std::vector<std::string> DeviceRows(const std::vector<std::string>& present, const std::string& named) {
    std::vector<std::string> rows;
    // A saved device that is not present is listed first so the choice can still be shown. With
    // named empty, only the present devices are listed.
    if (!named.empty() && std::find(present.begin(), present.end(), named) == present.end()) rows.push_back(named);
    rows.insert(rows.end(), present.begin(), present.end());
    return rows;
}

// Only the characters are checked, not their arrangement: "a..b" and "-" both pass.
bool IsHostAddress(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '-') return false;
    }
    return true;
}

// The range is checked after each digit, so a long string stops before value can overflow. Leading
// zeros pass ("080" gives 80), while "0" is refused at the end.
bool IsTcpPort(const std::string& text) {
    if (text.empty()) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > 65535) return false;
    }
    return value >= 1;
}

TPortCheck CheckPortChoice(const TPortChoice& choice) {
    // Every non-TCP choice passes, including Port -1.
    if (choice.Port != kPortTcp) return pcValid;
    if (!IsHostAddress(choice.Address)) return pcBadAddress;
    if (!IsTcpPort(choice.TcpPort)) return pcBadPort;
    return pcValid;
}

std::string PortCheckMessage(TPortCheck check) {
    switch (check) {
    case pcBadAddress: return DialogTextUtf8(3701);
    case pcBadPort: return DialogTextUtf8(3702);
    case pcValid: break;
    }
    return std::string();
}

bool WritePortChoice(TIni& ini, const TPortChoice& choice) {
    const bool device = choice.Port == kPortDevice && !choice.Device.empty();
    // Items 0..3 or a device with a path; kPortDevice with an empty path matches no branch and
    // returns false.
    if ((choice.Port >= 0 && choice.Port < kPortUsb) || device) {
        ini.WriteString(kSection, "port_type", "com");
        ini.WriteString(kSection, "port_name", device ? choice.Device.c_str() : kPortItems[choice.Port]);
        const int speed = choice.Speed >= 0 && choice.Speed < kSpeedItemCount ? choice.Speed : kSpeedItemCount - 1;
        ini.WriteString(kSection, "port_speed", kSpeedItems[speed]);
        return true;
    }
    if (choice.Port == kPortUsb) {
        ini.WriteString(kSection, "port_type", "usb");
        return true;
    }
    if (choice.Port == kPortTcp) {
        ini.WriteString(kSection, "port_type", "tcp");
        ini.WriteString(kSection, "tcp_ip", choice.Address.c_str());
        ini.WriteString(kSection, "tcp_port", choice.TcpPort.c_str());
        // These mirrored keys are the ones ReadPortChoice uses as TCP defaults.
        ini.WriteString(kSection, "port_name", choice.Address.c_str());
        ini.WriteString(kSection, "port_speed", choice.TcpPort.c_str());
        return true;
    }
    return false;
}

int SavePortChoice(const std::string& iniPath, const TPortChoice& choice) {
    // Refused before the file is opened, so the file is left untouched.
    if (CheckPortChoice(choice) != pcValid) return kPortChoiceRefused;
    TIni ini(iniPath.c_str());
    // A settings file that is there but cannot be read would lose every other key.
    if (int refused = ini.LoadForUpdate()) return refused;
    // Nothing to write: reports success without saving.
    if (!WritePortChoice(ini, choice)) return iniSaveOk;
    return ini.Save();
}
