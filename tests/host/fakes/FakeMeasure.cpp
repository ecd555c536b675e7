// A stand-in measurement library with part of the exports: no _InitMeasure and no _MeasFull.
#include <cstring>

#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "host/abi/RangeView.h"

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

// 0 when the record arrives as the program filled it, else 5.
VANTREL_EXPORT int _InitDevice(TPort* link, TQZVDevInfo* info) {
    if (!link || !info) return 3;
    return info->DspStart == 256 && std::strcmp(info->MeasFile, "meas.ini") == 0 ? 0 : 5;
}
VANTREL_CHECK_EXPORT(_InitDevice, TInitDeviceProc);

VANTREL_EXPORT int _MeasStep(TSorData*, TRangeView* view, int* state) {
    if (!view || !state) return 24;
    if (*state == msStart && view->Kind == 2 && view->Points == 1500) {
        view->FullEnd = 1000.0;
        *state = msDone;
        return 0;
    }
    return 6;
}
VANTREL_CHECK_EXPORT(_MeasStep, TMeasStepProc);

VANTREL_EXPORT int _ServiceFunction(unsigned code, int* value, void*) {
    if (code == dsMeasTime && value) {
        *value = 1234;
        return 1;
    }
    return 0;
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TDeviceServiceProc);
