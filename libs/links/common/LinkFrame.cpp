#include "libs/links/common/LinkFrame.h"

#include "host/abi/Port.h"
#include "libs/links/common/IdentDevCom.h"

namespace {
// The driver's identification object, made when the library is attached. It has no state, so
// every caller may share it.
const TIdentDevCom g_identDevCom;
} // namespace

TLogFile* LinkDllInit(TLogFile* log) noexcept { return log; }

int LinkConnect(TLinkFactory make, TPort** link, const char* name, int speed, int timeout) noexcept {
    if (!link) return 1;
    *link = nullptr;
    TPort* port = nullptr;
    try {
        port = make ? make() : nullptr;
    } catch (...) {
        port = nullptr;
    }
    if (!port) return 1;
    // Handed over before anything can fail: the caller deletes it whatever the result.
    *link = port;
    try {
        port->Setup(name, speed, timeout);
        port->Open();
        return port->Error;
    } catch (...) {
        if (port->Error == 0) port->Error = 1;
        return 1;
    }
}

int LinkGetDevInfo(TPort* link, TQZVDevInfo* info) noexcept {
    try {
        return g_identDevCom.Identify(link, info);
    } catch (...) {
        // A link that raised has not identified the instrument.
        return irNotReady;
    }
}

int LinkServiceFunction(int, void*, void*) noexcept { return 0; }
