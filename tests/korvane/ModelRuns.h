// Measurements of the simulated reflectometer as the program makes them. The set-up dialog's
// choices of the simulated model (its files in tests/sim/model650) become the parameter set
// through the dialog's own arithmetic; Korvane.so, loaded as the program loads it, takes the
// model's device settings, attaches to the instrument over a link and is driven step by step as
// the measurement thread drives it (the whole range until a result was shown, then the window's
// view of the whole trace); the trace is written and read back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/forms/sd_SetupCore.h"
#include "korvane/KorvaneLibrary.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorSave.h"
#include "sim/SimReflectometer.h"

// What the user picks in the set-up dialog of the simulated model; -1 leaves the dialog's own
// choice (the laser-settings file's, held to what the dialog offers).
struct TModelChoice {
    int Laser = -1;    // the module's laser
    int Range = -1;    // entry of the range table
    int Cycle = -1;    // entry of the sampling-cycle table (the resolution)
    int Pulse = -1;    // entry of the pulse table
    int Averages = -1; // entry of the averaging-count table
    int Refresh = -1;  // entry of the refresh-time table of fast runs
    // Switches of the model's [Flags] set for this run (the model's file offers them).
    std::vector<std::pair<std::string, int>> Flags;
};

// The parameter set the dialog writes for the choice, with the module record of the attached
// instrument; false, with the reason, when the dialog does not offer it.
inline bool ModelSet(const TModelChoice& c, TUnitOTDR& unit, TParametersMF& set, std::string* why) {
    const std::string dir = SimModelDir() + "/";
    TArrayParameters choices(650, (dir + "param650.ini").c_str());
    OpenLaserSettings(choices, unit, (dir + "laser650.ini").c_str(), 0, soSeries);
    if (c.Laser >= 0 && !ChooseLaser(unit, c.Laser)) return *why = "no laser " + std::to_string(c.Laser), false;
    if (c.Range >= 0) {
        if (c.Range >= choices.NLm) return *why = "no range " + std::to_string(c.Range), false;
        ChooseRange(choices, c.Range);
    }
    TLenUnit km;
    const TResolutionFill resolutions = FillResolution(choices, km);
    int item = resolutions.Index;
    if (c.Cycle >= 0) {
        item = -1;
        for (size_t i = 0; i < resolutions.TableIndex.size(); ++i)
            if (resolutions.TableIndex[i] == c.Cycle) item = int(i);
        if (item < 0) return *why = "resolution " + std::to_string(c.Cycle) + " not offered", false;
    }
    ChooseResolution(choices, resolutions, item);
    const TSetupList pulses = FillPulse(choices, unit);
    if (c.Pulse >= 0) {
        if (c.Pulse >= int(pulses.Items.size()))
            return *why = "pulse " + std::to_string(c.Pulse) + " not offered", false;
        choices.IniTP = int16_t(c.Pulse);
    }
    if (c.Averages >= 0) choices.IniAVR = uint16_t(c.Averages);
    UpdateAveraging(choices, unit, TAveragingRules{}, TSetupService());
    if (c.Refresh >= 0) choices.FTime = uint16_t(c.Refresh);
    FillRefresh(choices);
    for (const auto& [name, value] : c.Flags)
        if (choices.SetFlag(name.c_str(), value) != 1) return *why = "the model has no switch " + name, false;
    set.Fill(choices, unit);
    return true;
}

struct TModelRun {
    int Result = 0;  // the last step's: 0, or the library's code
    int Results = 0; // results the thread would have shown
    std::string Why; // the dialog does not offer the choice
    TParametersMF Set;
    std::unique_ptr<TSorData> Trace = std::make_unique<TSorData>(); // read back from its file
};

// A new device of the library attached over link to the instrument that info names, with the
// model's device settings; its measurement file in dir.
class TModelDevice {
    TKorvane& k;
    TPort* link;
    TQZVDevInfo info;

public:
    TModelDevice(TKorvane& k, TPort* link, TQZVDevInfo info, const std::string& dir)
        : k(k), link(link), info(info), MeasFile(dir + "/meas650.ini"), device(k.AddDevice()) {
        std::snprintf(this->info.MeasFile, sizeof this->info.MeasFile, "%s", MeasFile.c_str());
    }
    ~TModelDevice() { k.DeleteDevice(device); }
    TModelDevice(const TModelDevice&) = delete;
    TModelDevice& operator=(const TModelDevice&) = delete;

    // The device ini and the attach; the library's result. Unit is the module record then.
    int Attach() {
        TString deviceIni((SimModelDir() + "/param650.ini").c_str());
        TString* cell = &deviceIni;
        int value = 0;
        k.MDService(device, dsLoadDeviceIni, &value, &cell);
        const int result = k.MDInitDevice(device, link, &info);
        k.MDService(device, dsUnit, nullptr, &Unit);
        return result;
    }

    // The set into the measurement file, as the set-up dialog writes it; false when it was not.
    bool Write(const TParametersMF& set) { return set.Save(MeasFile.c_str()) == 0; }

    // One measurement of the file's set into sor as the measurement thread drives it: averaged,
    // or fast and stopped once fastResults results came. The last step's result; *results counts
    // those the thread would have shown. step, when given, is called before (true) and after
    // (false) each step.
    int Measure(bool fast, TSorData& sor, int fastResults = 2, int* results = nullptr,
                const std::function<void(bool before)>& step = {}) {
        int shown = 0;
        int result = k.MDInitMeasure(device, &sor, fast ? 0 : 1);
        TRangeView view;
        SetWholeView(view);
        int state = msStart;
        for (int steps = 0; result == 0 && state != msDone && steps < 100000; ++steps) {
            if (shown > 0)
                SetVisibleView(view, sor, int32_t(sor.GetStartDistance() * 1e4), int32_t(sor.GetEndDistance() * 1e4));
            if (fast && shown >= fastResults && state == msResult) state = msFinish;
            if (step) step(true);
            result = k.MDMeasStep(device, &sor, &view, &state);
            if (step) step(false);
            if (result != 0) break;
            if (IsHandOver(state, sor)) ++shown;
        }
        if (results) *results = shown;
        return result;
    }

    const std::string MeasFile;

private:
    TRelmoPlus* device;

public:
    TUnitOTDR* Unit = nullptr;
};

// One measurement on a new device of the library over link, to the instrument that info names.
// Averaged, or fast and stopped once fastResults results came.
inline TModelRun RunModel(TKorvane& k, TPort* link, TQZVDevInfo info, const TModelChoice& choice, bool fast,
                          const std::string& dir, int fastResults = 2) {
    TModelRun run;
    TModelDevice device(k, link, info, dir);
    if ((run.Result = device.Attach()) != 0) return run;
    if (!device.Unit) {
        run.Why = "no module record";
        return run;
    }
    if (!ModelSet(choice, *device.Unit, run.Set, &run.Why)) return run;
    if (!device.Write(run.Set)) {
        run.Why = "the measurement file was not written";
        return run;
    }
    TSorData sor;
    run.Result = device.Measure(fast, sor, fastResults, &run.Results);
    const std::string path = dir + "/measured.sor";
    if (sor.DataPts->TNDP > 0 && WriteSorFile(sor, path.c_str())) {
        TSorFile f(path.c_str(), "rb");
        run.Trace->Read(&f);
    }
    return run;
}
