// Program files of the instrument's signal processor, written for the tests and the
// simulator fixtures: the packed binary form (3 bytes a word, the most significant first), the
// stored-scrambled "BIT" form (the packed file read from its end, every byte XOR-ed with the
// program key), and the words of a hex text program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The packed binary form of the words (24 bits each).
std::vector<uint8_t> DspPackedProgram(const std::vector<uint32_t>& words);
// The "BIT" form of the same words.
std::vector<uint8_t> DspScrambledProgram(const std::vector<uint32_t>& words);
// The words of a hex text program in order: the lines that hold a hexadecimal number, without
// the '@' lines and the address line after each.
std::vector<uint32_t> DspTextWords(const std::string& text);
