// A stand-in measurement library for the connection tests, until the real one is built: its
// _InitDevice proves the link is live by asking the instrument 0x80 and 0x08 through the
// identification exchange; service codes 1 and 2 give the device name "SIM-OTDR" and serial
// "300", code 3 its module record (ID "SM/1310-1550", OMSN "AB/CD", two lasers), code 17 records
// the parameter file path it is handed.
//
// Variants (compile definitions): FAKE_NO_SERVICE (no _ServiceFunction), FAKE_NO_INITDEVICE
// (no _InitDevice), FAKE_INITDEVICE_CODE=n (_InitDevice returns n after its exchange),
// FAKE_INITMEASURE_11_THEN_0 (the first _InitMeasure returns 11, the later ones 0).
#include <string>

#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "libs/links/common/IdentDevCom.h"
#include "model/SorString.h"

namespace {

struct TFakeState {
    std::string paramPath;
    int initDeviceCalls = 0;
    int initMeasureCalls = 0;
    TString name{"SIM-OTDR"};
    TString serial{"300"};
    TUnitOTDR unit;

    TFakeState() { ResetUnit(); }
    void ResetUnit() {
        unit.SetDefaults();
        unit.ID = "SM/1310-1550";
        unit.OMSN = "AB/CD";
        unit.SetLaserCount(2);
        unit.SetLaserDefaults();
        unit.Laser(0)->SetN("SM1310");
        unit.Laser(0)->NW = 1310;
        unit.Laser(1)->SetN("SM1550");
        unit.Laser(1)->NW = 1550;
        unit.CurLaser = 0;
    }
};

TFakeState& State() {
    static TFakeState state;
    return state;
}

} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

#ifndef FAKE_NO_INITDEVICE
VANTREL_EXPORT int _InitDevice(TPort* link, TQZVDevInfo* info) {
    ++State().initDeviceCalls;
    if (!link || !info) return 3;
    const TIdentDevCom ident;
    uint8_t ready = 0, version = 0;
    if (!ident.Hello(link, &ready)) return 3;
    if (!ident.ReadVersion(link, &version)) return 4;
#ifdef FAKE_INITDEVICE_CODE
    return FAKE_INITDEVICE_CODE;
#else
    return 0;
#endif
}
VANTREL_CHECK_EXPORT(_InitDevice, TInitDeviceProc);
#endif

VANTREL_EXPORT int _InitMeasure(TSorData*, int) {
#ifdef FAKE_INITMEASURE_11_THEN_0
    return ++State().initMeasureCalls == 1 ? 11 : 0;
#else
    ++State().initMeasureCalls;
    return 0;
#endif
}
VANTREL_CHECK_EXPORT(_InitMeasure, TInitMeasureProc);

VANTREL_EXPORT int _MeasFull(TSorData*, int, int) { return 0; }
VANTREL_CHECK_EXPORT(_MeasFull, TMeasFullProc);

VANTREL_EXPORT int _MeasStep(TSorData*, TRangeView*, int* state) {
    if (state) *state = msDone;
    return 0;
}
VANTREL_CHECK_EXPORT(_MeasStep, TMeasStepProc);

#ifndef FAKE_NO_SERVICE
VANTREL_EXPORT int _ServiceFunction(unsigned code, int*, void* data) {
    if (!data) return 0;
    switch (code) {
    case dsName: *static_cast<TString**>(data) = &State().name; return 1;
    case dsSerial: *static_cast<TString**>(data) = &State().serial; return 1;
    case dsUnit: *static_cast<TUnitOTDR**>(data) = &State().unit; return 1;
    case dsLoadDeviceIni: {
        const TString* path = *static_cast<TString**>(data);
        State().paramPath = path ? path->c_str() : "";
        return 1;
    }
    default: return 0;
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TDeviceServiceProc);
#endif

// ---- what the tests read ----

VANTREL_EXPORT void FakeKorvaneReset() {
    TFakeState& s = State();
    s.paramPath.clear();
    s.initDeviceCalls = 0;
    s.initMeasureCalls = 0;
    s.ResetUnit();
}
// The path code 17 received last ("" before any).
VANTREL_EXPORT const char* FakeKorvaneParamPath() { return State().paramPath.c_str(); }
VANTREL_EXPORT int FakeKorvaneInitDeviceCalls() { return State().initDeviceCalls; }
VANTREL_EXPORT int FakeKorvaneInitMeasureCalls() { return State().initMeasureCalls; }
// The module record code 3 hands out.
VANTREL_EXPORT TUnitOTDR* FakeKorvaneUnit() { return &State().unit; }
