// The frame every link driver shares: its four entry points, written once here and compiled
// into each driver with the driver's transport class. A driver's <Drv>Exports.cpp holds only
//
//     VANTREL_LINK_DRIVER_EXPORTS(TTCP)
//
// Link drivers write no log and let no exception out: failures are the small codes in the
// link's Error and the results of _GetDevInfo.
#pragma once

#include "host/abi/ModuleApi.h"

class TLogFile;
class TPort;
struct TQZVDevInfo;

// Makes a new link object of the driver's transport class; may throw (allocation).
using TLinkFactory = TPort* (*)();

// _DllInit: nothing to do; returns its argument.
TLogFile* LinkDllInit(TLogFile* log) noexcept;
// _Connect: creates the link, stores it through link before anything can fail, Setup, Open,
// returns the link's Error. A null out-pointer gives 1 and creates nothing; a link that could
// not be made gives 1 with a null link.
int LinkConnect(TLinkFactory make, TPort** link, const char* name, int speed, int timeout) noexcept;
// _GetDevInfo: TIdentDevCom::Identify on the driver's identification object.
int LinkGetDevInfo(TPort* link, TQZVDevInfo* info) noexcept;
// _ServiceFunction: always 0.
int LinkServiceFunction(int command, void* value, void* data) noexcept;

#define VANTREL_LINK_DRIVER_EXPORTS(TransportClass)                                                       \
    namespace {                                                                                           \
    TPort* NewDriverLink() { return new TransportClass; }                                                 \
    }                                                                                                     \
    VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return LinkDllInit(log); }                         \
    VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);                                                         \
    VANTREL_EXPORT int _Connect(TPort** link, const char* name, int speed, int timeout) {                 \
        return LinkConnect(NewDriverLink, link, name, speed, timeout);                                    \
    }                                                                                                     \
    VANTREL_CHECK_EXPORT(_Connect, TConnectProc);                                                         \
    VANTREL_EXPORT int _GetDevInfo(TPort* link, TQZVDevInfo* info) { return LinkGetDevInfo(link, info); } \
    VANTREL_CHECK_EXPORT(_GetDevInfo, TGetDevInfoProc);                                                   \
    VANTREL_EXPORT int _ServiceFunction(int command, void* value, void* data) {                           \
        return LinkServiceFunction(command, value, data);                                                 \
    }                                                                                                     \
    VANTREL_CHECK_EXPORT(_ServiceFunction, TLinkServiceProc)
