// The accumulation cycle of a short measurement (the mean level of the DAC calibration) and
// the end of a run.
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/ParamFile.h"
#include "libs/korvane/RelmoBase.h"

// Runs one step of the accumulation cycle and always returns 1 unless Error is set or a pointer is
// null. State 1 sets up the range. State 3 waits for the accumulation, then moves to 4 and
// returns. State 4 reads the part. Any other state goes straight to the check below.
int TRelmoBase::CycleStep(TParametersMF* set, TLinCode* part) {
    if (Error || !set || !part) return 0;
    if (Run.CycleState == 1) {
        RangeSetup(set);
        Run.CycleState = 2;
    } else if (Run.CycleState == 3) {
        if (!WaitAccumulation(*set)) return 0;
        Run.CycleState = 4;
        return 1;
    } else if (Run.CycleState == 4) {
        if (!IsRefreshCount(*set, Run.Accumulated)) part->Front.Count = part->Main.Count = part->Back.Count = 0;
        ReadPart(part);
    }
    if (Error) return 0;
    // Casting to int64_t before multiplying keeps a large ScaleAVR x AVR target from overflowing
    // int.
    if (Run.Accumulated < int64_t(set->ScaleAVR) * set->AVR) {
        StartAccumulation(AcqRecord);
        Run.CycleState = 3;
    } else {
        StopRun();
        Run.CycleState = 1;
    }
    return 1;
}

void TRelmoBase::StopRun() {
    if (Unit) {
        const TLaserRecord* laser = Unit->Laser(Unit->CurLaser);
        if (laser && laser->FPl) {
            Unit->CurLaser = Unit->CurLaser == 0 ? 3 : 0;
            SetupModule();
        }
    }
    if (ModeRecord[mtwoK]) SetModeByte(0);
}
