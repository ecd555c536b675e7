// Who the simulated instrument says it is: the answers to the readiness query 0x80, the version
// query 0x08 and the identification record 0x50.
#pragma once

#include <array>
#include <cstdint>

class TSimInstrument;

struct TSimIdentity {
    uint8_t Ready = 0x01;   // answer to 0x80
    uint8_t Version = 0x01; // answer to 0x08: the running program's version
    uint16_t Model = 26;
    uint16_t Serial = 300;
    uint8_t TimeBaseWhole = 40;
    uint16_t TimeBaseFraction = 10000; // in units of 0.00002
    uint8_t Month = 13;                // counted from January 1990 (1)
    uint8_t Day = 15;
    uint8_t InfoAddrHi = 0x02; // program-memory address of the identity text
    uint8_t InfoAddrLo = 0x40;

    // The 11-byte answer to 0x50, its 16-bit fields low byte first.
    std::array<uint8_t, 11> Record() const;
};

// Puts 0x80, 0x08 and 0x50 into the instrument's command table; each answers from the
// instrument's Identity as it is when the command arrives.
void AddIdentityCommands(TSimInstrument& instrument);
