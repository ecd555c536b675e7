// Writes one character of an event or section code in place, keeping the rest of the code. A
// code too short for the position is first filled up with blanks.
#pragma once

#include <string>

#include "model/SorString.h"

inline void SetCodeChar(TString& code, int index, char c) {
    std::string text = code.c_str();
    if (text.size() <= size_t(index)) text.resize(size_t(index) + 1, ' ');
    text[size_t(index)] = c;
    code = text.c_str();
}
