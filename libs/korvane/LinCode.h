// The raw traces of a measurement as the instrument delivers them: accumulated integer codes,
// each sample the sum of many single shots.
//
// TDimCode is one run of equally spaced samples; TLinCode the raw trace of one acquisition (up
// to three runs Front, Main and Back, with its zero, noise, ceiling, floor and gain); TMLinCode
// the grid of partial acquisitions of one measurement (interleaved phases x acquisition kinds).
//
// A trace lives on a grid of positions (the finest sample spacing of the acquisition); a run
// holds samples at First, First + Step, First + 2 Step, ... TLinCode numbers its samples across
// Front, Main and Back in that order.
//
// Every real-to-integer conversion truncates toward zero and saturates to the target's range
// (NaN gives 0); differences of the unsigned levels are taken signed and held to 0 and above,
// so a sample below Zero counts as 0 above it, never as four thousand million.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class TDimCode {
public:
    TDimCode() = default;
    // A run is copied only by Assign.
    TDimCode(const TDimCode&) = delete;
    TDimCode& operator=(const TDimCode&) = delete;

    // Frees the samples; Count := 0.
    void Clear();
    // Data := a new array of Count zeroed samples (none for 0), replacing the old one. A
    // negative Count is refused: no data, Count 0, false.
    bool Alloc();
    // Clear, then First, Count, Step and the samples of other (not Interleave). Assigning a
    // run to itself does nothing.
    void Assign(const TDimCode& other);

    // First + Count x Step.
    int End() const;
    // First + i x Step.
    int PosOf(int i) const;
    // 0 before First; the last sample at or after End; else the sample that holds pos. An
    // empty run, or one whose Step is below 1, answers 0 everywhere.
    uint32_t ValueAtPos(int pos) const;
    // The largest sample; 0 for an empty run.
    uint32_t MaxValue() const;
    // True without samples.
    bool Empty() const { return !Data || Count <= 0; }

    // Interleaves other into this run block by block: this run's block j, then other's block j,
    // for every whole block j of this run. Count doubles, Interleave grows by one, First and
    // Step stay. Places that no block covers (this run's samples after its last whole block, or
    // the blocks other lacks) repeat the last woven sample. A block below 1 does nothing.
    void Weave(const TDimCode& other, int block);

    std::unique_ptr<uint32_t[]> Data; // Count samples, owned
    int First = 0;
    int Count = 0;
    int Step = 1;
    int Interleave = 1; // acquisitions woven into the run
};

// What the noise window of a trace holds: darkness, light that ends inside it (a fibre end, or
// a reflection's receiver tail, within the window), or light to its end (the fibre goes on past
// the range, or ends too close to the window's end to leave a dark stretch).
enum TWindowLight : int {
    wlUnknown,  // the window does not lie inside the trace, or holds too few samples to tell
    wlDark,     // no falling light beyond its noise
    wlDarkTail, // light that falls into a dark stretch at the window's end
    wlThrough,  // light to the window's end, or too little darkness after it
};

// The verdict on a noise window and, with wlDarkTail, the dark stretch at its end (positions).
struct TWindowVerdict {
    TWindowLight Light = wlUnknown;
    int DarkStart = 0;
    int DarkLength = 0;
};

class TLinCode {
public:
    // Three empty runs; Accumulations, Floor, Zero and Noise 0; Gain, GainRatio, Linearity 1.
    TLinCode() = default;
    // A copy through Assign.
    TLinCode(const TLinCode& other);
    TLinCode& operator=(const TLinCode& other);

    // Clears the three runs; Zero := 0, Noise := 0, no dark end.
    void Clear();
    // Every field of other; the runs with their samples (and their Interleave).
    void Assign(const TLinCode& other);
    // Every field of other but the runs' samples (the runs' Interleave; First and Step of a run
    // without samples); the runs keep their own samples.
    void AssignFields(const TLinCode& other);

    // Samples of the three runs.
    int NumSamples() const;
    // 3, less one for an empty Front and one for an empty Back.
    int SegmentCount() const;
    // Front's First when it has data, else Main's.
    int FirstPos() const;
    // Back's End when it has data, else Main's.
    int EndPos() const;
    // Sample i across Front, Main, Back; 0 (nothing for SetSample) beyond the last.
    uint32_t SampleAt(int i) const;
    void SetSample(int i, uint32_t v);
    int PosOfIndex(int i) const;
    // The sample of the run that holds pos: Front before its End, Main before its End, Back
    // before its End; 0 beyond.
    uint32_t ValueAtPos(int pos) const;
    // The largest sample of the three runs.
    uint32_t MaxSample() const;
    // (MaxSample - Zero) / (Ceiling - Zero): how close the strongest sample comes to
    // saturation; 0 when Ceiling is not above Zero.
    double FillRatio() const;
    // The 1-based index of the first Main sample that differs from other's, 0 when all agree.
    int FirstDifference(const TLinCode& other) const;

    // The zero level from the noise window's dark stretch (the larger of the means of its two
    // halves, or their common mean); -1 and nothing changed when the stretch does not lie inside
    // the trace or holds fewer than 2 positions. Sets Zero when it is 0.
    double ZeroLevel();
    // The standard deviation of the dark stretch about the zero level; 0 when the stretch does
    // not lie inside the trace. Sets Noise when it is 0.
    double NoiseSigma();
    // The dark stretch of the noise window that the zero and the noise are measured over: its
    // dark end (DarkStart, DarkLength) when one is set, else the whole window.
    std::pair<int, int> ZeroWindow() const;
    // The window's dark end: from start to the window's end at most. A start outside the window,
    // at its first position, or a length below 1 sets none (the whole window is dark).
    void SetDarkEnd(int start, int length);
    // Whether the noise window is dark. The noise is taken from the median spread of differences a
    // few samples apart (a slope, a reflection peak or smoothed noise do not count as noise); a
    // stretch is flat when its halves agree within six standard errors, by means and by medians. A
    // dark stretch is flat, has no trend, and by its own noise holds no sample more than six
    // standard deviations from its median (a peak of a few samples, which hardly moves the means)
    // and does not begin in the receiver's recovery from light (its first 16 samples agree with the
    // rest within six standard errors). Light falls across the window when the medians of its
    // halves differ or the samples, peaks cut down, fall along it by more than six standard errors.
    // A window without falling light is dark when its means agree and no sample strays; otherwise
    // it holds peaks in the dark, and its dark end is the longest dark stretch at its end (none
    // after a peak: light to its end). Falling light ended inside the window when a dark stretch at
    // its end (8 samples at least) lies below the window's first samples (4, 8 or 16 of them) by
    // more than light that goes on could fall over the distance between them (the fall the stretch
    // allows, or the fall of the light at the window's start, whichever is less); the longest such
    // stretch is the dark end. Otherwise the light goes on to the window's end. The samples are
    // those of the runs, at whatever step they have; a window of fewer than 32 tells nothing.
    TWindowVerdict NoiseWindowLight() const;
    // The same tests by statistics that scatter less from one read of a dark window to the next:
    // the noise of all the window's samples at the most their spread lets it be (the root mean
    // square of the differences near their median spread, raised by three of its standard errors;
    // never below the noise above), the levels of halves by the means of their middle halves in
    // place of medians, and the errors of levels and means at least what the scatter of their
    // eighths shows. They tell light that ends inside the window less finely.
    TWindowVerdict SteadyNoiseWindowLight() const;
    // (Ceiling - Zero) / the noise sigma (Noise, or 0.5, when it cannot be measured).
    double DynamicRange();
    // Adds a further acquisition of the same set-up (other may carry more bits per
    // accumulation): this trace is scaled to other's ceiling per accumulation and other's
    // samples are added. False, and nothing changed, when the two do not line up (first
    // position, noise window, other's Main step larger) or when either accumulation count or
    // ceiling is 0.
    bool Accumulate(const TLinCode& other);
    // Corrects the receiver's gain compression with the module's coefficients a and b (0 and 0:
    // no correction); sets Norm, ZeroRatio, Linearity and Span. A Ceiling of 0 or a Gain that is
    // not positive makes no correction (Linearity 1).
    void Linearise(double a, double b);
    // Sample i := (a w + b) / (w + 1) + Zero with w at least 0; nothing when a is 0.
    void Blend(int i, uint32_t a, uint32_t b, double w);

    // The ratio of this trace (S) to a less sensitive one (L) over the samples where S is high
    // but not saturated (band fraction t of S's span, acceptance factor k around the nominal
    // ratio). The number of points that carried weight (0: no estimate, *estimate 0).
    int EstimateRatio(const TLinCode& other, double t, double k, double* estimate) const;
    // How much of the stretch where this trace nears saturation behaves linearly against
    // other: a new band fraction from x; x itself when it cannot tell.
    double EstimateOverlap(const TLinCode& other, double x) const;
    // Merges a less sensitive acquisition L (other) into this saturated one: mode 0 with the
    // nominal ratio of the two gains, 1 with an estimated ratio accepted within 10 %, 2 with a
    // pre-estimated band and 50 % acceptance, above 2 estimated but merged with the nominal
    // ratio. Returns the ratio used; 1 and nothing merged for a null other or when no nominal
    // ratio can be formed.
    double Merge(const TLinCode* other, int mode);
    // Takes in the second acquisition of a two-pass measurement: other's Main shifted to this
    // zero and held to Floor..Ceiling, each non-empty run woven with other's in blocks of
    // block; the noise windows are added and Noise measured again.
    void WeaveWith(const TLinCode& other, int block);

    TDimCode Front;
    TDimCode Main;
    TDimCode Back;
    int NoiseStart = 0;         // first position of the noise window
    int NoiseLength = 0;        // its length in positions
    int DarkStart = 0;          // the window's dark end, where light ended inside the window
    int DarkLength = 0;         // its length; 0: the whole window is dark
    uint32_t Ceiling = 0;       // saturation level of the accumulated codes
    uint32_t Floor = 0;         // lowest value a sample may take
    uint32_t Accumulations = 0; // accumulations summed into the samples
    uint32_t Zero = 0;          // zero level; 0 = not yet determined
    uint32_t Noise = 0;         // standard deviation of the noise; 0 = not yet determined
    uint32_t Span = 0;          // usable range above Zero after the linearity correction
    double Gain = 1;            // gain factor of the acquisition
    double GainRatio = 1;       // product of the gain corrections made by merges
    double Linearity = 1;       // linearity correction factor at the ceiling
    double ZeroRatio = 0;       // Zero / (Ceiling - Zero); 1 when they are equal
    double Norm = 0;            // 1 / (Ceiling x Gain)

private:
    // The run that holds sample i across Front, Main, Back and i's index in it; null beyond.
    const TDimCode* RunOfIndex(int i, int* local) const;
    // Whether the noise window lies inside the trace.
    bool NoiseWindowInside() const;
};

class TMLinCode {
public:
    // A grid of cols interleaved phases x rows acquisition kinds, every cell empty.
    TMLinCode(int cols, int rows);
    ~TMLinCode();
    TMLinCode(const TMLinCode&) = delete;
    TMLinCode& operator=(const TMLinCode&) = delete;

    // Cell (c, r); null when not yet acquired or outside the grid.
    TLinCode* Cell(int c, int r) const;
    // Cell (c, r) := a copy of code (c below 0: Current); without samples: its fields only, its
    // runs empty (where nothing will join the cell's samples). False, nothing stored, outside the
    // grid.
    bool Store(const TLinCode& code, int r, int c = -1, bool samples = true);
    // The next phase becomes Current; it never passes Cols - 1. False when it was the last.
    bool AdvanceCurrent();
    // Accumulations of the row-0 cells present.
    uint64_t TotalAccumulations() const;
    // The ratio of phase B to phase A (row 0, column 0) from A's clean, unsaturated stretches;
    // f is B's phase offset (its column / Cols). 1 when it cannot be measured.
    double PhaseRatio(const TLinCode& A, const TLinCode& B, double f) const;
    // out := the phases of row 0 joined into one trace of Cols times the sample density, each
    // phase s > 0 divided by its PhaseRatio to phase 0. False, out unchanged, without cell
    // (0, 0).
    bool Combine(TLinCode& out) const;

    TLinCode** Cells = nullptr; // Cols x Rows, cell (c, r) at c + r x Cols; owned
    int Rows = 0;               // row 0 the main acquisition, rows 1 and 2 the gain passes
    int Cols = 0;               // interleaved phases
    int Current = 0;            // the column being acquired
};
