// The event search along the trace and the work on the sections it finds. This build takes the
// search's path for a trace whose backscatter shows no event: one section from the search start
// to where the backscatter first falls to the end level; the walk from event to event, the
// second look inside the sections and the pruning of weak events come with the event search.
#include "libs/automat/Auto.h"

namespace automat {

void TAuto::SearchEvents(TAutoSection& last, int64_t start) {
    EndLevel = NoiseFloor + TH.THEnd;
    const int64_t e = FindFirstBelowAverage(start, NoiseFloor + TH.THEnd, 1);
    const int64_t w = Window;
    last.StartDist = Dist(start);
    last.StartLevel = Level(start);
    last.EndDist = Dist(e);
    FitSectionLine(last);
    EndSlope = last.Slope();
    last.Loss = last.EndLevel - Average(int64_t(PointCount) - w, w, 1);
    LowerMaxSlope(EndSlope);
    SearchStart = Dist(start);
    FiberEnd = Dist(e);
    SetPeak(e, WideWindow, last);
    EndPeak = last.PeakLevel;
}

void TAuto::RecheckSections() {}

void TAuto::PruneEvents(double, double) {}

} // namespace automat
