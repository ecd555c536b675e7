// What the tests of the engine's steps read and call inside an analysis object: the figures a
// detection leaves, its sections, and the steps and arithmetic they exercise one at a time.
// Inside(a).Window() reads a figure (a reference: a test may also set it); Inside(a).FindDip(...)
// calls a step. Used by the tests and the benchmarks only.
#pragma once

#include <utility>

#include "libs/automat/Auto.h"

namespace automat {

class TAutoTestAccess {
public:
    explicit TAutoTestAccess(TAuto& a) : a(a) {}

#define AUTOMAT_TEST_FIGURE(name) \
    auto& name() { return a.name; }
#define AUTOMAT_TEST_FOUND(name, field) \
    auto& name() { return a.Found.field; }
#define AUTOMAT_TEST_STEP(name) \
    template <class... TArgs> decltype(auto) name(TArgs&&... args) { return a.name(std::forward<TArgs>(args)...); }
#define AUTOMAT_TEST_STATIC(name)                                           \
    template <class... TArgs> static decltype(auto) name(TArgs&&... args) { \
        return TAuto::name(std::forward<TArgs>(args)...);                   \
    }

    // The figures of the set-up, the search and the key events.
    AUTOMAT_TEST_FIGURE(PointCount)
    AUTOMAT_TEST_FIGURE(FiberAtt)
    AUTOMAT_TEST_FIGURE(StartSlope)
    AUTOMAT_TEST_FIGURE(RefHeight)
    AUTOMAT_TEST_FIGURE(Polar)
    AUTOMAT_TEST_FIGURE(SlopeSpan)
    AUTOMAT_TEST_FIGURE(PulsePoints)
    AUTOMAT_TEST_FIGURE(Window)
    AUTOMAT_TEST_FIGURE(WideWindow)
    AUTOMAT_TEST_FIGURE(NoiseFloor)
    AUTOMAT_TEST_FIGURE(Items)

    // What the last detection handed to its key events (pruning and the start figures called
    // alone work on these too).
    AUTOMAT_TEST_FOUND(MaxSlope, end.maxSlope)
    AUTOMAT_TEST_FOUND(SearchStart, end.searchStart)
    AUTOMAT_TEST_FOUND(FiberEnd, end.dist)
    AUTOMAT_TEST_FOUND(EndPeak, end.peak)
    AUTOMAT_TEST_FOUND(EndLevel, end.level)
    AUTOMAT_TEST_FOUND(FrontPeak, start.frontPeak)
    AUTOMAT_TEST_FOUND(FrontPeakTime, start.frontPeakTime)
    AUTOMAT_TEST_FOUND(DeadZone05, figures.deadZone05)
    AUTOMAT_TEST_FOUND(DeadZone01, figures.deadZone01)
    AUTOMAT_TEST_FOUND(StartLevel, figures.startLevel)
    AUTOMAT_TEST_FOUND(DynamicRange, figures.dynamicRange)
    AUTOMAT_TEST_FOUND(TotalLoss, figures.totalLoss)

    // The steps of the detection.
    AUTOMAT_TEST_STEP(SetUpDetection)
    AUTOMAT_TEST_STEP(FindFrontEnd)
    AUTOMAT_TEST_STEP(FindStep)
    AUTOMAT_TEST_STEP(FindDip)
    AUTOMAT_TEST_STEP(WalkBackSteep)
    AUTOMAT_TEST_STEP(SkipToFall)
    AUTOMAT_TEST_STEP(ComputeLosses)
    AUTOMAT_TEST_STEP(FitSectionLine)
    // The start figures, the second look at a section (not behind a front fall's end) and pruning,
    // on the figures above.
    void SetStartFigures(int64_t i0) { a.SetStartFigures(i0, a.Found.end, a.Found.figures); }
    char RecheckSection(TAutoSection& found, TAutoSection& s, const TAutoSection* before) {
        return a.RecheckSection(found, s, before, -1);
    }
    void PruneEvents(double lossThreshold, double gainThreshold) {
        a.PruneEvents(a.Found.end, lossThreshold, gainThreshold);
    }
    void LowerMaxSlope(double slope) { TAuto::LowerMaxSlope(a.Found.end.maxSlope, slope); }

    // Means, searches and the noise arithmetic.
    AUTOMAT_TEST_STEP(View)
    AUTOMAT_TEST_STEP(Dist)
    AUTOMAT_TEST_STEP(Average)
    AUTOMAT_TEST_STEP(RunningAverage)
    AUTOMAT_TEST_STEP(WindowSlope)
    AUTOMAT_TEST_STEP(MaxInWindow)
    AUTOMAT_TEST_STEP(MinInWindow)
    AUTOMAT_TEST_STEP(FindFirstBelow)
    AUTOMAT_TEST_STEP(FindPrevBelow)
    AUTOMAT_TEST_STEP(FindFirstBelowAverage)
    AUTOMAT_TEST_STEP(NoiseWindow)
    AUTOMAT_TEST_STEP(PointNoise)
    AUTOMAT_TEST_STEP(OffFibre)
    AUTOMAT_TEST_STATIC(DbToRatioClamped)
    AUTOMAT_TEST_STATIC(NoiseLevelAt)
    AUTOMAT_TEST_STATIC(PointsForNoise)
    AUTOMAT_TEST_STATIC(NoiseAtLevel)

#undef AUTOMAT_TEST_FIGURE
#undef AUTOMAT_TEST_FOUND
#undef AUTOMAT_TEST_STEP
#undef AUTOMAT_TEST_STATIC

private:
    TAuto& a;
};

inline TAutoTestAccess Inside(TAuto& a) { return TAutoTestAccess(a); }

} // namespace automat
