/*
 * Applies weighted random damages to a trace in memory and records each as a line of text.
 * MutateTrace seeds one TMutationRandom, picks a damage function from kKinds by weight and calls
 * it with a TDamage that bundles the generator and the line list. A function returns false when
 * the trace lacks what it would damage, and then another is drawn. Field values come from
 * HostileValue, clamped to the field's type. The points block changed is the raw one when it
 * exists. Every draw comes from the one generator in call order, so the same seed, trace and count
 * give the same damage.
 */
#include "tools/SorMutation.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "model/SorData.h"

// Each call advances the state by a fixed step and mixes that value, so one seed always yields one
// sequence.
uint64_t TMutationRandom::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// n = 5 gives Next() % 5, a value from 0 to 4.
int64_t TMutationRandom::Below(int64_t n) { return n <= 0 ? 0 : int64_t(Next() % uint64_t(n)); }

// The modulus is the count of values in the range: lo = -2, hi = 2 gives 5 values, from -2 to 2.
// An empty or one-value range returns lo without drawing.
int64_t TMutationRandom::Between(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    return lo + int64_t(Next() % (uint64_t(hi - lo) + 1));
}

// Below(14) makes each of the fourteen choices equally likely, and case 13 falls to the default.
int64_t HostileValue(TMutationRandom& r, int64_t old, int64_t lo, int64_t hi) {
    int64_t v = 0;
    switch (r.Below(14)) {
    case 0: v = 0; break;
    case 1: v = -1; break;
    case 2: v = 1; break;
    case 3: v = hi; break;
    case 4: v = lo; break;
    case 5: v = hi - 1; break;
    case 6: v = lo + 1; break;
    case 7: v = old * 2; break;
    case 8: v = old / 2; break;
    case 9: v = -old; break;
    case 10: v = old + (r.Below(2) ? 1 : -1); break;
    case 11: v = old * int64_t(1000 + r.Below(100000)); break;
    // A small value whose bound grows with the old value's size: old = -7 gives 0 to 24.
    case 12: v = r.Between(0, 2 * (old < 0 ? -old : old) + 10); break;
    default: v = r.Between(lo, hi); break;
    }
    // The clamp keeps the value inside the caller's type, so the cast in Field never wraps: -1 for
    // a uint16_t field becomes 0.
    return std::clamp(v, lo, hi);
}

namespace {

// The generator and the list of change lines that every damage function shares; most changes go
// through Field or Say so that they are recorded.
struct TDamage {
    TMutationRandom& r;
    std::vector<std::string>& said;

    // 64 characters hold ": ", the arrow and two 20-digit numbers.
    void Say(const std::string& field, long long from, long long to) {
        char text[64];
        std::snprintf(text, sizeof text, ": %lld -> %lld", from, to);
        said.push_back(field + text);
    }
    template <class T> void Field(T& value, const std::string& name) {
        const T old = value;
        // The field's own type gives the range, so each field type gets the full set of hostile
        // values of that type.
        value = T(HostileValue(r, old, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        Say(name, old, value);
    }
    // The field given as its name and a pointer, one picked at random.
    template <class T> void OneOf(std::initializer_list<std::pair<const char*, T*>> fields, const std::string& prefix) {
        // The list must not be empty: Below(0) gives 0, and the first entry is then read.
        const auto& f = *(fields.begin() + r.Below(int64_t(fields.size())));
        Field(*f.second, prefix + f.first);
    }
    // ("ML", 2) gives "ML[2]".
    std::string Indexed(const char* name, int64_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }
};

// The points block that a write writes.
TSorBlockDataPoints& WrittenPoints(TSorData& t) { return t.RawDataPts ? *t.RawDataPts : *t.DataPts; }

// n is the smallest of the segment count and the three array lengths, so k indexes all three; with
// no segments nothing changes and false makes MutateTrace draw again.
bool Segment(TSorData& t, TDamage& d) {
    TSorBlockFixedParameters& fx = *t.FxdParams;
    const int64_t n = std::min<int64_t>(
        {fx.TPW, int64_t(fx.NPPW.size()), int64_t(fx.DS.size()), int64_t(fx.PWU.size())});
    if (n <= 0) return false;
    const size_t k = size_t(d.r.Below(n));
    switch (d.r.Below(3)) {
    case 0: d.Field(fx.NPPW[k], d.Indexed("FxdParams.NPPW", int64_t(k))); break;
    case 1: d.Field(fx.DS[k], d.Indexed("FxdParams.DS", int64_t(k))); break;
    default: d.Field(fx.PWU[k], d.Indexed("FxdParams.PWU", int64_t(k))); break;
    }
    return true;
}

// Another number of segments; the first segments keep their values, new ones get damaged ones.
bool SegmentCount(TSorData& t, TDamage& d) {
    TSorBlockFixedParameters& fx = *t.FxdParams;
    const int old = fx.TPW;
    // Half the time the count moves by -2 to 2 from the old one, otherwise it is any count from 0
    // to 8; an unchanged count is not a damage.
    const int n = int(std::clamp<int64_t>(d.r.Below(2) ? old + d.r.Between(-2, 2) : d.r.Between(0, 8), 0, 32767));
    if (n == old) return false;
    // Copies are taken before SetTPS, and every one of the n entries is then written from them,
    // whatever SetTPS leaves in the arrays.
    const auto pwu = fx.PWU;
    const auto ds = fx.DS;
    const auto nppw = fx.NPPW;
    fx.SetTPW(n);
    for (size_t k = 0; k < size_t(n); ++k) {
        // A new segment repeats the last pulse width (1000 when there was none), and its spacing
        // and point count are damaged from the last spacing (100000 when none) and from 1000.
        fx.PWU[k] = k < pwu.size() ? pwu[k] : pwu.empty() ? int16_t(1000) : pwu.back();
        fx.DS[k] = k < ds.size() ? ds[k]
                                 : int32_t(HostileValue(d.r, ds.empty() ? 100000 : ds.back(), INT32_MIN, INT32_MAX));
        fx.NPPW[k] = k < nppw.size() ? nppw[k] : int32_t(HostileValue(d.r, 1000, INT32_MIN, INT32_MAX));
    }
    d.Say("FxdParams.TPW", old, n);
    return true;
}

bool FixedScalar(TSorData& t, TDamage& d) {
    TSorBlockFixedParameters& fx = *t.FxdParams;
    switch (d.r.Below(4)) {
    case 0:
        d.OneOf<int32_t>({{"GI", &fx.GI},
                          {"AO", &fx.AO},
                          {"AOD", &fx.AOD},
                          {"AR", &fx.AR},
                          {"ARD", &fx.ARD},
                          {"FPO", &fx.FPO},
                          {"NAV", &fx.NAV}},
                         "FxdParams.");
        break;
    case 1: d.OneOf<int16_t>({{"NFSF", &fx.NFSF}, {"BC", &fx.BC}, {"AW", &fx.AW}}, "FxdParams."); break;
    case 2:
        d.OneOf<uint16_t>(
            {{"NF", &fx.NF}, {"LT", &fx.LT}, {"RT", &fx.RT}, {"ET", &fx.ET}, {"AT", &fx.AT}, {"PO", &fx.PO}},
            "FxdParams.");
        break;
    // With this case GI is picked 2/7 of the time: 1/4 here plus 1/28 through the first list.
    default: d.Field(fx.GI, "FxdParams.GI"); break; // the group index scales every distance
    }
    return true;
}

bool General(TSorData& t, TDamage& d) {
    TSorBlockGeneralParameters& g = *t.GenParams;
    // NW a quarter of the time; UO and UOD get 3/8 each.
    if (d.r.Below(4) == 0)
        d.Field(g.NW, "GenParams.NW");
    else
        d.OneOf<int32_t>({{"UO", &g.UO}, {"UOD", &g.UOD}}, "GenParams.");
    return true;
}

// The total of points against what the sets hold: fewer, a few more, up to a set's worth more
// (which a reader still takes) or impossibly many.
bool PointCount(TSorData& t, TDamage& d) {
    TSorBlockDataPoints& p = WrittenPoints(t);
    int64_t held = 0;
    // With no sets held stays 0, so case 2 gives -1 and case 4 exactly kMaxPoints.
    for (int i = 0; i < p.Sets->GetCount(); ++i) held += p.Sets->GetItem(i)->TPS;
    const int32_t old = p.TNDP;
    int64_t v = 0;
    switch (d.r.Below(8)) {
    case 0: v = 0; break;
    case 1: v = d.r.Between(1, 3); break;
    case 2: v = held - 1; break;
    case 3: v = held + d.r.Between(1, 3); break;
    case 4: v = held + TSorBlockDataPoints1SF::kMaxPoints; break;
    case 5: v = d.r.Between(0, held + TSorBlockDataPoints1SF::kMaxPoints); break;
    case 6: v = d.r.Between(0, held); break;
    default: v = HostileValue(d.r, old, INT32_MIN, INT32_MAX); break;
    }
    // Sums over many sets can pass the int32 range, hence the clamp before the store.
    p.TNDP = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    d.Say("DataPts.TNDP", old, p.TNDP);
    return true;
}

// A set that holds fewer (or a few more) points than the total and the segments say; or a
// wrong number of sets in the header.
bool SetSize(TSorData& t, TDamage& d) {
    TSorBlockDataPoints& p = WrittenPoints(t);
    // The set count needs no sets, so this case succeeds even on an empty list.
    if (d.r.Below(5) == 0) {
        d.Field(p.TSF, "DataPts.TSF");
        return true;
    }
    if (p.Sets->GetCount() == 0) return false;
    const int k = int(d.r.Below(p.Sets->GetCount()));
    TSorBlockDataPoints1SF& s = *p.Sets->GetItem(k);
    const int32_t old = s.TPS;
    int64_t v = 0;
    switch (d.r.Below(6)) {
    case 0: v = d.r.Between(0, 2); break;
    case 1: v = old / 2; break;
    case 2: v = old / 10; break;
    case 3: v = old - 1; break;
    case 4: v = old + d.r.Between(1, 100); break;
    default: v = d.r.Between(0, old); break;
    }
    // A set of 50 points becomes 25 in case 1; a count past kMaxPoints is cut to kMaxPoints.
    s.SetTPS(int32_t(std::clamp<int64_t>(v, 0, TSorBlockDataPoints1SF::kMaxPoints)));
    d.Say(d.Indexed("DataPts.Set", k) + ".TPS", old, s.TPS);
    return true;
}

bool ScaleFactor(TSorData& t, TDamage& d) {
    TSorBlockDataPoints& p = WrittenPoints(t);
    if (p.Sets->GetCount() == 0) return false;
    const int k = int(d.r.Below(p.Sets->GetCount()));
    // Only the scale factor of one set changes; with no sets false asks for another draw.
    d.Field(p.Sets->GetItem(k)->SF, d.Indexed("DataPts.Set", k) + ".SF");
    return true;
}

// A run of points at one raw value (0, full scale or random) or of random values.
bool PointValues(TSorData& t, TDamage& d) {
    TSorBlockDataPoints& p = WrittenPoints(t);
    if (p.Sets->GetCount() == 0) return false;
    const int k = int(d.r.Below(p.Sets->GetCount()));
    auto& v = p.Sets->GetItem(k)->DSF;
    if (v.empty()) return false;
    const int64_t from = d.r.Below(int64_t(v.size()));
    // The run is 1 to a quarter of the points plus one long, cut at the end: with 100 points and a
    // start of 90, to lies from 91 to 100.
    const int64_t to = std::min<int64_t>(int64_t(v.size()), from + 1 + d.r.Below(int64_t(v.size()) / 4 + 1));
    const int kind = int(d.r.Below(4));
    // Kinds 0 to 2 write one value over the whole run; kind 3 draws a new value for each point and
    // is logged as random.
    const uint16_t fixed = kind == 0 ? 0 : kind == 1 ? 65535 : uint16_t(d.r.Below(65536));
    for (int64_t i = from; i < to; ++i) v[size_t(i)] = kind == 3 ? uint16_t(d.r.Below(65536)) : fixed;
    // The logged range is half-open, from included and to excluded.
    d.said.push_back(d.Indexed("DataPts.Set", k) + ".DSF[" + std::to_string(from) + ".." + std::to_string(to) +
                     "): " + (kind == 3 ? std::string("random") : std::to_string(fixed)));
    return true;
}

bool KeyEvent(TSorData& t, TDamage& d) {
    TSorBlockKeyEvents& ke = *t.KeyEvents;
    if (ke.Events->GetCount() == 0) return false;
    const int i = int(d.r.Below(ke.Events->GetCount()));
    TSorBlockKeyEvents1E& e = *ke.GetEvent(i);
    const std::string name = d.Indexed("KeyEvents.Event", i) + ".";
    switch (d.r.Below(5)) {
    case 0: d.Field(e.EPT, name + "EPT"); break;
    case 1: {
        // m picks one of the event's first five markers.
        const int m = int(d.r.Below(5));
        d.Field(e.ML[m], name + d.Indexed("ML", m));
        break;
    }
    case 2: d.OneOf<int16_t>({{"EL", &e.EL}, {"ACI", &e.ACI}, {"EN", &e.EN}}, name); break;
    case 3: d.Field(e.ER, name + "ER"); break;
    default: {
        static const char kCodes[] = "0123FEDOAM9 ";
        // Only the first two characters are replaced, each drawn from kCodes; sizeof less one
        // leaves out the terminating zero.
        char code[7] = "1F9999";
        for (int c = 0; c < 2; ++c) code[c] = kCodes[d.r.Below(sizeof kCodes - 1)];
        // Logged before the assignment, so the line shows the old code.
        d.said.push_back(name + "EC: " + e.EC.c_str() + " -> " + code);
        e.EC = code;
        break;
    }
    }
    return true;
}

// The list itself: a count that the list does not hold, or events dropped, repeated, swapped.
bool KeyEventList(TSorData& t, TDamage& d) {
    TSorBlockKeyEvents& ke = *t.KeyEvents;
    const int n = ke.Events->GetCount();
    switch (d.r.Below(5)) {
    case 0: {
        const int16_t old = ke.TNKE;
        // A third of the time a hostile 16-bit count, otherwise 0 to n + 3, so the count can fall
        // short of or run past the list.
        ke.TNKE = int16_t(d.r.Below(3) == 0 ? HostileValue(d.r, old, INT16_MIN, INT16_MAX) : d.r.Between(0, n + 3));
        d.Say("KeyEvents.TNKE", old, ke.TNKE);
        return true;
    }
    case 1:
        if (n == 0) return false;
        {
            const int i = int(d.r.Below(n));
            ke.Events->Delete(i);
            // The count follows the new length, so only the list's contents are damaged here, not
            // the agreement of count and list.
            ke.TNKE = int16_t(n - 1);
            d.said.push_back(d.Indexed("KeyEvents.Event", i) + ": dropped");
        }
        return true;
    case 2:
        // n = INT16_MAX is refused because n + 1 would not fit TNKE.
        if (n == 0 || n >= INT16_MAX) return false;
        {
            const int i = int(d.r.Below(n));
            auto* e = new TSorBlockKeyEvents1E;
            e->Assign(*ke.GetEvent(i));
            // The copy goes in at i, so events i and i + 1 are then equal.
            ke.Events->Insert(e, i);
            ke.TNKE = int16_t(n + 1);
            d.said.push_back(d.Indexed("KeyEvents.Event", i) + ": repeated");
        }
        return true;
    case 3:
        if (n < 2) return false;
        {
            const int i = int(d.r.Below(n)), j = int(d.r.Below(n));
            // Equal indices are no damage; MutateTrace draws again.
            if (i == j) return false;
            // Both pointers are read before either slot is overwritten.
            TSorBlockKeyEvents1E* a = ke.Events->GetItem(i);
            TSorBlockKeyEvents1E* b = ke.Events->GetItem(j);
            ke.Events->owns = false;
            ke.Events->SetItem(b, i);
            ke.Events->SetItem(a, j);
            ke.Events->owns = true;
            d.said.push_back("KeyEvents: events " + std::to_string(i) + " and " + std::to_string(j) + " swapped");
        }
        return true;
    default:
        d.OneOf<int32_t>(
            {{"EEL", &ke.EEL}, {"ELMP1", &ke.ELMP1}, {"ELMP2", &ke.ELMP2}, {"RLMP1", &ke.RLMP1}, {"RLMP2", &ke.RLMP2}},
            "KeyEvents.");
        return true;
    }
}

bool VendorParams(TSorData& t, TDamage& d) {
    // Only traces with the maker's parameter block; dOwt0 and dOwt1 appear in two cases and are
    // each picked 3/16 of the time.
    if (!t.QZVParams) return false;
    TSorBlockQZVParameters& q = *t.QZVParams;
    switch (d.r.Below(4)) {
    case 0:
        d.OneOf<int16_t>({{"dOwt0", &q.dOwt0}, {"dOwt1", &q.dOwt1}, {"FLevel", &q.FLevel}, {"Flags", &q.Flags}},
                         "QZVParams.");
        break;
    case 1:
        d.OneOf<uint16_t>({{"ATP0", &q.ATP0},
                           {"MAX", &q.MAX},
                           {"ZERO", &q.ZERO},
                           {"NASF", &q.NASF},
                           {"NLSF", &q.NLSF},
                           {"SNL", &q.SNL},
                           {"CT", &q.CT},
                           {"NT", &q.NT},
                           {"BT", &q.BT}},
                          "QZVParams.");
        break;
    case 2: {
        // Smoothing weights: another number of them, each a damaged value.
        const size_t old = q.MC.size();
        // From 0 to 40 weights, each a damaged value around 1000; the line gives the old and new
        // counts.
        q.MC.resize(size_t(d.r.Between(0, 40)));
        for (int16_t& w : q.MC) w = int16_t(HostileValue(d.r, 1000, INT16_MIN, INT16_MAX));
        d.Say("QZVParams.TMC", static_cast<long long>(old), static_cast<long long>(q.MC.size()));
        break;
    }
    default: d.OneOf<int16_t>({{"dOwt0", &q.dOwt0}, {"dOwt1", &q.dOwt1}}, "QZVParams."); break;
    }
    return true;
}

bool VendorEvent(TSorData& t, TDamage& d) {
    if (!t.QZVEvents) return false;
    TSorBlockQZVEvents& qe = *t.QZVEvents;
    // With no events, or one time in four, a new event is appended with damaged first two markers,
    // and TNE follows the count, capped at INT16_MAX.
    if (qe.Events->GetCount() == 0 || d.r.Below(4) == 0) {
        auto* e = new TSorBlockQZVEvents1E;
        e->ML[0] = int32_t(HostileValue(d.r, 1000, INT32_MIN, INT32_MAX));
        e->ML[1] = int32_t(HostileValue(d.r, 5000, INT32_MIN, INT32_MAX));
        qe.Events->Add(e);
        qe.TNE = int16_t(std::min(qe.Events->GetCount(), int(INT16_MAX)));
        d.said.push_back("QZVEvents: section added at " + std::to_string(e->ML[0]) + ".." + std::to_string(e->ML[1]));
        return true;
    }
    const int i = int(d.r.Below(qe.Events->GetCount()));
    TSorBlockQZVEvents1E& e = *qe.Events->GetItem(i);
    // Otherwise one existing event: EL a quarter of the time, else one of its first three markers.
    if (d.r.Below(4) == 0) {
        d.Field(e.EL, d.Indexed("QZVEvents.Event", i) + ".EL");
    } else {
        const int m = int(d.r.Below(3));
        d.Field(e.ML[m], d.Indexed("QZVEvents.Event", i) + "." + d.Indexed("ML", m));
    }
    return true;
}

bool Landmark(TSorData& t, TDamage& d) {
    // Needs a link block holding at least one landmark; LML and REN are picked at even odds.
    if (!t.LnkParams || t.LnkParams->Landmarks->GetCount() == 0) return false;
    const int i = int(d.r.Below(t.LnkParams->Landmarks->GetCount()));
    TSorBlockLinkParamLandmark& l = *t.LnkParams->GetLandmark(i);
    if (d.r.Below(2))
        d.Field(l.LML, d.Indexed("LnkParams.Landmark", i) + ".LML");
    else
        d.Field(l.REN, d.Indexed("LnkParams.Landmark", i) + ".REN");
    return true;
}

// The damages with their weights: the axes and the points most, as they decide every walk.
struct TKind {
    // Returns false when the damage does not fit the trace, and then nothing has changed.
    bool (*apply)(TSorData&, TDamage&);
    int weight;
};
// The weights total 38, so Segment is drawn 6 times in 38 and Landmark once.
constexpr TKind kKinds[] = {
    {Segment, 6},      {SegmentCount, 2}, {FixedScalar, 3}, {General, 2},  {PointCount, 4},
    {SetSize, 4},      {ScaleFactor, 2},  {PointValues, 2}, {KeyEvent, 5}, {KeyEventList, 3},
    {VendorParams, 2}, {VendorEvent, 2},  {Landmark, 1},
};

} // namespace

// The cap of 50 tries per damage ends the loop on a trace where few damages apply, so fewer than
// count lines may come back; a count of zero or less gives none.
std::vector<std::string> MutateTrace(TSorData& trace, uint64_t seed, int count) {
    TMutationRandom r(seed);
    std::vector<std::string> said;
    TDamage d{r, said};
    int total = 0;
    for (const TKind& k : kKinds) total += k.weight;
    // A damage that does not apply to this trace (no events, no sets, ...) is drawn again.
    for (int done = 0, tries = 0; done < count && tries < 50 * count; ++tries) {
        int64_t pick = r.Below(total);
        const TKind* kind = kKinds;
        while (pick >= kind->weight) pick -= (kind++)->weight;
        if (kind->apply(trace, d)) ++done;
    }
    return said;
}
