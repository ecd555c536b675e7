/*
 * Passes each bulk OUT transfer to the instrument and queues its answer as bulk IN packets,
 * cutting every chunk separately. NextPacketSize and TakePacket read that queue from its front.
 */
#include "sim/SimUsbDevice.h"

#include <algorithm>

TSimUsbDevice::TSimUsbDevice(const TSimConfig& config, size_t packetSize)
    : PacketSize(std::max<size_t>(packetSize, 1)), Instrument(config) {}

void TSimUsbDevice::BulkOut(std::span<const uint8_t> bytes) {
    TSimOutput out = Instrument.Receive(bytes);
    for (const TSimChunk& chunk : out.Chunks) {
        for (size_t at = 0; at < chunk.Bytes.size(); at += PacketSize) {
            // A 150-byte chunk at 64 gives packets of 64, 64 and 22 bytes; an empty chunk gives no
            // packet.
            size_t n = std::min(PacketSize, chunk.Bytes.size() - at);
            packets.emplace_back(chunk.Bytes.begin() + long(at), chunk.Bytes.begin() + long(at + n));
        }
    }
}

std::optional<size_t> TSimUsbDevice::NextPacketSize() const {
    if (packets.empty()) return std::nullopt;
    return packets.front().size();
}

std::vector<uint8_t> TSimUsbDevice::TakePacket() {
    if (packets.empty()) return {};
    std::vector<uint8_t> p = std::move(packets.front());
    packets.pop_front();
    return p;
}
