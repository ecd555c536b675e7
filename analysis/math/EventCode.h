// Reading and writing single characters of an event or section code (EC: the kind of event in
// its first character, how it was found in its second, ...).
#pragma once

#include <string>

#include "model/SorString.h"

// Character index of a code; '\0' when the code is shorter.
inline char CodeChar(const TString& code, int index) {
    return index >= 0 && index < code.Length() ? code.c_str()[index] : '\0';
}

// Writes one character of a code in place, keeping the rest of the code. A code too short for
// the position is first filled up with blanks.
inline void SetCodeChar(TString& code, int index, char c) {
    std::string text = code.c_str();
    if (text.size() <= size_t(index)) text.resize(size_t(index) + 1, ' ');
    text[size_t(index)] = c;
    code = text.c_str();
}
