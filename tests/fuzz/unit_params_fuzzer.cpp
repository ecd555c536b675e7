// The optical-module record and the measurement parameter tables on any text: "unit.ini", a
// choice file and a laser-settings file in one. Nothing may crash or leave its field, and the
// parameter set built from them is written into memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "model/Ini.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckUnit(const TUnitOTDR& unit) {
    Check(unit.TL >= 0 && unit.TL <= TUnitOTDR::kMaxLasers);
    Check((unit.TL == 0) == (unit.Lasers == nullptr));
    Check(unit.TW >= 0 && unit.TW <= TUnitOTDR::kMaxPhDPoints);
    for (int i = 0; i < unit.TL; ++i) {
        Check(strnlen(unit.Lasers[i].FB, sizeof unit.Lasers[i].FB) <= 2);
        Check(strnlen(unit.Lasers[i].N, sizeof unit.Lasers[i].N) < sizeof unit.Lasers[i].N);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIni ini(nullptr);
    ini.LoadFromBuffer(reinterpret_cast<const char*>(data), size);

    // The module record, and the record read back from what it writes.
    TUnitOTDR unit;
    unit.ReadIni(ini);
    CheckUnit(unit);
    TIni written(nullptr);
    unit.WriteIni(written);
    TUnitOTDR again;
    Check(again.ReadIni(written) == 1);
    CheckUnit(again);
    Check(again.TL == unit.TL && again.TW == unit.TW && again.ID == unit.ID);
    for (int i = 0; i < unit.TL; ++i) Check(again.LaserName(i) == unit.LaserName(i));
    again.Assign(unit);
    unit.SelectLaser(unit.LaserName(size % 3).c_str());

    // The choice tables of a model, the choice file and the current laser's section.
    static const int kModels[] = {500, 600, 611};
    TArrayParameters choices(kModels[size % 3], nullptr);
    choices.ReadChoices(ini);
    choices.ReadLaserSection(ini, unit.CurrentLaserName().c_str());
    choices.ReadLaserSection(ini, "L");
    Check(choices.NLm >= 1 && choices.NLm <= TArrayParameters::kMaxChoices);
    Check(choices.NCM >= 1 && choices.NTP >= 1 && choices.NAVR >= 1 && choices.NTime >= 1);
    Check(strnlen(choices.TimeA, sizeof choices.TimeA) < sizeof choices.TimeA);
    choices.GetMaxScale();
    choices.GetTime();
    choices.PulseLimit(20000, 49, 0);
    choices.PulseLimit(20000, 49, 1);
    for (int i = -1; i <= choices.NLm; ++i) choices.RangePosition(i, i);
    for (int i = -1; i <= choices.NCM; ++i) choices.GetCycleSpacing(i);
    choices.SetFlag("HW_Filter", choices.GetFlag("HW_Filter", 0) ^ 1);
    TIni laserFile(nullptr);
    choices.WriteLaserSection(laserFile, unit.CurrentLaserName().c_str());
    laserFile.SaveToString();

    // The parameter set, written as the measurement parameter file would be.
    TParametersMF set;
    set.Fill(choices, unit);
    TParametersMF copy(set);
    TIni meas(nullptr);
    copy.WriteKeys(meas.GetSection("MEAS"));
    std::string text = meas.SaveToString();
    Check(text.compare(0, 13, "[MEAS]\nModel=") == 0);
    return 0;
}
