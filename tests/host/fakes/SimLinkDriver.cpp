// A stand-in link driver over the in-process instrument simulator: _Connect gives a link to one
// process-wide simulated instrument that the test configures, _GetDevInfo is the identification
// exchange of every driver. The library counts its loads (calls of _DllInit), the links it made
// and that were deleted, and the Delay calls on them; it can refuse to open the first links,
// keep the instrument silent for the first links, and hold the identification record (0x50)
// until the test releases it, so a test can act while the connection procedure waits on the
// link. A link deleted while one of its calls still runs is counted as a fault.
//
// Built as sim_link_driver.so and, without _Connect, sim_link_driver_noconnect.so.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "libs/links/common/LinkFrame.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"

namespace {

struct TDriverState {
    std::atomic<int> loads{0};
    std::atomic<int> linksMade{0};
    std::atomic<int> linksDestroyed{0};
    std::atomic<int> delays{0};
    std::atomic<int> deletedWhileBusy{0};
    std::atomic<int> silentLinks{0};  // the first N links get no answer
    std::atomic<int> refusedLinks{0}; // the first N links are not opened

    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool hold = false;    // the identification record waits for Release
    bool holding = false; // a link waits at the gate now

    std::unique_ptr<TSimInstrument> instrument = std::make_unique<TSimInstrument>();
};

TDriverState& State() {
    static TDriverState state;
    return state;
}

// Counts the calls that run on it, and waits at the gate before the identification record.
class TDriverLink final : public TPort {
public:
    TDriverLink() : inner(*State().instrument) { ++State().linksMade; }
    ~TDriverLink() override {
        if (busy.load() != 0) ++State().deletedWhileBusy;
        ++State().linksDestroyed;
    }

    int Open() override {
        TBusy b(busy);
        const bool refuse = State().linksMade.load() <= State().refusedLinks.load();
        State().instrument->Silent = State().linksMade.load() <= State().silentLinks.load();
        Error = refuse ? 1 : int8_t(inner.Open());
        return Error;
    }
    int Wake() override {
        TBusy b(busy);
        const int ready = inner.Wake();
        Error = inner.Error;
        return ready;
    }
    int Write(const void* buffer, int length) override {
        TBusy b(busy);
        if (length == 1 && static_cast<const uint8_t*>(buffer)[0] == 0x50) WaitAtGate();
        return inner.Write(buffer, length);
    }
    int Read(void* buffer, int length) override {
        TBusy b(busy);
        return inner.Read(buffer, length);
    }
    void Delay(uint16_t milliseconds) override {
        TBusy b(busy);
        ++State().delays;
        inner.Delay(milliseconds);
    }
    int MaxBlock() override { return inner.MaxBlock(); }

private:
    struct TBusy {
        explicit TBusy(std::atomic<int>& c) : count(c) { ++count; }
        ~TBusy() { --count; }
        std::atomic<int>& count;
    };

    static void WaitAtGate() {
        TDriverState& s = State();
        std::unique_lock<std::mutex> lock(s.gateLock);
        if (!s.hold) return;
        s.holding = true;
        s.gateChanged.notify_all();
        s.gateChanged.wait(lock, [&s] { return !s.hold; });
        s.holding = false;
    }

    TSimLink inner;
    std::atomic<int> busy{0};
};

} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
    ++State().loads;
    return log;
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

#ifndef FAKE_NO_CONNECT
VANTREL_EXPORT int _Connect(TPort** link, const char* name, int speed, int timeout) {
    return LinkConnect([]() -> TPort* { return new TDriverLink; }, link, name, speed, timeout);
}
VANTREL_CHECK_EXPORT(_Connect, TConnectProc);
#endif

VANTREL_EXPORT int _GetDevInfo(TPort* link, TQZVDevInfo* info) { return LinkGetDevInfo(link, info); }
VANTREL_CHECK_EXPORT(_GetDevInfo, TGetDevInfoProc);

VANTREL_EXPORT int _ServiceFunction(int command, void* value, void* data) {
    return LinkServiceFunction(command, value, data);
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TLinkServiceProc);

// ---- what the tests configure and read ----

// A fresh instrument (model 26, serial 300), every counter and knob back to 0.
VANTREL_EXPORT void SimDriverReset() {
    TDriverState& s = State();
    s.loads = 0;
    s.linksMade = 0;
    s.linksDestroyed = 0;
    s.delays = 0;
    s.deletedWhileBusy = 0;
    s.silentLinks = 0;
    s.refusedLinks = 0;
    {
        std::lock_guard<std::mutex> lock(s.gateLock);
        s.hold = false;
    }
    s.gateChanged.notify_all();
    s.instrument = std::make_unique<TSimInstrument>();
}
// The instrument every link talks to; configure it only while no link is in use.
VANTREL_EXPORT TSimInstrument* SimDriverInstrument() { return State().instrument.get(); }
VANTREL_EXPORT void SimDriverSetSilentLinks(int n) { State().silentLinks = n; }
VANTREL_EXPORT void SimDriverSetRefusedLinks(int n) { State().refusedLinks = n; }
// With on, a link that sends 0x50 waits until SimDriverRelease.
VANTREL_EXPORT void SimDriverHold(int on) {
    std::lock_guard<std::mutex> lock(State().gateLock);
    State().hold = on != 0;
}
VANTREL_EXPORT void SimDriverRelease() {
    {
        std::lock_guard<std::mutex> lock(State().gateLock);
        State().hold = false;
    }
    State().gateChanged.notify_all();
}
// Waits up to timeoutMs for a link to wait at the gate: 1 when one does.
VANTREL_EXPORT int SimDriverWaitHeld(int timeoutMs) {
    TDriverState& s = State();
    std::unique_lock<std::mutex> lock(s.gateLock);
    return s.gateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&s] { return s.holding; }) ? 1 : 0;
}
VANTREL_EXPORT int SimDriverLoads() { return State().loads; }
VANTREL_EXPORT int SimDriverLinksMade() { return State().linksMade; }
VANTREL_EXPORT int SimDriverLinksDestroyed() { return State().linksDestroyed; }
VANTREL_EXPORT int SimDriverDelays() { return State().delays; }
VANTREL_EXPORT int SimDriverDeletedWhileBusy() { return State().deletedWhileBusy; }
