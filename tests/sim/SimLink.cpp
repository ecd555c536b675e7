/*
 * Connects a TPort to a TSimInstrument in process. Write hands bytes to Receive and queues each
 * non-empty answer chunk, and Read takes from that queue by the all-or-nothing or first-chunk
 * rule. Wake runs both WakeStep steps. Once the instrument closes, further writes are refused, and
 * Delay only counts its calls.
 */
#include "sim/SimLink.h"

#include <algorithm>
#include <climits>
#include <cstring>

TSimLink::TSimLink(TSimInstrument& instrument, int maxBlock) : instrument(instrument), maxBlock(maxBlock) {}

int TSimLink::Open() {
    Error = 0;
    return 0;
}

int TSimLink::Wake() {
    for (int step = 1; step <= 2; ++step) {
        std::optional<uint8_t> reply = instrument.WakeStep(step);
        // Any reply but 06, including silence, fails the wake-up at that step without trying the
        // next.
        if (!reply || *reply != 0x06) {
            Error = 3;
            return 0;
        }
    }
    return 1;
}

int TSimLink::Write(const void* buffer, int length) {
    if (!buffer || length <= 0 || dropped) return 0;
    TSimOutput out = instrument.Receive({static_cast<const uint8_t*>(buffer), size_t(length)});
    for (TSimChunk& c : out.Chunks)
        if (!c.Bytes.empty()) chunks.push_back(std::move(c.Bytes));
    if (out.Close) dropped = true;
    return length;
}

int TSimLink::Read(void* buffer, int count) {
    if (!buffer || count == 0 || count == INT_MIN) return 0;
    auto* to = static_cast<uint8_t*>(buffer);
    if (count < 0) return chunks.empty() ? 0 : int(TakeFromFirst(to, size_t(-count)));
    // A queue too short for the count is emptied, as a timed-out read would use up the bytes that
    // did come.
    if (Pending() < size_t(count)) {
        chunks.clear();
        return 0;
    }
    size_t got = 0;
    while (got < size_t(count)) got += TakeFromFirst(to + got, size_t(count) - got);
    return count;
}

size_t TSimLink::TakeFromFirst(uint8_t* to, size_t most) {
    std::vector<uint8_t>& first = chunks.front();
    size_t n = std::min(first.size(), most);
    std::memcpy(to, first.data(), n);
    first.erase(first.begin(), first.begin() + long(n));
    if (first.empty()) chunks.pop_front();
    return n;
}

size_t TSimLink::Pending() const {
    size_t n = 0;
    for (const auto& c : chunks) n += c.size();
    return n;
}

void TSimLink::Delay(uint16_t milliseconds) {
    ++Delays;
    DelayedMs += milliseconds;
}
