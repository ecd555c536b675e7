// The trace model's error with a text payload. The RFTS and embedded-data blocks raise it for a
// null stream or copy source and for damaged data, and list lookups for a bad index; callers of
// a trace read catch it (as std::exception) and report a bad file.
#pragma once

#include <stdexcept>

class TSorError : public std::runtime_error {
public:
    explicit TSorError(const char* text) : std::runtime_error(text) {}
};

// The texts the model raises.
inline constexpr const char* kSorNullPointer = "Null pointer exception";
inline constexpr const char* kSorBadData = "Bad data exception";
inline constexpr const char* kSorIndexOutOfBounds = "Index out of bounds";

[[noreturn]] inline void ThrowSorError(const char* text) { throw TSorError(text); }

// Raises "Null pointer exception" for a null stream, file or copy source.
inline void ThrowIfNull(const void* p) {
    if (!p) ThrowSorError(kSorNullPointer);
}
