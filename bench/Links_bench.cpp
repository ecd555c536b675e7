// The plain TCP link's reads: kalotcp.so, loaded as the program loads it, reading 4096-byte
// blocks (its MaxBlock) from the loopback instrument simulator.
//
// The time is wall time: the work is in the kernel and the simulator's thread.
// Goal: at least 100 MB/s through Read, so a 256k-point download (768 KB of 3-byte points) costs
// under 10 ms of link time. A receive or a wait per byte would show at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/abi/ModuleApi.h"
#include "host/abi/Port.h"
#include "platform/DynamicLibrary.h"
#include "sim/SimTcpServer.h"

namespace {

constexpr int kBlock = 4096;
constexpr int kDownloadBlocks = 768 * 1024 / kBlock; // 256k points of 3 bytes

// 0xF0 with a 16-bit count (high byte first) answers that many 4096-byte blocks at once; 0xF1
// with a 16-bit argument answers one byte.
void AddBenchCommands(TSimInstrument& s, int) {
    s.AddCommand(0xF0, {.Name = "stream",
                        .ArgLength = TSimCommand::Fixed(2),
                        .Handler = [](TSimInstrument&, std::span<const uint8_t> a) {
                            size_t blocks = size_t(a[0]) << 8 | a[1];
                            return TSimAnswer(std::vector<uint8_t>(blocks * kBlock, 0x5A));
                        }});
    s.AddCommand(0xF1, {.Name = "acknowledge",
                        .ArgLength = TSimCommand::Fixed(2),
                        .Handler = [](TSimInstrument&, auto) { return TSimAnswer({0x06}); }});
}

// The simulator and a link to it through the built driver (build/bin beside build/bench).
struct TLoopback {
    TSimTcpServer server{{}, AddBenchCommands};
    TDynamicLibrary driver;
    std::unique_ptr<TPort> link;

    // Null when the link is open, else why not.
    const char* Open() {
        if (!server.Start()) return "the simulator did not start";
        if (!driver.Load("../bin/kalotcp.so")) return "kalotcp.so did not load";
        auto connect = reinterpret_cast<TConnectProc>(driver.Symbol(kExportConnect));
        TPort* raw = nullptr;
        int result = connect ? connect(&raw, "127.0.0.1", server.Port(), 800) : -1;
        link.reset(raw);
        return result == 0 ? nullptr : "no connection";
    }
};

} // namespace

// A 768 KB download read 4096 bytes at a time: after one request for all of it ("stream"), or
// with one request per block as a block download asks, so the round trip of each request counts
// too ("request_per_block").
static void BM_KalotcpDownload(benchmark::State& state, bool requestPerBlock) {
    TLoopback loop;
    if (const char* why = loop.Open()) {
        state.SkipWithError(why);
        return;
    }
    std::vector<uint8_t> block(kBlock);
    const uint8_t whole[3] = {0xF0, 0x00, kDownloadBlocks};
    const uint8_t one[3] = {0xF0, 0x00, 0x01};
    for (auto _ : state) {
        if (!requestPerBlock) loop.link->Write(whole, sizeof whole);
        for (int i = 0; i < kDownloadBlocks; ++i) {
            if (requestPerBlock) loop.link->Write(one, sizeof one);
            if (loop.link->Read(block.data(), kBlock) == 0) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kDownloadBlocks) * kBlock);
}
BENCHMARK_CAPTURE(BM_KalotcpDownload, stream, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_KalotcpDownload, request_per_block, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// A command written in two pieces (the opcode, then a 16-bit argument) and its one-byte answer,
// as the set-up commands of a measurement go: the small writes must not wait for the peer's
// delayed acknowledgement.
static void BM_KalotcpCommandInPieces(benchmark::State& state) {
    TLoopback loop;
    if (const char* why = loop.Open()) {
        state.SkipWithError(why);
        return;
    }
    uint8_t answer = 0;
    for (auto _ : state) {
        loop.link->WriteByte(0xF1);
        loop.link->WriteWordBE(0x0102);
        if (!loop.link->ReadByte(&answer)) {
            state.SkipWithError("no answer");
            return;
        }
    }
}
BENCHMARK(BM_KalotcpCommandInPieces)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
