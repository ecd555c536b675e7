// The traces of the analysis's accuracy families (synth/AccuracyFamilies.h), made and judged: a
// generated trace from its description; a measured one as the measurement tests measure
// (ModelRuns.h): the simulated reflectometer on the in-process link, given the trace's fibre, and
// Korvane.so driven at the trace's choice of the model's set-up dialog as the measurement thread
// drives it (an averaged run, or a fast one stopped after its second result: each refresh of a fast
// run holds a refresh's sweeps, however long it runs), the trace read back from its file. Each is analysed with the thresholds the program ships and
// judged (synth/FamilyReport.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "korvane/ModelRuns.h"
#include "korvane/RelmoBench.h"
#include "synth/FamilyReport.h"
#include "synth/SynthTrace.h"

// The results a fast run shows before it is stopped.
constexpr int kFamilyFastResults = 2;

// The trace the simulated reflectometer measures of a measured family trace's fibre, read back
// from its file into dir; null, with the reason, when the run gave none.
inline std::unique_ptr<TSorData> MeasureFamilyTrace(TKorvane& k, const TFamilyTrace& t, const std::string& dir,
                                                    std::string* why) {
    TSynthDescription fibre;
    if (!ParseSynthDescription(t.Description, fibre, why)) return nullptr;
    TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
    bench.measure->UseSetup(SimReflectometerSetup(2, true, fibre));
    TModelChoice choice;
    choice.Range = t.Setting.Range;
    choice.Cycle = t.Setting.Cycle;
    choice.Pulse = t.Setting.Pulse;
    TModelRun run = RunModel(k, &bench.link, bench.info, choice, t.Setting.Fast, dir, kFamilyFastResults);
    if (!run.Why.empty()) {
        *why = "the set-up dialog does not offer the choice: " + run.Why;
        return nullptr;
    }
    if (run.Result != 0 || run.Trace->GetPointCount() < 2) {
        *why = "the run ended with code " + std::to_string(run.Result) + " and " +
               std::to_string(run.Trace->GetPointCount()) + " points";
        return nullptr;
    }
    return std::move(run.Trace);
}

// Trace `index` of a family, made or measured (through k, in dir), analysed and judged.
inline TFamilyOutcome FamilyOutcome(const TFamily& f, int index, TKorvane& k, const std::string& dir) {
    if (!f.Measured) return GeneratedFamilyOutcome(f, index);
    const TFamilyTrace t = DrawFamilyTrace(f, index);
    std::string why;
    const std::unique_ptr<TSorData> trace = k.loaded ? MeasureFamilyTrace(k, t, dir, &why) : nullptr;
    if (!trace) {
        TFamilyOutcome o;
        o.Trace = t;
        o.Error = k.loaded ? why : "Korvane.so did not load: " + k.Library.LastError();
        return o;
    }
    return JudgeFamilyOutcome(f, t, *trace);
}

// Every trace of a family (of its seed set), in order.
inline std::vector<TFamilyOutcome> FamilyOutcomes(const TFamily& f, TKorvane& k, const std::string& dir) {
    std::vector<TFamilyOutcome> outcomes;
    for (int i = 0; i < f.Size; ++i) outcomes.push_back(FamilyOutcome(f, i, k, dir));
    return outcomes;
}

// Every trace of a family over a range of seed sets, set by set.
inline std::vector<TFamilyOutcome> FamilyOutcomes(const TFamily& f, const TSeedRange& seeds, TKorvane& k,
                                                  const std::string& dir) {
    std::vector<TFamilyOutcome> outcomes;
    for (int set = seeds.First; set <= seeds.Last; ++set)
        for (TFamilyOutcome& o : FamilyOutcomes(FamilyAtSeedSet(f, set), k, dir)) outcomes.push_back(std::move(o));
    return outcomes;
}
