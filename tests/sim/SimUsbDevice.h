// The simulated instrument on USB as its bulk endpoints see it: the bytes of bulk OUT transfers
// go to the instrument, and its answers come back as bulk IN packets of at most PacketSize bytes,
// each answer ending in a packet shorter than that unless it fills whole packets. An answer the
// faults split into chunks (TSimFaults::ChunkSizes) goes as one packet series per chunk, so odd
// chunk sizes arrive as odd short packets. Time does not pass: pauses are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "sim/SimInstrument.h"

class TSimUsbDevice {
public:
    explicit TSimUsbDevice(const TSimConfig& config = {}, size_t packetSize = 64);

    // The bytes of one bulk OUT transfer.
    void BulkOut(std::span<const uint8_t> bytes);
    // The next bulk IN packet waiting, without taking it; nothing when none waits.
    std::optional<size_t> NextPacketSize() const;
    // Takes the next packet (empty when none waits).
    std::vector<uint8_t> TakePacket();

    const size_t PacketSize;
    TSimInstrument Instrument;

private:
    std::deque<std::vector<uint8_t>> packets;
};
