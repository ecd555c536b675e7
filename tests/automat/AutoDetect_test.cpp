// The set-up of the event detection, the front end and the first fibre section, and the
// figures of the start of the trace, on generated traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "automat/AutoTestAccess.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/SorAxes.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"
#include "automat/AutoFixtures.h"

using namespace automat;

namespace {

// Pulse length (km) of the 100 ns pulse of the generated traces.
const double kPulseKm = PulseLengthKm(100, 1.4682);

} // namespace

TEST(AutoDetect, FibreAttenuationTable) {
    EXPECT_EQ(TAuto::FiberAttenuation(850), 3.0);
    EXPECT_EQ(TAuto::FiberAttenuation(1300), 1.0);
    EXPECT_EQ(TAuto::FiberAttenuation(1310), 0.33);
    EXPECT_EQ(TAuto::FiberAttenuation(1550), 0.2);
    EXPECT_EQ(TAuto::FiberAttenuation(1625), 0.21);
    EXPECT_NEAR(TAuto::FiberAttenuation(1490), 0.2 * std::pow(1550.0 / 1490.0, 3), 1e-15);
    EXPECT_NEAR(TAuto::FiberAttenuation(1490), 0.225147, 1e-6);
    EXPECT_EQ(TAuto::FiberAttenuation(0), 0);

    for (int nm : {1490, 1625, 1550}) {
        auto trace = GenerateTrace("length=5 wavelength=" + std::to_string(nm));
        TAuto a;
        a.Trace = trace.get();
        ASSERT_TRUE(Inside(a).SetUpDetection()) << nm;
        EXPECT_DOUBLE_EQ(Inside(a).FiberAtt(), TAuto::FiberAttenuation(nm)) << nm;
    }
}

TEST(AutoDetect, SetUpFigures) {
    auto trace = GenerateTrace("length=5 pulse=100 spacing=0.5 edge=5000 noise=-30");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(Inside(a).SetUpDetection());
    const TAutoTrace& t = Inside(a).View();
    const double S = t.SampleTime(0), P = 500;
    EXPECT_EQ(Inside(a).PointCount(), trace->DataPts->TNDP);
    EXPECT_NEAR(Inside(a).StartSlope(), 5000 / t.DistanceToTime(1.0), 1e-15);
    EXPECT_NEAR(Inside(a).SlopeSpan(), 1.5 / Inside(a).StartSlope(), 1e-9);
    EXPECT_EQ(Inside(a).PulsePoints(), int32_t(std::ceil(P / S + 1)));
    EXPECT_EQ(Inside(a).Window(), int32_t(std::ceil((P + Inside(a).SlopeSpan()) / S + 1)));
    EXPECT_EQ(Inside(a).WideWindow(), int32_t(std::ceil((P + 3 * Inside(a).SlopeSpan()) / S + 1)));
    EXPECT_NEAR(Inside(a).RefHeight(), PeakHeightOfReflectance(-60, 100, -81), 1e-9);
    EXPECT_EQ(Inside(a).Polar(), 0.1);
    EXPECT_NEAR(Inside(a).NoiseFloor(), -30, 1e-9);
    EXPECT_EQ(a.TH.MaxPoints, 100);

    // A long pulse raises the largest averaging window to the pulse.
    auto wide = GenerateTrace("length=20 pulse=5000 spacing=2");
    TAuto b;
    b.Trace = wide.get();
    ASSERT_TRUE(Inside(b).SetUpDetection());
    EXPECT_GT(Inside(b).PulsePoints(), 100);
    EXPECT_EQ(b.TH.MaxPoints, Inside(b).PulsePoints());
}

TEST(AutoDetect, NoiseFloorAndMinimumLevel) {
    // The noise floor is at least the bottom of the vendor scale.
    auto trace = GenerateTrace("length=5 noise=-30 minlevel=-25");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(Inside(a).SetUpDetection());
    EXPECT_NEAR(Inside(a).NoiseFloor(), -25, 1e-9);

    // An unset bottom is first set to the lowest data level.
    auto unset = GenerateTrace("length=5 noise=-30");
    unset->QZVParams->MAX = 0;
    TAutoTrace before(unset.get());
    const double lowest = before.MinValue();
    TAuto b;
    b.Trace = unset.get();
    ASSERT_TRUE(Inside(b).SetUpDetection());
    EXPECT_NE(unset->QZVParams->MAX, 0);
    EXPECT_NEAR(unset->QZVParams->GetMinLevel(), lowest, 0.001);
    EXPECT_NEAR(Inside(b).NoiseFloor(), std::max(-30.0, unset->QZVParams->GetMinLevel()), 1e-9);

    // A trace shown smoothed counts as averaged over its pulse: a lower floor, a wider pulse.
    auto smoothed = GenerateTrace("length=5 noise=-30 smoothed=1");
    TAuto c;
    c.Trace = smoothed.get();
    ASSERT_TRUE(Inside(c).SetUpDetection());
    const double S = Inside(c).View().SampleTime(0);
    EXPECT_NEAR(Inside(c).NoiseFloor(), -30 - 2.5 * std::log10(500 / S), 1e-9);
    EXPECT_EQ(Inside(c).PulsePoints(), int32_t(std::ceil(1.6 * 500 / S + 1)));
}

TEST(AutoDetect, ThresholdsOfTheRunAreWrittenBack) {
    auto trace = GenerateTrace("length=30 end=25");
    TAuto a;
    a.Trace = trace.get();
    a.TH.THLoss = 0.15;
    a.TH.THRef = -55;
    a.TH.THEnd = 0.5;
    ASSERT_TRUE(a.DetectEvents(1));
    EXPECT_EQ(a.TH.THEnd, 1.0);
    EXPECT_EQ(a.TH.Event, 0.15);
    EXPECT_EQ(trace->FxdParams->ET, 1000);
    EXPECT_EQ(trace->FxdParams->LT, 150);
    EXPECT_EQ(trace->FxdParams->RT, 55000);
    EXPECT_EQ(Inside(a).MaxSlope() <= 20.0, true);
}

TEST(AutoDetect, FrontEndWithoutSaturation) {
    auto trace = GenerateTrace("length=30 end=25 front=-45");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(a.DetectEvents(1));
    // The launch peak: the front reflection's height above the backscatter of -10 dB.
    EXPECT_NEAR(Inside(a).FrontPeak(), -10 + PeakHeightOfReflectance(-45, 100, -81), 0.01);
    EXPECT_EQ(Inside(a).FrontPeakTime(), 0);
    // The search starts after the pulse and the receiver's fall of 8 dB at 5 dB per metre.
    EXPECT_GT(Inside(a).SearchStart(), kPulseKm + 0.0015);
    EXPECT_LT(Inside(a).SearchStart(), kPulseKm + 0.03);
    ASSERT_EQ(Inside(a).Items().GetCount(), 1);
    EXPECT_NEAR(Inside(a).Items().GetItem(0)->StartDist, Inside(a).SearchStart(), 1e-12);
    // Dead zones: where the trace leaves the fibre line by 0.5 and 0.1 dB, on the falling edge.
    EXPECT_GE(Inside(a).DeadZone01(), Inside(a).DeadZone05());
    EXPECT_GT(Inside(a).DeadZone05(), kPulseKm);
    EXPECT_LT(Inside(a).DeadZone01(), kPulseKm + 0.004);
    // Figures of the start.
    EXPECT_NEAR(Inside(a).StartLevel(), -10, 0.01);
    EXPECT_NEAR(Inside(a).DynamicRange(), Inside(a).StartLevel() - Inside(a).NoiseFloor(), 1e-12);
    EXPECT_NEAR(Inside(a).TotalLoss(), Inside(a).StartLevel() - Inside(a).Items().GetItem(0)->EndLevel, 1e-12);
    EXPECT_NEAR(Inside(a).TotalLoss(), 25 * 0.19, 0.02);
}

TEST(AutoDetect, FrontEndWithSaturation) {
    // The launch holds the top for `saturation` pulses, then the overloaded receiver shows
    // nothing for one pulse before the backscatter comes back.
    for (const char* text :
         {"saturation=2.2", "saturation=2.5 noise=-28 seed=4", "saturation=6", "saturation=6 noise=-25 seed=5"}) {
        auto trace = GenerateTrace(std::string("length=30 end=25 ") + text);
        const double sat = std::atof(std::strchr(text, '=') + 1);
        TAuto a;
        a.Trace = trace.get();
        ASSERT_TRUE(a.DetectEvents(1)) << text;
        EXPECT_EQ(Inside(a).FrontPeak(), 0) << text;
        const double back = (sat + 1) * kPulseKm; // where the backscatter returns
        EXPECT_GT(Inside(a).SearchStart(), back) << text;
        EXPECT_LT(Inside(a).SearchStart(), back + 0.01) << text;
        EXPECT_NEAR(Inside(a).StartLevel(), -10, 0.05) << text;
    }
}

TEST(AutoDetect, SecondReflectionOnTheFrontEnd) {
    auto trace = GenerateTrace("length=30 end=25 event=0.018,0.3,-40");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(a.DetectEvents(1));
    ASSERT_EQ(Inside(a).Items().GetCount(), 2);
    const TAutoSection& front = *Inside(a).Items().GetItem(0);
    EXPECT_GE(front.StartDist, 0);
    EXPECT_LT(front.StartDist, front.EndDist);
    EXPECT_NEAR(front.EndDist, 0.018, 0.001);
    EXPECT_GE(front.PeakDist, 0.018);
    EXPECT_LT(front.PeakDist, 0.018 + kPulseKm);
    EXPECT_GT(front.PeakLevel, -1);
    // The event's loss from the lines on either side (the front section's line lies on the
    // tail of the launch pulse, so only roughly).
    EXPECT_NEAR(front.Loss, 0.3, 0.15);
    EXPECT_GT(Inside(a).SearchStart(), 0.018 + kPulseKm);
    // The end-to-end loss runs from the front section's line at the first point to the end of
    // the last section.
    const TAutoSection& last = *Inside(a).Items().GetItem(1);
    EXPECT_NEAR(last.EndLevel, -10 - 0.3 - 25 * 0.19, 0.03);
    EXPECT_NEAR(Inside(a).TotalLoss(), Inside(a).StartLevel() - last.EndLevel, 1e-12);
    EXPECT_NEAR(Inside(a).StartLevel(), front.LineAt(Inside(a).Dist(0)), 1e-12);

    // Appending: one section from the start of the first one to the fibre end.
    auto again = GenerateTrace("length=30 end=25 event=0.018,0.3,-40");
    TAuto b;
    b.Trace = again.get();
    ASSERT_TRUE(b.DetectEvents(0));
    ASSERT_EQ(Inside(b).Items().GetCount(), 1);
    EXPECT_NEAR(Inside(b).Items().GetItem(0)->StartDist, front.StartDist, 1e-12);
    EXPECT_NEAR(Inside(b).Items().GetItem(0)->EndDist, Inside(b).FiberEnd(), 1e-12);
}

TEST(AutoDetect, AFrontEndThatReachesPastTheTracesEndGivesNoFrontSection) {
    // The front end of a reflection close to the trace's end would reach past its last point:
    // the search goes on from that point, and no front section comes back (StartDist -1),
    // whatever the section held before. A section left at 0 km was taken for one, and the
    // analysis placed the fibre's end at 0 km, behind the events before it.
    auto trace = GenerateTrace("length=4 end=3,-20");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(Inside(a).SetUpDetection());
    TAutoSection front;
    ASSERT_EQ(front.StartDist, 0);
    EXPECT_EQ(Inside(a).FindFrontEnd(Inside(a).PointCount() - 3, Inside(a).PointCount(),
                                     Inside(a).StartSlope() * Inside(a).View().SampleTime(0), front),
              Inside(a).PointCount() - 1);
    EXPECT_LT(front.StartDist, 0);
}

TEST(AutoDetect, MultiSegmentTrace) {
    auto trace = GenerateTrace("pulse=100 spacing=0.5 points=20000 segment=1000,2,20000 end=40 noise=-35");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(a.DetectEvents(1));
    EXPECT_GE(Inside(a).FiberEnd(), 40);
    EXPECT_LE(Inside(a).FiberEnd(), 40 + PulseLengthKm(1000, 1.4682));
}

TEST(AutoDetect, StartLevelLimits) {
    auto trace = GenerateTrace("length=5");
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(Inside(a).SetUpDetection());
    struct Case {
        double startLevel, endLevel, expected;
    } cases[] = {{5, 4, 1.0}, {-80, -81, Inside(a).NoiseFloor()}, {-12, -13, -12}};
    for (const Case& c : cases) {
        Inside(a).Items().Clear();
        TAutoSection* s = new TAutoSection;
        s->StartDist = 0;
        s->EndDist = 4;
        s->StartLevel = c.startLevel;
        s->EndLevel = c.endLevel;
        Inside(a).Items().Add(s);
        Inside(a).EndLevel() = 0;
        Inside(a).SetStartFigures(20);
        EXPECT_NEAR(Inside(a).StartLevel(), c.expected, 1e-12);
        EXPECT_NEAR(Inside(a).DynamicRange(), Inside(a).StartLevel() - Inside(a).NoiseFloor(), 1e-12);
        EXPECT_NEAR(Inside(a).TotalLoss(), Inside(a).StartLevel() - c.endLevel, 1e-12);
        EXPECT_LE(Inside(a).EndLevel(), Inside(a).StartLevel());
    }
}
