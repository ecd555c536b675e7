// The marker read-out of each regime on a trace whose values are known: a fibre falling 0.002 dB
// per point (about 0.2 dB/km) from -5 dB, with a reflection 10 points wide at point 1000.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/EventRows.h"
#include "analysis/math/SorFilter.h"
#include "analysis/TraceBuilder.h"
#include "app/ChildCommands.h"
#include "app/MarkerReadout.h"
#include "app/sd_ChildCore.h"
#include "model/LenUnit.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

// The seven texts, for the messages of failed comparisons.
void PrintTo(const TMarkerReadout& r, std::ostream* os) {
    *os << "{" << r.L1 << " | " << r.L2 << " | " << r.DL << " | " << r.DB << " | " << r.DBL << " | " << r.ORL << " | "
        << r.Refl << "}";
}

namespace {

constexpr double kDropPerPoint = 0.002;
constexpr int32_t kPeak = 1000;
constexpr double kPeakLevel = -1.0;

class MarkerReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        s = TTraceBuilder()
                .Segment(2000, 500.0)
                .GroupIndex(1.5)
                .Fibre(2000, -5.0, kDropPerPoint)
                .Peak(kPeak, 10, kPeakLevel)
                .Build();
        kmPerPoint = s->PointToDistance(1) - s->PointToDistance(0);
        // A start and an end event, so that the section has a return loss.
        AddKeyEvent(s.get(), 0, "0F9999", {0, 0, int32_t(s->PointToTime(20)), 0, 0});
        AddKeyEvent(s.get(), int32_t(s->PointToTime(1900)), "0E9999");
    }

    // Markers 0 to 4 at these points.
    TMarkerReadoutInput Input(TRefRegime regime, std::initializer_list<int32_t> points) {
        TMarkerReadoutInput in;
        in.Trace = s.get();
        in.Unit = &unit;
        in.Regime = regime;
        int i = 0;
        for (int32_t p : points) in.Positions[i++] = Position(p);
        return in;
    }
    // The position of a point; a point past the last one lies as far beyond the data.
    int32_t Position(int32_t point) const {
        const int32_t last = s->DataPts->TNDP - 1;
        if (point > last) return Position(last) + TruncToInt32((point - last) * kmPerPoint * kPositionsPerKm);
        return TruncToInt32(s->PointToDistance(point) * kPositionsPerKm);
    }
    // The fibre's level at a point (off the reflection).
    static double Fibre(double point) { return -5.0 - kDropPerPoint * point; }
    double Time(const TMarkerReadoutInput& in, int marker) const {
        return s->DistanceToTime(in.Positions[marker] * kKmPerPosition);
    }
    static double Value(const std::string& text) {
        EXPECT_FALSE(text.empty());
        return text.empty() ? 0.0 : std::stod(text);
    }

    std::unique_ptr<TSorData> s;
    TLenUnit unit;
    double kmPerPoint = 0;
};

} // namespace

TEST_F(MarkerReadoutTest, LengthRegime) {
    TMarkerReadout out;
    ComputeMarkerReadout(Input(rgLength, {0, 100, 0, 600, 0}), out);
    EXPECT_NEAR(Value(out.L1), 100 * kmPerPoint, 1e-4);
    EXPECT_NEAR(Value(out.L2), 600 * kmPerPoint, 1e-4);
    EXPECT_NEAR(Value(out.DL), 500 * kmPerPoint, 1e-4);
    EXPECT_NEAR(Value(out.DB), Fibre(100) - Fibre(600), 0.0011);    // 1.000 dB, truncated as stored
    EXPECT_NEAR(Value(out.DBL), kDropPerPoint / kmPerPoint, 0.002); // dB per km
    EXPECT_FALSE(out.ORL.empty());
    EXPECT_EQ(out.Refl, ""); // the section has no peak: its highest point is its start
}

// A marker on a launch lead, before the trace's zero: its place keeps its sign, and L1 and dL
// add up to L2.
TEST_F(MarkerReadoutTest, MarkerBeforeZeroKeepsItsSign) {
    TMarkerReadoutInput in = Input(rgLength, {0, 0, 0, 600, 0});
    in.Positions[1] = -5032;
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.L1, "-0.5032");
    EXPECT_NEAR(Value(out.L1) + Value(out.DL), Value(out.L2), 2e-4);
}

TEST_F(MarkerReadoutTest, PerKilometreValueFollowsKilometresInAnyUnit) {
    unit.SetType(luM);
    TMarkerReadout out;
    ComputeMarkerReadout(Input(rgLength, {0, 100, 0, 600, 0}), out);
    EXPECT_NEAR(Value(out.DL), 500 * kmPerPoint * 1000, 1.0); // metres, no decimals
    EXPECT_EQ(out.DL.find('.'), std::string::npos);
    EXPECT_NEAR(Value(out.DBL), kDropPerPoint / kmPerPoint, 0.002);
}

TEST_F(MarkerReadoutTest, ApproximationRegimeReadsTheLeastSquaresLine) {
    TMarkerReadout out;
    ComputeMarkerReadout(Input(rgApprox, {0, 200, 0, 700, 0}), out);
    EXPECT_NEAR(Value(out.DB), 500 * kDropPerPoint, 0.0011);
    EXPECT_NEAR(Value(out.DBL), kDropPerPoint / kmPerPoint, 0.002);
}

TEST_F(MarkerReadoutTest, DampingRegimeGivesTheStepBetweenTheLinesAtMarkerTwo) {
    TMarkerReadoutInput in = Input(rgDamping, {100, 200, 300, 400, 500});
    in.LineA = {0.0, -5.0};
    in.LineB = {0.0, -5.5};
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.DB, "0.500");
    EXPECT_NEAR(Value(out.DBL), 300 * kmPerPoint, 1e-4); // the distance of marker 2
    EXPECT_EQ(out.ORL, "");
    EXPECT_EQ(out.Refl, "");
    // Sloped lines: the step is taken at marker 2's time.
    in.LineA = {-1e-5, -4.0};
    in.LineB = {-2e-5, -4.0};
    ComputeMarkerReadout(in, out);
    EXPECT_NEAR(Value(out.DB), Time(in, 2) * 1e-5, 0.001);
}

TEST_F(MarkerReadoutTest, DeadZoneRegimeGivesTheHeightAboveTheLineAtMarkerZero) {
    TMarkerReadoutInput in = Input(rgDeadZone, {150, 400, 0, 900, 0});
    in.DeadZoneLine = {0.0, Fibre(150) - 0.3};
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    EXPECT_NEAR(Value(out.DB), 0.3, 0.001);
    EXPECT_NEAR(Value(out.DBL), 150 * kmPerPoint, 1e-4);
    EXPECT_EQ(out.ORL, "");
    EXPECT_EQ(out.Refl, "");
    // Marker 0 where the user never put it reads nothing.
    in.MarkerZeroPlaced = false;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.DB, "");
    EXPECT_EQ(out.DBL, "");
    EXPECT_FALSE(out.DL.empty());
}

TEST_F(MarkerReadoutTest, ReflectionRegime) {
    TMarkerReadoutInput in = Input(rgReflection, {0, 990, 0, kPeak + 5, 0});
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    const double h = kPeakLevel - Fibre(990);
    EXPECT_NEAR(Value(out.DB), EventReflectance(s.get(), Time(in, 3), h), 0.01);
    EXPECT_EQ(out.DBL, out.L1);

    // Marker 3 no higher than marker 1: no reflectance; the second value still shows L1.
    in = Input(rgReflection, {0, 990, 0, 1500, 0});
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.DB, "");
    EXPECT_EQ(out.DBL, out.L1);
    EXPECT_FALSE(out.DBL.empty());
}

TEST_F(MarkerReadoutTest, OrlRegimeAndRegimesWithoutValues) {
    TMarkerReadout out;
    ComputeMarkerReadout(Input(rgORL, {0, 100, 0, 600, 0}), out);
    EXPECT_NEAR(Value(out.DB), Fibre(100) - Fibre(600), 0.0011);
    EXPECT_EQ(out.DBL, out.ORL);
    EXPECT_NEAR(
        Value(out.ORL),
        ComputeOrl(s.get(), Time(Input(rgORL, {0, 100, 0, 600, 0}), 1), Time(Input(rgORL, {0, 100, 0, 600, 0}), 3)),
        0.001);
    for (TRefRegime r : {rgNone, rgLandmark, rgElLog}) {
        ComputeMarkerReadout(Input(r, {0, 100, 0, 600, 0}), out);
        EXPECT_EQ(out.DB, "");
        EXPECT_EQ(out.DBL, "");
        EXPECT_FALSE(out.ORL.empty()); // the section values stay
    }
    // A trace without key events has no return loss: blank, not 0.000.
    s->KeyEvents->Events->Clear();
    s->KeyEvents->TNKE = 0;
    ComputeMarkerReadout(Input(rgORL, {0, 100, 0, 600, 0}), out);
    EXPECT_EQ(out.ORL, "");
    EXPECT_EQ(out.DBL, "");
}

TEST_F(MarkerReadoutTest, SectionReflectanceOfItsHighestPeak) {
    TMarkerReadoutInput in = Input(rgLength, {0, 900, 0, 1100, 0});
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    // The rise starts on the fibre just before the peak.
    EXPECT_NEAR(Value(out.Refl), EventReflectance(s.get(), Time(in, 3), kPeakLevel - Fibre(kPeak - 1)), 0.02);
}

// The read-out shows values as the event table does: a reflectance of 0 dB or more (none a fibre
// gives) is left blank, and the return loss over a saturated reflection is a bound.
TEST_F(MarkerReadoutTest, ReadOutsKeepTheTablesRules) {
    const struct {
        double peak; // dB, over a fibre at -40 dB
        const char* code;
        bool reflectance, bound;
    } cases[] = {{0.0, "1F9999", false, false}, {-20.0, "2F9999", true, true}, {-20.0, "1F9999", true, false}};
    for (const auto& c : cases) {
        s = TTraceBuilder()
                .Segment(2000, 500.0)
                .GroupIndex(1.5)
                .Fibre(2000, -40.0, kDropPerPoint)
                .Peak(kPeak, 10, c.peak)
                .Build();
        AddKeyEvent(s.get(), 0, "0F9999", {0, 0, int32_t(s->PointToTime(20)), 0, 0});
        AddKeyEvent(s.get(), int32_t(s->PointToTime(kPeak)), c.code);
        AddKeyEvent(s.get(), int32_t(s->PointToTime(1900)), "0E9999");
        TMarkerReadout out;
        ComputeMarkerReadout(Input(rgLength, {0, 100, 0, 1500, 0}), out);
        EXPECT_EQ(!out.Refl.empty(), c.reflectance) << c.peak << " " << out.Refl;
        if (c.bound) {
            ASSERT_FALSE(out.ORL.empty());
            EXPECT_EQ(out.ORL[0], '<') << out.ORL;
        } else if (!out.ORL.empty()) {
            EXPECT_NE(out.ORL[0], '<') << out.ORL;
        }
        ComputeMarkerReadout(Input(rgReflection, {0, 990, 0, kPeak + 5, 0}), out);
        EXPECT_EQ(!out.DB.empty(), c.reflectance) << c.peak << " " << out.DB;
    }
}

TEST_F(MarkerReadoutTest, OnlyMarkersOneAndThreeChangeTheirDistances) {
    TMarkerReadout out;
    out.L1 = "kept 1";
    out.L2 = "kept 3";
    for (int marker : {0, 2, 4}) {
        TMarkerReadoutInput in = Input(rgLength, {50, 100, 0, 600, 0});
        in.MovedMarker = marker;
        in.MovedPosition = 1;
        ComputeMarkerReadout(in, out);
        EXPECT_EQ(out.L1, "kept 1");
        EXPECT_EQ(out.L2, "kept 3");
        EXPECT_NEAR(Value(out.DL), 500 * kmPerPoint, 1e-4); // everything else is recomputed
    }
    TMarkerReadoutInput in = Input(rgLength, {0, 100, 0, 600, 0});
    in.MovedMarker = 1;
    in.MovedPosition = 12345;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.L1, "1.2345");
    EXPECT_EQ(out.L2, "kept 3");
    in.MovedMarker = 3;
    in.MovedPosition = 54321;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.L2, "5.4321");
}

TEST_F(MarkerReadoutTest, MarkersAtOnePosition) {
    for (TRefRegime r : {rgLength, rgApprox}) {
        TMarkerReadout out;
        ComputeMarkerReadout(Input(r, {0, 300, 0, 300, 0}), out);
        EXPECT_EQ(out.DL, "0.0000");
        EXPECT_EQ(out.DB, "0.000");
        EXPECT_EQ(out.DBL, ""); // no per-kilometre value over no distance
    }
}

TEST_F(MarkerReadoutTest, TraceWithoutDataPointsEmptiesEverything) {
    TMarkerReadout out;
    ComputeMarkerReadout(Input(rgLength, {0, 100, 0, 600, 0}), out);
    ASSERT_FALSE(out.DL.empty());
    TSorData empty;
    TMarkerReadoutInput in = Input(rgLength, {0, 100, 0, 600, 0});
    in.Trace = &empty;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out, TMarkerReadout());
}

// Values computed from a point that holds no level (the maker's no-level word 65535, or a point
// outside the data) and a reflectance where nothing rises above the backscatter mean nothing:
// they stay empty, as for a trace without points; everything else is shown.
TEST_F(MarkerReadoutTest, ValuesWithoutALevelOrAReflectionAreEmpty) {
    // Point 0 holds the no-level word, as some makers write a dummy first point.
    s->DataPts->Sets->GetItem(0)->DSF[0] = TSorBlockDataPoints::kNoLevelWord;
    const int32_t beyond = 2000 + 50; // past the last point
    struct Case {
        const char* what;
        TRefRegime regime;
        std::initializer_list<int32_t> points; // markers 0 .. 4
        bool db, dbl, refl;                    // which texts are shown
    } cases[] = {
        {"length from the no-level point", rgLength, {0, 0, 0, 600, 0}, false, false, false},
        {"length to beyond the data", rgLength, {0, 100, 0, beyond, 0}, false, false, true},
        {"length on the fibre", rgLength, {0, 100, 0, 600, 0}, true, true, false},
        {"ORL regime from the no-level point", rgORL, {0, 0, 0, 600, 0}, false, true, false},
        {"approximation over the no-level point", rgApprox, {0, 0, 0, 600, 0}, false, false, false},
        {"approximation on the fibre", rgApprox, {0, 2, 0, 600, 0}, true, true, false},
        {"damping line A over the no-level point", rgDamping, {0, 20, 300, 400, 500}, false, true, false},
        {"damping line B beyond the data", rgDamping, {100, 200, 300, 400, beyond}, false, true, false},
        {"damping on the fibre", rgDamping, {100, 200, 300, 400, 500}, true, true, false},
        // The section's rise starts at the no-level point: its reflectance would be made of it.
        {"reflection from the no-level point", rgReflection, {0, 0, 0, kPeak + 5, 0}, false, true, false},
        {"reflection on the fibre", rgReflection, {0, 990, 0, kPeak + 5, 0}, true, true, true},
        {"dead zone at the no-level point", rgDeadZone, {0, 400, 0, 900, 0}, false, true, false},
        {"dead zone line over the no-level point", rgDeadZone, {5, 0, 0, 900, 0}, false, true, false},
        {"dead zone on the fibre", rgDeadZone, {150, 400, 0, 900, 0}, true, true, false},
        {"section rising from the no-level point", rgLength, {0, 0, 0, 500, 0}, false, false, false},
        {"section with its reflection", rgLength, {0, 900, 0, 1100, 0}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMarkerReadoutInput in = Input(c.regime, c.points);
        in.LineA = {-kDropPerPoint / 500.0, -5.0};
        in.LineB = {-kDropPerPoint / 500.0, -5.5};
        in.DeadZoneLine = {0.0, -6.0};
        TMarkerReadout out;
        ComputeMarkerReadout(in, out);
        EXPECT_EQ(!out.DB.empty(), c.db) << out.DB;
        EXPECT_EQ(!out.DBL.empty(), c.dbl) << out.DBL;
        EXPECT_EQ(!out.Refl.empty(), c.refl) << out.Refl;
        // The distances are always there.
        EXPECT_FALSE(out.L1.empty());
        EXPECT_FALSE(out.DL.empty());
    }
}

// On a fibre that only falls, the section's highest point is where it starts: whatever tiny
// height the interpolation between points gives it, no reflection stands above the
// backscatter, so no reflectance is shown.
TEST_F(MarkerReadoutTest, NoReflectanceOnPlainFibreWhereverTheMarkersStand) {
    // Points that do not fall on whole time units, as in most files: the time of the highest
    // point is cut to a whole unit and reads a hair above that point.
    s = TTraceBuilder().Segment(2000, 333.37).GroupIndex(1.4682).Fibre(2000, -5.0, kDropPerPoint).Build();
    kmPerPoint = s->PointToDistance(1) - s->PointToDistance(0);
    for (int32_t first : {150, 151, 420, 777}) {
        SCOPED_TRACE(first);
        TMarkerReadout out;
        ComputeMarkerReadout(Input(rgLength, {0, first, 0, first + 700, 0}), out);
        EXPECT_EQ(out.Refl, "");
        EXPECT_FALSE(out.DB.empty());
    }
}

// The sample traces of other makers: plain fibre between two markers on demo_ab, and the dummy
// first point (no level) of the example3 trace under marker 1.
TEST(MarkerReadoutSamples, PlainFibreAndADummyFirstPoint) {
    VANTREL_REQUIRE_SAMPLES();
    TLenUnit unit;
    auto read = [](const char* name, TSorData& s) {
        TSorFile f((SampleTraceDir() + "/" + name).c_str(), "rb");
        s.Read(&f);
        return f.status == sfOk;
    };
    TSorData demo;
    ASSERT_TRUE(read("demo_ab.sor", demo));
    TMarkerReadoutInput in;
    in.Trace = &demo;
    in.Unit = &unit;
    in.Positions[1] = 153253;
    in.Positions[3] = 299975;
    TMarkerReadout out;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.DB, "5.139");
    EXPECT_EQ(out.DBL, "0.350");
    EXPECT_EQ(out.Refl, "");

    TSorData example3;
    ASSERT_TRUE(read("example3-anritsu-accessmastermt9085.sor", example3));
    ASSERT_FALSE(example3.DataPts->HoldsLevels(0, 0));
    in.Trace = &example3;
    in.Positions[1] = 0;
    in.Positions[3] = 10000;
    ComputeMarkerReadout(in, out);
    EXPECT_EQ(out.DB, "");
    EXPECT_EQ(out.DBL, "");
    EXPECT_EQ(out.Refl, "");
    EXPECT_EQ(out.L1, "0.0000");
}

namespace {

// A measured fibre with a splice, a reflective connector and a reflective end, its key events
// placed where the fibre has them.
std::unique_ptr<TSorData> MeasuredFibre() {
    auto s = std::make_unique<TSorData>();
    std::string error;
    EXPECT_TRUE(BuildSynthTrace("points=24000 level=-10 att=0.33 event=3,0.4 event=6.5,0.3,-40 end=10,-20 "
                                "dbnoise=0.01,0.03",
                                *s, &error))
        << error;
    auto at = [&](double km) { return int32_t(s->DistanceToTime(km)); };
    AddKeyEvent(s.get(), 0, "1F9999");
    AddKeyEvent(s.get(), at(3), "0F9999");
    AddKeyEvent(s.get(), at(6.5), "1F9999");
    AddKeyEvent(s.get(), at(10), "1E9999");
    return s;
}

// Markers 0 .. 4 at these distances (km).
TMarkerReadoutInput KmInput(TSorData& s, TLenUnit& unit, TRefRegime regime, std::array<double, 5> km) {
    TMarkerReadoutInput in;
    in.Trace = &s;
    in.Unit = &unit;
    in.Regime = regime;
    for (size_t i = 0; i < km.size(); ++i) in.Positions[i] = int32_t(km[i] * kPositionsPerKm);
    return in;
}

} // namespace

// Smoothing is a display aid: a trace shown smoothed reads, in every regime, what its measured
// points give, and stays smoothed.
TEST(MarkerReadoutMeasured, ASmoothedTraceReadsItsMeasuredPoints) {
    auto s = MeasuredFibre();
    TLenUnit unit;
    const struct {
        TRefRegime regime;
        std::array<double, 5> km;
    } cases[] = {
        {rgLength, {0, 0.05, 0, 9.995, 0}}, // the link's ends: its return loss
        {rgApprox, {0, 1.0, 0, 2.9, 0}},         {rgORL, {0, 0.05, 0, 9.995, 0}},
        {rgReflection, {0, 6.45, 0, 6.5005, 0}}, {rgDamping, {1.0, 2.9, 3.0, 3.2, 5.0}},
        {rgDeadZone, {6.49, 6.6, 0, 7.5, 0}},
    };
    std::vector<TMarkerReadout> measured;
    for (const auto& c : cases) {
        TMarkerReadoutInput in = KmInput(*s, unit, c.regime, c.km);
        in.LineA = {-1e-6, -10.5};
        in.LineB = {-1e-6, -11.0};
        in.DeadZoneLine = {-1e-6, -11.2};
        measured.emplace_back();
        ComputeMarkerReadout(in, measured.back());
    }
    TSorFilter(s.get()).Apply(5);
    ASSERT_TRUE(s->RawDataPts);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(int(cases[i].regime));
        TMarkerReadoutInput in = KmInput(*s, unit, cases[i].regime, cases[i].km);
        in.LineA = {-1e-6, -10.5};
        in.LineB = {-1e-6, -11.0};
        in.DeadZoneLine = {-1e-6, -11.2};
        TMarkerReadout out;
        ComputeMarkerReadout(in, out);
        EXPECT_EQ(out, measured[i]);
    }
    // Still shown smoothed.
    EXPECT_TRUE(s->RawDataPts);
    EXPECT_TRUE(s->QZVParams->IsFiltered());
}

// The loss between markers 1 and 3 and its loss per km read what the section table shows for a
// section inserted at the same markers, wherever they stand, with the trace shown as measured
// or smoothed.
TEST(MarkerReadoutMeasured, TheLossBetweenTheMarkersReadsAsTheSectionTable) {
    auto s = MeasuredFibre();
    TLenUnit unit;
    auto check = [&](TRefRegime regime, double from, double to) {
        SCOPED_TRACE(std::to_string(int(regime)) + ": " + std::to_string(from) + " .. " + std::to_string(to));
        TMarkerReadoutInput in = KmInput(*s, unit, regime, {0, from, 0, to, 0});
        TMarkerReadout out;
        ComputeMarkerReadout(in, out);
        ASSERT_EQ(InsertEventAtMarkers(s.get(), regime, in.Positions), 0);
        int index = 0;
        while (s->QZVEvents->Events->GetItem(index)->ML[0] != MarkerTime(*s, in.Positions[1])) ++index;
        const TSectionRowTexts row = SectionRowTexts(*s, unit, index);
        EXPECT_EQ(out.DB, row.Loss);
        EXPECT_EQ(out.DBL, row.Attenuation.substr(row.Attenuation[0] == '*' ? 1 : 0));
        DeleteEvent(s.get(), index, 0);
    };
    for (bool smoothed : {false, true}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "as measured");
        if (smoothed) TSorFilter(s.get()).Apply(5);
        for (TRefRegime regime : {rgLength, rgApprox})
            for (int k = 0; k < 40; ++k) check(regime, 0.1 + 0.0731 * k, 0.45 + 0.1904 * k);
    }
}
