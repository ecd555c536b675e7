#include "model/SorDataPts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "model/LogFile.h"
#include "model/SorGuard.h"

// The points are read and written as one run of bytes: the format is little-endian like the host.
static_assert(std::endian::native == std::endian::little, "the raw values are stored in host order");

namespace {

// Bytes of a set in the file before its values: TPS (long) and SF (short).
constexpr uint64_t kSetHeaderBytes = 6;

// Writes n zero values (a set whose value array is shorter than its TPS).
void WriteZeroValues(TSorFile* f, uint64_t n) {
    static const uint16_t zeros[512] = {};
    while (n > 0) {
        uint64_t k = std::min<uint64_t>(n, 512);
        f->WriteFixedChars(zeros, k * 2);
        n -= k;
    }
}

// Eight raw values at once (the compiler's vector extension: plain SIMD instructions).
typedef uint16_t TRawValues8 __attribute__((vector_size(16)));

// Where the largest and the smallest of v[from, to) first occur (from < to), in one pass: the
// values are taken in runs of 64, whose extremes come from vector instructions; only a run that
// holds a new extreme is remembered, and the first occurrence is then looked up in that run.
void FirstExtremes(const uint16_t* v, int64_t from, int64_t to, int64_t& hiAt, int64_t& loAt) {
    constexpr int64_t kRun = 64;
    uint16_t hi = v[from], lo = v[from];
    int64_t hiFrom = from, loFrom = from; // no value before these is hi or lo
    int64_t j = from;
    for (; to - j >= kRun; j += kRun) {
        TRawValues8 most, least;
        std::memcpy(&most, v + j, sizeof most);
        least = most;
        for (int64_t k = 8; k < kRun; k += 8) {
            TRawValues8 x;
            std::memcpy(&x, v + j + k, sizeof x);
            most = most > x ? most : x;
            least = least < x ? least : x;
        }
        uint16_t runHi = most[0], runLo = least[0];
        for (int k = 1; k < 8; ++k) {
            runHi = std::max<uint16_t>(runHi, most[k]);
            runLo = std::min<uint16_t>(runLo, least[k]);
        }
        if (runHi > hi) hi = runHi, hiFrom = j;
        if (runLo < lo) lo = runLo, loFrom = j;
    }
    for (; j < to; ++j) {
        if (v[j] > hi) hi = v[j], hiFrom = j;
        if (v[j] < lo) lo = v[j], loFrom = j;
    }
    hiAt = std::find(v + hiFrom, v + to, hi) - v;
    loAt = std::find(v + loFrom, v + to, lo) - v;
}

// Counts every change of a set's size anywhere (sets are made, resized, read, copied or
// deleted); a block's table of set ends is valid only for the count it was built at.
std::atomic<uint64_t> g_setLayoutVersion{1};
void SetLayoutChanged() { g_setLayoutVersion.fetch_add(1, std::memory_order_relaxed); }

} // namespace

TSorBlockDataPoints1SF::TSorBlockDataPoints1SF() { SetLayoutChanged(); }
TSorBlockDataPoints1SF::~TSorBlockDataPoints1SF() { SetLayoutChanged(); }

void TSorBlockDataPoints1SF::Assign(const TSorBlockDataPoints1SF& other) {
    if (this == &other) return;
    revision = other.revision;
    TPS = other.TPS;
    SF = other.SF;
    DSF = other.DSF;
    SetLayoutChanged();
}

void TSorBlockDataPoints1SF::SetTPS(int32_t n) {
    TPS = std::max<int32_t>(n, 0);
    DSF.resize(size_t(TPS), 0);
    SetLayoutChanged();
}

void TSorBlockDataPoints1SF::Read(TSorFile* f) {
    if (!f) return;
    int32_t n = 0;
    int16_t sf = SF;
    f->ReadLong(&n);
    f->ReadShort(&sf);
    if (n > kMaxPoints) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "bad count: TPS=%ld, above %ld", long(n), long(kMaxPoints));
        LogError('D', BlockTypeName(btDataPoints), detail);
        f->status = sfReadError;
        ThrowBadCount();
    }
    if (!CountFits(f, n, 2, btDataPoints, "TPS")) ThrowBadCount();
    TPS = n;
    SF = sf;
    SetLayoutChanged();
    // One pass over the values: the read sets every one of them, to 0 beyond a short read.
    DSF.clear();
    DSF.resize(size_t(n));
    f->ReadBytes(DSF.data(), uint64_t(n) * 2);
}

void TSorBlockDataPoints1SF::Write(TSorFile* f) {
    if (!f) return;
    f->WriteLong(&TPS);
    f->WriteShort(&SF);
    if (TPS <= 0) return;
    uint64_t have = std::min<uint64_t>(uint64_t(TPS), DSF.size());
    f->WriteFixedChars(DSF.data(), have * 2);
    WriteZeroValues(f, uint64_t(TPS) - have);
}

void TSorBlockDataPoints1SF::Dump(FILE* out) {
    std::fputs(kDumpRecordLine, out);
    std::fprintf(out, "TPS = %ld\n", long(TPS));
    std::fprintf(out, "SF  = %hd\n", SF);
    // "%hu\t" per value, a line break before every tenth one starting with the first; the
    // values are formatted here in blocks because a trace has up to millions of them.
    char buf[8192];
    size_t used = 0;
    for (int32_t j = 0; j < TPS; ++j) {
        if (used > sizeof buf - 16) {
            std::fwrite(buf, 1, used, out);
            used = 0;
        }
        if (j % 10 == 0) buf[used++] = '\n';
        unsigned v = size_t(j) < DSF.size() ? DSF[size_t(j)] : 0;
        char digits[8];
        int k = 0;
        do {
            digits[k++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (k) buf[used++] = digits[--k];
        buf[used++] = '\t';
    }
    buf[used++] = '\n';
    std::fwrite(buf, 1, used, out);
}

TSorBlockDataPoints::TSorBlockDataPoints() : Sets(new TArraySBDP1SF) {
    revision = kSorSupportedRevision;
    id = "DataPts";
}

TSorBlockDataPoints::~TSorBlockDataPoints() { delete Sets; }

void TSorBlockDataPoints::Assign(const TSorBlockDataPoints& other) {
    if (this == &other) return;
    revision = other.revision;
    TNDP = other.TNDP;
    TSF = other.TSF;
    Sets->Clear();
    int n = std::min<int>(std::max<int>(other.TSF, 0), other.Sets->GetCount());
    for (int i = 0; i < n; ++i) {
        auto* s = new TSorBlockDataPoints1SF;
        s->Assign(*other.Sets->GetItem(i));
        Sets->Add(s);
    }
}

TSorBlockDataPoints1SF* TSorBlockDataPoints::AddSet(int32_t tps, int16_t sf) {
    auto* s = new TSorBlockDataPoints1SF;
    s->SetTPS(tps);
    s->SF = sf;
    Sets->Add(s);
    TSF = int16_t(std::min(Sets->GetCount(), 32767));
    TNDP = int32_t(std::min<int64_t>(int64_t(TNDP) + s->TPS, INT32_MAX));
    return s;
}

int32_t TSorBlockDataPoints::GetSize() {
    // The same count as writing the block through a counting stream, without folding every byte.
    int64_t n = (revision >= 200 ? id.Length() + 1 : 0) + 4 + 2;
    for (int i = 0; i < TSF; ++i) {
        n += int64_t(kSetHeaderBytes);
        if (i < Sets->GetCount()) n += 2 * int64_t(std::max<int32_t>(Sets->GetItem(i)->TPS, 0));
    }
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

void TSorBlockDataPoints::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    int32_t points = 0;
    int16_t sets = 0;
    f->ReadLong(&points);
    f->ReadShort(&sets);
    TSF = sets;
    Sets->Clear();
    // A negative number of sets reads none: the block holds no set, whatever its total says (the
    // trace reader notes it and opens the trace without points).
    if (sets < 0) {
        LogWarning('D', BlockTypeName(GetBlockType()),
                   ("bad count: TSF=" + std::to_string(sets) + ", no set read").c_str());
        TNDP = points;
        return;
    }
    // Every set takes six bytes: a count the data cannot hold is refused before anything is
    // allocated.
    if (sets > 0 && !CountFits(f, sets, kSetHeaderBytes, GetBlockType(), "TSF")) ThrowBadCount();
    int64_t held = 0;
    for (int i = 0; i < sets; ++i) {
        auto s = std::make_unique<TSorBlockDataPoints1SF>();
        s->Read(f);
        held += s->TPS;
        Sets->Add(s.release());
    }
    // A TNDP other than the points the sets hold is read as it stands (points beyond them read
    // 0 dB; the trace reader notes the block as doubtful), so a trace written back reads again
    // whatever its block held; a total more than the largest set beyond them, or a negative one,
    // is impossible.
    if (points < 0 || points > held + TSorBlockDataPoints1SF::kMaxPoints) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "bad count: TNDP=%ld, %lld points in the sets", long(points),
                      static_cast<long long>(held));
        LogError('D', BlockTypeName(GetBlockType()), detail);
        f->status = sfReadError;
        ThrowBadCount();
    }
    TNDP = points;
}

void TSorBlockDataPoints::Write(TSorFile* f) {
    if (!f) return;
    if (revision >= 200) f->WriteString(id);
    f->WriteLong(&TNDP);
    f->WriteShort(&TSF);
    for (int i = 0; i < TSF; ++i) {
        // A list shorter than TSF is padded with empty sets so that the layout holds.
        if (i < Sets->GetCount()) {
            Sets->GetItem(i)->Write(f);
        } else {
            TSorBlockDataPoints1SF empty;
            empty.Write(f);
        }
    }
}

void TSorBlockDataPoints::Dump(FILE* out) {
    DumpBanner(out, "DataPoints");
    std::fprintf(out, "BID  = '%s'\n", id.c_str());
    std::fprintf(out, "TNDP = %ld\n", long(TNDP));
    std::fprintf(out, "TSF  = %hd\n", TSF);
    if (TNDP <= 0) return;
    for (int k = 1; k <= TSF && k <= Sets->GetCount(); ++k) {
        std::fputs(kDumpRecordLine, out);
        std::fprintf(out, "// data block #%d \n", k);
        Sets->GetItem(k - 1)->Dump(out);
    }
}

const TSorBlockDataPoints1SF* TSorBlockDataPoints::LocateInSets(int32_t i, int32_t& j) const {
    const int count = Sets->GetCount();
    const uint64_t version = g_setLayoutVersion.load(std::memory_order_relaxed);
    if (setEndsVersion != version || setEnds.size() != size_t(count)) {
        setEnds.resize(size_t(count));
        int64_t end = 0;
        for (int k = 0; k < count; ++k) setEnds[size_t(k)] = end += std::max<int32_t>(Sets->GetItem(k)->TPS, 0);
        setEndsVersion = version;
    }
    // The first set that ends after point i holds it (empty sets end where the one before did).
    auto it = std::upper_bound(setEnds.begin(), setEnds.end(), int64_t(i));
    if (i < 0 || it == setEnds.end()) return nullptr;
    const size_t k = size_t(it - setEnds.begin());
    j = int32_t(i - (k == 0 ? 0 : setEnds[k - 1]));
    return Sets->GetItem(int(k));
}

double TSorBlockDataPoints::GetValue(int32_t i) const {
    if (i < 0 || i >= TNDP) return kNoLevel;
    int32_t j = 0;
    const TSorBlockDataPoints1SF* s = Locate(i, j);
    if (!s || size_t(j) >= s->DSF.size()) return 0.0;
    return s->Level(j);
}

void TSorBlockDataPoints::SetValue(int32_t i, double level) {
    if (i < 0 || i >= TNDP) return;
    int32_t j = 0;
    auto* s = const_cast<TSorBlockDataPoints1SF*>(Locate(i, j));
    if (!s || size_t(j) >= s->DSF.size()) return;
    s->DSF[size_t(j)] = SaturateCast<uint16_t>(-level * s->SF);
}

void TSorBlockDataPoints::GetMinMax(double& min, double& max, int32_t from, int32_t to, int32_t& minIndex,
                                    int32_t& maxIndex) const {
    min = max = GetValue(from);
    minIndex = maxIndex = from;
    // Points are visited in rising order and only a strictly lower or higher level replaces an
    // extreme, so within a run of equal levels only its first point matters.
    auto consider = [&](double v, int64_t i) {
        if (v < min) {
            min = v;
            minIndex = int32_t(i);
        }
        if (v > max) {
            max = v;
            maxIndex = int32_t(i);
        }
    };
    int64_t i = int64_t(from) + 1;
    const int64_t end = to;
    if (i >= end) return;
    if (i < 0) { // before the data
        consider(kNoLevel, i);
        i = 0;
    }
    const int64_t dataEnd = std::min<int64_t>(end, TNDP);
    int64_t base = 0;
    for (int k = 0; k < Sets->GetCount() && i < dataEnd; ++k) {
        const TSorBlockDataPoints1SF* s = Sets->GetItem(k);
        int64_t setEnd = base + std::max<int32_t>(s->TPS, 0);
        if (setEnd > i) {
            int64_t j0 = i - base;
            int64_t j1 = std::min(setEnd, dataEnd) - base;
            int64_t stored = std::min<int64_t>(j1, int64_t(s->DSF.size()));
            if (j0 < stored) {
                if (s->SF == 0) {
                    consider(0.0, base + j0);
                } else {
                    // The level -raw / SF falls as raw rises (for SF > 0): the first largest and
                    // the first smallest raw value give the set's extremes.
                    int64_t hi = 0, lo = 0;
                    FirstExtremes(s->DSF.data(), j0, stored, hi, lo);
                    int64_t first = std::min(hi, lo), second = std::max(hi, lo);
                    consider(s->Level(int32_t(first)), base + first);
                    consider(s->Level(int32_t(second)), base + second);
                }
                j0 = stored;
            }
            if (j0 < j1) consider(0.0, base + j0); // a value array shorter than TPS reads 0 dB
            i = base + j1;
        }
        base = setEnd;
    }
    if (i < dataEnd) { // the sets end before TNDP: 0 dB
        consider(0.0, i);
        i = dataEnd;
    }
    if (i < end) consider(kNoLevel, i); // beyond the data
}

double TSorBlockDataPoints::GetMinValue() const {
    double min = 0, max = 0;
    int32_t a = 0, b = 0;
    GetMinMax(min, max, 0, TNDP, a, b);
    return min;
}

bool TSorBlockDataPoints::HoldsLevels(int32_t from, int32_t to) const {
    if (from > to) std::swap(from, to);
    if (from < 0 || to >= TNDP) return false;
    int64_t i = from;
    int64_t base = 0;
    for (int k = 0; k < Sets->GetCount() && i <= to; ++k) {
        const TSorBlockDataPoints1SF* s = Sets->GetItem(k);
        const int64_t setEnd = base + std::max<int32_t>(s->TPS, 0);
        if (setEnd > i) {
            const int64_t j0 = i - base, j1 = std::min<int64_t>(setEnd, int64_t(to) + 1) - base;
            const int64_t stored = std::min<int64_t>(j1, int64_t(s->DSF.size()));
            const uint16_t* v = s->DSF.data();
            if (j0 < stored && std::find(v + j0, v + stored, kNoLevelWord) != v + stored) return false;
            i = base + j1;
        }
        base = setEnd;
    }
    return true;
}
