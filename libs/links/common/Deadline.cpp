/*
 * A steady-clock end fixed when the object is made, a negative length counting as zero; the time
 * left rounds up, so 0.2 ms left reports 1.
 */
#include "libs/links/common/Deadline.h"

TDeadline::TDeadline(int milliseconds)
    : end(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0)) {}

int TDeadline::RemainingMs() const {
    auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}
