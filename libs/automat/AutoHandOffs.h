// What one phase of the detection hands the next, as values: the search start the front end
// phase finds, the fibre end the event search finds and pruning moves, the start figures, and
// the detection's result that the key events are built from.
#pragma once

#include <cstdint>

#include "libs/automat/AutoMath.h"

namespace automat {

// Where the event search starts (the front end and search start phase), and what the front
// shows up to there.
struct TSearchStart {
    int64_t point = -1; // the first point of the event search
    // Where the front reflection's fall ended when the search starts there (rule FrontFallEnd);
    // -1: it does not. The second look starts the first section on no tail there.
    int64_t fallEnd = -1;
    double frontPeak = 0;     // dB: the highest level before the search start
    double frontPeakTime = 0; // trace time of that point
};

// What the event search hands on: the fibre end as it finds it, which pruning and the move onto
// a reflection behind the noise move and the key events read, and the steepest fall of fibre.
struct TSearchEnd {
    double searchStart = 0; // km where the event search started
    // dB/km: the steepest fall a section may show and be fibre, which the search lowers to ten
    // times the slope of its last section (1 at least) and pruning lowers further.
    double maxSlope = kMaxFiberSlope;
    double dist = 0;  // km: the fibre end
    double peak = 0;  // dB: the highest level at the end
    double level = 0; // dB: the fibre's level before the end
    double slope = 0; // dB/km of the last section
    // The search placed the fibre end where the backscatter met the noise.
    bool inNoise = false;
    // Where the fibre faded into the noise before a reflection that stands clear of it: the point
    // where that reflection rises, the fibre's end; -1 when there is none.
    int64_t reflection = -1;
    double metDist = 0; // km where the backscatter met the noise
    // Filled when the end moves on to that reflection after pruning: it did, and the end of the
    // last section's fibre before it moved on.
    bool behindNoise = false;
    double lineDist = 0;
};

// The figures of the start of the fibre, from the sections found (the start figures phase).
struct TStartFigures {
    double deadZone05 = 0;   // km where the trace first leaves the first section's line by 0.5 dB
    double deadZone01 = 0;   // km where it first leaves it by 0.1 dB
    double startLevel = 0;   // dB: the first section's line at the trace's first point
    double dynamicRange = 0; // dB: the start level above the noise floor
    double totalLoss = 0;    // dB: the start level less the end of the last section's line
};

// What a detection hands to the building of its key events (and to the commands that judge the
// events recomputed after it).
struct TDetection {
    bool done = false; // a detection of the current trace finished: the figures below are its own
    TSearchStart start;
    TSearchEnd end;
    TStartFigures figures;
};

} // namespace automat
