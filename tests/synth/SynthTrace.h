// Synthetic fibre traces for tests and benchmarks: a trace is described by its acquisition
// (wavelength, group index, backscatter coefficient, pulse-width segments), its fibre (section
// attenuations, events with loss and reflectance, the fibre end) and its front end and noise,
// and built as a SOR trace of revision 2.0 with the maker's blocks filled as the analysis reads
// them.
//
// The trace is made in linear power (0 dB = 1.0, one-way dB: level = 5 log10 power): the
// backscatter falls along the fibre; a loss multiplies it by its power ratio, moving linearly
// over one pulse length (the pulse sliding across the splice); a reflection adds a rectangle of
// one pulse length whose height above the backscatter is the peak height of its reflectance
// (reached at once, or with a rise the receiver's rise at the edge rate), followed by the
// receiver's fall at the edge rate (and, with a recovery tail, a slow fall of the part of it that
// lies more than the tail's depth below the peak); the fibre end takes the backscatter to nothing
// over one pulse length. A reflection's top may last longer than the pulse (a receiver tail), and
// the points may carry noise in dB that grows along the fibre as on measured traces, besides the
// noise in linear power. Levels are stored to 0.001 dB. Distances count from the front panel; a user offset only marks the end
// of the launch lead in GenParams. Gaussian noise is added in linear power and the result is
// turned into levels by the vendor parameters' scale (whose zero lies at the minimum level),
// clipped at the top of the receiver's range.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class TSorData;

struct TSynthSegment {
    double PulseNs = 100;  // pulse width, ns
    double SpacingM = 0.5; // point spacing, m
    int32_t Points = 0;
};

struct TSynthEvent {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double Km = 0;
    double Loss = 0;                 // dB, negative for a gain
    double Reflectance = kNone;      // dB; none for a non-reflective event
    double AttenuationAfter = kNone; // dB/km of the section after it; none keeps the one before
};

struct TSynthDescription {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    int Wavelength = 1550; // nm
    double GroupIndex = 1.4682;
    double Backscatter = -81.0;          // dB
    std::vector<TSynthSegment> Segments; // empty: one segment of 100 ns, 0.5 m, 40000 points
    double Attenuation = kNone;          // dB/km of the first section; none: typical for the wavelength
    double Level0 = -10.0;               // backscatter level at 0 km, dB
    double FrontReflectance = -45.0;     // launch connector, dB; none: no front reflection
    // The backscatter builds up over the first pulse length as the pulse enters the fibre (in
    // proportion to the length of fibre it lights), as it shows where no front reflection
    // covers it; false: at its full level from 0 km.
    bool BuildUp = false;
    double Saturation = 0; // pulse lengths for which the launch holds the top of the scale
    std::vector<TSynthEvent> Events;
    double EndKm = kNone;          // fibre end; none: the fibre runs past the trace
    double EndReflectance = kNone; // dB; none: a non-reflective end
    double NoiseFloor = -30.0;     // dB (2.4 dB above the rms noise, the maker's convention)
    bool Noise = true;             // false: a noiseless trace
    uint64_t Seed = 1;
    bool StoreNoiseFloor = true; // the noise floor in the QZVParams averaging result and FxdParams NF
    double EdgeRate = 5000;      // dB/km of the receiver's fall after a reflection
    double RecoveryRate = 0;     // dB/km of the receiver's slow recovery tail; 0: none
    double RecoveryDepth = 20;   // dB below a reflection's peak where the slow tail takes over
    bool Rise = false;           // the receiver rises to a reflection at the edge rate, as a
                                 // receiver of that bandwidth does; false: at once
    double PeakWidth = 1;        // pulse lengths for which a reflection's top lasts (a receiver
                                 // tail widens it beyond the pulse): 1 .. 10
    // Point noise in dB (the standard deviation of one point's level, on top of the noise in
    // linear power) at 0 km and at 100 km, growing geometrically along the fibre between and
    // beyond; 0 at both: none. Measured traces show 0.002 dB near and 0.02 dB at 100 km.
    double PointNoiseNear = 0, PointNoiseFar = 0;
    // The fibre's own backscatter variation: a level (dB) that wanders along the fibre with this
    // standard deviation, from one independent value to the next every WanderKm (a cosine
    // between them), drawn from the seed; 0: none. It is the fibre's: no event lies in it.
    double Wander = 0, WanderKm = 0.2;
    double Top = kNone;       // dB: the top of the receiver's range, where levels are clipped;
                              // none: the top of the scale (0 dB)
    double Bandwidth = kNone; // QZVParams BWU1 (dB/km); none: the edge rate; 0: not stored
    double MinLevel = kNone;  // QZVParams minimum level; none: the rms noise level
    int32_t LeadPoints = 0;   // points before distance 0
    double UserOffsetKm = 0;  // GenParams UO: the launch lead, km from the front panel
    // Thresholds stored in FxdParams (dB; none: the block's defaults): loss, reflectance, end.
    double LossThreshold = kNone, ReflectanceThreshold = kNone, EndThreshold = kNone;
    bool Smoothed = false; // QZVParams flag "shown smoothed"
    // Each point holds the mean power over its sample (from half a point before it to half a point
    // after), as the points of a measured trace do, so that a reflection shorter than a point still
    // lands in one; false: the power at the point's time.
    bool Integrate = false;
    std::string ModuleId = "SYNTH";

    // The segments in force (the default one when none is given).
    std::vector<TSynthSegment> EffectiveSegments() const;
};

// Reads a description: whitespace-separated key=value tokens, '#' starts a comment to the end of
// the line; tokens override what d holds. false with a message on an unknown key or a bad value.
bool ParseSynthDescription(const std::string& text, TSynthDescription& d, std::string* error);
// The description as text that ParseSynthDescription reads back to the same description (numbers
// in their shortest exact form).
std::string FormatSynthDescription(const TSynthDescription& d);
// Checks the limits of a description (positive pulse, spacing and group index, a wavelength,
// 1 .. 10 million points in all); false with a message.
bool CheckSynthDescription(const TSynthDescription& d, std::string* error);

// Fills trace (emptied first) from the description; false with a message when it fails the check.
bool BuildSynthTrace(const TSynthDescription& d, TSorData& trace, std::string* error = nullptr);
// The same from the text of a description (over the defaults).
bool BuildSynthTrace(const std::string& description, TSorData& trace, std::string* error = nullptr);
// The noiseless level (dB) that the description gives at a distance, before the scale and the
// quantisation of the data points (for tests that compare with the built trace).
double SynthLevelAt(const TSynthDescription& d, double km);

// The noiseless power (0 dB = 1, before clipping) that a description gives along its fibre,
// its model built once: for callers that ask for many distances (SynthLevelAt builds the model
// at every call).
class TSynthPower {
public:
    explicit TSynthPower(const TSynthDescription& d);
    ~TSynthPower();
    TSynthPower(const TSynthPower&) = delete;
    TSynthPower& operator=(const TSynthPower&) = delete;

    // The power at a distance: 0 before the fibre and past its end.
    double At(double km) const;

private:
    struct TModelOf;
    std::unique_ptr<TModelOf> model;
};

// The noiseless level (dB, before clipping) at the end of the pulse that starts at km: the top
// of a reflection there.
double SynthReflectionPeak(const TSynthDescription& d, double km);
// Spatial length (km) of the pulse of the segment that holds km.
double SynthPulseKm(const TSynthDescription& d, double km);
// The top of the receiver's range (dB) that the trace is clipped at.
double SynthTop(const TSynthDescription& d);

// A trace of given levels (one pulse-width segment, the maker's blocks at plain values): for
// tests that need exact levels at exact times.
struct TLevelTraceOptions {
    double SampleTime = 10; // time units between points (DS = SampleTime x 10000)
    int PulseNs = 10;
    int Wavelength = 1550;
    double GroupIndex = 1.4682;
    double Backscatter = -81.0;
    double MinLevel = -40.0;   // QZVParams minimum level
    double NoiseFloor = -30.0; // stored in QZVParams and FxdParams
};
void BuildLevelTrace(const std::vector<double>& levels, TSorData& trace, const TLevelTraceOptions& o = {});
