/*
 * Holds bytes that could begin one of the two handshake steps until they form a whole step, break
 * off or time out, and passes every other byte to the instrument one at a time. Receive feeds each
 * byte to Take, and Take asks MatchStep about the held bytes. A whole step goes to the
 * instrument's WakeStep. Release, called from Take or Flush, gives up the first held byte as data
 * and feeds the rest through Take again. The server polls HoldDeadline and calls Flush once it has
 * passed.
 */
#include "sim/SimPlainFrontEnd.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 6> kSteps[2] = {{0x11, 0x12, 0x13, 0x14, 0x15, 0x11},
                                              {0x10, 0x09, 0x08, 0x07, 0x06, 0x10}};

// 1 or 2 when the bytes are a whole step, -1 when they begin one, 0 when they begin none.
int MatchStep(const std::vector<uint8_t>& bytes) {
    bool prefix = false;
    for (int s = 0; s < 2; ++s) {
        const auto& step = kSteps[s];
        if (bytes.size() > step.size() || !std::equal(bytes.begin(), bytes.end(), step.begin())) continue;
        if (bytes.size() == step.size()) return s + 1;
        prefix = true;
    }
    return prefix ? -1 : 0;
}

} // namespace

TSimOutput TSimPlainFrontEnd::Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) {
    TSimOutput out;
    for (uint8_t b : bytes) Take(instrument, b, out);
    // The hold is timed from the last batch that left bytes held, so each arriving batch restarts
    // it.
    if (!held.empty()) heldSince = TClock::now();
    return out;
}

std::optional<TSimFrontEnd::TClock::time_point> TSimPlainFrontEnd::HoldDeadline() const {
    if (held.empty()) return std::nullopt;
    return heldSince + std::chrono::milliseconds(kHoldMs);
}

TSimOutput TSimPlainFrontEnd::Flush(TSimInstrument& instrument) {
    TSimOutput out;
    while (!held.empty()) Release(instrument, out);
    return out;
}

void TSimPlainFrontEnd::Take(TSimInstrument& instrument, uint8_t b, TSimOutput& out) {
    if (held.empty() && !instrument.AtCommandBoundary()) {
        out.Append(instrument.Receive({&b, 1}));
        return;
    }
    held.push_back(b);
    int match = MatchStep(held);
    if (match > 0) {
        std::optional<uint8_t> reply = instrument.WakeStep(match, held);
        held.clear();
        if (reply) out.Chunks.push_back({{*reply}, 0});
    } else if (match == 0) {
        Release(instrument, out);
    }
}

void TSimPlainFrontEnd::Release(TSimInstrument& instrument, TSimOutput& out) {
    // The rest is copied out before the clear because Take pushes onto held again.
    std::vector<uint8_t> rest(held.begin() + 1, held.end());
    uint8_t first = held.front();
    held.clear();
    out.Append(instrument.Receive({&first, 1}));
    for (uint8_t b : rest) Take(instrument, b, out);
}
