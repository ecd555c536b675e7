// The entry points of the measurement library: the default device every export without a
// handle works on, the devices of the multi-device exports, the log the program hands over and
// the library's version text. Every entry point that talks on a device's link holds that
// device's lock; the sensor codes only try it, so the program's window never waits for a
// measurement step. Nothing raised inside leaves the library: it is logged, becomes the
// device's error and is returned.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "host/abi/ModuleApi.h"
#include "libs/korvane/RelmoPlus.h"
#include "model/LogFile.h"
#include "platform/ProjectRCVersion.h"

#ifndef VANTREL_KORVANE_VERSION
#define VANTREL_KORVANE_VERSION "0.0.0.0"
#endif

namespace {

// Error a device takes when an operation raised instead of returning.
constexpr int kUnexpected = 99;

struct TModuleState {
    std::unique_ptr<TRelmoPlus> Default = std::make_unique<TRelmoPlus>();
    std::vector<std::unique_ptr<TRelmoPlus>> Devices; // TRelmoPlusList
    std::mutex ListLock;

    // The device of a handle: null for the default one, nullptr when the handle is unknown.
    TRelmoPlus* Find(TRelmoPlus* handle) {
        if (!handle) return Default.get();
        std::lock_guard<std::mutex> guard(ListLock);
        for (const auto& d : Devices)
            if (d.get() == handle) return handle;
        return nullptr;
    }
};

TModuleState& State() {
    static TModuleState state;
    return state;
}

// Runs op on the device inside the catch-all of an entry point.
template <class Op> int Guarded(TRelmoPlus* device, const char* name, Op op) {
    try {
        return op(*device);
    } catch (...) {
        LogError('O', name, "unexpected failure");
        device->Error = kUnexpected;
        return kUnexpected;
    }
}

// Service codes by how they touch the device across threads.
bool TalksToInstrument(unsigned code) {
    return code == 7 || code == 10 || code == 12 || code == 14 || code == 16 || code == 19 || code == 20;
}

int Service(TRelmoPlus* d, unsigned code, int* value, void* data) {
    return Guarded(d, "_ServiceFunction", [&](TRelmoPlus& dev) {
        const int c = code > 0x7FFFFFFFu ? 0 : int(code);
        if (TalksToInstrument(code)) {
            std::unique_lock<std::mutex> lock(dev.LinkLock, std::try_to_lock);
            if (!lock.owns_lock()) return 0; // a measurement step holds the link
            return dev.Service(c, value, data);
        }
        if (code == dsLoadDeviceIni) {
            std::lock_guard<std::mutex> lock(dev.LinkLock);
            return dev.Service(c, value, data);
        }
        return dev.Service(c, value, data);
    });
}

int InitDevice(TRelmoPlus* d, TPort* link, TQZVDevInfo* info) {
    return Guarded(d, "_InitDevice", [&](TRelmoPlus& dev) {
        std::lock_guard<std::mutex> lock(dev.LinkLock);
        return dev.AttachDevice(info, link);
    });
}

int InitMeasure(TRelmoPlus* d, TSorData* sor, int mode) {
    return Guarded(d, "_InitMeasure", [&](TRelmoPlus& dev) {
        std::lock_guard<std::mutex> lock(dev.LinkLock);
        return dev.InitMeasure(sor, mode);
    });
}

int MeasStep(TRelmoPlus* d, TSorData* sor, TRangeView* view, int* state) {
    return Guarded(d, "_MeasStep", [&](TRelmoPlus& dev) {
        std::lock_guard<std::mutex> lock(dev.LinkLock);
        return dev.MeasStep(sor, view, state);
    });
}

int MeasFull(TRelmoPlus* d, TSorData* sor, int mode) {
    return Guarded(d, "_MeasFull", [&](TRelmoPlus& dev) {
        std::lock_guard<std::mutex> lock(dev.LinkLock);
        return dev.MeasFull(sor, mode);
    });
}

} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
    try {
        SetModelLog(log);
        // The program keeps the library loaded between connections: each one starts afresh.
        TModuleState& s = State();
        std::lock_guard<std::mutex> guard(s.ListLock);
        s.Default = std::make_unique<TRelmoPlus>();
        s.Devices.clear();
    } catch (...) {
    }
    return log;
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _GetModuleVersion(char* dst, int len) {
    try {
        const TProjectRCVersion record(reinterpret_cast<const void*>(&_GetModuleVersion));
        const char* version = VANTREL_KORVANE_VERSION;
        record.GetFileVersion(&version);
        const int n = int(std::strlen(version));
        if (!dst) return n + 1;
        if (len < 0) return 0;
        const int c = std::min(len, n + 1);
        std::memcpy(dst, version, size_t(std::min(c, n)));
        if (c == n + 1) dst[n] = '\0';
        return c;
    } catch (...) {
        return 0;
    }
}
VANTREL_CHECK_EXPORT(_GetModuleVersion, TGetModuleVersionProc);

VANTREL_EXPORT int _InitDevice(TPort* link, TQZVDevInfo* info) { return InitDevice(State().Default.get(), link, info); }
VANTREL_CHECK_EXPORT(_InitDevice, TInitDeviceProc);

VANTREL_EXPORT int _InitMeasure(TSorData* sor, int mode) { return InitMeasure(State().Default.get(), sor, mode); }
VANTREL_CHECK_EXPORT(_InitMeasure, TInitMeasureProc);

VANTREL_EXPORT int _MeasStep(TSorData* sor, TRangeView* view, int* state) {
    return MeasStep(State().Default.get(), sor, view, state);
}
VANTREL_CHECK_EXPORT(_MeasStep, TMeasStepProc);

VANTREL_EXPORT int _MeasFull(TSorData* sor, int mode, int) { return MeasFull(State().Default.get(), sor, mode); }
VANTREL_CHECK_EXPORT(_MeasFull, TMeasFullProc);

VANTREL_EXPORT int _ServiceFunction(unsigned code, int* value, void* data) {
    return Service(State().Default.get(), code, value, data);
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TDeviceServiceProc);

VANTREL_EXPORT TRelmoPlus* _MD_AddDevice() {
    try {
        TModuleState& s = State();
        auto device = std::make_unique<TRelmoPlus>();
        TRelmoPlus* handle = device.get();
        std::lock_guard<std::mutex> guard(s.ListLock);
        s.Devices.push_back(std::move(device));
        return handle;
    } catch (...) {
        return nullptr;
    }
}
VANTREL_CHECK_EXPORT(_MD_AddDevice, TMDAddDeviceProc);

VANTREL_EXPORT void _MD_DeleteDevice(TRelmoPlus* device) {
    try {
        TModuleState& s = State();
        std::unique_ptr<TRelmoPlus> gone;
        std::lock_guard<std::mutex> guard(s.ListLock);
        auto it = std::find_if(s.Devices.begin(), s.Devices.end(), [&](const auto& d) { return d.get() == device; });
        if (it == s.Devices.end()) return;
        gone = std::move(*it);
        s.Devices.erase(it);
    } catch (...) {
    }
}
VANTREL_CHECK_EXPORT(_MD_DeleteDevice, TMDDeleteDeviceProc);

VANTREL_EXPORT int _MD_InitDevice(TRelmoPlus* device, TPort* link, TQZVDevInfo* info) {
    TRelmoPlus* d = State().Find(device);
    return d ? InitDevice(d, link, info) : -1;
}
VANTREL_CHECK_EXPORT(_MD_InitDevice, TMDInitDeviceProc);

VANTREL_EXPORT int _MD_InitMeasure(TRelmoPlus* device, TSorData* sor, int mode) {
    TRelmoPlus* d = State().Find(device);
    return d ? InitMeasure(d, sor, mode) : -1;
}
VANTREL_CHECK_EXPORT(_MD_InitMeasure, TMDInitMeasureProc);

VANTREL_EXPORT int _MD_MeasStep(TRelmoPlus* device, TSorData* sor, TRangeView* view, int* state) {
    TRelmoPlus* d = State().Find(device);
    return d ? MeasStep(d, sor, view, state) : -1;
}
VANTREL_CHECK_EXPORT(_MD_MeasStep, TMDMeasStepProc);

VANTREL_EXPORT int _MD_MeasFull(TRelmoPlus* device, TSorData* sor, int mode, int) {
    TRelmoPlus* d = State().Find(device);
    return d ? MeasFull(d, sor, mode) : -1;
}
VANTREL_CHECK_EXPORT(_MD_MeasFull, TMDMeasFullProc);

VANTREL_EXPORT int _MD_ServiceFunction(TRelmoPlus* device, unsigned code, int* value, void* data) {
    TRelmoPlus* d = State().Find(device);
    return d ? Service(d, code, value, data) : -1;
}
VANTREL_CHECK_EXPORT(_MD_ServiceFunction, TMDServiceFunctionProc);
