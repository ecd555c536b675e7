// Raw traces for the tests and benchmarks of the raw trace buffers: runs from sample lists, and
// a saturated acquisition with its less sensitive partner made from one smooth fibre profile.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "libs/korvane/LinCode.h"

inline void FillRun(TDimCode& run, int first, int step, const std::vector<uint32_t>& samples) {
    run.Clear();
    run.First = first;
    run.Step = step;
    run.Count = int(samples.size());
    run.Alloc();
    std::copy(samples.begin(), samples.end(), run.Data.get());
}

// A trace of one Main run on positions 0, 1, 2, ... with the given levels.
inline TLinCode MainTrace(const std::vector<uint32_t>& samples, uint32_t ceiling = 1000000,
                          uint32_t accumulations = 10) {
    TLinCode t;
    FillRun(t.Main, 0, 1, samples);
    t.Ceiling = ceiling;
    t.Accumulations = accumulations;
    return t;
}

// S and L from one smooth fibre profile (three times S's span at the start, falling by e every
// n / 10 samples), L = profile / ratio, S clipped at 95 % of its span; the gains 10 and 1 give
// the nominal ratio 10.
struct TProfilePair {
    static constexpr uint32_t ceiling = 10000000, sZero = 1000, lZero = 500;
    int n;
    std::vector<double> profile;
    TLinCode S, L;

    explicit TProfilePair(double ratio, int count = 20000) : n(count), profile(size_t(count)) {
        const double clip = 0.95 * (ceiling - sZero);
        std::vector<uint32_t> s(static_cast<size_t>(n)), l(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            profile[size_t(i)] = 3.0 * (ceiling - sZero) * std::exp(-i / (n / 10.0));
            s[size_t(i)] = sZero + uint32_t(std::min(profile[size_t(i)], clip));
            l[size_t(i)] = lZero + uint32_t(profile[size_t(i)] / ratio);
        }
        S = MainTrace(s, ceiling);
        L = MainTrace(l, ceiling);
        S.Zero = sZero;
        L.Zero = lZero;
        S.Noise = L.Noise = 2;
        S.Gain = 10;
        L.Gain = 1;
        L.Floor = lZero + 20000;
        S.Linearise(0, 0);
        L.Linearise(0, 0);
    }
};
