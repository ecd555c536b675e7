// The measurement parameters of an instrument model: the choice tables with the current choice
// in each (TArrayParameters: built-in defaults per model, the model's choice file, the per-laser
// choices of its laser-settings file) and one chosen parameter set (TParametersMF), written as
// section MEAS of the measurement parameter file that Korvane reads. Korvane shares these
// classes (a TParametersMF travels with its service calls), so the members keep this order and
// these types in every deliverable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/SorString.h"

class TIni;
class TIniSection;
class TUnitOTDR;

// One entry of the range table.
struct TRangeChoice {
    double Label = 0;    // km
    double Value = 0;    // the range in 1e-4 km
    int16_t Diskret = 0; // steps of one Label offered for the section begin and end
};

// One entry of the sampling-cycle table.
struct TCycleChoice {
    double Label = 0;
    int16_t Serial = 0;
    int16_t Takt = 0;
    double Sum = 0;
    double Lmin = 0;
    double Lmax = 0;
    double OffsBeg = 0;
    double OffsEnd = 0;
};

// One entry of the pulse table.
struct TPulseChoice {
    double Label = 0; // nominal pulse width, ns
    double Value = 0; // the pulse width sent to the instrument, ns
};

// The instrument's mode switches, each by its ini key.
struct TMeasModes {
    int vA = 0;
    int vZ = 0;
    int vG = 0;
    int vM = 0;
    int vP = 0;
    int vA2 = 0;
    int lowPower = 0;
    int lowG = 0;
    int lowM = 0;
    int crcMode = 0;
    int sseMode = 0;
    int clcOffs = 0;
    int twoK = 0;
    int SW_Filter = 0; // bit 0 key SW_Filter, bit 1 key SW_Filter2
    int HW_Filter = 0; // bit 0 key HW_Filter, bit 1 key HW_Filter2
    int hPoints = 0;
    int ModeZ = 0;
    int K2 = 0;

    void Clear();
    // Every switch present in the section, the others keep their values; adds no key. Nothing
    // for a null section.
    void Read(const TIniSection* section);
    // The switches that are set, as integers; the filter words as their two keys ("1" each).
    void Write(TIniSection* section) const;
};

class TArrayParameters {
public:
    // Entries a choice table can hold; a count read from a file is held to 1..kMaxChoices.
    static constexpr int kMaxChoices = 256;

    // SetModelDefaults(model), then Read(fileIni).
    TArrayParameters(int model, const char* fileIni);
    ~TArrayParameters();
    TArrayParameters(const TArrayParameters&) = delete;
    TArrayParameters& operator=(const TArrayParameters&) = delete;

    // The built-in tables of a model (500..598, 600, any other), the default choices, no
    // [Flags] copy.
    void SetModelDefaults(int model);
    // Frees every table and the [Flags] copy.
    void Clear();
    // Every current index := its default index; GI, BC, IniFlag and ScaleAVR := their defaults.
    void ResetChoices();

    // Each copies count entries and sets the table's default index.
    void SetRanges(int count, const TRangeChoice* entries); // default 3
    void SetPulses(int count, const TPulseChoice* entries); // default 1
    void SetCycles(int count, const TCycleChoice* entries); // default 1
    void SetAverages(int count, const int16_t* entries);    // default 2; ScaleDefault 4096, FlagDefault 0
    void SetTimes(int count, const uint16_t* entries);      // default 2
    void SetFastTimes(int count, const int16_t* entries);   // default 2

    // The choice file: 1 read, 0 when it cannot be loaded (FileStatus := the load result, the
    // tables stay).
    int Read(const char* fileIni);
    // The tables and choices of a choice file in memory (what Read does after loading).
    void ReadChoices(const TIni& ini);

    // The laser-settings file. The choices of a laser from its section [name] of a loaded file.
    void ReadLaserSection(const TIni& ini, const char* name);
    // The current choices into [name]; 1 when the [Flags] copy was written with them, else 0.
    int WriteLaserSection(TIni& ini, const char* name);
    // The laser of a series: 1 series complete (laserName := LaserName1), -1 series goes on
    // (laserName := LaserName<number>), 0 file not loadable. When [MAIN] OMID does not contain
    // moduleId, the choices of laserName are read and the result is 1.
    int ReadInitialSettings(const char* finilas, const char* moduleId, TString& laserName, int number);
    // The choices of laser name: 1, or 0 when the file cannot be loaded.
    int ReadLaser(const char* finilas, const char* name);
    // The choices of the laser named by [MAIN] LaserName: 1, or 0.
    int ReadCurrentLaser(const char* finilas);
    // laserName := [MAIN] LaserName when OMID contains moduleId; then its choices: 1, or 0.
    int ReadLaserFor(const char* finilas, const char* moduleId, TString& laserName);
    // Laser number of a series: OMID, LaserName<number>, LaserCount := number and the laser's
    // section, changed in the file; a file that exists but cannot be read is not written. The
    // TIniSaveResult, also in FileStatus.
    int WriteInitialSettings(const char* finilas, const char* moduleId, const char* laserName, int number);
    // The same for one laser: OMID, LaserName and the laser's section.
    int WriteSettings(const char* finilas, const char* moduleId, const char* laserName);

    // Group index (GI x 1e-5) and backscatter coefficient (dB).
    double GetGI() const;
    void SetGI(double x);
    double GetBC() const;
    void SetBC(double x);
    // The current range entry (IniLm held to the table): Value, Label.
    double GetRangeValue() const;
    double GetRangeLabel() const;
    // Serial of the current cycle entry.
    int GetSerial() const;
    // Lend (end) or Lbeg, km; GetLimitUnits in 1e-4 km.
    double GetLimit(int end) const;
    double GetLimitUnits(int end) const;
    // a / Diskret x Label of range entry i: step a of the section choice, km.
    double RangePosition(int a, int i) const;
    // ns between two points of cycle entry i.
    double GetCycleSpacing(int i) const;
    // Seconds of one sweep, of one averaging step, and of the whole averaging.
    double GetStepTime() const;
    double GetScaledStepTime() const;
    double GetTime() const;
    // The accumulations per step that the current range allows.
    int GetMaxScale() const;
    // The averaging steps that fill a time (seconds), as the set-up dialog reckons them without
    // the instrument: the time over a step of ScaleAVR sweeps (and a tenth for the transfers),
    // rounded, at least 1 and at most the largest count of the averaging table.
    int AveragesForTime(double seconds) const;
    // How many leading pulse entries suit a laser with Tmax a and Qmin b (Value at most 1.05 a
    // and at most the range's Value / b; the last range when useLast).
    int PulseLimit(double a, double b, int useLast) const;
    // The [Flags] copy's value of name (def when empty); 0 when the copy or the key is missing.
    int GetFlag(const char* name, int def) const;
    // 1 after writing value into the [Flags] copy; -1 when the copy or the key is missing.
    int SetFlag(const char* name, int value);

    // Table entries by an index held to the table (a zero entry for an empty table): every
    // look-up of a choice goes through these.
    const TRangeChoice& RangeAt(int i) const;
    const TCycleChoice& CycleAt(int i) const;
    const TPulseChoice& PulseAt(int i) const;
    int16_t AVRAt(int i) const;
    uint16_t TimeAt(int i) const;
    int16_t FastTimeAt(int i) const;

    uint16_t LaserCount = 0; // lasers of the series ([MAIN] LaserCount of the laser file)
    int FileStatus = 0;      // result of the last load or save (0 = success)
    int16_t Model = 0;
    double NomTakt = 30.0; // base clock of the sampling cycles
    int16_t CycleDefault = 0;
    int16_t IniCM = 0;
    int16_t NCM = 0;
    TCycleChoice* Cycles = nullptr;
    int16_t RangeDefault = 0;
    int16_t IniLm = 0;
    int16_t NLm = 0;
    TRangeChoice* Ranges = nullptr;
    double Lbeg = 0; // the evaluated part of the range, km
    double Lend = 0;
    int16_t PulseDefault = 0;
    int16_t IniTP = 0;
    int16_t NTP = 0;
    TPulseChoice* Pulses = nullptr;
    int GI = 0; // group index x 100000
    int GIDefault = 0;
    int BC = 0; // backscatter coefficient in -0.001 dB
    int BCDefault = 0;
    int16_t WLFlag = 0;
    int16_t flFast = 0;   // nonzero: a series goes on in fast mode
    char TimeA[128] = {}; // a time text, at most 127 characters
    int16_t FlagDefault = 0;
    int16_t IniFlag = 0; // nonzero: averaging by time
    int16_t flAuto = 0;
    uint16_t ScaleDefault = 0;
    uint16_t ScaleAVR = 0;   // accumulations per averaging step
    uint16_t AVRCount = 0;   // averaging steps chosen in the set-up dialogs
    uint16_t NAVRifTime = 0; // averaging steps when averaging by time
    int16_t AVRDefault = 0;
    uint16_t IniAVR = 0;
    uint16_t NAVR = 0;
    int16_t* AVR = nullptr;
    int16_t TimeDefault = 0;
    uint16_t IniTime = 0;
    uint16_t NTime = 0;
    uint16_t* Times = nullptr; // s
    int16_t FastDefault = 0;
    uint16_t FTime = 0;
    uint16_t NFast = 0;
    int16_t* FastTimes = nullptr; // ms, built in
    TIniSection* Flags = nullptr; // owned copy of the choice file's [Flags]

private:
    // Loads a laser-settings file for reading: true, or false with FileStatus set.
    bool LoadLaserFile(TIni& ini, const char* finilas);
    // Changes the laser file in place: OMID, the laser's name under LaserName<number> with
    // LaserCount := number (LaserName alone without a number) and the laser's section.
    int UpdateLaserFile(const char* finilas, const char* moduleId, const char* laserName, std::optional<int> number);
};

class TParametersMF {
public:
    // Empty texts, every number 0, modes cleared, no [Flags] copy.
    TParametersMF();
    ~TParametersMF();
    // Both copy the [Flags] copy itself, so each set owns its own.
    TParametersMF(const TParametersMF& other);
    TParametersMF& operator=(const TParametersMF& other);

    // The set of the current choices and the module's current laser.
    void Fill(const TArrayParameters& choices, const TUnitOTDR& unit);
    // Writes a new file holding section MEAS only; the TIniSaveResult.
    int Save(const char* fmeas) const;
    // The keys of section MEAS, in their order.
    void WriteKeys(TIniSection* section) const;

    // Korvane's reader of the measurement parameter file: loads it and reads section MEAS.
    // Returns the load result (0 = loaded); the keys are read also when the file cannot be
    // loaded, and then keep their values.
    int ReadFile(const char* path);
    // The section "MEAS" followed by suffix, read by ReadKeys; null when the ini has none, and
    // then every member keeps its value.
    const TIniSection* ReadSection(const TIni& ini, const char* suffix);
    // Every key of the set with the member's value as its default (a missing key changes
    // nothing): Lmax(nS) defaults to the round trip over Lmax km at group index GI, Pulse(nS)
    // to Pulse, dL goes into Label; then the mode switches, and hPointsFactor := 2 to the power
    // hPoints as a 16-bit value (0 from 16 on).
    void ReadKeys(const TIniSection* section);

    uint16_t Model = 0;
    TString Unit; // module ID
    TString Name;
    double GI = 0;
    double BC = 0;
    double Lmax = 0;   // km
    double LmaxNS = 0; // key Lmax(nS): round-trip time of the range, ns
    double L1 = 0;     // ns
    double L2 = 0;     // ns
    double Label = 0;  // the cycle entry's Label; not written by the program (Korvane: dL)
    int16_t Serial = 0;
    int16_t Takt = 0;
    double Sum = 0;
    double Pulse = 0;
    double PulseNS = 0; // key Pulse(nS)
    int16_t flTime = 0;
    uint16_t ScaleAVR = 0;
    uint16_t AVR = 0;
    uint16_t TimeS = 0;         // key Time(s)
    uint16_t FastMS = 0;        // key Fast(ms)
    int MeasMode = 0;           // set by Korvane's state machine
    uint16_t hPointsFactor = 0; // set by Korvane: 2 to the power hPoints
    int16_t NumLaser = 0;
    uint16_t WL = 0;
    TMeasModes Modes;
    TIniSection* Flags = nullptr; // owned copy of the choices' [Flags]; null when none
};

static_assert(sizeof(TRangeChoice) == 24);
static_assert(sizeof(TCycleChoice) == 56);
static_assert(offsetof(TCycleChoice, Sum) == 16);
static_assert(sizeof(TPulseChoice) == 16);
static_assert(sizeof(TMeasModes) == 72);
static_assert(offsetof(TArrayParameters, NomTakt) == 16);
static_assert(offsetof(TArrayParameters, Cycles) == 32);
static_assert(offsetof(TArrayParameters, Lbeg) == 56);
static_assert(offsetof(TArrayParameters, GI) == 88);
static_assert(offsetof(TArrayParameters, TimeA) == 108);
static_assert(offsetof(TArrayParameters, AVR) == 256);
static_assert(offsetof(TArrayParameters, Flags) == 296);
static_assert(sizeof(TArrayParameters) == 304, "the choice tables are shared with Korvane as they are");
static_assert(offsetof(TParametersMF, Unit) == 8);
static_assert(offsetof(TParametersMF, GI) == 40);
static_assert(offsetof(TParametersMF, Label) == 88);
static_assert(offsetof(TParametersMF, Sum) == 104);
static_assert(offsetof(TParametersMF, flTime) == 128);
static_assert(offsetof(TParametersMF, MeasMode) == 140);
static_assert(offsetof(TParametersMF, NumLaser) == 146);
static_assert(offsetof(TParametersMF, Modes) == 152);
static_assert(offsetof(TParametersMF, Flags) == 224);
static_assert(sizeof(TParametersMF) == 232, "the parameter set is shared with Korvane as it is");
