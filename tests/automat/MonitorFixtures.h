// Base and current trace pairs for the monitoring comparison. The base is a generated trace
// analysed by the library, with one loss section per fibre stretch between its key events and
// an RFTS parameters block (levels, a threshold set per key event, universal parameters); the
// current trace is generated from the same description with the changes a test asks for (a new
// splice, a break, a level offset) and analysed the same way. Used by the tests and the
// benchmarks, so nothing here depends on the test framework.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/math/EventEdit.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

// One threshold of a set: absolute or relative, and its stored value (0.001 dB or dB/km; an
// absolute reflectance as -dB x 1000, up to 65535).
struct TMonitorThreshold {
    bool Absolute = false;
    int Value = 0;
};

struct TMonitorParameter {
    std::string Name;
    int32_t Value = 0;
    uint16_t Scale = 1;
};

struct TMonitorSetup {
    std::string Base;    // description of the base fibre (tests/synth)
    std::string Changes; // tokens added to it for the current trace
    std::vector<std::string> Levels = {"Level 1"};
    int ActiveLevel = 0;
    bool Enabled = true;
    TMonitorThreshold Loss{false, 500};         // 0.5 dB more loss than the base
    TMonitorThreshold Reflectance{false, 5000}; // 5 dB more or less reflectance
    TMonitorThreshold Attenuation{false, 200};  // 0.2 dB/km
    bool EventSets = true;                      // false: the levels hold no per-event threshold sets
    std::vector<TMonitorParameter> Parameters;
};

struct TMonitorPair {
    std::unique_ptr<TSorData> Base;
    std::unique_ptr<TSorData> Current;
};

// A generated trace with the events the library finds on it (thresholds from the trace); null
// with a message when the description cannot be built or analysed.
inline std::unique_ptr<TSorData> AnalysedTrace(const std::string& description, std::string* error) {
    auto t = std::make_unique<TSorData>();
    if (!BuildSynthTrace(description, *t, error)) return nullptr;
    automat::TAuto a;
    if (!a.Analyse(t.get(), nullptr, 1, 1)) {
        if (error) *error = "no analysis of: " + description;
        return nullptr;
    }
    return t;
}

inline void SetThreshold(TShortThreshold& t, const TMonitorThreshold& limit) {
    t.Absolute = limit.Absolute ? 1 : 0;
    t.AbsoluteThreshold = int16_t(uint16_t(limit.Value));
    t.RelativeThreshold = int16_t(uint16_t(limit.Value));
}

inline void AddUniversalParameter(TSorData& t, const TMonitorParameter& p) {
    auto* u = new TRFTSUniversalParameter;
    u->Name = p.Name.c_str();
    u->Value = p.Value;
    u->Scale = p.Scale;
    t.RFTSParams->UniversalParameters->Add(u);
    t.RFTSParams->TNUP = uint16_t(t.RFTSParams->UniversalParameters->GetCount());
}

// The monitoring set-up of a base trace: one loss section from the end of each key event's
// dead zone to the next event, the levels with their thresholds (one set per key event) and the
// universal parameters.
inline void AddMonitoring(TSorData& base, const TMonitorSetup& s) {
    const TArraySBKEE* events = base.KeyEvents->Events;
    for (int i = 0; i + 1 < events->GetCount(); ++i) {
        auto* section = new TSorBlockQZVEvents1E;
        section->EC = "DU9999";
        section->LMT = "LS";
        section->ML[0] = events->GetItem(i)->ML[2];
        section->ML[1] = events->GetItem(i + 1)->EPT;
        section->ML[2] = 0;
        if (InsertQzvEvent(&base, section) != 0) delete section;
    }
    TSorBlockRFTSParameters& p = *base.RFTSParams;
    for (const std::string& name : s.Levels) {
        auto* level = new TRFTSLevel;
        level->Enabled = 1;
        level->LevelName = name.c_str();
        level->OwnSet.Enabled = s.Enabled ? 1 : 0;
        SetThreshold(level->OwnSet.Thresholds[0], s.Loss);
        SetThreshold(level->OwnSet.Thresholds[1], s.Reflectance);
        SetThreshold(level->OwnSet.Thresholds[2], s.Attenuation);
        p.Levels->Add(level);
    }
    p.TNL = uint16_t(p.Levels->GetCount());
    p.ActiveLevel = int16_t(s.ActiveLevel);
    if (s.EventSets) automat::ResyncEventLists(&base);
    for (const TMonitorParameter& u : s.Parameters) AddUniversalParameter(base, u);
}

// false with a message when a trace cannot be made.
inline bool MakeMonitorPair(const TMonitorSetup& s, TMonitorPair& pair, std::string* error) {
    pair.Base = AnalysedTrace(s.Base, error);
    if (!pair.Base) return false;
    AddMonitoring(*pair.Base, s);
    pair.Current = AnalysedTrace(s.Base + " " + s.Changes, error);
    return pair.Current != nullptr;
}
