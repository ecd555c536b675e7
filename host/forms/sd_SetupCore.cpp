/*
 * Holds the widget-free logic behind the measurement set-up dialogs. Each function reads or
 * updates a TArrayParameters (choice tables and current indexes) together with the module's
 * TUnitOTDR and the user's length unit, and returns the texts and indexes a form shows. Indexes
 * are held to their tables and written back into the choices, so later calls see the corrected
 * values. Range and section decide which resolutions are offered, and the averaging fill follows
 * the chosen count or time. SetupNotOffered explains a choice that is not offered, and SetupOk
 * writes the result through callbacks the caller supplies.
 */
#include "host/forms/sd_SetupCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "app/base/DialogTexts.h"
#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/UnitOTDR.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/Saturate.h"

namespace {

// The speed of light in vacuum, km/s, as the resolution labels take it.
constexpr double kLightKmPerS = 299792.5;

// v with one decimal in the "C" locale ("%3.1lf": never shorter than three characters).
std::string OneDecimal(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    // A failed conversion gives an empty string; FillRefresh turns 1500 ms into 1.5 here, giving
    // "1.5".
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// A number in general form, as short as it reads back.
std::string General(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Shortest form that reads back to the same value: 10 gives "10" and 2.5 gives "2.5"; a
    // failure gives an empty string.
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string Rounded(TLenUnit& unit, double v) {
    char buf[TLenUnit::kTextSize];
    unit.FormatRounded(buf, sizeof buf, v);
    return buf;
}

// An index held to a table of count entries; -1 for an empty table.
int HeldIndex(int index, int count) {
    if (count <= 0) return -1;
    // For example, index 7 with count 5 gives 4, and -3 gives 0.
    return std::clamp(index, 0, count - 1);
}

// The number at the start of text ("%lf"): leading blanks skipped, 0 when there is none or it
// is not finite.
double LeadingNumber(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars takes no leading '+', so it is skipped here: " 12.5 km" gives 12.5, "abc" gives
    // 0, and "inf" parses but gives 0.
    if (p < end && *p == '+') ++p;
    double v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

} // namespace

// ---- opening ------------------------------------------------------------------------------------

bool OpenLaserSettings(TArrayParameters& choices, TUnitOTDR& unit, const char* finilas, int deviceError,
                       TSetupOpen how) {
    // With a device error the module is not asked for its laser: the current laser's choices are
    // read, no laser is selected, and Select All is never offered.
    if (deviceError != 0) {
        choices.ReadCurrentLaser(finilas);
        return false;
    }
    // A series read takes the module's ID and the series position 1, while a single read takes the
    // laser's own entry.
    TString laser = unit.CurrentLaserName();
    if (how == soSeries)
        choices.ReadInitialSettings(finilas, unit.ID.c_str(), laser, 1);
    else
        choices.ReadLaserFor(finilas, unit.ID.c_str(), laser);
    // The module selects the name held in laser once the read is done.
    unit.SelectLaser(laser.c_str());
    // True asks the form to open with Select All, which happens only for a series that holds more
    // than one laser.
    return how == soSeries && choices.LaserCount > 1;
}

std::vector<TString> LaserNames(const TUnitOTDR& unit) {
    std::vector<TString> names;
    // Names come in laser index order, so a list row equals the index that ChooseLaser takes.
    for (int i = 0; i < unit.TL; ++i) names.push_back(unit.LaserName(i));
    return names;
}

bool ChooseLaser(TUnitOTDR& unit, int index) {
    // An index outside the module's TL lasers changes nothing and gives false.
    if (index < 0 || index >= unit.TL) return false;
    unit.CurLaser = int16_t(index);
    return true;
}

// ---- range and section --------------------------------------------------------------------------

TSetupList RangeList(const TArrayParameters& choices, TLenUnit& unit) {
    TSetupList list;
    // Labels are kept in km and shown converted into the user's unit and rounded.
    for (int i = 0; i < choices.NLm; ++i) list.Items.push_back(Rounded(unit, unit.FromKm(choices.RangeAt(i).Label)));
    // The index is -1 when there are no ranges.
    list.Index = HeldIndex(choices.IniLm, choices.NLm);
    return list;
}

void ChooseRange(TArrayParameters& choices, int index) {
    // An index outside the table is ignored; a new range resets the section to the whole range,
    // from 0 to its label in km.
    if (index < 0 || index >= choices.NLm) return;
    choices.IniLm = int16_t(index);
    choices.Lbeg = 0;
    choices.Lend = choices.RangeAt(index).Label;
}

TSectionFill FillSection(TArrayParameters& choices, TLenUnit& unit, int which) {
    TSectionFill fill;
    const double length = choices.GetRangeLabel();
    // At least one step, so RangePosition is asked for at least the two positions i = 0 and 1.
    const int steps = std::max<int>(choices.RangeAt(choices.IniLm).Diskret, 1);
    // Written as negations so that a NaN bound is reset too: the begin to 0 and the end to the
    // range length.
    if (!(choices.Lbeg >= 0)) choices.Lbeg = 0;
    if (!(choices.Lend <= length)) choices.Lend = length;
    // which 2 runs only this block and rebuilds the begin list; which 1 runs only the next block
    // and rebuilds the end list; any other value rebuilds both.
    if (which != 1) {
        // A crossed section keeps the begin and moves the end to the range length, so the end text
        // is refreshed even when its list is not rebuilt.
        if (choices.Lbeg >= choices.Lend) {
            choices.Lend = length;
            fill.L2Text = DistanceText(unit, choices.Lend);
        }
        fill.L1Rebuilt = true;
        fill.L1Text = DistanceText(unit, choices.Lbeg);
    }
    if (which != 2) {
        // When both blocks run, the end has already been moved, so the begin is reset only if it
        // still reaches the length, for example Lbeg equal to the length.
        if (choices.Lbeg >= choices.Lend) {
            choices.Lbeg = 0;
            fill.L1Text = DistanceText(unit, choices.Lbeg);
        }
        fill.L2Rebuilt = true;
        fill.L2Text = DistanceText(unit, choices.Lend);
    }
    for (int i = 0; i <= steps; ++i) {
        const double x = choices.RangePosition(i, choices.IniLm);
        // The begin list offers positions before the end and the end list offers positions after
        // the begin, so neither can cross the other.
        if (which != 1 && x < choices.Lend) fill.L1Items.push_back(DistanceText(unit, x));
        if (which != 2 && x > choices.Lbeg) fill.L2Items.push_back(DistanceText(unit, x));
    }
    return fill;
}

void TakeSectionText(TArrayParameters& choices, TLenUnit& unit, int tag, const std::string& text) {
    // The typed text is in the user's unit, and a tag other than 1 or 2 changes nothing; no bounds
    // are checked here, because FillSection is what clamps Lbeg and Lend.
    const double km = unit.ToKm(LeadingNumber(text));
    if (tag == 1) choices.Lbeg = km;
    if (tag == 2) choices.Lend = km;
}

// ---- resolution ---------------------------------------------------------------------------------

namespace {

// Whether cycle entry c suits a range of Value v with the section begin at b and the end e
// short of the range (1e-4 km).
bool CycleFits(const TCycleChoice& c, double v, double sectionBegin, double cutAtEnd) {
    // An entry with Serial 0 or less never fits.
    if (c.Serial <= 0) return false;
    const double b = std::min(sectionBegin, c.OffsBeg);
    const double e = std::min(cutAtEnd, c.OffsEnd);
    // Past Lmax an entry still fits within 5% of v less the offsets; for example, Lmax 100, v 104,
    // b 0 and e 10 fails the first test but passes 100 - 5.2 + 0 + 10 = 104.8 >= 104.
    return v >= c.Lmin && (c.Lmax + b >= v || (c.Lmax - 0.05 * v) + b + e >= v);
}

} // namespace

bool CycleOffered(const TArrayParameters& choices, int k) {
    if (k < 0 || k >= choices.NCM) return false;
    const double v = choices.GetRangeValue();
    // The cut at the end is how far the section end lies short of the range value.
    return CycleFits(choices.CycleAt(k), v, choices.GetLimitUnits(0), v - choices.GetLimitUnits(1));
}

double CycleResolution(const TArrayParameters& choices, TLenUnit& unit, int k) {
    const double gi = choices.GetGI();
    // A group index that is not positive, NaN included, gives NaN, which callers show as empty or
    // "?".
    if (!(gi > 0)) return std::nan("");
    // The spacing is taken as nanoseconds, times half the speed of light over the group index; for
    // example, 10 ns at gi 1.5 gives about 0.000999 km, close to 1 m.
    return unit.KmToShortUnit(choices.GetCycleSpacing(k) * 1e-9 * kLightKmPerS * 0.5 / gi);
}

TResolutionFill FillResolution(const TArrayParameters& choices, TLenUnit& unit) {
    TResolutionFill fill;
    for (int k = 0; k < choices.NCM; ++k) {
        if (!CycleOffered(choices, k)) continue;
        const double label = CycleResolution(choices, unit, k);
        fill.Items.push_back(std::isfinite(label) ? Rounded(unit, label) : std::string());
        // TableIndex maps each shown row back to its cycle table entry, because rows that are not
        // offered are skipped.
        fill.TableIndex.push_back(k);
    }
    if (!fill.TableIndex.empty()) {
        auto at = std::find(fill.TableIndex.begin(), fill.TableIndex.end(), int(choices.IniCM));
        // When the stored cycle is not offered, the first offered row is shown.
        fill.Index = at == fill.TableIndex.end() ? 0 : int(at - fill.TableIndex.begin());
    }
    return fill;
}

void ChooseResolution(TArrayParameters& choices, const TResolutionFill& list, int item) {
    if (item < 0 || item >= int(list.TableIndex.size())) return;
    // The row is translated through TableIndex, so IniCM always names a table entry.
    choices.IniCM = int16_t(list.TableIndex[size_t(item)]);
}

// ---- what the model offers -----------------------------------------------------------------------

namespace {

// "a, b and c" (the last two joined by "and"); "-" for none.
std::string Listed(const std::vector<std::string>& items) {
    if (items.empty()) return "-";
    std::string out = items[0];
    // {"a","b","c"} gives "a, b and c", {"a","b"} gives "a and b", and one item stands alone.
    for (size_t i = 1; i < items.size(); ++i) out += (i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// The text id's format with its strings filled in.
std::string Formatted(int id, const std::vector<std::string>& args) {
    const std::string format = DialogTextUtf8(id);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only %s and %% are replaced: "%s at %s%%" with {"1 m","5 km"} gives "1 m at 5 km%", a %s
        // beyond the strings adds nothing, and any other % is copied as it is.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < args.size()) out += args[next++];
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

std::string SetupNotOffered(TArrayParameters& choices, const TUnitOTDR& unit, TLenUnit& lengths) {
    // Nothing is reported when either table is empty; an empty result means every choice is
    // offered.
    if (choices.NLm <= 0 || choices.NCM <= 0) return {};
    const double rangeKm = choices.GetRangeLabel();
    const std::string range = Rounded(lengths, lengths.FromKm(rangeKm)) + " " + lengths.GetName();
    const std::string shortUnit = std::string(" ") + lengths.GetShortUnitName();
    auto resolution = [&](int k) {
        const double v = CycleResolution(choices, lengths, k);
        return (std::isfinite(v) ? Rounded(lengths, v) : std::string("?")) + shortUnit;
    };
    // IniCM is held to the table only for this check, and the stored index stays as it is.
    const int cycle = std::clamp(int(choices.IniCM), 0, choices.NCM - 1);
    if (!CycleOffered(choices, cycle)) {
        // The ranges this resolution is offered at (over the whole range), and the resolutions
        // offered at this range.
        std::vector<std::string> ranges, here;
        for (int i = 0; i < choices.NLm; ++i) {
            const TRangeChoice& r = choices.RangeAt(i);
            // Checked without section offsets, that is, over the whole range.
            if (CycleFits(choices.CycleAt(cycle), r.Value, 0, 0))
                ranges.push_back(Rounded(lengths, lengths.FromKm(r.Label)) + " " + lengths.GetName());
        }
        for (int k = 0; k < choices.NCM; ++k)
            if (CycleOffered(choices, k)) here.push_back(resolution(k));
        // Several ranges collapse to their first and last, joined by " - ".
        const std::string at = ranges.empty()       ? std::string("-")
                               : ranges.size() == 1 ? ranges[0]
                                                    : ranges.front() + " - " + ranges.back();
        // The format takes six strings in this order, with the resolution and the range each
        // appearing twice.
        return Formatted(kTextResolutionNotOffered,
                         {resolution(cycle), range, resolution(cycle), at, range, Listed(here)});
    }
    const TLaserRecord* laser = unit.Laser(unit.CurLaser);
    // With a laser record, the pulses are limited by its Tmax and Qmin; without one, the whole
    // pulse table counts.
    const int pulses = laser ? choices.PulseLimit(laser->Tmax, laser->Qmin, 0) : choices.NTP;
    // A stored pulse is reported only when it lies outside the offered pulses, and no pulses
    // report nothing.
    if (pulses > 0 && (choices.IniTP < 0 || choices.IniTP >= pulses)) {
        std::vector<std::string> offered;
        for (int i = 0; i < pulses; ++i) offered.push_back(General(choices.PulseAt(i).Label));
        return Formatted(kTextPulseNotOffered, {General(choices.PulseAt(choices.IniTP).Label), range, Listed(offered)});
    }
    return {};
}

// ---- pulse, refresh, modes ----------------------------------------------------------------------

TSetupList FillPulse(TArrayParameters& choices, const TUnitOTDR& unit) {
    TSetupList list;
    const TLaserRecord* laser = unit.Laser(unit.CurLaser);
    const int n = laser ? choices.PulseLimit(laser->Tmax, laser->Qmin, 0) : choices.NTP;
    for (int i = 0; i < n; ++i) list.Items.push_back(General(choices.PulseAt(i).Label));
    if (n > 0) {
        // The held index is written back into the choices, and with no pulses IniTP is left
        // untouched.
        choices.IniTP = int16_t(HeldIndex(choices.IniTP, n));
        list.Index = choices.IniTP;
    }
    return list;
}

TSetupList FillRefresh(TArrayParameters& choices) {
    TSetupList list;
    // Fast times are kept in ms and shown in seconds: 1500 gives "1.5".
    for (int i = 0; i < choices.NFast; ++i) list.Items.push_back(OneDecimal(choices.FastTimeAt(i) * 0.001));
    if (choices.NFast > 0) {
        choices.FTime = uint16_t(HeldIndex(choices.FTime, choices.NFast));
        list.Index = choices.FTime;
    }
    return list;
}

TModeFlags ReadModeFlags(const TArrayParameters& choices) {
    TModeFlags flags;
    // High resolution holds only when both hardware filters are off.
    flags.HiRes = choices.GetFlag("HW_Filter", 0) == 0 && choices.GetFlag("HW_Filter2", 0) == 0;
    flags.LoPow = choices.GetFlag("lowPower", 0) != 0;
    return flags;
}

void MModeChanged(TArrayParameters& choices, TModeFlags flags) {
    // Both filters get the same value, so a mixed pair read as not HiRes is written back with both
    // set.
    const int filter = flags.HiRes ? 0 : 1;
    choices.SetFlag("HW_Filter", filter);
    choices.SetFlag("HW_Filter2", filter);
    choices.SetFlag("lowPower", flags.LoPow ? 1 : 0);
}

// ---- averaging ----------------------------------------------------------------------------------

std::string MinutesSeconds(long seconds) {
    if (seconds < 0) seconds = 0;
    char buf[48];
    // 125 gives "02:05"; the minutes do not wrap into hours, so 6000 gives "100:00".
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", seconds / 60, seconds % 60);
    return buf;
}

TAveragingFill UpdateAveraging(TArrayParameters& choices, const TUnitOTDR& unit, TAveragingRules rules,
                               const TSetupService& service) {
    TAveragingFill fill;
    // The reduced form always averages by count; the full form first refreshes ScaleAVR from the
    // largest scale.
    if (rules.Reduced)
        choices.IniFlag = 0;
    else
        choices.ScaleAVR = SaturateCast<uint16_t>(choices.GetMaxScale());
    fill.TimeMode = choices.IniFlag != 0;
    // The step time gets a 10% margin, and every time estimate below uses it.
    const double s = choices.GetScaledStepTime() * 1.1;
    fill.StepSeconds = s;

    // A fresh parameter set is filled on each call, so the service sees the choices as they are at
    // that moment; 0 means no service or no answer, and the code falls back to its own value.
    auto ask = [&](unsigned code, int* value) {
        if (!service) return 0;
        TParametersMF set;
        set.Fill(choices, unit);
        return service(code, value, &set);
    };

    if (!fill.TimeMode) {
        fill.NumRebuilt = true;
        for (int i = 0; i < choices.NAVR; ++i) fill.Num.Items.push_back(std::to_string(uint16_t(choices.AVRAt(i))));
        int n = 1;
        if (choices.NAVR > 0) {
            choices.IniAVR = uint16_t(HeldIndex(choices.IniAVR, choices.NAVR));
            fill.Num.Index = choices.IniAVR;
            n = uint16_t(choices.AVRAt(choices.IniAVR));
        }
        // Stored before the service is asked, so the time estimate uses the new count.
        choices.AVRCount = uint16_t(n);
        fill.Averages = n;
        int t = 0;
        // Without an answer, s 0.11 and n 1000 give 110000 ms, shown as "01:50".
        if (ask(dsMeasTime, &t) == 0) t = SaturateCast<int>(std::trunc(s * 1000.0 * n));
        fill.Milliseconds = t;
        const std::string text = MinutesSeconds(SaturateCast<long>(t * 0.001));
        fill.TimeItem0 = text;
        if (!rules.Reduced) {
            // The copy is cut to fit TimeA and always ends with a NUL.
            std::strncpy(choices.TimeA, text.c_str(), sizeof choices.TimeA - 1);
            choices.TimeA[sizeof choices.TimeA - 1] = 0;
        }
        fill.NumEnabled = true;
        fill.TimeEnabled = false;
        return fill;
    }

    const int lastAvr = choices.NAVR > 0 ? choices.AVRAt(choices.NAVR - 1) : 0;
    // Times above the largest count's duration plus 8 s are not offered: a largest count of 1000
    // with s 0.11 gives a limit of 118 s, so 120 s is dropped.
    const double limit = lastAvr * s + 8.0;
    std::vector<long> offered;
    for (int i = 0; i < choices.NTime; ++i) {
        const long t = choices.TimeAt(i);
        if (t <= limit) offered.push_back(t);
    }
    fill.TimeRebuilt = true;
    for (long t : offered) fill.Time.Items.push_back(MinutesSeconds(t));
    int n = 1;
    if (!offered.empty()) {
        // IniTime indexes the filtered list, not the full time table.
        choices.IniTime = uint16_t(HeldIndex(choices.IniTime, int(offered.size())));
        fill.Time.Index = choices.IniTime;
        const long t = offered[choices.IniTime];
        // n enters the service holding the chosen time in seconds and comes back as a count.
        n = SaturateCast<int>(t);
        if (ask(dsAveragesForTime, &n) == 0) n = choices.AveragesForTime(double(t));
    }
    // At least one averaging step; no more than the largest count offered.
    if (n < 1) n = 1;
    if (lastAvr >= 1 && n > lastAvr) n = lastAvr;
    // AVRCount and NAVRifTime both get the bounded count, and with no offered times that count is
    // 1.
    choices.AVRCount = choices.NAVRifTime = SaturateCast<uint16_t>(n);
    fill.Averages = choices.AVRCount;
    fill.NumItem0 = std::to_string(choices.AVRCount);
    fill.NumEnabled = false;
    fill.TimeEnabled = true;
    return fill;
}

// ---- thresholds ---------------------------------------------------------------------------------

const TThresholdEdit* ThresholdEdit(int tag) {
    // Function-local static, so the returned pointer stays valid for the whole program.
    static const TThresholdEdit edits[4] = {
        {0, 65, 0.01, 2}, // LT
        {-65, 0, 0.1, 1}, // RT
        {0, 65, 0.01, 2}, // ET
        {0, 65, 0.01, 2}, // CT
    };
    // Any tag outside 1 .. 4 gives null.
    return tag >= 1 && tag <= 4 ? &edits[tag - 1] : nullptr;
}

// ---- OK -----------------------------------------------------------------------------------------

bool SetupOk(TUnitOTDR& unit, TSetupOkMode mode, const TSetupOkWrites& writes) {
    int result = iniSaveOk;
    // All-lasers mode starts from laser 0, so the thresholds below are written under the first
    // laser's name.
    if (mode == okAllLasers) unit.CurLaser = 0;
    // A missing callback is skipped and counts as success; the laser writes run only after the
    // measurement file saved.
    if (writes.SaveMeasFile) result = writes.SaveMeasFile();
    if (result == iniSaveOk && writes.WriteLaser) {
        if (mode == okAllLasers) {
            // Each laser is written with its 1-based position, and the loop stops at the first
            // failure.
            for (int i = 0; i < unit.TL && result == iniSaveOk; ++i)
                result = writes.WriteLaser(unit.LaserName(i), i + 1);
        } else {
            // A single laser gets position 0, and the other mode gets position 1.
            result = writes.WriteLaser(unit.CurrentLaserName(), mode == okSingle ? 0 : 1);
        }
    }
    // Only the first failing code is reported.
    if (result != iniSaveOk && writes.ReportFailure) writes.ReportFailure(result);
    // Thresholds are written whatever the result of the saves.
    if (writes.WriteThresholds) writes.WriteThresholds(unit.CurrentLaserName());
    return result == iniSaveOk;
}
