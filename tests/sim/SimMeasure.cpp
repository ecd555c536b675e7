/*
 * Turns the wire commands of the simulated instrument's measurement side into state and answers.
 * The constructor registers one handler per command on the TSimInstrument, and each handler writes
 * into TSimMeasure's public fields or answers from them. Parameter words are read from the TSimDsp
 * data memory at AdrPrm. An accumulation (0x8F) adds noisy sweeps of simulated fibre light into
 * Ring and Banks, recomputing the per-point light only when its inputs change. The sum and
 * download commands then read Ring through IndexOf and PointSum, apply a signed shift, and send
 * values low byte first.
 */
#include "sim/SimMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Reads a big-endian word at offset `at`; bytes 0x12 0x34 give 0x1234. The fixed ArgLength of each
// command guarantees that `at + 1` is in range.
uint16_t Be16(std::span<const uint8_t> a, size_t at) { return uint16_t(a[at] << 8 | a[at + 1]); }

// Appends the low `bytes` bytes of v, least significant first, for up to 8 bytes: 0x0102 with 2
// bytes gives 02 01.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A normal deviate from a 64-bit state (xorshift and Box-Muller).
double Gauss(uint64_t& s) {
    // Each call advances the state with an xorshift (13, 7, 17). An all-zero state would stay
    // zero, which is why the constructor ORs the seed with 1. The top 53 bits plus one half,
    // divided by their range, give u strictly inside (0, 1), so log(u) stays finite.
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (double(s >> 11) + 0.5) / 9007199254740992.0;
    };
    // Each deviate uses two state steps, so the noise drawn depends on how many points were
    // accumulated before.
    const double u = next(), v = next();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
}

// Negative and NaN raw values give 0, because the `raw > 0` test fails. A negative shift moves
// right by at most 63 bits and a positive one moves left by at most 31. For raw 1000, shift -2
// gives 250 and shift 3 gives 8000, truncating toward zero.
uint64_t Shifted(double raw, int shift) {
    const uint64_t v = raw > 0 ? uint64_t(raw) : 0;
    return shift < 0 ? v >> std::min(-shift, 63) : v << std::min(shift, 31);
}

// v shifted right by s bits (1 to 63), rounded to the nearest (a half up).
uint64_t RoundedShift(uint64_t v, int s) { return (v >> s) + ((v >> (s - 1)) & 1); }

} // namespace

// The handlers registered below capture this raw pointer, so the object must stay at its address
// and outlive every call the instrument makes to them.
TSimMeasure::TSimMeasure(TSimInstrument& instrument, TSimDsp& dsp, const TSimMeasureSetup& setup)
    : Setup(setup), instrument(instrument), dsp(dsp), noiseState(setup.Seed | 1) {
    // The dark level starts at DarkLevel until a 0xA3 command moves Dac.
    Dac = setup.DacZero;
    TSimMeasure* m = this;
    instrument.AddCommand(0x85, {.Name = "control word",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     // The bits read later are bits 3 and 0 (laser), bit 2 (gain
                                     // switch), bits 4 and 5 (bandwidth) and bit 6 (second stage).
                                     m->ControlWord = Be16(a, 0);
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x0C, {.Name = "mode byte",
                                 .ArgLength = TSimCommand::Fixed(1),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     m->ModeByte = a[0];
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0x12, {.Name = "gain",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     // Only the code byte is kept; the value byte is ignored.
                                     // IndexOf and Runs4003 match this code against word 0 of each
                                     // parameter row.
                                     m->GainCode = a[0];
                                     return TSimAnswer();
                                 }});
    instrument.AddCommand(0xA3, {.Name = "DAC",
                                 .ArgLength = TSimCommand::Fixed(3),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     // The word is scaled by 16 and the mode byte is ignored: 0x05
                                     // 0x80 gives 0x5800, which is the default DacZero.
                                     m->Dac = Be16(a, 0) << 4;
                                     return TSimAnswer({1});
                                 }});
    instrument.AddCommand(0xA5, {.Name = "ADC",
                                 .ArgLength = TSimCommand::Fixed(1),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     // A channel missing from the map gets an empty answer. A
                                     // known channel answers low byte first: 30000 (0x7530) gives
                                     // 30 75.
                                     auto it = m->Adc.find(a[0]);
                                     if (it == m->Adc.end()) return TSimAnswer();
                                     return TSimAnswer({uint8_t(it->second), uint8_t(it->second >> 8)});
                                 }});
    instrument.AddCommand(0xB3, {.Name = "sensor start", .Handler = [](TSimInstrument&, auto) {
                                     return TSimAnswer(std::vector<uint8_t>(8, 0));
                                 }});
    instrument.AddCommand(0x01, {.Name = "sensor read", .Handler = [m](TSimInstrument&, auto) {
                                     std::vector<uint8_t> out(9, 0);
                                     // The raw value is sent low byte first, and a negative value
                                     // goes out in two's complement through uint16_t; the other
                                     // seven bytes are zero.
                                     out[0] = uint8_t(m->TemperatureRaw);
                                     out[1] = uint8_t(uint16_t(m->TemperatureRaw) >> 8);
                                     return TSimAnswer(std::move(out));
                                 }});
    instrument.AddCommand(0x05, {.Name = "live",
                                 .ArgLength = TSimCommand::Fixed(2),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     m->LiveCount = Be16(a, 0);
                                     return TSimAnswer({0, 0});
                                 }});
    instrument.AddCommand(0x00, {.Name = "stop / status", .Handler = [m](TSimInstrument&, auto) {
                                     // This command answers nothing unless a generation 0
                                     // accumulation left a status pending. The status is then
                                     // answered once, and the flag is cleared so the next 0x00 is
                                     // silent again.
                                     if (!m->statusPending) return TSimAnswer();
                                     m->statusPending = false;
                                     return TSimAnswer({0, 0});
                                 }});
    instrument.AddCommand(0x8F, {.Name = "accumulate",
                                 .ArgLength = TSimCommand::Fixed(4),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     ++m->Starts;
                                     // Takt is twice the tick byte, and a byte of 0 gives 1. The
                                     // sweep count is runs times parameter word 34, where 0 counts
                                     // as 1: n = 10 with word 34 = 16 gives 160 sweeps.
                                     m->Takt = std::max(a[0] * 2, 1);
                                     m->Sum = a[1];
                                     const int runs = Be16(a, 2);
                                     m->Accumulate(runs * std::max<int>(m->ParamWord(34), 1));
                                     // With SilentStatus the sweeps are still added, but no answer
                                     // follows. Generation 0 answers one byte and leaves the
                                     // status word for a later 0x00; other generations answer it
                                     // at once.
                                     if (m->Faults.SilentStatus) return TSimAnswer();
                                     if (m->Setup.Generation == 0) {
                                         m->statusPending = true;
                                         return TSimAnswer({1});
                                     }
                                     return TSimAnswer({0, 0});
                                 }});
    instrument.AddCommand(0x91, {.Name = "block taken", .Handler = [m](TSimInstrument&, auto) {
                                     ++m->Setups;
                                     // The ring is sized from the current parameter block and
                                     // zeroed. The banks match its size only while word 42 is
                                     // nonzero.
                                     m->Ring.assign(size_t(m->RawPoints()), 0.0);
                                     m->Banks.assign(m->ParamWord(42) ? m->Ring.size() : 0, 0.0);
                                     m->Sweeps = 0;
                                     return TSimAnswer({7});
                                 }});
    instrument.AddCommand(0x92,
                          {.Name = "second read", .Handler = [](TSimInstrument&, auto) { return TSimAnswer({1}); }});
    instrument.AddCommand(0x78, {.Name = "zero sum",
                                 .ArgLength = TSimCommand::Fixed(9),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     std::vector<uint8_t> out;
                                     // The sum goes out in 5 little-endian bytes, so any bits
                                     // above the 40th are not sent.
                                     PutLe(out, m->ZeroSum(a), 5);
                                     return TSimAnswer(std::move(out));
                                 }});
    instrument.AddCommand(0x7A, {.Name = "noise sum",
                                 .ArgLength = TSimCommand::Fixed(11),
                                 .Handler = [m](TSimInstrument&, std::span<const uint8_t> a) {
                                     std::vector<uint8_t> out;
                                     PutLe(out, m->NoiseSum(a), 5);
                                     return TSimAnswer(std::move(out));
                                 }});
    instrument.AddCommand(0x76, {.Name = "download",
                                 .ArgLength = [](std::span<const uint8_t> a) -> size_t {
                                     // The instrument asks for the length as arguments arrive, so
                                     // until 9 bytes are there the answer is 9. After that, only a
                                     // 0x40 pattern in the top two bits of the count's high byte
                                     // adds the two threshold bytes. Patterns 0x00, 0x80 and 0xC0
                                     // stay 9-byte block requests.
                                     if (a.size() < 9) return 9;
                                     return (a[7] & 0xC0) == 0x40 ? 11 : 9;
                                 },
                                 .Handler =
                                     [m](TSimInstrument& instrument, std::span<const uint8_t> a) {
                                         // Downloads are numbered from 0, counting faulted ones.
                                         // Setting CloseAfter makes the instrument drop the link
                                         // after this answer.
                                         const int index = m->Downloads++;
                                         if (index == m->Faults.DropAt) instrument.Faults.CloseAfter = 0x76;
                                         std::vector<uint8_t> out;
                                         // The 0x4003 form is recognised by step 0xFFFF together
                                         // with that exact count word. Any other 11-byte request
                                         // is run-length, and 9 bytes is a plain block.
                                         if (a.size() == 11 && Be16(a, 5) == 0xFFFF && Be16(a, 7) == 0x4003)
                                             out = m->Runs4003(a);
                                         else if (a.size() == 11)
                                             out = m->RunLength(a);
                                         else
                                             out = m->Block(a);
                                         // With Checksums on, the XOR spoils the checksum's high
                                         // byte; without them it spoils the last data byte.
                                         // Truncation comes afterwards, so a short block may lose
                                         // the spoiled byte.
                                         if (m->Faults.WrongChecksumBlocks.count(index) && !out.empty())
                                             out.back() ^= 0x55;
                                         if (m->Faults.ShortBlocks.count(index))
                                             out.resize(std::min(out.size(), m->Faults.ShortBytes));
                                         return TSimAnswer(std::move(out));
                                     }});
}

// Reseeds the noise alongside the setup, ORing with 1 as the constructor does.
void TSimMeasure::UseSetup(const TSimMeasureSetup& setup) {
    Setup = setup;
    noiseState = setup.Seed | 1;
}

// Word 1 gives the row count, clamped to 1..5, so a 0 still counts one row. Each row has six words
// starting at word 2, with its point count at offset 4. Two rows of 1000 and 500 points give 1500.
int TSimMeasure::RawPoints() const {
    const int count = std::clamp<int>(ParamWord(1), 1, 5);
    int n = 0;
    for (int r = 0; r < count; ++r) n += ParamWord(2 + 6 * r + 4);
    return n;
}

// Each row has its gain code at offset 0, buffer base at 3 and point count at 4. Example: GainCode
// 3, row 0 at base 0x100 with 1000 points, row 1 at base 0x100 with 500 points and code 3. Address
// 0x110 picks row 1, giving 1000 + 16 = 1016. An address outside every row falls back to row 0 and
// may give an index outside the ring, which PointSum clamps.
int TSimMeasure::IndexOf(int bufferAddress) const {
    // The row whose buffer holds the address; of several, the one of the selected gain code.
    const int count = std::clamp<int>(ParamWord(1), 1, 5);
    int row = -1;
    for (int r = 0; r < count; ++r) {
        const int base = ParamWord(2 + 6 * r + 3), points = ParamWord(2 + 6 * r + 4);
        if (bufferAddress < base || bufferAddress >= base + points) continue;
        if (row < 0 || ParamWord(2 + 6 * r) == GainCode) row = r;
    }
    if (row < 0) row = 0;
    int before = 0;
    for (int r = 0; r < row; ++r) before += ParamWord(2 + 6 * r + 4);
    return before + bufferAddress - ParamWord(2 + 6 * row + 3);
}

// The fraction counts in units of 0.00002. A time base of 40 gives 2000 / 40 = 50 ns per step; a
// time base of zero or less gives 0.
double TSimMeasure::TimeStep() const {
    const TSimIdentity& id = instrument.Identity;
    const double timeBase = id.TimeBaseWhole + id.TimeBaseFraction * 0.00002;
    return timeBase > 0 ? 2000 / timeBase : 0;
}

// Word 33 = 4 at 50 ns per step gives 200 ns; 0 gives ShortPulseNs.
double TSimMeasure::PulseNs() const {
    const int samples = ParamWord(33);
    return samples > 0 ? samples * TimeStep() : Setup.ShortPulseNs;
}

// Example with 50 ns steps, word 32 = 1, no ModeZ and Takt 2: phases is 1 and c = 0 / 2 - 1 = -1.
// First is then 100 + 94 - 50 - (300 + 10) = -166 ns. Point i then lies at DelayNs - 166 + (4 x
// word 35 + 2i) x 50 ns, and times below 0 get no fibre light.
double TSimMeasure::TimeOfPoint(int i) const {
    const double step = TimeStep();
    const int perPeriod = std::max<int>(ParamWord(32), 1);
    const int phases = perPeriod * (ParamWord(42) ? 2 : 1);
    const int c = phases == 1 ? (Takt - 2) / 2 - 1 : Takt > 2 ? Takt / 2 : 0;
    const double first = step * Takt / phases + Setup.PipelineNs + c * step -
                         (step * 0.5 * Setup.AdcHalfSteps + Setup.AdcNs);
    return Setup.DelayNs + first + (ParamWord(35) * 4.0 + double(i) * Takt / perPeriod) * step;
}

// Bit 3 becomes bit 0 of the laser number and bit 0 becomes bit 1. The default 0x0A00 selects
// laser 0, 0x0009 selects 3 and 0x0001 selects 2.
int TSimMeasure::Laser() const { return ((ControlWord >> 3) & 1) | ((ControlWord & 1) << 1); }

// A laser number beyond the Fibres list uses Fibre.
const TSynthDescription& TSimMeasure::LaserFibre() const {
    const size_t laser = size_t(Laser());
    return laser < Setup.Fibres.size() ? Setup.Fibres[laser] : Setup.Fibre;
}

// Bits 4 and 5 index the edge table, and an edge that is zero, negative or NaN means no filter.
// Example: edge 1000 dB/km with group index 1.468 gives about 1.02e-4 km per ns, so tau = 5 /
// (1000 x 2.3026 x 1.02e-4), about 21.3 ns.
double TSimMeasure::ReceiverNs() const {
    const double edge = Setup.ReceiverEdge[(ControlWord >> 4) & 3];
    if (!(edge > 0)) return 0;
    // A step of light falls by `edge` dB (5 log10 of the power) per km of fibre, one way: e-fold
    // in 5 / (edge ln 10) km, and a km one way is 2 n / c of round trip.
    const double kmPerNs = 0.299792458 / (2 * LaserFibre().GroupIndex) / 1000;
    return 5 / (edge * std::log(10.0) * kmPerNs);
}

namespace {

// The current laser's fibre as its pulse draws it: one segment of that pulse, the backscatter
// grown with the pulse's energy, reflections as the pulse's own rectangles (the receiver's
// response is the simulator's).
TSynthDescription DrawnFibre(const TSynthDescription& fibre, double pulseNs, double referenceNs) {
    // The description is copied and its segments are replaced by a single one as long as the
    // pulse. A 200 ns pulse against a 100 ns reference raises Level0 by 5 log10 2, about 1.5 dB.
    TSynthDescription d = fibre;
    d.Segments = {TSynthSegment{pulseNs, 1.0, 1}};
    if (pulseNs > 0 && referenceNs > 0) d.Level0 += 5 * std::log10(pulseNs / referenceNs);
    d.Rise = false;
    d.EdgeRate = 1e12;
    return d;
}

} // namespace

// The round-trip time is halved into a one-way distance. Bit 2 set lowers the light by
// GainSwitchDb, where 5.21 gives a factor of about 0.091. Bit 6 clear lowers it further by
// StageDb. Negative times, HasFibre off and a non-finite power all give 0.
double TSimMeasure::FibreLight(const TSynthPower& fibre, double ns) const {
    if (!Setup.HasFibre || ns < 0) return 0;
    const double km = ns * 0.299792458 / (2 * LaserFibre().GroupIndex) / 1000;
    const double gain = ((ControlWord & 4) ? std::pow(10.0, -Setup.GainSwitchDb / 5) : 1.0) *
                        ((ControlWord & 64) ? 1.0 : std::pow(10.0, -Setup.StageDb / 5));
    const double p = fibre.At(km);
    return std::isfinite(p) ? Setup.LightScale * gain * p : 0.0;
}

// The dark level moves DacGain per DAC step away from DacZero: Dac 0x5900 is 256 steps up, giving
// 0.13 - 0.001024. The power model is rebuilt on every call.
double TSimMeasure::LightAt(double ns) const {
    const double dark = Setup.DarkLevel + (Dac - Setup.DacZero) * Setup.DacGain;
    const TSynthPower fibre(DrawnFibre(LaserFibre(), PulseNs(), Setup.ReferencePulseNs));
    return std::clamp(dark + FibreLight(fibre, ns), 0.0, 1.0);
}

// Out-of-range indices, and any call before the first ComputeLight, give NaN.
double TSimMeasure::SampleLight(int i) const {
    return i >= 0 && size_t(i) < light.size() ? light[size_t(i)] : std::numeric_limits<double>::quiet_NaN();
}

// In ModeZ the trace alternates between the two stores. Even trace indices go to the ring and odd
// ones to the banks, at half the ring spacing.
void TSimMeasure::ComputeLight() {
    light.resize(Ring.size());
    lightBanks.resize(Banks.size());
    if (Ring.empty()) return;
    const double dark = Setup.DarkLevel + (Dac - Setup.DacZero) * Setup.DacGain;
    const TSynthPower fibre(DrawnFibre(LaserFibre(), PulseNs(), Setup.ReferencePulseNs));
    // The points of the trace in time order: the ring's, each followed by its bank sample half a
    // ring point later.
    const double ringSpacing = TimeStep() * Takt / std::max<int>(ParamWord(32), 1);
    const bool banks = !Banks.empty();
    const double spacing = banks ? ringSpacing / 2 : ringSpacing;
    const size_t points = Ring.size() + Banks.size();
    // Banks and Ring have equal sizes whenever banks are present, so every k below points lands in
    // one of the two stores.
    auto put = [&](size_t k, double v) {
        const double f = std::clamp(v, 0.0, 1.0);
        if (!banks)
            light[k] = f;
        else if (k % 2 == 0)
            light[k / 2] = f;
        else if (k / 2 < lightBanks.size())
            lightBanks[k / 2] = f;
    };
    const double t0 = TimeOfPoint(0);
    const double tau = ReceiverNs();
    // With neither integration nor a receiver filter, each point is the light sampled at its own
    // time.
    if (!Setup.IntegrateSamples && !(tau > 0)) {
        for (size_t k = 0; k < points; ++k) put(k, dark + FibreLight(fibre, t0 + double(k) * spacing));
        return;
    }
    // The receiver's output on a grid fine against its time constant and the pulse, each point of
    // the trace the mean of its sample (or the output at its time), the converter's range held.
    const double finest = std::max(std::min(tau > 0 ? tau / 2 : spacing, PulseNs() / 4), 0.5);
    const int k = Setup.IntegrateSamples ? std::clamp(int(std::ceil(spacing / finest)), 1, 64) : 1;
    const double delta = spacing / k;
    const double keep = tau > 0 ? std::exp(-delta / tau) : 0.0;
    double y = 0;
    // Starting half a spacing early centres each point's averaging window on its own time.
    const double start = t0 - (Setup.IntegrateSamples ? spacing / 2 : 0);
    // The receiver settles before the first sample.
    const int settle = tau > 0 ? int(std::ceil(8 * tau / delta)) : 0;
    for (int g = -settle; g < 0; ++g) {
        const double x = FibreLight(fibre, start + (g + 0.5) * delta);
        y = g == -settle ? x : x + (y - x) * keep;
    }
    for (size_t j = 0; j < points; ++j) {
        double sum = 0;
        for (int g = 0; g < k; ++g) {
            const double t = start + (double(j) * k + g + 0.5) * delta;
            const double x = FibreLight(fibre, t);
            // Each step moves the first-order filter's output toward the input by 1 - keep. The
            // dark level is added after filtering and clamped per sub-step, so the converter's
            // range limits each sample before it is averaged.
            y = tau > 0 ? x + (y - x) * keep : x;
            sum += std::clamp(dark + y, 0.0, 1.0);
        }
        put(j, Setup.IntegrateSamples ? sum / k : std::clamp(dark + y, 0.0, 1.0));
    }
}

// A parameter block changed since 0x91 resizes the ring, discarding its sums. The noise of n
// independent sweeps grows as sqrt(n). With MaxCode 4095, Sum 1 and 100 sweeps, sigma is 61.4. A
// dark point (light 0.13) then gains 100 x 4095 x 0.87 = 356265.
void TSimMeasure::Accumulate(int sweeps) {
    if (Ring.size() != size_t(RawPoints())) Ring.assign(size_t(RawPoints()), 0.0);
    const bool interleaved = ParamWord(42) != 0;
    if (Banks.size() != (interleaved ? Ring.size() : 0)) Banks.assign(interleaved ? Ring.size() : 0, 0.0);
    const double scale = Setup.MaxCode * Sum;
    const double sigma = Setup.NoiseRms * scale * std::sqrt(double(sweeps));
    // The light of each point, again only when the set-up, the DAC or the sampling changed.
    const std::vector<double> key = {double(Ring.size()),
                                     double(Dac),
                                     double(ControlWord),
                                     double(Takt),
                                     double(ParamWord(35)),
                                     double(ParamWord(32)),
                                     double(ParamWord(33)),
                                     double(ParamWord(42)),
                                     double(instrument.Identity.TimeBaseWhole),
                                     double(instrument.Identity.TimeBaseFraction)};
    // The key holds the ring size, so light is recomputed whenever the ring is resized and stays
    // the same length as Ring.
    if (key != lightKey) {
        lightKey = key;
        ComputeLight();
    }
    // The converter counts down from full scale as the light grows.
    for (size_t i = 0; i < Ring.size(); ++i) Ring[i] += sweeps * scale * (1 - light[i]) + sigma * Gauss(noiseState);
    for (size_t i = 0; i < Banks.size(); ++i)
        Banks[i] += sweeps * scale * (1 - lightBanks[i]) + sigma * Gauss(noiseState);
    Sweeps += sweeps;
    // The banks are rewritten into processor memory after every ModeZ accumulation.
    if (interleaved) PlaceBanks();
}

// The shift is the negation of word 43 read as signed, clamped to 0..40: 0xFFFC gives 4 and any
// positive word gives 0. Example: even 0xABCDE and odd 0x12345 give data word 0xBCDE and program
// word 0x2345A1. A missing odd partner of the last sample reads as 0.
void TSimMeasure::PlaceBanks() {
    // Sums shifted right by the shift the parameter block names, in 20 bits: two samples to a
    // program word and a data word.
    const int shift = std::clamp<int>(-int16_t(ParamWord(43)), 0, 40);
    auto at = [&](size_t i) {
        const double v = i < Banks.size() ? Banks[i] : 0.0;
        return uint32_t(uint64_t(std::clamp(v, 0.0, 1.8e19)) >> shift) & 0xFFFFF;
    };
    for (size_t j = 0; 2 * j < Banks.size() && j < kBankWords; ++j) {
        const uint32_t even = at(2 * j), odd = at(2 * j + 1);
        dsp.Data[j] = uint16_t(even & 0xFFFF);
        dsp.Program[kBankProgram + j] = ((odd & 0xFFFF) << 8) | (((even >> 16) & 0xF) << 4) | ((odd >> 16) & 0xF);
    }
}

// An empty ring gives 0. Indices are clamped to the ring, so out-of-range requests repeat the end
// points, and sums are clamped to 32 bits.
uint32_t TSimMeasure::PointSum(int index) const {
    if (Ring.empty()) return 0;
    const double v = Ring[size_t(std::clamp<int>(index, 0, int(Ring.size()) - 1))];
    return uint32_t(std::clamp(v, 0.0, 4294967295.0));
}

// The arguments are a signed shift at byte 0, the buffer address at 3, the step at 5 (0 counts as
// 1) and the count at 7; bytes 1 and 2 are not read. With points 5 and 6 and shift -1, the
// point-by-point sum is 2 + 3 = 5. The whole-sum path gives 11 >> 1 plus the rounding bit, which
// is 6.
uint64_t TSimMeasure::ZeroSum(std::span<const uint8_t> a) const {
    const int shift = int8_t(a[0]);
    const int idx = IndexOf(Be16(a, 3)), step = std::max<int>(Be16(a, 5), 1);
    const int n = Be16(a, 7);
    uint64_t sum = 0;
    if (Setup.ShiftWholeSums && shift < 0) {
        for (int j = 0; j < n; ++j) sum += PointSum(idx + j * step);
        return RoundedShift(sum, std::min(-shift, 63));
    }
    for (int j = 0; j < n; ++j) sum += Shifted(PointSum(idx + j * step), shift);
    return sum;
}

// Point mode wraps each deviation to 16 bits. A true mean of 70000 arrives as 4464, and a shifted
// point of 70005 gives 65541, which as int16 is 5. The whole-sum path does the same in 16 + s
// bits: with s = 1, point 20010 against mean 10000 gives 20010 - 20000 = 10, adding 100 / 4 = 25.
uint64_t TSimMeasure::NoiseSum(std::span<const uint8_t> a) const {
    const int shift = int8_t(a[0]);
    const int idx = IndexOf(Be16(a, 3)), step = std::max<int>(Be16(a, 5), 1);
    const int n = Be16(a, 7);
    // Only the low 16 bits of the mean come over the wire: the processor forms each deviation in
    // its 16-bit word, so sums wider than that still give their true spread.
    const uint16_t mean = Be16(a, 9);
    double sum = 0;
    if (Setup.ShiftWholeSums && shift < 0) {
        // The deviations of the points from the mean shifted back up, in a word as much wider
        // as the shift; their squares summed and shifted by twice the shift.
        const int s = std::min(-shift, 24);
        const uint64_t mask = (uint64_t(1) << (16 + s)) - 1, sign = uint64_t(1) << (15 + s);
        for (int j = 0; j < n; ++j) {
            const uint64_t word = (uint64_t(PointSum(idx + j * step)) - (uint64_t(mean) << s)) & mask;
            const double d = double(int64_t(word ^ sign) - int64_t(sign));
            sum += d * d;
        }
        return uint64_t(std::floor(std::ldexp(sum, -2 * s) + 0.5));
    }
    for (int j = 0; j < n; ++j) {
        const double d = int16_t(uint16_t(Shifted(PointSum(idx + j * step), shift) - mean));
        sum += d * d;
    }
    return uint64_t(sum);
}

// The top two bits of the count word are flags and the low 14 are the count. Any flag sums `step`
// consecutive points per value, while no flag takes every step-th point. Values saturate at their
// width. Each value adds its bytes to the checksum as little-endian words: 0x123456 adds 0x3456 +
// 0x12.
std::vector<uint8_t> TSimMeasure::Block(std::span<const uint8_t> a) {
    const int shift = int8_t(a[0]);
    const int idx = IndexOf(Be16(a, 3));
    const int step = std::max<int>(Be16(a, 5), 1);
    const uint16_t word = Be16(a, 7);
    const int flags = word & 0xC000, n = word & 0x3FFF;
    const int bytes = flags == 0x8000 ? 4 : 3;
    std::vector<uint8_t> out;
    uint32_t crc = 0;
    for (int j = 0; j < n; ++j) {
        uint64_t v = 0;
        if (flags) {
            for (int k = 0; k < step; ++k) v += PointSum(idx + j * step + k);
            v = Shifted(double(v), shift);
        } else {
            v = Shifted(PointSum(idx + j * step), shift);
        }
        v = std::min<uint64_t>(v, bytes == 4 ? 0xFFFFFFFFu : 0xFFFFFFu);
        PutLe(out, v, bytes);
        crc += uint32_t(v & 0xFF) + 256 * uint32_t((v >> 8) & 0xFF) + uint32_t((v >> 16) & 0xFF) +
               (bytes == 4 ? 256 * uint32_t(v >> 24) : 0);
    }
    if (Setup.Checksums) PutLe(out, crc & 0xFFFF, 2);
    return out;
}

// A threshold of 0 disables runs. Points are capped at 0xFFFE so that 0xFFFF always marks a run.
// Example, threshold 1000 with points 5, 2000, 3000, 7: words 5, FFFF, 2, 7, and the checksum
// 65549 mod 65536 = 13. RunLengthZero and RunPastBlock change only the length sent; the scan still
// advances by L.
std::vector<uint8_t> TSimMeasure::RunLength(std::span<const uint8_t> a) {
    const int shift = int8_t(a[0]);
    const int idx = IndexOf(Be16(a, 3));
    const int step = std::max<int>(Be16(a, 5), 1);
    const int n = Be16(a, 7) & 0x3FFF;
    const int threshold = Be16(a, 9);
    std::vector<uint16_t> words;
    bool firstRun = true;
    for (int j = 0; j < n;) {
        const uint64_t v = std::min<uint64_t>(Shifted(PointSum(idx + j * step), shift), 0xFFFE);
        if (threshold == 0 || v < uint64_t(threshold)) {
            words.push_back(uint16_t(v));
            ++j;
            continue;
        }
        int L = 1;
        while (j + L < n && L < 0xFFFF &&
               std::min<uint64_t>(Shifted(PointSum(idx + (j + L) * step), shift), 0xFFFE) >= uint64_t(threshold))
            ++L;
        words.push_back(0xFFFF);
        int told = L;
        if (Faults.RunLengthZero && firstRun) told = 0;
        if (Faults.RunPastBlock && j + L == n) told = L + 1;
        words.push_back(uint16_t(told));
        firstRun = false;
        j += L;
    }
    uint16_t sum = 0;
    for (uint16_t w : words) sum = uint16_t(sum + w);
    if (Setup.Checksums) words.push_back(sum);
    std::vector<uint8_t> out;
    for (uint16_t w : words) PutLe(out, w, 2);
    return out;
}

// The shift is one more than requested and the threshold twice the sent value. Address bytes 3 and
// 4 name the row's last point. Example: 100 points ending at 0x1063 give base 0x1000. Saturation
// at 10..19 then gives the words 0x1065, 0x1015, 0x100B, 0. With no saturation, e1 and s2 are both
// 100, so both of the last two addresses are 0x1065.
std::vector<uint8_t> TSimMeasure::Runs4003(std::span<const uint8_t> a) {
    const int shift = int8_t(a[0]) + 1;
    const int count = std::clamp<int>(ParamWord(1), 1, 5);
    int row = 0;
    if (count > 1)
        for (int r = 0; r < count; ++r)
            if (ParamWord(2 + 6 * r) == GainCode) row = r;
    const int points = ParamWord(2 + 6 * row + 4);
    const int base = Be16(a, 3) - (points - 1);
    const int threshold = Be16(a, 9) * 2;
    const int before = IndexOf(base);
    auto saturated = [&](int i) {
        return threshold && std::min<uint64_t>(Shifted(PointSum(before + i), shift), 0xFFFE) >= uint64_t(threshold);
    };
    int e1 = 0;
    while (e1 < points && !saturated(e1)) ++e1;
    int s2 = points;
    while (s2 > e1 && !saturated(s2 - 1)) --s2;
    uint16_t w[4] = {uint16_t(base + points + 1), uint16_t(base + s2 + 1), uint16_t(base + e1 + 1), 0};
    if (Faults.RunsOutOfRange) {
        w[0] = 0xFFFF;
        w[1] = 0;
        w[2] = 0xFFF0;
    }
    std::vector<uint8_t> out;
    for (uint16_t x : w) PutLe(out, x, 2);
    return out;
}
