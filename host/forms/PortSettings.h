// The port settings of section hardware of Vantrel.ini as the port dialog shows and writes them,
// without widgets: which port item and speed item a file selects, what the address and TCP port
// fields show, whether typed values may go into the file, and the writes of OK.
//
//   key          read default    COM1..COM4, a device   USB          TCP/IP
//   port_type    ""              "com"                  "usb"        "tcp"
//   port_name    "COM1"          the item or its path   (kept)       the address
//   port_speed   "9600"          the speed item         (kept)       the TCP port
//   tcp_ip       192.168.1.10 *  (kept)                 (kept)       the address
//   tcp_port     "10000" *       (kept)                 (kept)       the TCP port
//
// * For port_type "tcp" the defaults are port_name and port_speed when the file has them: the
//   address and port the link uses.
//
// After the six items the dialog offers the serial devices present (platform/SerialPorts.h),
// which a USB-serial adapter gives, by their paths.
#pragma once

#include <string>
#include <vector>

class TIni;

// The port list: four serial ports, USB and (appended when the dialog is made) TCP/IP.
inline constexpr int kPortItemCount = 6;
extern const char* const kPortItems[kPortItemCount];
inline constexpr int kPortUsb = 4;
inline constexpr int kPortTcp = 5;
// A serial device given by its path (TPortChoice::Device), listed after the six items.
inline constexpr int kPortDevice = 6;
// The speed list; a speed that matches none selects the last.
inline constexpr int kSpeedItemCount = 8;
extern const char* const kSpeedItems[kSpeedItemCount];

// The address the dialog shows while the file names none (a private address of our choosing,
// to be replaced by the instrument's).
inline constexpr const char* kDefaultTcpAddress = "192.168.1.10";
inline constexpr const char* kDefaultTcpPort = "10000";

// What the dialog shows: the chosen port item (-1 none, kPortDevice a device by its path), the
// chosen speed item, the address and the TCP port as typed.
struct TPortChoice {
    int Port = -1;
    int Speed = kSpeedItemCount - 1;
    std::string Address;
    std::string TcpPort;
    std::string Device; // the device's path for kPortDevice
};

// The choice a loaded Vantrel.ini gives: port_type exactly "usb" selects USB, exactly "tcp"
// TCP/IP; any other type selects the item whose text equals port_name, else the device that a
// port_name with '/' names (none otherwise); the address and TCP port from tcp_ip and
// tcp_port (see the table for their defaults); the speed item equal to port_speed, else the last. The reads may add missing keys to ini (the dialog does not save
// what it read).
TPortChoice ReadPortChoice(TIni& ini);
// The TCP fields are shown (and the speed hidden) exactly for the TCP/IP item.
inline bool TcpFieldsShown(int port) { return port == kPortTcp; }
// The device rows of the port list: the device the settings name (named, empty for none) when
// it is not present, then the devices present.
std::vector<std::string> DeviceRows(const std::vector<std::string>& present, const std::string& named);

// A host name or a dotted IPv4 address: one or more letters, digits, '.' and '-', nothing else
// (no blank, no control character, no line break).
bool IsHostAddress(const std::string& text);
// A TCP port: digits only, 1..65535.
bool IsTcpPort(const std::string& text);

enum TPortCheck : int {
    pcValid = 0,
    pcBadAddress, // TCP/IP with an address that IsHostAddress refuses
    pcBadPort,    // TCP/IP with a port that IsTcpPort refuses
};
// Whether a choice may be written; only the TCP/IP fields are checked.
TPortCheck CheckPortChoice(const TPortChoice& choice);
// The message that tells what is wrong with a refused choice (empty for pcValid).
std::string PortCheckMessage(TPortCheck check);

// The writes of OK into section hardware (see the table above); no port item writes nothing.
// Returns whether anything was written.
bool WritePortChoice(TIni& ini, const TPortChoice& choice);
// Result of SavePortChoice for a choice that CheckPortChoice refused (the others are
// TIniSaveResult values).
inline constexpr int kPortChoiceRefused = -1;
// OK on the file at iniPath: a refused choice gives kPortChoiceRefused and writes nothing; a
// file that exists but cannot be read is not written over (the result of LoadForUpdate); no
// port item writes nothing (0); otherwise the keys are written and the result of the save
// comes back.
int SavePortChoice(const std::string& iniPath, const TPortChoice& choice);
