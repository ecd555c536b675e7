// A link driver loaded by file name as the program loads it, its four entry points bound, and
// the helpers the driver tests share.
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "platform/DynamicLibrary.h"
#include "support/TestData.h"
#include "tools/ToolExec.h"

struct TLinkDriver {
    TDynamicLibrary Library;
    TDllInitProc DllInit = nullptr;
    TConnectProc Connect = nullptr;
    TGetDevInfoProc GetDevInfo = nullptr;
    TLinkServiceProc Service = nullptr;

    // _Connect with the arguments, then _GetDevInfo into info, and the link deleted: the result of
    // _GetDevInfo, or -1 when _Connect failed.
    int Identify(const char* name, int speed, int timeout, TQZVDevInfo& info) {
        TPort* raw = nullptr;
        int connected = Connect(&raw, name, speed, timeout);
        std::unique_ptr<TPort> link(raw);
        return connected == 0 ? GetDevInfo(link.get(), &info) : -1;
    }

    // True when the library loaded and all four entry points are there.
    bool Load(const std::string& path) {
        if (!Library.Load(path)) return false;
        DllInit = reinterpret_cast<TDllInitProc>(Library.Symbol(kExportDllInit));
        Connect = reinterpret_cast<TConnectProc>(Library.Symbol(kExportConnect));
        GetDevInfo = reinterpret_cast<TGetDevInfoProc>(Library.Symbol(kExportGetDevInfo));
        Service = reinterpret_cast<TLinkServiceProc>(Library.Symbol(kExportServiceFunction));
        return DllInit && Connect && GetDevInfo && Service;
    }
};

// The shipped drivers, and the plain TCP driver's test build with the time-out hook (LinkSeam.cpp).
inline std::string DriverPath(const std::string& name) { return TestBinDir() + "/" + name + ".so"; }
inline std::string KalotcpPath() { return DriverPath("kalotcp"); }
inline std::string KalotcpSeamPath() { return ToolDir() + "kalotcp_seam.so"; }

// The program owns a link from _Connect on and deletes it through its virtual destructor.
using TOwnedLink = std::unique_ptr<TPort>;

// The record's Date depends on the time zone: the tests that check it run in the zone they name,
// and the one in force before comes back afterwards.
class TScopedTimeZone {
public:
    explicit TScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TScopedTimeZone() {
        if (previous)
            ::setenv("TZ", previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TScopedTimeZone(const TScopedTimeZone&) = delete;
    TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous;
};

// The fields the identification exchange writes, Model to InfoAddrLo.
inline bool SameIdentification(const TQZVDevInfo& a, const TQZVDevInfo& b) {
    return a.Model == b.Model && a.Serial == b.Serial && a.TimeBase == b.TimeBase && a.Date == b.Date &&
           a.InfoAddrHi == b.InfoAddrHi && a.InfoAddrLo == b.InfoAddrLo;
}

// The record of the simulator's default answer 1A 00 2C 01 28 10 27 0D 0F 02 40, read in UTC:
// model 26, serial 300, time base 40.2, 15 January 1991, identity text at 0x0240.
inline bool IsSimulatorRecord(const TQZVDevInfo& info) {
    return info.Ready == 0x01 && info.Version == 0x01 && info.Model == 26 && info.Serial == 300 &&
           info.TimeBase == 40 + 10000 * 0.00002 && info.Date == 663894000 && info.InfoAddrHi == 2 &&
           info.InfoAddrLo == 0x40;
}

// A record whose every identification field differs from what the simulator reports.
inline TQZVDevInfo MarkedRecord() {
    TQZVDevInfo info;
    info.Ready = 0xEE;
    info.Version = 0xEE;
    info.Model = 0xEEEE;
    info.Serial = 0xEEEE;
    info.TimeBase = -1.5;
    info.Date = -7;
    info.InfoAddrHi = 0xEE;
    info.InfoAddrLo = 0xEE;
    SetRecordText(info.MeasFile, "meas.ini");
    return info;
}
