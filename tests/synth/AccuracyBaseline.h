// The accuracy baseline: the report of AccuracyReport as committed, read back and held against a
// new report of the same traces, so that every change of the analysis shows what it costs and
// what it gains.
//
// A change fails (Failures) when an expected event the baseline finds right ("ok") is no longer
// found right (missed, or found with another class, placed or measured outside the tolerance),
// when an expected event the baseline finds at all is lost, when the class an expected found
// event carries changes to another wrong one, when the analysis stores an impossible value the
// baseline does not list (same place and kind), when the analysis reports an event that no
// reference event lists and the baseline does not hold near it (an extra event: a false one
// costs as much as a lost one), and when the baseline no longer describes the trace (its
// reference events differ: regenerate it). Gains (Improvements): an event found that was missed,
// an event now found right, an impossible value gone, an extra event gone. Other changes
// (Notes): optional events found or lost, a status that changes between two wrong ones. Impossible values the baseline lists and the analysis still stores are
// Known: the baseline records them so that the analysis can be mended one at a time.
#pragma once

#include <string>
#include <vector>

#include "synth/AccuracyReport.h"

// Reads the traces of a baseline's text; false with a message (line number) on a line it cannot
// read.
bool ParseAccuracyBaseline(const std::string& text, std::vector<TAccuracyTrace>& traces, std::string* error);

struct TBaselineChanges {
    std::vector<std::string> Failures, Improvements, Notes;
    std::vector<std::string> Known; // impossible values the baseline lists and the trace still stores
};

// The changes from a trace's baseline to its report now (both of the same trace).
TBaselineChanges CompareWithBaseline(const TAccuracyTrace& baseline, const TAccuracyTrace& now);
