// The analysis of a long trace as a whole process, beside reading and writing the same trace:
// `sordump --analyse --write OUT IN` (start, read, analysis by the library named in Vantrel.ini,
// safe save, exit) and `sordump --write OUT IN` (start, read, safe save, exit), on the generated
// trace of `sorsynth points=N` (the trace of bench/sordump-process). Every iteration runs both,
// in turn, so that a busy moment of the machine falls on both alike.
//
// Goals: the analysis of a million points within 8x the read and write (counter "ratio", wall
// time; "cpu_ratio" the same in processor time, steadier on a busy machine), its peak memory at
// most 24 MB ("peak_MB", the process's largest resident size), and both growing linearly with
// the points up to 4,000,000 (compare "ns/pt" and "peak_MB" across the sizes).
//
// BM_AnalyseProcess/fine_spacing does the same for one fibre of 100 km taken at ever finer
// spacing (0.1 m for a million points, 0.025 m for four million): there the search, not only the
// passes over every point, grows with the points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A folder of its own for the traces and the files written, removed at exit.
class TWorkFolder {
public:
    TWorkFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-process-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data())) path = name.data();
    }
    ~TWorkFolder() {
        for (const std::string& f : files) std::remove(f.c_str());
        if (!path.empty()) ::rmdir(path.c_str());
    }
    // A path in the folder, removed with it.
    std::string File(const std::string& name) {
        files.push_back(path + "/" + name);
        return files.back();
    }
    bool Ok() const { return !path.empty(); }

private:
    std::string path;
    std::vector<std::string> files;
};

TWorkFolder& Work() {
    static TWorkFolder folder;
    return folder;
}

struct TRun {
    bool ok = false;
    double wall = 0; // seconds
    double cpu = 0;  // seconds, user and system
    double peakMb = 0;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Runs the tool with the arguments, its output thrown away, and measures the whole process. The
// child starts as a copy of this process, whose largest resident size the system counts as the
// child's too: this process therefore holds no trace of its own (sorsynth writes them).
TRun Run(const std::string& tool, const std::vector<std::string>& args) {
    TRun r;
    std::vector<std::string> words(args);
    words.insert(words.begin(), tool);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    r.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The trace of `sorsynth points=N` (with fineSpacing: of 100 km at the spacing that gives N
// points), written once per size; empty when it cannot be made.
std::string TracePath(int64_t points, bool fineSpacing) {
    static std::map<std::pair<int64_t, bool>, std::string> made;
    auto it = made.find({points, fineSpacing});
    if (it != made.end()) return it->second;
    std::vector<std::string> args{"points=" + std::to_string(points)};
    if (fineSpacing) args.push_back("spacing=" + std::to_string(100000.0 / double(points)));
    std::string path;
    if (Work().Ok()) {
        path = Work().File("trace" + std::to_string(points) + (fineSpacing ? "fine" : "") + ".sor");
        args.push_back(path);
        if (!Run(VANTREL_SORSYNTH, args).ok) path.clear();
    }
    return made[{points, fineSpacing}] = path;
}

void BM_AnalyseProcess(benchmark::State& state, bool fineSpacing) {
    const int64_t points = state.range(0);
    const std::string trace = TracePath(points, fineSpacing);
    if (trace.empty()) {
        state.SkipWithError("cannot write the trace");
        return;
    }
    const std::string written = Work().File("written" + std::to_string(points) + ".sor");
    const std::string analysed = Work().File("analysed" + std::to_string(points) + ".sor");
    TRun rw, an;
    double rwPeak = 0, anPeak = 0;
    for (auto _ : state) {
        const TRun w = Run(VANTREL_SORDUMP, {"--write", written, trace});
        const TRun a = Run(VANTREL_SORDUMP, {"--analyse", "--write", analysed, trace});
        if (!w.ok || !a.ok) {
            state.SkipWithError(!w.ok ? "sordump --write failed" : "sordump --analyse --write failed");
            return;
        }
        state.SetIterationTime(a.wall);
        rw.wall += w.wall;
        rw.cpu += w.cpu;
        an.wall += a.wall;
        an.cpu += a.cpu;
        rwPeak = std::max(rwPeak, w.peakMb);
        anPeak = std::max(anPeak, a.peakMb);
    }
    const double n = double(state.iterations());
    state.counters["rw_ms"] = rw.wall / n * 1e3;
    state.counters["ratio"] = rw.wall > 0 ? an.wall / rw.wall : 0;
    state.counters["cpu_ratio"] = rw.cpu > 0 ? an.cpu / rw.cpu : 0;
    state.counters["peak_MB"] = anPeak;
    state.counters["rw_peak_MB"] = rwPeak;
    state.counters["ns/pt"] = an.wall / n / double(points) * 1e9;
}
// Whole processes: their wall time as the iteration time, a few seconds of them per size.
void WholeProcesses(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_AnalyseProcess, points, false)
    ->Arg(250000)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Arg(4000000)
    ->Apply(WholeProcesses);
BENCHMARK_CAPTURE(BM_AnalyseProcess, fine_spacing, true)
    ->Arg(1000000)
    ->Arg(2000000)
    ->Arg(4000000)
    ->Apply(WholeProcesses);

} // namespace

BENCHMARK_MAIN();
