/*
 * Holds the fixed acquisition fields of a trace, reads and writes them in one field order in which
 * the fields guarded by revision >= 200 appear only from that revision, and maps sample indexes to
 * times across the pulse-width segments held in PWU, DS and NPPW. SetTPW keeps those three arrays
 * as long as TPW. At reads them as 0 beyond their ends, so Write, Dump and the conversions never
 * index past an array. Read checks the segment count against the bytes left before it sizes the
 * arrays.
 */
#include "model/SorFxdParams.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "model/SorAxes.h"
#include "model/SorGuard.h"

namespace {

// Bytes of one pulse-width segment in the file: PWU (short), DS and NPPW (longs).
constexpr uint64_t kSegmentBytes = 10;

// Returns T(0) for an index outside the vector, which lets callers loop to TPW without checking
// the array sizes.
template <class T> T At(const std::vector<T>& v, int i) { return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : T(0); }

} // namespace

// DTS starts as the current time cut to 32 bits. SetTPW(3) zeroes three segments, and only the
// first is then given values.
TSorBlockFixedParameters::TSorBlockFixedParameters() : DTS(uint32_t(std::time(nullptr))), UD("km"), TT("ST") {
    revision = kSorSupportedRevision;
    id = "FxdParams";
    SetTPW(3);
    PWU[0] = 10;
    DS[0] = 10;
    NPPW[0] = 10;
}

// SetTPW sizes and zeroes the arrays to the source's TPW before copying, so a source array shorter
// than its TPW leaves zeros in the missing places.
void TSorBlockFixedParameters::Assign(const TSorBlockFixedParameters& other) {
    if (this == &other) return;
    revision = other.revision;
    DTS = other.DTS;
    UD = other.UD;
    AW = other.AW;
    AO = other.AO;
    AOD = other.AOD;
    SetTPW(other.TPW);
    for (int i = 0; i < TPW; ++i) {
        PWU[size_t(i)] = At(other.PWU, i);
        DS[size_t(i)] = At(other.DS, i);
        NPPW[size_t(i)] = At(other.NPPW, i);
    }
    GI = other.GI;
    BC = other.BC;
    NAV = other.NAV;
    AT = other.AT;
    AR = other.AR;
    ARD = other.ARD;
    FPO = other.FPO;
    NF = other.NF;
    NFSF = other.NFSF;
    PO = other.PO;
    LT = other.LT;
    RT = other.RT;
    ET = other.ET;
    TT = other.TT;
    std::copy(std::begin(other.WC), std::end(other.WC), std::begin(WC));
}

void TSorBlockFixedParameters::SetTPW(int n) {
    // Clamped to 0..32767 so that the count fits the int16_t TPW. The arrays keep their values
    // only when the count and all three sizes already match; otherwise all three become zeros.
    n = std::clamp(n, 0, 32767);
    if (n == TPW && PWU.size() == size_t(n) && DS.size() == size_t(n) && NPPW.size() == size_t(n)) return;
    PWU.assign(size_t(n), 0);
    DS.assign(size_t(n), 0);
    NPPW.assign(size_t(n), 0);
    TPW = int16_t(n);
}

void TSorBlockFixedParameters::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    f->ReadLong(&DTS);
    f->ReadFixedString(UD, 2);
    f->ReadShort(&AW);
    f->ReadLong(&AO);
    if (revision >= 200) f->ReadLong(&AOD);
    int16_t n = 0;
    f->ReadShort(&n);
    // The count and the 10 bytes of each segment go to CountFits. When it returns false, the read
    // stops before SetTPW and every later field keeps its old value.
    if (!CountFits(f, n, kSegmentBytes, GetBlockType(), "TPW"))
        return; // the segments cannot be in the block: the arrays stay, nothing more is read
    SetTPW(n);
    // The file holds every PWU, then every DS, then every NPPW rather than one segment after
    // another, and Write keeps that order.
    for (auto& v : PWU) f->ReadShort(&v);
    for (auto& v : DS) f->ReadLong(&v);
    for (auto& v : NPPW) f->ReadLong(&v);
    f->ReadLong(&GI);
    f->ReadShort(&BC);
    f->ReadLong(&NAV);
    if (revision >= 200) f->ReadWord(&AT);
    f->ReadLong(&AR);
    if (revision >= 200) f->ReadLong(&ARD);
    f->ReadLong(&FPO);
    f->ReadWord(&NF);
    f->ReadShort(&NFSF);
    f->ReadWord(&PO);
    f->ReadWord(&LT);
    f->ReadWord(&RT);
    f->ReadWord(&ET);
    if (revision >= 200) {
        f->ReadFixedString(TT, 2);
        for (auto& w : WC) f->ReadLong(&w);
    }
}

void TSorBlockFixedParameters::Write(TSorFile* f) {
    if (!f) return;
    // Below revision 200 nothing is written before DTS.
    if (revision >= 200) f->WriteString(id);
    f->WriteLong(&DTS);
    f->WriteFixedString(UD, 2);
    f->WriteShort(&AW);
    f->WriteLong(&AO);
    if (revision >= 200) f->WriteLong(&AOD);
    // TPW values are written per array through At, so an array shorter than TPW is padded with
    // zeros and the layout still matches TPW.
    f->WriteShort(&TPW);
    for (int i = 0; i < TPW; ++i) {
        int16_t v = At(PWU, i);
        f->WriteShort(&v);
    }
    for (int i = 0; i < TPW; ++i) {
        int32_t v = At(DS, i);
        f->WriteLong(&v);
    }
    for (int i = 0; i < TPW; ++i) {
        int32_t v = At(NPPW, i);
        f->WriteLong(&v);
    }
    f->WriteLong(&GI);
    f->WriteShort(&BC);
    f->WriteLong(&NAV);
    if (revision >= 200) f->WriteWord(&AT);
    f->WriteLong(&AR);
    if (revision >= 200) f->WriteLong(&ARD);
    f->WriteLong(&FPO);
    f->WriteWord(&NF);
    f->WriteShort(&NFSF);
    f->WriteWord(&PO);
    f->WriteWord(&LT);
    f->WriteWord(&RT);
    f->WriteWord(&ET);
    if (revision >= 200) {
        f->WriteFixedString(TT, 2);
        for (const auto& w : WC) f->WriteLong(&w);
    }
}

void TSorBlockFixedParameters::Dump(FILE* out) {
    DumpBanner(out, "FixedParameters");
    std::fprintf(out, "BID  = '%s'\n", id.c_str());
    std::fprintf(out, "DTS  = %ld =%s\n", long(DTS), GetDateTimeText().c_str());
    std::fprintf(out, "UD   = '%s'\n", UD.c_str());
    std::fprintf(out, "AW   = %hd\n", AW);
    std::fprintf(out, "AO   = %ld\n", long(AO));
    std::fprintf(out, "AOD  = %ld\n", long(AOD));
    std::fprintf(out, "TPW  = %hd\n", TPW);
    std::fprintf(out, "PWU  = \t");
    for (int i = 0; i < TPW; ++i) std::fprintf(out, "%hd, ", At(PWU, i));
    std::fprintf(out, "\nDS   = \t");
    for (int i = 0; i < TPW; ++i) std::fprintf(out, "%ld, ", long(At(DS, i)));
    std::fprintf(out, "\nNPPW = \t");
    for (int i = 0; i < TPW; ++i) std::fprintf(out, "%ld, ", long(At(NPPW, i)));
    std::fprintf(out, "\nGI   = %ld\n", long(GI));
    std::fprintf(out, "BC   = %hd\n", BC);
    std::fprintf(out, "NAV  = %ld\n", long(NAV));
    std::fprintf(out, "AT   = %hd\n", int16_t(AT));
    std::fprintf(out, "AR   = %ld\n", long(AR));
    std::fprintf(out, "ARD  = %ld\n", long(ARD));
    std::fprintf(out, "FPO  = %ld\n", long(FPO));
    std::fprintf(out, "NF   = %hu\n", NF);
    std::fprintf(out, "NFSF = %hd\n", NFSF);
    std::fprintf(out, "PO   = %hu\n", PO);
    std::fprintf(out, "LT   = %hu\n", LT);
    std::fprintf(out, "RT   = %hu\n", RT);
    std::fprintf(out, "ET   = %hu\n", ET);
    std::fprintf(out, "TT   = '%s'\n", TT.c_str());
    for (int i = 0; i < 4; ++i) std::fprintf(out, "WC%d  = %ld\n", i, long(WC[i]));
}

TString TSorBlockFixedParameters::GetDateTimeText() const {
    std::time_t t = std::time_t(DTS);
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty text instead of a date.
    if (!localtime_r(&t, &local)) return TString("");
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%d   %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return TString(text);
}

// The value is scaled by 1000 before conversion, for example 0.25 becomes 250.5. The reflectance
// threshold is negated first, so -40.0 becomes 40000.5.
void TSorBlockFixedParameters::SetLossThreshold(double v) { LT = SaturateCast<uint16_t>(v * 1000 + 0.5); }
void TSorBlockFixedParameters::SetReflectanceThreshold(double v) { RT = SaturateCast<uint16_t>(-v * 1000 + 0.5); }
void TSorBlockFixedParameters::SetEndThreshold(double v) { ET = SaturateCast<uint16_t>(v * 1000 + 0.5); }
// BC is divided by -0.1, for example -80 becomes 800.5. GI is divided by 0.00001.
void TSorBlockFixedParameters::SetBC(double v) { BC = SaturateCast<int16_t>(v / -0.1 + 0.5); }
void TSorBlockFixedParameters::SetGI(double v) { GI = SaturateCast<int32_t>(v / 0.00001 + 0.5); }
// NF is scaled by NFSF with no rounding offset.
void TSorBlockFixedParameters::SetNF(double x) { NF = SaturateCast<uint16_t>(-x * NFSF); }

// Through the free conversions, which take a group index of 0 from a damaged file as 1.
double TSorBlockFixedParameters::TimeToDistance(double t) const { return ::TimeToDistance(t, GetGroupIndex()); }

double TSorBlockFixedParameters::DistanceToTime(double km) const { return ::DistanceToTime(km, GetGroupIndex()); }

int32_t TSorBlockFixedParameters::GetPointCount() const {
    // The counts are summed in 64 bits so that many large NPPW values cannot overflow, and the
    // total is clamped into int32_t.
    int64_t n = 0;
    for (int k = 0; k < TPW; ++k) n += At(NPPW, k);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// Returns the first segment whose running end passes i. With NPPW {10, 10} and i = 15, the ends
// are 10 and then 20, so the result is 1. Past every segment it gives TPW - 1, which is -1 when
// TPW is 0; At then reads that index as 0.
int TSorBlockFixedParameters::GetSegmentOfPoint(int32_t i) const {
    int64_t end = 0;
    for (int k = 0; k < TPW; ++k) {
        end += At(NPPW, k);
        if (end > i) return k;
    }
    return TPW - 1;
}

double TSorBlockFixedParameters::GetSampleTime(int k) const { return At(DS, k) * 0.0001; }

// Walks the segments from AO. With DS {10, 20} and NPPW {10, 10}, the sample times are 0.001 and
// 0.002, so i = 15 gives AO + 0.01 + 5 × 0.002 = AO + 0.02. An index past the end gives the end
// time.
double TSorBlockFixedParameters::PointToTime(int32_t i) const {
    double t = AO;
    int64_t rest = i;
    for (int k = 0; k < TPW; ++k) {
        int32_t n = At(NPPW, k);
        if (rest < n) return t + GetSampleTime(k) * double(rest);
        t += GetSampleTime(k) * n;
        rest -= n;
    }
    return t;
}

// Inverse of PointToTime, with a fractional result. NaN or a time before the start gives -1, and a
// time past the end gives the point count. In the example above, AO + 0.02 leaves 0.01 after the
// first segment, so the result is 10 + 0.01 / 0.002 = 15.
double TSorBlockFixedParameters::TimeToPoint(double t) const {
    double start = GetStartTime();
    if (std::isnan(t) || t < start) return -1;
    if (t > GetEndTime()) return GetPointCount();
    double c = t - start;
    double points = 0;
    for (int k = 0; k < TPW; ++k) {
        int32_t n = At(NPPW, k);
        double d = GetSampleTime(k) * n;
        if (c < d) return points + c / GetSampleTime(k);
        points += n;
        c -= d;
    }
    return GetPointCount();
}

// Uses the sample time of point i's segment. A zero sample time yields 0 rather than a division by
// zero.
double TSorBlockFixedParameters::SpanToPoints(int32_t i, double span) const {
    double s = GetSampleTime(GetSegmentOfPoint(i));
    return s == 0 ? 0.0 : span / s;
}

// The fractional point is converted to int32_t before the segment lookup. The -1 for a time before
// the start falls into the first segment whenever its NPPW count is not negative.
int TSorBlockFixedParameters::GetPulseWidthAtTime(double t) const {
    double p = TimeToPoint(t);
    return At(PWU, GetSegmentOfPoint(SaturateCast<int32_t>(p)));
}
