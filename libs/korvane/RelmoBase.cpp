#include "libs/korvane/RelmoBase.h"

#include <cmath>
#include <cstdio>

#include "host/abi/MeasParams.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "model/Saturate.h"

std::atomic<int> TRelmoBase::ZeroCounter{10};

int BitLen(uint64_t x) {
    int n = 0;
    while (x) {
        ++n;
        x >>= 1;
    }
    return n;
}

TRelmoBase::TRelmoBase() {
    ModuleRevision = new TString();
    Supplier = new TString();
    ModelName = new TString();
    SerialText = new TString();
    SoftwareRevision = new TString();
    SetDefaults();
}

TRelmoBase::~TRelmoBase() {
    delete Params;
    delete Choices;
    delete Adc;
    delete Unit;
    delete Total;
    delete PartA;
    delete PartB;
    delete Parts;
    delete ModuleRevision;
    delete Supplier;
    delete ModelName;
    delete SerialText;
    delete SoftwareRevision;
}

void TRelmoBase::SetDefaults() {
    Mode = 2;
    StepState = 1;
    StopRequest = 0;
    for (int& m : ModeRecord) m = 0;
    *ModuleRevision = "";
    lsT = 6;
    CmdOver = 0;
    Vf = 0;
    TS = 0;
    OffsetOnce = 0;
    Window = TAcqWindow{};
    Overlap = 0;
    *Supplier = "QZV";
    *ModelName = "KV-7-3 ";
    *SerialText = "?";
    *SoftwareRevision = "v1.1";
    RingLength = 15360;
    RingStart = 1024;
    EA = 0;
    RingOrigin = 0;
    NumOvl = 2;
    CycleState = 1;
    DacState = TDacState{};
    DacSlope = 0;
    LastGainCode = 0;
    RingSize = 0x3F00;
    SweepUnit = 64;
    RefreshUnit = 64;
    StartDelay = 140.0;
    Pass = 0;
    delete Choices;
    Choices = new TArrayParameters(500, "");
    delete Adc;
    Adc = new TADC(500);
}

// ---- attaching (the older generation)

int TRelmoBase::AttachDevice(TQZVDevInfo* info, TPort* link) {
    if (TDeviceDSP::AttachDevice(info, link)) return Error;
    if (!IdentityCheck()) return Error;
    char text[16];
    std::snprintf(text, sizeof text, "%03d", int(Info.Serial));
    *SerialText = text;
    if (ConnectDevice(1)) return Error;
    ModuleByCode(InfoAfterLoad ? InfoAfterLoad : 128);
    return Error;
}

int TRelmoBase::ReadIdentity() {
    ConnectDevice(0);
    if (IdentityCheck() && !Error) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d", int(Info.Serial));
        *SerialText = text;
    }
    ConnectDevice(1);
    ModuleByCode(InfoAfterLoad ? InfoAfterLoad : 128);
    return Error;
}

bool TRelmoBase::IdentityCheck() {
    if (!Legacy) return true;
    if (Error || !Link) return false;
    int word = 0;
    if (!ReadAt("PM", 426, &word)) return false;
    Link->WriteByte(0xB0);
    if (!Link->Read(IdentityBytes, 8)) return false;
    return ((word >> 8) & 0xFF) == IdentityBytes[7];
}

void TRelmoBase::ModuleByCode(int c) {
    delete Unit;
    Unit = nullptr;
    const int k = 3 - c / 64;
    if (c % 2) {
        static const char* const names[] = {"SM-1.31", "MM-1.31", "MM-0.85", "SM-1.55"};
        static const double waves[] = {1310, 1310, 850, 1550};
        if (k >= 0 && k <= 3) Unit = new TUnitOTDR(names[k], waves[k]);
    } else if (k == 1) {
        Unit = new TUnitOTDR("SMD/1.31/1.55", 1310, 1550);
    } else if (k == 2) {
        Unit = new TUnitOTDR("MMD/0.85/1.31", 850, 1310);
    }
}

int TRelmoBase::SetupModule() {
    if (Error || !Link) return 0;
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
    Link->WriteByte((b & 0x33) | (4 << cur));
    return 1;
}

// ---- service codes

bool TRelmoBase::CommonService(int code, int* value, void* data, int* result) {
    *result = 0;
    switch (code) {
    case 1:
    case 2:
    case 3:
        if (!data) return true;
        if (code == 1) *static_cast<TString**>(data) = ModelName;
        if (code == 2) *static_cast<TString**>(data) = SerialText;
        if (code == 3) *static_cast<TUnitOTDR**>(data) = Unit;
        *result = 1;
        return true;
    case 5: {
        if (!value) return true;
        const int64_t planned = Params ? int64_t(Params->ScaleAVR) * Params->AVR : 0;
        *value = planned > 0 ? int(int64_t(Accumulated.load(std::memory_order_relaxed)) * 100 / planned) : 0;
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
    case 9:
        *result = 1;
        return true;
    case 15:
        if (!value || !data) return true;
        *value = AveragesForTime(*static_cast<const TParametersMF*>(data), *value);
        *result = 1;
        return true;
    case 18:
        if (!value) return true;
        // Set from the window while a step may read it.
        std::atomic_ref<int>(OffsetOnce).store(*value, std::memory_order_relaxed);
        *result = 1;
        return true;
    default:
        return false;
    }
}

int TRelmoBase::Service(int code, int* value, void* data) {
    int result = 0;
    if (CommonService(code, value, data, &result)) return result;
    if (code == 4 && value) {
        *value = IdentityBytes[7];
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
    set.ScaleAVR = uint16_t(SweepUnit > 0 && SweepUnit < 65536 ? SweepUnit : 1);
    set.AVR = 1;
    set.NumLaser = 0;
    TLinCode part;
    CycleState = 1;
    CycleStep(&set, &part);
    part.Front.Count = part.Main.Count = part.Back.Count = 0;
    part.NoiseStart = RawLength / 10;
    part.NoiseLength = RawLength - RawLength / 10;
    int guard = 0;
    while (!Error && CycleState != 1 && ++guard < 1000) CycleStep(&set, &part);
    if (Error || part.Ceiling == 0) return 0;
    return double(part.Zero) / double(part.Ceiling);
}
