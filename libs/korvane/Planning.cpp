// The acquisition plan: which raw samples a sweep keeps, how they fit the instrument's trace
// ring, how many sweeps one hardware start adds, the segment table of the newer generation,
// the time of a raw point, and the duration estimates.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/abi/MeasParams.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/ParamFile.h"
#include "libs/korvane/RelmoPlus.h"
#include "model/Saturate.h"

namespace {

// Every switch but crcMode, which the device sets through its counter.
void CopyModes(const TMeasModes& m, int* to) {
    const int v[kModeCount] = {m.vA,       m.vZ,        m.vG,        m.vM,      m.vP,      m.vA2,
                               m.lowPower, m.lowG,      m.lowM,      m.crcMode, m.sseMode, m.clcOffs,
                               m.twoK,     m.SW_Filter, m.HW_Filter, m.hPoints, m.ModeZ,   m.K2};
    for (int i = 0; i < kModeCount; ++i)
        if (i != mcrcMode) to[i] = v[i];
}

// Rounded toward 0 to a multiple of 4.
int Down4(int v) { return v / 4 * 4; }

} // namespace

// Gives word i of the table as sent: 0 is Mask, 1 is Count, 2 to 31 are the six fields of rows 0
// to 4 in turn (word 8 is row 1's SegCode), and 32 to 42 carry the run parameters kept in rows 5
// and 6. Word 37 and any index outside 0..43 give 0.
uint16_t TSegmentTable::Word(int i, int modeZ) const {
    if (i == 0) return Mask;
    if (i == 1) return Count;
    if (i >= 2 && i < 32) {
        const TSegmentRow& r = Rows[(i - 2) / 6];
        const uint16_t w[6] = {r.SegCode, r.SegRingPos, r.SegGain, r.SegBase, r.SegPoints, r.SegPerPhase};
        return w[(i - 2) % 6];
    }
    const TSegmentRow& r5 = Rows[5];
    const TSegmentRow& r6 = Rows[6];
    switch (i) {
    case 32: return r5.SegCode;     // points per period
    case 33: return r5.SegRingPos;  // PulseSamples
    case 34: return r5.SegGain;     // SweepsPerStart
    case 35: return r5.SegBase;     // StartSkip / 4
    case 36: return r5.SegPoints;   // vA | vA2
    case 38: return r6.SegRingPos;  // Gap / 4
    case 39: return r6.SegGain;     // Overlap
    case 40: return r6.SegBase;     // Tail / 2
    case 41: return r5.SegPerPhase; // Mask
    case 42: return uint16_t(modeZ);
    case 43: return uint16_t(-int32_t(uint32_t(r6.SegPoints) << 16 | r6.SegPerPhase));
    default: return 0;
    }
}

// ---- time of points

double TRelmoBase::GetStartDelay() {
    // The delay from the start to raw point 0: the plan's delay plus Takt rounded down to a
    // multiple of 4 and the pulse samples, in time steps, less the ADC delay and the laser's dT.
    // Takt 6 counts as 4.
    const double x = TimeStep();
    const TLaserRecord* laser = Unit ? Unit->Laser(Unit->CurLaser) : nullptr;
    return Plan.StartDelay + x * (AcqRecord.Takt / 4 * 4 + Plan.PulseSamples) - Adc->AdcDelay(x) -
           (laser ? laser->dT : 0);
}

// Counts from one point spacing, Takt / Serial time steps, plus c steps, less Dly. For Serial 1
// and Takt 6, c is 1; for Serial 2 and Takt 6, c is 3 and the spacing 3 steps.
double TRelmoPlus::GetStartDelay() {
    const double x = TimeStep();
    const int takt = AcqRecord.Takt;
    const int serial = std::max<int>(AcqRecord.Serial, 1);
    int c = 0;
    if (serial == 1)
        c = (takt - 2) / 2 - 1;
    else if (takt > 2)
        c = takt / 2;
    const TLaserRecord* laser = Unit ? Unit->Laser(Unit->CurLaser) : nullptr;
    const double spacing = x * takt / serial;
    return spacing + Plan.StartDelay + c * x - Adc->AdcDelay(x) - (laser ? laser->dT : 0) - Dly;
}

// Turns a time into a time index, one per Takt time steps after StartSkip. With k above 0, indices
// from k on lie past the gap: a time inside the gap gives k. For k 0, Takt 2, StartSkip 8 and a
// time 20 steps after the delay, the index is (20 − 8) / 2 = 6.
int TRelmoBase::PointOfTime(double t, int k) {
    const double x = TimeStep();
    const double takt = AcqRecord.Takt > 0 ? AcqRecord.Takt : 1;
    const double start = GetStartDelay();
    if (k > 0) {
        const double d = start + (k * takt + Plan.Window.StartSkip) * x;
        if (t >= d) {
            if (t < d + x * Plan.Window.Gap) return k;
            return SaturateCast<int>(((t - d) / x - Plan.Window.Gap) / takt + k);
        }
    }
    return SaturateCast<int>(((t - start) / x - Plan.Window.StartSkip) / takt);
}

// Alternates the values v(j), (j + 1) × lsT × Serial / div plus 0.4: i 1 gives v(1) − v(0), and i
// 2 gives v(2) − v(1) + v(0).
int TRelmoBase::SegmentSkip(int i, int step) {
    const double div = (ModeRecord[mModeZ] ? 2.0 : 1.0) * std::max<int>(AcqRecord.Takt, 1) * std::max(step, 1);
    auto v = [&](int j) { return SaturateCast<int>((j + 1) * double(Options.lsT) * AcqRecord.Serial / div + 0.4); };
    int s = v(0);
    for (int j = 1; j <= i; ++j) s = v(j) - s;
    return s;
}

// ---- the plan

int TRelmoBase::RangeSetup(TParametersMF* set) {
    if (Error) return 0;
    if (!set || !Unit || set->Unit != Unit->ID || !CheckSet(*set, *Unit)) {
        Error = reBadSet;
        return 0;
    }
    Plan.RefreshUnit = 64;
    // The ring starts at the first even word after DspEnd and spans NumOvl pages of 8192 less that
    // start, doubled in ModeZ: NumOvl 2 and DspEnd 1001 give a start of 1002 and 15382 points.
    Ring.RingStart = Info.DspEnd + (Info.DspEnd & 1);
    if (Ring.EA == 0) Ring.EA = Ring.RingStart;
    Ring.RingLength = (Ring.NumOvl * 8192 - Ring.RingStart) * (set->Modes.ModeZ ? 2 : 1);
    if (Ring.RingStart >= 0x4000 || Ring.RingLength < 8 * set->Serial) {
        Error = reBadSet;
        return 0;
    }

    Unit->CurLaser = set->NumLaser;
    Unit->GainSwitches = int16_t(set->Modes.lowG);
    Unit->lowPower = int16_t(set->Modes.lowPower);
    Unit->lowM = int16_t(set->Modes.lowM);
    Adc->Bandwidth = uint16_t(set->Modes.HW_Filter);
    Adc->Reserved[0] = 0;
    CopyModes(set->Modes, ModeRecord);
    SetCrcCounter(set->Modes.crcMode);
    if (set->AVR < 16) ModeRecord[mvA] = 0;
    if (set->AVR < 2) ModeRecord[mvZ] = 0;

    if (const TLaserRecord* laser = Unit->Laser(Unit->CurLaser); laser && laser->Tmax < set->PulseNS)
        set->PulseNS = laser->Tmax;
    Plan.PulseSamples = PulseToSamples(set);
    if (ModeRecord[mtwoK]) SetModeByte(uint8_t(ModeRecord[mtwoK] * 3));
    SetupModule();
    AcqRecord.dL = set->Label;
    AcqRecord.Serial = set->Serial;
    AcqRecord.Takt = set->Takt;
    AcqRecord.Sum = set->Sum;

    const int serial = set->Serial;
    const int takt = set->Takt;
    // The window is zeroed first because PointOfTime counts past StartSkip and Gap, so the indices
    // below count from the start.
    Plan.Window.StartSkip = 0;
    Plan.Window.Gap = 0;
    Plan.Overlap = 0;
    // f is the index past LmaxNS, g the indices per phase the ring holds, and h starts 30 before
    // L1. When the whole range fits, the window takes the last g indices up to f; otherwise it
    // keeps h to l with an odd overlap, or none when l − h exceeds g, and a gap up to f.
    const int e = PointOfTime(0, 0);
    const int f = PointOfTime(set->LmaxNS, 0) + e + 1;
    const int g = Ring.RingLength / serial;
    int h = std::max(PointOfTime(set->L1, 0) - 30, 0);
    int l = PointOfTime(set->L2, 0) + e + 1;
    const int m = PointOfTime(0, 0);
    if (f - h < g) {
        h = std::max(f - g, 0);
        l = f;
    } else {
        Plan.Overlap = 2 * ((g - (l - h)) / 2) - 1;
        if (Plan.Overlap < 0) {
            Plan.Overlap = 0;
            l = g - m + 1;
        }
        Plan.Window.Gap = (f - l - Plan.Overlap) * takt;
    }
    const int span = l - h;
    // The span is rounded to a multiple of 4, toward zero when positive, less 1: 1003 gives 999.
    // Fewer than 3 points refuse the set.
    Plan.PointCount = (span >= 0 ? span / 4 * 4 : -((-span + 3) / 4 * 4)) - 1;
    if (Plan.PointCount < 3) {
        Error = reBadSet;
        return 0;
    }
    // StartSkip adds 4 time steps per grid phase before rounding down to 4: Takt 3, h 101 and
    // phase 1 give 307, then 304.
    Plan.Window.StartSkip = Down4(takt * h + (Traces.Parts ? 4 * Traces.Parts->Current : 0));
    Plan.Window.Gap = Down4(Plan.Window.Gap);
    Plan.RawLength = serial * Plan.PointCount;

    const double sum = set->Sum;
    // Sweeps per start are SweepUnit / Sum, at most ScaleAVR, cut so that Sum × MaxCode × sweeps
    // stays within 65520 unless Options.TS is 2: Sum 4 and MaxCode 4095 allow 4. ScaleAVR then
    // becomes whole starts, so 1000 at 64 per start becomes 960.
    int sps = std::min(SaturateCast<int>(Plan.SweepUnit / sum), int(set->ScaleAVR));
    const double maxCode = Adc->MaxCode;
    if (Options.TS != 2 && maxCode > 0 && sum > 0 && std::trunc(sum * maxCode * sps) > 65520)
        sps = SaturateCast<int>(65520 / (sum * maxCode));
    Plan.SweepsPerStart = std::max(sps, 1);
    Plan.Runs = std::max(set->ScaleAVR / Plan.SweepsPerStart, 1);
    set->ScaleAVR = SaturateCast<uint16_t>(double(Plan.Runs) * Plan.SweepsPerStart);

    Ring.RingPos = Ring.RingOrigin;
    Ring.BufferBase = Ring.RingStart;
    const int result = SendMeasSetup();
    Plan.EndIndex = takt * f + Plan.Window.Tail * 2 + 16;
    Run.Accumulated = 0;
    return result;
}

// ---- the segment table

bool TRelmoPlus::SegmentCompute() {
    const int serial = std::max<int>(AcqRecord.Serial, 1);
    int n = Plan.RawLength / serial;
    Plan.RawLength = n * serial;
    int total = Plan.Overlap * serial + Plan.RawLength;
    int cap = (0x4000 - Ring.RingStart) / serial * serial;
    int& modeZ = ModeRecord[mModeZ];
    // ModeZ 1 is dropped when the total fits in capacity plus 0x4000, ModeZ 2 when it fits in
    // capacity, and either for Serial 1. Without ModeZ, an overflowing multi-phase total gets a
    // capacity in multiples of 3 × Serial.
    if ((modeZ == 1 && total < cap + 0x4000) || serial == 1 || (modeZ == 2 && total < cap)) modeZ = 0;
    if (modeZ == 2 || total <= 8192) ModeRecord[mvA2] = 0;
    if (total >= cap && serial > 1 && modeZ == 0) cap = (0x4000 - Ring.RingStart) / (3 * serial) * 3 * serial;
    if (modeZ) {
        // ModeZ halves the total and rounds it to even: 10001 gives 5002.
        total = (total + 3) / 2 / 2 * 2;
        n = total / (serial / 2);
        Plan.RefreshUnit = 32;
    }
    const int ppp = serial / (modeZ ? 2 : 1);
    TSegmentTable& T = SegmentTable;
    T.Mask = 0;
    T.Count = 1;
    static const uint16_t codes[kSegmentRows] = {0, 4, 5, 6, 7};
    for (int r = 0; r < kSegmentRows; ++r) {
        T.Rows[r] = TSegmentRow{codes[r], 0, codes[r], 8192, uint16_t(serial), 1};
    }
    T.Rows[0].SegRingPos = uint16_t(Ring.RingOrigin);
    T.Rows[0].SegBase = uint16_t(Ring.RingStart);
    T.Rows[5] = TSegmentRow{uint16_t(ppp),
                            uint16_t(Plan.PulseSamples),
                            uint16_t(Plan.SweepsPerStart),
                            uint16_t(Plan.Window.StartSkip / 4),
                            uint16_t(ModeRecord[mvA] | ModeRecord[mvA2]),
                            uint16_t(DacState.Mask)};
    T.Rows[6].SegCode = uint16_t(ModeRecord[mvZ]);
    T.Rows[6].SegRingPos = uint16_t(Plan.Window.Gap / 4);
    T.Rows[6].SegGain = uint16_t(Plan.Overlap);
    T.Rows[6].SegBase = uint16_t(Plan.Window.Tail / 2);
    if (cap < total) {
        T.Rows[0].SegPoints = uint16_t(cap);
        T.Rows[0].SegPerPhase = uint16_t(cap / ppp);
        int rest = total - cap;
        for (int r = 1; r < kSegmentRows && rest > 0; ++r) {
            const int p = std::min(rest, 8192);
            T.Rows[r].SegPoints = uint16_t(p);
            rest -= p;
            T.Rows[r].SegPerPhase = uint16_t(p / ppp);
            T.Mask = uint16_t(T.Mask + (1 << (r - 1)));
            T.Count = uint16_t(T.Count + 1);
        }
        if (rest > 0) return false; // more than the five segments hold
    } else {
        T.Rows[0].SegPoints = uint16_t(total);
        T.Rows[0].SegPerPhase = uint16_t(n);
    }
    if (T.Count > 1 && modeZ == 0) std::swap(T.Rows[0], T.Rows[T.Count - 1]);
    return true;
}

int TRelmoPlus::UsedRows() const { return std::clamp<int>(SegmentTable.Count, 1, kSegmentRows); }

// Sends the 43 table words, 32 at AdrPrm and 11 after, each high byte first, then returns
// SegmentStatus. With K2 the running version is read around mode byte 3, and only the second read
// must succeed.
int TRelmoPlus::SegmentUpload() {
    if (Error || !Link) return 0;
    if (ModeRecord[mK2]) {
        uint8_t v = 0;
        ReadRunningVersion(&v);
        SetModeByte(3);
        if (!ReadRunningVersion(&v)) {
            Error = reNoPing;
            return 0;
        }
    }
    const int modeZ = ModeRecord[mModeZ];
    if (Protocol == 0) {
        std::vector<uint8_t> out;
        auto address = [&](int a) {
            out.push_back(0x10);
            out.push_back(uint8_t((a >> 8) & 0xFF));
            out.push_back(uint8_t(a & 0xFF));
        };
        auto word = [&](uint16_t w) {
            out.push_back(0x32);
            out.push_back(uint8_t(w >> 8));
            out.push_back(uint8_t(w & 0xFF));
        };
        address(AdrPrm);
        for (int i = 0; i < 32; ++i) word(SegmentTable.Word(i, modeZ));
        address(AdrPrm + 32);
        for (int i = 32; i < 43; ++i) word(SegmentTable.Word(i, modeZ));
        Link->Write(out.data(), int(out.size()));
    } else {
        uint8_t block[64];
        for (int i = 0; i < 32; ++i) {
            const uint16_t w = SegmentTable.Word(i, modeZ);
            block[2 * i] = uint8_t(w >> 8);
            block[2 * i + 1] = uint8_t(w & 0xFF);
        }
        TransferBlock(block, "DM", uint16_t(AdrPrm), 1, 32);
        for (int i = 32; i < 43; ++i) {
            const uint16_t w = SegmentTable.Word(i, modeZ);
            block[2 * (i - 32)] = uint8_t(w >> 8);
            block[2 * (i - 32) + 1] = uint8_t(w & 0xFF);
        }
        TransferBlock(block, "DM", uint16_t(AdrPrm + 32), 1, 11);
    }
    return SegmentStatus();
}

int TRelmoPlus::SendMeasSetup() {
    if (Error || !Link) return 0;
    if (!SegmentCompute()) {
        Error = reBadSet;
        return 0;
    }
    if (ModeRecord[mModeZ]) {
        const TSegmentTable saved = SegmentTable;
        // In ModeZ a shifted table goes first: count rows from row NumOvl − 1 on, each 8192
        // points, where count is the number of 0x4000 blocks covering half the raw length past
        // RingStart; RawLength 40000 and RingStart 1000 give 2.
        const int count = ((Plan.RawLength / 2 + Ring.RingStart - 1) >> 14) + 1;
        if (count + Ring.NumOvl - 1 > kSegmentRows || Ring.NumOvl < 1) {
            Error = reBadSet;
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            SegmentTable.Rows[i] = saved.Rows[i + Ring.NumOvl - 1];
            SegmentTable.Rows[i].SegPoints = 8192;
        }
        const int r = SegmentUpload();
        SegmentTable = saved;
        if (!r) return 0;
    }
    return SegmentUpload();
}

// ---- durations

double TRelmoBase::DurationOfSet(const TParametersMF& set) const {
    // Seconds that one set of ScaleAVR sweeps takes: 100000 ns, 1000 sweeps and Serial 2 give 0.2
    // s.
    return set.LmaxNS * 1e-9 * set.ScaleAVR * set.Serial;
}

// Sweeps for one gain pass; 0 without a module or a positive TL. With ModeZ, lowM or a laser with
// FPl it is ScaleAVR / Sum, quartered when the pass gain is small against P1 and the pulse; else
// ScaleAVR / 4. A fast set quarters again: 1024 gives 256, then 64.
int TRelmoBase::PassSweeps(const TParametersMF& set) {
    if (!Unit || Unit->TL <= 0) return 0;
    const TLaserRecord* laser = Unit->Laser(set.NumLaser);
    int c;
    if (set.Modes.ModeZ || set.Modes.lowM || (laser && laser->FPl)) {
        c = set.Sum > 0 ? SaturateCast<int>(set.ScaleAVR / set.Sum) : set.ScaleAVR;
        const double p1 = laser ? laser->P1 : 0;
        if (Passes.PassGain > 1 && 5 * std::log10(Passes.PassGain) + 2 < p1 - 5 * std::log10(set.PulseNS * 0.001))
            c /= 4;
    } else {
        c = set.ScaleAVR / 4;
    }
    if (set.MeasMode) c /= 4;
    return c;
}

// Adds transfer time to sweep time. The amount p counts 500 per refresh step, the points from L1
// to L2, and 500 per gain pass; g adds the pass sweeps, the second at a quarter. Transfer assumes
// 80 % of the link speed unless MaxBlock is −1.
double TRelmoBase::EstimateDuration(const TParametersMF& set, double sweeps) {
    if (set.ScaleAVR == 0) return 0;
    const double b = DurationOfSet(set);
    const int r = RefreshStepCount(set, -1);
    const double spacing = TimeStep() * set.Takt / std::max<int>(set.Serial, 1);
    double p = std::trunc(r * 500 + (spacing > 0 ? (set.L2 - set.L1) / spacing : 0));
    double g = b * sweeps / set.ScaleAVR;
    if (set.Modes.vG || set.Modes.vM) {
        p += 500;
        g += double(PassSweeps(set)) / set.ScaleAVR * b;
        if (set.Modes.vG && set.Modes.vM) {
            p += 500;
            g += double(PassSweeps(set)) / set.ScaleAVR * b * 0.25;
        }
    }
    const int speed = Link ? Link->GetSpeed() : 0;
    const double factor = Link && Link->MaxBlock() == -1 ? 1.0 : 0.8;
    const double transfer = speed > 0 ? p * 3 / (speed * factor * 0.1) : 0;
    const double takt = std::max<int>(set.Takt, 1);
    return transfer + g * ((ModeRecord[mvA] ? 7.0 : 5.0) / takt / std::max(Plan.SweepUnit, 1) + 1);
}

// Sets of ScaleAVR sweeps that fit in the given seconds: the rounded count at 110 % of a set's
// duration, less the estimate's overshoot in set durations. At 0.22 s per set, 10 s gives 45, and
// an estimate of 10.44 s brings it to 43.
int TRelmoBase::AveragesForTime(const TParametersMF& set, double seconds) {
    const double a = DurationOfSet(set) * 1.1;
    if (!(a > 0)) return 0;
    const double b = std::trunc(seconds / a + 0.5);
    return SaturateCast<int>(b - (EstimateDuration(set, b * set.ScaleAVR) - seconds) / a);
}
