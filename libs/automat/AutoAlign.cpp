// The alignment of a monitoring trace C to its base trace A before the comparison judges its
// events: sections of A whose fitted attenuation changed in C are re-analysed on a copy of C
// made straight fibre outside the section, and the events found there are inserted into C;
// the end of C's fibre is predicted from an analysis of a copy whose changed tail is kept, and
// the events beyond it are removed.
#include "libs/automat/AutoAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/AutoMonitor.h"
#include "libs/automat/AutoTrace.h"
#include "model/LogFile.h"
#include "model/Saturate.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

namespace {

// Events of the same time within this many time units are one event.
constexpr int64_t kSameTime = 9;

int32_t TimeOfPoint(const TSorData* trace, int64_t i) {
    return SaturateCast<int32_t>(trace->PointToTime(SaturateCast<int32_t>(i)));
}

// Attenuation (dB/km) of a loss section of A: its loss over its length.
double SectionLossRate(const TSorData* A, const TSorBlockQZVEvents1E* S) {
    const double km = A->TimeToDistance(S->ML[1]) - A->TimeToDistance(S->ML[0]);
    return km > 0 ? S->GetLoss() / km : 0.0;
}

TSorBlockKeyEvents1E* CopyOf(const TSorBlockKeyEvents1E* e) {
    if (!e) return nullptr;
    auto* c = new TSorBlockKeyEvents1E;
    c->Assign(*e);
    return c;
}

} // namespace

// ---- Helpers -------------------------------------------------------------------------------

double MeanLevel(TSorData* trace, int i, int k) {
    const int64_t n = trace->DataPts->TNDP;
    if (i < 0 || i >= n) return 0;
    const int64_t j = std::min<int64_t>({std::max(k, 0), i, n - 1 - i});
    double sum = 0;
    for (int64_t p = i - j; p <= i + j; ++p) sum += trace->GetLevel(int32_t(p));
    return sum / double(2 * j + 1);
}

int IndexOfEvent(TSorData* trace, const TSorBlockKeyEvents1E* event) {
    const TArraySBKEE* events = trace->KeyEvents->Events;
    for (int i = 0; i < events->GetCount(); ++i)
        if (events->GetItem(i) == event) return i;
    return -1;
}

int32_t FindDeadZoneEnd(TSorData* trace, int32_t eventTime, int32_t limitTime) {
    const int64_t count = trace->DataPts->TNDP;
    int64_t lim = limitTime > 0 ? TruncIndex(trace->TimeToPoint(limitTime)) : 0;
    if (lim <= 0 || lim > count) lim = count;
    int64_t p = TruncIndex(trace->TimeToPoint(eventTime));
    const int64_t half = TruncIndex(trace->TimeToPoint(eventTime + 0.5 * PulseTimeAt(trace->FxdParams, eventTime)));
    if (p + 5 >= lim) return TimeOfPoint(trace, lim);
    p = std::max<int64_t>(p, 0);

    // Steps of the 3-point means per sample for slopes in dB/km.
    const double perSample = trace->FxdParams->GetSampleTime(0) / trace->DistanceToTime(1.0);
    const double flatLow = -0.2 * perSample, flatHigh = 0.1 * perSample;
    const double rise = 1.0 * perSample, fall = -10.0 * perSample;
    auto level = [&](int64_t i) { return MeanLevel(trace, int(i), 1); };

    const double m0 = level(p);
    double d = level(p + 1) - m0;
    int run = 0, early = 0;
    bool rising = false, peak = false, past = false;
    while (p + 6 < lim) {
        if (peak) {
            // After a reflection: where its fall has ended.
            if (past) {
                if (d > flatLow) return TimeOfPoint(trace, p);
            } else if (d < fall || level(p) < m0) {
                past = true;
            }
        } else if (d > rise) {
            if (rising) {
                ++run;
                peak = true; // the second rising step in a row
            } else {
                rising = true;
                run = 1;
            }
        } else {
            if (rising) {
                run = 0;
                rising = false;
            }
            if (p < half) {
                if (++early >= 2) run = 0;
            } else if (flatLow < d && d < flatHigh) {
                early = 0;
                if (++run >= 5) return TimeOfPoint(trace, p);
            }
        }
        ++p;
        d = level(p + 1) - level(p);
    }
    return TimeOfPoint(trace, lim);
}

// ---- Thresholds and analyses -----------------------------------------------------------------

TMonitorAlignment::TMonitorAlignment(const TMonitorParams& params)
    : Params(params), Analysis(std::make_unique<TAuto>()) {}

TMonitorAlignment::TMonitorAlignment(const TMonitorParams& params, const TTH& thresholds, const TEngineRules& rules)
    : TMonitorAlignment(params) {
    Analysis->TH = thresholds;
    Analysis->Rules = rules;
}

TMonitorAlignment::~TMonitorAlignment() = default;

void TMonitorAlignment::ApplyAutoThresholds(TSorData* trace) const {
    trace->FxdParams->SetLossThreshold(Params.AutoLT);
    trace->FxdParams->SetReflectanceThreshold(Params.AutoRT);
    trace->FxdParams->SetEndThreshold(Params.AutoET);
    trace->QZVParams->SetAttenuationThreshold(Params.AutoCT);
}

void TMonitorAlignment::AnalyseCopy(TSorData* trace, bool applyAuto) {
    if (applyAuto) ApplyAutoThresholds(trace);
    // One analysis object serves every copy, as one serves a service call: a threshold that a copy
    // does not set (a reflectance threshold of 0) stays as the analysis had it.
    Analysis->Analyse(trace, nullptr, 1, 1);
}

double SectionAttenuation(TSorData* trace, int32_t t1, int32_t t2) {
    if (t2 <= t1) return 0;
    double slope = 0, intercept = 0;
    ::LeastSquaresLine(trace, t1, t2, &slope, &intercept);
    const double km = trace->TimeToDistance(t2) - trace->TimeToDistance(t1);
    return km > 0 ? -slope * (double(t2) - double(t1)) / km : 0.0;
}

bool TMonitorAlignment::AttenuationChanged(TSorData* A, TSorData* C, int32_t t1, int32_t t2) const {
    const double span = double(t2) - double(t1);
    const int64_t w = SaturateCast<int64_t>(std::min(C->DistanceToTime(Params.EvtSearchStep), span));
    if (w <= 0) return false;
    int64_t p = t1, q = t1;
    do {
        q = p + w;
        if (q > t2) {
            q = t2;
            p = t2 - w;
        }
        const double now = SectionAttenuation(C, int32_t(p), int32_t(q));
        if (std::fabs(now - SectionAttenuation(A, int32_t(p), int32_t(q))) > Params.EvtDetectDeltaCT) return true;
        p += w - w / 10; // the windows overlap by a tenth
    } while (q < t2);
    return false;
}

void StraightenTrace(TSorData* trace, double t1, double t2, double x) {
    const int32_t count = trace->DataPts->TNDP;
    if (count < 2) return;
    TSorFilter filter(trace);
    // The levels where the straight fibre joins the trace, from the smoothed points.
    filter.Apply(5);
    const int32_t i1 = std::clamp(SaturateCast<int32_t>(trace->TimeToPoint(t1)), 0, count - 1);
    const int32_t i2 = std::clamp(SaturateCast<int32_t>(trace->TimeToPoint(t2)), 0, count - 1);
    const double L1 = trace->GetLevel(i1);
    const double L2 = trace->GetLevel(i2);
    filter.Apply(0);

    TSorBlockDataPoints* points = trace->DataPts;
    const double step = x * (trace->PointToDistance(1) - trace->PointToDistance(0));
    const double top = trace->GetShift();
    const double bottom = trace->GetMinLevel();
    // Before t1: the fibre rising back towards the start from L1.
    double v = L1 + x * trace->PointToDistance(i1);
    points->SetValue(0, v);
    for (int32_t k = 0; k < i1; ++k) {
        v -= step;
        points->SetValue(k, std::min(v, top));
    }
    // After t2: the fibre falling from L2 until the end threshold is passed, then nothing.
    v = L2;
    points->SetValue(i2, bottom);
    const double endDrop = trace->FxdParams->GetEndThreshold() + 0.5;
    int32_t k = i2;
    while (v - bottom > endDrop && k < count - 20) {
        v -= step;
        points->SetValue(k, v);
        ++k;
    }
    for (; k < count; ++k) points->SetValue(k, bottom);
    filter.Apply(5);
    filter.DropBackup();
}

// ---- Events --------------------------------------------------------------------------------

TSorBlockKeyEvents1E* TMonitorAlignment::FindMatchingEvent(TSorData* X, TSorData* Y,
                                                           TSorBlockKeyEvents1E* event) const {
    if (!Y || !event) return nullptr;
    const int n = KeyEventCount(Y);
    for (int k = 0; k < n; ++k) {
        TSorBlockKeyEvents1E* e = Y->KeyEvents->GetEvent(k);
        if (std::llabs(int64_t(e->EPT) - int64_t(event->EPT)) <= kSameTime) return e;
    }
    for (int k = 0; k < n; ++k) {
        TSorBlockKeyEvents1E* e = Y->KeyEvents->GetEvent(k);
        if (IsNearEvent(Params, e->EPT, X, event)) return e;
    }
    return nullptr;
}

TSorBlockKeyEvents1E* TMonitorAlignment::InsertNewEvent(TSorData* trace, TSorBlockKeyEvents1E* event,
                                                        bool alarm) const {
    auto* N = new TSorBlockKeyEvents1E;
    N->Assign(*event);
    if (InsertEvent(trace, N, 1) != 0) {
        // Outside the trace: nothing is inserted.
        delete N;
        return nullptr;
    }
    const int k = IndexOfEvent(trace, N);
    const int n = trace->KeyEvents->Events->GetCount();
    if (Params.CorrectMarkers) {
        // The sections of the neighbours end at the new event and start after its dead zone.
        for (int j = k - 1; j >= 0; --j) {
            TSorBlockKeyEvents1E* E = trace->KeyEvents->GetEvent(j);
            if (!(N->EPT < E->ML[3])) continue;
            E->ML[3] = N->EPT;
            if (E->ML[2] >= E->ML[3]) E->ML[2] = FindDeadZoneEnd(trace, E->EPT, E->ML[3]);
            RecomputeEvent(trace, E, 0);
        }
        for (int j = k + 1; j < n; ++j) {
            TSorBlockKeyEvents1E* E = trace->KeyEvents->GetEvent(j);
            if (!(E->ML[0] < N->ML[2])) continue;
            E->ML[0] = N->ML[2];
            if (E->ML[0] >= E->ML[1]) E->ML[1] = SaturateCast<int32_t>(int64_t(E->ML[0]) + 1);
            RecomputeEvent(trace, E, 0);
        }
    }
    // The new event's own markers stay between its neighbours.
    bool changed = false;
    if (k > 0 && N->ML[0] < trace->KeyEvents->GetEvent(k - 1)->ML[2]) {
        N->ML[0] = trace->KeyEvents->GetEvent(k - 1)->ML[2];
        changed = true;
    }
    if (k < n - 1 && trace->KeyEvents->GetEvent(k + 1)->EPT < N->ML[3]) {
        N->ML[3] = trace->KeyEvents->GetEvent(k + 1)->EPT;
        if (N->ML[3] < N->ML[2]) N->ML[2] = N->EPT;
        changed = true;
    }
    if (changed) RecomputeEvent(trace, N, 0);
    if (TSorBlockRFTSEvents1E* m = MonitoredEvent(trace, k)) m->SetBase(1);
    if (alarm) trace->RFTSEvents->SetAlarm(1);
    return N;
}

bool IsSignificantEvent(TSorData* trace, TSorBlockKeyEvents1E* event) {
    if (!trace || !event) return false;
    return event->GetLoss() > trace->FxdParams->GetLossThreshold() ||
           event->GetReflectance() > trace->FxdParams->GetReflectanceThreshold();
}

void TMonitorAlignment::FindNewEvents(TSorData* A, TSorData* C) {
    const double fiberEnd = GetEndOfFibreTime(A);
    const TSorBlockQZVEvents* sections = A->QZVEvents;
    const int count = std::clamp<int>(sections->TNE, 0, sections->Events->GetCount());
    for (int s = 0; s < count; ++s) {
        const TSorBlockQZVEvents1E* S = sections->Events->GetItem(s);
        if (S->ML[0] > fiberEnd) break;
        if (!AttenuationChanged(A, C, S->ML[0], S->ML[1])) continue;

        // C as straight fibre of the section's attenuation outside the section, analysed.
        TSorData W;
        W.Assign(*C);
        ApplyAutoThresholds(&W);
        StraightenTrace(&W, S->ML[0], S->ML[1], SectionLossRate(A, S));
        AnalyseCopy(&W, false);

        const int found = KeyEventCount(&W);
        for (int k = 0; k < found; ++k) {
            TSorBlockKeyEvents1E* E = W.KeyEvents->GetEvent(k);
            if (E->EPT > fiberEnd) break;
            const bool candidate = S->ML[0] < E->EPT && !IsNearEvent(Params, S->ML[0], &W, E) &&
                                   !FindMatchingEvent(&W, C, E);
            if (!candidate) continue;
            if (E->EPT >= S->ML[1] || IsNearEvent(Params, S->ML[1], &W, E)) break;
            // An insertion that turns out insignificant is undone.
            TSorData kept;
            kept.Assign(*C);
            TSorBlockKeyEvents1E* N = InsertNewEvent(C, E, true);
            if (!IsSignificantEvent(C, N)) C->Assign(kept);
        }
    }
}

// ---- The fibre end ---------------------------------------------------------------------------

bool TMonitorAlignment::EventChanged(TSorData* A, TSorData* C, int i) const {
    TSorBlockKeyEvents1E* E = A->KeyEvents->GetEvent(i);
    if (!E) return true;
    const TSorBlockKeyEvents1E* F = FindMatchingEvent(A, C, E);
    // An event that C no longer shows has changed.
    if (!F) return true;
    if (std::fabs(E->GetAttenuation() - F->GetAttenuation()) > Params.EvtChangeCT || F->GetAttenuation() < 0.05)
        return true;
    if (E->IsEndEvent()) return std::fabs(E->GetLoss() - F->GetLoss()) > Params.EvtChangeET;
    const double now = SectionAttenuation(C, F->ML[2], F->ML[3]);
    return std::fabs(E->GetLoss() - F->GetLoss()) > Params.EvtChangeLT ||
           std::fabs(SectionAttenuation(A, E->ML[2], E->ML[3]) - now) > Params.EvtChangeCT || now < 0.05;
}

TSorBlockKeyEvents1E* TMonitorAlignment::PredictEndEvent(TSorData* A, TSorData* C) {
    // The trailing run of events of A that changed in C.
    const int count = KeyEventCount(A);
    int f = count;
    while (f >= 2 && EventChanged(A, C, f - 1)) --f;
    if (f == count) return CopyOf(LastKeyEvent(C));

    TSorData W;
    W.Assign(*C);
    ApplyAutoThresholds(&W);
    W.FxdParams->SetLossThreshold(A->FxdParams->GetLossThreshold());
    if (f > 0) {
        if (const TSorBlockKeyEvents1E* G = C->KeyEvents->GetEvent(f - 1)) {
            // Straight fibre before the section after the last unchanged event, with the
            // attenuation C shows there.
            double slope = 0, intercept = 0;
            ::LeastSquaresLine(&W, G->ML[2], G->ML[3], &slope, &intercept);
            const double x = -slope * W.FxdParams->GetGroupIndex() * 1e10 / kSorLightSpeed;
            StraightenTrace(&W, G->ML[2], W.GetEndTime(), x);
        }
    }
    AnalyseCopy(&W, false);
    return CopyOf(LastKeyEvent(&W));
}

void TMonitorAlignment::CompareFibreEnd(TSorData* A, TSorData* C, int32_t* end, int32_t* limit, int* result) {
    *limit = SaturateCast<int32_t>(GetEndOfFibreTime(A));
    std::unique_ptr<TSorBlockKeyEvents1E> Z(PredictEndEvent(A, C));
    const TSorBlockKeyEvents1E* last = LastKeyEvent(A);
    *end = last ? last->EPT : *limit;
    if (Z && Z->EPT < *end) {
        TSorBlockKeyEvents1E* M = FindMatchingEvent(C, C, Z.get());
        if (!M) {
            InsertNewEvent(C, Z.get(), false);
            M = FindMatchingEvent(C, C, Z.get());
        }
        if (!M) {
            // The predicted end cannot be placed on C: the fibre end is taken as unchanged.
            LogWarning('M', "automat: the predicted fibre end is not on the trace", "the fibre end is kept");
        } else {
            *end = M->EPT;
            if ((M->EPT < *limit || IsNearEvent(Params, *limit, C, Z.get())) && M != LastKeyEvent(C)) {
                *result = mrFiberEnd;
                if (TSorBlockRFTSEvents1E* m = MonitoredEvent(C, FindEventAtTime(C, M->EPT))) m->SetEndMoved(1);
                C->RFTSEvents->SetAlarm(1);
            }
        }
    }
    if (*end < *limit) *limit = *end;
}

void TrimEventsAfter(TSorData* C, int32_t end) {
    // Event 0, the start of the fibre, always stays.
    for (int i = C->KeyEvents->Events->GetCount() - 1; i >= 1; --i) {
        TSorBlockKeyEvents1E* e = C->KeyEvents->GetEvent(i);
        if (!(end < e->EPT)) continue;
        const char kind = CodeChar(e->EC, 1);
        SetCodeChar(e->EC, 1, 'A'); // no longer an end event, so it can be deleted
        const int before = C->KeyEvents->Events->GetCount();
        DeleteEvent(C, i, 1);
        if (C->KeyEvents->Events->GetCount() == before) {
            if (kind) SetCodeChar(e->EC, 1, kind);
            continue;
        }
        TSorBlockKeyEvents1E* prev = C->KeyEvents->GetEvent(i - 1);
        if (kind) SetCodeChar(prev->EC, 1, kind);
        prev->ML[2] = prev->ML[3] = SaturateCast<int32_t>(C->GetEndTime());
        RecomputeEvent(C, prev, 0);
    }
}

} // namespace automat
