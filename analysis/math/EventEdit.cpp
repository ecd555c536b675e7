#include "analysis/math/EventEdit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventMath.h"
#include "model/Saturate.h"

namespace {

// The most entries a list can hold: its count field is a signed 16-bit number.
constexpr int kMaxListEntries = std::numeric_limits<int16_t>::max();

int16_t CountPlus(int16_t n, int d) { return int16_t(std::clamp(n + d, 0, kMaxListEntries)); }

// The blocks that keep per-event data, told of a change in this order.
void AnnounceInserted(TSorData* s, int i) {
    s->KeyEvents->EventInserted(i);
    s->RFTSParams->EventInserted(i);
    s->RFTSEvents->EventInserted(i);
    s->LnkParams->EventInserted(i);
}

void AnnounceDeleted(TSorData* s, int i) {
    s->KeyEvents->EventDeleted(i);
    s->RFTSParams->EventDeleted(i);
    s->RFTSEvents->EventDeleted(i);
    s->LnkParams->EventDeleted(i);
}

// True when a time of the reference, taken as a distance, lies within the trace.
bool FitsTrace(const TSorData* s, const TSorData* ref, double t) {
    double d = ref->TimeToDistance(t);
    return !(d < s->GetStartDistance() || d > s->GetEndDistance());
}

// A time of the reference carried over to the trace by its distance.
double MapTime(const TSorData* s, const TSorData* ref, double t) { return s->DistanceToTime(ref->TimeToDistance(t)); }

// The values of the copied events (every one behind event 0), measured on the trace they now lie
// on once all of them stand in their places: an event that stores no marker places is measured
// on the places the trace window puts its markers on (from its time, its pulse and the events
// beside it). Events listed behind the fibre's end lie on no fibre of the link: they keep their
// reflectance, but no loss or attenuation is read in the noise there. The end event comes last,
// with the end-to-end loss and the return loss that the attenuations of the others give.
void MeasureCopiedEvents(TSorData* s) {
    const int count = s->KeyEvents->Events->GetCount();
    const int endIndex = EndEventIndex(s);
    for (int i = 1; i < count; ++i) {
        TSorBlockKeyEvents1E* e = s->KeyEvents->Events->GetItem(i);
        // The places it stores, or those it gets where it stores none.
        const std::array<double, 5> places = EventMarkerTimes(*s, i);
        e->ML[0] = SaturateCast<int32_t>(places[0]);
        e->ML[1] = SaturateCast<int32_t>(places[1]);
        e->ML[2] = SaturateCast<int32_t>(places[3]);
        e->ML[3] = SaturateCast<int32_t>(places[4]);
        if (i == endIndex && e->IsEndEvent()) continue;
        ComputeEventReflectance(s, e);
        if (i <= endIndex) {
            ComputeEventLoss(s, e);
        } else {
            e->EL = 0;
            e->ACI = 0;
        }
    }
    TSorBlockKeyEvents1E* end = endIndex > 0 ? s->KeyEvents->Events->GetItem(endIndex) : nullptr;
    if (end && end->IsEndEvent()) RecomputeEndEvent(s, end);
}

} // namespace

int InsertEvent(TSorData* s, TSorBlockKeyEvents1E* e, int recompute) {
    if (!s || !e) return 1;
    if (s->TimeToDistance(double(e->EPT) + 1) < s->GetStartDistance() ||
        s->TimeToDistance(e->EPT) > s->GetEndDistance())
        return 1;
    TSorBlockKeyEvents* ke = s->KeyEvents;
    int count = ke->Events->GetCount();
    if (count >= kMaxListEntries) return 1;
    int i = 0;
    while (i < count && !(ke->Events->GetItem(i)->EPT > e->EPT)) ++i;
    ke->Events->Insert(e, i);
    ke->TNKE = CountPlus(ke->TNKE, 1);
    e->EN = int16_t(i + 1);
    AnnounceInserted(s, i);
    if (recompute) RecomputeEvent(s, e, 0);
    return 0;
}

int InsertQzvEvent(TSorData* s, TSorBlockQZVEvents1E* section) {
    if (!s || !section) return 1;
    for (int k = 0; k < 3; ++k) {
        if (section->ML[k] == 0) continue;
        double d = s->TimeToDistance(section->ML[k]);
        if (d < s->GetStartDistance() || d > s->GetEndDistance()) return 1;
    }
    TSorBlockQZVEvents* qe = s->QZVEvents;
    int count = qe->Events->GetCount();
    if (count >= kMaxListEntries) return 1;
    int i = 0;
    while (i < count && !(qe->Events->GetItem(i)->ML[0] > section->ML[0])) ++i;
    ComputeSectionLoss(s, section);
    qe->Events->Insert(section, i);
    qe->TNE = CountPlus(qe->TNE, 1);
    return 0;
}

void DeleteEvent(TSorData* s, int index, int kind) {
    if (!s) return;
    if (kind == 0) {
        TSorBlockQZVEvents* qe = s->QZVEvents;
        if (index < 0 || index >= qe->Events->GetCount()) return;
        qe->Events->Delete(index);
        qe->TNE = CountPlus(qe->TNE, -1);
        return;
    }
    TSorBlockKeyEvents* ke = s->KeyEvents;
    if (index <= 0 || index >= ke->Events->GetCount()) return;
    if (ke->Events->GetItem(index)->IsEndEvent()) return;
    ke->Events->Delete(index);
    ke->TNKE = CountPlus(ke->TNKE, -1);
    RenumberEvents(s);
    AnnounceDeleted(s, index);
    if (0 < index && index < ke->TNKE) ComputeLeadInAttenuation(s, ke->Events->GetItem(index));
}

void ClearEvents(TSorData* s) {
    if (!s || !s->KeyEvents) return;
    s->KeyEvents->Events->SetCount(0);
    s->KeyEvents->TNKE = 0;
    s->KeyEvents->EventsCleared();
    if (s->RFTSParams) s->RFTSParams->EventsCleared();
    if (s->RFTSEvents) s->RFTSEvents->EventsCleared();
    if (s->LnkParams) s->LnkParams->EventsCleared();
}

void CopyEventsFrom(TSorData* s, TSorData* ref) {
    // A trace cannot take the events of itself: clearing them first would lose them all.
    if (!s || !ref || s == ref) return;
    TSorBlockKeyEvents* ke = s->KeyEvents;
    // Event 0, the start of the fibre, stays; a trace without events gets a fresh one.
    if (ke->Events->GetCount() == 0) ke->Events->Add(new TSorBlockKeyEvents1E);
    ke->Events->SetCount(1);
    ke->TNKE = 1;
    *s->RFTSParams = *ref->RFTSParams;

    ke->EventsCleared();
    s->RFTSParams->EventsCleared();
    s->RFTSParams->EventInserted(0);
    s->RFTSEvents->EventsCleared();
    ke->EventInserted(0);
    s->RFTSEvents->EventInserted(0);
    s->LnkParams->EventsCleared();
    s->LnkParams->EventInserted(0);

    const TArraySBKEE* events = ref->KeyEvents->Events;
    for (int i = 1; i < events->GetCount() && ke->Events->GetCount() < kMaxListEntries; ++i) {
        const TSorBlockKeyEvents1E* r = events->GetItem(i);
        bool end = r->IsEndEvent() != 0;
        bool fits = FitsTrace(s, ref, r->EPT);
        for (int k = 0; k < 5 && fits && !end; ++k)
            if (r->ML[k] != 0 && !FitsTrace(s, ref, r->ML[k])) fits = false;
        if (!fits) continue;
        auto* e = new TSorBlockKeyEvents1E;
        e->Assign(*r);
        // A marker the template does not set stays unset on the trace too.
        for (int k = 0; k < 5; ++k)
            e->ML[k] = r->ML[k] != 0 ? SaturateCast<int32_t>(MapTime(s, ref, r->ML[k]) + 0.5) : 0;
        e->ML[4] = 0;
        e->EPT = SaturateCast<int32_t>(MapTime(s, ref, r->EPT) + 0.5);
        e->EN = CountPlus(ke->TNKE, 1);
        ke->Events->Add(e);
        ke->TNKE = CountPlus(ke->TNKE, 1);
        AnnounceInserted(s, ke->TNKE - 1);
    }
    MeasureCopiedEvents(s);
    *s->RFTSParams = *ref->RFTSParams;

    TSorBlockQZVEvents* qe = s->QZVEvents;
    qe->Events->Clear();
    qe->TNE = 0;
    const TArraySB_EE* sections = ref->QZVEvents->Events;
    for (int i = 0; i < sections->GetCount() && qe->Events->GetCount() < kMaxListEntries; ++i) {
        const TSorBlockQZVEvents1E* r = sections->GetItem(i);
        bool fits = true;
        for (int k = 0; k < 3 && fits; ++k)
            if (r->ML[k] != 0 && !FitsTrace(s, ref, r->ML[k])) fits = false;
        if (!fits) continue;
        auto* c = new TSorBlockQZVEvents1E;
        c->Assign(*r);
        SetCodeChar(c->EC, 1, 'T');
        for (int k = 0; k < 3; ++k) c->ML[k] = SaturateCast<int32_t>(MapTime(s, ref, r->ML[k]));
        ComputeSectionLoss(s, c);
        qe->Events->Add(c);
        qe->TNE = CountPlus(qe->TNE, 1);
    }

    s->LnkParams->Assign(*ref->LnkParams);
}

void RenumberEvents(TSorData* s) {
    if (s) s->KeyEvents->Renumber();
}
