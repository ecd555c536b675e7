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

// 0xF0 with a 16-bit count (high byte first) answers that many 4096-byte blocks at once.
void AddStreamCommand(TSimInstrument& s, int) {
    s.AddCommand(0xF0, {.Name = "stream", .ArgLength = TSimCommand::Fixed(2),
                        .Handler = [](TSimInstrument&, std::span<const uint8_t> a) {
                            size_t blocks = size_t(a[0]) << 8 | a[1];
                            return TSimAnswer(std::vector<uint8_t>(blocks * kBlock, 0x5A));
                        }});
}

// The simulator and a link to it through the built driver (build/bin beside build/bench).
struct TLoopback {
    TSimTcpServer server{{}, AddStreamCommand};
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

// One request, then the 768 KB answer read 4096 bytes at a time.
static void BM_KalotcpReadStream(benchmark::State& state) {
    TLoopback loop;
    if (const char* why = loop.Open()) {
        state.SkipWithError(why);
        return;
    }
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        loop.link->WriteByte(0xF0);
        loop.link->WriteWordBE(kDownloadBlocks);
        for (int i = 0; i < kDownloadBlocks; ++i) {
            if (loop.link->Read(block.data(), kBlock) == 0) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kDownloadBlocks) * kBlock);
}
BENCHMARK(BM_KalotcpReadStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request per 4096-byte block, as a block download asks: the round trip of each request
// counts too.
static void BM_KalotcpRequestPerBlock(benchmark::State& state) {
    TLoopback loop;
    if (const char* why = loop.Open()) {
        state.SkipWithError(why);
        return;
    }
    std::vector<uint8_t> block(kBlock);
    const uint8_t request[3] = {0xF0, 0x00, 0x01};
    for (auto _ : state) {
        for (int i = 0; i < kDownloadBlocks; ++i) {
            loop.link->Write(request, sizeof request);
            if (loop.link->Read(block.data(), kBlock) == 0) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kDownloadBlocks) * kBlock);
}
BENCHMARK(BM_KalotcpRequestPerBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
