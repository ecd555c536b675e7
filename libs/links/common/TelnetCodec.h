// The Telnet layer of a link to a serial device server (Telnet framing, with the COM-PORT-OPTION
// that controls the server's serial port): the codes, the encoder that escapes data bytes 0xFF
// on the way out, and the decoder that takes the layer off what comes in.
//
// The decoder hands its caller data bytes only. Option negotiation (WILL, WONT, DO, DONT + option)
// and complete sub-negotiations (SB ... SE) go to a listener; NOP and the other two-byte commands
// are consumed. A sub-negotiation is consumed up to its IAC SE however long it runs: its bytes
// are never data. (What bounds one that never ends is the deadline of the read that waits
// behind it.) Its state (a command half received, a sub-negotiation under way) carries over from
// one call to the next, so a pair split across two receives decodes as if it had come whole.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint8_t {
    kTelnetIAC = 0xFF, // starts every command; doubled for a data byte 0xFF
    kTelnetDONT = 0xFE,
    kTelnetDO = 0xFD,
    kTelnetWONT = 0xFC,
    kTelnetWILL = 0xFB,
    kTelnetSB = 0xFA,    // starts a sub-negotiation
    kTelnetNOP = 0xF1,   // no operation
    kTelnetSE = 0xF0,    // ends a sub-negotiation
    kTelnetBinary = 0,   // the BINARY option
    kComPortOption = 44, // COM-PORT-OPTION
    // COM-PORT-OPTION commands of the client; the server answers each with its code + 100.
    kSetControl = 5,
    kServerAnswerOffset = 100,
    kSetControlAnswer = 105,
    kNotifyLineState = 106,
    kNotifyModemState = 107,
    // SET-CONTROL values.
    kRtsOn = 11,
    kRtsOff = 12,
};

// Length of a SET-CONTROL command and of its answer: IAC SB COM-PORT-OPTION code value IAC SE.
inline constexpr size_t kControlSequenceSize = 7;

// True for bytes that go out unescaped: more than 3 bytes that begin FF FA and end FF F0.
bool IsCompleteSubnegotiation(const uint8_t* data, size_t size);
// The bytes as they go on the wire: every 0xFF doubled, unless they are a complete
// sub-negotiation, which goes as it is. out has room for 2 x size bytes; returns the count
// written.
size_t TelnetEncode(const uint8_t* data, size_t size, uint8_t* out);

class TTelnetDecoder {
public:
    // Where the commands of the layer go.
    class TListener {
    public:
        // WILL, WONT, DO or DONT, and the option it names.
        virtual void TelnetOption(uint8_t verb, uint8_t option) = 0;
        // The bytes between IAC SB and IAC SE, an escaped 0xFF undone.
        virtual void TelnetSubnegotiation(const uint8_t* body, size_t size) = 0;

    protected:
        ~TListener() = default;
    };

    // Sub-negotiations longer than this are consumed but not passed on.
    static constexpr size_t kMaxSubnegotiation = 64;

    // Decodes size wire bytes and writes their data bytes to out (at most size of them; out may
    // be in itself, since no data byte runs ahead of its wire byte); returns the count. Commands
    // go to the listener (which may be null).
    size_t Decode(const uint8_t* in, size_t size, uint8_t* out, TListener* listener);
    // True when no command is half received: the next byte starts data or a command.
    bool AtDataBoundary() const { return state == TState::Data; }
    // Forgets a command half received.
    void Reset() { state = TState::Data; }

private:
    enum class TState : uint8_t {
        Data,       // plain data
        Command,    // after IAC
        Option,     // after IAC and a negotiation verb
        Sub,        // inside a sub-negotiation
        SubCommand, // after IAC inside a sub-negotiation
    };

    // The byte after an IAC outside a sub-negotiation: true when it is a data byte.
    bool Command(uint8_t b);

    TState state = TState::Data;
    uint8_t verb = 0;
    uint8_t sub[kMaxSubnegotiation] = {};
    size_t subSize = 0;
    bool subTooLong = false;
};
