// What one phase of the detection hands the next, as values: the search start the front end
// phase finds, and the fibre end the event search finds and pruning moves.
#pragma once

#include <cstdint>

#include "libs/automat/AutoMath.h"

namespace automat {

// Where the event search starts (the front end and search start phase).
struct TSearchStart {
    int64_t point = -1; // the first point of the event search
    // Where the front reflection's fall ended when the search starts there (rule FrontFallEnd);
    // -1: it does not. The second look starts the first section on no tail there.
    int64_t fallEnd = -1;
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

} // namespace automat
