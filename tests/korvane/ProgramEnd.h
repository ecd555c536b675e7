// The end of a measurement as the program makes it: the measured trace goes into a trace of the
// measurement window (as the last result shown), and the measurement session finishes the run
// with the thresholds, the smoothing and the analysis of the real analysis library (automat.so
// from the build's bin folder) and writes "meas.sor". What the run stored is read back from that
// file; a second analysis of the saved points (as `sordump --analyse` makes it) shows whether the
// stored events are the ones those points give, and so do Mode > Analysis of the trace in its
// window (shown smoothed) and of the file opened again (smoothed again as it opens).
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/math/Thresholds.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "host/device/MeasureSession.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorFxdParams.h"
#include "model/SorKeyEvents.h"
#include "support/TestData.h"

// One key event as a trace stores it.
struct TStoredEvent {
    std::string Code; // the first two characters of the event code ("1F", "0F", "2E", ...)
    double Km = 0;
    double Loss = 0;        // dB
    double Reflectance = 0; // dB; a bound for a saturated reflection ('2')
    int32_t Time = 0;       // EPT

    bool Reflective() const { return !Code.empty() && (Code[0] == '1' || Code[0] == '2'); }
    bool Saturated() const { return !Code.empty() && Code[0] == '2'; }
    bool End() const { return Code.size() > 1 && Code[1] == 'E'; }
};

inline std::vector<TStoredEvent> StoredEvents(const TSorData& trace) {
    std::vector<TStoredEvent> out;
    if (!trace.KeyEvents || !trace.FxdParams) return out;
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i);
        if (!e) continue;
        TStoredEvent s;
        s.Code = std::string(e->EC.c_str()).substr(0, 2);
        s.Time = e->EPT;
        s.Km = trace.TimeToDistance(e->EPT);
        s.Loss = e->GetLoss();
        s.Reflectance = e->GetReflectance();
        out.push_back(s);
    }
    return out;
}

inline std::string EventsText(const std::vector<TStoredEvent>& events) {
    std::string out;
    for (const TStoredEvent& e : events) {
        char line[160];
        std::snprintf(line, sizeof line, "  %s %.4f km, loss %.3f dB, reflectance %.2f dB\n", e.Code.c_str(), e.Km,
                      e.Loss, e.Reflectance);
        out += line;
    }
    return out.empty() ? "  (no events)\n" : out;
}

// Where two lists of events differ (code, place, loss, reflectance); empty when they agree.
inline std::string EventDifferences(const std::vector<TStoredEvent>& a, const std::vector<TStoredEvent>& b) {
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i].Code == b[i].Code && a[i].Time == b[i].Time && std::fabs(a[i].Loss - b[i].Loss) < 0.0005 &&
               std::fabs(a[i].Reflectance - b[i].Reflectance) < 0.0005;
    return same ? "" : "stored:\n" + EventsText(a) + "analysed again:\n" + EventsText(b);
}

// The program's end of a run with its analysis library.
class TProgramEnd {
public:
    // The preferences as the program ships them (DoAuto and DoFilter on).
    TProgramEnd() {
        loaded = modules.Dll->LoadAuto(TestBinDir() + "/automat.so");
        preferences.DoAuto = 1;
        preferences.DoFilter = 1;
    }

    // What one run left.
    struct TResult {
        std::unique_ptr<TSorData> Shown = std::make_unique<TSorData>(); // the window's trace after the run
        std::unique_ptr<TSorData> Saved = std::make_unique<TSorData>(); // meas.sor read back
        std::vector<TStoredEvent> Events;                               // those meas.sor stores
        std::vector<TStoredEvent> Again;                                // a new analysis of the points meas.sor stores
        std::vector<TStoredEvent> InWindow; // Mode > Analysis of the window's trace after the run
        std::vector<TStoredEvent> Opened;   // Mode > Analysis of meas.sor opened again
        bool Written = false;
    };

    // Finishes a run whose device trace is measured (the run's code result) in dir.
    TResult Finish(const TSorData& measured, const std::string& dir, int result = 0) {
        TResult r;
        TMeasureSeries series;
        TRefList traces;
        TMeasureWindowLink link;
        link.Modules = [this] { return &modules; };
        link.Thresholds = [this]() -> const TTH* { return &thresholds; };
        link.Traces = [&traces] { return &traces; };
        link.Preferences = [this]() -> const TRefPreferences* { return &preferences; };
        // No boxes, no tones, no next run: the files are what the test reads.
        link.Unattended = [] { return true; };
        link.AppFile = [&dir](const char* file) { return dir + "/" + file; };
        TMeasureSession session(series, link);
        std::unique_ptr<TRef> ref = session.NewTrace("meas%02d.sor");
        ref->SorData->Assign(measured);
        ref->SorData->DataPts->TNDP = 0;
        session.MeasRef = ref.get();
        traces.Add(ref.release());
        session.ShowData(measured, true);
        TMeasureRunEnd end;
        end.Result = result;
        end.DoAuto = preferences.DoAuto != 0;
        end.DoFilter = preferences.DoFilter != 0;
        r.Written = session.Finish(end, true, nullptr);
        r.Shown->Assign(*traces.GetSorData(0));
        const std::string path = dir + "/meas.sor";
        if (r.Written) {
            TSorFile f(path.c_str(), "rb");
            r.Saved->Read(&f);
            r.Events = StoredEvents(*r.Saved);
            r.Again = Reanalyse(*r.Saved);
            TRef opened;
            opened.FileName = path.c_str();
            if (modules.Files->Read(&opened)) r.Opened = Reanalyse(*opened.SorData);
        }
        r.InWindow = Reanalyse(*r.Shown);
        return r;
    }

    // The events a new analysis finds on a copy of the trace as its file holds it.
    std::vector<TStoredEvent> Reanalyse(const TSorData& saved) {
        TSorData copy;
        copy.Assign(saved);
        TAutoData request;
        request.Trace = &copy;
        modules.RunAuto(acAnalyse, &request, 0);
        return StoredEvents(copy);
    }

    TModules modules;
    TTH thresholds;
    TRefPreferences preferences;
    bool loaded = false;
};
