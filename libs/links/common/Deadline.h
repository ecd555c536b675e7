// The end of a wait that began when the object was made: every read and every send of a link is
// bounded by one, measured from the start of the call.
#pragma once

#include <chrono>

class TDeadline {
public:
    explicit TDeadline(int milliseconds);
    // Whole milliseconds left, rounded up; 0 once the deadline passed.
    int RemainingMs() const;

private:
    std::chrono::steady_clock::time_point end;
};
