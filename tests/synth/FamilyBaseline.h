// The families' committed figures (tests/automat/data/accuracy-families.txt): per family and range
// of seed sets (the tuning range and the validation range, AccuracyFamilies.h) its traces, the
// right ones and the false events, with the verdict on each trace of the tuning range, written by
// `AutomatAccuracy_bench --write-families FILE` and read back by the tests that hold the analysis
// to them. A family fails on a range when fewer of its traces are right than the file says, or
// when it has more false events; gains (and, on the tuning range, traces whose verdict changed)
// are told.
#pragma once

#include <string>
#include <vector>

#include "synth/FamilyReport.h"

// The file's text for the figures of every family.
std::string FamilyBaselineText(const std::vector<TFamilyFigures>& families);
// Reads the figures of a file's text; false with a message (line number) on a line it cannot read.
// A family line without seeds is of set 0.
bool ParseFamilyBaseline(const std::string& text, std::vector<TFamilyFigures>& families, std::string* error);
// The figures of a family on a range of seed sets; null when there are none.
const TFamilyFigures* FindFamilyFigures(const std::vector<TFamilyFigures>& families, const std::string& name,
                                        const TSeedRange& seeds);

struct TFamilyChanges {
    std::vector<std::string> Failures, Gains, Notes;
};
// A family's figures now against its committed ones (of the same seed sets).
TFamilyChanges CompareFamilyFigures(const TFamilyFigures& baseline, const TFamilyFigures& now);
