// An in-process link to a simulated instrument: a TPort that hands what is written straight to
// the instrument and reads its answers back, synchronously, without sockets or time passing.
// It keeps the read contract of every link: a positive count is all or 0 (bytes that came
// without completing it are used up, as a read that timed out uses them), a negative count
// gives what the first chunk brought, at most -count.
#pragma once

#include <deque>

#include "host/abi/Port.h"
#include "sim/SimInstrument.h"

class TSimLink final : public TPort {
public:
    // The instrument must outlive the link.
    explicit TSimLink(TSimInstrument& instrument, int maxBlock = 4096);

    int Open() override;
    // Both steps of the wake-up, as signals (no bytes): 1 when the instrument answered each with
    // 06, else Error 3 and 0.
    int Wake() override;
    // length when the instrument took the bytes; 0 for no bytes or once it dropped the link.
    int Write(const void* buffer, int length) override;
    int Read(void* buffer, int count) override;
    int MaxBlock() override { return maxBlock; }

    // Answer bytes not read yet.
    size_t Pending() const;
    // Delay calls and the milliseconds they asked for (no time passes).
    int Delays = 0;
    long DelayedMs = 0;
    void Delay(uint16_t milliseconds) override;

private:
    // Up to most bytes of the first chunk not read yet.
    size_t TakeFromFirst(uint8_t* to, size_t most);

    TSimInstrument& instrument;
    int maxBlock;
    std::deque<std::vector<uint8_t>> chunks; // answers not read yet, in the chunks they came in
    bool dropped = false;
};
