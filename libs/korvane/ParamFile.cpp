/*
 * Implements the refresh test and the refresh count against the shared table, and checks a set's
 * reals for finiteness before testing its ranges.
 */
#include "libs/korvane/ParamFile.h"

#include <cmath>

#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"

bool IsRefreshCount(const TParametersMF& set, int64_t k) {
    const int64_t s = set.ScaleAVR;
    if (s == 0) return false;
    // Beyond the table, s = 10 refreshes at 680, 720 and so on; 640 itself falls through to the
    // table's last entry, 64.
    if (64 * s < k) return k % (4 * s) == 0;
    for (int step : kRefreshTable)
        if (k == step * s) return true;
    return false;
}

int RefreshStepCount(const TParametersMF& set, int a) {
    if (a < 0) a = set.AVR;
    int n = 0;
    // For a of 10 the count is 7.
    for (int step : kRefreshTable)
        if (step <= a) ++n;
    return n;
}

bool CheckSet(const TParametersMF& set, const TUnitOTDR& module) {
    for (double v : {set.GI, set.BC, set.Lmax, set.LmaxNS, set.L1, set.L2, set.Label, set.Sum, set.Pulse, set.PulseNS})
        if (!std::isfinite(v)) return false;
    const TMeasModes& m = set.Modes;
    return set.Serial >= 1 && set.Serial <= 16 && set.Takt >= 1 && set.Takt <= 510 && set.Sum >= 0 && set.Sum <= 255 &&
           set.ScaleAVR >= 1 && set.AVR >= 1 && set.LmaxNS > 0 && set.L1 >= 0 && set.L1 < set.L2 && m.hPoints >= 0 &&
           m.hPoints <= 7 && (m.vG == 0 || m.vG == 1) && (m.vM == 0 || m.vM == 1) &&
           module.Laser(set.NumLaser) != nullptr && set.PulseNS >= 0;
}
