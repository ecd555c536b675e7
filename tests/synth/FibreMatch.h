// Holding a measured trace against the fibre it measured, from its data points alone (no
// analysis): the slope of each fibre section, the place, loss and reflectance of each event and
// the place of the fibre end, each beside what the fibre's description says.
//
// A section's slope is the least-squares line through its points, a pulse and a few points
// clear of the events at its ends; between events too close for those margins, its line runs
// through the points settled behind the first one's pulse and fall (three or more), and only its
// level is held to the fibre. An event's loss is the step between the lines of the sections
// on either side, taken at the event. The place of a reflection is where its peak begins (the
// first point above half its height over the line before it), the place of a loss where the
// pulse-long spread from one line to the other that fits the points best begins. A reflectance
// comes from the peak's height H over the line before it (the highest mean over a quarter of the
// pulse within its first half):
// BC + 10 log10((10^(H/5) - 1) x pulse in ns),
// when the pulse spans two points at least (else some points miss the peak). A peak must stay
// below the top of the trace's scale for its reflectance to be held against the fibre's: one that
// reaches the top (0 dB) gives a bound, which must not lie above the fibre's reflectance.
// The fibre end is placed the same way (by its reflection, or by the fall of half the light) and
// must be followed by darkness: the points past it lie more than 5 dB below the line before it.
#pragma once

#include <limits>
#include <string>
#include <vector>

class TSorData;
struct TSynthDescription;

struct TFibreMatch {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    struct TSection {
        double FromKm = 0, ToKm = 0; // the stretch fitted
        double Slope = 0;            // dB/km, a loss positive
        double Expected = 0;
        // Fitted over the few settled points between two close events: its level shows the
        // fibre, its slope the noise of those points, and is not held to the fibre's.
        bool Short = false;
    };
    struct TEvent {
        double Km = 0; // where the fibre has it
        double FoundKm = kNone;
        double Loss = kNone, ExpectedLoss = 0;
        double Reflectance = kNone, ExpectedReflectance = kNone; // kNone: none, or its peak not sampled
        double FibreReflectance = kNone;                         // the fibre's
        bool Clipped = false; // its peak reaches the top of the scale: Reflectance is a bound below the fibre's
    };

    double SpacingKm = 0; // between two points
    double PulseKm = 0;   // the pulse's length on the fibre
    double LastKm = 0;    // the last point
    std::vector<TSection> Sections;
    std::vector<TEvent> Events; // the fibre's events the trace reaches
    double EndKm = kNone;       // the fibre end, when the trace reaches past it
    double FoundEndKm = kNone;
    double DropAfterEnd = kNone; // dB from the line before the end down to the points past it

    // The comparisons of the table test: slope within slopeDb dB/km, events and the end within
    // `points` points, losses within lossDb, reflectances within reflectanceDb, more than darkDb
    // of darkness past the end. Empty when all hold, else one line per failure.
    std::string Failures(double slopeDb = 0.01, double lossDb = 0.05, double reflectanceDb = 1.0, double points = 1,
                         double darkDb = 5.0) const;
    // Everything found, one line per item.
    std::string Text() const;
};

// Holds trace against fibre; pulseNs is the pulse the instrument drew the fibre with. Sections
// shorter than minSectionPoints points after the margins are not fitted.
TFibreMatch MatchFibre(const TSorData& trace, const TSynthDescription& fibre, double pulseNs,
                       int minSectionPoints = 10);
