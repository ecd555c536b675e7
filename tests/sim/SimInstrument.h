// The instrument simulator: a reflectometer as its link sees it. Bytes go in, answer bytes come
// out, one exchange at a time. Commands live in a table keyed by opcode (how many argument bytes
// follow, and a handler that answers), so further command sets are added without touching this
// core; fault knobs make the instrument misbehave the ways a real link shows.
//
// The simulator is written from the instrument's wire protocol alone and shares no code with the
// link drivers or the measurement library. One object is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/SimIdentity.h"

class TSimInstrument;

// Bytes that go back to the link, after a pause.
struct TSimChunk {
    std::vector<uint8_t> Bytes;
    int PauseMs = 0; // wait this long after the previous chunk (or now) before sending
};

// What the instrument sends back for the bytes it received, and whether it then drops the
// connection.
struct TSimOutput {
    std::vector<TSimChunk> Chunks;
    bool Close = false;

    bool Empty() const { return Chunks.empty() && !Close; }
    void Append(TSimOutput&& more);
    // Every byte of every chunk in order.
    std::vector<uint8_t> Bytes() const;
};

// The answer of a command: its bytes, sent after the instrument worked DelayMs on it.
struct TSimAnswer {
    std::vector<uint8_t> Bytes;
    int DelayMs = 0;

    TSimAnswer() = default;
    TSimAnswer(std::vector<uint8_t> bytes, int delayMs = 0) : Bytes(std::move(bytes)), DelayMs(delayMs) {}
};

// The argument bytes a command needs in all, given those received so far: a count inside the
// arguments can make it grow as they arrive. The command is complete when as many are in.
using TSimArgLength = std::function<size_t(std::span<const uint8_t> args)>;
using TSimHandler = std::function<TSimAnswer(TSimInstrument& instrument, std::span<const uint8_t> args)>;

struct TSimCommand {
    std::string Name;
    TSimArgLength ArgLength = {}; // empty: no arguments
    TSimHandler Handler = {};     // answers the complete command; empty: no answer
    // Answers while arguments still come (after each argument byte but the last), for commands
    // that acknowledge their arguments one by one; empty: nothing until the end.
    TSimHandler Interim = {};

    // A fixed number of argument bytes.
    static TSimArgLength Fixed(size_t count);
};

// Ways to make the instrument misbehave.
struct TSimFaults {
    int SilentConnections = 0;             // the first N connections of a server get no answer at all
    int SilentWakes = 0;                   // the first N wake-ups of a connection get no answer
    uint8_t WakeReply = 0x06;              // the byte that answers each step of a wake-up
    std::map<uint8_t, size_t> AnswerLimit; // opcode -> only the first k bytes of its answer go out
    std::optional<uint8_t> CloseAfter;     // drop the connection once this opcode is answered
    // Answers go out in chunks of these sizes (the last size repeats), ChunkPauseMs apart;
    // empty: each answer in one piece.
    std::vector<size_t> ChunkSizes;
    int ChunkPauseMs = 0;
    // One answer byte of one opcode is spoiled: XOR with CorruptMask.
    std::optional<uint8_t> CorruptOpcode;
    size_t CorruptIndex = 0;
    uint8_t CorruptMask = 0xFF;
    // A slow reader (socket front ends): at most SlowReadBytes per SlowReadPauseMs; 0: read at once.
    size_t SlowReadBytes = 0;
    int SlowReadPauseMs = 0;
};

struct TSimConfig {
    TSimIdentity Identity;
    TSimFaults Faults;
};

// The processor time of the calling thread.
std::chrono::nanoseconds ThreadCpuTime();

class TSimInstrument {
public:
    // The identification commands are in the table from the start.
    explicit TSimInstrument(const TSimConfig& config = {});

    // Adds a command, or replaces the one of that opcode.
    void AddCommand(uint8_t opcode, TSimCommand command);
    bool HasCommand(uint8_t opcode) const { return commands.count(opcode) != 0; }

    // Bytes from the link, in order: commands they complete are answered (faults applied).
    // Bytes of an opcode the table does not know are logged and ignored. Once the connection is
    // to be dropped, nothing more is taken in.
    TSimOutput Receive(std::span<const uint8_t> bytes);
    // One step of a wake-up (1 or 2 of a handshake; the transport's bytes for it, logged): the
    // byte that answers it, or nothing when the instrument stays silent. A wake-up drops a
    // command half received.
    std::optional<uint8_t> WakeStep(int step, std::span<const uint8_t> bytes = {});
    // True between commands: the next byte is an opcode.
    bool AtCommandBoundary() const { return !current; }

    // Every byte received, in order (handshake bytes included).
    const std::vector<uint8_t>& Log() const { return log; }
    // Bytes of opcodes the table did not know.
    const std::vector<uint8_t>& Unknown() const { return unknown; }
    // Wake-ups answered in full.
    int Wakes() const { return wakes; }
    // The connection is to be dropped (a fault).
    bool Closed() const { return closed; }

    TSimIdentity Identity;
    TSimFaults Faults;
    // Takes everything in and answers nothing.
    bool Silent = false;
    // Processor time spent in Receive: the instrument's own work (for benchmarks that tell it
    // from the work of the program's side).
    std::chrono::nanoseconds Busy{0};

private:
    TSimOutput Answer(uint8_t opcode, TSimAnswer answer);

    std::map<uint8_t, TSimCommand> commands;
    std::optional<uint8_t> current; // opcode of the command being received
    std::vector<uint8_t> args;
    std::vector<uint8_t> log;
    std::vector<uint8_t> unknown;
    int wakeAttempts = 0;
    bool wakeSilent = false;
    int wakes = 0;
    bool closed = false;
};
