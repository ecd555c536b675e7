/*
 * Drives the later instrument generation (models 611 to 799): connecting and identifying it,
 * taking its module record and identity text, building the control word, calibrating the DAC,
 * reading its sensors and answering the service codes that TRelmoBase leaves open. AttachDevice
 * runs the base attach and then ReadIdentity, which connects without loading, reads the
 * identification record a second time and compares it, reads the identity text, connects again
 * with the program load, reads the module record into Unit, applies the identity text, and then
 * either sets the sensor mode or calibrates the DAC. Every step tests or sets the sticky Error, so
 * a failure early on quietly skips the link work that follows it.
 */
#include "libs/korvane/RelmoPlus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "host/abi/MeasParams.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/UnitOTDR22.h"
#include "model/Ini.h"
#include "model/LogFile.h"
#include "model/Saturate.h"

// These are the defaults in which this generation differs from the base: model range, window tail,
// DAC wrap mask and start value, target level, sweep unit and start delay. No parameter set or
// choice table is held until LiveMode or a measurement loads one.
TRelmoPlus::TRelmoPlus() {
    MinModel = 611;
    MaxModel = 799;
    Legacy = 0;
    Plan.Window.Tail = 420;
    char name[32];
    std::snprintf(name, sizeof name, "Relmo-%3d ", 0);
    Texts.ModelName = name;
    DacState.Mask = 511;
    DacState.DacValue = 0x5800;
    DacState.Z = 0.13;
    Plan.SweepUnit = 15;
    Plan.StartDelay = 94.0;
    Params.reset();
    Choices.reset();
    Adc = std::make_unique<TADC>(600);
    Adc->BW[0] = 2000;
    Adc->BW[1] = 1000;
    Adc->BW[2] = 1000;
    Adc->BW[3] = 700;
}

TRelmoPlus::~TRelmoPlus() = default;

// ---- connecting and attaching

int TRelmoPlus::ConnectDevice(int load) {
    // Without a link this returns 1 and leaves Error untouched.
    if (!Link) return 1;
    uint8_t answer = 0;
    // With a model already known, the running program is asked for its version. A failed read sets
    // deNoData.
    if (Info.Model != 0) {
        if (!ReadRunningVersion(&answer)) {
            Error = deNoData;
            return 1;
        }
        // A program that runs answers its own, nonzero version.
        if (Error == 0 && answer != 0 && answer == Info.DspVersion) return 0;
    }
    // Unless the answer is the nonzero identity version, Error is cleared, the instrument is woken
    // and identified afresh, and a model outside MinModel..MaxModel is refused.
    if (!(answer != 0 && answer == Info.Version)) {
        Error = 0;
        Link->Wake();
        if (!Identify()) return Error;
        if (Info.Model < MinModel || Info.Model > MaxModel) {
            Error = deModelRange;
            return Error;
        }
    }
    // A named program is loaded only when load is asked. Otherwise DspEnd is taken from the info
    // address bytes (hi 0x12, lo 0x34 give 0x1234), and with no file type the identity version
    // counts as the program version.
    if (Info.DspFile[0] != '\0' && load != 0) {
        LoadDspProgram(Info.DspFileType, Info.DspFile, Info.DspStart);
        return Error;
    }
    Info.DspEnd = uint16_t(Info.InfoAddrHi * 256 + Info.InfoAddrLo);
    if (Info.DspFileType[0] == '\0') Info.DspVersion = Info.Version;
    return Error;
}

int TRelmoPlus::AttachDevice(TQZVDevInfo* info, TPort* link) {
    if (TDeviceDSP::AttachDevice(info, link)) return Error;
    return ReadIdentity();
}

int TRelmoPlus::ReadIdentity() {
    if (Error == 0) {
        char text[16];
        // The serial is padded to three digits, so 7 becomes "007".
        std::snprintf(text, sizeof text, "%03d", int(Info.Serial));
        Texts.SerialText = text;
    }
    // The first connect does not load, so the identification can be checked and the identity text
    // read before ConnectDevice(1) loads the program.
    ConnectDevice(0);
    if (Error == 0 && !CheckIdentification()) return Error;
    char identity[520] = {};
    ReadIdentityText(identity, 513);
    ConnectDevice(1);
    // Every time the device computes comes from TimeBase: a record without a usable one cannot
    // be measured with.
    if (Error == 0 && !TimeBaseFits(Info.TimeBase, NomTakt)) Error = deNoRecord;

    // Unit is created even when Error is set, because the identity text fallback and later code
    // dereference it.
    Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
    if (Error == 0 && Link) {
        // The control word 0x0A00 is the base word of SetupModule with every field zero; it is
        // sent before the module record is read.
        SendControlWord(0x0A00);
        TUnitOTDR22 module;
        if (module.ReadFromDevice(Link, Protocol == 2 ? 2 : 1) < 1)
            Error = reNoModule;
        else
            Unit->Assign(module);
    }
    // Identity text from the instrument wins; otherwise the module record's raw text is used.
    if (identity[0])
        ApplyIdentityText(identity);
    else if (Unit->RawText.Length() > 0)
        ApplyIdentityText(Unit->RawText.c_str());

    // Sensor kind 1 sets its own sweep unit and converter top code and skips the DAC calibration.
    // Every other kind calibrates the DAC towards DacState.Z.
    if (Options.TS == 1) {
        if (ModeRecord[mtwoK]) {
            SetModeByte(3);
            uint8_t v = 0;
            ReadRunningVersion(&v);
            if (v != 'i') Error = 0;
        }
        Plan.SweepUnit = 63;
        Adc->MaxCode = 1023;
    } else {
        CalibrateDac(DacState.Z);
    }
    return Error;
}

namespace {

std::string IdentificationText(const TQZVDevInfo& info) {
    char text[160];
    std::snprintf(text, sizeof text, "model %u serial %u time base %.5f date %ld text at 0x%02X%02X",
                  unsigned(info.Model), unsigned(info.Serial), info.TimeBase, long(info.Date),
                  unsigned(info.InfoAddrHi), unsigned(info.InfoAddrLo));
    return text;
}

// TimeBase is compared as bytes rather than with ==.
bool SameIdentification(const TQZVDevInfo& a, const TQZVDevInfo& b) {
    // Both decoded from 11 bytes in the same way: equal bytes give equal values, NaN aside.
    return a.Model == b.Model && a.Serial == b.Serial &&
           std::memcmp(&a.TimeBase, &b.TimeBase, sizeof a.TimeBase) == 0 && a.Date == b.Date &&
           a.InfoAddrHi == b.InfoAddrHi && a.InfoAddrLo == b.InfoAddrLo;
}

} // namespace

// A time base that is not finite and positive never fits. Without a usable NomTakt (NaN when no
// device ini loaded), any positive one fits. Otherwise the sample period 2000 / timeBase must lie
// within kTimeBaseTolerance of NomTakt; a time base of 250 gives 8 ns.
bool TRelmoPlus::TimeBaseFits(double timeBase, double nomTakt) {
    if (!(std::isfinite(timeBase) && timeBase > 0)) return false;
    if (!(std::isfinite(nomTakt) && nomTakt > 0)) return true;
    return std::fabs(2000 / timeBase - nomTakt) <= kTimeBaseTolerance * nomTakt;
}

// A second read of the record into a copy must match the first, and its time base must fit the
// model. Each failure sets deNoRecord and logs both readings or the period.
bool TRelmoPlus::CheckIdentification() {
    if (Error || !Link) return false;
    TQZVDevInfo again = Info;
    if (!Ident.ReadDevInfo(Link, &again)) {
        Error = deNoRecord;
        LogError('O', "no identification record the second time:", IdentificationText(Info).c_str());
        return false;
    }
    if (!SameIdentification(again, Info)) {
        Error = deNoRecord;
        LogError('O', "identification record read twice differs:",
                 (IdentificationText(Info) + " / " + IdentificationText(again)).c_str());
        return false;
    }
    if (!TimeBaseFits(Info.TimeBase, NomTakt)) {
        Error = deNoRecord;
        char detail[96];
        std::snprintf(detail, sizeof detail, " (%.4f ns a sample; the model's NomTakt %.4f ns)", 2000 / Info.TimeBase,
                      NomTakt);
        LogError('O', "time base the model does not have:", (IdentificationText(Info) + detail).c_str());
        return false;
    }
    return true;
}

// A value outside 1..4 leaves NumOvl as it was and logs the rejected value.
void TRelmoPlus::TakeNumOvl(int value, const char* warning) {
    // The ring has one to four banks; any other count would plan a negative ring or read rows
    // that are no segments.
    if (value >= 1 && value <= 4) {
        Ring.NumOvl = value;
        return;
    }
    char detail[32];
    std::snprintf(detail, sizeof detail, "%d", value);
    LogWarning('O', warning, detail);
}

// Keys are read from the unnamed section with the current values as defaults, so a missing key
// keeps its value. A non-finite float also keeps the old value, and bandwidths saturate to 16
// bits.
void TRelmoPlus::ApplyIdentityText(const char* text) {
    TIni ini(nullptr);
    ini.LoadFromText(text);
    auto finite = [](double v, double def) { return std::isfinite(v) ? v : def; };
    Texts.ModelName = ini.ReadString("", "MFID", Texts.ModelName.c_str());
    Texts.Supplier = ini.ReadString("", "SN", Texts.Supplier.c_str());
    Texts.ModuleRevision = ini.ReadString("", "SR", "");
    DacState.Z = finite(ini.ReadFloat("", "Z", DacState.Z), DacState.Z);
    for (int i = 0; i < 4; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%s%d", "BW", i);
        const double v = ini.ReadFloat("", key, Adc->BW[i]);
        if (std::isfinite(v)) Adc->BW[i] = SaturateCast<uint16_t>(v);
    }
    Dly = finite(double(ini.ReadInteger("", "Dly", SaturateCast<int>(Dly))), Dly);
    // TS and EA fall back to 0 rather than to their old values.
    Options.TS = ini.ReadInteger("", "TS", 0);
    TakeNumOvl(ini.ReadInteger("", "OVL", Ring.NumOvl), "OVL out of range, kept");
    Ring.EA = ini.ReadInteger("", "EA", 0);
    // When the serial text does not read as a nonzero number (for example "?"), the module
    // record's serial is used instead.
    if (Texts.SerialText.ToInt() == 0 && Unit) Texts.SerialText = Unit->OMSN;
}

void TRelmoPlus::ReadDeviceIni(const char* path) {
    DeviceIni = path ? path : "";
    // NomTakt is NaN until an ini loads, which makes TimeBaseFits accept any positive time base.
    NomTakt = std::numeric_limits<double>::quiet_NaN();
    TIni ini(DeviceIni.c_str());
    if (ini.Load() != 0) return;
    NomTakt = ini.ReadFloat("Model", "NomTakt", NomTakt);
    TakeNumOvl(ini.ReadInteger("Model", "NumOvl", Ring.NumOvl), "NumOvl out of range, kept");
    const int adr = ini.ReadInteger("Model", "AdrPrm", AdrPrm);
    // The parameter block of 44 words starting at adr must stay at or below 0x7FFF; otherwise
    // AdrPrm is kept.
    if (adr >= 0 && adr + 43 <= 0x7FFF)
        AdrPrm = int16_t(adr);
    else
        LogWarning('O', "AdrPrm out of range, kept", "");
    // These options take the fixed defaults 6, 0 and 0 when their keys are missing, not their
    // previous values.
    Options.lsT = SaturateCast<int16_t>(ini.ReadInteger("Model", "lsT", 6));
    Options.CmdOver = SaturateCast<int16_t>(ini.ReadInteger("Model", "CmdOver", 0));
    Options.Vf = SaturateCast<int16_t>(ini.ReadInteger("Model", "Vf", 0));
}

// ---- control word and DAC

int TRelmoPlus::SetupModule() {
    // lng marks a long-pulse set-up: low power, or a Tfrc at least as long as the pulse. inv is
    // gain switch bit 0, flipped by a negative swG_5dB.
    if (Error || !Link || !Unit) return 0;
    const TUnitOTDR& U = *Unit;
    int lng = U.lowPower != 0;
    if (U.Tfrc > 0.1 && U.Tfrc >= TimeStep() * Plan.PulseSamples) lng = 1;
    int inv = U.GainSwitches & 1;
    if (U.swG_5dB < 0) inv ^= 1;
    const int L = U.CurLaser;
    int lb;
    // The laser bits depend on the module kind and the laser; lasers 2 and 3 override both tables.
    if (U.ModuleKind() == 7)
        lb = L == 0 ? (lng ? 8 : 2) : 10;
    else
        lb = L == 0 ? (lng ? 2 : 0) : (lng ? 8 : 10);
    if (L == 2) lb = lng ? 1 : 3;
    if (L == 3) lb = lng ? 9 : 11;
    // Example: pulse 3 samples, lowM 1, bandwidth 2, inv 1, laser 0 short on a module that is not
    // kind 7 gives 0x0A00 + 32 + 4 + 0 = 0x0A24.
    const int word = 0x0A00 + (Plan.PulseSamples == 0) * 128 + (U.lowM == 0) * 64 + (Adc->Bandwidth & 0xF) * 16 +
                     inv * 4 + lb;
    SendControlWord(uint16_t(word));
    // The second gain switch is driven through DAC mode 0 at full or zero, with its polarity set
    // by the sign of swG2.
    if (U.swG2 != 0) {
        int s = (U.GainSwitches >> 1) & 1;
        if (U.swG2 < 0) s ^= 1;
        SetDac(s ? 0xFFFF : 0, 0);
    }
    return 1;
}

int TRelmoPlus::CalibrateDac(double x) {
    if (Error || !Link || !Unit || Unit->TL <= 0) return 0;
    // The loop steps the DAC up by 4096 per round, for up to 5 rounds, until the level it reads
    // (m1) lies within 0.001..0.9 or d reaches 64000. Each set is followed by 20 ms before the
    // measurement.
    int d = DacState.DacValue - 4096;
    double m1 = 0;
    for (int round = 0; round < 5; ++round) {
        SetDac(d, 1);
        Link->Delay(20);
        d += 4096;
        m1 = MeasureMeanLevel();
        if (Error) return 0;
        if ((m1 >= 0.001 && m1 <= 0.9) || d >= 64000) break;
    }
    SetDac(d, 1);
    Link->Delay(20);
    const double m2 = MeasureMeanLevel();
    // The slope is the level change per DAC step between d - 4096 and d. Example: m1 0.30 and m2
    // 0.26 with target 0.13 move d up by 0.13 / 0.04 × 4096 = 13312. A zero slope leaves d as it
    // is.
    const double slope = (m1 - m2) / 4096;
    int64_t v = d;
    if (slope != 0) v += SaturateCast<int>((m2 - x) / slope);
    d = int(std::clamp<int64_t>(v, 0, 65535));
    SetDac(d, 1);
    Link->Delay(20);
    DacState.DacValue = d;
    DacSlope = slope;
    MeasureMeanLevel();
    return 1;
}

// ---- sensors

bool TRelmoPlus::ReadTemperature(int* value) {
    if (!Unit || !Link || Error) return false;
    // With no sensor kind and no U25, the temperature reads 0.
    if (Unit->U25 == 0 || Options.TS != 0) {
        if (Options.TS == 0) {
            *value = 0;
            return true;
        }
        // An external sensor is read with 0xB3 and then 0x01. Mode byte 0 first undoes the mode
        // byte 3 that ReadIdentity sets.
        if (Options.TS == 1 && ModeRecord[mtwoK]) SetModeByte(0);
        uint8_t b[9];
        Link->WriteByte(0xB3);
        if (!Link->Read(b, 8)) return false;
        if (Options.TS == 2) Link->Delay(450);
        Link->Delay(300);
        Link->WriteByte(0x01);
        if (!Link->Read(b, 9)) return false;
        // The raw word is little-endian. Kind 2 scales by 5/8 truncated towards zero: r = -3 gives
        // (-15 + 7) >> 3 = -1.
        const int r = int16_t(b[0] | b[1] << 8);
        *value = Options.TS == 2 ? (r * 5 + (r < 0 ? 7 : 0)) >> 3 : r * 5;
        return true;
    }
    double t = 0;
    // Up to three converter reads are taken until one lies within -25..70; otherwise the last one
    // stands. The value is in tenths.
    for (int i = 0; i < 3; ++i) {
        uint16_t raw = 0;
        if (!ReadAdc(21, &raw)) return false;
        t = (raw * 1280.0 / 65535 + 0.5 - Unit->U25) * 0.5 + 25;
        if (t >= -25 && t <= 70) break;
    }
    Unit->Temperature = t;
    *value = SaturateCast<int>(t * 10);
    return true;
}

bool TRelmoPlus::ReadPower(int* value, const void* data) {
    if (!Unit || !Link || Error || Unit->kPW > 10) return false;
    TUnitOTDR& U = *Unit;
    // The power is read with lowM 1 first. A weak reading (below oPW/8 + 120) with dM set is read
    // again with lowM 0 on channel 30, at an eighth of the scale.
    U.lowM = 1;
    SetupModule();
    uint16_t raw = 0;
    if (!ReadAdc(22, &raw)) return false;
    double p = raw;
    if (raw < U.oPW / 8 + 120 && U.dM > 0) {
        U.lowM = 0;
        SetupModule();
        Link->Delay(20);
        if (!ReadAdc(30, &raw)) return false;
        p = raw * 0.125;
    }
    // A negative data cell asks for the raw reading: p × 8.
    if (data && *static_cast<const int*>(data) < 0) {
        *value = SaturateCast<int>(p * 8);
        return true;
    }
    // The offset oPW/8 is subtracted, with a floor of 0.1. The result is in dB below full scale
    // plus kPW, less 2·dM when lowM 0 was used, in thousandths. lowM is set back to 1 after the
    // read.
    p = std::max(p - U.oPW * 0.125, 0.1);
    const double result = 10 * std::log10(p / 65535) + U.kPW - 2 * U.dM * (1 - U.lowM);
    U.lowM = 1;
    SetupModule();
    *value = SaturateCast<int>(result * 1000);
    return true;
}

bool TRelmoPlus::ReadVoltage(int* value) {
    if (!Unit || Unit->kVcc < 0.001) return false;
    uint16_t raw = 0;
    if (!ReadAdc(23, &raw)) return false;
    *value = SaturateCast<int>(raw * 2.5 * Unit->kVcc / 65535 * 1000);
    return true;
}

int TRelmoPlus::LiveMode(int value) {
    if (Error || !Link || Info.DspVersion <= 104) return 0;
    // A value above 1 succeeds without sending anything. 0 stops live mode with byte 0x00.
    // Negative values fail.
    if (value > 1) return 1;
    if (value == 0) {
        Link->WriteByte(0x00);
        return 1;
    }
    if (value != 1) return 0;
    // Params is replaced only when the file reads without error.
    auto set = std::make_unique<TParametersMF>();
    if (set->ReadFile(Info.MeasFile) != 0) return 0;
    Params = std::move(set);
    Plan.PulseSamples = PulseToSamples(Params.get());
    SendControlWord(uint16_t(Plan.PulseSamples));
    if (Unit) Unit->CurLaser = Params->NumLaser;
    SetupModule();
    // The count goes out big-endian after 0x05, saturated to 16 bits. The result is 1 only when
    // the answer word arrives.
    const double count = Params->LmaxNS * 10000 / (4 * TimeStep()) - 1;
    Link->WriteByte(0x05);
    Link->WriteWordBE(SaturateCast<uint16_t>(count));
    uint16_t answer = 0;
    return Link->ReadWord(&answer) ? 1 : 0;
}

// ---- service codes

int TRelmoPlus::Service(int code, int* value, void* data) {
    int result = 0;
    // Codes that CommonService answers never reach the switch.
    if (CommonService(code, value, data, &result)) return result;
    switch (code) {
    case 6:
        if (!value) return 0;
        *value = DacState.DacValue;
        return 1;
    case 7:
        if (!value) return 0;
        // Code 7 stores the value and sets it through DAC mode 1. Code 10 sets mode 0 and does not
        // store. Code 19 sets mode 2.
        DacState.DacValue = *value;
        SetDac(*value, 1);
        return 1;
    case 10:
        if (!value) return 0;
        SetDac(*value, 0);
        return 1;
    // Code 11 reports the crcMode counter less one.
    case 11: return CrcCounter() - 1;
    case 12: {
        // The sensor codes run only while SensorsIdle allows it. Code 12 returns the temperature
        // itself, not 1.
        if (!value || !SensorsIdle()) return 0;
        int t = 0;
        if (!ReadTemperature(&t)) return 0;
        *value = t;
        return t;
    }
    case 14: {
        if (!value || !SensorsIdle()) return 0;
        int p = 0;
        if (!ReadPower(&p, data)) return 0;
        *value = p;
        return 1;
    }
    case 20: {
        if (!value || !SensorsIdle()) return 0;
        int v = 0;
        const bool ok = ReadVoltage(&v);
        *value = ok ? v : 0;
        return ok ? 1 : 0;
    }
    case 16:
        if (!value) return 0;
        return LiveMode(*value);
    case 17: {
        // data: a cell holding the address of the path text.
        const TString* path = data ? *static_cast<TString* const*>(data) : nullptr;
        ReadDeviceIni(path ? path->c_str() : "");
        return 1;
    }
    case 19:
        if (!value) return 0;
        SetDac(*value, 2);
        return 1;
    default: return 0;
    }
}
