/*
 * Turns analysed family traces into verdicts, figures and report text. JudgeFamilyOutcome analyses
 * a trace and judges the key events read back from it. GeneratedFamilyOutcome builds the trace
 * first, and records an error instead when it cannot. FamilyFiguresOf sums outcomes into counts
 * and a verdict string, and the text functions print these together with failure kinds grouped by
 * tag, the failing traces with a command that reproduces them, and one trace's known events beside
 * those found.
 */
#include "synth/FamilyReport.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "synth/AccuracyReport.h"
#include "synth/SynthTrace.h"

namespace {

std::string ReportLine(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A fault's Kind is used as the index into this array, so the order of the words has to follow the
// kind values.
const char* const kFaultWords[] = {"lost", "false", "loss off", "class wrong"};

std::string FaultLines(const TFamilyOutcome& o) {
    if (!o.Error.empty()) return "    not made: " + o.Error + "\n";
    std::string text;
    for (const TFamilyFault& f : o.Verdict.Faults)
        text += ReportLine("    %-11s ", kFaultWords[f.Kind]) + f.Text + "\n";
    return text;
}

// "pairs #12", "pairs seeds 3 #12".
std::string TraceName(const TFamilyTrace& t) {
    if (t.SeedSet == 0) return ReportLine("%s #%d", t.Family.c_str(), t.Index);
    return ReportLine("%s seeds %d #%d", t.Family.c_str(), t.SeedSet, t.Index);
}

std::string Heading(const TFamilyOutcome& o) { return TraceName(o.Trace) + "  " + o.Trace.Summary + "\n"; }

} // namespace

TFamilyOutcome JudgeFamilyOutcome(const TFamily& f, const TFamilyTrace& t, TSorData& trace) {
    TFamilyOutcome o;
    o.Trace = t;
    automat::TAuto a;
    // The analysis runs on the trace itself before KeyEventsOf reads its key events, so these two
    // calls must keep this order.
    AnalyseForReport(trace, f.LossThreshold, f.ReflectanceThreshold, f.EndThreshold, a);
    o.Found = KeyEventsOf(trace);
    // The point spacing is the distance between the first two points, and 0 for a trace with fewer
    // than two points.
    const double spacingKm = trace.GetPointCount() > 1 ? trace.PointToDistance(1) - trace.PointToDistance(0) : 0;
    const double pulseKm = FamilyPulseKm(trace.GetPulseWidthAtTime(0), trace.FxdParams->GetGroupIndex());
    o.Verdict = JudgeFamilyTrace(t, o.Found, pulseKm, spacingKm);
    return o;
}

TFamilyOutcome GeneratedFamilyOutcome(const TFamily& f, int index) {
    const TFamilyTrace t = DrawFamilyTrace(f, index);
    TSorData trace;
    std::string error;
    // A description the builder rejects yields an outcome with only Trace and Error set, which
    // FamilyFiguresOf counts as not made.
    if (!BuildSynthTrace(t.Description, trace, &error)) {
        TFamilyOutcome o;
        o.Trace = t;
        o.Error = "bad description: " + error;
        return o;
    }
    return JudgeFamilyOutcome(f, t, trace);
}

void TFamilyFigures::Add(const TFamilyFigures& next) {
    // The seed range is widened to the later last set while its first set is kept, and then the
    // counts are summed; the two verdict strings are not joined.
    Seeds.Last = std::max(Seeds.Last, next.Seeds.Last);
    Traces += next.Traces;
    Right += next.Right;
    Lost += next.Lost;
    False += next.False;
    Losses += next.Losses;
    Classes += next.Classes;
    Errors += next.Errors;
    Verdicts.clear();
}

bool TouchesValidation(const std::vector<TFamilyOutcome>& outcomes) {
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const TFamilyOutcome& o) { return kValidationSeeds.Holds(o.Trace.SeedSet); });
}

TFamilyFigures FamilyFiguresOf(const std::string& name, const std::vector<TFamilyOutcome>& outcomes) {
    TFamilyFigures figures;
    figures.Name = name;
    // The range runs from the first outcome's seed set to the last one's, so it is right only when
    // the outcomes come in seed order.
    if (!outcomes.empty()) figures.Seeds = {outcomes.front().Trace.SeedSet, outcomes.back().Trace.SeedSet};
    for (const TFamilyOutcome& o : outcomes) {
        ++figures.Traces;
        figures.Right += o.Right();
        figures.Errors += !o.Error.empty();
        figures.Lost += o.Verdict.Count(TFamilyFault::Lost);
        figures.False += o.Verdict.Count(TFamilyFault::False);
        figures.Losses += o.Verdict.Count(TFamilyFault::Loss);
        figures.Classes += o.Verdict.Count(TFamilyFault::Class);
        // Each trace adds one character in order, with not made checked before right: traces not
        // made, right and wrong give "!+-".
        figures.Verdicts += !o.Error.empty() ? '!' : o.Right() ? '+' : '-';
    }
    // Any validation trace clears the string, so validation figures keep counts only.
    if (TouchesValidation(outcomes)) figures.Verdicts.clear();
    return figures;
}

std::string FamilyFiguresText(const TFamily& f, const TFamilyFigures& n) {
    // The range is labelled validation when it overlaps the validation seeds at all, and tuning
    // only when it equals the tuning range exactly.
    const char* range = n.Seeds.Meets(kValidationSeeds) ? ", validation" : n.Seeds == kTuningSeeds ? ", tuning" : "";
    std::string text = ReportLine("%s: %s (thresholds: loss %.2f dB, reflectance %.0f dB, end %.0f dB)\n",
                                  f.Name.c_str(), f.About.c_str(), f.LossThreshold, f.ReflectanceThreshold,
                                  f.EndThreshold);
    text += ReportLine("  seeds %s%s: right %d of %d (%.1f %%)   events lost %d   false %d   losses off %d   classes "
                       "wrong %d\n",
                       n.Seeds.Text().c_str(), range, n.Right, n.Traces, n.Rate(), n.Lost, n.False, n.Losses,
                       n.Classes);
    if (n.Errors > 0) text += ReportLine("  traces not made: %d\n", n.Errors);
    return text;
}

std::string FamilyReportText(const TFamily& f, const std::vector<TFamilyOutcome>& outcomes) {
    std::string text = FamilyFiguresText(f, FamilyFiguresOf(f.Name, outcomes));
    const bool named = !TouchesValidation(outcomes);
    // The failure kinds: the traces that show each, most first.
    std::map<std::string, std::vector<int>> kinds;
    for (const TFamilyOutcome& o : outcomes) {
        std::vector<std::string> tags;
        // A tag counts once per trace, however many of that trace's faults carry it.
        for (const TFamilyFault& fault : o.Verdict.Faults)
            if (std::find(tags.begin(), tags.end(), fault.Tag) == tags.end()) tags.push_back(fault.Tag);
        // The error is cut at its first " and " (or kept whole when there is none), so errors that
        // differ only after that point share one kind.
        if (!o.Error.empty()) tags.push_back("not made: " + o.Error.substr(0, o.Error.find(" and ")));
        for (const std::string& tag : tags) kinds[tag].push_back(o.Trace.Index);
    }
    std::vector<std::pair<std::string, std::vector<int>>> sorted(kinds.begin(), kinds.end());
    // The map orders kinds by tag, and the stable sort by trace count, largest first, keeps that
    // tag order among kinds with equal counts.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    if (!sorted.empty())
        text += named ? "  failure kinds (traces, and three of them):\n" : "  failure kinds (traces):\n";
    for (const auto& [tag, traces] : sorted) {
        std::string examples;
        // Examples are the first three traces of the kind: a kind seen on traces 4, 9, 12 and 20
        // prints the count 4 followed by " #4 #9 #12".
        for (size_t k = 0; named && k < traces.size() && k < 3; ++k) examples += ReportLine(" #%d", traces[k]);
        text += ReportLine("  %5d  %-64s%s\n", int(traces.size()), tag.c_str(), examples.c_str());
    }
    return text;
}

std::string FamilyReproduction(const TFamilyTrace& t) {
    // A generated trace is reproduced from its description alone. A measured one is reproduced by
    // family, seed set and case, followed by the simulated measurement and its setting.
    if (!t.Measured) return "AutomatAccuracy_bench -d \"" + t.Description + "\"";
    const std::string seeds = t.SeedSet != 0 ? ReportLine(" --seeds %d", t.SeedSet) : std::string();
    return ReportLine("AutomatAccuracy_bench --family %s%s --case %d  (instsim --measure --fibre '", t.Family.c_str(),
                      seeds.c_str(), t.Index) +
           t.Description +
           ReportLine("' at range %d, resolution %d, pulse %d, %s)", t.Setting.Range, t.Setting.Cycle, t.Setting.Pulse,
                      t.Setting.Fast ? "fast" : "averaged");
}

std::string FamilyFailingText(const std::vector<TFamilyOutcome>& outcomes, const std::string& kind) {
    std::string text;
    for (const TFamilyOutcome& o : outcomes) {
        if (o.Right()) continue;
        // kind is matched as a substring, of "not made" for outcomes that were not made and of
        // each fault's tag. An empty kind shows every trace that is not right.
        bool shown = kind.empty() || (!o.Error.empty() && std::string("not made").find(kind) != std::string::npos);
        for (const TFamilyFault& f : o.Verdict.Faults) shown = shown || f.Tag.find(kind) != std::string::npos;
        if (shown) text += Heading(o) + FaultLines(o) + "    " + FamilyReproduction(o.Trace) + "\n";
    }
    return text;
}

std::string FamilyTraceText(const TFamilyOutcome& o) {
    std::string text = Heading(o) + "  " + FamilyReproduction(o.Trace) + "\n  events of the fibre:\n";
    for (const TFamilyEvent& e : o.Trace.Events) {
        text += ReportLine("  %10.4f km  loss %7.3f dB  ", e.Km, e.Loss);
        // The dash fills a field as wide as the reflectance field, so the event text lines up in
        // both cases.
        text += e.Reflective() ? ReportLine("refl %7.1f dB  ", e.Reflectance) : std::string("refl       -     ");
        text += e.What + "\n";
    }
    text += "  events found:\n" + EventLines(o.Found);
    text += o.Right() ? std::string("  right\n") : "  not right:\n" + FaultLines(o);
    return text;
}
