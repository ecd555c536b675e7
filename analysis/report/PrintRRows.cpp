/*
 * Builds the cable protocol's rows from a batch list. The constructor numbers the module groups,
 * records where each one ends, sorts the entry indexes by fibre type, and then resets both row
 * generators. NextTableRow prints an even group beside the odd group that follows it, through
 * NextHalf, and uses NextModuleGroup both to find where each half ends and to find the next pair.
 * NextFibreTypeRow steps through SortedByType with NextFibreType. StartTableRows and
 * StartFibreTypeRows must run before each generation.
 */
#include "analysis/report/PrintRRows.h"

#include <algorithm>
#include <cstdio>

#include "analysis/math/EventCount.h"
#include "model/LenUnit.h"
#include "model/SorData.h"

namespace {

// A function-local static, so Field and NextFibreType can hand out a reference that outlives the
// call for any out-of-range index.
const TString& EmptyText() {
    static const TString empty;
    return empty;
}

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Attenuation coefficient (dB/km) of key event 2, or false when the trace has fewer than three.
bool ThirdEventAttenuation(const TSorData* trace, double& dBkm) {
    if (!trace || KeyEventCount(trace) < 3) return false;
    const TSorBlockKeyEvents1E* e = trace->KeyEvents->GetEvent(2);
    if (!e) return false;
    dBkm = e->GetAttenuation();
    return true;
}

} // namespace

const TString& TProtocolEntry::Field(int index) const {
    return index >= 0 && index < int(Fields.size()) ? Fields[size_t(index)] : EmptyText();
}

TPrintRRows::TPrintRRows(TProtocolList protocol, TLenUnit* unit) : list(std::move(protocol)), unit(unit) {
    const int n = Count();
    group.resize(size_t(n));
    // group counts how often the module number changed from the entry before. For the module
    // numbers "1", "1 ", "2", "1" it is 0, 0, 1, 2, so a module number that comes back later
    // starts a new group.
    for (int i = 1; i < n; ++i)
        group[size_t(i)] =
            group[size_t(i - 1)] +
            (SameTrimmedText(list.Entries[size_t(i)].Field(0), list.Entries[size_t(i - 1)].Field(0)) ? 0 : 1);
    groupEnd.resize(size_t(n));
    // Filled from the back, so each entry copies its successor's end when both share a group. For
    // the groups 0, 0, 1, 2 above this gives 2, 2, 3, 4.
    for (int i = n - 1; i >= 0; --i)
        groupEnd[size_t(i)] = i + 1 < n && group[size_t(i + 1)] == group[size_t(i)] ? groupEnd[size_t(i + 1)] : i + 1;

    // The fibre types in order: a stable sort on the trimmed type, so that equal types stay in
    // list order and the first of each is its first trace.
    std::vector<TString> keys;
    for (const TProtocolEntry& e : list.Entries) keys.push_back(e.Field(2).Trim());
    SortedByType.resize(size_t(n));
    for (int i = 0; i < n; ++i) SortedByType[size_t(i)] = i;
    std::stable_sort(SortedByType.begin(), SortedByType.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].CompareIC(keys[size_t(b)]) < 0; });
    StartTableRows();
    StartFibreTypeRows();
}

bool TPrintRRows::SameTrimmedText(const TString& a, const TString& b) { return a.Trim().CompareIC(b.Trim()) == 0; }

int TPrintRRows::ModuleGroupParity(int i) const {
    if (Count() == 0) return 0;
    // Clamping lets an index of -1 or Count() read the first or last entry's group instead of
    // stepping outside the vector.
    return group[size_t(std::clamp(i, 0, Count() - 1))] & 1;
}

int TPrintRRows::GroupEnd(int i) const { return groupEnd[size_t(i)]; }

int TPrintRRows::NextModuleGroup(int i, int p) const {
    const int n = Count();
    if (n == 0 || i >= n) return -1;
    if (i < 0) {
        if (p == 0) return 0;
        i = 0;
    }
    // Consecutive groups alternate parity, so the loop checks only the next group and the one
    // after it. With the groups 0, 0, 1, 2, NextModuleGroup(0, 1) is 2 and NextModuleGroup(0, 0)
    // is 3.
    int parity = ModuleGroupParity(i);
    int start = GroupEnd(i);
    for (int ahead = 0; ahead < 2 && start < n; ++ahead) {
        parity ^= 1;
        if (parity == p) return start;
        start = GroupEnd(start);
    }
    return -1;
}

int TPrintRRows::NextFibreType(int position) const {
    const int n = int(SortedByType.size());
    auto type = [this](int k) -> const TString& { return list.Entries[size_t(SortedByType[size_t(k)])].Field(2); };
    if (position < 0) {
        // Entries whose type is blank after trimming are skipped, so a list where every type is
        // blank gives -1.
        for (int k = 0; k < n; ++k)
            if (!SameTrimmedText(type(k), EmptyText())) return k;
        return -1;
    }
    // Equal types sit next to each other because SortedByType was sorted on the same trimmed,
    // case-blind comparison, so skipping the run lands on the next type.
    for (int k = position + 1; k < n; ++k)
        if (!SameTrimmedText(type(k), type(position))) return k;
    return -1;
}

double TPrintRRows::AverageAttenuation() const {
    if (Count() == 0) return 0.0;
    double sum = 0.0;
    for (const TProtocolEntry& e : list.Entries) {
        double a = 0.0;
        if (ThirdEventAttenuation(e.Trace, a)) sum += a;
    }
    return sum / Count();
}

std::string TPrintRRows::AttenuationText(const TProtocolEntry& entry) const {
    double a = 0.0;
    if (!ThirdEventAttenuation(entry.Trace, a)) return "?";
    // Without a unit, a trace that has key event 2 still gives an empty text, while one without it
    // gives "?".
    return unit ? LevelText(*unit, a) : std::string();
}

TProtocolHeader TPrintRRows::Header() const {
    TProtocolHeader h;
    // Only the first entry's trace supplies the instrument settings; without it neither flag is
    // set.
    if (Count() == 0 || !list.Entries[0].Trace) return h;
    const TSorData& s = *list.Entries[0].Trace;
    const TSorBlockFixedParameters& f = *s.FxdParams;
    h.Instrument = true;
    if (unit) {
        // In metres, as the caption beside it says ("Диапазон длин, м"), whatever unit the
        // program shows its distances in.
        char text[TLenUnit::kTextSize];
        unit->FormatRounded(text, sizeof text, s.TimeToDistance(f.AR) * 1000.0);
        h.Lmax = text;
    }
    // AW is scaled by 0.1 and printed with one decimal, so a stored 13100 reads "1310.0". The
    // window tests below match on this text.
    h.WaveLength = Format("%.1lf", f.AW * 0.1);
    h.PulseWidth = std::to_string(f.GetPulseWidthAtTime(f.AO));
    h.OMID = s.SupParams->MFID.c_str();
    h.OMSN = s.SupParams->OMSN.c_str();
    if (int(list.Titles.size()) < 8) return h;

    h.Cable = true;
    // Titles 0 to 6 fill the header in the order of TProtocolHeader::Titles and title 7 is the
    // length norm; any further titles are ignored.
    for (int i = 0; i < 7; ++i) h.Titles[i] = list.Titles[size_t(i)].c_str();
    h.LengthNorm = list.Titles[7].c_str();
    // The limit by the wavelength's text: the 1550 nm window, then the 1310 nm one, which wins.
    auto names = [&h](const char* a, const char* b) {
        return h.WaveLength.find(a) != std::string::npos || h.WaveLength.find(b) != std::string::npos;
    };
    // For "1550.0" only this test matches, giving "0.220"; for "1310.0" only the next one does,
    // giving "0.345".
    if (names("15", "1.5")) h.Limit = "0.220";
    if (names("13", "1.3")) h.Limit = "0.345";
    if (unit) h.Average = LevelText(*unit, AverageAttenuation());
    return h;
}

void TPrintRRows::StartTableRows() {
    L = 0;
    cL = 0;
    cR = 0;
    FinishedL = FinishedR = false;
    // The right half starts at the first odd group. With a single group R is -1 and only the left
    // half prints.
    R = NextModuleGroup(0, 1);
}

bool TPrintRRows::NextHalf(int start, int& printed, int end, bool& finished, TProtocolHalfRow& half) const {
    half = TProtocolHalfRow();
    // A half is finished when it has no group, when it reached its group's end, or when it reached
    // the list's end because that end was -1 (a last group with no following group of the other
    // parity).
    finished = start < 0 || start + printed == end || start + printed >= Count();
    if (finished) return false;
    const TProtocolEntry& e = list.Entries[size_t(start + printed)];
    if (printed == 0) {
        half.ModuleNo = e.Field(0).c_str();
        half.ModuleColour = e.Field(1).c_str();
    }
    half.FibreType = e.Field(2).c_str();
    half.FibreColour = e.Field(3).c_str();
    // FibreNo counts from 1 within the group, not across the list.
    half.FibreNo = std::to_string(printed + 1);
    half.Attenuation = AttenuationText(e);
    ++printed;
    return true;
}

bool TPrintRRows::NextTableRow(TProtocolRow& row) {
    // A pair of groups gives rows until both halves are finished; then the next pair starts and
    // gives the row at once. A new pair always has a row, so two passes suffice.
    for (int pass = 0; pass < 2; ++pass) {
        TProtocolRow next;
        const bool left = NextHalf(L, cL, L >= 0 ? NextModuleGroup(L - 1, 1) : -1, FinishedL, next.Left);
        const bool right = NextHalf(R, cR, R >= 0 ? NextModuleGroup(R - 1, 0) : -1, FinishedR, next.Right);
        if (left || right) {
            row = next;
            return true;
        }
        // L + cL and R + cR are the ends of the groups just printed. NextModuleGroup then finds
        // the next even group after the left end and the next odd group after the right end. A
        // half without a group moves to Count(), so its lookup also gives -1.
        L = L < 0 ? Count() : L + cL;
        R = R < 0 ? Count() : R + cR;
        cL = cR = 0;
        FinishedL = FinishedR = false;
        L = NextModuleGroup(L, 0);
        R = NextModuleGroup(R, 1);
        if (L < 0 && R < 0) return false;
    }
    return false;
}

void TPrintRRows::StartFibreTypeRows() {
    FibreType = -1;
    FirstRow = true;
}

bool TPrintRRows::NextFibreTypeRow(TFibreTypeRow& row) {
    FibreType = NextFibreType(FibreType);
    bool more = false;
    if (FibreType >= 0) {
        const TProtocolEntry& e = list.Entries[size_t(SortedByType[size_t(FibreType)])];
        row.FibreType = e.Field(2).c_str();
        // The group index is printed with five decimals, so 1.4682 gives "1.46820"; an entry
        // without a trace gives an empty text.
        row.RefractiveIndex = e.Trace ? Format("%.5lf", e.Trace->FxdParams->GetGroupIndex()) : std::string();
        more = true;
    } else if (FirstRow) {
        row = TFibreTypeRow();
        more = true;
    }
    FirstRow = false;
    return more;
}
