// The families in the accuracy report: each trace of a family made (or measured), analysed as the
// program analyses a measured trace (command 2, with the family's thresholds) and judged
// (FamilyVerdict); a family's figures (its right traces, the events lost, the false events, the
// losses off and the wrong classes), its failure kinds by the traces that show them, and its
// failing traces with what reproduces each.
#pragma once

#include <string>
#include <vector>

#include "synth/AccuracyFamilies.h"
#include "synth/EventScore.h"
#include "synth/FamilyVerdict.h"

class TSorData;

// One trace of a family and how the analysis did on it.
struct TFamilyOutcome {
    TFamilyTrace Trace;
    std::vector<TFoundEvent> Found;
    TFamilyVerdict Verdict;
    std::string Error; // why the trace was not made or measured: no verdict
    bool Right() const { return Error.empty() && Verdict.Right(); }
};

// Analyses the trace made for a family's trace with the family's thresholds and judges it.
TFamilyOutcome JudgeFamilyOutcome(const TFamily& f, const TFamilyTrace& t, TSorData& trace);
// Trace `index` of a generated family, made from its description, analysed and judged.
TFamilyOutcome GeneratedFamilyOutcome(const TFamily& f, int index);

struct TFamilyFigures {
    std::string Name;
    TSeedRange Seeds = kTuningSeeds; // the seed sets the figures are of
    int Traces = 0, Right = 0, Lost = 0, False = 0, Losses = 0, Classes = 0, Errors = 0;
    // One character per trace, in order: '+' right, '-' not, '!' not made (none for figures that
    // touch the validation range, whose traces are not told one by one).
    std::string Verdicts;
    double Rate() const { return Traces > 0 ? 100.0 * Right / Traces : 0.0; }
    // The figures of the seed sets that follow these added to them (the verdicts dropped).
    void Add(const TFamilyFigures& next);
};
// The figures of a family's outcomes (of the seed sets from the first trace's to the last's).
TFamilyFigures FamilyFiguresOf(const std::string& name, const std::vector<TFamilyOutcome>& outcomes);

// A family's figures and its failure kinds, most traces first, each with three of its traces
// (traces of the validation range are not named: only how many show each kind).
std::string FamilyReportText(const TFamily& f, const std::vector<TFamilyOutcome>& outcomes);
// The figures alone, as that text begins, for the seed sets the figures are of.
std::string FamilyFiguresText(const TFamily& f, const TFamilyFigures& n);
// Each failing trace of a family (of the failure kinds whose text holds `kind`, every one when it
// is empty): what it holds, what failed and what reproduces it.
std::string FamilyFailingText(const std::vector<TFamilyOutcome>& outcomes, const std::string& kind);
// One trace in full: what it holds, what reproduces it, the events found and the verdict.
std::string FamilyTraceText(const TFamilyOutcome& o);
// Whether the outcomes hold a trace of the validation range (whose traces are not read one by one).
bool TouchesValidation(const std::vector<TFamilyOutcome>& outcomes);
// What reproduces a trace of a family.
std::string FamilyReproduction(const TFamilyTrace& t);
