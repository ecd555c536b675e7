// The simulated instrument's signal processor and optical-module EEPROM, as the wire sees them:
// program memory of 24-bit words and data memory of 16-bit words, both with 16-bit addresses
// that advance after every single read and write; the address, read, write and block-transfer
// commands; the program started with 0x09, whose version byte the version query answers from
// then on; the running program's identity text in program memory at the address that the
// identification record names; and the EEPROM with the module's description text.
//
// Wire rules (each 16-bit argument high byte first):
//   0x10 a / 0x11 a       data / program address := a
//   0x22 / 0x23           read a data word (low byte, high byte) / a program word (bits 15..8,
//                         23..16, 7..0)
//   0x32 hi lo            write a data word
//   0x33 b0 b1 b2         write a program word: bits 7..0, 23..16, 15..8
//   0x20 f a n [words]    block transfer of n words at a; flags bit 7 write, bit 0 program
//                         memory. Written words come high byte first, read words go out low
//                         byte first.
//   0x09 a                start the program at a
//   0x28 w                read an EEPROM block: kind 1 pages of 64 bytes, w the device-select
//                         word 1010 aaa0 aaaaaaaa (11 address bits); kind 2 blocks of 256 bytes,
//                         w the byte address
//   0x00                  no operation (the separator a text program stages after an address)
//
// Written from the instrument's wire protocol alone; shares nothing with the measurement
// library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimInstrument.h"

// Ways to make the processor or the EEPROM misbehave.
struct TSimDspFaults {
    // The block read of this number (0 the first since the commands were added) gets no answer.
    std::optional<int> SilentBlockRead;
    // A memory word that does not keep what is written to it: every write there stores the
    // value with its bit 0 inverted.
    std::optional<uint16_t> ForgetfulProgramWord;
    std::optional<uint16_t> ForgetfulDataWord;
};

class TSimDsp {
public:
    static constexpr size_t kWords = 0x10000;
    static constexpr size_t kEepromSize = 2048;

    std::vector<uint32_t> Program = std::vector<uint32_t>(kWords, 0); // 24 bits used
    std::vector<uint16_t> Data = std::vector<uint16_t>(kWords, 0);
    uint16_t ProgramAddress = 0;
    uint16_t DataAddress = 0;

    // The version byte that the version query answers once a program was started.
    uint8_t ProgramVersion = 0x6C;
    // The start address of the running program; nothing before 0x09.
    std::optional<uint16_t> Started;

    // Kind 1 (paged, device-select words) or 2 (linear). The EEPROM holds a description when
    // SetModuleText filled it; erased (0xFF) otherwise.
    int EepromKind = 1;
    std::vector<uint8_t> Eeprom = std::vector<uint8_t>(kEepromSize, 0xFF);

    TSimDspFaults Faults;
    int BlockReads = 0; // block reads received so far

    // The text packed three characters to a program word (the first in bits 23..16), from
    // the address on; the last word is filled up with zero bytes.
    void PlaceText(uint16_t address, const std::string& text);
    // The EEPROM image of a module description: "00", the text's CRC-16/XMODEM (polynomial
    // 0x1021, initial 0, high byte first; spoiled when wrongCrc), the text and a zero byte,
    // the rest erased. A text longer than the EEPROM holds is cut.
    void SetModuleText(const std::string& text, bool wrongCrc = false);

    // The word stored by a write: what was written, unless the address forgets.
    uint32_t Kept(bool program, uint16_t address, uint32_t value) const;
};

// CRC-16/XMODEM of the bytes.
uint16_t SimCrc16Xmodem(const std::string& bytes);

// Puts the processor's commands and the EEPROM read into the instrument's table, working on
// dsp (which must outlive the instrument's use of them), and places identityText (when not
// empty) in program memory at the address of the instrument's identification record.
void AddDspCommands(TSimInstrument& instrument, TSimDsp& dsp, const std::string& identityText = "");
