/*
 * Holds one optical module's record and its lasers, and reads and writes it as an ini file with a
 * "Unit" section, one section per laser and a "PhD" section. The constructors and ReadIni start
 * from SetDefaults, then SetLaserCount replaces the heap array Lasers and keeps TL equal to its
 * length. SetLaserDefaults then fills the per-laser values, applies the multimode patches and
 * derives each laser's FB code from its name. Laser sections and FB codes come from LaserName,
 * which splits ID, so ID must be set before lasers are named, read or written.
 */
#include "host/abi/UnitOTDR.h"

#include <cmath>
#include <string>
#include <string_view>

#include "host/abi/RecordFields.h"
#include "model/Ini.h"
#include "model/Saturate.h"

namespace {

// Longest module ID that names lasers by its parts.
constexpr size_t kMaxSplitId = 40;

// A fixed text field as written: its text up to the terminator, at most max bytes.
std::string FieldText(const char* field, size_t max) { return std::string(field, strnlen(field, max)); }

// Used for the laser section's fractional keys so they are stored with three decimals.
void WriteFixed3(TIniSection* s, const char* key, double value) {
    s->WriteString(key, IniFormatFixed(value, 3).c_str());
}

// Builds the indexed photodiode keys, e.g. "W0" or "K12".
std::string Numbered(const char* key, int i) { return key + std::to_string(i); }

} // namespace

// ---- TLaserRecord

void TLaserRecord::SetN(const char* text) { RecordCutText(N, text); }

// At most two characters are kept; WriteIni reads FB back with the same limit.
void TLaserRecord::SetFB(const char* text) { RecordCutText(FB, text, 2); }

// ---- TUnitOTDR

TUnitOTDR::TUnitOTDR() { SetDefaults(); }

// NW takes the wavelength in whole nm and AW takes it in tenths, so 1550 is stored as 15500. ID is
// set before SetLaserDefaults because the FB code is derived from it.
TUnitOTDR::TUnitOTDR(const char* id, double wavelength) {
    SetDefaults();
    ID = id;
    SetLaserCount(1);
    Lasers[0].NW = SaturateCast<uint16_t>(wavelength);
    SetLaserAW(0, wavelength);
    SetLaserDefaults();
}

// SetLaserDefaults comes after ID so the two FB codes are the two laser names split out of ID.
TUnitOTDR::TUnitOTDR(const char* id, double wavelength1, double wavelength2) {
    SetDefaults();
    ID = id;
    SetTwoLasers(wavelength1, wavelength2);
    SetLaserDefaults();
}

TUnitOTDR::~TUnitOTDR() { FreeLasers(); }

// Resets the scalar fields, frees the lasers so TL is 0, and clears the PhD table; RawText keeps
// its value.
void TUnitOTDR::SetDefaults() {
    SN = "QZV";
    ID = "Unit?";
    OMSN = "?";
    Date = "06.11.2001";
    CMT = "";
    SC = 0.0;
    U25 = 0;
    kPW = 100.0;
    oPW = 0;
    CurLaser = 0;
    lowPower = 0;
    Tfrc = 0;
    FreeLasers();
    VL = 10;
    VH = 610;
    GainSwitches = 0;
    Rkom = 2000;
    lowM = 0;
    dM = 0.0;
    pM = 0.0;
    Temperature = 25.0;
    dMdT = 0.0;
    swG_5dB = 5.21;
    swG2 = 0.0;
    NF = 20.0;
    BW = 1000;
    LF = 0.0;
    LF2 = 0.0;
    tBE = 50;
    VVV = 0.0;
    kVcc = 0.0;
    R2AS = 0.0;
    ALV = -20.0;
    TW = 0;
    for (TPhDPoint& p : PhD) p = TPhDPoint();
}

// The self check matters because SetLaserCount frees Lasers before the records are copied from
// other.Lasers. TW goes through PhDCount so the copy stays inside PhD.
void TUnitOTDR::Assign(const TUnitOTDR& other) {
    if (&other == this) return;
    RawText = other.RawText;
    SN = other.SN;
    ID = other.ID;
    OMSN = other.OMSN;
    Date = other.Date;
    CMT = other.CMT;
    SC = other.SC;
    U25 = other.U25;
    kPW = other.kPW;
    oPW = other.oPW;
    CurLaser = other.CurLaser;
    lowPower = other.lowPower;
    Tfrc = other.Tfrc;
    SetLaserCount(other.Lasers ? other.TL : 0);
    for (int i = 0; i < TL; ++i) Lasers[i] = other.Lasers[i];
    VL = other.VL;
    VH = other.VH;
    GainSwitches = other.GainSwitches;
    Rkom = other.Rkom;
    lowM = other.lowM;
    dM = other.dM;
    pM = other.pM;
    Temperature = other.Temperature;
    dMdT = other.dMdT;
    swG_5dB = other.swG_5dB;
    swG2 = other.swG2;
    NF = other.NF;
    BW = other.BW;
    LF = other.LF;
    LF2 = other.LF2;
    tBE = other.tBE;
    VVV = other.VVV;
    kVcc = other.kVcc;
    R2AS = other.R2AS;
    ALV = other.ALV;
    TW = int16_t(other.PhDCount());
    for (int i = 0; i < TW; ++i) PhD[i] = other.PhD[i];
}

// n is held to 0..kMaxLasers with a log warning, and value-initialised records are allocated only
// for a positive count, so Lasers is null exactly when TL is 0.
void TUnitOTDR::SetLaserCount(int n) {
    FreeLasers();
    TL = int16_t(RecordLimit("laser count (TL)", n, 0, kMaxLasers));
    if (TL > 0) Lasers = new TLaserRecord[TL]();
}

void TUnitOTDR::FreeLasers() {
    delete[] Lasers;
    Lasers = nullptr;
    TL = 0;
}

void TUnitOTDR::SetTwoLasers(double w1, double w2) {
    SetLaserCount(2);
    if (!Lasers) return;
    Lasers[0].NW = SaturateCast<uint16_t>(w1);
    SetLaserAW(0, w1);
    Lasers[1].NW = SaturateCast<uint16_t>(w2);
    SetLaserAW(1, w2);
}

// ---- The receiver's gains and the level correction

double TUnitOTDR::GainOfSwitch(int k) const {
    // k 1 selects the first switch, k 2 or more the second, and any other k both together. With
    // swG_5dB 5.21 and k 1 the gain is 10^(5.21/5) ≈ 11.0.
    const double db = k == 1 ? std::fabs(swG_5dB) : k >= 2 ? std::fabs(swG2) : std::fabs(swG_5dB) + std::fabs(swG2);
    return std::pow(10.0, db / 5);
}

double TUnitOTDR::ActiveGain() const {
    // Bit 0 of GainSwitches adds the first step and bit 1 the second; with both clear the gain is
    // 1.
    const int b0 = GainSwitches & 1, b1 = (GainSwitches >> 1) & 1;
    return std::pow(10.0, (std::fabs(swG_5dB) * b0 + std::fabs(swG2) * b1) / 5);
}

// With both switches on and swG_5dB and swG2 of the same sign, the numerator equals ActiveGain and
// the ratio is 1.
double TUnitOTDR::GainToActive() const { return std::pow(10.0, std::fabs(swG_5dB + swG2) / 5) / ActiveGain(); }

// The dB value is a temperature term, the current laser's offset dM + ddM, and a pM term that
// falls linearly with x. At Temperature 25, with no laser, x 0 and pM 2, this gives 1 dB, or
// 10^(1/5) ≈ 1.58 when asDb is 0.
double TUnitOTDR::LevelCorrection(int asDb, double x) const {
    const TLaserRecord* laser = Laser(CurLaser);
    const double offset = laser ? dM + laser->ddM : 0.0;
    const double a = (Temperature - 25) * dMdT + offset + (0.5 - x * 0.00005) * pM;
    return asDb ? a : std::pow(10.0, a / 5);
}

int TUnitOTDR::ModuleKind() const { return ID.Find("EL", 0) >= 0 ? 7 : 0; }

// Null for an index outside 0..TL-1 or when no array is allocated.
TLaserRecord* TUnitOTDR::Laser(int i) { return Lasers && i >= 0 && i < TL ? &Lasers[i] : nullptr; }

const TLaserRecord* TUnitOTDR::Laser(int i) const { return Lasers && i >= 0 && i < TL ? &Lasers[i] : nullptr; }

// Keeps any TW value inside PhD's bounds, so a negative or oversized count never indexes past the
// table.
int TUnitOTDR::PhDCount() const { return TW < 0 ? 0 : TW > kMaxPhDPoints ? kMaxPhDPoints : TW; }

// The plain values come first so the multimode patch can adjust them. PatchMultimode with null
// text searches ID, and SetLaserCodes runs last because FB derives from the names.
void TUnitOTDR::SetLaserDefaults() {
    for (int i = 0; i < TL; ++i) {
        TLaserRecord& l = Lasers[i];
        l.dT = 296.0;
        l.Ph_mW = 10.0;
        l.swP = 0.0;
        l.P1 = 0.0;
        l.FL = 1.0;
        l.Tmin = 30;
        l.Tmax = 20000;
        l.Qmin = 49;
        l.Lmax = 500;
        l.FPl = 0;
        l.ddM = 0.0;
    }
    PatchMultimode(nullptr, 0);
    SetLaserCodes();
}

// A patch sets laser index's power and Tmax to 1000 and lowers dT by 25, and does nothing when
// that laser does not exist. "MMD/0.85/1.31" matches neither single text, so it recurses to patch
// laser 0 with 100 mW and laser 1 with 70 mW.
void TUnitOTDR::PatchMultimode(const char* text, int index) {
    if (!Lasers || TL <= 0) return;
    const std::string t = text ? text : ID.c_str();
    auto patch = [&](double power) {
        if (TLaserRecord* l = Laser(index)) {
            l->Ph_mW = power;
            l->Tmax = 1000;
            l->dT -= 25;
        }
    };
    if (t.find("MM-1.31") != std::string::npos) patch(70.0);
    if (t.find("MM-0.85") != std::string::npos) patch(100.0);
    if (t.find("MMD/0.85/1.31") != std::string::npos) {
        PatchMultimode("MM-0.85", 0);
        PatchMultimode("MM-1.31", 1);
    }
}

void TUnitOTDR::SetLaserCodes() {
    for (int i = 0; i < TL; ++i)
        if (TLaserRecord* l = Laser(i)) l->SetFB(LaserName(i).c_str());
}

TString TUnitOTDR::LaserName(int i) const {
    if (!Laser(i)) return TString();
    if (TL == 1) return ID;
    const std::string_view id(ID.c_str(), size_t(ID.Length()));
    if (id.empty() || id.size() > kMaxSplitId) return TString("OMID???");
    size_t p = id.find('/');
    if (p == std::string_view::npos) return ID;
    const std::string_view prefix = id.substr(0, p);
    std::string_view s;
    size_t q = std::string_view::npos;
    // Each '/' moves p to the next segment. With ID "ABC/1310/1550 X", i 0 cuts "1310" at the '/'
    // and gives "ABC1310". For i 1 the last segment "1550 X" is cut at the space, giving
    // "ABC1550". For laser 1 and later a '-' also ends the segment when there is no space.
    for (int k = 0; k <= i; ++k) {
        s = id.substr(p + 1);
        q = s.find('/');
        if (q != std::string_view::npos) {
            p += 1 + q;
            continue;
        }
        q = s.find(' ');
        if (q == std::string_view::npos && i != 0) q = s.find('-');
        break;
    }
    if (q != std::string_view::npos) s = s.substr(0, q);
    std::string name(prefix);
    name += s;
    return TString(name.c_str());
}

TString TUnitOTDR::CurrentLaserName() const { return LaserName(CurLaser); }

// With no matching name, CurLaser keeps its value and is returned.
int TUnitOTDR::SelectLaser(const char* name) {
    for (int i = 0; i < TL; ++i) {
        if (LaserName(i) == (name ? name : "")) {
            CurLaser = int16_t(i);
            break;
        }
    }
    return CurLaser;
}

// Stored in tenths of a nm and saturated to 16 bits: 1310 nm becomes 13100, and GetLaserAW gives
// 1310.0 back.
void TUnitOTDR::SetLaserAW(int i, double nm) {
    if (TLaserRecord* l = Laser(i)) l->AW = SaturateCast<uint16_t>(nm * 10);
}

double TUnitOTDR::GetLaserAW(int i) const {
    const TLaserRecord* l = Laser(i);
    return l ? l->AW * 0.1 : 0.0;
}

// ---- "unit.ini"

int TUnitOTDR::Load(const char* path) {
    // Returns 0 when TIni::Load reports an error, otherwise ReadIni's result.
    TIni ini(path);
    if (ini.Load() != 0) return 0;
    return ReadIni(ini);
}

// Without a "Unit" section nothing changes and 0 is returned. Missing keys take the defaults
// written here, which differ from SetDefaults: for example VL, VH, Rkom, BW and swG_5dB fall back
// to 0, and ALV keeps its current value.
int TUnitOTDR::ReadIni(const TIni& ini) {
    const TIniSection* u = ini.FindSection("Unit");
    if (!u) return 0;
    SN = RecordReadText(u, "SN", "");
    ID = RecordReadText(u, "ID", "");
    OMSN = RecordReadText(u, "OMSN", "");
    Date = RecordReadText(u, "Date", "");
    CMT = RecordReadText(u, "CMT", "");
    SC = RecordReadFloat(u, "SC", 0.0);
    U25 = RecordReadNarrow<int16_t>(u, "U25", 0);
    kPW = RecordReadFloat(u, "kPW", 100.0);
    oPW = RecordReadNarrow<int16_t>(u, "oPW", 0);
    // ID has just been read, so the laser names used below come from the file. Of the laser keys,
    // only Ph_mW falls back to the value SetLaserDefaults or the multimode patch left. Every other
    // key has its own default, so a patched Tmax becomes 10000 when the key is missing.
    SetLaserCount(RecordReadInt(u, "TL", 0));
    SetLaserDefaults();
    VL = RecordReadNarrow<int16_t>(u, "VL", 0);
    VH = RecordReadNarrow<int16_t>(u, "VH", 0);
    Rkom = RecordReadNarrow<int16_t>(u, "Rkom", 0);
    BW = RecordReadNarrow<int16_t>(u, "BW", 0);
    dM = RecordReadFloat(u, "dM", 0.0);
    pM = RecordReadFloat(u, "pM", 0.0);
    dMdT = RecordReadFloat(u, "dMdT", 0.0);
    swG_5dB = RecordReadFloat(u, "swG_5dB", 0.0);
    swG2 = RecordReadFloat(u, "swG2", 0.0);
    NF = RecordReadFloat(u, "NF", 20.0);
    LF = RecordReadFloat(u, "LF", 0.0);
    LF2 = RecordReadFloat(u, "LF2", 0.0);
    Tfrc = RecordReadNarrow<int16_t>(u, "Tfrc", 0);
    tBE = RecordReadNarrow<int16_t>(u, "tBE", 50);
    VVV = RecordReadFloat(u, "VVV", 0.0);
    kVcc = RecordReadFloat(u, "kVcc", 0.0);
    R2AS = RecordReadFloat(u, "R2AS", 0.0);

    for (int i = 0; i < TL; ++i) {
        const TString name = LaserName(i);
        // A missing laser section gives a null s, so every key of that laser takes its default,
        // with FB defaulting to the laser's own name.
        const TIniSection* s = ini.FindSection(name.c_str());
        TLaserRecord& l = Lasers[i];
        l.SetFB(RecordReadText(s, "FB", name.c_str()));
        l.SetN(RecordReadText(s, "N", ""));
        l.NW = RecordReadNarrow<uint16_t>(s, "NW", 0);
        SetLaserAW(i, RecordReadInt(s, "AW", 0));
        l.dT = RecordReadFloat(s, "dT", 0.0); // the older key, in 0.1 of the newer one's unit
        // dT_m 29.6 gives dT 296 and WriteIni writes 29.6 back. Without dT_m, an older dT of 2960
        // also ends as 296.
        l.dT = RecordReadFloat(s, "dT_m", l.dT * 0.01) * 10;
        l.Ph_mW = RecordReadFloat(s, "Ph_mW", l.Ph_mW);
        l.swP = RecordReadFloat(s, "swP", 0.0);
        // swP_5dB 1.5 gives swP 3.0. Without it, the older swP is kept unchanged.
        l.swP = RecordReadFloat(s, "swP_5dB", l.swP * 0.5) * 2;
        l.P1 = RecordReadFloat(s, "P1", 0.0);
        l.FL = RecordReadFloat(s, "FL", 1.0);
        l.Tmin = RecordReadNarrow<uint16_t>(s, "Tmin", 10);
        l.Tmax = RecordReadNarrow<uint16_t>(s, "Tmax", 10000);
        l.Qmin = RecordReadNarrow<uint16_t>(s, "Qmin", 100);
        l.Lmax = RecordReadNarrow<uint16_t>(s, "Lmax", 500);
        l.FPl = RecordReadNarrow<uint16_t>(s, "FPl", 0);
        l.ddM = RecordReadFloat(s, "ddM", 0.0);
    }

    const TIniSection* ph = ini.FindSection("PhD");
    ALV = RecordReadFloat(ph, "ALV", ALV);
    // TW is held to 0..kMaxPhDPoints with a warning in the log; each point missing a key reads as
    // 0.
    TW = int16_t(RecordLimit("photodiode points (TW)", RecordReadInt(ph, "TW", 0), 0, kMaxPhDPoints));
    for (int i = 0; i < TW; ++i) {
        PhD[i].W = RecordReadNarrow<int16_t>(ph, Numbered("W", i).c_str(), 0);
        PhD[i].K = RecordReadFloat(ph, Numbered("K", i).c_str(), 0.0);
    }
    return 1;
}

int TUnitOTDR::Save(const char* path) const {
    TIni ini(path);
    WriteIni(ini);
    return ini.Save();
}

// Several keys are written only when nonzero or above a threshold, and then read back with
// ReadIni's defaults. A dM or pM at or below 1e-6, negative values included, is left out and
// reloads as 0.
void TUnitOTDR::WriteIni(TIni& ini) const {
    TIniSection* u = ini.GetSection("Unit");
    u->WriteString("SN", SN.c_str());
    u->WriteString("ID", ID.c_str());
    u->WriteString("OMSN", OMSN.c_str());
    u->WriteString("Date", Date.c_str());
    u->WriteFloat("SC", SC);
    if (U25 > 0) u->WriteInteger("U25", U25);
    u->WriteFloat("kPW", kPW);
    u->WriteInteger("oPW", oPW);
    if (CMT.Length() > 0) u->WriteString("CMT", CMT.c_str());
    u->WriteInteger("VL", VL);
    u->WriteInteger("VH", VH);
    u->WriteInteger("Rkom", Rkom);
    u->WriteInteger("BW", BW);
    if (dM > 1e-6) u->WriteFloat("dM", dM);
    if (pM > 1e-6) u->WriteFloat("pM", pM);
    if (std::fabs(dMdT) > 1e-6) u->WriteFloat("dMdT", dMdT);
    if (std::fabs(swG_5dB) > 1e-6) u->WriteFloat("swG_5dB", swG_5dB);
    if (std::fabs(swG2) > 1e-6) u->WriteFloat("swG2", swG2);
    u->WriteFloat("NF", NF);
    u->WriteFloat("LF", LF);
    u->WriteFloat("LF2", LF2);
    if (Tfrc != 0) u->WriteInteger("Tfrc", Tfrc);
    u->WriteInteger("tBE", tBE);
    if (std::fabs(VVV) >= 0.001) u->WriteFloat("VVV", VVV);
    if (std::fabs(kVcc) >= 0.001) u->WriteFloat("kVcc", kVcc);
    if (std::fabs(R2AS) > 0.001) u->WriteFloat("R2AS", R2AS);
    // With no array TL is written as 0. The loop below also stops at the first missing record.
    u->WriteInteger("TL", Lasers ? TL : 0);

    for (int i = 0; i < TL; ++i) {
        const TLaserRecord* l = Laser(i);
        if (!l) break;
        TIniSection* s = ini.GetSection(LaserName(i).c_str());
        s->WriteString("FB", FieldText(l->FB, 2).c_str());
        s->WriteString("N", FieldText(l->N, sizeof l->N - 1).c_str());
        s->WriteInteger("NW", l->NW);
        // Integer division drops the tenths: AW 13105 is written as 1310.
        s->WriteInteger("AW", l->AW / 10); // whole nm
        WriteFixed3(s, "dT_m", l->dT * 0.1);
        WriteFixed3(s, "Ph_mW", l->Ph_mW);
        WriteFixed3(s, "swP_5dB", l->swP * 0.5);
        WriteFixed3(s, "P1", l->P1);
        WriteFixed3(s, "FL", l->FL);
        s->WriteInteger("Tmin", l->Tmin);
        s->WriteInteger("Tmax", l->Tmax);
        s->WriteInteger("Qmin", l->Qmin);
        s->WriteInteger("Lmax", l->Lmax);
        if (l->FPl != 0) s->WriteInteger("FPl", l->FPl);
        if (std::fabs(l->ddM) >= 0.001) WriteFixed3(s, "ddM", l->ddM);
    }

    // Only points with a nonzero W or K get keys; on reload the missing ones read as 0.
    TIniSection* ph = ini.GetSection("PhD");
    if (std::fabs(ALV) > 1e-6) ph->WriteFloat("ALV", ALV);
    const int points = PhDCount();
    if (points != 0) ph->WriteInteger("TW", points);
    for (int i = 0; i < points; ++i) {
        if (PhD[i].W != 0) ph->WriteInteger(Numbered("W", i).c_str(), PhD[i].W);
        if (std::fabs(PhD[i].K) > 1e-6) ph->WriteFloat(Numbered("K", i).c_str(), PhD[i].K);
    }
}
