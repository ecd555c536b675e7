// The reflectometer as the measurement library drives it. TRelmoBase holds everything a
// measurement needs (the parameter set, the module record, the ring geometry, the accumulation
// counters, the scaling of raw sums, the partial traces) and the operations both instrument
// generations share: the wire commands, the acquisition plan, the reading of raw traces and the
// accumulation cycle. Its own versions of the hardware-specific operations serve models 500 to
// 599; TRelmoPlus (models 611 to 799) replaces them.
//
// Error is sticky (see TDeviceDSP): every operation returns at once with 0 while it is set.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "host/abi/RangeView.h"
#include "libs/korvane/DeviceDSP.h"
#include "libs/korvane/LinCode.h"
#include "model/Saturate.h"
#include "model/SorString.h"

class TArrayParameters;
class TSorData;
class TLinCode;
class TMLinCode;
class TParametersMF;
class TUnitOTDR;

// Error codes of the device classes (those of the processor access are TDspError).
enum TRelmoError : int {
    reNoArgument = 2,   // a download step without trace or view
    reBadSet = 11,      // the parameter set does not fit the model, the module or the ring
    reLaserSwitch = 13, // no answer to the laser switch
    reNoAcknowledge = 18,
    reWaitTimeout = 19,      // the accumulation did not end in time
    reZeroSum = 20,          // zero or noise sum failed
    reDownload = 22,         // a download failed after all attempts
    reNoModule = 23,         // the module description in the EEPROM cannot be read
    reNoDac = 27,            // no answer to the DAC command
    reNoPing = 32,           // no answer to the ping after the mode byte
    reFibreBeyondRange = 33, // light to the end of the noise window: the fibre reaches into it, no dark zero
};

// The mode switches of the parameter set, in the order of its mode record.
enum TModeIndex : int {
    mvA,
    mvZ,
    mvG,
    mvM,
    mvP,
    mvA2,
    mlowPower,
    mlowG,
    mlowM,
    mcrcMode,
    msseMode,
    mclcOffs,
    mtwoK,
    mSW_Filter,
    mHW_Filter,
    mhPoints,
    mModeZ,
    mK2,
    kModeCount
};

struct TAcqWindow {
    int StartSkip = 0; // raw samples skipped before the window, a multiple of 4
    int Gap = 0;       // raw samples between the near and the far window
    int Tail = 0;      // fixed extra samples
};

struct TDacState {
    uint32_t Mask = 255; // wrap mask of RingPos after a start with vA set
    int DacValue = 0;
    double LevelLow = 0.03; // the span of the level sweep of the zero measurement
    double LevelHigh = 0.11;
    double Z = 0.05;                   // target mean level of the DAC calibration
    double Ratio[3] = {0.05, 0.05, 0}; // mean level per pass, as a fraction of full scale
};

// The conversion of raw sums into normalised samples (see ReadPart).
struct TScaling {
    int Shift = 0;   // right shift the instrument applies to raw sums (0 or negative)
    int UpShift = 0; // left shift that brings FullScale to the normalised width
    int Wide = 0;    // 27 normalised bits instead of 24
    uint32_t Top = 0;
    uint32_t FullScale = 0; // raw sum of full scale
    uint32_t Offset = 0;    // raw sum of zero light
};

struct TAcqRecord {
    double dL = 0;
    int16_t Serial = 1; // interleave phases per sample period
    int16_t Takt = 2;   // sample period in clock ticks
    double Sum = 1;     // sweeps per accumulation unit
};

// The state of a run: what the host asked for and how far the accumulation came.
struct TRunState {
    int Mode = 2;                        // measurement mode of the last start (1 averaged, 0 fast)
    int StepState = 1;                   // the library's own copy of the step state
    TStopRequest StopRequest = stopNone; // pending request (stopPart in a download step)
    int OffsetOnce = 0;                  // the next conversion applies the module's level offset once
    int CycleState = 1;                  // state of the accumulation cycle, 1 to 4
    std::atomic<int> Accumulated{0};     // sweeps so far; read by service code 5 on another thread
    uint16_t Status = 0;                 // status word read at the end of each accumulation
    // Whether a noise window lit to its end refuses the run at this read. A refresh of an
    // averaged run leaves it to the read that ends the run (or a part of it): the run is still
    // gathering, and the noise of its first sweeps may not yet tell a dark end of the window from
    // light that goes on. WindowLit tells that the last read was such a refresh, not to be shown.
    bool WindowRefuses = true;
    bool WindowLit = false;
};

// What the instrument tells about itself (identity text, identity bytes) and what the trace
// blocks carry of it.
struct TDeviceTexts {
    TString ModuleRevision;
    TString Supplier = "QZV";
    TString ModelName = "KV-7-3 "; // service code 1
    TString SerialText = "?";      // service code 2
    TString SoftwareRevision = "v1.1";
    uint8_t IdentityBytes[8] = {}; // the last byte is the identity code (service code 4)
};

// Module options from the device ini and the identity text.
struct TModuleOptions {
    int16_t lsT = 6;
    int16_t CmdOver = 0; // run-length download for saturated stretches
    int16_t Vf = 0;      // keeps the vG mode in fast measurements
    int TS = 0;          // temperature sensor kind: 0 none, 1, 2
};

// The acquisition plan the range set-up works out from the parameter set.
struct TAcqPlan {
    int EndIndex = 0; // raw sample index of the range end plus margin
    TAcqWindow Window;
    int PointCount = 0; // raw points per interleave phase
    int Overlap = 0;    // overlap of the near and far window in points
    int RawLength = 0;  // raw samples of one sweep
    int SweepUnit = 64; // sweeps that one hardware start adds at most
    int SweepsPerStart = 1;
    int Runs = 1;         // hardware starts per accumulation step
    int RefreshUnit = 64; // accumulation steps before the first partial trace is kept
    int PulseSamples = 0;
    double StartDelay = 140.0; // ns before the first sample
};

// The trace ring in the processor's data memory.
struct TRingGeometry {
    int RingLength = 15360; // samples one sweep may use
    int RingStart = 1024;   // first data address of the ring
    int EA = 0;
    int RingOrigin = 0;    // initial write position
    int NumOvl = 2;        // 8192-word banks
    int BufferBase = 0;    // data address of the current segment's buffer
    int RingPos = 0;       // current write position (phase)
    int RingSize = 0x3F00; // modulus of ring positions
};

// The gain-range pass in progress.
struct TGainPass {
    int Pass = 0; // 0 normal, 1 first, 2 second
    double PassGain = 1;
    double GainLimit = 0; // saturation level of the pass
};

// The partial traces of a run, owned by the device.
struct TPartialTraces {
    std::unique_ptr<TLinCode> Total; // first complete partial trace (refresh of averaged runs)
    std::unique_ptr<TLinCode> PartA; // the two gain-range passes
    std::unique_ptr<TLinCode> PartB;
    std::unique_ptr<TMLinCode> Parts; // the partial traces being merged
};

class TRelmoBase : public TDeviceDSP {
public:
    using TClock = std::chrono::steady_clock;

    TRelmoBase();
    ~TRelmoBase() override;

    // ---- virtual operations, in slot order after TDeviceDSP's two
    int AttachDevice(TQZVDevInfo* info, TPort* link) override;
    virtual int SetupModule();
    virtual double GetStartDelay();
    virtual int SendMeasSetup();
    virtual int StartAccumulation(const TAcqRecord& acq);
    // Zero level and noise of count points from a (the sums of 0x78, then 0x7A). A sum whose
    // halves do not add up to it (CheckedSum), or a zero sum whose mean the converter cannot
    // give (above full scale), is a spoiled answer: logged "Bad zero-res" or "Bad noise-res"
    // with a resynchronisation and asked again, up to kZeroSumAttempts times in all; then the
    // sum is logged and Error is 20. 1 when done, 0 with Error 20 on failure.
    virtual int MeasureZero(int a, int step, int count, int* level, int* noise, int* full);
    static constexpr int kZeroSumAttempts = 3;
    // Block download, up to 3 attempts; 1 when done, else Error 22. A wrong checksum takes one
    // attempt and counts one checksum failure; a read that brought nothing takes one, and with
    // checksums on it also counts one failure and takes the check's attempt (two in all). A
    // block that did not come whole never passes.
    virtual int LoadBlock(int a, int step, int count, int shift, uint32_t* values, int wide);
    virtual int LoadOverBlock(int a, int step, int count, int shift, uint32_t* values, int threshold,
                              uint32_t saturation);
    virtual int ReadTrace(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold);
    virtual int ReadIdentity();
    virtual int Service(int code, int* value, void* data);
    virtual void SetDefaults();

    // ---- commands (wire protocol)
    void SendControlWord(uint16_t w);
    // Mode 2: control word value + 0x800; else generation 0 only: 0xA3 (1 when answered, else
    // Error 27); generations 1 and 2 send nothing for modes 0 and 1 and return 1.
    int SetDac(int value, int mode);
    void SetDacForLevel(double level);
    bool ReadAdc(uint8_t channel, uint16_t* value);
    void SelectGain(uint8_t value, uint8_t code);
    void SetModeByte(uint8_t value);
    // Logs "<tag>-res" with the number at error level and pings with the input drained first;
    // returns Error (0). Bytes drained beyond DrainBound and a late answer, or a drain that never
    // went quiet, are logged first as bytes the instrument sent unasked.
    int LogAndResync(const char* tag, int number);
    // More than any answer but a download's: a late one is no stream sent unasked.
    static constexpr int kLateAnswerBytes = 64;
    int WaitAccumulation(const TParametersMF& set);
    // Pulse(nS) / TimeStep + 0.125, truncated; 1 without a set.
    int PulseToSamples(const TParametersMF* set);
    double MeasureMeanLevel();
    // Reads and drops what the instrument still sends, until a read of kDrainReadMs brings
    // nothing (Quiet) or kDrainMs have passed, in chunks of what has come (the link's Timeout is
    // lowered for these reads and put back after them).
    struct TDrain {
        int64_t Bytes = 0;
        bool Quiet = false;
    };
    TDrain DrainInput();
    static constexpr int kDrainMs = 1000;
    static constexpr int kDrainChunk = 4096;
    static constexpr int kDrainReadMs = 50;
    // Reads the count bytes of a download's answer: the first byte is waited for as long as the
    // link waits (an instrument may take its time to start answering), the rest with the link's
    // Timeout lowered to kAnswerPauseMs, so that once the bytes flow a pause that long ends the
    // read as short instead of costing the link's whole time-out. True when all came.
    bool ReadAnswer(uint8_t* data, int count);
    // Far longer than any pause inside an answer that flows, at any line speed.
    static constexpr int kAnswerPauseMs = 500;

    // ---- planning
    int RangeSetup(TParametersMF* set);
    int PointOfTime(double t, int k);
    int SegmentSkip(int i, int step);
    double DurationOfSet(const TParametersMF& set) const;
    double EstimateDuration(const TParametersMF& set, double sweeps);
    int PassSweeps(const TParametersMF& set);
    int AveragesForTime(const TParametersMF& set, double seconds);

    // ---- reading
    // Scaling from Accumulated, Sum, MaxCode (step 1 and 2 of ReadPart).
    void ComputeScaling(int mainCount, int mainStep);
    // The normalised sample of a raw sum.
    uint32_t Normalise(uint64_t v) const;
    int ReadPart(TLinCode* part);
    int ReadSegments(TLinCode* part);
    // What the part's noise window holds (TLinCode::NoiseWindowLight). A window the part samples
    // sparsely and finds lit to its end is read again at every position and judged on that:
    // after a fibre end close to the range's end, a sparse view may hold too few samples of the
    // dark end to show it. Unknown when that read fails (Error tells why). A window still lit to
    // its end in a run that refuses such a window (Run.WindowRefuses) is judged again by the
    // steady statistics (TLinCode::SteadyNoiseWindowLight), whose verdict holds.
    TWindowVerdict NoiseWindowVerdict(const TLinCode& part);
    virtual void FilterHw(TLinCode* part);
    virtual void FilterStart(TLinCode* part);

    // ---- accumulation cycle
    int CycleStep(TParametersMF* set, TLinCode* part);
    void StopRun();

    // ---- the measurement (state machine)
    int InitMeasure(TSorData* sor, int mode);
    int MeasStep(TSorData* sor, TRangeView* view, int* state);
    int MeasFull(TSorData* sor, int mode);
    int PrepareMeasurement(TSorData* sor, int fast, const char* path);
    int StartRun(TRangeView* view);
    int MeasurePart(std::unique_ptr<TLinCode>* part, TParametersMF* set, TRangeView* view);
    int WaitStep();
    int DownloadStep(TRangeView* view, TSorData* sor, TStopRequest* request);
    void SetViewFromParams(TRangeView* view);
    void PlanPart(TLinCode* part, const TRangeView* view);
    // Whether the measurement is a fast, repeated one.
    bool IsFast() const;

    // ---- trace blocks
    void FillSorHeader(TParametersMF* set, TSorData* sor);
    void TraceToDataPoints(TLinCode* part, TSorData* sor);

    // ---- the mode record by name
    int& Md(TModeIndex i) { return ModeRecord[i]; }
    // crcMode, which service code 11 reads from another thread than the downloads count it.
    int CrcCounter() const {
        return std::atomic_ref<int>(const_cast<int&>(ModeRecord[mcrcMode])).load(std::memory_order_relaxed);
    }
    void SetCrcCounter(int v) { std::atomic_ref<int>(ModeRecord[mcrcMode]).store(v, std::memory_order_relaxed); }
    void CountCrcFailure() { std::atomic_ref<int>(ModeRecord[mcrcMode]).fetch_add(1, std::memory_order_relaxed); }

    // The clock behind the wait budgets; tests set a fake one.
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };
    // Shared by every device: the DAC step of the two-channel zero measurement.
    static std::atomic<int> ZeroCounter;

    // ---- fields
    // The run as the measurement steps drive it: mode, step state, requests and the counters
    // of the accumulation in progress.
    TRunState Run;
    int ModeRecord[kModeCount] = {}; // the parameter set's mode switches (see Md)
    TDeviceTexts Texts;
    TModuleOptions Options;
    TAcqPlan Plan;
    TRingGeometry Ring;
    TDacState DacState;
    double DacSlope = 0;  // level change per DAC step, from the calibration
    int LastGainCode = 0; // gain/channel code last sent; -1 forces the next send
    TScaling Scaling;
    TAcqRecord AcqRecord;
    TGainPass Passes;
    TPartialTraces Traces;
    // Owned records: the parameter set of the current measurement, the parameter choice
    // tables, the converter description and the module record.
    std::unique_ptr<TParametersMF> Params;
    std::unique_ptr<TArrayParameters> Choices;
    std::unique_ptr<TADC> Adc;
    std::unique_ptr<TUnitOTDR> Unit;
    // Bytes an exchange in progress still expects: the bound of the drain before a resync.
    int DrainBound = 0;
    // Held by every entry point that talks on the link: a measurement step on one thread and a
    // sensor reading on another never share the link.
    std::mutex LinkLock;

protected:
    // The identity check of the older generation (program word at 426 against 0xB0's code).
    bool IdentityCheck();
    // A module record by the identity code c (odd: one laser, even: two).
    void ModuleByCode(int c);
    // The 40-bit sum after a command of n bytes; false with Error 21.
    bool SumAfter(const uint8_t* command, int n, double* sum);
    // The command of a zero (0x78) or noise (0x7A, which also sends the mean) sum of count
    // points from a: 10 or 12 bytes.
    void SumCommand(uint8_t* cmd, uint8_t opcode, int a, int step, int count, int mean) const;
    // A sum carries no checksum, so it is read twice: whole, and as its two halves, which must
    // add up to it (in the answer's 40 bits); a single point is read twice. A byte spoiled the
    // same way in every answer still shows (above the slack below): it moves a sum by an odd
    // multiple of its lowest flipped bit, and the two halves' sum by an even one. Under a shift
    // (Scaling.Shift below 0) an instrument may shift each point before it sums them, or each
    // sum as a whole and round it: each of the three answers then lies within a code of its
    // exact value, and the halves may miss the whole by a code each (SumHalvesSlack).
    // scNoAnswer leaves Error 21.
    enum TSumCheck { scGood, scSpoiled, scNoAnswer };
    TSumCheck CheckedSum(uint8_t opcode, int a, int step, int count, int mean, uint64_t* sum);
    // How far the two halves of a sum may miss the whole under the current shift: 0 without
    // one, else a code for each half.
    uint64_t SumHalvesSlack() const;
    // Common codes (1, 2, 3, 5, 8, 9, 15, 18): true when answered, with *result.
    bool CommonService(int code, int* value, void* data, int* result);
};

// Bit length of x: 0 for 0, else floor(log2 x) + 1.
int BitLen(uint64_t x);

// v divided by unit as the trace blocks store it: multiplied by the reciprocal of the double
// unit in extended precision, then truncated and held to T (a round-trip time of 200000 ns
// over 0.2 gives 999999, as stored traces of the instrument family carry).
template <class T> T PerUnit(long double v, double unit, long double times = 1) {
    return SaturateCast<T>(v * (1.0L / static_cast<long double>(unit)) * times);
}
