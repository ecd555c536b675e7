/*
 * Builds the 11-byte identification record from the identity fields and puts the readiness,
 * version and identification commands into the table. Each handler reads the instrument's Identity
 * when its command completes, so a change between commands shows in the next answer.
 */
#include "sim/SimIdentity.h"

#include "sim/SimInstrument.h"

// With the defaults Model 26 and Serial 300, the record starts 1A 00 2C 01, because each 16-bit
// field is split low byte first.
std::array<uint8_t, 11> TSimIdentity::Record() const {
    return {uint8_t(Model & 0xFF),
            uint8_t(Model >> 8),
            uint8_t(Serial & 0xFF),
            uint8_t(Serial >> 8),
            TimeBaseWhole,
            uint8_t(TimeBaseFraction & 0xFF),
            uint8_t(TimeBaseFraction >> 8),
            Month,
            Day,
            InfoAddrHi,
            InfoAddrLo};
}

void AddIdentityCommands(TSimInstrument& instrument) {
    instrument.AddCommand(
        0x80, {.Name = "hello", .Handler = [](TSimInstrument& s, auto) { return TSimAnswer({s.Identity.Ready}); }});
    instrument.AddCommand(
        0x08, {.Name = "version", .Handler = [](TSimInstrument& s, auto) { return TSimAnswer({s.Identity.Version}); }});
    instrument.AddCommand(0x50, {.Name = "identification", .Handler = [](TSimInstrument& s, auto) {
                                     auto r = s.Identity.Record();
                                     return TSimAnswer({r.begin(), r.end()});
                                 }});
}
