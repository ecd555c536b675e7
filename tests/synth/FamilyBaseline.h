// The families' committed figures (tests/automat/data/accuracy-families.txt): per family its
// traces, the right ones and the false events, with the verdict on each trace, written by
// `AutomatAccuracy_bench --write-families FILE` and read back by the test that holds the analysis
// to them. A family fails when fewer of its traces are right than the file says, or when it has
// more false events; gains (and traces whose verdict changed) are told.
#pragma once

#include <string>
#include <vector>

#include "synth/FamilyReport.h"

// The file's text for the figures of every family.
std::string FamilyBaselineText(const std::vector<TFamilyFigures>& families);
// Reads the figures of a file's text; false with a message (line number) on a line it cannot read.
bool ParseFamilyBaseline(const std::string& text, std::vector<TFamilyFigures>& families, std::string* error);

struct TFamilyChanges {
    std::vector<std::string> Failures, Gains, Notes;
};
// A family's figures now against its committed ones.
TFamilyChanges CompareFamilyFigures(const TFamilyFigures& baseline, const TFamilyFigures& now);
