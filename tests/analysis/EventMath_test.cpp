#include "analysis/math/EventMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "analysis/math/Estimators.h"
#include "analysis/math/PointClock.h"
#include "analysis/TraceBuilder.h"
#include "model/SorGuard.h"
#include "synth/SynthTrace.h"

namespace {

// km per time unit at the builder's group index 1.468.
const double kKmPerUnit = 299792.5 / 1.468 * 1e-10;

// A fibre of 1000 points 10 time units apart, from -10 dB falling 0.001 dB per point (about
// 4.9 dB/km): the time of point i is 10 i.
std::unique_ptr<TSorData> Fibre1000() { return TTraceBuilder().Segment(1000, 10).Fibre(1000, -10, 0.001).Build(); }
const double kFibreAttenuation = 0.0001 / kKmPerUnit;

} // namespace

TEST(LeastSquaresLine, FitsThreePointsAndFallsBackOnDegenerateRanges) {
    auto s = TTraceBuilder().Segment(3, 10).Fibre(3, -10, 1).Build();
    double slope = 0, c = 0;
    LeastSquaresLine(s.get(), 0, 20, &slope, &c);
    EXPECT_NEAR(slope, -0.1, 1e-12);
    EXPECT_NEAR(c, -10, 1e-12);

    LeastSquaresLine(s.get(), 20, 0, &slope, &c); // no points: singular
    EXPECT_EQ(slope, 1.0);
    EXPECT_EQ(c, 0.0);

    LeastSquaresLine(s.get(), 10, 12, &slope, &c); // both times on point 1
    EXPECT_EQ(slope, 0.0);
    EXPECT_DOUBLE_EQ(c, -11);
}

// The fit takes trace times (file time - UO) and gives its line over trace times: the event
// times and markers that evaluate it are trace times. It once fitted at file times, and every
// loss of a trace with a user offset was read UO away from its event.
TEST(LeastSquaresLine, UsesTraceTimes) {
    auto s = TTraceBuilder().Segment(3, 10).Fibre(3, -10, 1).Build();
    s->GenParams->UO = 1000;
    double slope = 0, c = 0;
    LeastSquaresLine(s.get(), -1000, -980, &slope, &c);
    EXPECT_NEAR(slope, -0.1, 1e-12);
    EXPECT_NEAR(slope * -1000 + c, -10, 1e-9);
    EXPECT_NEAR(slope * -980 + c, -12, 1e-9);
    // Trace times 0 .. 20 lie after the data (file times 1000 .. 1020).
    LeastSquaresLine(s.get(), 0, 20, &slope, &c);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(c, s->GetLevel(3));
}

// A marker holds a point's time truncated, just before the point: the fit of the stretch it
// begins starts at that point, not at the reflection's fall one point before it.
TEST(LeastSquaresLine, StartsAtTheFirstPointOfTheStretch) {
    auto s = TTraceBuilder().Segment(40, 1.2345).Flat(40, -20).Peak(5, 5, -5).Build();
    const double ta = std::trunc(s->PointToTime(10)), tb = s->PointToTime(39);
    ASSERT_LT(s->TimeToPoint(ta), 10);
    double slope = 1, c = 0;
    LeastSquaresLine(s.get(), ta, tb, &slope, &c);
    EXPECT_NEAR(slope, 0, 1e-12);
    EXPECT_NEAR(c, -20, 1e-9);
    // Between two points the fit takes the point before both.
    LeastSquaresLine(s.get(), s->PointToTime(7) + 0.2, s->PointToTime(7) + 0.4, &slope, &c);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(c, s->GetLevel(7));
}

TEST(LeastSquaresLine, FixedParametersFarLongerThanTheDataStayFast) {
    // A hostile file: the fixed parameters describe two billion points, the data holds 10.
    auto s = TTraceBuilder().Flat(10, -20).Build();
    s->FxdParams->NPPW[0] = 2000000000;
    double slope = 0, c = 0;
    LeastSquaresLine(s.get(), 0, 1.9e9, &slope, &c);
    EXPECT_TRUE(std::isfinite(slope));
    EXPECT_LT(slope, 0); // the data's level, then the out-of-range level
}

TEST(LeastSquaresLine, NegativeSegmentLengthsStayFast) {
    // A hostile file: a segment of minus two billion points gives a point count far below 0;
    // every time after the end maps to that count, two billion points before the data, and a
    // time before the start to point -1.
    auto s = TTraceBuilder().Segment(5, 10).Segment(5, 10).Flat(10, -20).Build();
    s->FxdParams->NPPW[1] = -2000000000;
    ASSERT_LT(s->FxdParams->TimeToPoint(1e9), -1e9);
    double slope = 0, c = 0;
    LeastSquaresLine(s.get(), 1e9, -5, &slope, &c);
    EXPECT_TRUE(std::isfinite(slope));
    EXPECT_TRUE(std::isfinite(c));
    TSorBlockKeyEvents1E e;
    e.EPT = 20;
    e.ML[0] = 1000000000;
    e.ML[1] = -5;
    e.ML[2] = 30;
    e.ML[3] = 40;
    ComputeEventLoss(s.get(), &e);
    EXPECT_STREQ(e.LMT.c_str(), "LS");
}

TEST(LineThroughPoints, Cases) {
    struct Case {
        double x1, y1, x2, y2, slope, c;
    } cases[] = {
        {5, 3, 5, 7, 0, 3}, // vertical: slope 0 through y1
        {1, 4, 9, 4, 0, 4}, // horizontal
        {0, 1, 2, 5, 2, 1}, // y = 2x + 1
        {-2, 0, 2, -2, -0.5, -1},
    };
    for (const Case& k : cases) {
        double slope = 99, c = 99;
        LineThroughPoints(k.x1, k.y1, k.x2, k.y2, &slope, &c);
        EXPECT_DOUBLE_EQ(slope, k.slope) << k.x1 << "," << k.y1;
        EXPECT_DOUBLE_EQ(c, k.c) << k.x1 << "," << k.y1;
    }
}

TEST(ClipLineToRect, HiddenCrossingAndInside) {
    double x1 = 0, y1 = 50, x2 = 10, y2 = 60;
    EXPECT_EQ(ClipLineToRect(&x1, &y1, &x2, &y2, 0, 0, 10, 40), 0); // both above ymax

    x1 = -10, y1 = 0, x2 = 10, y2 = 20; // y = x + 10, crosses x = 0
    ASSERT_EQ(ClipLineToRect(&x1, &y1, &x2, &y2, 0, 0, 100, 100), 1);
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(y1, 10);
    EXPECT_DOUBLE_EQ(x2, 10);
    EXPECT_DOUBLE_EQ(y2, 20);

    x1 = 0, y1 = 0, x2 = 100, y2 = 100; // leaves through the top at x = 50
    ASSERT_EQ(ClipLineToRect(&x1, &y1, &x2, &y2, 0, 0, 100, 50), 1);
    EXPECT_DOUBLE_EQ(x2, 50);
    EXPECT_DOUBLE_EQ(y2, 50);

    x1 = 20, y1 = 5, x2 = 30, y2 = 5; // wholly inside
    ASSERT_EQ(ClipLineToRect(&x1, &y1, &x2, &y2, 0, 0, 100, 100), 1);
    EXPECT_DOUBLE_EQ(x1, 20);
    EXPECT_DOUBLE_EQ(x2, 30);

    x1 = 200, y1 = 5, x2 = 300, y2 = 5; // right of the rectangle
    EXPECT_EQ(ClipLineToRect(&x1, &y1, &x2, &y2, 0, 0, 100, 100), 0);
}

TEST(Reflectance, FromPeakHeight) {
    EXPECT_NEAR(ReflectanceFromHeight(3, 10, -80), 10 * std::log10((std::pow(10.0, 0.6) - 1) * 10) - 80, 1e-12);
    // A flat trace (height 0) counts as 0.001 dB: very low, not minus infinity.
    double flat = ReflectanceFromHeight(0, 10, -80);
    EXPECT_TRUE(std::isfinite(flat));
    EXPECT_DOUBLE_EQ(flat, ReflectanceFromHeight(0.001, 10, -80));
    EXPECT_LT(flat, -100);

    // 3 dB over a -20 dB fibre at point 500.
    auto s = TTraceBuilder().Flat(1000, -20).Peak(500, 5, -17).Build();
    EXPECT_NEAR(ReflectanceBetween(s.get(), 490, 502), ReflectanceFromHeight(3, 10, -80), 1e-9);
    EXPECT_DOUBLE_EQ(EventReflectance(s.get(), 502, 0), -80); // no height: the coefficient
    EXPECT_DOUBLE_EQ(EventReflectance(s.get(), 502, -1), -80);

    // With BWU1 set the power of the reflection the sampling missed is restored: its excess
    // over the backscatter is divided by the correction's ratio. A strong peak gains the
    // correction in height; a height near 0 stays no reflection (it once gained the correction
    // too, and a splice became a reflection of the correction's size).
    s->QZVParams->MM[0].BWU1 = 4;
    s->QZVParams->MM[0].BWU2 = 4;
    double c = ReflectanceCorrection(s.get(), 502);
    EXPECT_LT(c, -0.05);
    EXPECT_DOUBLE_EQ(c, RatioToDb(ReflectanceCorrectionRatio(10, ScaleByFive(EstimateStartSlope(s.get())), 0.2)));
    EXPECT_NEAR(EventReflectance(s.get(), 502, 3), ReflectanceFromHeight(3, 10, -80) - 2 * c, 1e-9);
    EXPECT_NEAR(EventReflectance(s.get(), 502, 25), ReflectanceFromHeight(25 - c, 10, -80), 0.001);
    EXPECT_LT(EventReflectance(s.get(), 502, 0.0005), ReflectanceFromHeight(0.0005 - c, 10, -80) - 20);
}

TEST(Reflectance, CorrectionRatioWithoutPulseOrSampleTime) {
    EXPECT_EQ(ReflectanceCorrectionRatio(0, 0.001, 0.2), 0);
    double d = 1 - std::pow(10.0, -0.2 * 10 * 0.001);
    EXPECT_DOUBLE_EQ(ReflectanceCorrectionRatio(10, 0.001, 0), d); // the limit for T -> 0
    double f = 0.2 / 1.2;
    EXPECT_DOUBLE_EQ(ReflectanceCorrectionRatio(10, 0.001, 0.2), d * (1 - std::exp(-f / 10)) * (10 / f));
}

TEST(StoredValues, SettersTruncateTowardZeroAndStoreNoValueForWhatDoesNotFit) {
    TSorBlockKeyEvents1E e;
    TSorBlockKeyEvents ke;
    TSorBlockQZVEvents1E sec;
    TSorBlockFixedParameters f;
    e.SetEL(0.1239);
    EXPECT_EQ(e.EL, 123);
    e.SetER(-45.6789);
    EXPECT_EQ(e.ER, -45678);
    e.SetACI(0.3456);
    EXPECT_EQ(e.ACI, 345);
    sec.SetEL(-0.1239);
    EXPECT_EQ(sec.EL, -123);
    ke.SetORL(45.6789);
    EXPECT_EQ(ke.ORL, 45678);
    ke.SetEEL(12.3456);
    EXPECT_EQ(ke.EEL, 12345);
    f.SetBC(-80.0);
    EXPECT_EQ(f.BC, 800);
    f.SetGI(1.4682);
    EXPECT_EQ(f.GI, 146820);
    f.SetNF(-40.5);
    EXPECT_EQ(f.NF, 40500);

    // A value that does not fit its field, or that cannot be computed, stores 0, the field's no
    // value. Held to the field's end it read as a measurement (an EL of 32.767 dB, an ORL of
    // 65.535 dB); those ends, as older files hold them, are no value either.
    e.SetEL(40.0);
    EXPECT_EQ(e.EL, 0);
    e.SetEL(-40.0);
    EXPECT_EQ(e.EL, 0);
    e.SetEL(32.767);
    EXPECT_EQ(e.EL, 0);
    e.SetEL(32.766);
    EXPECT_EQ(e.EL, 32766);
    e.SetEL(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(e.EL, 0);
    ke.SetORL(-3.0);
    EXPECT_EQ(ke.ORL, 0);
    ke.SetORL(70.0);
    EXPECT_EQ(ke.ORL, 0);
    EXPECT_FALSE(ke.HasOpticalReturnLoss());
    ke.ORL = 65535;
    EXPECT_FALSE(ke.HasOpticalReturnLoss());
    ke.SetORL(31.5);
    EXPECT_TRUE(ke.HasOpticalReturnLoss());
    sec.SetEL(-40.0);
    EXPECT_EQ(sec.EL, 0);
    f.SetNF(5.0);
    EXPECT_EQ(f.NF, 0);
    e.SetACI(std::numeric_limits<double>::infinity());
    EXPECT_EQ(e.ACI, 0);
    e.ACI = -32768;
    EXPECT_FALSE(e.HasAttenuation());
    e.EL = 32767;
    EXPECT_FALSE(e.HasLoss());
    e.SetER(-45.0);
    EXPECT_TRUE(e.HasReflectance());
}

TEST(AverageLevel, MeansOfLevelsAndOfLinearValues) {
    auto s = TTraceBuilder().Flat(1, -20).Flat(1, -30).Flat(1, -62).Flat(1, -50).Build();
    EXPECT_EQ(AverageLevel(s.get(), 0, 0, 0), 0);
    EXPECT_EQ(AverageLevel(s.get(), 0, -3, 1), 0);
    EXPECT_DOUBLE_EQ(AverageLevel(s.get(), 0, 2, 0), -25);
    // Linear: (10^8 + 10^6) / 2 above the -60 dB bottom of the scale.
    EXPECT_NEAR(AverageLevel(s.get(), 0, 2, 1), -60 + 5 * std::log10(5.05e7), 1e-9);
    // A level below the bottom is stretched by the negative scale (2 here): -62 counts as -64.
    s->QZVParams->SetNegativeScale(2);
    EXPECT_DOUBLE_EQ(AverageLevel(s.get(), 2, 2, 0), -57);
    // Over time: the points from time 1 to time 3 (points 1 and 2; 2.5 truncated).
    s->QZVParams->SetNegativeScale(1);
    EXPECT_DOUBLE_EQ(AverageLevelOverTime(s.get(), 1, 2, 0), -46);
    EXPECT_DOUBLE_EQ(AverageLevelOverTime(s.get(), 1, 1, 0), -30);
}

TEST(AverageLevel, WindowFarBeyondTheDataCountsEveryOutsidePoint) {
    auto s = TTraceBuilder().Flat(10, -20).Build();
    const int32_t first = -1000000000, n = 2000000000;
    double out = s->GetLevel(-1);
    double expected = (10 * -20.0 + double(n - 10) * out) / n;
    EXPECT_NEAR(AverageLevel(s.get(), first, n, 0), expected, 1e-9);
    // A short window across the end is summed point by point.
    EXPECT_DOUBLE_EQ(AverageLevel(s.get(), 8, 4, 0), (2 * -20.0 + 2 * out) / 4);
}

TEST(Orl, FlatTrace) {
    // Flat -20 dB, 1000 points one time unit apart, 10 ns pulse (50 time units), BC -80 dB.
    auto s = TTraceBuilder().Flat(1000, -20).Build();
    EXPECT_EQ(ComputeOrl(s.get(), 100, 900), 0); // no key events
    AddKeyEvent(s.get(), 0, "0F9999");
    AddKeyEvent(s.get(), 900, "0E9999");
    s->KeyEvents->ELMP1 = 100;
    s->KeyEvents->ELMP2 = 900;
    // The integral over 850 time units per pulse time of 50 is 17 times the level's power: the
    // ORL is -BC - 10 log10(pulse width) - 10 log10(17), whatever the level.
    double expected = 80 - 10 - 10 * std::log10(17.0);
    EXPECT_NEAR(ComputeOrl(s.get(), 100, 900), expected, 1e-9);
    UpdateOrl(s.get());
    EXPECT_EQ(s->KeyEvents->ORL, 57695);
    EXPECT_EQ(s->KeyEvents->RLMP1, 100);
    EXPECT_EQ(s->KeyEvents->RLMP2, 900);
}

// The optical return loss of a link by the standard definition: the power that returns for a
// continuous launched power P0, as a ratio, in dB: ORL = -10 log10(Rbs + Rd).
//
// Backscatter: a pulse of tau ns and power P0 returns from fibre at distance z (round-trip time
// t = 2z / v) the power P(t) = P0 b tau 10^(-2 alpha z / 10), where b = 10^(B / 10) is the
// backscatter coefficient B (dB) of a 1 ns pulse and alpha the attenuation (dB/km, one way).
// The fibre is linear and does not change in time, so under continuous light it returns the
// energy of one pulse's echo per unit of launched energy:
//   Rbs = (1 / (P0 tau)) integral P(t) dt = b integral_0^(2L/v) 10^(-alpha v t / 10) dt
//       = b (1 - 10^(-2 alpha L / 10)) / (alpha ln(10) / 10 x v)        (t in ns, v in km/ns).
// The pulse width drops out. A reflection of reflectance R (dB) at z1 returns
//   Rd = 10^(R / 10) 10^(-2 alpha z1 / 10).
// On the trace the launched power is not stored: the backscatter level at the start gives it,
// 5 log10 P0 = L0 - B / 2 - 5 log10 tau (one-way dB), and the echo is the integral of the
// trace's power over one-way time divided by the pulse's one-way time (5 tau time units).
TEST(Orl, AgreesWithTheClosedFormOfAUniformFibre) {
    const double B = -81, alpha = 0.19, L = 20, n = 1.4682;
    const double v = 299792.5 / n * 1e-9; // km per ns
    const double Rbs = std::pow(10.0, B / 10) * (1 - std::pow(10.0, -2 * alpha * L / 10)) /
                       (alpha * std::log(10.0) / 10 * v);
    EXPECT_NEAR(-10 * std::log10(Rbs), 31.339, 0.001); // by hand: 7.3466e-4
    struct TCase {
        const char* End;
        double Reflectance; // of the end, dB; NaN for none
    };
    for (const TCase c : {TCase{"end=20", NAN}, TCase{"end=20,-30", -30.0}, TCase{"end=20,-14", -14.0}}) {
        SCOPED_TRACE(c.End);
        const double Rd = std::isnan(c.Reflectance)
                              ? 0
                              : std::pow(10.0, c.Reflectance / 10) * std::pow(10.0, -2 * alpha * L / 10);
        const double expected = -10 * std::log10(Rbs + Rd);
        // Noiseless, no front reflection, low enough that the end reflection's peak stays below
        // the top of the scale (a clipped peak shows less than its power), and an ideal receiver
        // (the generator's edge after a reflection adds power that the reflection has not).
        for (const char* pulse : {"pulse=100 spacing=1 length=22", "pulse=1000 spacing=4 length=22"}) {
            SCOPED_TRACE(pulse);
            TSorData s;
            ASSERT_TRUE(BuildSynthTrace(
                std::string(pulse) + " noise=none front=none level=-25 att=0.19 bc=-81 edge=1e6 " + c.End, s));
            const double endTime = s.DistanceToTime(L);
            auto* e0 = AddKeyEvent(&s, 0, "0F9999", {0, 0, int32_t(s.DistanceToTime(0.05)), 0, 0});
            auto* eN = AddKeyEvent(&s, int32_t(endTime), "1E9999");
            e0->EN = 1;
            eN->SetACI(alpha);
            // The event's attenuation is that of the section before it.
            s.KeyEvents->GetEvent(1)->SetACI(alpha);
            EXPECT_NEAR(ComputeOrl(&s, 0, endTime), expected, 0.05);
        }
    }
}

// A start event that stores no marker places (files of revision 1.0, many of other makers): the
// return loss takes the fibre's backscatter where the receiver has recovered from the front
// reflection, as from a start event whose marker stands well past it, not the top of the
// reflection at time 0 nor its tail two pulses on.
TEST(Orl, AStartEventWithoutMarkerPlacesTakesTheFibreBehindItsReflection) {
    TSorData s;
    // A 10 ns pulse; the receiver's tail falls slowly for some 20 pulses after the launch.
    ASSERT_TRUE(BuildSynthTrace("pulse=10 spacing=0.5 points=20000 front=-35 level=-20 att=0.35 end=8,-30 "
                                "recovery=500,15",
                                s));
    TSorBlockKeyEvents1E* start = AddKeyEvent(&s, 0, "1F9999");
    AddKeyEvent(&s, int32_t(s.DistanceToTime(8)), "1E9999")->SetACI(0.35);
    const double end = s.GetEndTime();
    const double pulse = PulseTimeAt(s.FxdParams, 0);
    const double behind = FibreAfterStartTime(&s);
    EXPECT_GT(behind, 10 * pulse);
    EXPECT_LT(behind, 30 * pulse);
    const double without = ComputeOrl(&s, 0, end);
    start->ML[2] = int32_t(40 * pulse);
    EXPECT_EQ(FibreAfterStartTime(&s), 40 * pulse) << "a stored place stands";
    EXPECT_NEAR(without, ComputeOrl(&s, 0, end), 0.5);
}

namespace {

// A generated link whose key events stand where its description puts them (the start at trace
// time 0, which a launch lead places at the lead's end; every event's attenuation the fibre's;
// reflections without a loss left unlisted) and store no marker places, as in a file of
// revision 1.0.
struct TLinkWithoutMarkers {
    explicit TLinkWithoutMarkers(const std::string& text) {
        std::string error;
        EXPECT_TRUE(ParseSynthDescription(text, d, &error)) << error;
        EXPECT_TRUE(BuildSynthTrace(d, s, &error)) << error;
        start = AddKeyEvent(&s, 0, "1F9999");
        for (const TSynthEvent& e : d.Events)
            if (e.Km > d.UserOffsetKm && e.Loss != 0) AddKeyEvent(&s, Time(e.Km), "0F9999")->SetACI(d.Attenuation);
        end = AddKeyEvent(&s, Time(d.EndKm), "1E9999");
        end->SetACI(d.Attenuation);
        pulse = PulseTimeAt(s.FxdParams, s.PointToTime(0) - s.TraceTimeOffset());
        TSynthDescription alone = d;
        alone.RecoveryRate = alone.Saturation = 0;
        alone.FrontReflectance = TSynthDescription::kNone;
        alone.BuildUp = false;
        for (TSynthEvent& e : alone.Events)
            if (e.Loss != 0) e.Reflectance = TSynthDescription::kNone;
        fibre = std::make_unique<TSynthPower>(alone);
        // The end's fit before it, as the event table places it on an event without markers.
        end->ML[0] = int32_t(s.KeyEvents->GetEvent(s.KeyEvents->TNKE - 2)->EPT + 2 * pulse);
        end->ML[1] = int32_t(end->EPT - pulse);
    }
    int32_t Time(double km) const { return int32_t(s.DistanceToTime(km - d.UserOffsetKm)); }
    // The level of the fibre alone (without the launch's reflection, its tail or a held top)
    // at a trace time.
    double FibreLevel(double t) const { return 5 * std::log10(fibre->At(s.TimeToDistance(t) + d.UserOffsetKm)); }
    // The first time, a pulse after the start at least, from which the trace's level and those
    // of the next four points are the fibre's: the launch has faded.
    int32_t FadedTime() const {
        for (int32_t k = int32_t(std::ceil(s.TimeToPoint(pulse)));; ++k) {
            bool faded = true;
            for (int32_t j = k; j <= k + 4; ++j)
                faded = faded && std::fabs(s.GetLevel(j) - FibreLevel(s.PointToTime(j))) < 0.005;
            if (faded) return int32_t(std::ceil(s.PointToTime(k)));
        }
    }

    TSynthDescription d;
    TSorData s;
    std::unique_ptr<TSynthPower> fibre;
    TSorBlockKeyEvents1E *start = nullptr, *end = nullptr;
    double pulse = 0;
};

} // namespace

// Where the fibre behind a start event that stores no marker places begins, for launches of
// every kind: past the reflection's pulse, where the trace has become the fibre's backscatter
// (within the 0.1 dB the recovery allows) and not far on. From there the return loss and the
// end-to-end loss read what they read with a start event whose marker stands where the launch
// has faded. The fibre start was once taken on a top that keeps its level (as long as the pulse,
// or held by the receiver), and nowhere before the next event at pulses over which the fibre
// itself falls 0.1 dB; the end-to-end loss read the level before the start.
TEST(FibreAfterStart, BehindLaunchesOfEveryKind) {
    const struct {
        const char* what;
        const char* link;
        double withinPulses; // how far past the start the fibre may begin
    } launches[] = {
        {"a top of ten points", "pulse=100 spacing=1 length=26 front=-45 att=0.2 event=6,0.3 end=20,-20", 3},
        {"a top held for two pulses, with the receiver's undershoot",
         "pulse=100 spacing=1 length=26 front=-35 saturation=2 att=0.2 event=6,0.3 end=20,-20", 5},
        {"a pulse of 3 us", "pulse=3000 spacing=5 length=104 front=-45 att=0.2 event=24,0.3 end=80,-20", 3},
        {"a pulse of 10 us", "pulse=10000 spacing=8 length=130 front=-45 att=0.2 event=30,0.3 end=100,-20", 3},
        {"the receiver's slow tail",
         "pulse=10 spacing=0.5 length=5.2 front=-40 att=0.2 event=1.2,0.3 end=4,-20 recovery=100,15", 100},
        {"no reflection, the backscatter building up",
         "pulse=30 spacing=0.5 length=10.4 front=none buildup=1 att=0.2 event=2.4,0.3 end=8,-20", 6},
        {"a launch lead", "pulse=100 spacing=1 length=26 front=-45 att=0.2 event=1,0.3,-45 event=6,0.3 end=20,-20 uo=1",
         3},
        {"an end 16 m on, behind a reflection of no event",
         "pulse=10 spacing=0.25 length=0.05 front=-45 att=0.35 event=0.0075,0,-72 end=0.016,-20", 8},
    };
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.what);
        TLinkWithoutMarkers link(launch.link);
        TSorData& s = link.s;
        const double begins = FibreAfterStartTime(&s);
        EXPECT_GE(begins, link.pulse);
        EXPECT_LE(begins, launch.withinPulses * link.pulse);
        EXPECT_NEAR(s.GetLevelAtTime(begins, 0), link.FibreLevel(begins), 0.12);

        const double endTime = s.GetEndTime();
        const double orl = ComputeOrl(&s, 0, endTime);
        RecomputeEndEvent(&s, link.end);
        const double loss = s.KeyEvents->GetEndToEndLoss();
        link.start->ML[2] = link.FadedTime();
        link.start->ML[3] = s.KeyEvents->GetEvent(1)->EPT;
        EXPECT_NEAR(orl, ComputeOrl(&s, 0, endTime), 0.4);
        RecomputeEndEvent(&s, link.end);
        EXPECT_NEAR(loss, s.KeyEvents->GetEndToEndLoss(), 0.03);
    }
}

// The echo is summed in plain power (0 dB = 1), not on the vendor's scale: that scale tops out at
// 0 dB, and other makers' files have none.
TEST(Orl, IntegratedBackscatter) {
    auto s = TTraceBuilder().Flat(1000, -20).Build();
    EXPECT_EQ(IntegratedBackscatterLevel(s.get(), 500, 500), 0);
    EXPECT_EQ(IntegratedBackscatterLevel(s.get(), 600, 500), 0);
    const double p = DbToRatio(-20);
    // 100 whole points, then nothing past the last point's time.
    EXPECT_NEAR(IntegratedBackscatterLevel(s.get(), 100, 200), RatioToDb(100 * p / 50), 1e-9);
    // Three whole points and half of the next.
    EXPECT_NEAR(IntegratedBackscatterLevel(s.get(), 100.2, 103.5), RatioToDb(p * 3.5 / 50), 1e-9);
    // Both times on one point 10 units wide: the tail is measured from one time unit after it.
    auto wide = TTraceBuilder().Segment(100, 10).Flat(100, -20).Build();
    EXPECT_NEAR(IntegratedBackscatterLevel(wide.get(), 500.2, 507), RatioToDb(p * 6 / 50), 1e-9);
    EXPECT_EQ(IntegratedBackscatterLevel(wide.get(), 500.2, 500.7), wide->GetLevel(-1)); // nothing
    // An echo above the top of the scale is not held there: 1000 points of -1 dB.
    auto high = TTraceBuilder().Flat(1000, -1).Build();
    EXPECT_NEAR(IntegratedBackscatterLevel(high.get(), 0, 1000), RatioToDb(1000 * DbToRatio(-1) / 50), 1e-9);
    EXPECT_GT(IntegratedBackscatterLevel(high.get(), 0, 1000), 5);
    // Without a pulse width there is nothing to normalise by.
    s->FxdParams->PWU[0] = 0;
    EXPECT_EQ(IntegratedBackscatterLevel(s.get(), 100, 200), s->GetLevel(-1));
}

TEST(EventLoss, HalfDecibelStep) {
    auto s = TTraceBuilder().Segment(1000, 10).Fibre(1000, -10, 0.001).Step(500, 0.5).Build();
    AddKeyEvent(s.get(), 0, "0F9999");
    auto* e = AddKeyEvent(s.get(), 5000, "0F9999", {1000, 4500, 5500, 9000, 0});
    e->LMT = "2P";
    ComputeEventLoss(s.get(), e);
    EXPECT_NEAR(e->GetLoss(), 0.5, 0.0011);
    EXPECT_EQ(e->EL, 500);
    EXPECT_EQ(e->LMT, "LS");
    // Lead-in attenuation: the fibre's.
    EXPECT_NEAR(e->GetAttenuation(), kFibreAttenuation, 0.0015);

    // No ML3: the loss is 0 and technique and attenuation stay.
    e->ML[3] = 0;
    e->LMT = "2P";
    e->ACI = 77;
    ComputeEventLoss(s.get(), e);
    EXPECT_EQ(e->EL, 0);
    EXPECT_EQ(e->LMT, "2P");
    EXPECT_EQ(e->ACI, 77);
}

TEST(EventLoss, LeadInAttenuationNeedsASpan) {
    auto s = Fibre1000();
    auto* e = AddKeyEvent(s.get(), 5000, "0F9999", {4000, 4000, 5500, 9000, 0});
    e->ACI = 55;
    ComputeLeadInAttenuation(s.get(), e);
    EXPECT_EQ(e->ACI, 0);
    e->ML[0] = 1000;
    ComputeLeadInAttenuation(s.get(), e);
    EXPECT_NEAR(e->GetAttenuation(), kFibreAttenuation, 0.0015);
}

TEST(EventReflectance, CodeFollowsPeakAndThreshold) {
    struct Case {
        double peak;
        const char* code;
        char expected;
    } cases[] = {
        {-0.1, "0F9999", '2'},  // saturated whatever the threshold
        {-4, "0F9999", '1'},    // 16 dB: above the -40 dB threshold
        {-19.9, "0F9999", '0'}, // 0.1 dB: below it
        {-19.9, "1A9999", '1'}, // a manual reflective event keeps its class
        {-19.9, "1F9999", '0'},
    };
    for (const Case& k : cases) {
        auto s = TTraceBuilder().Flat(1000, -20).Peak(500, 3, k.peak).Build();
        auto* e = AddKeyEvent(s.get(), 498, k.code, {100, 490, 520, 900, 0});
        ComputeEventReflectance(s.get(), e);
        EXPECT_EQ(e->EC.c_str()[0], k.expected) << k.peak << " " << k.code;
        EXPECT_STREQ(e->EC.c_str() + 1, k.code + 1);
        EXPECT_EQ(e->ML[4], 500); // the peak's time
        EXPECT_EQ(e->ER, SaturateCast<int32_t>(ReflectanceBetween(s.get(), 490, 500) * 1000.0L));
    }
    // A trace that stores a reflectance threshold of 0 dB (a file of another maker that keeps
    // none) is classified with the default -60 dB: at 0 dB no reflection would count.
    auto s = TTraceBuilder().Flat(1000, -20).Peak(500, 3, -14).Build();
    auto* e = AddKeyEvent(s.get(), 498, "0F9999", {100, 490, 520, 900, 0});
    s->FxdParams->RT = 0;
    ComputeEventReflectance(s.get(), e);
    ASSERT_LT(e->GetReflectance(), -40);
    ASSERT_GT(e->GetReflectance(), -60);
    EXPECT_EQ(e->EC.c_str()[0], '1');
}

// At a spacing finer than a time unit can mark, the truncated time of a point lies most of a
// point before it: the event's time before a sharp reflection reads the rising edge, and so
// does the time of its peak. The height is taken from the line of the section before the event
// to the level of the point the peak marker marks.
TEST(EventReflectance, FineSpacingMeasuresTheWholeRise) {
    const double spacing = 1.2345; // time units between points
    auto s = TTraceBuilder().Segment(1000, spacing, 100).Flat(1000, -20).Peak(500, 400, -5).Build();
    const int32_t rise = int32_t(s->PointToTime(500)); // the truncated time of the first raised point
    ASSERT_LT(s->TimeToPoint(rise), 500);
    ASSERT_GT(s->GetLevelAtTime(rise, 1), -10); // the level at the event's time: on the edge
    auto* e = AddKeyEvent(s.get(), rise, "1F9999",
                          {int32_t(s->PointToTime(100)), rise, int32_t(s->PointToTime(950)), 0, 0});
    ComputeEventReflectance(s.get(), e);
    EXPECT_EQ(e->ML[4], rise);
    EXPECT_EQ(MarkerPoint(s.get(), e->ML[4]), 500);
    EXPECT_NEAR(e->GetReflectance(), EventReflectance(s.get(), rise, 15.0), 0.002);
    EXPECT_EQ(e->EC.c_str()[0], '1');
}

// A reflection of one pulse rises to its top at the end of the pulse and falls from it; a top
// held for longer is the top of the receiver's range, wherever the maker's scale puts it.
TEST(EventReflectance, TopHeldLongerThanThePulseIsSaturated) {
    struct Case {
        int32_t width; // points at the peak level (10 time units each; the pulse is 50 units)
        double peak;
        char expected;
    } cases[] = {
        {5, -3, '1'},   // one pulse: an unsaturated top
        {6, -3, '1'},   // one pulse and a point: still a pulse's rounding
        {12, -3, '2'},  // held for twice the pulse
        {12, -25, '2'}, // a low top of the range is a top all the same
        {1, -0.1, '2'}, // at the top of the scale
    };
    for (const Case& k : cases) {
        auto s = TTraceBuilder().Segment(1000, 10, 10).Flat(1000, -30).Peak(500, k.width, k.peak).Build();
        auto* e = AddKeyEvent(s.get(), 4990, "0F9999", {1000, 4990, 6000, 9000, 0});
        ComputeEventReflectance(s.get(), e);
        EXPECT_EQ(e->EC.c_str()[0], k.expected) << k.width << " points at " << k.peak;
        EXPECT_EQ(PeakHeldAtTop(s.get(), 500), k.expected == '2' && k.peak < -0.2) << k.width;
    }
    // A top that lasts to the end of the trace shows no fall to measure a hold by.
    auto s = TTraceBuilder().Segment(100, 10, 10).Flat(50, -30).Flat(50, -5).Build();
    EXPECT_FALSE(PeakHeldAtTop(s.get(), 50));
    // Quiet fibre keeps one stored level for long too: a level held far below the highest one
    // the trace reaches (its launch) is no top of the receiver's range.
    auto quiet = TTraceBuilder().Segment(1000, 10, 10).Flat(1000, -30).Peak(20, 3, -2).Peak(500, 12, -25).Build();
    EXPECT_FALSE(PeakHeldAtTop(quiet.get(), 500));
    quiet->FxdParams->SetReflectanceThreshold(-90);
    auto* e = AddKeyEvent(quiet.get(), 4990, "1F9999", {1000, 4990, 6000, 9000, 0});
    ComputeEventReflectance(quiet.get(), e);
    EXPECT_EQ(e->EC.c_str()[0], '1');
}

// A pulse shorter than two points leaves the reflection's top between them: each point holds its
// sample's share of the light, the highest only part of the top. The light of the points around
// the peak, over the pulse's length in points, is the whole height, whichever way the top falls
// on the points; a loss behind the reflection takes nothing from it.
TEST(EventReflectance, TopBetweenPointsFromTheirLight) {
    const double spacing = 40; // time units (8 ns) between points; the pulse is 10 ns, 1.25 points
    const double p = 50 / spacing;
    const double base = std::pow(10.0, -20.0 / 5), excess = 40 * base; // a top 8 dB above the fibre
    const double height = 5 * std::log10(1 + excess / base);
    for (const double share : {1.0, 0.6, 0.5}) {
        for (const double loss : {0.0, 0.5}) {
            TTraceBuilder b;
            b.Segment(1000, spacing, 10).Flat(1000, -20).Step(501, loss);
            b.Level(500, 5 * std::log10(base + share * excess * p));
            if (share < 1) b.Level(501, 5 * std::log10(base * std::pow(10.0, -loss / 5) + (1 - share) * excess * p));
            auto s = b.Build();
            s->FxdParams->SetReflectanceThreshold(-90);
            auto* e = AddKeyEvent(s.get(), 498 * 40, "1F9999", {100 * 40, 498 * 40, 520 * 40, 900 * 40, 0});
            ComputeEventReflectance(s.get(), e);
            EXPECT_EQ(MarkerPoint(s.get(), e->ML[4]), 500);
            EXPECT_NEAR(e->GetReflectance(),
                        ReflectanceFromHeight(height, s->GetPulseWidthAtTime(e->ML[4]), EffectiveBackscatter(s.get())),
                        0.05)
                << share << " of the light in the highest point, loss " << loss;
            EXPECT_EQ(e->EC.c_str()[0], '1') << share;
        }
    }
}

// A gain lifts the backscatter behind the event: what the trace gains is no reflection, and a
// reflection on a gain stands above the backscatter after it.
TEST(EventReflectance, GainIsNoReflection) {
    struct Case {
        double top; // level of the event's top; none: a clean step
        char expected;
    } cases[] = {{-19.5, '0'}, {-15, '1'}};
    for (const Case& k : cases) {
        auto s = TTraceBuilder().Flat(500, -20).Flat(500, -19.5).Peak(500, 3, k.top).Build();
        s->FxdParams->SetReflectanceThreshold(-90);
        auto* e = AddKeyEvent(s.get(), 498, "1F9999", {100, 498, 520, 900, 0});
        e->SetEL(-0.5);
        ComputeEventReflectance(s.get(), e);
        EXPECT_EQ(e->EC.c_str()[0], k.expected) << k.top;
        const double height = k.top - -19.5;
        EXPECT_NEAR(e->GetReflectance(), EventReflectance(s.get(), 500, height), 0.002) << k.top;
    }
}

TEST(TraceWideChanges, BackscatterCoefficientShiftsReflectances) {
    auto s = Fibre1000();
    auto* a = AddKeyEvent(s.get(), 0, "0F9999");
    auto* b = AddKeyEvent(s.get(), 500, "1F9999");
    a->ER = 0;
    b->ER = -50000;
    SetBackscatterCoefficient(s.get(), -75.0);
    EXPECT_EQ(a->ER, 0);
    EXPECT_EQ(b->ER, -45000);
    EXPECT_EQ(s->FxdParams->BC, 750);
}

// A backscatter coefficient that no fibre has (other makers' files store such values) gave
// reflectances above 0 dB and return losses near 0 dB; the values are computed with the typical
// coefficient of the trace's wavelength instead, the stored one stays, and the reflectance
// threshold the trace stores moves with the reflectances it belongs to.
TEST(TraceWideChanges, BackscatterNoFibreHasFallsBackToTheTypicalOne) {
    struct Case {
        double stored;
        int wavelength;
        double used;
    } cases[] = {
        {-80.0, 1310, -80.0}, {-60.0, 1310, -79.4},
        {-95.0, 1550, -81.7}, {-64.0, 850, -64.0},
        {-63.9, 850, -68.0},  {-60.0, 1300, -76.0},
        {-60.0, 1625, -82.7}, {-60.0, 1490, -81.7 + 40 * std::log10(1550.0 / 1490)},
    };
    for (const Case& k : cases) EXPECT_NEAR(EffectiveBackscatter(k.stored, k.wavelength), k.used, 1e-9) << k.stored;

    auto make = [](double bc) {
        auto s = TTraceBuilder().Segment(1000, 10, 100).Flat(1000, -30).Peak(500, 3, -25).Build();
        s->GenParams->NW = 1310;
        s->FxdParams->SetBC(bc);
        s->FxdParams->SetReflectanceThreshold(bc == -60 ? -40.0 : -59.4);
        AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 4900, 0});
        AddKeyEvent(s.get(), 4990, "0F9999", {200, 4990, 6000, 9000, 0});
        return s;
    };
    auto good = make(-79.4), odd = make(-60);
    for (auto* s : {good.get(), odd.get()}) ComputeEventReflectance(s, s->KeyEvents->GetEvent(1));
    const TSorBlockKeyEvents1E* g = good->KeyEvents->GetEvent(1);
    const TSorBlockKeyEvents1E* o = odd->KeyEvents->GetEvent(1);
    EXPECT_EQ(o->ER, g->ER);
    EXPECT_LT(o->GetReflectance(), -40); // below the stored threshold's number, above its meaning
    EXPECT_EQ(o->EC.c_str()[0], '1');
    EXPECT_EQ(g->EC.c_str()[0], '1');
    EXPECT_EQ(odd->FxdParams->BC, 600);
    EXPECT_NEAR(ComputeOrl(odd.get(), 0, 9000), ComputeOrl(good.get(), 0, 9000), 1e-9);

    // A new coefficient moves the reflectances by the change of the coefficients they are
    // computed with: none from one that no fibre has to the typical one.
    const int32_t before = o->ER;
    SetBackscatterCoefficient(odd.get(), -79.4);
    EXPECT_EQ(odd->KeyEvents->GetEvent(1)->ER, before);
    SetBackscatterCoefficient(odd.get(), -78.4);
    EXPECT_NEAR(odd->KeyEvents->GetEvent(1)->GetReflectance(), before * 0.001 + 1.0, 0.0015);
}

TEST(TraceWideChanges, GroupIndexScalesAttenuation) {
    auto s = TTraceBuilder().GroupIndex(1.4682).Fibre(1000, -10, 0.001).Build();
    auto* a = AddKeyEvent(s.get(), 0, "0F9999");
    auto* b = AddKeyEvent(s.get(), 500, "0F9999");
    a->ACI = 10000;
    b->ACI = -200;
    SetGroupIndex(s.get(), 1.47);
    EXPECT_EQ(a->ACI, int16_t(10000 / 1.4682 * 1.47));
    EXPECT_EQ(a->ACI, 10012);
    EXPECT_EQ(b->ACI, -200);
    EXPECT_EQ(s->FxdParams->GI, 147000);
    EXPECT_EQ(b->EPT, 500); // times stay

    // From a group index of 0 the coefficients cannot be rescaled and stay.
    s->FxdParams->GI = 0;
    SetGroupIndex(s.get(), 1.5);
    EXPECT_EQ(a->ACI, 10012);
    EXPECT_EQ(s->FxdParams->GI, 150000);
}

TEST(EndToEndLoss, FibreLossBetweenTheEnds) {
    auto s = Fibre1000();
    AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 500, 0});
    EXPECT_EQ(s->KeyEvents->EEL, 0);
    s->KeyEvents->EEL = 1234;
    ComputeEndToEndLoss(s.get()); // one event: unchanged
    EXPECT_EQ(s->KeyEvents->EEL, 1234);
    auto* end = AddKeyEvent(s.get(), 9000, "0E9999", {5000, 8800, 10000, 10000, 0});
    end->SetACI(kFibreAttenuation);
    ComputeEndToEndLoss(s.get());
    // 0.001 dB per point over 900 points.
    EXPECT_NEAR(s->KeyEvents->GetEndToEndLoss(), 0.9, 0.0015);
}

// The loss is read down to the end event wherever it is listed (other makers list events behind
// it), and down to the last event of a list without one; the return loss counts the echo up to
// the same event. It was read at the last event whatever its code.
TEST(EndToEndLoss, ReadAtTheEndEventOrTheLastEventWithoutOne) {
    const struct {
        const char* at5000;
        const char* at9000;
        double loss; // 0.001 dB per point
    } lists[] = {
        {"0F9999", "0E9999", 0.9},
        {"0E9999", "0F9999", 0.5},
        {"0F9999", "0F9999", 0.9},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(std::string(list.at5000) + " " + list.at9000);
        auto s = Fibre1000();
        AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 500, 0});
        AddKeyEvent(s.get(), 5000, list.at5000)->SetACI(kFibreAttenuation);
        AddKeyEvent(s.get(), 9000, list.at9000)->SetACI(kFibreAttenuation);
        const int32_t end = list.loss < 0.9 ? 5000 : 9000;
        ComputeEndToEndLoss(s.get());
        EXPECT_NEAR(s->KeyEvents->GetEndToEndLoss(), list.loss, 0.0015);
        const double orl = ComputeOrl(s.get(), 0, end);
        // Nothing listed behind the end event counts.
        while (s->KeyEvents->Events->GetItem(s->KeyEvents->TNKE - 1)->EPT > end) {
            s->KeyEvents->Events->Delete(s->KeyEvents->TNKE - 1);
            --s->KeyEvents->TNKE;
        }
        EXPECT_EQ(ComputeOrl(s.get(), 0, end), orl);
    }
}

// With a launch lead the trace times count from its end: the same fibre and events give the
// same end-to-end loss (it once took its start level from within the lead).
TEST(EndToEndLoss, SameWithALaunchLead) {
    double eel[2] = {0, 0};
    for (int lead = 0; lead < 2; ++lead) {
        auto s = Fibre1000();
        const int32_t uo = lead ? 3000 : 0;
        s->GenParams->UO = uo;
        AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 3200 - uo, 5000 - uo, 0});
        auto* end = AddKeyEvent(s.get(), 9000 - uo, "0E9999", {5000 - uo, 8800 - uo, 10000 - uo, 10000 - uo, 0});
        end->SetACI(kFibreAttenuation);
        s->KeyEvents->ELMP1 = -uo;
        ComputeEndToEndLoss(s.get());
        eel[lead] = s->KeyEvents->GetEndToEndLoss();
    }
    EXPECT_NEAR(eel[0], 0.9, 0.0015);
    EXPECT_EQ(eel[1], eel[0]);
}

TEST(EndEvent, RecomputeSetsEndValues) {
    auto s = Fibre1000();
    AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 500, 0});
    auto* end = AddKeyEvent(s.get(), 9000, "0E9999", {5000, 8800, 0, 0, 77});
    RecomputeEvent(s.get(), end, 1);
    EXPECT_EQ(end->ML[2], 10000);
    EXPECT_EQ(end->ML[3], 10000);
    EXPECT_EQ(s->KeyEvents->ELMP2, 9000);
    EXPECT_EQ(s->KeyEvents->RLMP2, 9000);
    EXPECT_EQ(end->LMT, "LS");
    // The loss is the step from the fitted fibre at the event down to the trace's floor; here
    // more than the field holds, so no value (it was stored as 32.767 dB once).
    double slope = 0, c = 0;
    LeastSquaresLine(s.get(), 5000, 8800, &slope, &c);
    ASSERT_GT(9000 * slope + c - s->GetMinLevel(), 32.767);
    EXPECT_EQ(end->EL, 0);
    EXPECT_NEAR(s->KeyEvents->GetEndToEndLoss(), 0.9, 0.0015);
}

TEST(RecomputeEvent, RefineMovesTheEventToTheRiseStart) {
    auto s = TTraceBuilder().Flat(1000, -20).Peak(500, 5, -2).Step(505, 0.05).Build();
    auto* e = AddKeyEvent(s.get(), 480, "1F9999", {100, 480, 530, 900, 0});
    EXPECT_EQ(FindRiseStart(s.get(), 480, 502), 498);
    EXPECT_EQ(RecomputeEvent(s.get(), e, 1), 0);
    EXPECT_EQ(e->EPT, 498);
    EXPECT_EQ(e->ML[4], 500);
    EXPECT_EQ(e->ML[2], int32_t(1.5 * 50 + 500 + 3 * 1.0));
    EXPECT_EQ(e->EC.c_str()[0], '1');

    // Without refinement the position stays.
    auto* f = AddKeyEvent(s.get(), 480, "1F9999", {100, 480, 530, 900, 0});
    RecomputeEvent(s.get(), f, 0);
    EXPECT_EQ(f->EPT, 480);
    EXPECT_EQ(f->ML[2], 530);
}

TEST(SectionLoss, TwoPointAndLeastSquares) {
    auto s = Fibre1000();
    auto* a = AddSection(s.get(), 1000, 3000, "2P");
    EXPECT_EQ(ComputeSectionLoss(s.get(), a), 0);
    EXPECT_EQ(a->EL, SaturateCast<int16_t>((s->GetLevelAtTime(1000, 1) - s->GetLevelAtTime(3000, 1)) * 1000.0L));
    EXPECT_NEAR(a->GetLoss(), 0.2, 0.0015);
    auto* b = AddSection(s.get(), 1000, 3000, "LS");
    ComputeSectionLoss(s.get(), b);
    EXPECT_NEAR(b->GetLoss(), 0.2, 0.0015);
}

TEST(PointClock, GivesTheTraceTimesOfEveryPoint) {
    auto s = TTraceBuilder().Segment(7, 1.5).Segment(0, 3).Segment(5, 2.25).Segment(4, 0.1).Flat(16, -20).Build();
    s->FxdParams->AO = 17;
    // Trace times: the file time minus the user offset (it was plus once).
    s->GenParams->UO = -250;
    TPointClock clock(s->FxdParams, s->TraceTimeOffset());
    for (int32_t i = -2; i < 20; ++i) EXPECT_EQ(clock.At(i), s->PointToTime(i)) << i;
    TPointClock back(s->FxdParams, s->TraceTimeOffset());
    for (int32_t i = 19; i >= -2; --i) EXPECT_EQ(back.At(i), s->PointToTime(i)) << i;
}

TEST(NullInputs, ChangeNothing) {
    EXPECT_EQ(AverageLevel(nullptr, 0, 5, 0), 0);
    EXPECT_EQ(ComputeOrl(nullptr, 0, 5), 0);
    double slope = 5, c = 5;
    LeastSquaresLine(nullptr, 0, 1, &slope, &c);
    EXPECT_EQ(slope, 0);
    auto s = Fibre1000();
    EXPECT_EQ(RecomputeEvent(s.get(), nullptr, 1), 0);
    EXPECT_EQ(ComputeSectionLoss(s.get(), nullptr), 0);
    UpdateOrl(nullptr);
    ComputeEndToEndLoss(nullptr);
}
