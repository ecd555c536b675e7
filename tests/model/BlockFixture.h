// Appending little-endian fields to hand-made block bytes, and the dump banner lines.
#pragma once

#include <string>

#include "tests/model/BlockTestUtil.h"

inline void PutStr(Bytes& b, const std::string& s) {
    for (char c : s) b.push_back(uint8_t(c));
    b.push_back(0);
}
inline void Put16(Bytes& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

constexpr const char* kBanner = "//===========================================\n";
constexpr const char* kDashes = "//-------------------------------------------\n";
