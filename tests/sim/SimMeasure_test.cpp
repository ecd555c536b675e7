// The simulated reflectometer's light as its wire shows it: the energy of the pulse, the
// receiver's bandwidth, samples that hold the light of their whole sample, and a fibre for each
// laser of the module.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sim/SimDsp.h"
#include "sim/SimInstrument.h"
#include "sim/SimMeasure.h"
#include "sim/SimReflectometer.h"
#include "synth/SynthTrace.h"

namespace {

// One segment of the ring, one phase, no pulse stretch: the parameter block a measurement
// writes, and its accumulations.
class SimLight : public ::testing::Test {
protected:
    SimLight() {
        setup.Fibre = Fibre();
        setup.NoiseRms = 0;
    }

    static TSynthDescription Fibre() {
        TSynthDescription d;
        d.Attenuation = 0.2;
        d.Level0 = -12;
        d.FrontReflectance = TSynthDescription::kNone;
        d.EndKm = 3.0;
        d.EndReflectance = -30;
        d.Noise = false;
        return d;
    }

    // Accumulates one sweep of points raw points, Takt time steps a period of `phases` points,
    // a pulse of pulseSamples time steps (0: the laser's shortest), under the control word.
    TSimMeasure& Sweep(int points, int takt, int pulseSamples, uint16_t controlWord = 0x0A40, int phases = 1) {
        measure = std::make_unique<TSimMeasure>(instrument, dsp, setup);
        auto word = [&](int i, uint16_t v) { dsp.Data[uint16_t(measure->AdrPrm + i)] = v; };
        word(1, 1); // one segment
        word(2 + 4, uint16_t(points));
        word(32, uint16_t(phases));
        word(33, uint16_t(pulseSamples));
        word(34, 1); // one sweep a start
        word(35, 0);
        word(42, 0);
        const uint8_t control[] = {0x85, uint8_t(controlWord >> 8), uint8_t(controlWord)};
        instrument.Receive(control);
        const uint8_t taken[] = {0x91};
        instrument.Receive(taken);
        const uint8_t start[] = {0x8F, uint8_t(takt / 2), 1, 0, 1};
        instrument.Receive(start);
        return *measure;
    }

    // The fibre's light of raw point i, the dark level taken away.
    double Light(int i) const { return measure->SampleLight(i) - setup.DarkLevel; }

    // The raw point nearest to a distance.
    int PointAt(double km) const {
        const double ns = km * 1000 * 2 * setup.Fibre.GroupIndex / 0.299792458;
        const double spacing = measure->TimeOfPoint(1) - measure->TimeOfPoint(0);
        return int(std::lround((ns - measure->TimeOfPoint(0)) / spacing));
    }

    TSimInstrument instrument;
    TSimDsp dsp;
    TSimMeasureSetup setup;
    std::unique_ptr<TSimMeasure> measure;
};

} // namespace

TEST_F(SimLight, ALongerPulseRaisesTheBackscatterAndNotAReflection) {
    // 100 ns and 1000 ns at 1.3 m points: the backscatter at 1 km grows tenfold (5 dB), the
    // top of the end's reflection (-50 dB) stays.
    setup.Fibre.EndReflectance = -50;
    std::vector<double> backscatter, peak;
    for (int pulse : {2, 20}) {
        Sweep(4000, 2, pulse, 0x0A40, 8);
        backscatter.push_back(Light(PointAt(1.0)));
        double top = 0;
        for (int i = PointAt(2.9); i < PointAt(3.3); ++i) top = std::max(top, Light(i));
        peak.push_back(top - backscatter.back() * std::pow(10.0, -0.2 * 2 / 5));
    }
    EXPECT_NEAR(5 * std::log10(backscatter[1] / backscatter[0]), 5.0, 0.01);
    EXPECT_NEAR(peak[1] / peak[0], 1.0, 0.02);
}

TEST_F(SimLight, TheReceiverFallsAtTheEdgeOfItsBandwidth) {
    // Past the end's reflection the light falls at the edge the control word's bandwidth bits
    // choose (dB/km of the trace): 2000 at bandwidth 0, 700 at bandwidth 3; at 1.3 m points.
    setup.Fibre.EndReflectance = -50;
    for (const int bandwidth : {0, 3}) {
        SCOPED_TRACE("bandwidth " + std::to_string(bandwidth));
        Sweep(4000, 2, 0, uint16_t(0x0A40 | bandwidth << 4), 8);
        const double spacingKm = (measure->TimeOfPoint(1) - measure->TimeOfPoint(0)) * 0.299792458 /
                                 (2 * setup.Fibre.GroupIndex) / 1000;
        // The top of the reflection, then a few points down its fall.
        int top = PointAt(2.9);
        for (int i = top; i < PointAt(3.2); ++i)
            if (Light(i) > Light(top)) top = i;
        const int a = top + 3, b = top + 6;
        const double edge = 5 * std::log10(Light(a) / Light(b)) / ((b - a) * spacingKm);
        EXPECT_NEAR(edge, setup.ReceiverEdge[bandwidth], 0.03 * setup.ReceiverEdge[bandwidth]);
    }
}

TEST_F(SimLight, AReflectionShorterThanASampleLandsInTheSamplesAroundIt) {
    // A pulse of 20 ns against samples of 200 ns (20 m points): wherever the reflection falls,
    // the samples around it hold the light that reached the receiver over their length.
    const double reflectionKm = 3.0;
    setup.Fibre.EndReflectance = -47;
    TSynthDescription d = setup.Fibre;
    d.Segments = {TSynthSegment{setup.ShortPulseNs, 1.0, 1}};
    d.Level0 += 5 * std::log10(setup.ShortPulseNs / setup.ReferencePulseNs);
    d.EdgeRate = 1e12;
    const TSynthPower fibre(d);
    for (const double shiftNs : {0.0, 50.0, 100.0, 150.0}) {
        SCOPED_TRACE("shifted by " + std::to_string(shiftNs) + " ns");
        setup.DelayNs = shiftNs;
        Sweep(400, 4, 0);
        const double spacing = measure->TimeOfPoint(1) - measure->TimeOfPoint(0);
        const int first = PointAt(reflectionKm) - 3, last = PointAt(reflectionKm) + 3;
        double samples = 0;
        for (int i = first; i <= last; ++i) samples += Light(i) * spacing;
        // The light over the same time, in steps of a tenth of a ns.
        double light = 0;
        for (double t = measure->TimeOfPoint(first) - spacing / 2; t < measure->TimeOfPoint(last) + spacing / 2;
             t += 0.1)
            light += setup.LightScale * fibre.At((t + 0.05) * 0.299792458 / (2 * d.GroupIndex) / 1000) * 0.1;
        EXPECT_NEAR(samples / light, 1.0, 0.01);
        // The reflection brings most of it.
        EXPECT_GT(light, 1.5 * setup.LightScale * fibre.At(reflectionKm - 0.01) * (last - first + 1) * spacing);
    }
}

TEST_F(SimLight, EachLaserSeesItsOwnFibre) {
    // Laser 0 (control word laser bits 0) and laser 1 (bits 8): 0.33 and 0.2 dB/km.
    TSynthDescription first = Fibre(), second = Fibre();
    first.Attenuation = 0.33;
    setup.Fibres = {first, second};
    for (const auto& [bits, attenuation] : {std::pair{0x00, 0.33}, std::pair{0x08, 0.2}}) {
        SCOPED_TRACE("laser bits " + std::to_string(bits));
        Sweep(400, 4, 2, uint16_t(0x0A40 | bits));
        const double fall = 5 * std::log10(Light(PointAt(0.5)) / Light(PointAt(2.5))) / 2.0;
        EXPECT_NEAR(fall, attenuation, 0.01);
        EXPECT_EQ(&measure->LaserFibre(), &measure->Setup.Fibres[bits ? 1 : 0]);
    }
}

TEST_F(SimLight, TheFibresSeedDrawsTheNoiseOfTheSweeps) {
    // The same seed the same noise, another seed other noise; the default seed the noise the
    // simulator always drew.
    TSynthDescription d = Fibre();
    d.Noise = true;
    EXPECT_EQ(SimReflectometerSetup(2, true, d).Seed, 7u);
    std::vector<std::vector<double>> rings;
    for (uint64_t seed : {1, 1, 2, 3}) {
        d.Seed = seed;
        setup = SimReflectometerSetup(2, true, d);
        rings.push_back(Sweep(400, 4, 2).Ring);
    }
    EXPECT_EQ(rings[0], rings[1]);
    EXPECT_NE(rings[0], rings[2]);
    EXPECT_NE(rings[2], rings[3]);
}

TEST_F(SimLight, ASumShiftedWholeIsRoundedAndItsHalvesMissItByACodeEach) {
    // Shifted by 3 bits point by point, the halves of a zero or noise sum add up to it; shifted
    // as a whole (ShiftWholeSums), each answer is rounded to the nearest code: within half a code
    // of the exact sum, and the halves within a code each of the whole.
    setup.NoiseRms = 0.02;
    const int shift = -3;
    auto ask = [&](uint8_t opcode, int from, int count, int mean) {
        std::vector<uint8_t> cmd = {
            opcode,        uint8_t(int8_t(shift)), 0, 0, uint8_t(from >> 8), uint8_t(from), 0, 1, uint8_t(count >> 8),
            uint8_t(count)};
        if (opcode == 0x7A) cmd.insert(cmd.end(), {uint8_t(mean >> 8), uint8_t(mean)});
        const std::vector<uint8_t> answer = instrument.Receive(cmd).Bytes();
        EXPECT_EQ(answer.size(), 5u);
        uint64_t v = 0;
        for (size_t i = 0; i < answer.size(); ++i) v |= uint64_t(answer[i]) << (8 * i);
        return int64_t(v);
    };
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "shifted whole" : "shifted point by point");
        setup.ShiftWholeSums = whole;
        const TSimMeasure& m = Sweep(400, 2, 0);
        int missed = 0;
        for (int from = 0; from < 200; from += 23) {
            const int count = 41 + from / 3;
            double raw = 0;
            for (int i = from; i < from + count; ++i) raw += std::floor(m.Ring[size_t(i)]);
            const int mean = int(std::lround(raw / count / 8));
            for (uint8_t opcode : {uint8_t(0x78), uint8_t(0x7A)}) {
                const int64_t all = ask(opcode, from, count, mean);
                const int64_t halves = ask(opcode, from, count / 2, mean) +
                                       ask(opcode, from + count / 2, count - count / 2, mean);
                if (!whole) {
                    EXPECT_EQ(halves, all) << from;
                    continue;
                }
                EXPECT_LE(std::llabs(halves - all), 2) << from;
                missed += halves != all;
                if (opcode == 0x78) {
                    EXPECT_NEAR(double(all), raw / 8, 0.5) << from;
                }
            }
        }
        if (whole) {
            EXPECT_GT(missed, 0) << "the rounding shows";
        }
    }
}
