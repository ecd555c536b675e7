// The plain TCP front end: the bytes go to the instrument as they are, except the two steps of
// the wake-up handshake, 11 12 13 14 15 11 and 10 09 08 07 06 10, each answered with one byte
// (06 when the instrument is ready). A step is recognised only as a whole sequence that starts
// at a command boundary; the same bytes inside a command are arguments. Bytes that may begin a
// step are held until the sequence completes, breaks, or nothing more came for HoldMs.
#pragma once

#include <vector>

#include "sim/SimFrontEnd.h"

class TSimPlainFrontEnd final : public TSimFrontEnd {
public:
    static constexpr int kHoldMs = 200;

    TSimOutput Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) override;
    std::optional<TClock::time_point> HoldDeadline() const override;
    TSimOutput Flush(TSimInstrument& instrument) override;

private:
    // Takes one byte: into the held sequence or on to the instrument.
    void Take(TSimInstrument& instrument, uint8_t b, TSimOutput& out);
    // Passes the held bytes on as data: the first goes to the instrument, the rest are looked at
    // again (a step may begin among them).
    void Release(TSimInstrument& instrument, TSimOutput& out);

    std::vector<uint8_t> held;
    TClock::time_point heldSince;
};
