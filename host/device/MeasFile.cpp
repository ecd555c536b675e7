#include "host/device/MeasFile.h"

#include <string>

#include "host/abi/MeasParams.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/RegularFile.h"

int SaveMeasurementFile(const TArrayParameters& choices, const TUnitOTDR& unit, const char* path) {
    if (!path || !*path) {
        LogWarning('M', "no measurement parameter file is named yet; the parameters are not written there:", "(FMEAS)");
        return iniSaveOk;
    }
    TParametersMF set;
    set.Fill(choices, unit);
    return set.Save(path);
}

void LogMeasurementFileRefused(const char* path) {
    const std::string file = path ? path : "";
    // A file that is not there or cannot be read (never written: a full disk, a folder that
    // takes no file) is refused for that, not for its content.
    const std::string problem = FileOpenProblem(file);
    if (!problem.empty())
        LogError('M', "the measurement parameter file cannot be read:", (file + ": " + problem).c_str());
    else
        LogError('M', "the measurement parameter file does not fit the instrument or its module:", file.c_str());
}
