#include "libs/korvane/LinCode.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstring>
#include <limits>
#include <vector>

#include "model/Saturate.h"

namespace {

constexpr uint32_t kMaxCode = std::numeric_limits<uint32_t>::max();

// a - b of two unsigned levels, taken signed and held to 0 and above.
inline uint32_t Above(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// A real value as a sample or level: truncated, held to 0..2^32-1, NaN giving 0 (SaturateCast
// in double precision, for the per-sample loops).
inline uint32_t ToCode(double v) { return v > 0 ? (v < 4294967295.0 ? uint32_t(v) : kMaxCode) : 0; }

// The same into 64 bits.
inline uint64_t ToCode64(double v) { return v > 0 ? (v < 18446744073709549568.0 ? uint64_t(v) : UINT64_MAX) : 0; }

// The same into a signed 64-bit value.
inline int64_t ToInt64(double v) {
    if (!(v == v)) return 0;
    return v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : int64_t(v);
}

// TLinCode::ValueAtPos for many positions: the runs' bounds taken once.
class TPosReader {
public:
    explicit TPosReader(const TLinCode& code) {
        Set(front, code.Front, code.Front.Count > 0);
        Set(main, code.Main, true);
        Set(back, code.Back, code.Back.Count > 0);
    }
    uint32_t operator()(int64_t pos) const {
        if (front.used && pos < front.end) return front.At(pos);
        if (pos < main.end) return main.At(pos);
        if (back.used && pos < back.end) return back.At(pos);
        return 0;
    }

private:
    struct TRun {
        bool used = false;
        int64_t first = 0, end = 0, step = 1, count = 0;
        const uint32_t* data = nullptr;
        // TDimCode::ValueAtPos.
        uint32_t At(int64_t pos) const {
            if (!data || pos < first) return 0;
            const int64_t k = step == 1 ? pos - first : (pos - first) / step;
            return k >= count ? data[count - 1] : data[k];
        }
    };
    static void Set(TRun& r, const TDimCode& run, bool used) {
        r.used = used;
        r.end = run.End();
        r.first = run.First;
        r.step = run.Step;
        r.count = run.Count;
        // Empty, or a step below 1: 0 everywhere.
        r.data = run.Empty() || run.Step < 1 ? nullptr : run.Data.get();
    }
    TRun front, main, back;
};

// A 64-bit integer held to the range of int.
inline int ToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline bool FinitePositive(double x) { return std::isfinite(x) && x > 0; }

// Calls f(run, j, i) for every sample j of the three runs, i its index across them.
template <class Code, class F> void ForEachSample(Code& code, F f) {
    int index = 0;
    for (auto* run : {&code.Front, &code.Main, &code.Back}) {
        const int n = std::max(run->Count, 0);
        if (run->Data)
            for (int j = 0; j < n; ++j) f(*run, j, index + j);
        index += n;
    }
}

} // namespace

// ---- TDimCode

void TDimCode::Clear() {
    Data.reset();
    Count = 0;
}

bool TDimCode::Alloc() {
    Data.reset();
    if (Count < 0) {
        Count = 0;
        return false;
    }
    if (Count > 0) Data = std::make_unique<uint32_t[]>(size_t(Count));
    return true;
}

void TDimCode::Assign(const TDimCode& other) {
    if (&other == this) return;
    Clear();
    First = other.First;
    Step = other.Step;
    Count = std::max(other.Count, 0);
    if (other.Data && Count > 0) {
        Alloc();
        std::memcpy(Data.get(), other.Data.get(), size_t(Count) * sizeof(uint32_t));
    }
}

int TDimCode::End() const { return ToInt(int64_t(First) + int64_t(Count) * Step); }

int TDimCode::PosOf(int i) const { return ToInt(int64_t(First) + int64_t(i) * Step); }

uint32_t TDimCode::ValueAtPos(int pos) const {
    if (Empty() || Step < 1 || pos < First) return 0;
    const int64_t k = (int64_t(pos) - First) / Step;
    return k >= Count ? Data[Count - 1] : Data[k];
}

uint32_t TDimCode::MaxValue() const {
    if (Empty()) return 0;
    return *std::max_element(Data.get(), Data.get() + Count);
}

void TDimCode::Weave(const TDimCode& other, int block) {
    if (block < 1) return;
    ++Interleave;
    if (Empty()) return;
    const int64_t n = Count;
    const int64_t blocks = n / block;
    const int64_t otherBlocks = other.Empty() ? 0 : other.Count / block;
    auto woven = std::make_unique<uint32_t[]>(size_t(2 * n));
    uint32_t last = Data[0];
    int64_t at = 0;
    auto put = [&](const uint32_t* from, int64_t count) {
        for (int64_t k = 0; k < count; ++k) woven[at++] = last = from ? from[k] : last;
    };
    for (int64_t j = 0; j < blocks; ++j) {
        put(Data.get() + j * block, block);
        put(j < otherBlocks ? other.Data.get() + j * block : nullptr, block);
    }
    put(nullptr, 2 * n - at);
    Data = std::move(woven);
    Count = ToInt(2 * n);
}

// ---- TLinCode: bookkeeping

TLinCode::TLinCode(const TLinCode& other) { Assign(other); }

TLinCode& TLinCode::operator=(const TLinCode& other) {
    Assign(other);
    return *this;
}

void TLinCode::Clear() {
    Front.Clear();
    Main.Clear();
    Back.Clear();
    Zero = 0;
    Noise = 0;
    DarkStart = 0;
    DarkLength = 0;
}

void TLinCode::Assign(const TLinCode& other) {
    if (&other == this) return;
    Front.Assign(other.Front);
    Main.Assign(other.Main);
    Back.Assign(other.Back);
    AssignFields(other);
}

void TLinCode::AssignFields(const TLinCode& other) {
    if (&other == this) return;
    for (auto [to, from] : {std::pair{&Front, &other.Front}, {&Main, &other.Main}, {&Back, &other.Back}})
        if (!to->Data) {
            to->First = from->First;
            to->Step = from->Step;
        }
    Front.Interleave = other.Front.Interleave;
    Main.Interleave = other.Main.Interleave;
    Back.Interleave = other.Back.Interleave;
    NoiseStart = other.NoiseStart;
    NoiseLength = other.NoiseLength;
    DarkStart = other.DarkStart;
    DarkLength = other.DarkLength;
    Ceiling = other.Ceiling;
    Floor = other.Floor;
    Accumulations = other.Accumulations;
    Zero = other.Zero;
    Noise = other.Noise;
    Span = other.Span;
    Gain = other.Gain;
    GainRatio = other.GainRatio;
    Linearity = other.Linearity;
    ZeroRatio = other.ZeroRatio;
    Norm = other.Norm;
}

int TLinCode::NumSamples() const {
    return ToInt(int64_t(std::max(Front.Count, 0)) + std::max(Main.Count, 0) + std::max(Back.Count, 0));
}

int TLinCode::SegmentCount() const { return 3 - (Front.Count <= 0) - (Back.Count <= 0); }

int TLinCode::FirstPos() const { return Front.Count > 0 ? Front.First : Main.First; }

int TLinCode::EndPos() const { return Back.Count > 0 ? Back.End() : Main.End(); }

const TDimCode* TLinCode::RunOfIndex(int i, int* local) const {
    if (i < 0) return nullptr;
    for (const TDimCode* run : {&Front, &Main, &Back}) {
        const int n = std::max(run->Count, 0);
        if (i < n) {
            *local = i;
            return run;
        }
        i -= n;
    }
    return nullptr;
}

uint32_t TLinCode::SampleAt(int i) const {
    int k = 0;
    const TDimCode* run = RunOfIndex(i, &k);
    return run && run->Data ? run->Data[k] : 0;
}

void TLinCode::SetSample(int i, uint32_t v) {
    int k = 0;
    const TDimCode* run = RunOfIndex(i, &k);
    if (run && run->Data) run->Data[k] = v;
}

int TLinCode::PosOfIndex(int i) const {
    int k = 0;
    const TDimCode* run = RunOfIndex(i, &k);
    return run ? run->PosOf(k) : 0;
}

uint32_t TLinCode::ValueAtPos(int pos) const {
    if (Front.Count > 0 && pos < Front.End()) return Front.ValueAtPos(pos);
    if (pos < Main.End()) return Main.ValueAtPos(pos);
    if (Back.Count > 0 && pos < Back.End()) return Back.ValueAtPos(pos);
    return 0;
}

uint32_t TLinCode::MaxSample() const { return std::max({Front.MaxValue(), Main.MaxValue(), Back.MaxValue()}); }

double TLinCode::FillRatio() const {
    const uint32_t range = Above(Ceiling, Zero);
    return range == 0 ? 0.0 : double(Above(MaxSample(), Zero)) / range;
}

int TLinCode::FirstDifference(const TLinCode& other) const {
    auto at = [](const TDimCode& run, int i) { return run.Data && i < run.Count ? run.Data[i] : 0u; };
    for (int i = 0; i < Main.Count; ++i)
        if (at(Main, i) != at(other.Main, i) || i >= other.Main.Count) return i + 1;
    return 0;
}

// ---- TLinCode: zero, noise, range

bool TLinCode::NoiseWindowInside() const {
    const auto [start, length] = ZeroWindow();
    return length > 0 && int64_t(EndPos()) >= int64_t(start) + length && FirstPos() <= start;
}

std::pair<int, int> TLinCode::ZeroWindow() const {
    if (DarkLength > 0) return {DarkStart, DarkLength};
    return {NoiseStart, NoiseLength};
}

void TLinCode::SetDarkEnd(int start, int length) {
    const int64_t end = int64_t(NoiseStart) + NoiseLength;
    if (length <= 0 || start <= NoiseStart || start >= end) {
        DarkStart = 0;
        DarkLength = 0;
        return;
    }
    DarkStart = start;
    DarkLength = ToInt(std::min<int64_t>(length, end - start));
}

double TLinCode::ZeroLevel() {
    if (!NoiseWindowInside()) return -1;
    const auto [start, length] = ZeroWindow();
    const int h = length / 2;
    if (h < 1) return -1;
    uint64_t a = 0, b = 0;
    for (int i = 0; i < h; ++i) {
        a += ValueAtPos(start + i);
        b += ValueAtPos(start + h + i);
    }
    const double level = a > b ? double(a) / h : (double(a) + double(b)) / (2.0 * h);
    if (Zero == 0) Zero = ToCode(level + 0.5);
    return level;
}

double TLinCode::NoiseSigma() {
    if (!NoiseWindowInside()) return 0;
    const auto [start, length] = ZeroWindow();
    const double z = Zero != 0 ? Zero + 0.5 : ZeroLevel();
    long double sum = 0;
    for (int i = 0; i < length; ++i) {
        const double d = double(ValueAtPos(start + i)) - z;
        sum += d * d;
    }
    const double sigma = std::sqrt(double(sum / length));
    if (Noise == 0) Noise = ToCode(sigma);
    return sigma;
}

namespace {

// A window of fewer samples tells nothing.
constexpr size_t kMinWindowSamples = 32;
// The fewest samples a dark end of the window may have: enough for a zero level within a third
// of the noise.
constexpr size_t kMinDarkStretch = 8;
// The window's first level is taken over 4, 8 and this many samples (at most a quarter of the
// window); the peaks in a dark window are passed by dark stretches at least this long.
constexpr size_t kFirstStretch = 16;
// Standard errors beyond which a difference of the samples is light and not noise.
constexpr double kLightSigmas = 6;
// The standard error of the median of normal samples, in standard errors of their mean.
constexpr double kMedianError = 1.2533;
// The standard error of the mean of the middle half of normal samples, in standard errors of their
// mean.
constexpr double kMidMeanError = 1.0915;

double Mean(const std::vector<double>& v, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += v[i];
    return to > from ? s / double(to - from) : 0.0;
}

double Median(std::vector<double> x) {
    if (x.empty()) return 0;
    const size_t m = x.size() / 2;
    std::nth_element(x.begin(), x.begin() + std::ptrdiff_t(m), x.end());
    return x[m];
}

double Median(const std::vector<double>& v, size_t from, size_t to) {
    return Median(std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to)));
}

// The differences of samples of v a few apart (correlated neighbours still count), each as its
// distance from their median (a slope does not count); none for too few samples.
std::vector<double> LagDeviations(const std::vector<double>& v) {
    const size_t lag = std::clamp<size_t>(v.size() / 8, 1, 8);
    if (v.size() <= lag + 1) return {};
    std::vector<double> d;
    d.reserve(v.size() - lag);
    for (size_t i = 0; i + lag < v.size(); ++i) d.push_back(v[i + lag] - v[i]);
    const double centre = Median(d);
    for (double& x : d) x = std::fabs(x - centre);
    return d;
}

// The standard deviation of the noise of v from its lag deviations by their median (steps and
// reflection peaks do not count).
double RobustNoise(const std::vector<double>& v) {
    const std::vector<double> d = LagDeviations(v);
    return d.empty() ? 0.0 : 1.4826 * Median(d) / std::sqrt(2.0);
}

// The most the standard deviation of the noise of v can be by the spread of its lag deviations.
// Their median deviation, which light in up to half of them does not move, scatters by a fifth
// of the noise over a few dozen samples and sits on whole codes where the samples do: now and then
// it reads the noise of a dark stretch at half its size, or, where the samples sit in two groups
// a step apart (the phases of an interleaved read), the noise of one group. From it, the root mean
// square of the deviations within six times the spread, taken again with the spread it gives
// (three times: the steps between two groups come in, light far beyond the noise stays out),
// reads the noise within 0.86 / sqrt(m) of it for m deviations of normal noise; the bound lies
// three of those standard errors above, taken as 0.9 / sqrt(m) (rounded up).
double NoiseBound(const std::vector<double>& v) {
    constexpr double kRelativeError = 0.9; // of the root mean square, times sqrt(m)
    const std::vector<double> d = LagDeviations(v);
    if (d.empty()) return 0;
    double spread = 1.4826 * Median(d);
    if (!(spread > 0)) // most deviations 0: from the least one that is not
        for (double x : d)
            if (x > 0 && (!(spread > 0) || x < spread)) spread = x;
    for (int pass = 0; pass < 3; ++pass) {
        double sum = 0;
        size_t kept = 0;
        for (double x : d)
            if (x <= 6 * spread) {
                sum += x * x;
                ++kept;
            }
        if (kept == 0) break;
        spread = std::sqrt(sum / double(kept));
    }
    return spread / std::sqrt(2.0) * (1 + 3 * kRelativeError / std::sqrt(double(d.size())));
}

// The mean of the middle half of v[from, to), its samples sorted. As a median, a few peaks do
// not move it; where the samples sit on a few codes, or in two groups a step apart, it moves
// with their shares by a part of the step, where a median jumps by the whole step.
double MidMean(const std::vector<double>& v, size_t from, size_t to) {
    std::vector<double> x(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to));
    if (x.empty()) return 0;
    std::sort(x.begin(), x.end());
    const size_t quarter = x.size() / 4;
    return Mean(x, quarter, x.size() - quarter);
}

// The least-squares fall per sample of v[from, to) (positive when the samples fall) and its
// standard error for noise sigma.
struct TTrend {
    double Fall = 0, Error = 0;
};

TTrend TrendOf(const std::vector<double>& v, size_t from, size_t to, double sigma) {
    TTrend t;
    const double n = double(to - from);
    if (n < 3) return t;
    const double mx = (n - 1) / 2, my = Mean(v, from, to);
    double sxx = 0, sxy = 0;
    for (size_t i = from; i < to; ++i) {
        const double x = double(i - from) - mx;
        sxx += x * x;
        sxy += x * (v[i] - my);
    }
    t.Fall = -sxy / sxx;
    t.Error = sigma / std::sqrt(sxx);
    return t;
}

// The steepest fall per sample that light in v[from, to) may have: its own fall and six
// standard errors.
double SteepestFall(const std::vector<double>& v, size_t from, size_t to, double sigma) {
    const TTrend t = TrendOf(v, from, to, sigma);
    return std::max(t.Fall, 0.0) + kLightSigmas * t.Error;
}

// The standard error of level(v, from, to) by the scatter of the levels of its eighths; 0 for
// fewer than 64 samples. Samples that sit in two groups a step apart, their shares varying, and
// samples that neighbours share (the phases of an interleaved read) scatter more than their noise
// tells.
double ScatterError(const std::vector<double>& v, size_t from, size_t to,
                    double (*level)(const std::vector<double>&, size_t, size_t)) {
    constexpr size_t kParts = 8;
    const size_t size = (to - from) / kParts;
    if (size < 8) return 0;
    std::vector<double> levels;
    for (size_t k = 0; k < kParts; ++k) levels.push_back(level(v, from + k * size, from + (k + 1) * size));
    const double mean = Mean(levels, 0, kParts);
    double squares = 0;
    for (double x : levels) squares += (x - mean) * (x - mean);
    return std::sqrt(squares / double(kParts - 1) / double(kParts));
}

// How the tests of a window measure its samples: the noise of a stretch, and the level of a half
// of one that a few peaks do not move, with that level's standard error in standard errors of a
// mean.
struct TWindowStatistics {
    double (*Noise)(const std::vector<double>&);
    double (*Level)(const std::vector<double>&, size_t, size_t);
    double LevelError;
    // The standard error of a level, or of a mean, also from the scatter of the levels of the
    // eighths of its samples (ScatterError).
    bool Scatter;
};

// The statistics that tell light ending inside the window from the darkness after it most
// finely: the noise by its median deviation, the levels by medians.
constexpr TWindowStatistics kFineStatistics{RobustNoise, Median, kMedianError, false};
// The statistics that scatter least from one read of a dark window to the next: the noise at the
// most its spread lets it be, the levels by the means of the middle halves, their errors at least
// what their scatter shows.
constexpr TWindowStatistics kSteadyStatistics{NoiseBound, MidMean, kMidMeanError, true};

// The tests that tell the light in a window's samples v (at positions pos, the window ending
// before hi) from their noise sigma, by the statistics given; the samples' codes on steps of
// code.
class TWindowJudge {
public:
    TWindowJudge(const std::vector<double>& v, const std::vector<int>& pos, int64_t hi, double code, double sigma,
                 const TWindowStatistics& statistics)
        : v(v), pos(pos), hi(hi), code(code), sigma(sigma), statistics(statistics) {}

    // What the window holds.
    TWindowVerdict Verdict() const;

private:
    bool Flat(size_t from, size_t to, bool byMeans) const;
    bool HoldsLight(size_t from, size_t to, double noise) const;
    bool Recovering(size_t from, size_t to, double noise) const;
    bool Dark(size_t from, size_t to) const;
    TWindowVerdict DarkFrom(size_t from) const;

    const std::vector<double>& v;
    const std::vector<int>& pos;
    const int64_t hi;
    const double code, sigma;
    const TWindowStatistics& statistics;
};

// Whether v[from, to) is flat: its halves agree within the noise (and within one code), by
// their means (byMeans) or by the levels that peaks do not move (peaks move the means only).
bool TWindowJudge::Flat(size_t from, size_t to, bool byMeans) const {
    const size_t h = (to - from) / 2;
    double (*level)(const std::vector<double>&, size_t, size_t) = byMeans ? Mean : statistics.Level;
    double error = (byMeans ? 1.0 : statistics.LevelError) * sigma * std::sqrt(2.0 / double(h));
    if (statistics.Scatter)
        error = std::max(error, std::hypot(ScatterError(v, from, from + h, level), ScatterError(v, to - h, to, level)));
    return std::fabs(level(v, from, from + h) - level(v, to - h, to)) <= std::max(kLightSigmas * error, code);
}

// Whether a sample of v[from, to) strays from the stretch's median by more than six standard
// deviations of the stretch's own noise (and a code): light, however few samples hold it. A
// reflection's peak of a few samples hardly moves the means of a long stretch's halves (less
// than a code of a quantised read), but its squares count in the noise measured over it.
bool TWindowJudge::HoldsLight(size_t from, size_t to, double noise) const {
    const double middle = Median(v, from, to);
    const double stray = std::max(kLightSigmas * noise, code);
    for (size_t i = from; i < to; ++i)
        if (std::fabs(v[i] - middle) > stray) return true;
    return false;
}

// Whether v[from, to) begins while the receiver still recovers from light before it: the mean
// of its first samples (16, at most a quarter of it) differs from that of the rest by more
// than six standard errors (and a code). The recovery below a peak is too short for the
// halves or the trend of a long stretch to show.
bool TWindowJudge::Recovering(size_t from, size_t to, double noise) const {
    const size_t b = std::min(kFirstStretch, (to - from) / 4);
    if (b < 1) return false;
    const double error = noise * std::sqrt(1.0 / double(b) + 1.0 / double(to - from - b));
    return std::fabs(Mean(v, from, from + b) - Mean(v, from + b, to)) > std::max(kLightSigmas * error, code);
}

// A stretch without light: flat by its means and its levels, without a trend, and, by its
// own noise (the window's holds the light that falls into the dark), without a sample that
// strays from the dark and not in the receiver's recovery.
bool TWindowJudge::Dark(size_t from, size_t to) const {
    const TTrend t = TrendOf(v, from, to, sigma);
    if (!Flat(from, to, true) || !Flat(from, to, false) ||
        std::fabs(t.Fall) > std::max(kLightSigmas * t.Error, code / double(to - from)))
        return false;
    double own = std::min(
        statistics.Noise(std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to))), sigma);
    if (!(own > 0)) own = 0.5 * code;
    return !HoldsLight(from, to, own) && !Recovering(from, to, own);
}

TWindowVerdict TWindowJudge::DarkFrom(size_t from) const {
    TWindowVerdict verdict;
    verdict.Light = wlDarkTail;
    verdict.DarkStart = pos[from];
    verdict.DarkLength = ToInt(hi - pos[from]);
    return verdict;
}

TWindowVerdict TWindowJudge::Verdict() const {
    const size_t n = v.size();
    TWindowVerdict verdict;
    // Light falls across the window when the levels of its halves differ, or when the samples,
    // their peaks cut down to a little above the median, fall along the window.
    std::vector<double> cut(v);
    const double ceiling = Median(v, 0, n) + 4 * sigma;
    for (double& x : cut) x = std::min(x, ceiling);
    const TTrend trend = TrendOf(cut, 0, n, sigma);
    if (Flat(0, n, false) && !(trend.Fall > std::max(kLightSigmas * trend.Error, code / double(n)))) {
        // No light falls across the window. Peaks in the dark (a ghost, a reflection past the
        // fibre's end) raise the means only, or, a few samples, not even those: the zero then
        // comes from the longest dark stretch at the window's end, past them and past the
        // receiver's recovery from them. A peak with too little darkness after it leaves no zero.
        const bool peaks = HoldsLight(0, n, sigma);
        if (Flat(0, n, true) && !peaks) {
            verdict.Light = wlDark;
            return verdict;
        }
        for (size_t len = n / 2; len >= kFirstStretch; len = len * 3 / 4)
            if (Dark(n - len, n)) return DarkFrom(n - len);
        verdict.Light = peaks ? wlThrough : wlDark;
        return verdict;
    }
    // Light in the window. Its end is dark when a flat stretch at the end lies below the window's
    // first samples by more than light that goes on could fall between them. Light falls no
    // faster further out than before: the fall the stretch itself allows, and the fall of the
    // first half of the light before it, each with six standard errors, bound that of light that
    // goes on. The longest such stretch is the dark end; a window without one is lit to its end.
    // The first samples' level over 4, 8 and 16 samples (at most a quarter of the window): light
    // that lasts only a few samples at the window's start (an end right there) shows over the
    // shortest.
    const size_t firstMost = std::min(kFirstStretch, n / 4);
    for (size_t len = n - firstMost; len >= kMinDarkStretch; len = std::min(len - 1, len * 7 / 8)) {
        const size_t from = n - len;
        if (!Dark(from, n)) continue;
        const double darkLevel = Mean(v, from, n);
        for (size_t b = 4; b <= firstMost; b *= 2) {
            double steepest = SteepestFall(v, from, n, sigma);
            if (from / 2 >= b) steepest = std::min(steepest, SteepestFall(v, 0, from / 2, sigma));
            const double distance = double(from) + double(len) / 2 - double(b) / 2;
            const double drop = Median(v, 0, b) - darkLevel;
            const double error = std::hypot(kMedianError * sigma / std::sqrt(double(b)),
                                            sigma / std::sqrt(double(len)));
            if (drop > kLightSigmas * error + steepest * distance) return DarkFrom(from);
        }
    }
    verdict.Light = wlThrough;
    return verdict;
}

// What the noise window of t holds, by the fine statistics or by the steady ones.
TWindowVerdict WindowVerdict(const TLinCode& t, bool steady) {
    if (t.NoiseLength <= 0 || int64_t(t.EndPos()) < int64_t(t.NoiseStart) + t.NoiseLength ||
        t.FirstPos() > t.NoiseStart)
        return {};
    // The samples of the runs inside the window, in order of position.
    const int64_t lo = t.NoiseStart, hi = int64_t(t.NoiseStart) + t.NoiseLength;
    std::vector<double> v;
    std::vector<int> pos;
    auto gather = [&](bool keep) {
        size_t count = 0;
        int64_t last = INT64_MIN;
        for (const TDimCode* run : {&t.Front, &t.Main, &t.Back}) {
            if (run->Empty() || run->Step < 1) continue;
            for (int j = 0; j < run->Count; ++j) {
                const int64_t p = int64_t(run->First) + int64_t(j) * run->Step;
                if (p < lo || p >= hi || p <= last) continue;
                last = p;
                ++count;
                if (!keep) continue;
                v.push_back(double(run->Data[j]));
                pos.push_back(int(p));
            }
        }
        return count;
    };
    // Counted first: the window's samples are gathered into arrays of their own size.
    const size_t count = gather(false);
    v.reserve(count);
    pos.reserve(count);
    gather(true);
    const size_t n = v.size();
    if (n < kMinWindowSamples) return {};
    // The step of the samples' codes: a sum read with an upward shift takes only multiples of a
    // power of two. Quiet samples then sit on two or three codes, and the median of a stretch
    // moves by a whole step where the mean hardly moves: differences within one step are no
    // light.
    int64_t gcd = 0;
    for (size_t i = 1; i < n; ++i) gcd = std::gcd(gcd, std::llabs(int64_t(v[i]) - int64_t(v[0])));
    const double code = double(std::max<int64_t>(gcd, 1));
    // The noise of the samples, and of the window's last quarter: light falling into a fibre's
    // end spreads the differences of the samples where it ends, so that a window half lit and
    // half dark shows more noise than its dark samples have.
    const size_t last = std::max(n / 4, kMinWindowSamples);
    double sigma = std::min(RobustNoise(v), RobustNoise(std::vector<double>(v.end() - std::ptrdiff_t(last), v.end())));
    if (!(sigma > 0)) sigma = 0.5 * code; // a noiseless window: half a code
    if (!steady) return TWindowJudge(v, pos, hi, code, sigma, kFineStatistics).Verdict();
    // The steady noise leaves out the window's last quarter (a few dozen samples of a short
    // window); it is not taken below the fine one.
    return TWindowJudge(v, pos, hi, code, std::max(sigma, NoiseBound(v)), kSteadyStatistics).Verdict();
}

} // namespace

TWindowVerdict TLinCode::NoiseWindowLight() const { return WindowVerdict(*this, false); }

TWindowVerdict TLinCode::SteadyNoiseWindowLight() const { return WindowVerdict(*this, true); }

double TLinCode::DynamicRange() {
    double s = Main.Step == 1 ? NoiseSigma() : 0.0;
    if (!(s > 0)) s = Noise != 0 ? double(Noise) : 0.5;
    return Above(Ceiling, Zero) / s;
}

// ---- TLinCode: accumulation and linearity

bool TLinCode::Accumulate(const TLinCode& other) {
    if (FirstPos() != other.FirstPos() || NoiseStart != other.NoiseStart || NoiseLength != other.NoiseLength ||
        other.Main.Step > Main.Step || Accumulations == 0 || other.Accumulations == 0)
        return false;
    // This trace's ceiling per accumulation over the other's: what one of this trace's codes is
    // worth in the other's.
    const double x = (double(Ceiling) / Accumulations) / (double(other.Ceiling) / other.Accumulations);
    if (!FinitePositive(x)) return false;

    const TPosReader otherAt(other);
    for (TDimCode* run : {&Front, &Main, &Back}) {
        if (!run->Data) continue;
        uint32_t* data = run->Data.get();
        int64_t pos = run->First;
        for (int j = 0; j < run->Count; ++j, pos += run->Step) {
            // This trace's code in the other's units: q is finite and not negative, and a value
            // of 2^32 - 1 or more saturates the sum anyway.
            const double q = x == 1.0 ? double(data[j]) : data[j] / x;
            const uint64_t own = q < 4294967295.0 ? uint64_t(int64_t(q)) : kMaxCode;
            data[j] = uint32_t(std::min<uint64_t>(own + otherAt(pos), kMaxCode));
        }
    }
    Ceiling = ToCode(double(other.Ceiling) + Ceiling / x);
    Zero = ToCode(double(other.Zero) + Zero / x);
    const double own = double(Noise), theirs = double(other.Noise);
    Noise = ToCode(std::sqrt(theirs * theirs + own * own / (x * x)));
    Accumulations = uint32_t(std::min<uint64_t>(uint64_t(Accumulations) + other.Accumulations, kMaxCode));
    // Both dark ends reach to the window's end: the shorter is dark in both.
    const int start = std::max(ZeroWindow().first, other.ZeroWindow().first);
    SetDarkEnd(start, ToInt(int64_t(NoiseStart) + NoiseLength - start));
    return true;
}

void TLinCode::Linearise(double a, double b) {
    const uint32_t range = Above(Ceiling, Zero);
    ZeroRatio = range == 0 ? 1.0 : double(Zero) / range;
    const double norm = 1.0 / (double(Ceiling) * Gain);
    Norm = std::isfinite(norm) ? norm : 0.0;
    if (Ceiling == 0 || !(Gain > 0) || !std::isfinite(norm)) {
        Linearity = 1;
        Span = range;
        return;
    }
    const double u = range * Norm;
    Linearity = u * (a - b * u) + 1;
    Span = ToCode(range * Linearity);
    if (!(Linearity > 1)) return;
    ForEachSample(*this, [&](TDimCode& run, int j, int) {
        const uint32_t s = run.Data[j];
        if (s <= Zero) return;
        const double x = double(s - Zero);
        const double l = x * Norm;
        run.Data[j] = ToCode(x * (l * (a - b * l) + 1) + Zero);
    });
}

void TLinCode::Blend(int i, uint32_t a, uint32_t b, double w) {
    if (a == 0) return;
    const double weight = w > 0 ? w : 0.0;
    const uint64_t mixed = std::isfinite(weight) ? ToCode64((a * weight + b) / (weight + 1)) : a;
    SetSample(i, uint32_t(std::min<uint64_t>(mixed + Zero, kMaxCode)));
}

// ---- TLinCode: the ratio of two acquisitions and their merge

int TLinCode::EstimateRatio(const TLinCode& other, double t, double k, double* estimate) const {
    const TLinCode& L = other;
    *estimate = 0;
    const double R = L.Norm / Norm; // the nominal ratio
    if (!FinitePositive(R) || !FinitePositive(k)) return 0;
    const double rmin = R / k, rmax = R * k;
    const double q = k > 1.1 ? 0.82 : 0.92;
    const uint32_t upper = ToCode(Span * t * 0.97 + Zero);
    const uint32_t lower = ToCode(Span * t * q + Zero);

    const int n = NumSamples();
    const int lowLimit = n / 20 + 1;
    std::vector<double> run;
    double weightedSum = 0, weightedCount = 0;
    int low = 0; // consecutive samples at or below lower
    for (int i = 0; i < n && low < lowLimit; ++i) {
        const int pos = PosOfIndex(i);
        const uint32_t v = ValueAtPos(pos);
        low = v > lower ? 0 : low + 1;
        if (v > lower && v < upper) {
            const uint32_t u = L.ValueAtPos(pos);
            if (u != L.Zero) {
                const double r = (double(v) - Zero) / (double(u) - L.Zero);
                if (r > rmin && r < rmax) run.push_back(r);
            }
            continue;
        }
        if (run.size() < 4) {
            if (low != 0) ++i; // the noise region: every other sample
            continue;
        }
        // Close the run: its weight falls with the drift between its thirds.
        const size_t m = run.size() / 3;
        double sum = 0;
        for (double r : run) sum += r;
        double length = double(run.size());
        double divisor = 10;
        if (m >= 4) {
            auto mean = [&](size_t from) {
                double s = 0;
                for (size_t j = from; j < from + m; ++j) s += run[j];
                return s / double(m);
            };
            const double m0 = mean(0), m1 = mean(m), m2 = mean(2 * m);
            divisor = std::fabs(m2 - m1) / m1 * 100;
            if (divisor < 0.1) divisor = std::fabs(m0 - m1) / m1 * 100;
            if (divisor < 0.1) divisor = 0.1;
            if ((m0 / m2 > 1.02 && m1 / m2 < m0 / m1) || (m2 / m0 > 1.02 && m2 / m1 < m1 / m0)) {
                sum = double(m) * m2;
                length = double(m);
            }
        }
        weightedSum += sum / divisor;
        weightedCount += length / divisor;
        run.clear();
    }
    if (!(weightedCount >= 4)) return 0;
    const double mean = weightedSum / weightedCount;
    if (!(mean >= rmin && mean <= rmax)) return 0;
    *estimate = mean;
    return SaturateCast<int>(weightedCount);
}

double TLinCode::EstimateOverlap(const TLinCode& other, double x) const {
    const TLinCode& L = other;
    if (!std::isfinite(x)) return x;
    const int64_t limit = int64_t(NumSamples()) - NoiseLength;
    const uint64_t bandLow = ToCode(Span * x * 0.95 + Zero);
    const uint64_t bandHigh = uint64_t(Span) + Zero;
    auto inBand = [&](int i) {
        const uint64_t v = ValueAtPos(PosOfIndex(i));
        return v > bandLow && v < bandHigh;
    };

    // 1. Up to three stretches of at least 20 samples inside the band.
    struct TStretch {
        int64_t start, length;
    };
    std::vector<TStretch> stretches;
    int64_t i = 20, length = 0;
    bool fine = false;
    while (i < limit && stretches.size() < 3) {
        const bool hit = inBand(int(i));
        if (!fine) {
            if (hit) {
                fine = true;
                length = 0;
                i = std::max<int64_t>(i - 8, 0);
            } else {
                i += 10;
            }
            continue;
        }
        if (hit) {
            ++length;
        } else {
            if (length >= 20) {
                stretches.push_back({i - length, length});
                fine = false;
            }
            length = 0;
        }
        ++i;
    }
    // 2. The longest (the first of equal ones).
    const TStretch* best = nullptr;
    for (const TStretch& s : stretches)
        if (!best || s.length > best->length) best = &s;
    if (!best) return x;

    // 3. The ratio of the two traces chunk by chunk.
    const int64_t chunk = best->length / 10 > 20 ? best->length / 20 : best->length / 10;
    const int64_t n = best->length / chunk;
    std::vector<double> ratios(size_t(n), 0.0);
    for (int64_t c = 0; c < n; ++c) {
        double s = 0, l = 0;
        for (int64_t j = best->start + c * chunk; j < best->start + (c + 1) * chunk; ++j) {
            const int pos = PosOfIndex(int(j));
            s += double(ValueAtPos(pos)) - Zero;
            l += double(L.ValueAtPos(pos)) - L.Zero;
        }
        ratios[size_t(c)] = s / l;
    }
    const double reference = ratios.back();
    if (!FinitePositive(reference)) return x;

    // 4. The tolerance that the other trace's noise allows.
    double tolerance = 1;
    if (L.Span > L.Zero) tolerance = 1 + L.Noise * reference / (double(L.Span) - L.Zero) / x;
    if (!(tolerance >= 1.025)) tolerance = 1.025;
    if (tolerance > 1.05) tolerance = 1.05;

    // 5. Walk from the last chunk toward the first while the ratio holds.
    int64_t walked = 0;
    for (int64_t c = n - 1; c >= 0; --c) {
        const double q = ratios[size_t(c)] / reference;
        if (!(q <= tolerance && q >= 1 / tolerance)) break;
        ++walked;
    }
    return std::pow(x, double(n - walked) / double(n));
}

double TLinCode::Merge(const TLinCode* other, int mode) {
    if (!other) return 1;
    const TLinCode& L = *other;
    double R = L.Norm / Norm; // the nominal ratio
    if (!FinitePositive(R)) return 1;
    const double R0 = R;
    double t = 0.95, k = 1.1;
    bool lowBlending = false;

    // 2. The band from the stretch that behaves linearly.
    if (mode >= 2) {
        t = 0.7;
        k = 1.5;
        double x = (Gain / L.Gain) * double(Above(L.Floor, L.Zero)) / L.Span * 1.5;
        if (std::isfinite(x)) {
            x = EstimateOverlap(L, x);
            if (x > 0 && x < t) t = x;
        }
    }
    // 3. The estimated ratio.
    const int n = NumSamples();
    if (mode != 0 && n > 0) {
        double e = 0;
        int c = EstimateRatio(L, t, k, &e);
        if (c < n / 20) {
            double best = R;
            for (int i = 0; i < 10; ++i) {
                const double ti = i == 0 ? 0.1 : 0.1 * i + 0.05;
                double ei = 0;
                const int ci = EstimateRatio(L, ti, k, &ei);
                if (ci == 0) continue;
                const double score = std::fabs(ei - R) / ci;
                if (score < best) {
                    best = score;
                    c = ci;
                    e = ei;
                    t = ti;
                }
            }
        }
        if (c != 0) {
            for (double tt : {t - 0.05, t + 0.05}) {
                double ee = 0;
                const int cc = EstimateRatio(L, tt, k, &ee);
                if (cc > c) {
                    c = cc;
                    e = ee;
                    t = tt;
                    break;
                }
            }
        }
        const double d = std::fabs(e - R) / R;
        if ((c != 0 && mode == 1 && d < 0.1) || (mode == 2 && d < 0.5)) {
            R = e;
            lowBlending = t >= 0.15 || c > n / 10;
        }
    }
    // 4. The gain follows the ratio used.
    const double g = R0 / R;
    Gain = Gain / g;
    GainRatio = GainRatio * Gain / L.Gain;

    // 5. Scale down so that no merged value passes 4e9.
    if (double(L.Span) * R > 4e9) {
        const double h = 4e9 / (double(L.Span) * R);
        ForEachSample(*this, [&](TDimCode& run, int j, int) { run.Data[j] = ToCode(run.Data[j] * h); });
        Zero = ToCode(Zero * h);
        Noise = ToCode(Noise * h);
        Ceiling = ToCode(Ceiling * h);
        Span = ToCode(Span * h);
        R *= h;
        Norm /= h;
    }
    // 6. Thresholds.
    const double M = std::trunc(Span * 0.95);
    const double P = std::trunc(Span * 0.75);
    const double F = std::trunc(Above(L.Floor, L.Zero) * R);
    const double sigma = L.Noise * R;
    // The low blends need the other's floor and noise above zero.
    const bool lowBlends = lowBlending && F > 0 && sigma > 0;
    double Q = 0;
    if (lowBlends) {
        Q = F / sigma > 200 ? std::trunc(F * 1.05) : std::trunc(sigma * 200);
        if (Q < 2 * F) Q = 2 * F;
    }
    const uint64_t Z = uint64_t(L.Zero) + 10 * uint64_t(L.Noise);

    // 7. Each sample where L stands above its noise.
    const TPosReader less(L);
    ForEachSample(*this, [&](TDimCode& run, int j, int index) {
        const uint32_t D = less(run.PosOf(j));
        if (D <= Z) return;
        const double O = double(D - L.Zero) * R;
        const double N = std::max(double(run.Data[j]) - Zero, double(Noise));
        if (N > M || O > M) {
            run.Data[j] = ToCode(Zero + O);
        } else if (N >= P) {
            if (M > P && O > 0) Blend(index, ToCode(N), ToCode(O), (M - N) / (M - P) * N / O);
        } else if (lowBlends && N > 0) {
            if (O > Q)
                Blend(index, ToCode(O), ToCode(N), O / N);
            else if (O > F)
                Blend(index, ToCode(O), ToCode(N), (O - F) * (O / N) / (Q - F));
        }
    });
    // 8. This trace now has the other's range.
    Gain = L.Gain;
    Span = ToCode(L.Span * R);
    Ceiling = ToCode(Above(L.Ceiling, L.Zero) * R + Zero);
    Linearity = L.Linearity;
    return R;
}

void TLinCode::WeaveWith(const TLinCode& other, int block) {
    // The other's Main on this trace's zero, held to this trace's floor and ceiling.
    TDimCode main;
    main.Assign(other.Main);
    if (main.Data) {
        const int64_t shift = int64_t(Zero) - other.Zero;
        for (int j = 0; j < main.Count; ++j) {
            int64_t v = main.Data[j] + shift;
            if (v < int64_t(Floor)) v = Floor;
            if (v > int64_t(Ceiling)) v = Ceiling;
            main.Data[j] = uint32_t(std::clamp<int64_t>(v, 0, kMaxCode));
        }
    }
    if (!Front.Empty()) Front.Weave(other.Front, block);
    if (!Back.Empty()) Back.Weave(other.Back, block);
    if (!Main.Empty()) Main.Weave(main, block);
    NoiseStart = ToInt(int64_t(NoiseStart) + other.NoiseStart);
    NoiseLength = ToInt(int64_t(NoiseLength) + other.NoiseLength);
    if (DarkLength > 0 && other.DarkLength > 0)
        SetDarkEnd(ToInt(int64_t(DarkStart) + other.DarkStart), ToInt(int64_t(DarkLength) + other.DarkLength));
    else
        SetDarkEnd(0, 0);
    Noise = ToCode(NoiseSigma());
}

// ---- TMLinCode

TMLinCode::TMLinCode(int cols, int rows) : Rows(std::max(rows, 0)), Cols(std::max(cols, 0)) {
    Cells = new TLinCode*[size_t(Cols) * size_t(Rows)]();
}

TMLinCode::~TMLinCode() {
    for (size_t i = 0; i < size_t(Cols) * size_t(Rows); ++i) delete Cells[i];
    delete[] Cells;
}

TLinCode* TMLinCode::Cell(int c, int r) const {
    if (c < 0 || c >= Cols || r < 0 || r >= Rows) return nullptr;
    return Cells[size_t(c) + size_t(r) * size_t(Cols)];
}

bool TMLinCode::Store(const TLinCode& code, int r, int c, bool samples) {
    if (c < 0) c = Current;
    if (c < 0 || c >= Cols || r < 0 || r >= Rows) return false;
    TLinCode*& cell = Cells[size_t(c) + size_t(r) * size_t(Cols)];
    if (!samples) {
        if (!cell) cell = new TLinCode;
        cell->Front.Clear();
        cell->Main.Clear();
        cell->Back.Clear();
        cell->AssignFields(code);
    } else if (!cell) {
        cell = new TLinCode(code);
    } else {
        cell->Assign(code);
    }
    return true;
}

bool TMLinCode::AdvanceCurrent() {
    if (Current + 1 < Cols && Current >= 0) {
        ++Current;
        return true;
    }
    Current = std::clamp(Current, 0, std::max(Cols - 1, 0));
    return false;
}

uint64_t TMLinCode::TotalAccumulations() const {
    uint64_t total = 0;
    for (int c = 0; c < Cols; ++c)
        if (const TLinCode* cell = Cell(c, 0)) total += cell->Accumulations;
    return total;
}

double TMLinCode::PhaseRatio(const TLinCode& A, const TLinCode& B, double f) const {
    const double x = (double(B.Main.First) - A.Main.First) + f;
    const double frac = x - std::floor(x);
    if (int64_t(A.Main.Count) - B.Main.Count >= 2) return 1;
    if (!A.Main.Data || !B.Main.Data || !std::isfinite(x)) return 1;
    const uint32_t* a = A.Main.Data.get();
    const uint32_t* b = B.Main.Data.get();
    const double top = 0.9 * Above(A.Ceiling, A.Zero);
    const double noise = A.Noise;
    double sumA = 0, sumB = 0;
    int points = 0;
    for (int i = 1; i <= A.Main.Count - 3; ++i) {
        // Taken as unsigned 32-bit values on purpose: a sample below zero becomes huge and so
        // fails the tests of a clean point.
        const uint32_t l = a[i] - A.Zero, h = a[i - 1] - A.Zero, g = a[i + 1] - A.Zero;
        if (!(l < top && l >= 100 * noise && std::fabs(2.0 * l - h - g) < 500 * noise)) continue;
        const int64_t p = std::max<int64_t>(ToInt64(i - x), 0);
        if (p + 1 >= B.Main.Count) continue; // B has no pair of samples around this point
        sumA += l;
        sumB += std::trunc(b[p] * (1 - frac) + b[p + 1] * frac) - B.Zero;
        ++points;
    }
    if (points == 0 || sumA == 0) return 1;
    return sumB / sumA;
}

bool TMLinCode::Combine(TLinCode& out) const {
    const TLinCode* first = Cell(0, 0);
    if (!first) return false;
    // out may be one of the cells: the joined trace is built aside then.
    bool aliased = false;
    for (size_t i = 0; i < size_t(Cols) * size_t(Rows); ++i) aliased = aliased || Cells[i] == &out;
    TLinCode aside;
    TLinCode& result = aliased ? aside : out;

    // A copy of phase 0 but its Main's samples, which the joined ones replace.
    result.Front.Assign(first->Front);
    result.Back.Assign(first->Back);
    result.Main.Clear();
    result.AssignFields(*first);
    int64_t minFirst = int64_t(first->Main.First) * Cols;
    int64_t total = std::max(first->Main.Count, 0);
    for (int s = 1; s < Cols; ++s) {
        if (const TLinCode* cell = Cell(s, 0)) {
            minFirst = std::min(minFirst, int64_t(cell->Main.First) * Cols + s);
            total += std::max(cell->Main.Count, 0);
        }
    }
    result.NoiseStart = ToInt(int64_t(result.NoiseStart) * Cols);
    result.NoiseLength = ToInt(int64_t(result.NoiseLength) * Cols);
    result.SetDarkEnd(ToInt(int64_t(result.DarkStart) * Cols), ToInt(int64_t(result.DarkLength) * Cols));
    result.Main.Interleave = Cols;
    result.Main.Count = ToInt(total);
    result.Main.First = ToInt(minFirst / Cols);
    result.Main.Alloc();
    uint32_t* to = result.Main.Data.get();
    const int64_t count = result.Main.Count;
    std::fill(to, to + count, result.Zero);

    const int64_t floor = result.Floor, ceiling = result.Ceiling;
    for (int s = 0; s < Cols; ++s) {
        const TLinCode* cell = Cell(s, 0);
        if (!cell || !cell->Main.Data) continue;
        // PhaseRatio gives phase s over phase 0: dividing by it brings the phase to phase 0's
        // level.
        double k = s > 0 ? PhaseRatio(*first, *cell, double(s) / Cols) : 1.0;
        if (!FinitePositive(k)) k = 1.0;
        const uint32_t* from = cell->Main.Data.get();
        // Sample p of phase s lies at position First + p + s / Cols of the phase: the phases'
        // first positions may differ (one whose window began later can start a position
        // earlier), so each is placed from its own.
        const int64_t offset = (int64_t(cell->Main.First) - result.Main.First) * Cols + s;
        for (int64_t p = 0; p < cell->Main.Count; ++p) {
            const int64_t at = offset + p * Cols;
            if (at < 0) continue;
            if (at >= count) break;
            int64_t v = s == 0 ? int64_t(from[p]) : ToInt64((double(from[p]) - cell->Zero) / k + result.Zero);
            if (v > ceiling) v = ceiling;
            if (v < floor) v = floor;
            to[at] = uint32_t(std::clamp<int64_t>(v, 0, kMaxCode));
        }
    }
    if (aliased) out.Assign(aside);
    return true;
}
