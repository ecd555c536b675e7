// The port settings of section hardware of Vantrel.ini as the port dialog shows and writes them,
// without widgets: which port item and speed item a file selects, what the address and TCP port
// fields show, whether typed values may go into the file, and the writes of OK.
//
//   key          read default    COM1..COM4       USB          TCP/IP
//   port_type    ""              "com"            "usb"        "tcp"
//   port_name    "COM1"          the item         (kept)       the address
//   port_speed   "9600"          the speed item   (kept)       the TCP port
//   tcp_ip       192.168.1.10    (kept)           (kept)       the address
//   tcp_port     "10000"         (kept)           (kept)       the TCP port
#pragma once

#include <string>

class TIni;

// The port list: four serial ports, USB and (appended when the dialog is made) TCP/IP.
inline constexpr int kPortItemCount = 6;
extern const char* const kPortItems[kPortItemCount];
inline constexpr int kPortUsb = 4;
inline constexpr int kPortTcp = 5;
// The speed list; a speed that matches none selects the last.
inline constexpr int kSpeedItemCount = 8;
extern const char* const kSpeedItems[kSpeedItemCount];

// The address the dialog shows while the file names none: the address the instrument's network
// interface has when it leaves the factory.
inline constexpr const char* kDefaultTcpAddress = "192.168.1.10";
inline constexpr const char* kDefaultTcpPort = "10000";

// What the dialog shows: the chosen port item (-1 none), the chosen speed item, the address and
// the TCP port as typed.
struct TPortChoice {
    int Port = -1;
    int Speed = kSpeedItemCount - 1;
    std::string Address;
    std::string TcpPort;
};

// The choice a loaded Vantrel.ini gives: port_type exactly "usb" selects USB, exactly "tcp"
// TCP/IP; any other type selects the item whose text equals port_name (none when no item
// does); the address and TCP port from tcp_ip and tcp_port; the speed item equal to
// port_speed, else the last. The reads may add missing keys to ini (the dialog does not save
// what it read).
TPortChoice ReadPortChoice(TIni& ini);
// The TCP fields are shown (and the speed hidden) exactly for the TCP/IP item.
inline bool TcpFieldsShown(int port) { return port == kPortTcp; }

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
