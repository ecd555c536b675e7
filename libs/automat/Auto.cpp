#include "libs/automat/Auto.h"

#include <algorithm>
#include <cmath>

#include "libs/automat/AutoMath.h"
#include "model/SorData.h"

namespace automat {

TAuto::TAuto() : Comment(""), TH(nullptr) { TH.Event = kEventDefault; }

void TAuto::SetPeak(int64_t i, int64_t n, TAutoSection& s) const {
    int64_t at = i;
    s.PeakLevel = MaxInWindow(i, n, &at);
    s.PeakDist = Dist(at);
}

void TAuto::FitSectionLine(TAutoSection& s) const {
    const double t1 = std::trunc(view.DistanceToTime(s.StartDist));
    const double t2 = std::trunc(view.DistanceToTime(s.EndDist));
    FitSection(view, t1, t2, &s.StartLevel, &s.EndLevel);
}

void TAuto::LowerMaxSlope(double slope) {
    if (10 * slope < MaxSlope) MaxSlope = 10 * slope;
    MaxSlope = std::max(MaxSlope, 1.0);
}

} // namespace automat
