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

// The shipped plain TCP driver, and its test build with the time-out hook (LinkSeam.cpp).
inline std::string KalotcpPath() { return TestBinDir() + "/kalotcp.so"; }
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
        if (previous) ::setenv("TZ", previous->c_str(), 1);
        else ::unsetenv("TZ");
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
