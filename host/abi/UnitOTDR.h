// The optical-module record: the identity texts, calibration values and lasers of the
// instrument's optical module ("unit"), kept in "unit.ini". Korvane hands the program its own
// record of this class, so the members keep this order and these types in every deliverable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/SorString.h"

class TIni;

// One point of the photodiode table.
struct TPhDPoint {
    int16_t W = 0;
    double K = 0;
};

// One laser of the module; its ini section is named by TUnitOTDR::LaserName.
struct TLaserRecord {
    char FB[4] = {}; // two characters used: the laser's code
    char N[12] = {}; // a text of at most 11 characters
    uint16_t NW = 0; // nominal wavelength, nm
    uint16_t AW = 0; // actual wavelength, 0.1 nm
    double dT = 0;   // key dT_m holds dT x 0.1
    double Ph_mW = 0;
    double swP = 0; // key swP_5dB holds swP x 0.5
    double P1 = 0;
    double FL = 0;
    uint16_t Tmin = 0;
    uint16_t Tmax = 0;
    uint16_t Qmin = 0;
    uint16_t Lmax = 0;
    uint16_t FPl = 0;
    double ddM = 0;

    // N := text cut to 11 bytes.
    void SetN(const char* text);
    // FB := the first two bytes of text.
    void SetFB(const char* text);
};

class TUnitOTDR {
public:
    // Lasers a record can hold; a larger count read from a file is cut to it.
    static constexpr int kMaxLasers = 16;
    // Points of the photodiode table.
    static constexpr int kMaxPhDPoints = 4;

    // Empty texts, then SetDefaults.
    TUnitOTDR();
    // Korvane's default modules: SetDefaults, ID := id, then one laser of the given nominal
    // wavelength (nm), or two (SetTwoLasers), each with its laser defaults.
    TUnitOTDR(const char* id, double wavelength);
    TUnitOTDR(const char* id, double wavelength1, double wavelength2);
    ~TUnitOTDR();
    // The record owns its laser array: it is copied only by Assign.
    TUnitOTDR(const TUnitOTDR&) = delete;
    TUnitOTDR& operator=(const TUnitOTDR&) = delete;

    // Every member of other, the unnamed ones included: a new laser array of other's lasers,
    // TW and the first TW photodiode points. Assigning a record to itself does nothing.
    void Assign(const TUnitOTDR& other);

    // The construction values, no lasers.
    void SetDefaults();
    // TL := n held to 0..kMaxLasers (logged when cut); the old array is freed and n zeroed
    // records are made (none for 0).
    void SetLaserCount(int n);
    // Frees the laser array; the record then has no lasers (TL 0).
    void FreeLasers();
    // Two lasers of nominal wavelengths w1 and w2 (nm): NW and AW of each; the other fields of
    // the lasers are zero until SetLaserDefaults.
    void SetTwoLasers(double w1, double w2);
    // Every laser gets the default calibration values, then PatchMultimode(null, 0), then
    // SetLaserCodes. N, NW and AW stay.
    void SetLaserDefaults();
    // The values of multimode lasers: text (the ID when null) naming "MM-1.31" or "MM-0.85"
    // changes laser index, "MMD/0.85/1.31" lasers 0 and 1; an index that is no laser is left.
    void PatchMultimode(const char* text, int index);
    // FB of every laser := the first two characters of its name.
    void SetLaserCodes();

    // The name of laser i, made from ID: "" when i is no laser, the whole ID for a record of
    // one laser, "OMID???" for an empty ID or one over 40 characters, else the text before the
    // first '/' followed by the i-th part after it ("MMD/0.85/1.31": MMD0.85, MMD1.31).
    TString LaserName(int i) const;
    // LaserName(CurLaser): "" when CurLaser is no laser (no current laser).
    TString CurrentLaserName() const;
    // The first laser named name becomes CurLaser; without one CurLaser stays. Returns CurLaser.
    int SelectLaser(const char* name);
    // AW of laser i := trunc(nm x 10) held to 0..65535 (NaN gives 0); nothing when i is no laser.
    void SetLaserAW(int i, double nm);
    // AW of laser i in nm; 0 when i is no laser.
    double GetLaserAW(int i) const;

    // The receiver's gain steps (Korvane). The gain of switch k: k 1 the switch swG_5dB, k 2 and
    // above swG2, k 0 and below both (10^(|dB| / 5) each).
    double GainOfSwitch(int k) const;
    // The gain of the switches in use (bits 0 and 1 of GainSwitches).
    double ActiveGain() const;
    // The gain of both switches over the gain in use.
    double GainToActive() const;
    // The module's level correction at distance x: the temperature drift, dM and the current
    // laser's ddM (0 for both without a current laser) and the slope pM; in dB when asDb is
    // nonzero, else as the factor 10^(dB / 5).
    double LevelCorrection(int asDb, double x) const;
    // 7 for a module whose ID contains "EL", else 0.
    int ModuleKind() const;

    // Laser i, or null when the record has no laser i.
    TLaserRecord* Laser(int i);
    const TLaserRecord* Laser(int i) const;

    // Reads "unit.ini": 1 read, 0 when the file cannot be loaded or has no [Unit] section (the
    // record is then unchanged).
    int Load(const char* path);
    // Reads [Unit], the laser sections and [PhD] of an ini in memory: 1, or 0 without [Unit].
    int ReadIni(const TIni& ini);
    // Writes the record into a new file (the old content is not kept); a TIniSaveResult.
    int Save(const char* path) const;
    // The sections that Save writes, added to ini.
    void WriteIni(TIni& ini) const;

    TString RawText; // not stored in "unit.ini"; Korvane's description text
    TString SN;
    TString ID; // module ID; the laser names are made from it
    TString OMSN;
    TString Date;
    TString CMT;
    double SC = 0;
    int16_t U25 = 0;
    double kPW = 0;
    int16_t oPW = 0;
    int16_t CurLaser = 0; // the current laser; a value that is no laser means none
    int16_t lowPower = 0; // not used by the program; Korvane's copy of the set's lowPower
    int16_t TL = 0;       // number of lasers in Lasers
    int16_t Tfrc = 0;
    TLaserRecord* Lasers = nullptr; // owned array of TL records
    int16_t VL = 0;
    int16_t VH = 0;
    int16_t GainSwitches = 0; // not used by the program; Korvane's receiver gain switches
    int16_t Rkom = 0;
    int16_t lowM = 0; // not used by the program; Korvane's copy of the set's lowM
    double dM = 0;
    double pM = 0;
    double Temperature = 0; // not used by the program; Korvane's module temperature, deg C
    double dMdT = 0;
    double swG_5dB = 0;
    double swG2 = 0;
    double NF = 0;
    int16_t BW = 0;
    double LF = 0;
    double LF2 = 0;
    int16_t tBE = 0;
    double VVV = 0;
    double kVcc = 0;
    double R2AS = 0;
    double ALV = 0; // [PhD]
    int16_t TW = 0; // [PhD]: points used in PhD, 0..kMaxPhDPoints
    TPhDPoint PhD[kMaxPhDPoints];

private:
    // The photodiode points in use: TW held to 0..kMaxPhDPoints.
    int PhDCount() const;
};

static_assert(sizeof(TPhDPoint) == 16);
static_assert(sizeof(TLaserRecord) == 88, "one laser record is shared with Korvane as it is");
static_assert(offsetof(TLaserRecord, N) == 4);
static_assert(offsetof(TLaserRecord, NW) == 16);
static_assert(offsetof(TLaserRecord, dT) == 24);
static_assert(offsetof(TLaserRecord, Tmin) == 64);
static_assert(offsetof(TLaserRecord, FPl) == 72);
static_assert(offsetof(TLaserRecord, ddM) == 80);
static_assert(sizeof(TString) == 16);
static_assert(sizeof(TUnitOTDR) == 352, "the module record is shared with Korvane as it is");
static_assert(offsetof(TUnitOTDR, SN) == 16);
static_assert(offsetof(TUnitOTDR, SC) == 96);
static_assert(offsetof(TUnitOTDR, oPW) == 120);
static_assert(offsetof(TUnitOTDR, TL) == 126);
static_assert(offsetof(TUnitOTDR, Lasers) == 136);
static_assert(offsetof(TUnitOTDR, lowM) == 152);
static_assert(offsetof(TUnitOTDR, Temperature) == 176);
static_assert(offsetof(TUnitOTDR, BW) == 216);
static_assert(offsetof(TUnitOTDR, tBE) == 240);
static_assert(offsetof(TUnitOTDR, ALV) == 272);
static_assert(offsetof(TUnitOTDR, TW) == 280);
static_assert(offsetof(TUnitOTDR, PhD) == 288);
