#include "libs/automat/Auto.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    const int64_t a = FirstPointOf(s);
    const int64_t b = std::min<int64_t>(PointOf(s.EndDist), int64_t(PointCount) - 1);
    if (Rules.ShortSectionLine && b - a >= 3 && b - a < 2 * int64_t(Window)) {
        FitMedianLine(s, a, b);
        return;
    }
    const double t1 = std::trunc(view.DistanceToTime(s.StartDist));
    const double t2 = std::trunc(view.DistanceToTime(s.EndDist));
    FitSection(view, t1, t2, &s.StartLevel, &s.EndLevel);
}

void TAuto::FitMedianLine(TAutoSection& s, int64_t a, int64_t b) const {
    // Between two close events the fibre is short: a point or two still lifted by the
    // reflection before it would tilt a least-squares line. Its line takes the median of the
    // slopes between its points and the median level about that slope, which such points do not
    // move while a stretch that falls throughout (a receiver's slow tail) keeps its fall.
    std::vector<double> slopes;
    slopes.reserve(size_t((b - a + 1) * (b - a) / 2));
    for (int64_t i = a; i < b; ++i)
        for (int64_t j = i + 1; j <= b; ++j) slopes.push_back((Level(i) - Level(j)) / (Dist(j) - Dist(i)));
    std::nth_element(slopes.begin(), slopes.begin() + ptrdiff_t(slopes.size() / 2), slopes.end());
    const double slope = slopes[slopes.size() / 2]; // dB/km, positive for a falling trace
    std::vector<double> levels;
    for (int64_t k = a; k <= b; ++k) levels.push_back(Level(k) + slope * (Dist(k) - s.StartDist));
    std::nth_element(levels.begin(), levels.begin() + ptrdiff_t(levels.size() / 2), levels.end());
    s.StartLevel = levels[levels.size() / 2];
    s.EndLevel = s.StartLevel - slope * (s.EndDist - s.StartDist);
}

void TAuto::LowerMaxSlope(double& maxSlope, double slope) {
    if (10 * slope < maxSlope) maxSlope = 10 * slope;
    maxSlope = std::max(maxSlope, 1.0);
}

} // namespace automat
