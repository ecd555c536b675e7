/*
 * Client bytes run through a Telnet parser whose state lives in the front end, so an escape or
 * subnegotiation split across TCP segments is still read correctly on the next Receive. Data runs
 * go to the instrument and port commands go to PortCommand, in the order they arrived. Every
 * instrument answer leaves through Escape. TRfc2217Server gives each connection its own front end
 * and reads that front end's records back through WithFrontEnd.
 */
#include "sim/Rfc2217Server.h"

#include <memory>

namespace {

// The Telnet bytes the server reads and writes, by their names in the Telnet rules.
enum : uint8_t {
    IAC = 255,
    DONT = 254,
    DO = 253,
    WONT = 252,
    WILL = 251,
    SB = 250,
    NOP = 241,
    SE = 240,
    BINARY = 0,
    ECHO = 1,
    SUPPRESS_GO_AHEAD = 3,
    COM_PORT_OPTION = 44,
    SET_CONTROL = 5,
    SERVER_OFFSET = 100,
    NOTIFY_LINESTATE = 106,
    NOTIFY_MODEMSTATE = 107,
    RTS_ON = 11,
    RTS_OFF = 12,
};

} // namespace

const std::vector<uint8_t> TRfc2217FrontEnd::kGreeting = {
    IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, COM_PORT_OPTION, IAC, WILL, ECHO, IAC, WILL, SUPPRESS_GO_AHEAD};
const std::vector<uint8_t> TRfc2217FrontEnd::kNotifications = {
    IAC,  NOP, IAC, SB, COM_PORT_OPTION, NOTIFY_LINESTATE, 0x60, IAC, SE, IAC, SB, COM_PORT_OPTION, NOTIFY_MODEMSTATE,
    0x30, IAC, SE};

TSimOutput TRfc2217FrontEnd::Connected(TSimInstrument&) {
    TSimOutput out;
    // The greeting goes out as one chunk with no pause before it, ahead of any reply to client
    // data.
    if (knobs.NegotiateAtConnect) out.Chunks.push_back({kGreeting, 0});
    return out;
}

TSimOutput TRfc2217FrontEnd::Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) {
    TSimOutput out;
    std::vector<uint8_t> data;
    // Data goes to the instrument in runs, in order with the port commands around it.
    auto flush = [&] {
        if (data.empty()) return;
        // The instrument's answer is escaped here, and with NotifyInData the notifications land in
        // the middle of its first chunk.
        out.Append(Escape(instrument.Receive(data), knobs.NotifyInData));
        data.clear();
    };
    for (uint8_t b : bytes) {
        switch (state) {
        case TState::Data:
            if (b == IAC)
                state = TState::Command;
            else
                data.push_back(b);
            break;
        case TState::Command:
            state = TState::Data;
            // IAC IAC stands for one literal 0xFF data byte. Any other single command byte below
            // SB, such as NOP, is dropped.
            if (b == IAC)
                data.push_back(b);
            else if (b == SB) {
                state = TState::Sub;
                sub.clear();
            } else if (b >= WILL) {
                verb = b;
                state = TState::Option;
            }
            break;
        case TState::Option:
            // Negotiation is only recorded, never answered, so the client sees no reply to its
            // WILL or DO.
            negotiation.emplace_back(verb, b);
            state = TState::Data;
            break;
        case TState::Sub:
            // Inside a subnegotiation IAC IAC is also a literal 0xFF, so sub holds the unescaped
            // payload.
            if (b == IAC)
                state = TState::SubCommand;
            else
                sub.push_back(b);
            break;
        case TState::SubCommand:
            if (b == IAC) {
                sub.push_back(b);
                state = TState::Sub;
            } else {
                state = TState::Data;
                // An IAC followed by anything other than IAC or SE ends the subnegotiation and
                // discards it. Data received before the command is flushed first, so the
                // instrument's answer precedes the port answer on the wire.
                if (b == SE) {
                    flush();
                    PortCommand(instrument, out);
                }
            }
            break;
        }
    }
    // Trailing data is handed over now, while an unfinished escape or subnegotiation waits in
    // state for the next call.
    flush();
    return out;
}

void TRfc2217FrontEnd::PortCommand(TSimInstrument& instrument, TSimOutput& out) {
    // This ignores payloads that are too short, payloads for another option, and server-side codes
    // of 100 and up, such as a notification sent back by the client.
    if (sub.size() < 2 || sub[0] != COM_PORT_OPTION || sub[1] >= SERVER_OFFSET) return;
    uint8_t command = sub[1];
    if (knobs.AnswerControl) {
        // The answer code is the command plus 100, for example SET-CONTROL 5 gives 105. Value
        // bytes are re-doubled because sub holds them unescaped.
        std::vector<uint8_t> answer = {IAC, SB, COM_PORT_OPTION, uint8_t(command + SERVER_OFFSET)};
        for (size_t i = 2; i < sub.size(); ++i) {
            answer.push_back(sub[i]);
            if (sub[i] == IAC) answer.push_back(IAC);
        }
        answer.insert(answer.end(), {IAC, SE});
        out.Chunks.push_back({std::move(answer), 0});
    }
    // Only SET-CONTROL with a value changes state; other commands are only answered.
    if (command != SET_CONTROL || sub.size() < 3) return;
    uint8_t value = sub[2];
    controls.push_back(value);
    // RTS off marks the first half of a pulse. The instrument's WakeStep(1) result is not sent.
    if (value == RTS_OFF) {
        rts = false;
        rtsWentOff = true;
        instrument.WakeStep(1);
    } else if (value == RTS_ON) {
        bool pulse = rtsWentOff;
        rts = true;
        rtsWentOff = false;
        // RTS on without an earlier off only sets the line, so a repeated on does not wake the
        // instrument twice.
        if (!pulse) return;
        // The instrument comes up and says so with one byte.
        if (std::optional<uint8_t> reply = instrument.WakeStep(2)) {
            TSimOutput woke;
            woke.Chunks.push_back({{*reply}, 0});
            // The wake-up byte goes after the port answer already in out. It is escaped, but
            // without notifications.
            out.Append(Escape(std::move(woke), false));
        }
    }
}

TSimOutput TRfc2217FrontEnd::Escape(TSimOutput&& answer, bool notify) const {
    TSimOutput out;
    out.Close = answer.Close;
    // Example with SplitIac: the chunk {0x41, 0xFF, 0x42} becomes {0x41, 0xFF} with the chunk's
    // own pause, then {0xFF, 0x42} after SplitPauseMs.
    for (size_t ci = 0; ci < answer.Chunks.size(); ++ci) {
        const TSimChunk& chunk = answer.Chunks[ci];
        TSimChunk piece;
        piece.PauseMs = chunk.PauseMs;
        // The middle is taken over the unescaped bytes. A 4-byte chunk gets the notifications
        // after its second byte.
        size_t middle = chunk.Bytes.size() / 2;
        // The loop runs to i == size so an empty first chunk still receives the notifications
        // (middle 0) before the break.
        for (size_t i = 0; i <= chunk.Bytes.size(); ++i) {
            if (notify && ci == 0 && i == middle)
                piece.Bytes.insert(piece.Bytes.end(), kNotifications.begin(), kNotifications.end());
            if (i == chunk.Bytes.size()) break;
            uint8_t b = chunk.Bytes[i];
            piece.Bytes.push_back(b);
            if (b != IAC) continue;
            if (knobs.SplitIac) {
                out.Chunks.push_back(std::move(piece));
                piece = TSimChunk();
                piece.PauseMs = knobs.SplitPauseMs;
            }
            piece.Bytes.push_back(IAC);
        }
        // An empty chunk without notifications produces no output chunk, and its PauseMs is lost
        // with it.
        if (!piece.Bytes.empty()) out.Chunks.push_back(std::move(piece));
    }
    return out;
}

TRfc2217Server::TRfc2217Server(TSimConfig config, TRfc2217Knobs knobs, TInstrumentSetup setup)
    : TSimTcpServer(std::move(config), std::move(setup),
                    [knobs] { return std::make_unique<TRfc2217FrontEnd>(knobs); }) {}

namespace {

// Returns a value-initialized T when the connection is unknown or its front end is of another
// type. The captureless lambdas of the callers convert to this function pointer, and the result is
// copied out inside the WithFrontEnd callback.
template <class T> T FromFrontEnd(TSimServer& server, int connection, T (*get)(const TRfc2217FrontEnd&)) {
    T value{};
    server.WithFrontEnd(connection, [&](TSimFrontEnd& f) {
        if (auto* rfc = dynamic_cast<TRfc2217FrontEnd*>(&f)) value = get(*rfc);
    });
    return value;
}

} // namespace

std::vector<uint8_t> TRfc2217Server::Controls(int connection) {
    return FromFrontEnd<std::vector<uint8_t>>(*this, connection,
                                              [](const TRfc2217FrontEnd& f) { return f.Controls(); });
}

std::vector<std::pair<uint8_t, uint8_t>> TRfc2217Server::Negotiation(int connection) {
    return FromFrontEnd<std::vector<std::pair<uint8_t, uint8_t>>>(
        *this, connection, [](const TRfc2217FrontEnd& f) { return f.Negotiation(); });
}

// Both an unknown connection and an RTS line not yet set come back as an empty optional.
std::optional<bool> TRfc2217Server::Rts(int connection) {
    return FromFrontEnd<std::optional<bool>>(*this, connection, [](const TRfc2217FrontEnd& f) { return f.Rts(); });
}
