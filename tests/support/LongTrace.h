// A long-haul fibre trace made by our own code, for the view tests, the drawing benchmarks and
// viewshot: points 1 ns apart (0.204 m at n 1.468), 0.19 dB/km, a reflective connector at a
// third, a splice at a half, a gainer at two thirds, the fibre end with its reflection at nine
// tenths, then the noise floor; noise grows as the backscatter nears the floor. Deterministic.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/SorFixtures.h"

namespace longtrace {

inline void Make(TSorData& t, int32_t points) {
    sorfix::MakeTrace(t, points, false); // every block filled, the points replaced below
    TSorBlockFixedParameters& fx = *t.FxdParams;
    const double km = fx.TimeToDistance(10.0); // per point
    const int32_t connector = points / 3, splice = points / 2, gainer = 2 * points / 3, end = points * 9 / 10;
    const double floorPower = std::pow(10.0, -4.6); // -46 dB
    uint32_t noise = 2463534242u;
    auto uniform = [&noise] { // xorshift: 0 .. 1
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return double(noise) / 4294967295.0;
    };
    TSorBlockDataPoints1SF& set = *t.DataPts->Sets->GetItem(0);
    for (int32_t i = 0; i < points; ++i) {
        double level = -46.0;
        if (i < end) {
            level = -2.0 - 0.19 * km * i;
            if (i >= connector) level -= 0.45;
            if (i >= splice) level -= 0.12;
            if (i >= gainer) level += 0.06;
            if (i < 40) level += 8.0 * (1.0 - i / 40.0); // the launch reflection
            if (i >= connector && i < connector + 12) level += 18.0 * (1.0 - (i - connector) / 12.0);
            if (i >= end - 15) level += 22.0 * (1.0 - (end - i) / 16.0);
        } else if (i < end + 400) {
            level = -8.0 - 38.0 * (i - end) / 400.0; // the fall after the end reflection
        }
        const double power = std::pow(10.0, level / 10.0) + floorPower * 2.0 * uniform();
        const double shown = 10.0 * std::log10(power);
        set.DSF[size_t(i)] = uint16_t(std::lround(std::fmin(65.535, std::fmax(0.0, -shown)) * 1000));
    }

    // Key events in order: launch, connector, splice, gainer, end.
    TSorBlockKeyEvents& ke = *t.KeyEvents;
    ke.Events->Clear();
    struct TEvent {
        int32_t point;
        const char* code;
        int16_t loss;
    };
    const TEvent events[] = {{0, "1F9999", 0},
                             {connector, "1F9999", 450},
                             {splice, "0F9999", 120},
                             {gainer, "0F9999", -60},
                             {end, "1E9999", 0}};
    for (const TEvent& e : events) {
        auto* k = new TSorBlockKeyEvents1E;
        k->EN = int16_t(ke.Events->GetCount() + 1);
        k->EPT = int32_t(fx.PointToTime(e.point));
        k->EC = e.code;
        k->EL = e.loss;
        ke.Events->Add(k);
    }
    ke.TNKE = int16_t(ke.Events->GetCount());
    t.QZVParams->MAX = 0; // the level range comes from the points
    t.ResetLevels();
}

} // namespace longtrace
