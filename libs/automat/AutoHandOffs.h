// What one phase of the detection hands the next, as values.
#pragma once

#include <cstdint>

namespace automat {

// Where the event search starts (the front end and search start phase).
struct TSearchStart {
    int64_t point = -1; // the first point of the event search
    // Where the front reflection's fall ended when the search starts there (rule FrontFallEnd);
    // -1: it does not. The second look starts the first section on no tail there.
    int64_t fallEnd = -1;
};

} // namespace automat
