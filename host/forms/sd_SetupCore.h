// The arithmetic of the measurement set-up dialogs, without widgets: what each list offers and
// which item it selects, how a choice changes the parameter tables, the averaging estimates, the
// mode switches, the threshold limits, how a dialog opens on the laser-settings file and the
// order of the writes of OK. Both set-up dialogs (the full one and the reduced one of the small
// models) show what these functions return and call them from their handlers.
//
// Every index read from a file is held to its table before it is used; a list with nothing to
// offer is empty and leaves its choice as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/SorString.h"

class TArrayParameters;
class TLenUnit;
class TParametersMF;
class TUnitOTDR;

// A list's items and the item it selects (-1: none).
struct TSetupList {
    std::vector<std::string> Items;
    int Index = -1;
};

// ---- opening ------------------------------------------------------------------------------------

// How a dialog takes its choices from the laser-settings file.
enum TSetupOpen : int {
    soSeries = 0, // the full dialog: laser number 1 of the module's series
    soSingle = 1, // the reduced dialog: the one laser the file names for the module
};

// Loads the choices of the laser-settings file finilas into choices. With a device error
// (deviceError nonzero) the laser that [MAIN] LaserName names; otherwise the module's current
// laser name is handed to ReadInitialSettings (number 1, soSeries) or ReadLaserFor (soSingle),
// which may replace it when the file belongs to the module, and the laser of the resulting name
// becomes the module's current one. The name is kept whole, whatever its length. Returns
// whether the dialog opens with Select All: the file's LaserCount above 1 (soSeries without a
// device error only).
bool OpenLaserSettings(TArrayParameters& choices, TUnitOTDR& unit, const char* finilas, int deviceError,
                       TSetupOpen how);

// The names of the module's lasers, in laser order (the wavelength list).
std::vector<TString> LaserNames(const TUnitOTDR& unit);
// The wavelength list's choice: the module's current laser := index. An index that is no laser
// (no selection) changes nothing; false then.
bool ChooseLaser(TUnitOTDR& unit, int index);

// ---- range and section --------------------------------------------------------------------------

// The range list: every range entry's Label in the current distance unit, rounded by its
// magnitude; it selects IniLm.
TSetupList RangeList(const TArrayParameters& choices, TLenUnit& unit);
// A range chosen (list index): IniLm := index, the section becomes the whole range (Lbeg 0,
// Lend its Label). An index that is no entry changes nothing.
void ChooseRange(TArrayParameters& choices, int index);

// What the section lists show after FillSection.
struct TSectionFill {
    bool L1Rebuilt = false; // the L1 list was emptied and refilled with L1Items
    std::vector<std::string> L1Items;
    std::optional<std::string> L1Text; // the text the L1 box shows now (unset: unchanged)
    bool L2Rebuilt = false;
    std::vector<std::string> L2Items;
    std::optional<std::string> L2Text;
};
// The section begin and end lists. which: 0 both, 1 after an L1 edit (the L1 list stays), 2
// after an L2 edit (the L2 list stays). Lbeg below 0 becomes 0, Lend beyond the range's Label
// becomes it. With the begin at or beyond the end, the end goes back to the range's Label
// (unless which is 1), else the begin back to 0. The L1 list offers the range's steps
// i / Diskret x Label (i = 0 .. Diskret) below the end, the L2 list those above the begin.
// Texts in the current unit, without its name.
TSectionFill FillSection(TArrayParameters& choices, TLenUnit& unit, int which);
// A typed section begin (tag 1) or end (tag 2): the value read from the text's start as a number
// in the current unit (0 when it is no number), in km.
void TakeSectionText(TArrayParameters& choices, TLenUnit& unit, int tag, const std::string& text);

// ---- resolution ---------------------------------------------------------------------------------

// Whether sampling-cycle entry k suits the current range and section: the range's Value V at
// least the entry's Lmin, and its Lmax + b at least V, or its Lmax - 5 % of V + b + e at least V
// (b the section begin, e the part cut off at the end, both in 1e-4 km, each held to the
// entry's OffsBeg and OffsEnd). An entry without a positive Serial is never offered.
bool CycleOffered(const TArrayParameters& choices, int k);
// The point spacing of cycle entry k in m or ft (the short unit of the distance unit): its ns
// per point at the speed of light in the fibre (group index GetGI), one way. NaN without a
// positive group index.
double CycleResolution(const TArrayParameters& choices, TLenUnit& unit, int k);

// The resolution list and which cycle entry each item stands for.
struct TResolutionFill {
    std::vector<std::string> Items;
    std::vector<int> TableIndex; // per item: the index of its cycle entry
    int Index = -1;              // the item of IniCM when it is offered, else item 0
};
TResolutionFill FillResolution(const TArrayParameters& choices, TLenUnit& unit);
// An item of the resolution list chosen: IniCM := its cycle entry. Nothing for no item.
void ChooseResolution(TArrayParameters& choices, const TResolutionFill& list, int item);

// ---- what the model offers -----------------------------------------------------------------------

// The text ids of a set-up the model does not offer: a format of six strings (the resolution,
// the range, the resolution again, the ranges it is offered at, the range again and the
// resolutions offered there), and one of three (the pulse in ns, the range and the pulses the
// laser is offered).
inline constexpr int kTextResolutionNotOffered = 3720;
inline constexpr int kTextPulseNotOffered = 3721;
// Empty when the model offers the choices' resolution (its cycle entry) at their range and
// section, and the current laser of the module their pulse (a laser offered none refuses none),
// as the set-up dialog offers them;
// otherwise the text that names the choice and what the model offers in its place (the
// resolution before the pulse), with distances in lengths' units.
std::string SetupNotOffered(TArrayParameters& choices, const TUnitOTDR& unit, TLenUnit& lengths);

// ---- pulse, refresh, modes ----------------------------------------------------------------------

// The pulse list: the leading pulse entries the current laser allows (PulseLimit with its Tmax
// and Qmin, not the last range), each Label as a general number. IniTP is held to the list (the
// last item) and the list selects it. Without a current laser every entry is offered.
TSetupList FillPulse(TArrayParameters& choices, const TUnitOTDR& unit);
// The refresh list of fast measurements: every FastTimes value in seconds ("%3.1lf"); FTime is
// held to the list and selected.
TSetupList FillRefresh(TArrayParameters& choices);

// The two mode switches as the check boxes show them: high resolution while neither HW_Filter
// nor HW_Filter2 is set, low laser power while lowPower is.
struct TModeFlags {
    bool HiRes = false;
    bool LoPow = false;
};
TModeFlags ReadModeFlags(const TArrayParameters& choices);
// Writes the check boxes into the switches: HW_Filter and HW_Filter2 := 0 with high resolution,
// else 1; lowPower := 1 or 0. Only switches the model's [Flags] already holds change.
void MModeChanged(TArrayParameters& choices, TModeFlags flags);

// ---- averaging ----------------------------------------------------------------------------------

// A call of the measurement library's services (code, value in and out, the parameter set);
// its answer, 0 when it gave none. An empty function stands for no library.
using TSetupService = std::function<int(unsigned code, int* value, TParametersMF* set)>;

// "%02ld:%02ld" of whole minutes and seconds.
std::string MinutesSeconds(long seconds);

struct TAveragingFill {
    bool TimeMode = false;
    // Count mode: the count list rebuilt from AVR, selecting IniAVR.
    bool NumRebuilt = false;
    TSetupList Num;
    // Time mode: the count list's item 0 (when it has one) shows the count taken and is
    // selected.
    std::optional<std::string> NumItem0;
    // Time mode: the time list rebuilt with the times that fit, selecting IniTime.
    bool TimeRebuilt = false;
    TSetupList Time;
    // Count mode: the time list's item 0 (when it has one) shows the estimate and is selected.
    std::optional<std::string> TimeItem0;
    bool NumEnabled = true;
    bool TimeEnabled = false;

    double StepSeconds = 0; // S: one averaging step with 10 % reserve
    long Milliseconds = 0;  // count mode: the estimated duration
    int Averages = 0;       // the averaging count taken (AVRCount)
};

// The averaging rules of the two dialogs.
struct TAveragingRules {
    // The reduced dialog: always by count (IniFlag := 0), the accumulations per step as read,
    // TimeA left as it is. The full dialog: by IniFlag, ScaleAVR := GetMaxScale, TimeA := the
    // estimate of count mode.
    bool Reduced = false;
};

// UpdateAveraging. Count mode: N := AVR[IniAVR] (IniAVR held to the table; an empty table
// gives an empty list and N 1), the duration from the library (dsMeasTime) or N steps of S.
// Time mode: the times T of the table up to (last AVR entry) x S + 8 s are offered, IniTime is
// held to them; the count from the library (dsAveragesForTime) or trunc(T / S + 0.5), at least
// 1 and at most the last AVR entry; no time offered gives T 0 and the count 1. AVRCount and, in
// time mode, NAVRifTime := the count.
TAveragingFill UpdateAveraging(TArrayParameters& choices, const TUnitOTDR& unit, TAveragingRules rules,
                               const TSetupService& service);

// ---- thresholds ---------------------------------------------------------------------------------

// The edit of a threshold by its tag: 1 event loss (LT), 2 reflectance (RT), 3 end of fibre
// (ET), 4 fibre loss (CT, dB/km).
struct TThresholdEdit {
    double Min = 0;
    double Max = 0;
    double Step = 0.01;
    int Decimals = 2;
};
// The limits of tag 1..4; null for any other tag.
const TThresholdEdit* ThresholdEdit(int tag);

// ---- OK -----------------------------------------------------------------------------------------

// The writes of OK, each a call so that the order can be seen.
struct TSetupOkWrites {
    // The parameter set of the current choices and laser into the measurement file.
    std::function<int()> SaveMeasFile;
    // The choices under a laser's name into the laser-settings file: number 1.. a laser of the
    // series (WriteInitialSettings), 0 the one laser of the reduced dialog (WriteSettings).
    std::function<int(const TString& laser, int number)> WriteLaser;
    // Tells the user that a write failed, with its result (4: no write permission).
    std::function<void(int result)> ReportFailure;
    // The thresholds into the section of the laser.
    std::function<void(const TString& laser)> WriteThresholds;
};

enum TSetupOkMode : int {
    okLaser = 0, // the current laser, number 1 of the series
    okAllLasers, // Select All: the first laser current, then every laser numbered in order
    okSingle,    // the reduced dialog: the current laser, unnumbered
};

// OK: the measurement file, then the laser-settings writes of the mode; the first write that
// fails (denied, result 4, or any other failure: a full disk, a read-only file system) ends them
// and is reported once. The thresholds of the current laser are written in every case. Returns
// whether every parameter write succeeded.
bool SetupOk(TUnitOTDR& unit, TSetupOkMode mode, const TSetupOkWrites& writes);
