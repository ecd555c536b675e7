// Reading the shared records' fields from ini keys and keeping their fixed-size fields whole:
// numbers held to the range of a narrow field instead of wrapping, counts held to their limits
// with a warning in the log, and texts cut to the room of a fixed text field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "model/Ini.h"

// The typed reads of TIniSection with its rules ("%d", "%lg", an empty value gives the default),
// on a section that may be null, without adding the keys that are missing.
int RecordReadInt(const TIniSection* section, const char* key, int def);
double RecordReadFloat(const TIniSection* section, const char* key, double def);
const char* RecordReadText(const TIniSection* section, const char* key, const char* def);

// An integer held to the range of T.
template <class T> T RecordNarrow(long long value) {
    return T(std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// An integer key ("%d") read into a field of type T: a value outside the field's range takes
// the nearest end of the range.
template <class T> T RecordReadNarrow(const TIniSection* section, const char* key, long long def) {
    int d = int(std::clamp<long long>(def, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return RecordNarrow<T>(RecordReadInt(section, key, d));
}

// value held to lo..hi; when it had to be moved, a warning "<what> out of range: <value>,
// taken as <new value>" goes to the log.
long long RecordLimit(const char* what, long long value, long long lo, long long hi);

// Copies at most maxChars bytes of text (and never more than the field holds with its
// terminator) into a fixed text field, which is filled up with zero bytes; null empties it.
template <size_t N> void RecordCutText(char (&field)[N], const char* text, size_t maxChars = N - 1) {
    size_t n = text ? strnlen(text, std::min(maxChars, N - 1)) : 0;
    if (n) std::memcpy(field, text, n);
    std::memset(field + n, 0, N - n);
}
