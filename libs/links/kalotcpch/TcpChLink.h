// The link of kalotcpch to an instrument on the serial port of a network device server: Telnet
// to the server, its COM-PORT-OPTION to pulse the RTS line of the server's port (which wakes the
// instrument), and the instrument's bytes through the Telnet layer (TelnetCodec.h).
//
// Only data reaches a caller of Read: the server's option negotiation is answered and consumed,
// its sub-negotiations are consumed, and its SET-CONTROL answers go to a small control queue from
// which Open and Wake take them. The decoder's state and any byte decoded ahead of a caller stay
// in the link for the next Read. The answers to the server's negotiation go out once the bytes
// that asked for them are decoded, under the send rule of every send: a server that stops
// reading fails the link at the send time-out (TcpBase.h), and Read, Write and Wake fail at once
// from then on.
//
// The class has the name of the plain TCP link's (both drivers call their link TTCP); its own
// namespace keeps the two apart where one program links both.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/common/TcpBase.h"
#include "libs/links/common/TelnetCodec.h"
#include "libs/links/common/TelnetOptions.h"

class TDeadline;

namespace kalotcpch {

class TTCP final : public TTcpBase, private TTelnetDecoder::TListener {
public:
    // How long Open and Wake wait for the server's answer to a SET-CONTROL command.
    static constexpr int kControlAnswerMs = 1000;
    // The most SET-CONTROL answers kept; an older one makes room for a newer.
    static constexpr size_t kMaxControls = 8;

    // Connects (Error 1 when the name did not resolve or no connection was made), then raises
    // RTS 100 ms later; the server's answer is taken in when it comes within kControlAnswerMs and
    // not required. 0 when connected.
    int Open() override;
    // Input left from an aborted exchange is thrown away; then RTS off and its answer, 600 ms,
    // RTS on and its answer, 800 ms, and one byte read within 800 ms if the instrument sends one.
    // 1 when both answers came as SET-CONTROL answers; else Error 3 and 0.
    int Wake() override;
    // Every 0xFF doubled (a complete sub-negotiation goes as it is), every byte sent: length, or
    // 0 on any error (a closed peer too) and for lengths below 1 or whose escaped form would not
    // fit an int.
    int Write(const void* buffer, int length) override;
    // Data bytes only. A positive count: count when all count data bytes came within the receive
    // time-out of the call, else 0 (what came is in the buffer). A negative count: the data of
    // the first chunk that brings any, at most -count, 0 when none came. 0 and INT_MIN: 0.
    int Read(void* buffer, int count) override;

    // How long one Read waits in all: the receive time-out from Open on, 800 ms for the last read
    // of Wake; a Timeout that a user lowered below it shortens the wait.
    int ReceiveTimeoutMs = kLinkReceiveTimeoutMs;
    // Answers the server sent to SET-CONTROL commands and nobody took yet.
    size_t PendingControls() const { return controls.size(); }
    // Data bytes decoded and not yet read.
    size_t PendingData() const { return pending.size(); }

private:
    // Command := the SET-CONTROL sequence with the value; sends it; true when it went out.
    bool SendControl(uint8_t value);
    // The next SET-CONTROL answer into Command, waiting at most timeoutMs for it.
    bool AwaitControl(int timeoutMs);
    // A SET-CONTROL command with the value, answered as such within kControlAnswerMs.
    bool ControlStep(uint8_t value);
    // One receive of what arrives before the deadline, decoded, its data kept for Read; false
    // when nothing came (time-out, the peer closed, a failure).
    bool Pump(const TDeadline& deadline);
    // Throws away the input that waits now (decoded, so its commands still count) and the data
    // kept for Read, at most limit wire bytes.
    void DropStaleInput(size_t limit);
    // Decodes n wire bytes in place, hands up to room data bytes to out and keeps the rest for
    // the next Read, and sends the answers the bytes asked for; returns the count handed over.
    size_t Deliver(uint8_t* wire, size_t n, uint8_t* out, size_t room);
    // Decodes n wire bytes in place (their data stays in wire) and sends the answers they asked
    // for; returns the count of data bytes.
    size_t Decode(uint8_t* wire, size_t n);
    // Up to most data bytes kept from earlier receives.
    size_t TakePending(uint8_t* out, size_t most);

    void TelnetOption(uint8_t verb, uint8_t option) override;
    void TelnetSubnegotiation(const uint8_t* body, size_t size) override;

    TTelnetDecoder decoder;
    TTelnetOptions options;
    std::deque<uint8_t> pending;
    std::deque<std::array<uint8_t, kControlSequenceSize>> controls;
    std::vector<uint8_t> answers; // to the negotiation of the bytes being decoded
};

} // namespace kalotcpch
