// The analysis commands around the detection engine: where the thresholds come from, the work
// copy the engine runs on, what goes back into the caller's trace and what is recomputed there,
// the stamp in the software revision, the completion of a trace without an end event, and the
// event markers from an automatic analysis; the monitoring comparison is handed to its own
// object (AutoMonitor).
#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/MeasuredPoints.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/AutoMonitor.h"
#include "model/AnalysisStamp.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorGuard.h"
#include "platform/ExeDir.h"

namespace automat {

void StampSoftwareRevision(TString& sr) {
    RemoveAnalysisStamp(sr);
    sr += kRevisionStamp;
}

int ResyncEventLists(TSorData* trace) {
    if (!trace || !trace->KeyEvents) return 0;
    TSorBlockKeyEvents* ke = trace->KeyEvents;
    ke->EventsCleared();
    if (trace->RFTSParams) trace->RFTSParams->EventsCleared();
    if (trace->RFTSEvents) trace->RFTSEvents->EventsCleared();
    if (trace->LnkParams) trace->LnkParams->EventsCleared();
    const int n = ke->Events->GetCount();
    for (int i = 0; i < n; ++i) {
        ke->EventInserted(i);
        if (trace->RFTSParams) trace->RFTSParams->EventInserted(i);
        if (trace->RFTSEvents) trace->RFTSEvents->EventInserted(i);
        if (trace->LnkParams) trace->LnkParams->EventInserted(i);
    }
    return n;
}

int RecomputeEvents(TSorData* trace, TSorBlockKeyEvents* events, int firstOnly) {
    if (!trace || !events) return 0;
    for (int i = 1; i < events->Events->GetCount(); ++i) {
        RecomputeEvent(trace, events->Events->GetItem(i), 0);
        if (firstOnly) return 1;
    }
    return 0;
}

TAuto::~TAuto() = default;

int TAuto::ServiceCall(unsigned command, int* arg, TAutoData* data) {
    if (!data || !data->Trace) return 0;
    TSorData* trace = data->Trace;
    switch (command) {
    case acAnalyseIni: AnalyseByModule(trace, 1, 0); return 1;
    case acAnalyse: Analyse(trace, data->Thresholds, 1, 1); return 1;
    case acReadThresholds:
        if (!data->Thresholds || !trace->SupParams) return 0;
        return data->Thresholds->ReadWrite(trace->SupParams->OMID.c_str(), "r");
    case acAnalyseAppend: AnalyseByModule(trace, 0, 1); return 1;
    case acAnalyseIfNoEnd: CompleteEvents(trace); return 1;
    case acEventMarkers:
        if (!arg) return 0;
        EventMarkersCommand(trace, int16_t(*arg));
        return 1;
    case acMonitorCompare:
        if (!arg || !data->BaseTrace) return 0;
        return MonitorCompare(data->BaseTrace, trace, *arg != 0);
    default: return 0;
    }
}

int TAuto::MonitorCompare(TSorData* base, TSorData* trace, bool reuse) {
    return TMonitorComparison(TH, Rules).MonitorCompare(base, trace, reuse);
}

void TAuto::TakeTraceThresholds(const TSorData* trace) {
    if (trace->FxdParams) {
        TH.THLoss = trace->FxdParams->GetLossThreshold();
        // A reflectance threshold of 0 dB is no threshold: it would take every reflection for
        // a non-reflective event. Files of other makers store 0 when they keep none, and the
        // analysis then keeps the reflectance threshold it has.
        if (trace->FxdParams->RT != 0) TH.THRef = trace->FxdParams->GetReflectanceThreshold();
        TH.THEnd = trace->FxdParams->GetEndThreshold();
    }
    if (trace->QZVParams) TH.dBkm = trace->QZVParams->GetAttenuationThreshold();
}

void TAuto::ReadThresholds(const char* section) {
    // The threshold file lives beside the program, whatever the working folder is.
    const TString name = TH.FileName;
    TH.FileName = ResolveNextToExecutable(name.c_str()).c_str();
    TH.ReadWrite(section, "r");
    TH.FileName = name;
}

std::unique_ptr<TSorData> TAuto::DetectOnWorkCopy(TSorData* trace, int rebuild, bool& detected) {
    auto work = std::make_unique<TSorData>();
    // The caller's trace holds its measured points (Analyse): the engine sees them.
    work->Assign(*trace);
    if (work->QZVParams) work->QZVParams->SetFiltered(0);
    Trace = work.get();
    detected = DetectEvents(rebuild);
    return work;
}

bool TAuto::Analyse(TSorData* trace, TTH* given, int rebuild, int fromTrace) {
    if (!trace || !trace->KeyEvents) return false;
    // The events are found and measured on the points the file stores.
    const TMeasuredPointsScope measured(trace);
    if (fromTrace)
        TakeTraceThresholds(trace);
    else if (given && given != &TH)
        TH = *given;

    bool detected = false;
    std::unique_ptr<TSorData> work = DetectOnWorkCopy(trace, rebuild, detected);
    if (detected) {
        BuildKeyEvents(rebuild);
        trace->KeyEvents->Assign(*work->KeyEvents);
        if (trace->SupParams) StampSoftwareRevision(trace->SupParams->SR);
    }
    DetachView();
    Trace = trace;
    if (!detected) {
        // The caller's trace stays as it was, without the stamp of an analysis; the log says
        // why, so that an analysis that failed can be told from one that found nothing new.
        LogError('M', "automat: no fibre found:", DetectFault.c_str());
        return false;
    }
    ResyncEventLists(trace);
    RenumberEvents(trace);
    RecomputeEvents(trace, trace->KeyEvents, 0);
    if (Rules.EndWhereNoiseMeets && Found.end.inNoise) JudgeEndInNoise(trace);
    if (Rules.PlausibleValues) ClearImpossibleReflectances(trace);
    return true;
}

void TAuto::JudgeEndInNoise(TSorData* trace) const {
    // The recomputed end takes the highest point behind it for the top of its reflection. Where
    // the backscatter met the noise, a top less than 3 dB above the noise floor (as far as the
    // noise reaches) is the noise's, or the faint trace of something further on: no reflection
    // stands at the end, and it is non-reflective, with the value of no reflection. So is a top
    // further behind an end that stayed where the noise met it than its pulse and a window reach,
    // which stands less than the end threshold above the noise floor: clearer, the fibre would
    // have ended at it. An end moved on to a reflection behind the noise keeps it: that
    // reflection was held 3 dB above the floor over half a pulse, and the recomputed top may be
    // the first point of its rise.
    const int n = trace->KeyEvents->Events->GetCount();
    TSorBlockKeyEvents1E* end = n > 1 ? trace->KeyEvents->Events->GetItem(n - 1) : nullptr;
    const auto noReflection = [&] {
        const double top = trace->GetLevelAtTime(end->ML[4], 0);
        const double reach = double(2 * std::max<int64_t>(PulsePoints, 1) + Window);
        return top < NoiseFloor + 3 ||
               (top < NoiseFloor + TH.THEnd &&
                trace->TimeToPoint(double(end->ML[4])) - trace->TimeToPoint(double(end->EPT)) > reach);
    };
    if (end && end->IsEndEvent() && !Found.end.behindNoise && noReflection()) {
        end->ML[4] = end->EPT;
        end->SetER(::EventReflectance(trace, double(end->EPT), 0));
        if (end->EC.Length() > 0) end->EC = (TString("0") + (end->EC.c_str() + 1)).c_str();
    }
    // The fibre's line taken on through the noise to a reflection behind it lies below the
    // trace's floor: what the end loses there is hidden in the noise, and no gain.
    if (end && end->IsEndEvent() && Found.end.behindNoise && end->GetLoss() < 0) end->EL = 0;
}

void TAuto::ClearImpossibleReflectances(TSorData* trace) const {
    // No reflection returns more than the light sent: a reflectance of 0 dB or more is no measured
    // value (a peak over a base the trace does not show, or a top beyond the receiver's range).
    // The event stays, saturated, without a value.
    for (int i = 1; i < trace->KeyEvents->Events->GetCount(); ++i) {
        TSorBlockKeyEvents1E* ev = trace->KeyEvents->Events->GetItem(i);
        if (ev->GetReflectance() < 0) continue;
        ev->ER = 0;
        if (ev->EC.Length() > 0) ev->EC = (TString("2") + (ev->EC.c_str() + 1)).c_str();
    }
}

bool TAuto::AnalyseWithSection(TSorData* trace, const char* section, int rebuild, int fromTrace) {
    ReadThresholds(section);
    return Analyse(trace, &TH, rebuild, fromTrace);
}

bool TAuto::AnalyseByModule(TSorData* trace, int rebuild, int fromTrace) {
    if (!trace || !trace->SupParams) return false;
    const TString section = trace->SupParams->OMID;
    return AnalyseWithSection(trace, section.c_str(), rebuild, fromTrace);
}

int TAuto::SetEventMarkers(TSorData* trace, short index) {
    if (!trace || !trace->KeyEvents || !trace->FxdParams) return 0;
    const int count = trace->KeyEvents->Events->GetCount();
    if (index < 0) {
        for (int k = 0; k < count; ++k) SetEventMarkers(trace, short(k));
        return 1;
    }
    if (index >= count) return 0;
    TSorBlockKeyEvents1E* E = trace->KeyEvents->Events->GetItem(index);
    if (E->ML[1] > 0 || E->ML[3] > 0) return -1;

    if (!Trace) {
        // One analysed copy serves every event of the command.
        MarkerCopy = std::make_unique<TSorData>();
        MarkerCopy->Assign(*trace);
        Trace = MarkerCopy.get();
        MarkerCopyAnalysed = AnalyseByModule(Trace, 1, 0);
    }
    TSorData* copy = Trace;
    // Events that no analysis of the copy produced give no markers.
    if (copy == MarkerCopy.get() && !MarkerCopyAnalysed) return 0;
    const TArraySBKEE* R = copy->KeyEvents->Events;
    if (R->GetCount() < 2) return 0;

    const double w = ::PulseTimeAt(copy->FxdParams, double(E->EPT) - copy->TraceTimeOffset());
    for (int i = 0; i + 1 < R->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* A = R->GetItem(i);
        const TSorBlockKeyEvents1E* B = R->GetItem(i + 1);
        if (double(A->EPT) - w < double(E->EPT) && double(E->EPT) < double(A->EPT) + w) {
            // The analysis found this event: its markers.
            for (int m = 0; m < 5; ++m) E->ML[m] = A->ML[m];
            if (E->ACI == 0) E->ACI = A->ACI;
            return 1;
        }
        if (A->EPT <= E->EPT && E->EPT < B->EPT) {
            // The event lies inside a section the analysis found.
            E->ML[0] = A->ML[2];
            E->ML[1] = E->EPT;
            E->ML[2] = SaturateCast<int32_t>(double(E->EPT) + w);
            E->ML[3] = B->EPT;
            if (E->ACI == 0) {
                if (!MarkerView || MarkerView->Trace() != copy) MarkerView = std::make_unique<TAutoTrace>(copy);
                double y1 = 0, y2 = 0;
                const double t1 = E->ML[0], t2 = E->ML[1];
                const double km = copy->TimeToDistance(t2) - copy->TimeToDistance(t1);
                if (MarkerView->IsAttached() && km != 0) {
                    FitSection(*MarkerView, t1, t2, &y1, &y2);
                    E->SetACI((y1 - y2) / km);
                }
            }
            return 1;
        }
    }
    return 0;
}

void TAuto::EventMarkersCommand(TSorData* trace, short index) {
    Trace = nullptr;
    SetEventMarkers(trace, index);
    MarkerView.reset();
    MarkerCopy.reset();
    MarkerCopyAnalysed = false;
    Trace = nullptr;
}

int TAuto::CompleteEvents(TSorData* trace) {
    if (!trace || !trace->KeyEvents) return 1;
    const TMeasuredPointsScope measured(trace);
    Found.done = false;
    bool hasEnd = false;
    for (int i = 0; i < trace->KeyEvents->Events->GetCount(); ++i)
        if (trace->KeyEvents->Events->GetItem(i)->IsEndEvent()) hasEnd = true;
    if (!hasEnd) AnalyseByModule(trace, 0, 1);
    EventMarkersCommand(trace, -1);

    TSorBlockKeyEvents1E* F = trace->KeyEvents->GetEvent(0);
    if (!F) return 1;
    const double t = std::max(trace->PointToTime(10), 0.0);
    if (!(double(F->EPT) > t)) return 1;

    // The front event's reflectance comes from the front figures of a detection; when no
    // detection ran in this call, one runs on a work copy with the thresholds of an append.
    if (!Found.done && trace->SupParams) {
        ReadThresholds(trace->SupParams->OMID.c_str());
        TakeTraceThresholds(trace);
        bool detected = false;
        std::unique_ptr<TSorData> work = DetectOnWorkCopy(trace, 0, detected);
        DetachView();
        Trace = nullptr;
    }
    auto* ev = new TSorBlockKeyEvents1E;
    ev->EN = 0;
    ev->EPT = std::max(SaturateCast<int32_t>(trace->GetStartTime()), 0);
    ev->ML[2] = F->ML[0];
    ev->ML[3] = F->ML[1];
    if (Found.done)
        SetEventReflectance(ev, Found.start.frontPeak, Found.figures.startLevel, trace);
    else
        ev->EC = "0"; // nothing measured: a non-reflective start
    ev->EC += "F9999";
    ev->CMT = Comment;
    if (InsertEvent(trace, ev, 0) != 0) delete ev;
    return 1;
}

} // namespace automat
