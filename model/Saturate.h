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

// A measured value for an integer field: v truncated toward zero when it lies strictly inside
// the field's range, else 0, the field's "no value" (NaN and a value that does not fit alike). A
// value held to the end of the range would read as a measurement; the ends themselves are kept
// for what older files hold (IsFieldCeiling).
template <class T> T MeasuredField(long double v) {
    if (!(v > static_cast<long double>(std::numeric_limits<T>::min()) &&
          v < static_cast<long double>(std::numeric_limits<T>::max())))
        return T(0);
    return static_cast<T>(v);
}

// Whether a stored integer field holds one end of its range: a value that did not fit, held
// there by an older analysis or another program, and no measurement.
template <class T> bool IsFieldCeiling(T raw) {
    return raw == std::numeric_limits<T>::max() || raw == std::numeric_limits<T>::min();
}
