// Measurements of the simulated reflectometer through Korvane.so as the program makes them:
// one averaged measurement of each kind the set-up dialog offers (over the in-process link, the
// instrument attached beforehand), with the most memory one step takes outside the simulated
// instrument in blocks of a quarter of a trace or more, in traces of 32-bit samples
// ("step_traces"; goal: no step copies the whole trace more than once, at most 3: the trace
// read, one copy of it (the running total, or the phase kept for joining), its 16-bit points and
// the working arrays of an interleaved read); and one averaged 25 km measurement through the TCP
// driver to the loopback simulator, with the share of its time spent outside the simulated
// instrument (the library and the driver; goal: under half).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korvane/ModelRuns.h"
#include "korvane/RelmoBench.h"
#include "sim/SimTcpServer.h"
#include "support/TestData.h"

namespace {

// Bytes of the blocks of at least tLarge bytes (a quarter of a trace: the trace read and its
// copies) allocated on this thread while counting, outside the simulated instrument's own work.
thread_local bool tCounting = false;
thread_local bool tInInstrument = false;
thread_local size_t tLarge = 0;
thread_local size_t tAllocated = 0;
// Blocks below this are a link's transfers, however short the trace.
constexpr size_t kLeastLarge = 8192;

} // namespace

void* operator new(size_t n) {
    if (tCounting && !tInInstrument && n >= tLarge) tAllocated += n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// The link of the library: the simulated instrument's work behind it is not counted.
class TInstrumentSide final : public TPort {
public:
    explicit TInstrumentSide(TPort& inner) : inner(inner) {}
    int Open() override {
        return Inside([&] { return inner.Open(); });
    }
    int Wake() override {
        return Inside([&] { return inner.Wake(); });
    }
    int Write(const void* buffer, int length) override {
        return Inside([&] { return inner.Write(buffer, length); });
    }
    int Read(void* buffer, int length) override {
        return Inside([&] { return inner.Read(buffer, length); });
    }
    void Delay(uint16_t ms) override { inner.Delay(ms); }
    int GetSpeed() override { return inner.GetSpeed(); }
    int MaxBlock() override { return inner.MaxBlock(); }

private:
    template <class F> static int Inside(F f) {
        tInInstrument = true;
        const int r = f();
        tInInstrument = false;
        return r;
    }
    TPort& inner;
};

struct TKind {
    const char* Name;
    TModelChoice Choice;
    bool Fast = false;
};

TModelChoice Choice(int range, int cycle = -1, int pulse = -1, std::vector<std::pair<std::string, int>> flags = {}) {
    TModelChoice c;
    c.Range = range;
    c.Cycle = cycle;
    c.Pulse = pulse;
    c.Flags = std::move(flags);
    return c;
}

// The kinds: the laser file's 40 km at 5 m, the shortest and the longest range, the finest
// resolution and a long range at 5 m (their phases in the memory banks), the longest pulse, a
// fast run, the gain passes, two phases woven.
const TKind kKinds[] = {
    {"40 km 5 m (the laser file's)", Choice(-1)},
    {"2 km 5 m, fibre 1.4 km", Choice(0)},
    {"240 km 20 m", Choice(8)},
    {"40 km 1.3 m, interleaved banks", Choice(4, 0)},
    {"160 km 5 m, interleaved banks", Choice(7, 2)},
    {"120 km 10 us", Choice(6, -1, 6)},
    {"40 km fast 1 s", Choice(-1), true},
    {"40 km both gain passes", Choice(-1, -1, -1, {{"vG", 1}, {"vM", 1}})},
    {"240 km two phases", Choice(8, 5, -1, {{"hPoints", 1}})},
};

void BM_MeasurementOfEachKind(benchmark::State& state) {
    const TKind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.Name);
    TKorvane k;
    if (!k.loaded) return state.SkipWithError("Korvane.so not loaded");
    TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
    TSynthDescription fibre = SimTestFibre();
    if (kind.Choice.Range == 0) {
        fibre.Events = {{0.5, 0.3, TSynthEvent::kNone, TSynthEvent::kNone}};
        fibre.EndKm = 1.4;
    }
    bench.measure->UseSetup(SimReflectometerSetup(2, true, fibre));
    TInstrumentSide link(bench.link);
    TModelDevice device(k, &link, bench.info, ScratchDir("korvane_model_bench"));
    TParametersMF set;
    std::string why;
    if (device.Attach() != 0 || !device.Unit || !ModelSet(kind.Choice, *device.Unit, set, &why) || !device.Write(set))
        return state.SkipWithError(("not measured: " + why).c_str());
    size_t most = 0, points = 0;
    // The trace's size from a first run.
    {
        TSorData sor;
        if (device.Measure(kind.Fast, sor) != 0) return state.SkipWithError("the measurement failed");
        points = size_t(std::max(sor.DataPts->TNDP, 1));
        tLarge = std::max<size_t>(points * sizeof(uint32_t) / 4, kLeastLarge);
    }
    auto step = [&](bool before) {
        if (before) {
            tAllocated = 0;
            tCounting = true;
        } else {
            tCounting = false;
            most = std::max(most, tAllocated);
        }
    };
    for (auto _ : state) {
        TSorData sor;
        if (device.Measure(kind.Fast, sor, 2, nullptr, step) != 0) return state.SkipWithError("the measurement failed");
        benchmark::DoNotOptimize(sor.DataPts);
    }
    // In traces of 32-bit samples, as the library reads them.
    state.counters["step_traces"] = double(most) / double(points * sizeof(uint32_t));
    tLarge = 0;
}
BENCHMARK(BM_MeasurementOfEachKind)->DenseRange(0, int(std::size(kKinds)) - 1)->Unit(benchmark::kMillisecond);

// 25 km of 10 m points, 100 ns, 16 x 600 averages through kalotcp.so: a new connection each
// time, as the program connects. "outside" is the program's side's share of the processor time
// the measurement took, "outside_wall" the share of the elapsed time not spent in the simulated
// instrument's own work.
void BM_Averaged25kmOverTcp(benchmark::State& state) {
    TKorvane k;
    TDynamicLibrary driver;
    if (!k.loaded || !driver.Load(TestBinDir() + "/kalotcp.so")) return state.SkipWithError("libraries not loaded");
    auto connect = reinterpret_cast<TConnectProc>(driver.Symbol(kExportConnect));
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    if (!connect || !server.Start()) return state.SkipWithError("no server");
    TParametersMF set = TRelmoBench::Set(250000, 600, 16);
    set.GI = 1.4682;
    set.BC = -81.0;
    const std::string dir = ScratchDir("korvane_tcp_bench");
    double total = 0, chain = 0, inside = 0;
    int connection = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPort* raw = nullptr;
        if (connect(&raw, "127.0.0.1", server.Port(), 2000) != 0) return state.SkipWithError("no connection");
        std::unique_ptr<TPort> link(raw);
        TQZVDevInfo info;
        info.Version = 108;
        info.Serial = 123;
        TModelDevice device(k, link.get(), info, dir);
        if (device.Attach() != 0 || !device.Write(set)) return state.SkipWithError("attach failed");
        std::chrono::nanoseconds before{0};
        server.WithInstrument(connection, [&](TSimInstrument& i) { before = i.Busy; });
        TSorData sor;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto cpu = ThreadCpuTime();
        if (device.Measure(false, sor) != 0) return state.SkipWithError("the measurement failed");
        const auto cpuEnd = ThreadCpuTime();
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        std::chrono::nanoseconds after{0};
        server.WithInstrument(connection, [&](TSimInstrument& i) { after = i.Busy; });
        total += std::chrono::duration<double>(end - start).count();
        chain += std::chrono::duration<double>(cpuEnd - cpu).count();
        inside += std::chrono::duration<double>(after - before).count();
        link.reset();
        ++connection;
        state.ResumeTiming();
    }
    // Of the processor time: the program's side (the library and the driver, on this thread)
    // against the simulated instrument's; of the time elapsed: all but the instrument's work
    // (the link's round trips count here, and the scheduling of a loaded machine).
    state.counters["outside"] = chain + inside > 0 ? chain / (chain + inside) : 0;
    state.counters["outside_wall"] = total > 0 ? (total - inside) / total : 0;
    server.Stop();
}
BENCHMARK(BM_Averaged25kmOverTcp)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
