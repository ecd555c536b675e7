// A stand-in link driver: a loopback link (what is written is read back) and the
// identification exchange answered from fixed values.
#include <cstring>
#include <deque>

#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"

namespace {
// Counts the TLoopLink objects deleted, for FakeLinksDestroyed to report; nothing resets it, so
// the count runs over the whole process.
int g_destroyed = 0;

// Each write appends its bytes to a queue and each read takes them from the front, so the bytes
// come back in the order they were written.
class TLoopLink : public TPort {
public:
    TLoopLink() { Speed = 4000; }
    ~TLoopLink() override { ++g_destroyed; }
    int Open() override {
        // Only a Name equal to "refuse" fails the open, with Error 1; a null Name opens like any
        // other.
        Error = (Name && std::strcmp(Name, "refuse") == 0) ? 1 : 0;
        return Error;
    }
    int Wake() override { return 1; }
    int Write(const void* buffer, int length) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        wire.insert(wire.end(), bytes, bytes + length);
        return length;
    }
    int Read(void* buffer, int length) override {
        // A negative length asks for up to -length bytes and is cut to what is queued: -5 with 3
        // bytes queued reads 3.
        if (length < 0) length = -length < int(wire.size()) ? -length : int(wire.size());
        // A read of zero bytes, or of more than is queued, takes nothing and returns 0.
        if (length == 0 || int(wire.size()) < length) return 0;
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (int i = 0; i < length; ++i) {
            bytes[i] = wire.front();
            wire.pop_front();
        }
        return length;
    }
    int MaxBlock() override { return 128; }

private:
    std::deque<uint8_t> wire;
};
} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _Connect(TPort** link, const char* name, int speed, int timeout) {
    // The link is stored in *link before Open, so the caller gets it even when Open returns 1.
    TPort* port = new TLoopLink;
    *link = port;
    port->Setup(name, speed, timeout);
    return port->Open();
}
VANTREL_CHECK_EXPORT(_Connect, TConnectProc);

// The readiness and version queries come back as echoes over the loop; the record is fixed.
VANTREL_EXPORT int _GetDevInfo(TPort* link, TQZVDevInfo* info) {
    if (!link || !info) return 1;
    if (!link->Wake()) return 3;
    uint8_t b = 0;
    // Over the loop each ReadByte gets the byte just written, so Ready ends as 0x80 and Version as
    // 0x08.
    if (!link->WriteByte(0x80) || !link->ReadByte(&b)) return 3;
    info->Ready = b;
    if (!link->WriteByte(0x08) || !link->ReadByte(&b)) return 4;
    info->Version = b;
    info->Model = 611;
    info->Serial = 42;
    info->TimeBase = 12.5;
    info->Date = 0x12345678;
    info->InfoAddrHi = 0xAB;
    info->InfoAddrLo = 0xCD;
    return 0;
}
VANTREL_CHECK_EXPORT(_GetDevInfo, TGetDevInfoProc);

// Answers every command with 0.
VANTREL_EXPORT int _ServiceFunction(int, void*, void*) { return 0; }
VANTREL_CHECK_EXPORT(_ServiceFunction, TLinkServiceProc);

VANTREL_EXPORT int FakeLinksDestroyed() { return g_destroyed; }
