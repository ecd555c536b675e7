// The simulated instrument behind a serial device server: a loopback TCP server whose front end
// speaks Telnet with the COM-PORT-OPTION, written from the wire-level rules alone.
//
// Data bytes pass to the instrument with an escaped 0xFF undone, and its answers go out with
// every 0xFF doubled. A SET-CONTROL command is answered with 105 and the value (the other port
// commands with their code + 100 and the value); the RTS transitions are recorded, and an RTS
// pulse (off, then on) is a wake-up of the instrument, whose answer byte follows the answer to
// the raising command. Knobs make the server answer no port command, negotiate options at
// connect, put NOP and line-state and modem-state notifications in the middle of the data, and
// send an escaped 0xFF as two TCP segments.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "sim/SimTcpServer.h"

struct TRfc2217Knobs {
    bool AnswerControl = true;       // false: port commands get no answer
    bool NegotiateAtConnect = false; // offer and ask for options at connect (some to be refused)
    bool NotifyInData = false;       // NOP and two notifications in the middle of each answer
    bool SplitIac = false;           // an escaped 0xFF goes as IAC | IAC, SplitPauseMs apart
    int SplitPauseMs = 30;
};

class TRfc2217FrontEnd final : public TSimFrontEnd {
public:
    // What the server sends at connect with NegotiateAtConnect: WILL BINARY, DO BINARY, DO
    // COM-PORT-OPTION, WILL ECHO, WILL SUPPRESS-GO-AHEAD.
    static const std::vector<uint8_t> kGreeting;
    // What goes into each answer with NotifyInData: NOP, NOTIFY-LINESTATE 0x60 and
    // NOTIFY-MODEMSTATE 0x30.
    static const std::vector<uint8_t> kNotifications;

    explicit TRfc2217FrontEnd(const TRfc2217Knobs& knobs) : knobs(knobs) {}

    TSimOutput Connected(TSimInstrument& instrument) override;
    TSimOutput Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) override;

    // The SET-CONTROL values the client sent, in order.
    const std::vector<uint8_t>& Controls() const { return controls; }
    // The option negotiation the client sent: (verb, option) in order.
    const std::vector<std::pair<uint8_t, uint8_t>>& Negotiation() const { return negotiation; }
    // The RTS line of the server's port; unknown before the first SET-CONTROL for it.
    std::optional<bool> Rts() const { return rts; }

private:
    enum class TState { Data, Command, Option, Sub, SubCommand };

    // A port command of the client and its answer.
    void PortCommand(TSimInstrument& instrument, TSimOutput& out);
    // The instrument's bytes with every 0xFF doubled (split as the knobs say), and with notify
    // the notifications in the middle of the first chunk.
    TSimOutput Escape(TSimOutput&& answer, bool notify) const;

    TRfc2217Knobs knobs;
    TState state = TState::Data;
    uint8_t verb = 0;
    std::vector<uint8_t> sub;
    std::vector<uint8_t> controls;
    std::vector<std::pair<uint8_t, uint8_t>> negotiation;
    std::optional<bool> rts;
    bool rtsWentOff = false; // the first half of a pulse
};

class TRfc2217Server : public TSimTcpServer {
public:
    explicit TRfc2217Server(TSimConfig config = {}, TRfc2217Knobs knobs = {}, TInstrumentSetup setup = {});

    // The front end's records of a connection (empty for an unknown one).
    std::vector<uint8_t> Controls(int connection);
    std::vector<std::pair<uint8_t, uint8_t>> Negotiation(int connection);
    std::optional<bool> Rts(int connection);
};
