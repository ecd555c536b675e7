/*
 * Builds the measurement choices of an instrument model and the single parameter set derived from
 * them. TArrayParameters starts from built-in per-model tables, may replace them all from a choice
 * file, and then takes one laser's current indices from a laser-settings file. Every look-up of an
 * entry by index goes through EntryAt, so an out-of-range index is held to the table rather than
 * read past it. TParametersMF::Fill turns the current choices and the module's current laser into
 * one set; WriteKeys stores it as section MEAS and ReadKeys reads it back. The choice file's
 * [Flags] section is owned by TArrayParameters and copied into each parameter set; its non-comment
 * keys are also written into laser sections and into MEAS.
 */
#include "host/abi/MeasParams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/abi/RecordFields.h"
#include "host/abi/UnitOTDR.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/Saturate.h"
#include "model/SorAxes.h"

namespace {

// Built-in averaging times in seconds and fast times in milliseconds; the two defaults are stored
// scaled, so GetGI gives 1.468 for 146800 and GetBC gives -80 for 80000.
constexpr uint16_t kTimes[] = {5, 15, 30, 60, 180, 600, 1800};
constexpr int16_t kFastTimes[] = {200, 500, 1000, 2000};
constexpr int kGIDefault = 146800;
constexpr int kBCDefault = 80000;

// The keys of section MEAS that the parameter set itself writes; a [Flags] key of one of these
// names would replace the value that Korvane checks or uses.
constexpr const char* kMeasKeys[] = {"Model",    "Unit", "GI",     "BC",  "Name",     "Lmax",    "Lmax(nS)",
                                     "L1",       "L2",   "Takt",   "Sum", "Serial",   "Pulse",   "Pulse(nS)",
                                     "NumLaser", "WL",   "flTime", "AVR", "ScaleAVR", "Time(s)", "Fast(ms)"};

// A case-sensitive linear scan of the names above; WriteKeys uses it to keep a flag from
// duplicating a key it has already written.
bool IsMeasKey(const char* name) {
    for (const char* k : kMeasKeys)
        if (std::strcmp(k, name) == 0) return true;
    return false;
}

// Builds the per-entry key names, e.g. ("Label", 3) gives "Label3".
std::string Numbered(const char* key, int i) { return key + std::to_string(i); }

// A table entry at index i held to the table; a zero entry for an empty table.
template <class T> const T& EntryAt(const T* table, int count, int i) {
    // One shared zero entry per element type, returned by const reference for a null or empty
    // table; for count 5, index 7 reads entry 4 and index -1 reads entry 0.
    static const T none{};
    if (!table || count <= 0) return none;
    return table[std::clamp(i, 0, count - 1)];
}

// Resets the count together with the pointer, so accessors treat a freed table as empty.
template <class T, class N> void FreeTable(T*& table, N& tableCount) {
    delete[] table;
    table = nullptr;
    tableCount = 0;
}

// table := a copy of the first count entries (at most kMaxChoices; none without entries), and
// its count member with it.
template <class T, class N> void ReplaceTable(T*& table, N& tableCount, int count, const T* entries) {
    // The old table is freed before copying, so entries must not point into the table being
    // replaced.
    FreeTable(table, tableCount);
    // A null source gives an empty table; a count of 300 copies only the first 256 entries, which
    // fits every count type used.
    count = entries ? std::clamp(count, 0, TArrayParameters::kMaxChoices) : 0;
    if (count > 0) {
        table = new T[size_t(count)];
        std::copy(entries, entries + count, table);
    }
    tableCount = N(count);
}

// A table count read from a choice file: 1..kMaxChoices.
int16_t ChoiceCount(const char* what, const TIniSection* s, const char* key, int def) {
    // ReadChoices allocates each table with exactly this count, so the lower bound of 1 gives
    // every table read from a file at least one entry.
    return int16_t(RecordLimit(what, RecordReadInt(s, key, def), 1, TArrayParameters::kMaxChoices));
}

// A divisor read from a choice file: at least 1.
int16_t Divisor(const std::string& what, const TIniSection* s, const std::string& key, int def) {
    // The value is narrowed to 16 bits first, then held to at least 1, because it is used as a
    // divisor in range positions and cycle spacing.
    int16_t v = RecordReadNarrow<int16_t>(s, key.c_str(), def);
    return int16_t(RecordLimit(what.c_str(), v, 1, INT16_MAX));
}

// Comment lines of [Flags] are never copied into a laser section or into MEAS.
bool IsCopiedFlag(const TIniKey* key) { return !key->IsComment(); }

} // namespace

// ---- TMeasModes

void TMeasModes::Clear() { *this = TMeasModes(); }

namespace {

// The switches by their keys, in the order of the record; the filter words have a second key
// for their bit 1.
struct TModeKey {
    // The key for bit 0 (the only key for plain switches), the key for bit 1 or null, and the
    // member it fills; Read and Write walk this one table, so both use the same keys in the same
    // order.
    const char* key;
    const char* bit1Key;
    int TMeasModes::*member;
};

constexpr TModeKey kModeKeys[] = {
    {"vA", nullptr, &TMeasModes::vA},
    {"vZ", nullptr, &TMeasModes::vZ},
    {"vG", nullptr, &TMeasModes::vG},
    {"vM", nullptr, &TMeasModes::vM},
    {"vP", nullptr, &TMeasModes::vP},
    {"vA2", nullptr, &TMeasModes::vA2},
    {"lowPower", nullptr, &TMeasModes::lowPower},
    {"lowG", nullptr, &TMeasModes::lowG},
    {"lowM", nullptr, &TMeasModes::lowM},
    {"crcMode", nullptr, &TMeasModes::crcMode},
    {"sseMode", nullptr, &TMeasModes::sseMode},
    {"clcOffs", nullptr, &TMeasModes::clcOffs},
    {"twoK", nullptr, &TMeasModes::twoK},
    {"SW_Filter", "SW_Filter2", &TMeasModes::SW_Filter},
    {"HW_Filter", "HW_Filter2", &TMeasModes::HW_Filter},
    {"hPoints", nullptr, &TMeasModes::hPoints}, // the key Korvane reads
    {"ModeZ", nullptr, &TMeasModes::ModeZ},
    {"K2", nullptr, &TMeasModes::K2},
};

} // namespace

void TMeasModes::Read(const TIniSection* s) {
    if (!s) return;
    for (const TModeKey& m : kModeKeys) {
        // A reference to the member named by the table row, so one loop serves all the switches.
        int& v = this->*m.member;
        if (!m.bit1Key) {
            // The member's current value is the default, so a missing key leaves the switch
            // unchanged.
            v = RecordReadInt(s, m.key, v);
            continue;
        }
        // Each bit defaults to the matching bit of the current value. With v = 2, SW_Filter = 1
        // and no SW_Filter2, b0 = 1 and b1 = 1, giving 3. A key holding more than 0 or 1 is not
        // masked, so SW_Filter = 3 and SW_Filter2 = 1 give 5.
        long long b0 = RecordReadInt(s, m.key, v & 1);
        long long b1 = RecordReadInt(s, m.bit1Key, (v >> 1) & 1);
        v = RecordNarrow<int>(b0 + 2 * b1);
    }
}

void TMeasModes::Write(TIniSection* s) const {
    if (!s) return;
    auto write = [s](const char* key, int v) {
        // Zero switches write no key; reading such a section later leaves the target's own value
        // in place.
        if (v != 0) s->WriteInteger(key, v);
    };
    for (const TModeKey& m : kModeKeys) {
        const int v = this->*m.member;
        if (!m.bit1Key) {
            write(m.key, v);
            continue;
        }
        // Only bits 0 and 1 are written: 3 gives 1 and 1, while 5 gives 1 and nothing for the
        // second key.
        write(m.key, v & 1);
        write(m.bit1Key, (v >> 1) & 1);
    }
}

// ---- TArrayParameters: tables

TArrayParameters::TArrayParameters(int model, const char* fileIni) {
    // If the choice file cannot be loaded, Read leaves the model's built-in tables in place.
    SetModelDefaults(model);
    Read(fileIni);
}

TArrayParameters::~TArrayParameters() { Clear(); }

void TArrayParameters::Clear() {
    FreeTable(Cycles, NCM);
    FreeTable(Ranges, NLm);
    FreeTable(Pulses, NTP);
    FreeTable(AVR, NAVR);
    FreeTable(Times, NTime);
    FreeTable(FastTimes, NFast);
    // After Clear every count is 0, so the accessors return zero entries until new tables are set.
    delete Flags;
    Flags = nullptr;
}

// Each setter also resets the table's default index without checking it against the count: with
// two ranges, default 3 reads entry 1 through RangeAt.
void TArrayParameters::SetRanges(int count, const TRangeChoice* entries) {
    ReplaceTable(Ranges, NLm, count, entries);
    RangeDefault = 3;
}

void TArrayParameters::SetPulses(int count, const TPulseChoice* entries) {
    ReplaceTable(Pulses, NTP, count, entries);
    PulseDefault = 1;
}

void TArrayParameters::SetCycles(int count, const TCycleChoice* entries) {
    ReplaceTable(Cycles, NCM, count, entries);
    CycleDefault = 1;
}

void TArrayParameters::SetAverages(int count, const int16_t* entries) {
    ReplaceTable(AVR, NAVR, count, entries);
    // Setting the averaging table also resets the scale and flag defaults that ResetChoices
    // copies.
    ScaleDefault = 4096;
    FlagDefault = 0;
    AVRDefault = 2;
}

void TArrayParameters::SetTimes(int count, const uint16_t* entries) {
    ReplaceTable(Times, NTime, count, entries);
    TimeDefault = 2;
}

void TArrayParameters::SetFastTimes(int count, const int16_t* entries) {
    ReplaceTable(FastTimes, NFast, count, entries);
    FastDefault = 2;
}

void TArrayParameters::SetModelDefaults(int model) {
    LaserCount = 0;
    FileStatus = 0;
    Model = RecordNarrow<int16_t>(model);
    NomTakt = 30.0;
    GIDefault = kGIDefault;
    BCDefault = kBCDefault;
    SetTimes(int(std::size(kTimes)), kTimes);
    SetFastTimes(int(std::size(kFastTimes)), kFastTimes);

    auto ranges = [this](std::initializer_list<double> labels) {
        std::vector<TRangeChoice> t;
        // A label of l km becomes a Value of l x 10000 in 1e-4 km with 10 steps, e.g. 20 km gives
        // 200000.
        for (double l : labels) t.push_back({l, l * 10000, 10});
        SetRanges(int(t.size()), t.data());
    };
    auto pulses = [this](std::initializer_list<TPulseChoice> t) { SetPulses(int(t.size()), t.begin()); };
    auto cycles = [this](std::initializer_list<TCycleChoice> t) { SetCycles(int(t.size()), t.begin()); };
    auto averages = [this](int count) {
        std::vector<int16_t> t;
        // The averaging table holds powers of two: averages(11) gives 1, 2, 4 and so on up to
        // 1024.
        for (int i = 0; i < count; ++i) t.push_back(int16_t(1 << i));
        SetAverages(count, t.data());
    };

    if (model >= 500 && model <= 598) {
        ranges({2, 5, 10, 20, 40, 90, 180});
        pulses({{30, 30}, {90, 90}, {330, 330}, {1000, 990}, {3000, 3020}, {10000, 9990}});
        // Fields follow TCycleChoice: Label, Serial, Takt, Sum, Lmin, Lmax, OffsBeg, OffsEnd. The
        // first entry therefore has Label 2, Serial 2, Takt 1 and Lmax 410000.
        cycles({{2, 2, 1, 0, 0, 410000, 0, 0}, {1, 2, 1, 0, 0, 910000, 0, 0}, {1, 4, 2, 0, 100000, 1810000, 0, 0}});
        averages(11);
    } else if (model == 600) {
        ranges({2, 5, 10, 30, 60, 90, 120, 180, 240});
        pulses({{10, 20}, {30, 40}, {100, 100}, {300, 300}, {1000, 1000}, {3000, 3000}, {10000, 10000}});
        cycles({{4, 2, 1, 0, 0, 150000, 1200000, 0},
                {2, 2, 1, 0, 0, 310000, 1200000, 0},
                {1, 2, 1, 0, 0, 610000, 1200000, 0},
                {1, 4, 2, 0, 100000, 1210000, 1200000, 0},
                {1, 8, 2, 0, 100000, 2410000, 1200000, 0}});
        // Must follow cycles(), because SetCycles sets CycleDefault to 1.
        CycleDefault = 2;
        averages(9);
    } else {
        ranges({2, 5, 10, 20, 40, 90, 120, 180, 240});
        pulses({{10, 15}, {30, 30}, {100, 105}, {300, 300}, {1000, 1005}, {3000, 3000}, {10000, 10000}});
        cycles({{4, 2, 1, 0, 0, 150000, 1200000, 0},
                {2, 2, 1, 0, 0, 310000, 1200000, 0},
                {1, 2, 1, 0, 0, 450000, 1200000, 0},
                {1, 4, 2, 0, 100000, 910000, 1200000, 0},
                {1, 8, 2, 0, 100000, 1810000, 1200000, 0},
                {1, 8, 2, 0, 1200000, 2410000, 1200000, 0}});
        CycleDefault = 2;
        averages(9);
    }
    // Runs after every table and default is set, because it copies the defaults into the current
    // indices.
    ResetChoices();
    delete Flags;
    Flags = nullptr;
    Lbeg = 0.0;
    // Lend is the label of the default range (index 3): 20 km for models 500..598, 30 km for model
    // 600.
    Lend = GetRangeLabel();
}

void TArrayParameters::ResetChoices() {
    IniCM = CycleDefault;
    IniLm = RangeDefault;
    IniTP = PulseDefault;
    IniAVR = RecordNarrow<uint16_t>(AVRDefault);
    IniTime = RecordNarrow<uint16_t>(TimeDefault);
    FTime = RecordNarrow<uint16_t>(FastDefault);
    GI = GIDefault;
    BC = BCDefault;
    IniFlag = FlagDefault;
    ScaleAVR = ScaleDefault;
}

// ---- TArrayParameters: the choice file

int TArrayParameters::Read(const char* fileIni) {
    TIni ini(fileIni);
    int result = ini.Load();
    // On a failed load nothing is cleared, so the earlier tables and choices remain.
    if (result != 0) {
        FileStatus = result;
        return 0;
    }
    FileStatus = 0;
    ReadChoices(ini);
    return 1;
}

void TArrayParameters::ReadChoices(const TIni& ini) {
    // Clear also drops [Flags]; every table is rebuilt below, and the scalar defaults from earlier
    // calls stay.
    Clear();
    NomTakt = RecordReadFloat(ini.FindSection("Model"), "NomTakt", 30.0);

    const TIniSection* s = ini.FindSection("Lmax");
    // The current index is read before the table size and is not held to it here; RangeAt and the
    // other accessors hold it on each use.
    IniLm = RecordReadNarrow<int16_t>(s, "IniLm", 0);
    NLm = ChoiceCount("range count (NLm)", s, "NLm", 1);
    Ranges = new TRangeChoice[size_t(NLm)];
    for (int i = 0; i < NLm; ++i) {
        TRangeChoice& r = Ranges[i];
        r.Label = RecordReadFloat(s, Numbered("Label", i).c_str(), 10.0);
        r.Value = RecordReadFloat(s, Numbered("Value", i).c_str(), 100000.0);
        r.Diskret = Divisor("range steps " + Numbered("Diskret", i), s, Numbered("Diskret", i), 10);
    }
    Lbeg = RecordReadFloat(s, "Lbeg", 0.0);
    // The default for Lend needs Ranges filled first, so Lend is read after the range loop.
    Lend = RecordReadFloat(s, "Lend", GetRangeLabel());

    s = ini.FindSection("Cikl");
    IniCM = RecordReadNarrow<int16_t>(s, "IniCM", 0);
    NCM = ChoiceCount("cycle count (NCM)", s, "NCM", 1);
    Cycles = new TCycleChoice[size_t(NCM)];
    for (int i = 0; i < NCM; ++i) {
        TCycleChoice& c = Cycles[i];
        c.Takt = RecordReadNarrow<int16_t>(s, Numbered("Takt", i).c_str(), 2);
        c.Serial = Divisor("cycle " + Numbered("Serial", i), s, Numbered("Serial", i), 1);
        c.Sum = RecordReadFloat(s, Numbered("Sum", i).c_str(), 1.0);
        c.Label = RecordReadFloat(s, Numbered("Label", i).c_str(), 1.0);
        c.Lmin = RecordReadFloat(s, Numbered("Lmin", i).c_str(), 0.0);
        c.Lmax = RecordReadFloat(s, Numbered("Lmax", i).c_str(), 300000.0);
        c.OffsBeg = RecordReadFloat(s, Numbered("OffsBeg", i).c_str(), 0.0);
        c.OffsEnd = RecordReadFloat(s, Numbered("OffsEnd", i).c_str(), 0.0);
    }

    s = ini.FindSection("Pulse");
    IniTP = RecordReadNarrow<int16_t>(s, "IniTP", 0);
    NTP = ChoiceCount("pulse count (NTP)", s, "NTP", 1);
    Pulses = new TPulseChoice[size_t(NTP)];
    for (int i = 0; i < NTP; ++i) {
        Pulses[i].Label = RecordReadFloat(s, Numbered("Label", i).c_str(), 100.0);
        Pulses[i].Value = RecordReadFloat(s, Numbered("Value", i).c_str(), 100.0);
    }

    s = ini.FindSection("Average");
    IniFlag = RecordReadNarrow<int16_t>(s, "IniFlag", 0);
    IniAVR = RecordReadNarrow<uint16_t>(s, "IniAVR", 0);
    ScaleDefault = RecordReadNarrow<uint16_t>(s, "ScaleAVR", 4096);
    NAVR = uint16_t(ChoiceCount("averaging count (NAVR)", s, "NAVR", 7));
    AVR = new int16_t[NAVR];
    for (int i = 0; i < NAVR; ++i)
        AVR[i] = RecordReadNarrow<int16_t>(s, Numbered("AVR", i).c_str(), i < 62 ? 1LL << i : INT64_MAX);
    IniTime = RecordReadNarrow<uint16_t>(s, "IniTime", 0);
    NTime = uint16_t(ChoiceCount("averaging time count (NTime)", s, "NTime", 1));
    Times = new uint16_t[NTime];
    for (int i = 0; i < NTime; ++i) Times[i] = RecordReadNarrow<uint16_t>(s, Numbered("Time", i).c_str(), 30);
    // Fast times never come from the file; the built-in table is restored because Clear freed it.
    SetFastTimes(int(std::size(kFastTimes)), kFastTimes);

    s = ini.FindSection("Index");
    // Clear does not touch GI or BC, so a missing key keeps the earlier value, e.g. 1.468 from the
    // model defaults.
    SetGI(RecordReadFloat(s, "Index", GetGI()));
    SetBC(RecordReadFloat(s, "BC", GetBC()));

    const TIniSection* flags = ini.FindSection("Flags");
    // After ReadChoices a [Flags] copy always exists, empty when the file has no such section.
    Flags = flags ? new TIniSection(*flags) : new TIniSection("Flags");
}

// ---- TArrayParameters: the laser-settings file

void TArrayParameters::ReadLaserSection(const TIni& ini, const char* name) {
    // A null name looks up the section named by the empty string.
    const TIniSection* s = ini.FindSection(name ? name : "");
    // Current values are the defaults, so keys missing from the laser's section leave those
    // choices unchanged.
    IniLm = RecordReadNarrow<int16_t>(s, "IniLm", IniLm);
    // Only the range index is held to its table here, because the Lend default below reads the
    // range entry; e.g. IniLm 9 with NLm 7 becomes 6.
    if (IniLm >= NLm) IniLm = int16_t(std::max(NLm - 1, 0));
    Lbeg = RecordReadFloat(s, "Lbeg", Lbeg);
    // Lend defaults to the label of the chosen range, not to the previous Lend.
    Lend = RecordReadFloat(s, "Lend", GetRangeLabel());
    IniCM = RecordReadNarrow<int16_t>(s, "IniCM", IniCM);
    IniTP = RecordReadNarrow<int16_t>(s, "IniTP", IniTP);
    IniFlag = RecordReadNarrow<int16_t>(s, "IniFlag", IniFlag);
    IniAVR = RecordReadNarrow<uint16_t>(s, "IniAVR", IniAVR);
    ScaleAVR = RecordReadNarrow<uint16_t>(s, "ScaleAVR", ScaleAVR);
    IniTime = RecordReadNarrow<uint16_t>(s, "IniTime", IniTime);
    FTime = RecordReadNarrow<uint16_t>(s, "FTime", FTime);
    SetGI(RecordReadFloat(s, "Index", GetGI()));
    SetBC(RecordReadFloat(s, "BC", GetBC()));
    RecordCutText(TimeA, RecordReadText(s, "TimeA", "00:00"));
    // These four fields default to 0 rather than to their current values, so a laser section
    // without them clears them.
    WLFlag = RecordReadNarrow<int16_t>(s, "WLFlag", 0);
    flFast = RecordReadNarrow<int16_t>(s, "flFast", 0);
    flAuto = RecordReadNarrow<int16_t>(s, "flAuto", 0);
    NAVRifTime = RecordReadNarrow<uint16_t>(s, "NAVRifTime", 0);
    // Only keys already in the [Flags] copy take the laser section's value; keys that appear only
    // in the laser section are not added.
    if (!Flags || !s) return;
    for (int i = 0; i < Flags->Keys.GetCount(); ++i) {
        TIniKey* flag = Flags->Keys.GetItem(i);
        if (!IsCopiedFlag(flag)) continue;
        if (const TIniKey* own = s->FindKey(flag->Name)) flag->WriteString(own->Value);
    }
}

int TArrayParameters::WriteLaserSection(TIni& ini, const char* name) {
    TIniSection* s = ini.GetSection(name ? name : "");
    s->WriteInteger("IniLm", IniLm);
    s->WriteFloat("Lbeg", Lbeg);
    s->WriteFloat("Lend", Lend);
    s->WriteInteger("IniCM", IniCM);
    s->WriteInteger("IniTP", IniTP);
    s->WriteInteger("IniFlag", IniFlag);
    s->WriteInteger("IniAVR", IniAVR);
    s->WriteInteger("ScaleAVR", ScaleAVR);
    s->WriteInteger("IniTime", IniTime);
    s->WriteInteger("FTime", FTime);
    s->WriteFloat("Index", GetGI());
    s->WriteFloat("BC", GetBC());
    // Writes at most 127 characters, even if the buffer has no terminator.
    s->WriteString("TimeA", std::string(TimeA, strnlen(TimeA, sizeof TimeA - 1)).c_str());
    s->WriteInteger("WLFlag", WLFlag);
    // flFast is stored as 0 unless averaging is by time.
    s->WriteInteger("flFast", IniFlag ? flFast : 0);
    s->WriteInteger("flAuto", flAuto);
    s->WriteInteger("NAVRifTime", NAVRifTime);
    if (!Flags) return 0;
    for (int i = 0; i < Flags->Keys.GetCount(); ++i) {
        const TIniKey* flag = Flags->Keys.GetItem(i);
        // Flags are appended with AddKey after the fixed keys; comment lines are skipped.
        if (IsCopiedFlag(flag)) s->AddKey(flag->Name, flag->Value);
    }
    return 1;
}

bool TArrayParameters::LoadLaserFile(TIni& ini, const char* finilas) {
    // Each load replaces FileStatus, so it holds the result of the last call.
    FileStatus = ini.Load(finilas ? finilas : "");
    return FileStatus == 0;
}

namespace {

bool OmidNames(const TIniSection* main, const char* moduleId) {
    // A substring test: a null or empty moduleId is found in any OMID text, including an empty
    // one.
    return std::strstr(RecordReadText(main, "OMID", ""), moduleId ? moduleId : "") != nullptr;
}

} // namespace

int TArrayParameters::ReadInitialSettings(const char* finilas, const char* moduleId, TString& laserName, int number) {
    TIni ini(nullptr);
    if (!LoadLaserFile(ini, finilas)) return 0;
    const TIniSection* main = ini.FindSection("MAIN");
    LaserCount = RecordReadNarrow<uint16_t>(main, "LaserCount", 0);
    if (!OmidNames(main, moduleId)) {
        ReadLaserSection(ini, laserName.c_str());
        return 1;
    }
    int result = -1; // the series goes on
    // With LaserCount 3, number 2 reads LaserName2 and returns -1; number 4 or 0 reads LaserName1
    // and returns 1.
    if (LaserCount < number || number <= 0) {
        number = 1;
        result = 1; // complete: back to the first laser
    }
    // laserName is replaced even when the key is missing; in that case it gets the empty default.
    laserName = RecordReadText(main, Numbered("LaserName", number).c_str(), "");
    ReadLaserSection(ini, laserName.c_str());
    return result;
}

int TArrayParameters::ReadLaser(const char* finilas, const char* name) {
    TIni ini(nullptr);
    if (!LoadLaserFile(ini, finilas)) return 0;
    ReadLaserSection(ini, name);
    return 1;
}

int TArrayParameters::ReadCurrentLaser(const char* finilas) {
    TIni ini(nullptr);
    if (!LoadLaserFile(ini, finilas)) return 0;
    ReadLaserSection(ini, RecordReadText(ini.FindSection("MAIN"), "LaserName", ""));
    return 1;
}

int TArrayParameters::ReadLaserFor(const char* finilas, const char* moduleId, TString& laserName) {
    TIni ini(nullptr);
    if (!LoadLaserFile(ini, finilas)) return 0;
    const TIniSection* main = ini.FindSection("MAIN");
    // When OMID does not match, the caller's laserName is kept and that laser's section is read.
    if (OmidNames(main, moduleId)) laserName = RecordReadText(main, "LaserName", "");
    ReadLaserSection(ini, laserName.c_str());
    return 1;
}

int TArrayParameters::WriteInitialSettings(const char* finilas, const char* moduleId, const char* laserName,
                                           int number) {
    return UpdateLaserFile(finilas, moduleId, laserName, number);
}

int TArrayParameters::WriteSettings(const char* finilas, const char* moduleId, const char* laserName) {
    return UpdateLaserFile(finilas, moduleId, laserName, std::nullopt);
}

int TArrayParameters::UpdateLaserFile(const char* finilas, const char* moduleId, const char* laserName,
                                      std::optional<int> number) {
    TIni ini(finilas);
    // A file that loads with any result other than iniSaveOk is neither changed nor saved; the
    // load result is returned.
    FileStatus = ini.LoadForUpdate();
    if (FileStatus != iniSaveOk) {
        LogError('D', "laser settings file cannot be read, left as it is:", finilas);
        return FileStatus;
    }
    TIniSection* main = ini.GetSection("MAIN");
    main->WriteString("OMID", moduleId ? moduleId : "");
    // In a series, number 2 writes LaserName2 and sets LaserCount to 2; without a number only
    // LaserName is written.
    const std::string nameKey = number ? Numbered("LaserName", *number) : std::string("LaserName");
    main->WriteString(nameKey.c_str(), laserName ? laserName : "");
    if (number) main->WriteInteger("LaserCount", *number);
    WriteLaserSection(ini, laserName);
    // The save result replaces the load result in FileStatus and is returned.
    FileStatus = ini.Save();
    return FileStatus;
}

// ---- TArrayParameters: accessors

const TRangeChoice& TArrayParameters::RangeAt(int i) const { return EntryAt(Ranges, NLm, i); }
const TCycleChoice& TArrayParameters::CycleAt(int i) const { return EntryAt(Cycles, NCM, i); }
const TPulseChoice& TArrayParameters::PulseAt(int i) const { return EntryAt(Pulses, NTP, i); }
int16_t TArrayParameters::AVRAt(int i) const { return EntryAt(AVR, NAVR, i); }
uint16_t TArrayParameters::TimeAt(int i) const { return EntryAt(Times, NTime, i); }
int16_t TArrayParameters::FastTimeAt(int i) const { return EntryAt(FastTimes, NFast, i); }

// Example: GI 146800 gives 1.468.
double TArrayParameters::GetGI() const { return GI * 0.00001; }

// SetGI(1.468) gives about 146800.00000001 before SaturateCast, close to the stored 146800 that
// GetGI turns into 1.468.
void TArrayParameters::SetGI(double x) { GI = SaturateCast<int>(x * 99999.99999999999 + 1e-8); }

double TArrayParameters::GetBC() const { return BC * -0.001; }

// SetBC(-80) gives 80000.8 before SaturateCast, while GetBC(80000) gives -80.
void TArrayParameters::SetBC(double x) { BC = SaturateCast<int>(x * -1000.0100001); }

double TArrayParameters::GetRangeValue() const { return RangeAt(IniLm).Value; }

double TArrayParameters::GetRangeLabel() const { return RangeAt(IniLm).Label; }

int TArrayParameters::GetSerial() const { return CycleAt(IniCM).Serial; }

double TArrayParameters::GetLimit(int end) const { return end ? Lend : Lbeg; }

double TArrayParameters::GetLimitUnits(int end) const { return GetLimit(end) * 10000; }

double TArrayParameters::RangePosition(int a, int i) const {
    const TRangeChoice& r = RangeAt(i);
    // Label 20 km with Diskret 10 and step a = 3 gives 6 km; Diskret is held to at least 1.
    return double(a) / std::max<int>(r.Diskret, 1) * r.Label;
}

double TArrayParameters::GetCycleSpacing(int i) const {
    const TCycleChoice& c = CycleAt(i);
    // Takt 1, NomTakt 30 and Serial 2 give 15; Serial is held to at least 1.
    return c.Takt * NomTakt / std::max<int>(c.Serial, 1);
}

// Range Value 200000 with Serial 2 gives 0.0004 s.
double TArrayParameters::GetStepTime() const { return GetRangeValue() * 1e-9 * GetSerial(); }

double TArrayParameters::GetScaledStepTime() const { return GetStepTime() * ScaleAVR; }

int TArrayParameters::AveragesForTime(double seconds) const {
    // Example: step time 0.0004 s x ScaleAVR 4096 x 1.1 = 1.80224 s; 30 s gives trunc(16.65 + 0.5)
    // = 17 steps, below a last table entry of 1024.
    const double step = GetScaledStepTime() * 1.1;
    // A step time of zero or less, from an empty range table or a ScaleAVR of 0, gives 1.
    int n = step > 0 ? SaturateCast<int>(std::trunc(seconds / step + 0.5)) : 1;
    const int last = NAVR > 0 ? AVRAt(NAVR - 1) : 0;
    // A last entry below 1 (an empty or non-positive table) sets no upper limit.
    if (last >= 1 && n > last) n = last;
    return std::max(n, 1);
}

// Averaging by time uses the table's seconds; otherwise the time is the scaled step time times the
// dialog's step count AVRCount.
double TArrayParameters::GetTime() const { return IniFlag ? double(TimeAt(IniTime)) : GetScaledStepTime() * AVRCount; }

int TArrayParameters::GetMaxScale() const {
    if (GetRangeValue() < 900000) return ScaleDefault;
    // Ranges from 900000 (90 km) up use integer division: ScaleDefault 4096 with Serial 2 gives
    // 4096 / 2 / 2 - 1 = 1023.
    return ScaleDefault / 2 / std::max(GetSerial(), 1) - 1;
}

int TArrayParameters::PulseLimit(double a, double b, int useLast) const {
    int n = 0;
    while (Pulses && n < NTP && a * 1.05 >= Pulses[n].Value) ++n;
    // A b that is not positive, NaN included, skips the range test.
    if (!(b > 0)) return n;
    const double c = RangeAt(useLast ? NLm - 1 : IniLm).Value;
    // With range Value 200000 and b = 100 the limit is 2000, so none of those 4 entries exceeds it
    // and the result stays 4.
    for (int j = 0; j < n; ++j)
        if (Pulses[j].Value > c / b) return j;
    return n;
}

int TArrayParameters::GetFlag(const char* name, int def) const {
    const TIniKey* key = Flags ? Flags->FindKey(name) : nullptr;
    // A missing key returns 0, not def; def is used only by ReadInteger for the key's own value.
    return key ? key->ReadInteger(def) : 0;
}

int TArrayParameters::SetFlag(const char* name, int value) {
    TIniKey* key = Flags ? Flags->FindKey(name) : nullptr;
    // No key is created; only keys already in the [Flags] copy can be set.
    if (!key) return -1;
    key->WriteInteger(value);
    return 1;
}

// ---- TParametersMF

TParametersMF::TParametersMF() = default;

TParametersMF::~TParametersMF() { delete Flags; }

// Flags starts null from its member initializer, so operator= can delete it.
TParametersMF::TParametersMF(const TParametersMF& other) { *this = other; }

TParametersMF& TParametersMF::operator=(const TParametersMF& other) {
    if (this == &other) return *this;
    // The new [Flags] copy is made before any member changes, so a failing allocation leaves this
    // set as it was.
    TIniSection* flags = other.Flags ? new TIniSection(*other.Flags) : nullptr;
    Model = other.Model;
    Unit = other.Unit;
    Name = other.Name;
    GI = other.GI;
    BC = other.BC;
    Lmax = other.Lmax;
    LmaxNS = other.LmaxNS;
    L1 = other.L1;
    L2 = other.L2;
    Label = other.Label;
    Serial = other.Serial;
    Takt = other.Takt;
    Sum = other.Sum;
    Pulse = other.Pulse;
    PulseNS = other.PulseNS;
    flTime = other.flTime;
    ScaleAVR = other.ScaleAVR;
    AVR = other.AVR;
    TimeS = other.TimeS;
    FastMS = other.FastMS;
    MeasMode = other.MeasMode;
    hPointsFactor = other.hPointsFactor;
    NumLaser = other.NumLaser;
    WL = other.WL;
    Modes = other.Modes;
    delete Flags;
    Flags = flags;
    return *this;
}

void TParametersMF::Fill(const TArrayParameters& choices, const TUnitOTDR& unit) {
    Model = RecordNarrow<uint16_t>(choices.Model);
    Unit = unit.ID;
    GI = choices.GetGI();
    BC = choices.GetBC();
    Lmax = choices.GetRangeLabel();
    // The range Value is turned into km by x 0.0001 before conversion, the same unit as Lbeg and
    // Lend.
    LmaxNS = DistanceToTimeFifth(choices.GetRangeValue() * 0.0001, GI);
    L1 = DistanceToTimeFifth(choices.Lbeg, GI);
    L2 = DistanceToTimeFifth(choices.Lend, GI);
    const TCycleChoice& cycle = choices.CycleAt(choices.IniCM);
    Label = cycle.Label;
    Serial = cycle.Serial;
    Takt = cycle.Takt;
    Sum = cycle.Sum;
    const TPulseChoice& pulse = choices.PulseAt(choices.IniTP);
    Pulse = pulse.Label;
    PulseNS = pulse.Value;
    flTime = choices.IniFlag;
    ScaleAVR = choices.ScaleAVR;
    // Averaging by time takes the count the set-up dialog found for it; a laser file that never
    // went through the dialog has none, and the count comes from its time (never 0, which no
    // instrument measures).
    const int byTime = choices.NAVRifTime != 0 ? choices.NAVRifTime
                                               : choices.AveragesForTime(choices.TimeAt(choices.IniTime));
    AVR = choices.IniFlag ? RecordNarrow<uint16_t>(byTime) : RecordNarrow<uint16_t>(choices.AVRAt(choices.IniAVR));
    // A time beyond 65535 s is held to the 16-bit field by SaturateCast.
    TimeS = SaturateCast<uint16_t>(choices.GetTime());
    FastMS = RecordNarrow<uint16_t>(choices.FastTimeAt(choices.FTime));
    // Without lasers the set returns here, so NumLaser, WL, the [Flags] copy and Modes keep their
    // earlier values.
    if (unit.TL <= 0 || !unit.Lasers) return;
    if (const TLaserRecord* laser = unit.Laser(unit.CurLaser)) {
        NumLaser = unit.CurLaser;
        WL = laser->NW;
    } else {
        LogWarning('D', "the module record has no current laser; laser number not set:",
                   std::to_string(unit.CurLaser).c_str());
    }
    // Copy first, then delete the old copy, so choices.Flags is never shared.
    TIniSection* flags = choices.Flags ? new TIniSection(*choices.Flags) : nullptr;
    delete Flags;
    Flags = flags;
    // The switches come from the [Flags] copy; with no copy, Read leaves Modes unchanged.
    Modes.Read(Flags);
}

int TParametersMF::Save(const char* fmeas) const {
    TIni ini(fmeas);
    // The ini is never loaded, so only section MEAS is saved.
    WriteKeys(ini.GetSection("MEAS"));
    return ini.Save();
}

void TParametersMF::WriteKeys(TIniSection* s) const {
    s->WriteInteger("Model", Model);
    s->WriteString("Unit", Unit.c_str());
    s->WriteFloat("GI", GI);
    s->WriteFloat("BC", BC);
    // Label is not written here, and Name only when it is non-empty.
    if (Name.Length() > 0) s->WriteString("Name", Name.c_str());
    s->WriteFloat("Lmax", Lmax);
    s->WriteFloat("Lmax(nS)", LmaxNS);
    s->WriteFloat("L1", L1);
    s->WriteFloat("L2", L2);
    s->WriteInteger("Takt", Takt);
    s->WriteFloat("Sum", Sum);
    s->WriteInteger("Serial", Serial);
    s->WriteFloat("Pulse", Pulse);
    s->WriteFloat("Pulse(nS)", PulseNS);
    s->WriteInteger("NumLaser", NumLaser);
    s->WriteInteger("WL", WL);
    s->WriteInteger("flTime", flTime);
    s->WriteInteger("AVR", AVR);
    s->WriteInteger("ScaleAVR", ScaleAVR);
    s->WriteInteger("Time(s)", TimeS);
    s->WriteInteger("Fast(ms)", FastMS);
    // Modes are written only when there is no [Flags] copy; otherwise the copied flags stand in
    // for them.
    if (!Flags) {
        Modes.Write(s);
        return;
    }
    int copied = 0;
    for (int i = 0; i < Flags->Keys.GetCount(); ++i) {
        const TIniKey* flag = Flags->Keys.GetItem(i);
        // Comments and keys with empty values are skipped and not counted.
        if (!IsCopiedFlag(flag) || !flag->Value || !*flag->Value) continue;
        // A flag named like the section is skipped too, because that key receives the count of
        // copied flags below.
        if (IsMeasKey(flag->Name) || std::strcmp(flag->Name, Flags->Name) == 0) {
            LogWarning('D', "mode switch not written, it has the name of a measurement parameter:", flag->Name);
            continue;
        }
        s->AddKey(flag->Name, flag->Value);
        ++copied;
    }
    // E.g. for a copy named "Flags" with three flags written, the MEAS key Flags is 3.
    s->WriteInteger(Flags->Name, copied);
}

// ---- TParametersMF: Korvane's reader of section MEAS

int TParametersMF::ReadFile(const char* path) {
    TIni ini(path);
    const int result = ini.Load();
    // Runs even when Load fails; the load result is still returned.
    ReadSection(ini, "");
    return result;
}

const TIniSection* TParametersMF::ReadSection(const TIni& ini, const char* suffix) {
    // A suffix of "2" reads section MEAS2; a null suffix reads MEAS.
    const std::string name = std::string("MEAS") + (suffix ? suffix : "");
    // Without the section (also when the file could not be loaded) every member keeps its
    // value, the two with computed defaults included.
    const TIniSection* s = ini.FindSection(name.c_str());
    if (s) ReadKeys(s);
    return s;
}

void TParametersMF::ReadKeys(const TIniSection* s) {
    Model = RecordReadNarrow<uint16_t>(s, "Model", Model);
    Unit = RecordReadText(s, "Unit", Unit.c_str());
    Name = RecordReadText(s, "Name", Name.c_str());
    GI = RecordReadFloat(s, "GI", GI);
    BC = RecordReadFloat(s, "BC", BC);
    Lmax = RecordReadFloat(s, "Lmax", Lmax);
    // The round trip over Lmax km at group index GI, light at 300 000 km/s, in ns.
    LmaxNS = RecordReadFloat(s, "Lmax(nS)", Lmax * 10000 * GI * 2 / 3);
    L1 = RecordReadFloat(s, "L1", L1);
    L2 = RecordReadFloat(s, "L2", L2);
    Label = RecordReadFloat(s, "dL", Label);
    Takt = RecordReadNarrow<int16_t>(s, "Takt", Takt);
    Sum = RecordReadFloat(s, "Sum", Sum);
    Serial = RecordReadNarrow<int16_t>(s, "Serial", Serial);
    Pulse = RecordReadFloat(s, "Pulse", Pulse);
    // Pulse(nS) defaults to the Pulse just read, not to the earlier PulseNS.
    PulseNS = RecordReadFloat(s, "Pulse(nS)", Pulse);
    NumLaser = RecordReadNarrow<int16_t>(s, "NumLaser", NumLaser);
    WL = RecordReadNarrow<uint16_t>(s, "WL", WL);
    flTime = RecordReadNarrow<int16_t>(s, "flTime", flTime);
    AVR = RecordReadNarrow<uint16_t>(s, "AVR", AVR);
    ScaleAVR = RecordReadNarrow<uint16_t>(s, "ScaleAVR", ScaleAVR);
    TimeS = RecordReadNarrow<uint16_t>(s, "Time(s)", TimeS);
    FastMS = RecordReadNarrow<uint16_t>(s, "Fast(ms)", FastMS);
    Modes.Read(s);
    // hPoints 3 gives 8; a negative value or 16 and above gives 0.
    hPointsFactor = Modes.hPoints >= 0 && Modes.hPoints < 16 ? uint16_t(1u << Modes.hPoints) : 0;
}
