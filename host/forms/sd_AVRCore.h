// The figures of the noise and dynamic-range window, without widgets: the averaging table of a
// measured trace as a chart of noise against repetitions with the ideal averaging line, the
// noise, the dynamic ranges and the DR98 figure of the noise past the fibre's end, and the texts
// of the window's four lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TSorData;

// The chart in its own units: x the repetitions as log2 (0 .. L), y in 0.001 dB down from Hi.
struct TAVRChart {
    bool Shown = false; // an averaging table of more than one step with X1 < X2
    double L = 0;       // log2 of the repetitions X2 - X1 + 1
    int32_t Lo = 0;     // bottom and top of the Y scale, 0.001 dB (a span of D x 5 dB)
    int32_t Hi = 0;
    int D = 0; // 5-dB steps of the scale
    // The noise curve: (log2 of the repetitions from X1, Hi - noise).
    std::vector<std::pair<double, double>> Curve;
    double G = 0; // the ideal gain of averaging over the run, 0.001 dB
    // Where no chart is drawn and the trace tells why (a fast run keeps no averaging steps): the
    // text the chart's place shows.
    std::string Note;
};

struct TAVRFigures {
    long X1 = 0, X2 = 0; // repetitions of the first and of all steps (0 with NASF 0)
    TAVRChart Chart;
    std::string LabelX, LabelY, LabelDB, LabelDR98;
};

// DR98: F the K-th highest level of the last third of the points (K = 2 % of a third, repeats
// counted), or, where the fibre reaches into that third, of the points past its end (the stored
// end event, a pulse and 5 points on; K = 2 % of them); S the straight line fitted between the
// two markers extrapolated to the trace's start. Not valid with fewer than 150 points, or with
// too few past the end (K = 0).
struct TDR98 {
    bool Valid = false;
    double F = 0;
    double S = 0;
};
TDR98 DR98Figures(TSorData& trace, double marker1Km, double marker3Km);

// Everything the window shows for a trace and the two marker distances (km).
TAVRFigures AVRFigures(TSorData& trace, double marker1Km, double marker3Km);
