// The generated traces of the analysis's accuracy baseline: fibres as measured ones show them
// (point noise growing along the fibre, reflections whose top outlasts the pulse, levels stored to
// 0.001 dB, long pulses at coarse points, fibres to 120 km), and the cases that are known to be
// hard: a connector whose top lasts 1.5 to 2 pulses, a splice just behind a connector, a close
// pair, splices at the loss threshold, a pulse shorter than a point, a short fibre measured at a
// long range and events placed within a point.
#pragma once

#include <string>
#include <vector>

struct TAccuracyClassTrace {
    std::string Name;        // "class/variant"
    std::string Description; // the synthetic-trace description, thresholds included
    // Points within which each event must be placed (0: only the usual window of two pulses).
    double PlacePoints = 0;
};

// Every generated trace of the baseline, in a fixed order.
std::vector<TAccuracyClassTrace> AccuracyClassTraces();
