// The one conversion from floating point to an integer field or index: truncation toward zero,
// held to the range of the target type, NaN giving 0.
#pragma once

#include <cmath>
#include <limits>

// v truncated toward zero and clipped to the range of T; NaN gives 0.
template <class T> T SaturateCast(long double v) {
    if (std::isnan(v)) return T(0);
    if (v <= static_cast<long double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}
