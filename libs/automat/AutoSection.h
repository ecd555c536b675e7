// One fibre section found by the analysis, together with the event that ends it.
#pragma once

namespace automat {

struct TAutoSection {
    double StartDist = 0;  // km where the section starts (after the dead zone of the event before it)
    double EndDist = 0;    // km where it ends: the position of the event that ends it
    double StartLevel = 0; // dB of the section's line at StartDist
    double EndLevel = 0;   // dB of the section's line at EndDist
    double Loss = 0;       // dB of the event at EndDist; negative for a gain
    double PeakLevel = 0;  // highest level (dB) in the window after EndDist
    double PeakDist = 0;   // km of that highest point
    bool Lines = false;    // the event at EndDist was found by two lines of one slope over long fibre
    // The section holds nothing but the fall of the event before it, which the fibre end cuts
    // short (an event less than a pulse before the end): its line is the one of the fibre before
    // that event, lowered by the event's loss, not a fit to its points.
    bool FallOnly = false;

    // dB/km, positive for a falling trace; 0 for a section of no length.
    double Slope() const { return EndDist == StartDist ? 0.0 : (StartLevel - EndLevel) / (EndDist - StartDist); }
    double Length() const { return EndDist - StartDist; }
    // Shorter than the stretch between the event before it and its own start (that event's dead
    // zone or tail): its line is too short to carry a slope of its own out to that event.
    bool ShortBehind(const TAutoSection& before) const { return Length() < StartDist - before.EndDist; }
    // Level of the section's line at a distance.
    double LineAt(double km) const { return StartLevel + Slope() * (StartDist - km); }
};

} // namespace automat
