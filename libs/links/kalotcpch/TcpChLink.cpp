#include "libs/links/kalotcpch/TcpChLink.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "libs/links/common/StreamRead.h"

namespace kalotcpch {

namespace {

// The most wire bytes one receive of Read takes: a larger request goes in several.
constexpr size_t kMaxPass = 64 * 1024;
// The receive scratch of Open and Wake.
constexpr size_t kPumpSize = 4096;
// What may be left from an aborted download: bounded, so a peer that never pauses cannot keep
// the wake-up draining.
constexpr size_t kStaleInputLimit = 64 * 1024;
// The last read of Wake waits this long for a byte from the instrument.
constexpr int kWakeByteMs = 800;

} // namespace

int TTCP::Open() {
    decoder.Reset();
    options = TTelnetOptions();
    pending.clear();
    controls.clear();
    if (!OpenConnection()) return Error;
    ReceiveTimeoutMs = LinkReceiveTimeoutMs();
    Delay(100);
    // Raising RTS is answered by a server that controls its port; the answer is not required.
    if (SendControl(kRtsOn)) AwaitControl(kControlAnswerMs);
    Error = 0;
    return 0;
}

int TTCP::Wake() {
    DropStaleInput(kStaleInputLimit);
    bool answered = ControlStep(kRtsOff);
    if (answered) {
        Delay(600);
        answered = ControlStep(kRtsOn);
    }
    if (!answered) {
        Error = 3;
        return 0;
    }
    Delay(800);
    // The instrument may send one byte as it comes up; taken in when it does.
    int saved = ReceiveTimeoutMs;
    ReceiveTimeoutMs = kWakeByteMs;
    Read(Command, 1);
    ReceiveTimeoutMs = saved;
    return 1;
}

int TTCP::Write(const void* buffer, int length) {
    if (!buffer || length <= 0 || length > INT_MAX / 2) return 0;
    const auto* data = static_cast<const uint8_t*>(buffer);
    size_t size = size_t(length);
    bool plain = !IsCompleteSubnegotiation(data, size) && !std::memchr(data, kTelnetIAC, size);
    if (plain) return SendAll(data, size) ? length : 0;
    // The escaped form is at most twice as long.
    auto wire = std::make_unique_for_overwrite<uint8_t[]>(2 * size);
    size_t wireSize = TelnetEncode(data, size, wire.get());
    return SendAll(wire.get(), wireSize) ? length : 0;
}

int TTCP::Read(void* buffer, int count) {
    if (!buffer || count == 0 || count == INT_MIN || LinkFailed()) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t n = size_t(count < 0 ? -count : count);
    size_t got = TakePending(out, n);
    if (count < 0 && got > 0) return int(got);
    if (got < n) {
        // A first-chunk read waits once; a read of a count may take the receive time-out in all,
        // each wait for its next bytes no longer than the link's Timeout when that was lowered.
        const int waitMs = ReadTimeoutMs(ReceiveTimeoutMs);
        TDeadline deadline(count < 0 ? waitMs : ReceiveTimeoutMs);
        TSocketStream stream = Stream();
        // Each wire byte brings at most one data byte: a receive of the data bytes still missing
        // never takes more from the connection than the call needs.
        auto scratch = std::make_unique_for_overwrite<uint8_t[]>(std::min(n - got, kMaxPass));
        while (got < n) {
            const TDeadline wait(std::min(waitMs, deadline.RemainingMs()));
            size_t wire = ::ReceiveFirst(stream, scratch.get(), std::min(n - got, kMaxPass), wait);
            if (wire == 0) break;
            got += Deliver(scratch.get(), wire, out + got, n - got);
            if ((count < 0 && got > 0) || LinkFailed()) break;
        }
    }
    if (count < 0) return int(got);
    return got == n ? count : 0;
}

bool TTCP::SendControl(uint8_t value) {
    const uint8_t sequence[kControlSequenceSize] = {kTelnetIAC, kTelnetSB,  kComPortOption, kSetControl,
                                                    value,      kTelnetIAC, kTelnetSE};
    std::memcpy(Command, sequence, sizeof sequence);
    return Write(Command, int(sizeof sequence)) != 0;
}

bool TTCP::AwaitControl(int timeoutMs) {
    TDeadline deadline(timeoutMs);
    while (controls.empty())
        if (!Pump(deadline)) return false;
    std::memcpy(Command, controls.front().data(), kControlSequenceSize);
    controls.pop_front();
    return true;
}

bool TTCP::ControlStep(uint8_t value) {
    // An answer that came late to an earlier command is not this command's answer.
    controls.clear();
    return SendControl(value) && AwaitControl(kControlAnswerMs) && Command[3] == kSetControlAnswer;
}

bool TTCP::Pump(const TDeadline& deadline) {
    if (LinkFailed()) return false;
    uint8_t wire[kPumpSize];
    TSocketStream stream = Stream();
    size_t n = ::ReceiveFirst(stream, wire, sizeof wire, deadline);
    if (n == 0) return false;
    Deliver(wire, n, nullptr, 0);
    return !LinkFailed();
}

void TTCP::DropStaleInput(size_t limit) {
    uint8_t wire[kPumpSize];
    TSocketStream stream = Stream();
    size_t dropped = 0;
    while (dropped < limit && !LinkFailed()) {
        long n = stream.ReceiveNow(wire, std::min(sizeof wire, limit - dropped));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // nothing more waits, the stream ended or failed
        Decode(wire, size_t(n));
        dropped += size_t(n);
    }
    pending.clear();
    controls.clear();
}

size_t TTCP::Deliver(uint8_t* wire, size_t n, uint8_t* out, size_t room) {
    size_t data = Decode(wire, n);
    size_t handed = std::min(data, room);
    if (handed > 0) std::memcpy(out, wire, handed);
    pending.insert(pending.end(), wire + handed, wire + data);
    return handed;
}

size_t TTCP::Decode(uint8_t* wire, size_t n) {
    answers.clear();
    size_t data = decoder.Decode(wire, n, wire, this);
    // A lost answer shows up as a connection that fails its next exchange; one that found no
    // room in time fails the link.
    if (!answers.empty()) SendAll(answers.data(), answers.size());
    answers.clear();
    return data;
}

size_t TTCP::TakePending(uint8_t* out, size_t most) {
    size_t n = std::min(most, pending.size());
    std::copy_n(pending.begin(), n, out);
    pending.erase(pending.begin(), pending.begin() + long(n));
    return n;
}

void TTCP::TelnetOption(uint8_t verb, uint8_t option) {
    uint8_t answer[3];
    size_t size = options.Answer(verb, option, answer);
    answers.insert(answers.end(), answer, answer + size);
}

void TTCP::TelnetSubnegotiation(const uint8_t* body, size_t size) {
    // Of the server's sub-negotiations only the answers to SET-CONTROL matter to the link; the
    // notifications of line and modem state and everything else are dropped.
    if (size < 3 || body[0] != kComPortOption || body[1] != kSetControlAnswer) return;
    if (controls.size() >= kMaxControls) controls.pop_front();
    controls.push_back({kTelnetIAC, kTelnetSB, kComPortOption, kSetControlAnswer, body[2], kTelnetIAC, kTelnetSE});
}

} // namespace kalotcpch
