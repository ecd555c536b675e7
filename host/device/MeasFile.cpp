#include "host/device/MeasFile.h"

#include "host/abi/MeasParams.h"
#include "model/Ini.h"
#include "model/LogFile.h"

int SaveMeasurementFile(const TArrayParameters& choices, const TUnitOTDR& unit, const char* path) {
    if (!path || !*path) {
        LogWarning('M', "no measurement parameter file is named yet; the parameters are not written there:", "(FMEAS)");
        return iniSaveOk;
    }
    TParametersMF set;
    set.Fill(choices, unit);
    return set.Save(path);
}
