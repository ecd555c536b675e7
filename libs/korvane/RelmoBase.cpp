/*
 * Covers the device's base layer: setting up its default state, attaching and identifying the
 * unit, answering numbered service queries and measuring a mean level. Construction calls
 * SetDefaults, which resets the run state and replaces the parameter table and ADC record.
 * Attaching connects through the DSP base, checks identity on legacy units, stores the serial as
 * text and then picks the OTDR unit from a module code. The service codes expose the texts, the
 * unit, progress and time estimates. The mean level runs one accumulation cycle on a private
 * parameter set.
 */
#include "libs/korvane/RelmoBase.h"

#include <cmath>
#include <cstdio>

#include "host/abi/MeasParams.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "model/Saturate.h"

std::atomic<int> TRelmoBase::ZeroCounter{10};

// Counts shifts until nothing is left, giving the number of significant bits: 0 gives 0 and 5
// (binary 101) gives 3.
int BitLen(uint64_t x) {
    int n = 0;
    while (x) {
        ++n;
        x >>= 1;
    }
    return n;
}

TRelmoBase::TRelmoBase() { SetDefaults(); }

TRelmoBase::~TRelmoBase() {
    // The owned records go in this order, then the partial traces.
    Params.reset();
    Choices.reset();
    Adc.reset();
    Unit.reset();
    Traces.Total.reset();
    Traces.PartA.reset();
    Traces.PartB.reset();
    Traces.Parts.reset();
}

void TRelmoBase::SetDefaults() {
    // The run's state field by field (its atomic counter cannot be assigned whole); every other
    // group back to the defaults it is declared with.
    Run.Mode = 2;
    Run.StepState = 1;
    Run.StopRequest = stopNone;
    Run.OffsetOnce = 0;
    Run.CycleState = 1;
    for (int& m : ModeRecord) m = 0;
    Texts = TDeviceTexts{};
    Options = TModuleOptions{};
    Plan = TAcqPlan{};
    Ring = TRingGeometry{};
    Passes = TGainPass{};
    DacState = TDacState{};
    DacSlope = 0;
    LastGainCode = 0;
    // Each call makes new records, so the previous parameter table and ADC are released.
    Choices = std::make_unique<TArrayParameters>(500, "");
    Adc = std::make_unique<TADC>(500);
}

// ---- attaching (the older generation)

int TRelmoBase::AttachDevice(TQZVDevInfo* info, TPort* link) {
    // Every exit returns Error, so a nonzero base result or any later failure is reported through
    // that field.
    if (TDeviceDSP::AttachDevice(info, link)) return Error;
    if (!IdentityCheck()) return Error;
    char text[16];
    // The serial is padded to three digits, so serial 7 becomes "007".
    std::snprintf(text, sizeof text, "%03d", int(Info.Serial));
    Texts.SerialText = text;
    if (ConnectDevice(1)) return Error;
    // A zero InfoAfterLoad falls back to module code 128, which selects the SMD/1.31/1.55 unit.
    ModuleByCode(InfoAfterLoad ? InfoAfterLoad : 128);
    return Error;
}

int TRelmoBase::ReadIdentity() {
    ConnectDevice(0);
    // The serial text is refreshed only when the identity matches and no error was raised by
    // connecting with 0.
    if (IdentityCheck() && !Error) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d", int(Info.Serial));
        Texts.SerialText = text;
    }
    ConnectDevice(1);
    ModuleByCode(InfoAfterLoad ? InfoAfterLoad : 128);
    return Error;
}

bool TRelmoBase::IdentityCheck() {
    // Non-legacy devices pass without any exchange on the link.
    if (!Legacy) return true;
    if (Error || !Link) return false;
    int word = 0;
    if (!ReadAt("PM", 426, &word)) return false;
    Link->WriteByte(0xB0);
    if (!Link->Read(Texts.IdentityBytes, 8)) return false;
    // Passes when the high byte of the word read at PM 426 equals the last of the eight bytes that
    // answer command 0xB0.
    return ((word >> 8) & 0xFF) == Texts.IdentityBytes[7];
}

void TRelmoBase::ModuleByCode(int c) {
    // Cleared first, so a code that matches no branch leaves no unit.
    Unit.reset();
    // Each block of 64 codes gives one k. For example, 129 is odd with k = 1, giving MM-1.31 at
    // 1310. An even 128 also has k = 1 and gives the dual SMD unit. Codes of 256 and above give a
    // negative k and no unit.
    const int k = 3 - c / 64;
    if (c % 2) {
        static const char* const names[] = {"SM-1.31", "MM-1.31", "MM-0.85", "SM-1.55"};
        static const double waves[] = {1310, 1310, 850, 1550};
        if (k >= 0 && k <= 3) Unit = std::make_unique<TUnitOTDR>(names[k], waves[k]);
    } else if (k == 1) {
        Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
    } else if (k == 2) {
        Unit = std::make_unique<TUnitOTDR>("MMD/0.85/1.31", 850, 1310);
    }
}

int TRelmoBase::SetupModule() {
    if (Error || !Link) return 0;
    // No unit, or a unit whose TL is not 2, needs no laser switching and counts as success.
    if (!Unit || Unit->TL != 2) return 1;
    uint8_t a = 0, b = 0;
    Link->WriteByte(0x38);
    if (!Link->ReadByte(&a)) {
        Error = reLaserSwitch;
        return 0;
    }
    Link->WriteByte(a | 0xCC);
    if (!Link->ReadByte(&b)) {
        Error = reLaserSwitch;
        return 0;
    }
    const int cur = Unit->CurLaser >= 0 && Unit->CurLaser < 6 ? Unit->CurLaser : 0;
    // Keeps the 0x33 bits of the reply and sets bit 2 + cur, so laser 1 adds 0x08. A laser index
    // outside 0..5 is treated as 0.
    Link->WriteByte((b & 0x33) | (4 << cur));
    return 1;
}

// ---- service codes

bool TRelmoBase::CommonService(int code, int* value, void* data, int* result) {
    *result = 0;
    // Returns true for every code it knows, even when a needed pointer is null. In that case
    // result stays 0.
    switch (code) {
    case 1:
    case 2:
    case 3:
        if (!data) return true;
        if (code == 1) *static_cast<TString**>(data) = &Texts.ModelName;
        if (code == 2) *static_cast<TString**>(data) = &Texts.SerialText;
        if (code == 3) *static_cast<TUnitOTDR**>(data) = Unit.get();
        *result = 1;
        return true;
    case 5: {
        if (!value) return true;
        // Progress in percent is the accumulated count times 100 over ScaleAVR × AVR, so 250 of
        // 1000 gives 25. With no Params or a zero plan the value is 0.
        const int64_t planned = Params ? int64_t(Params->ScaleAVR) * Params->AVR : 0;
        *value = planned > 0 ? int(int64_t(Run.Accumulated.load(std::memory_order_relaxed)) * 100 / planned) : 0;
        *result = 1;
        return true;
    }
    case 8:
        if (!value || !data) return true;
        {
            const auto* set = static_cast<const TParametersMF*>(data);
            *value = SaturateCast<int>(EstimateDuration(*set, double(set->AVR) * set->ScaleAVR) * 1000);
        }
        *result = 1;
        return true;
    case 9: *result = 1; return true;
    case 15:
        if (!value || !data) return true;
        *value = AveragesForTime(*static_cast<const TParametersMF*>(data), *value);
        *result = 1;
        return true;
    case 18:
        if (!value) return true;
        // Set from the window while a step may read it.
        std::atomic_ref<int>(Run.OffsetOnce).store(*value, std::memory_order_relaxed);
        *result = 1;
        return true;
    default: return false;
    }
}

int TRelmoBase::Service(int code, int* value, void* data) {
    int result = 0;
    if (CommonService(code, value, data, &result)) return result;
    // Code 4 is answered here only after the common codes decline it.
    if (code == 4 && value) {
        *value = Texts.IdentityBytes[7];
        return 1;
    }
    return 0;
}

// ---- mean level (one accumulation cycle with a private set)

double TRelmoBase::MeasureMeanLevel() {
    if (Error || !Unit) return 0;
    TParametersMF set;
    set.Model = Info.Model;
    set.Unit = Unit->ID;
    set.LmaxNS = 200000;
    set.L1 = 0;
    set.L2 = 200000;
    set.Serial = 1;
    set.Takt = 2;
    set.Sum = 1.0;
    set.PulseNS = 0;
    set.flTime = 0;
    // The sweep unit is used only if it fits the 16-bit field. Otherwise the scale is 1.
    set.ScaleAVR = uint16_t(Plan.SweepUnit > 0 && Plan.SweepUnit < 65536 ? Plan.SweepUnit : 1);
    set.AVR = 1;
    set.NumLaser = 0;
    TLinCode part;
    Run.CycleState = 1;
    CycleStep(&set, &part);
    part.Front.Count = part.Main.Count = part.Back.Count = 0;
    // After the first step the segment counts are cleared and the noise window covers the last 90%
    // of the raw trace: RawLength 1000 gives start 100 and length 900.
    part.NoiseStart = Plan.RawLength / 10;
    part.NoiseLength = Plan.RawLength - Plan.RawLength / 10;
    int guard = 0;
    while (!Error && Run.CycleState != 1 && ++guard < 1000) CycleStep(&set, &part);
    // A zero ceiling returns 0 rather than dividing.
    if (Error || part.Ceiling == 0) return 0;
    return double(part.Zero) / double(part.Ceiling);
}
