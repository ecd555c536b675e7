// The simulated instrument's measurement side, as the wire sees it: the control word, mode byte,
// gain select, DAC and ADC channels, the temperature sensor, live mode, the parameter block the
// processor's program reads from its data memory, the accumulation of sweeps of a simulated fibre
// into the trace ring, the zero and noise sums and the block and run-length downloads with their
// checksums, and fault knobs for each.
//
// Wire rules (16-bit arguments high byte first; answers low byte first):
//   0x85 w          control word
//   0x0C v          mode byte
//   0x12 c v        gain/channel code c with value v
//   0xA3 w m        DAC := w << 4 (mode m); answers one byte
//   0xA5 ch         ADC channel ch: a 16-bit word
//   0xB3 / 0x01     temperature sensor start (8 bytes) / read (9 bytes, the raw value first)
//   0x05 n          live mode start: a 16-bit word; 0x00 ends it (and, on generation 0, fetches
//                   the status word after an accumulation)
//   0x8F t s n      accumulate n x SweepsPerStart sweeps of 2t ticks, s sweeps per unit; then the
//                   status word (generations 1, 2) or one byte (generation 0)
//   0x91            parameter block taken: answers 7 and clears the ring
//   0x92            one byte
//
// With ModeZ (parameter word 42) the ring holds every other phase of a period and the memory
// banks the phases between: the sample half a ring point after ring point i is bank sample i.
// Each accumulation leaves the bank sums, shifted right by the shift at word 43 (its negative),
// as 20-bit values two to a word pair: samples 2j and 2j + 1 in data word j (the low 16 bits of
// 2j) and program word 0x2000 + j (bits 8..23 the low 16 bits of 2j + 1, bits 4..7 and 0..3 the
// high four bits of 2j and 2j + 1).
//   0x78 sh r b st n          zero sum (5 bytes)
//   0x7A sh r b st n m        noise sum about the mean m (5 bytes)
// The shift sh of a sum applies to each point before it is summed, or (ShiftWholeSums) to the
// sum as a whole, rounded to the nearest code: the squares of the noise sum by twice the shift,
// their deviations from the mean m shifted back up, in a word of 16 bits more the shift.
//   0x76 sh r b st n          block of n points (3 or 4 bytes each; flags 0xC000 / 0x8000 sum
//                             st points into one), then a checksum word
//   0x76 sh r b st n|0x4000 t run-length words: below 0xFFFF a point, 0xFFFF L a run of L
//                             saturated points, then the sum of all words
//   0x76 sh r b 0xFFFF 0x4003 t   the two stretches above the threshold: 8 bytes
//
// The ring holds raw sums: for each sweep a sample is MaxCode x Sum x (1 - the fraction of full
// scale the light reaches at that time), so no light gives full scale and light at the top of the
// scale gives 0 (the DAC moves the dark level), plus noise falling as 1 / sqrt(sweeps).
//
// The light is the fibre's as the laser's pulse draws it: PulseSamples time steps (parameter
// word 33), or the laser's shortest pulse when that is 0. The laser is the one the control word
// selects (bits 3 and 0: laser 0 .. 3), each with a fibre of its own (its wavelength's
// attenuation). A longer pulse carries more energy: the backscatter grows by 5 log10 of the pulse
// over the reference pulse (a fibre's level is that of the reference pulse), while a reflection
// keeps the power of the laser's peak. The receiver is a first-order low-pass whose edge (the
// fall rate in dB/km of the trace that a step of light leaves behind) is chosen by the control
// word's bandwidth bits (4 and 5); each raw point holds the receiver's mean over its sample, the
// time between two points of the trace, so that a reflection shorter than a sample still lands
// in the points around it. A raw point of a sweep holds the light of its time after the pulse:
// StartSkip and the point's place in the period, behind the instrument's pipeline of one sample
// period, a fixed delay, Takt / 2 - 1 (one phase) or Takt / 2 (several phases, Takt above 2) time
// steps, less the converter's delay.
//
// Written from the instrument's wire protocol alone; shares nothing with the measurement
// library.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/SimDsp.h"
#include "sim/SimInstrument.h"
#include "synth/SynthTrace.h"

struct TSimMeasureFaults {
    std::set<int> WrongChecksumBlocks; // 0x76 downloads (0 the first) whose checksum is spoiled
    std::set<int> ShortBlocks;         // these downloads stop after ShortBytes bytes
    size_t ShortBytes = 0;
    int DropAt = -1;             // the connection goes after this download's answer; -1: never
    bool SilentStatus = false;   // an accumulation never reports its end
    bool RunLengthZero = false;  // the first run carries L = 0
    bool RunPastBlock = false;   // the last run claims one point more than the block holds
    bool RunsOutOfRange = false; // the 0x4003 answer carries words far outside the row
};

struct TSimMeasureSetup {
    TSynthDescription Fibre; // its pulse is the laser's, set by each accumulation
    // The fibre each laser of the module sees (by the laser's number); a laser without one sees
    // Fibre.
    std::vector<TSynthDescription> Fibres;
    bool HasFibre = true;
    double ReferencePulseNs = 100; // the pulse of a fibre's level
    // The receiver's edge, dB/km of the trace, for each bandwidth of the control word; 0: a
    // receiver without a bandwidth limit.
    double ReceiverEdge[4] = {2000, 1000, 1000, 700};
    bool IntegrateSamples = true; // a raw point holds the mean light of its sample
    double DelayNs = 0;           // a further delay of every raw point
    double PipelineNs = 94;       // the fixed delay of the sampling pipeline
    int AdcHalfSteps = 12;        // the converter's delay in half time steps ...
    double AdcNs = 10;            // ... and in ns
    double ShortPulseNs = 20;     // the laser's pulse when asked for 0 time steps
    double DarkLevel = 0.13;      // fraction of full scale without light at the DAC value DacZero
    int DacZero = 0x5800;
    double DacGain = -4e-6;     // dark level change per DAC step
    double LightScale = 10;     // fraction of full scale of a level of 0 dB
    double NoiseRms = 0.0015;   // single-sweep noise, fraction of full scale
    double GainSwitchDb = 5.21; // the receiver's gain switch (control word bit 2 lowers the gain)
    double StageDb = 0.8;       // the receiver's second stage (lower by this while control word bit 6 is clear)
    int MaxCode = 4095;
    int Generation = 1;    // 0: the old status exchange and the DAC command
    bool Checksums = true; // downloads end with their checksum word
    // Zero and noise sums shifted as a whole and rounded, rather than point by point: a sum
    // asked whole then misses the sum of its halves by up to a code each.
    bool ShiftWholeSums = false;
    uint64_t Seed = 7;
};

class TSimMeasure {
public:
    TSimMeasure(TSimInstrument& instrument, TSimDsp& dsp, const TSimMeasureSetup& setup);

    // The parameter block word i at AdrPrm.
    uint16_t ParamWord(int i) const { return dsp.Data[uint16_t(AdrPrm + i)]; }
    // The light fraction (dark level included) of the fibre at a round-trip time, as the laser
    // draws it and before the receiver.
    double LightAt(double ns) const;
    // The light fraction (dark level included) that raw point i accumulates under the current
    // parameter block, control word and DAC: through the receiver and over its sample. NaN
    // before the first accumulation.
    double SampleLight(int i) const;
    // The fibre the current laser sees.
    const TSynthDescription& LaserFibre() const;
    // The laser the control word selects.
    int Laser() const;
    // The receiver's time constant (ns) under the control word; 0 without a bandwidth limit.
    double ReceiverNs() const;
    // The time of raw point i under the current parameter block and start.
    double TimeOfPoint(int i) const;
    // The laser's pulse under the current parameter block, ns.
    double PulseNs() const;
    // ns per time step.
    double TimeStep() const;
    // Measures another fibre from now on: the setup, and the noise of the sweeps drawn afresh
    // from its seed (assigning Setup alone keeps drawing from the seed the simulator was built
    // with).
    void UseSetup(const TSimMeasureSetup& setup);

    TSimMeasureSetup Setup;
    TSimMeasureFaults Faults;
    uint16_t AdrPrm = 0x3F00;
    double TimeStepNs = 50;

    // What the instrument was told.
    uint16_t ControlWord = 0x0A00;
    uint8_t ModeByte = 0;
    uint8_t GainCode = 0;
    int Dac = 0x5800;
    int Takt = 2;
    double Sum = 1;
    int64_t Sweeps = 0; // sweeps in the ring since the block was taken
    std::map<uint8_t, uint16_t> Adc = {{21, 30000}, {22, 20000}, {23, 40000}, {30, 20000}};
    int16_t TemperatureRaw = 16;
    int Downloads = 0;  // 0x76 commands answered
    int Starts = 0;     // 0x8F commands received
    int Setups = 0;     // parameter blocks taken (0x91)
    int LiveCount = -1; // the count of the last 0x05

    std::vector<double> Ring;  // raw sums by raw point (phase-major as the library numbers them)
    std::vector<double> Banks; // with ModeZ: the sums of the phases between the ring's

private:
    static constexpr size_t kBankWords = 8192;
    static constexpr size_t kBankProgram = 0x2000;

    void Accumulate(int sweeps);
    // light and lightBanks for the current set-up.
    void ComputeLight();
    // The optical light of the current laser's fibre (no dark level, before the receiver) at a
    // round-trip time, its level grown with the pulse's energy.
    double FibreLight(const TSynthPower& fibre, double ns) const;
    // Writes the bank sums into the processor's memories.
    void PlaceBanks();
    int RawPoints() const;
    uint32_t PointSum(int index) const;
    // The answers of the zero and noise sums (0x78, 0x7A) to their arguments.
    uint64_t ZeroSum(std::span<const uint8_t> a) const;
    uint64_t NoiseSum(std::span<const uint8_t> a) const;
    std::vector<uint8_t> Block(std::span<const uint8_t> a);
    std::vector<uint8_t> RunLength(std::span<const uint8_t> a);
    std::vector<uint8_t> Runs4003(std::span<const uint8_t> a);
    // The raw point of a buffer address.
    int IndexOf(int bufferAddress) const;

    TSimInstrument& instrument;
    TSimDsp& dsp;
    bool statusPending = false;
    std::vector<double> light;      // LightAt of every raw point
    std::vector<double> lightBanks; // and of every bank sample
    std::vector<double> lightKey;   // what light was computed for
    uint64_t noiseState;
};
