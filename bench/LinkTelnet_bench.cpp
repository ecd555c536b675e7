// The Telnet layer of the device-server link (kalotcpch): the decoder that takes the layer off
// received bytes and the encoder that escapes outgoing ones, over an in-memory byte source, with
// 1 % of the data bytes 0xFF (each one escaped on the wire).
//
// Goal: at least 100 MB/s each way, so a 4096-byte block (the link's MaxBlock) costs well under
// 50 µs. A per-byte call or copy would show at once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "libs/links/common/TelnetCodec.h"

namespace {

constexpr size_t kBlock = 4096;
constexpr size_t kBlocks = 256; // 1 MiB of data

// Data with 1 % of its bytes 0xFF at random places, the rest never 0xFF.
std::vector<uint8_t> Data(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> d(size);
    for (uint8_t& b : d) b = random() % 100 == 0 ? 0xFF : uint8_t(random() % 255);
    return d;
}

// Counts what a device server's stream carries besides data: a notification now and then.
struct TIgnore : TTelnetDecoder::TListener {
    size_t commands = 0;
    void TelnetOption(uint8_t, uint8_t) override { ++commands; }
    void TelnetSubnegotiation(const uint8_t*, size_t) override { ++commands; }
};

} // namespace

// The encoder: a 4096-byte block escaped into its wire form, block after block.
static void BM_TelnetEncode(benchmark::State& state) {
    std::vector<uint8_t> data = Data(kBlock * kBlocks);
    std::vector<uint8_t> wire(2 * kBlock);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i)
            benchmark::DoNotOptimize(TelnetEncode(data.data() + i * kBlock, kBlock, wire.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock * kBlocks));
}
BENCHMARK(BM_TelnetEncode)->Unit(benchmark::kMicrosecond);

// The decoder: the wire form of the data (with a modem-state notification every 64 KiB) taken in
// receives of 4096 bytes, each copied to a scratch area and decoded in place as the link does.
static void BM_TelnetDecode(benchmark::State& state) {
    std::vector<uint8_t> data = Data(kBlock * kBlocks);
    std::vector<uint8_t> wire(2 * data.size() + 1024);
    size_t size = 0;
    const uint8_t notify[] = {0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0};
    for (size_t at = 0; at < data.size(); at += 16 * kBlock) {
        size += TelnetEncode(data.data() + at, 16 * kBlock, wire.data() + size);
        std::memcpy(wire.data() + size, notify, sizeof notify);
        size += sizeof notify;
    }
    std::vector<uint8_t> scratch(kBlock);
    std::vector<uint8_t> out(data.size());
    TIgnore listener;
    for (auto _ : state) {
        TTelnetDecoder decoder;
        size_t delivered = 0;
        for (size_t at = 0; at < size; at += kBlock) {
            size_t n = std::min(kBlock, size - at);
            std::memcpy(scratch.data(), wire.data() + at, n);
            size_t d = decoder.Decode(scratch.data(), n, scratch.data(), &listener);
            std::memcpy(out.data() + delivered, scratch.data(), d);
            delivered += d;
        }
        if (delivered != data.size()) state.SkipWithError("decoded data differ in size");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != data) state.SkipWithError("decoded data differ");
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_TelnetDecode)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
