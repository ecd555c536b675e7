/*
 * Runs the simulated instrument's byte loop. Receive logs each byte, starts a command on a known
 * opcode and gathers argument bytes until the command's ArgLength is met. It then passes the
 * handler's answer through Answer, which applies the answer faults and splits the bytes into timed
 * chunks. The members current, args and closed carry over between Receive calls, so one command
 * may arrive spread over any number of calls. WakeStep clears a half-received command and decides,
 * once per wake-up attempt, whether that attempt is answered.
 */
#include "sim/SimInstrument.h"

#include <ctime>

#include <algorithm>

void TSimOutput::Append(TSimOutput&& more) {
    for (TSimChunk& c : more.Chunks) Chunks.push_back(std::move(c));
    // A close asked for by any appended part makes the whole output close.
    Close = Close || more.Close;
}

std::vector<uint8_t> TSimOutput::Bytes() const {
    std::vector<uint8_t> all;
    for (const TSimChunk& c : Chunks) all.insert(all.end(), c.Bytes.begin(), c.Bytes.end());
    return all;
}

TSimArgLength TSimCommand::Fixed(size_t count) {
    return [count](std::span<const uint8_t>) { return count; };
}

TSimInstrument::TSimInstrument(const TSimConfig& config) : Identity(config.Identity), Faults(config.Faults) {
    AddIdentityCommands(*this);
}

void TSimInstrument::AddCommand(uint8_t opcode, TSimCommand command) { commands[opcode] = std::move(command); }

std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TSimOutput TSimInstrument::Receive(std::span<const uint8_t> bytes) {
    // The guard's destructor adds this call's thread processor time to Busy on every return,
    // including after a break on close.
    struct TBusy {
        std::chrono::nanoseconds& busy;
        std::chrono::nanoseconds start = ThreadCpuTime();
        ~TBusy() { busy += ThreadCpuTime() - start; }
    } counting{Busy};
    TSimOutput out;
    for (uint8_t b : bytes) {
        if (closed) break;
        log.push_back(b);
        // A silent instrument still logs each byte, but no byte ever starts a command or lands in
        // unknown.
        if (Silent) continue;
        if (!current) {
            if (!HasCommand(b)) {
                unknown.push_back(b);
                continue;
            }
            current = b;
            args.clear();
        } else {
            args.push_back(b);
        }
        const TSimCommand& command = commands.at(*current);
        // ArgLength is asked again after every byte, so a count inside the arguments can raise the
        // total. For example, a count byte of 3 turns a need of 1 into 4.
        size_t need = command.ArgLength ? command.ArgLength(args) : 0;
        if (args.size() < need) {
            // Interim is called only once at least one argument is in, never for the opcode byte
            // alone.
            if (command.Interim && !args.empty()) out.Append(Answer(*current, command.Interim(*this, args)));
            continue;
        }
        uint8_t opcode = *current;
        // Clearing current before the handler runs makes the next byte an opcode again, whatever
        // the handler does.
        current.reset();
        if (command.Handler) out.Append(Answer(opcode, command.Handler(*this, args)));
        if (Faults.CloseAfter && *Faults.CloseAfter == opcode) {
            closed = true;
            out.Close = true;
        }
    }
    return out;
}

std::optional<uint8_t> TSimInstrument::WakeStep(int step, std::span<const uint8_t> bytes) {
    if (closed) return std::nullopt;
    log.insert(log.end(), bytes.begin(), bytes.end());
    // A wake-up resets the instrument: a command half received is dropped.
    current.reset();
    args.clear();
    // A new attempt is counted on step 1, or on any step when there was none before. Step 2 keeps
    // the silence decided at step 1. With SilentWakes 1, both steps of the first attempt are
    // silent and the second attempt is answered.
    if (step <= 1 || wakeAttempts == 0) {
        ++wakeAttempts;
        wakeSilent = Silent || wakeAttempts <= Faults.SilentWakes;
    }
    if (wakeSilent) return std::nullopt;
    if (step >= 2) ++wakes;
    return Faults.WakeReply;
}

TSimOutput TSimInstrument::Answer(uint8_t opcode, TSimAnswer answer) {
    std::vector<uint8_t>& bytes = answer.Bytes;
    if (Faults.CorruptOpcode && *Faults.CorruptOpcode == opcode && Faults.CorruptIndex < bytes.size())
        bytes[Faults.CorruptIndex] ^= Faults.CorruptMask;
    if (auto limit = Faults.AnswerLimit.find(opcode); limit != Faults.AnswerLimit.end())
        bytes.resize(std::min(bytes.size(), limit->second));
    TSimOutput out;
    if (bytes.empty()) return out;
    if (Faults.ChunkSizes.empty()) {
        out.Chunks.push_back({std::move(bytes), answer.DelayMs});
        return out;
    }
    size_t at = 0, sizeIndex = 0;
    while (at < bytes.size()) {
        // The last size repeats: with sizes {1, 4}, an 11-byte answer goes out as 1, 4, 4 and 2
        // bytes. A size of 0 is taken as 1, so the loop always advances.
        size_t want = Faults.ChunkSizes[std::min(sizeIndex++, Faults.ChunkSizes.size() - 1)];
        size_t size = std::min(bytes.size() - at, std::max<size_t>(want, 1));
        TSimChunk chunk;
        chunk.Bytes.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
        // Only the first chunk carries the handler's delay; each later chunk waits ChunkPauseMs.
        chunk.PauseMs = at == 0 ? answer.DelayMs : Faults.ChunkPauseMs;
        out.Chunks.push_back(std::move(chunk));
        at += size;
    }
    return out;
}
