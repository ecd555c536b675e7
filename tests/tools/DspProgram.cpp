/*
 * Builds byte images of a list of 24-bit words and reads words back from hex text; the scrambled
 * image is made from the packed one, so both always agree on length and byte order before the
 * reversal and the XOR.
 */
#include "tools/DspProgram.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "libs/korvane/DspProgramKey.h"

std::vector<uint8_t> DspPackedProgram(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    // Only the low 24 bits of a word are written: 0x12345678 gives the bytes 34 56 78.
    for (uint32_t w : words) bytes.insert(bytes.end(), {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return bytes;
}

std::vector<uint8_t> DspScrambledProgram(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes = DspPackedProgram(words);
    std::reverse(bytes.begin(), bytes.end());
    for (uint8_t& b : bytes) b ^= kDspProgramKey;
    return bytes;
}

std::vector<uint32_t> DspTextWords(const std::string& text) {
    std::vector<uint32_t> words;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '@') {
            std::getline(in, line); // the section's address
            continue;
        }
        char* end = nullptr;
        const unsigned long v = std::strtoul(line.c_str(), &end, 16);
        // A line that starts with no hex digit adds no word, and a longer number keeps its low 24
        // bits only.
        if (end != line.c_str()) words.push_back(uint32_t(v & 0xFFFFFF));
    }
    return words;
}
