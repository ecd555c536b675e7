/*
 * Implements the QZVParams block: copying, flag and level accessors, array resizing, the
 * averaging-step encoding, the conversions between dB levels and the raw data's linear scale, and
 * reading and writing a body whose fields grow with the revision. Read parses into a copy of the
 * block and takes it over only when the whole body was read. Write first makes each count follow
 * its array. GetAveragingResult sums the signed byte deltas of the averaging steps, and
 * AppendAveragingStep extends them. The level conversions share the knee constants, the minimum
 * level taken from MAX and the negative scale taken from flag bit 12.
 */
#include "model/SorQZVParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/SorGuard.h"

namespace {

// Slope of the linear part of the level scale: 5 log10(2) / 2, where it meets the logarithm
// at 2, and its inverse.
constexpr double kKneeSlope = 0.7525749891599530;
// Example: LinearToDb(2) gives 2 x 0.7526 = 1.505 on the linear side and 5 log10(2) = 1.505 on the
// logarithmic side. LevelToLinear leaves its linear part at the same point, |c| = 2.
constexpr double kKneeInverse = 1.328771237954945;

// Negative counts become 0 and counts above max become max.
int ClipCount(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }

// Replaces an array by n fresh entries (n clipped to the range of its count field) and stores
// the count.
template <class V, class C> void ResetArray(V& array, C& count, int n) {
    // Example: SetTGI(-3) leaves GI empty with TGI 0, and SetTGI(40000) makes 32767 records.
    n = ClipCount(n, std::numeric_limits<C>::max());
    // Value-initialised entries take the member initialisers, so mode records start with SER 1,
    // SUMC 1 and TAKT 2.
    array.assign(size_t(n), typename V::value_type{});
    count = C(n);
}

// Count of an array as written into its field (clipped to the field's range).
template <class V> int WrittenCount(const V& v, int max) { return int(std::min<size_t>(v.size(), size_t(max))); }

// Record sizes in the file: the first mode record of a revision 200 block lacks NPMM and AVMM.
constexpr uint64_t kModeRecordBytes = 20;
// 20 = 4 + 4 for NPMM and AVMM, 10 for the five shorts and 2 for the SUMC/TAKT word. Without NPMM
// and AVMM this leaves 12.
constexpr uint64_t kShortModeRecordBytes = 12;

} // namespace

// MM starts with one default record, so it agrees with TMM's initial value of 1.
TSorBlockQZVParameters::TSorBlockQZVParameters() : MM(1), COMM(" "), TYP("RL") {
    revision = kSorSupportedRevision;
    id = "QZVParams";
}

// Counts and arrays are copied as they stand, even when they disagree. Only SyncCounts reconciles
// them.
void TSorBlockQZVParameters::Assign(const TSorBlockQZVParameters& o) {
    if (this == &o) return;
    revision = o.revision;
    Flags = o.Flags;
    dOwt0 = o.dOwt0;
    dOwt1 = o.dOwt1;
    ATP0 = o.ATP0;
    TGI = o.TGI;
    GI = o.GI;
    TQX = o.TQX;
    QXEvents = o.QXEvents;
    QXFL = o.QXFL;
    TMM = o.TMM;
    MM = o.MM;
    MAX = o.MAX;
    ZERO = o.ZERO;
    TMC = o.TMC;
    MC = o.MC;
    NT = o.NT;
    CT = o.CT;
    BT = o.BT;
    SNL = o.SNL;
    NASF = o.NASF;
    NLSF = o.NLSF;
    TNL = o.TNL;
    NAVRSNR = o.NAVRSNR;
    LFPO = o.LFPO;
    TEMP = o.TEMP;
    COMM = o.COMM;
    TNWL = o.TNWL;
    Names = o.Names;
    WideNames = o.WideNames;
    FLevel = o.FLevel;
    TYP = o.TYP;
}

void TSorBlockQZVParameters::SetFlagBit(int bit, bool on) {
    // Bits 0 to 15 are meaningful; 1u << 15 = 0x8000 still fits the 16-bit mask.
    uint16_t mask = uint16_t(1u << bit);
    uint16_t f = uint16_t(Flags);
    Flags = int16_t(on ? (f | mask) : (f & ~mask));
}

void TSorBlockQZVParameters::SetFLevel(double level, int flag) {
    // Example: level 1.25 gives 12.5 + 0.5 = 13.
    FLevel = SaturateCast<int16_t>(static_cast<long double>(level) * 10 + 0.5L);
    SetFlagBit(4, flag != 0);
    // Example: level 1.2 gives class 1, so bits 5-6 become 01 (0x20). Any previous class is
    // cleared first.
    int cls = level >= 1.5 ? 2 : level >= 0.9 ? 1 : 0;
    Flags = int16_t((uint16_t(Flags) & ~0x0060u) | unsigned(cls << 5));
}

double TSorBlockQZVParameters::GetFLevel() const {
    // Example: with FLevel 0 and bits 5-6 equal to 2, the result is 3.0.
    if (FLevel != 0) return FLevel * 0.1;
    return ((uint16_t(Flags) >> 5) & 3) + 1;
}

void TSorBlockQZVParameters::SetMinLevel(double level) {
    // Example: level -30.5 stores MAX 30500, and GetMinLevel then returns -30.5.
    MAX = SaturateCast<uint16_t>(-static_cast<long double>(level) * 1000);
}

void TSorBlockQZVParameters::SetAttenuationThreshold(double v) {
    // Example: 0.35 dB/km gives 350.5, stored as 350.
    CT = SaturateCast<uint16_t>(static_cast<long double>(v) * 1000 + 0.5L);
}

double TSorBlockQZVParameters::GetMC(int i) const {
    // Both TMC and MC's length are checked, because a caller may change either one before
    // SyncCounts reconciles them.
    if (i < 0 || i >= TMC || size_t(i) >= MC.size()) return 0;
    return MC[size_t(i)] * 0.0001;
}

void TSorBlockQZVParameters::SetMC(double x, int i) {
    if (i < 0 || i >= TMC || size_t(i) >= MC.size()) return;
    MC[size_t(i)] = SaturateCast<int16_t>(static_cast<long double>(x) * 10000);
}

void TSorBlockQZVParameters::SetTGI(int n) { ResetArray(GI, TGI, n); }
void TSorBlockQZVParameters::SetTQX(int n) { ResetArray(QXEvents, TQX, n); }
void TSorBlockQZVParameters::SetTMM(int n) { ResetArray(MM, TMM, n); }
void TSorBlockQZVParameters::SetTMC(int n) { ResetArray(MC, TMC, n); }
void TSorBlockQZVParameters::SetTNL(int n) { ResetArray(NAVRSNR, TNL, n); }

// Both name arrays are resized together, so index i names the same file in each.
void TSorBlockQZVParameters::SetTNWL(int n) {
    n = ClipCount(n, std::numeric_limits<uint16_t>::max());
    Names.assign(size_t(n), TString());
    WideNames.assign(size_t(n), TwString());
    TNWL = uint16_t(n);
}

void TSorBlockQZVParameters::GetAveragingResult(int16_t n, uint16_t* noise, int32_t* averages) const {
    // n is reinterpreted as unsigned. Example: n = -1 becomes 65535, so it covers every step up to
    // TNL and the array's length.
    size_t steps = std::min<size_t>({size_t(uint16_t(n)), size_t(TNL), NAVRSNR.size()});
    int16_t s = 0; // the noise sum is kept in 16 bits
    int64_t a = 0;
    for (size_t i = 0; i < steps; ++i) {
        // The sum wraps at 16 bits rather than saturating.
        s = int16_t(s + NAVRSNR[i].SNR);
        a += NAVRSNR[i].NAVR;
    }
    // Example: SNR steps 2 and -1 with NLSF 50 and SNL 1000 give 1 x 50 + 1000 = 1050, which is
    // 1.05 dB.
    if (noise) *noise = uint16_t(s * int(NLSF) + SNL);
    if (averages) *averages = SaturateCast<int32_t>(static_cast<long double>(a) * NASF);
}

double TSorBlockQZVParameters::GetNoiseLevel() const {
    uint16_t noise = 0;
    // A TNL above 32767 becomes negative here, but GetAveragingResult reads it back as unsigned,
    // so every step still counts.
    GetAveragingResult(int16_t(TNL), &noise, nullptr);
    return noise * 0.001;
}

double TSorBlockQZVParameters::GetNoiseFloor() const { return 2.4 - GetNoiseLevel(); }

// Worked example: with a current result of 1000 noise and 0 averages, NLSF 50 and NASF 1, a target
// of 16000 and 200 averages gives d = 300 and f = 200. Then e = 2 and g = 1, so two full steps
// (127:127 and 0:127) are added, followed by a last step of 73:46. The SNR deltas sum to 300 and
// the NAVR deltas to 200. Changes are reached only to a multiple of NLSF or NASF, truncated toward
// zero.
bool TSorBlockQZVParameters::AppendAveragingStep(uint16_t noise, int32_t averages) {
    uint16_t n0 = 0;
    int32_t a0 = 0;
    GetAveragingResult(int16_t(TNL), &n0, &a0);
    // A scale factor of 0 cannot express a change; that part of the step stays 0.
    int64_t d = NLSF ? (int64_t(noise) - n0) / NLSF : 0;
    int64_t f = NASF ? (int64_t(averages) - a0) / NASF : 0;
    // Falling noise uses -128 steps. Example: d = -300 gives two steps of -128 and a last step of
    // -300 % -128 = -44.
    int64_t e = d >= 127 ? d / 127 : d <= -128 ? d / -128 : 0;
    int64_t g = f / 127;
    int64_t full = std::max(e, g);
    size_t old = std::min<size_t>(TNL, NAVRSNR.size());
    // The check runs before anything changes, so a false return leaves NAVRSNR and TNL as they
    // were.
    if (int64_t(old) + full + 1 > UINT16_MAX) return false;
    // Steps stored beyond TNL are dropped, and the new steps continue from the counted ones.
    std::vector<TQZVAveragingStep> steps(NAVRSNR.begin(), NAVRSNR.begin() + std::ptrdiff_t(old));
    for (int64_t k = 0; k < full; ++k) {
        TQZVAveragingStep p;
        p.NAVR = int8_t(k < g ? 127 : 0);
        p.SNR = int8_t(k < e ? (d > 0 ? 127 : -128) : 0);
        steps.push_back(p);
    }
    TQZVAveragingStep last;
    last.NAVR = int8_t(f % 127);
    last.SNR = int8_t(d > 0 ? d % 127 : d % -128);
    steps.push_back(last);
    NAVRSNR = std::move(steps);
    TNL = uint16_t(NAVRSNR.size());
    return true;
}

// Example: v = 10 gives 5, v = -10 gives -5, and v = 1 gives 0.7526, each multiplied by factor.
double TSorBlockQZVParameters::LinearToDb(double v, double factor) const {
    double b;
    if (std::fabs(v) <= 2)
        b = v * kKneeSlope;
    else
        b = v >= 0 ? 5 * std::log10(v) : -5 * std::log10(-v);
    return b * factor;
}

// Example with m = -30 dB: level -20 gives a = 10, so c = 13.3 and the result is 10^2 = 100. Level
// -29 gives 1.329. With k = 2, level -31 gives a = -2 and therefore -10^0.4 = -2.512.
double TSorBlockQZVParameters::LevelToLinear(double level, int noScale) const {
    double a = level - GetMinLevel();
    if (a < 0 && noScale == 0) a *= GetNegativeScale();
    double c = a * kKneeInverse;
    if (std::fabs(c) > 2) return a >= 0 ? std::pow(10.0, a * 0.2) : -std::pow(10.0, -a * 0.2);
    return c;
}

double TSorBlockQZVParameters::LinearToLevel(double v) const {
    double b = LinearToDb(v, 1);
    double m = GetMinLevel();
    // Undoes LevelToLinear's stretch. Example: -2.512 gives b = -2, and with m = -30 and k = 2 the
    // level is -31.
    double d = b >= 0 ? m + b : m + b / GetNegativeScale();
    // Example: with m = -10, v = 1000 gives b = 15 and d = 5, which is clipped to 0.
    return d > 0 ? 0 : d;
}

double TSorBlockQZVParameters::NormalizeLevel(double level) const {
    double z = GetZeroOffset();
    // The divisor is the linear value of 0 dB. Example: with m = -30 it is 10^6, so level -20 maps
    // to z + (1 - z) x 0.0001. With MAX 0, m is 0 dB, so 0 dB maps to z.
    return z + (1 - z) * LevelToLinear(level, 0) / std::pow(10.0, -0.2 * GetMinLevel());
}

void TSorBlockQZVParameters::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    // The body is read into a copy, so that fields absent at this revision keep their values
    // and a block that cannot be read whole (an impossible count, the end of the data) leaves
    // this one as it was.
    TSorBlockQZVParameters fresh;
    fresh.Assign(*this);
    // fresh carries the revision this block holds after ReadHeader, and ReadBody uses it to choose
    // fields.
    if (fresh.ReadBody(f) && f->status == sfOk) Assign(fresh);
}

bool TSorBlockQZVParameters::ReadBody(TSorFile* f) {
    const uint16_t r = revision;
    auto ok = [f] { return f->status == sfOk; };
    auto fits = [f](int64_t count, uint64_t bytes, const char* field) {
        return CountFits(f, count, bytes, btQZVParameters, field);
    };

    f->ReadShort(&Flags);
    // The time offsets and ATP0 exist only above revision 200, and LFPO only above 201. Absent
    // fields keep the values copied in by Read.
    if (r > 200) {
        f->ReadShort(&dOwt0);
        f->ReadShort(&dOwt1);
        f->ReadWord(&ATP0);
    }
    if (r > 201) f->ReadWord(&LFPO);

    int16_t ngi = 0;
    f->ReadShort(&ngi);
    if (!ok()) return false;
    // Each GI record takes 8 bytes, two longs.
    if (!fits(ngi, 8, "TGI")) return false;
    SetTGI(ngi);
    for (auto& slot : GI) {
        TQZVGIRecord rec;
        f->ReadLong(&rec.GIU);
        f->ReadLong(&rec.NPGI);
        slot = rec;
    }

    uint16_t nmm = 0;
    f->ReadWord(&nmm);
    if (!ok()) return false;
    // At revision 200 and below the short size is passed for every record, since the first record
    // is the smallest one.
    if (!fits(nmm, r <= 200 ? kShortModeRecordBytes : kModeRecordBytes, "TMM")) return false;
    SetTMM(nmm);
    for (size_t i = 0; i < MM.size(); ++i) {
        TQZVModeRecord rec;
        // The first record of an old block keeps NPMM and AVMM at 0.
        if (!(r <= 200 && i == 0)) {
            f->ReadLong(&rec.NPMM);
            f->ReadLong(&rec.AVMM);
        }
        f->ReadShort(&rec.PWU);
        f->ReadShort(&rec.BWU1);
        f->ReadShort(&rec.BWU2);
        f->ReadShort(&rec.GU);
        f->ReadShort(&rec.SER);
        uint16_t pair = 0;
        f->ReadWord(&pair); // low byte SUMC, high byte TAKT
        rec.SUMC = int8_t(pair & 0xFF);
        rec.TAKT = int8_t(pair >> 8);
        MM[i] = rec;
    }

    f->ReadWord(&MAX);
    f->ReadWord(&ZERO);
    int16_t nmc = 0;
    f->ReadShort(&nmc);
    if (!ok()) return false;
    if (!fits(nmc, 2, "TMC")) return false;
    SetTMC(nmc);
    for (auto& w : MC) {
        int16_t v = 0;
        f->ReadShort(&v);
        w = v;
    }

    f->ReadWord(&NT);
    f->ReadWord(&CT);
    f->ReadWord(&BT);
    uint16_t nnl = 0;
    f->ReadWord(&nnl);
    f->ReadWord(&SNL);
    f->ReadWord(&NASF);
    f->ReadWord(&NLSF);
    if (!ok()) return false;
    // The check comes after SNL, NASF and NLSF, because those three are stored between the count
    // and the steps.
    if (!fits(nnl, 2, "TNL")) return false;
    SetTNL(nnl);
    for (auto& step : NAVRSNR) {
        uint16_t pair = 0;
        f->ReadWord(&pair); // low byte NAVR, high byte SNR
        TQZVAveragingStep s;
        s.NAVR = int8_t(pair & 0xFF);
        s.SNR = int8_t(pair >> 8);
        step = s;
    }
    f->ReadString(COMM);
    // The body grows with the revision: QXFL and the events from 203, TEMP from 204, names from
    // 205, FLevel from 206 and TYP from 208. A shorter body ends successfully.
    if (r <= 202) return true;

    int16_t nqx = 0;
    f->ReadShort(&QXFL);
    f->ReadShort(&nqx);
    if (!ok()) return false;
    if (!fits(nqx, 4, "TQX")) return false;
    SetTQX(nqx);
    for (auto& slot : QXEvents) {
        TQZVQXEvent ev;
        f->ReadShort(&ev.TypeEvent);
        f->ReadShort(&ev.PosInPoint);
        slot = ev;
    }
    if (r <= 203) return true;
    f->ReadWord(&TEMP);
    if (r <= 204) return true;

    uint16_t nwl = 0;
    f->ReadWord(&nwl);
    if (!ok()) return false;
    const bool wide = r >= 207;
    // Names take at least 2 bytes each in the UTF-16 form used from 207 on, and 1 byte before
    // that.
    if (!fits(nwl, wide ? 2 : 1, "TNWL")) return false;
    SetTNWL(nwl);
    for (size_t i = 0; i < Names.size(); ++i) {
        if (wide) {
            TwString w;
            f->ReadWideString(w);
            WideNames[i] = w;
            // Both forms are filled whichever one the file holds, so either array can be used
            // after a read.
            Names[i] = WideToNarrow(w);
        } else {
            TString n;
            f->ReadString(n);
            Names[i] = n;
            WideNames[i] = NarrowToWide(n);
        }
    }
    if (r <= 205) return true;
    f->ReadShort(&FLevel);
    if (r >= 208) f->ReadString(TYP);
    return true;
}

void TSorBlockQZVParameters::SyncCounts() {
    TGI = int16_t(WrittenCount(GI, INT16_MAX));
    TQX = int16_t(WrittenCount(QXEvents, INT16_MAX));
    TMM = uint16_t(WrittenCount(MM, UINT16_MAX));
    TMC = int16_t(WrittenCount(MC, INT16_MAX));
    TNL = uint16_t(WrittenCount(NAVRSNR, UINT16_MAX));
    // Both name arrays hold the same files: the shorter one grows to the longer one.
    size_t names = std::max(Names.size(), WideNames.size());
    // The name count is a 16-bit field, so names beyond 65535 are dropped from both arrays.
    if (names > UINT16_MAX) names = UINT16_MAX;
    Names.resize(names);
    WideNames.resize(names);
    TNWL = uint16_t(names);
}

// The field order and the revision gates mirror ReadBody, so a block written at some revision
// reads back at that revision.
void TSorBlockQZVParameters::Write(TSorFile* f) {
    const uint16_t r = revision;
    // The arrays are what gets written; each count follows its array should a caller have
    // let them part.
    SyncCounts();
    if (r >= 200) f->WriteString(id);
    f->WriteShort(&Flags);
    if (r > 200) {
        f->WriteShort(&dOwt0);
        f->WriteShort(&dOwt1);
        f->WriteWord(&ATP0);
    }
    if (r > 201) f->WriteWord(&LFPO);

    f->WriteShort(&TGI);
    for (int i = 0; i < TGI; ++i) {
        f->WriteLong(&GI[size_t(i)].GIU);
        f->WriteLong(&GI[size_t(i)].NPGI);
    }
    f->WriteWord(&TMM);
    for (size_t i = 0; i < TMM; ++i) {
        TQZVModeRecord& rec = MM[i];
        // Revision 200 and below omits NPMM and AVMM from the first record only, as ReadBody
        // expects.
        if (!(r <= 200 && i == 0)) {
            f->WriteLong(&rec.NPMM);
            f->WriteLong(&rec.AVMM);
        }
        f->WriteShort(&rec.PWU);
        f->WriteShort(&rec.BWU1);
        f->WriteShort(&rec.BWU2);
        f->WriteShort(&rec.GU);
        f->WriteShort(&rec.SER);
        // Packs SUMC into the low byte and TAKT into the high byte, the reverse of the read.
        uint16_t pair = uint16_t(uint8_t(rec.SUMC) | (uint8_t(rec.TAKT) << 8));
        f->WriteWord(&pair);
    }
    f->WriteWord(&MAX);
    f->WriteWord(&ZERO);
    f->WriteShort(&TMC);
    for (int i = 0; i < TMC; ++i) f->WriteShort(&MC[size_t(i)]);
    f->WriteWord(&NT);
    f->WriteWord(&CT);
    f->WriteWord(&BT);
    f->WriteWord(&TNL);
    f->WriteWord(&SNL);
    f->WriteWord(&NASF);
    f->WriteWord(&NLSF);
    for (size_t i = 0; i < TNL; ++i) {
        uint16_t pair = uint16_t(uint8_t(NAVRSNR[i].NAVR) | (uint8_t(NAVRSNR[i].SNR) << 8));
        f->WriteWord(&pair);
    }
    f->WriteString(COMM);
    if (r <= 202) return;

    f->WriteShort(&QXFL);
    f->WriteShort(&TQX);
    for (int i = 0; i < TQX; ++i) {
        f->WriteShort(&QXEvents[size_t(i)].TypeEvent);
        f->WriteShort(&QXEvents[size_t(i)].PosInPoint);
    }
    if (r <= 203) return;
    f->WriteWord(&TEMP);
    if (r <= 204) return;

    f->WriteWord(&TNWL);
    if (r >= 207) {
        // Names set only in their 8-bit form are converted before they are written.
        if (TNWL > 0 && WideNames[0].Length() == 0 && Names[0].Length() != 0)
            for (size_t i = 0; i < TNWL; ++i) WideNames[i] = NarrowToWide(Names[i]);
        for (size_t i = 0; i < TNWL; ++i) f->WriteWideString(WideNames[i]);
    } else {
        // Only the first name decides whether conversion happens, here and in the wide branch
        // above.
        if (TNWL > 0 && Names[0].Length() == 0 && WideNames[0].Length() != 0)
            for (size_t i = 0; i < TNWL; ++i) Names[i] = WideToNarrow(WideNames[i]);
        for (size_t i = 0; i < TNWL; ++i) f->WriteString(Names[i]);
    }
    if (r <= 205) return;
    f->WriteShort(&FLevel);
    if (r >= 208) f->WriteString(TYP);
}

// Prints every field and array whatever the revision, including fields that the block's revision
// would not write.
void TSorBlockQZVParameters::Dump(FILE* out) {
    DumpBanner(out, "QZVParameters");
    std::fprintf(out, "BID  = '%s'\n", id.c_str());
    std::fprintf(out, "Fast:Time  = %d:%d\n", IsFast(), IsTime());
    std::fprintf(out, "dOwt0 = %hd\n", dOwt0);
    std::fprintf(out, "dOwt1 = %hd\n", dOwt1);
    // Example: ATP0 50 prints as 10.0 ns.
    std::fprintf(out, "ATP0(nS) = %.1f\n", ATP0 * 0.2);

    std::fputs(kDumpBlockLine, out);
    std::fprintf(out, "TGI  = %hd\n", TGI);
    std::fputs("GIU  = ", out);
    for (const auto& g : GI) std::fprintf(out, "%ld, ", long(g.GIU));
    std::fputs("NPGI  = ", out);
    for (const auto& g : GI) std::fprintf(out, "%ld, ", long(g.NPGI));
    std::fprintf(out, "\n%s", kDumpBlockLine);

    std::fprintf(out, "TMM  = %d\n", int(TMM));
    std::fputs("NPMM  = ", out);
    for (const auto& m : MM) std::fprintf(out, "%ld, ", long(m.NPMM));
    std::fputs("\nAVMM  = ", out);
    for (const auto& m : MM) std::fprintf(out, "%ld, ", long(m.AVMM));
    const struct {
        const char* label;
        int16_t TQZVModeRecord::*field;
    } shorts[] = {{"\nPWU  = ", &TQZVModeRecord::PWU},
                  {"\nBWU1  = ", &TQZVModeRecord::BWU1},
                  {"\nBWU2  = ", &TQZVModeRecord::BWU2},
                  {"\nGU    = ", &TQZVModeRecord::GU},
                  {"\nSER   = ", &TQZVModeRecord::SER}};
    for (const auto& s : shorts) {
        std::fputs(s.label, out);
        for (const auto& m : MM) std::fprintf(out, "%hd, ", m.*s.field);
    }
    std::fputs("\nSUMC  = ", out);
    for (const auto& m : MM) std::fprintf(out, "%d, ", int(m.SUMC));
    std::fputs("\nTAKT  = ", out);
    for (const auto& m : MM) std::fprintf(out, "%d, ", int(m.TAKT));
    std::fprintf(out, "\n%s", kDumpBlockLine);

    // Unsigned 16-bit fields printed with "%hd" appear as signed values.
    std::fprintf(out, "MAX  = %ld\n", long(MAX));
    std::fprintf(out, "ZERO  = %hd\n", int16_t(ZERO));
    std::fprintf(out, "TMC  = %hd\n", TMC);
    std::fputs("MC  = ", out);
    for (int16_t w : MC) std::fprintf(out, "%hd, ", w);
    std::fprintf(out, "\n%s", kDumpBlockLine);

    std::fprintf(out, "NT  = %hd\n", int16_t(NT));
    std::fprintf(out, "CT  = %hd\n", int16_t(CT));
    std::fprintf(out, "BT  = %hd\n", int16_t(BT));
    std::fputs(kDumpBlockLine, out);

    std::fprintf(out, "TNL  = %hd\n", int16_t(TNL));
    std::fprintf(out, "SNL  = %hd\n", int16_t(SNL));
    std::fprintf(out, "NASF = %hd\n", int16_t(NASF));
    std::fprintf(out, "NLSF = %hd\n", int16_t(NLSF));
    std::fputs("NAVR:SNR  = ", out);
    for (const auto& s : NAVRSNR) std::fprintf(out, "%d:%d, ", int(s.NAVR), int(s.SNR));
    std::fprintf(out, "LFPO = %hd\n", int16_t(LFPO));
    std::fprintf(out, "\nCOMM = '%s'\n", COMM.c_str());
    std::fputs(kDumpBlockLine, out);

    std::fprintf(out, "QXFL = %d\n", int(QXFL));
    std::fprintf(out, "TQX  = %d\n", int(TQX));
    std::fputs("TypeEvent:PosInPoint  = ", out);
    for (const auto& q : QXEvents) {
        std::fprintf(out, "%d:", int(q.TypeEvent));
        std::fprintf(out, "%d, ", int(q.PosInPoint));
    }
    std::fprintf(out, "\n%s", kDumpBlockLine);

    std::fprintf(out, "TNWL  = %d\n", int(TNWL));
    for (const auto& n : Names) std::fprintf(out, "%s:\n", n.c_str());
    // The dump is code page 1251 text like every other text of it.
    for (const auto& w : WideNames) std::fprintf(out, "%s:\n", WideToNarrow(w).c_str());

    std::fprintf(out, "TEMP(C) = %d\n", int(TEMP));
    std::fprintf(out, "TYP = %s\n", TYP.c_str());
    std::fprintf(out, "FLevel*10 = %d\n", int(FLevel));
}
