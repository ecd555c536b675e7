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
#include <mutex>

#include "libs/korvane/DeviceDSP.h"
#include "model/Saturate.h"
#include "model/SorString.h"

class TArrayParameters;
class TSorData;
struct TRangeView;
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
    reWaitTimeout = 19, // the accumulation did not end in time
    reZeroSum = 20,     // zero or noise sum failed
    reDownload = 22,    // a download failed after all attempts
    reNoModule = 23,    // the module description in the EEPROM cannot be read
    reNoDac = 27,       // no answer to the DAC command
    reNoPing = 32,      // no answer to the ping after the mode byte
    reFibreBeyondRange = 33, // light to the end of the noise window: the fibre is longer than the range
};

// The mode switches of the parameter set, in the order of its mode record.
enum TModeIndex : int {
    mvA, mvZ, mvG, mvM, mvP, mvA2, mlowPower, mlowG, mlowM, mcrcMode, msseMode, mclcOffs, mtwoK,
    mSW_Filter, mHW_Filter, mhPoints, mModeZ, mK2, kModeCount
};

struct TAcqWindow {
    int StartSkip = 0; // raw samples skipped before the window, a multiple of 4
    int Gap = 0;       // raw samples between the near and the far window
    int Tail = 0;      // fixed extra samples
};

struct TDacState {
    uint32_t Mask = 255;   // wrap mask of RingPos after a start with vA set
    int DacValue = 0;
    double LevelLow = 0.03; // the span of the level sweep of the zero measurement
    double LevelHigh = 0.11;
    double Z = 0.05;        // target mean level of the DAC calibration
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
    virtual int MeasureZero(int a, int step, int count, int* level, int* noise, int* full);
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
    // returns Error (0).
    int LogAndResync(const char* tag, int number);
    int WaitAccumulation(const TParametersMF& set);
    // Pulse(nS) / TimeStep + 0.125, truncated; 1 without a set.
    int PulseToSamples(const TParametersMF* set);
    double MeasureMeanLevel();
    // Reads and drops what the instrument still sends: at most expected + 64 KiB bytes and
    // kDrainMs in all, each byte waited for at most kDrainReadMs (the link's Timeout is lowered
    // for these reads and put back after them).
    void DrainInput(int expected);
    static constexpr int kDrainMs = 1000;
    static constexpr int kDrainReadMs = 50;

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
    int MeasurePart(TLinCode** part, TParametersMF* set, TRangeView* view);
    int WaitStep();
    int DownloadStep(TRangeView* view, TSorData* sor, int* request);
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

    // ---- fields, in order
    int Mode = 2;
    int StepState = 1;
    int StopRequest = 0;
    int ModeRecord[kModeCount] = {};
    TString* ModuleRevision = nullptr;
    int16_t lsT = 6;
    int16_t CmdOver = 0;
    int16_t Vf = 0;
    int TS = 0;
    int OffsetOnce = 0;
    int EndIndex = 0;
    TAcqWindow Window;
    int PointCount = 0;
    int Overlap = 0;
    int RawLength = 0;
    TString* Supplier = nullptr;
    TString* ModelName = nullptr;
    TString* SerialText = nullptr;
    TString* SoftwareRevision = nullptr;
    uint8_t IdentityBytes[8] = {};
    int RingLength = 15360;
    int RingStart = 1024;
    int EA = 0;
    int RingOrigin = 0;
    int NumOvl = 2;
    int CycleState = 1;
    TDacState DacState;
    double DacSlope = 0;
    int BufferBase = 0;
    int RingPos = 0;
    int LastGainCode = 0;
    int RingSize = 0x3F00;
    int SweepUnit = 64;
    int SweepsPerStart = 1;
    int Runs = 1;
    std::atomic<int> Accumulated{0}; // read by service code 5 on another thread
    uint16_t Status = 0;
    int RefreshUnit = 64;
    int PulseSamples = 0;
    TScaling Scaling;
    TAcqRecord AcqRecord;
    double StartDelay = 140.0;
    TLinCode* Total = nullptr;
    TLinCode* PartA = nullptr;
    TLinCode* PartB = nullptr;
    TMLinCode* Parts = nullptr;
    int Pass = 0;
    double PassGain = 1;
    double GainLimit = 0;
    TParametersMF* Params = nullptr;
    TArrayParameters* Choices = nullptr;
    TADC* Adc = nullptr;
    TUnitOTDR* Unit = nullptr;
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
