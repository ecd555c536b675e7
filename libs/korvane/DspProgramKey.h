// The one-byte key with which "BIT" program files of the signal processor are stored
// scrambled: every byte of such a file is XOR-ed with it. The loader and the tool that writes
// these files share it.
#pragma once

#include <cstdint>

inline constexpr uint8_t kDspProgramKey = 0xA5;
