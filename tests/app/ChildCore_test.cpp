// The trace window's arithmetic without widgets: status bar texts, view-area lines, event marks,
// the search of an event's mark and the zoom limits.
#include <gtest/gtest.h>

#include <string>

#include "analysis/TraceBuilder.h"
#include "app/base/StringResource.h"
#include "app/sd_ChildCore.h"
#include "model/LenUnit.h"
#include "support/SorFixtures.h"

namespace {

// The fixture trace: 3000 points 1 ns apart at n 1.468, pulse 1000 ns, 3000 averages in 30 s,
// acquisition range of 30000 time units, 1550 nm single-mode.
std::unique_ptr<TSorData> FixtureTrace() {
    auto t = std::make_unique<TSorData>();
    sorfix::MakeTrace(*t, 3000, false);
    return t;
}

} // namespace

TEST(ChildStatusBar, PanelsOfATrace) {
    auto t = FixtureTrace();
    TLenUnit unit;
    TStringResource table; // the names of the built-in language table ("SM", "MM", ...)
    LoadLanguage(table, "", "", nullptr);
    unit.LoadNames(&table);
    const auto p = StatusBarTexts(*t, unit, 0);
    EXPECT_EQ(p[0], "SM-1550");
    EXPECT_EQ(p[1], "n=1.46800");
    EXPECT_EQ(p[2], "Lmax=0.61 km"); // 30000 time units at n 1.468: 0.6127 km
    EXPECT_EQ(p[3], "Tp=1000 ");
    EXPECT_EQ(p[4], "Nav=30"); // 3000 averages counted in hundreds
    EXPECT_EQ(p[5], "L1=0.0000 km");
    EXPECT_EQ(p[6], "L2=0.6127 km"); // 3000 points of 0.2042 m
    EXPECT_EQ(p[7], "dL=0.2 m");

    unit.SetType(luM);
    const auto m = StatusBarTexts(*t, unit, 0);
    EXPECT_EQ(m[2], "Lmax=610 m");
    EXPECT_EQ(m[6], "L2=613 m");
    unit.SetType(luFt);
    EXPECT_EQ(StatusBarTexts(*t, unit, 0)[7], "dL=0.67 ft");
}

TEST(ChildStatusBar, GroupIndexAndAveraging) {
    struct Case {
        int32_t gi;
        int fast, timed;
        uint16_t at;
        int32_t nav;
        const char* n;
        const char* time;
    } cases[] = {
        {146800, 0, 1, 650, 0, "n=1.46800", "Time=01:05"}, // a run limited by time: minutes, seconds
        {146800, 0, 1, 6000, 0, "n=1.46800", "Time=10:00"},
        {146800, 0, 1, 5, 0, "n=1.46800", "Time=00:00"},    // under a second
        {147000, 1, 0, 25, 0, "n=1.47000", "Time=2.5"},     // a fast run: seconds with a tenth
        {147000, 1, 1, 25, 0, "n=1.47000", "Time=2.5"},     // fast wins over timed
        {149896, 0, 0, 300, 12800, "n=1.49896", "Nav=128"}, // else the averages
    };
    TLenUnit unit;
    for (const Case& c : cases) {
        auto t = FixtureTrace();
        t->FxdParams->GI = c.gi;
        t->QZVParams->SetFast(c.fast);
        t->QZVParams->SetTime(c.timed);
        t->FxdParams->AT = c.at;
        if (c.nav) t->FxdParams->NAV = c.nav;
        const auto p = StatusBarTexts(*t, unit, 0);
        EXPECT_EQ(p[1], c.n);
        EXPECT_EQ(p[4], c.time) << c.at;
    }
}

TEST(ChildStatusBar, RunningMeasurementAndPulseWidthAtTheLeftBorder) {
    auto t = FixtureTrace();
    TSorBlockFixedParameters& f = *t->FxdParams;
    f.SetTPW(2);
    f.PWU[0] = 1000;
    f.DS[0] = 100000;
    f.NPPW[0] = 1000;
    f.NPPW[1] = 2000;
    f.PWU[1] = 3000;
    f.DS[1] = 100000;
    TLenUnit unit;
    EXPECT_EQ(StatusBarTexts(*t, unit, 0)[3], "Tp=1000 ");
    const int32_t secondSegment = TruncToInt32(t->PointToDistance(1500) * kPositionsPerKm);
    EXPECT_EQ(StatusBarTexts(*t, unit, secondSegment)[3], "Tp=3000 ");

    // While a measurement fills the trace the live values count.
    t->QZVParams->SetFast(1);
    t->Progress.Mode = 2;
    t->Progress.AveragingTime = 7;
    t->Progress.PointCount = 3000;
    t->Progress.SampleSpacing = 0.001;
    const auto p = StatusBarTexts(*t, unit, 0);
    EXPECT_EQ(p[4], "Time=0.7");
    EXPECT_EQ(p[7], "dL=1 m");
}

TEST(ChildStatusBar, TraceWithoutDataPointsShowsNothing) {
    TSorData empty;
    TLenUnit unit;
    for (const std::string& text : StatusBarTexts(empty, unit, 0)) EXPECT_EQ(text, "");
}

TEST(ChildViewArea, LinesOfTheWindow) {
    TLenUnit unit;
    EXPECT_EQ(ViewAreaTextX(unit, 0, 100000, 9, "div"), "X: [0.0000, 10.0000] km; 1.0000 km/div");
    EXPECT_EQ(ViewAreaTextX(unit, 12345, 22345, 9, "div"), "X: [1.2345, 2.2345] km; 0.1000 km/div");
    // The level axis is inverted: the top of the window shows the highest level.
    EXPECT_EQ(ViewAreaTextY(unit, -46000, 0, -46000, 0, 9, "div"), "Y: [0.000, -46.000] dB; 4.600 dB/div");
    EXPECT_EQ(ViewAreaTextY(unit, -30000, -20000, -46000, 0, 4, "div"), "Y: [-16.000, -26.000] dB; 2.000 dB/div");
    unit.SetType(luM);
    EXPECT_EQ(ViewAreaTextX(unit, 0, 100000, 9, "Teil"), "X: [0, 10000] m; 1000 m/Teil");
    // A window that starts on a launch lead, before the trace's zero: the borders keep their
    // sign, so that they span the ten divisions of the step.
    unit.SetType(luKm);
    EXPECT_EQ(ViewAreaTextX(unit, -5032, 55818, 9, "div"), "X: [-0.5032, 5.5818] km; 0.6085 km/div");
}

// A trace whose user offset puts its start before zero: the status bar's L1 says so.
TEST(ChildStatusBar, StartBeforeZeroKeepsItsSign) {
    auto t = FixtureTrace();
    t->GenParams->UO = 5000; // 500 points of the fixture's 1 ns spacing
    TLenUnit unit;
    const auto p = StatusBarTexts(*t, unit, 0);
    EXPECT_EQ(p[5], "L1=-0.1021 km");
    EXPECT_EQ(p[6], "L2=0.5105 km");
}

TEST(ChildEventMarks, KindsOfKeyEventsAndSectionPairs) {
    auto s = TTraceBuilder().Fibre(4000, -5, 0.001).Build();
    struct Event {
        const char* code;
        int16_t loss;
        int kind;
    } events[] = {
        {"1F9999", 0, -1},              // event 0: no mark
        {"1F9999", 450, emkReflective}, // reflective, with its reflectance
        {"0F9999", -60, emkGain},       // non-reflective with a gain
        {"0F9999", 0, emkLoss},         // non-reflective, loss 0 counts as a loss
        {"0F9999", 120, emkLoss},
        {"0E9999", 300, emkEndNonReflective}, // end of the fibre: by the code's first character
        {"1E9999", 0, emkEndReflective},
        {"2D9999", 0, emkEndReflective}, // a saturated reflection is reflective
        {"0O9999", 0, emkEndOfPath},     // end of the optical path whatever the first character
        {"1O9999", 0, emkEndOfPath},
    };
    int32_t time = 0;
    for (const Event& e : events) {
        TSorBlockKeyEvents1E* k = AddKeyEvent(s.get(), time, e.code);
        k->EL = e.loss;
        k->ER = -40000;
        time += 300;
    }
    AddSection(s.get(), 400, 900)->EL = 1234;
    AddSection(s.get(), 1500, 1600)->EL = -7;

    const std::vector<TRefEventMark> marks = BuildEventMarks(*s);
    const int keyMarks = int(std::size(events)) - 1;
    ASSERT_EQ(marks.size(), size_t(keyMarks + 4));
    for (int i = 0; i < keyMarks; ++i) {
        const TRefEventMark& m = marks[size_t(i)];
        SCOPED_TRACE(events[i + 1].code);
        EXPECT_EQ(m.ImageIndex, events[i + 1].kind);
        EXPECT_EQ(m.Number, i + 1);
        EXPECT_EQ(m.Partner, -1);
        EXPECT_EQ(m.Position, TruncToInt32(s->TimeToDistance((i + 1) * 300) * 10000));
        EXPECT_DOUBLE_EQ(m.Value1, events[i + 1].loss * 0.001);
        EXPECT_DOUBLE_EQ(m.Value2, events[i + 1].code[0] != '0' ? -40.0 : 0.0);
    }
    // Each section gives a begin and an end mark pointing at each other; EL as stored.
    for (int j = 0; j < 2; ++j) {
        const TRefEventMark& begin = marks[size_t(keyMarks + 2 * j)];
        const TRefEventMark& end = marks[size_t(keyMarks + 2 * j + 1)];
        EXPECT_EQ(begin.ImageIndex, emkSectionBegin);
        EXPECT_EQ(end.ImageIndex, emkSectionEnd);
        EXPECT_EQ(begin.Number, j);
        EXPECT_EQ(end.Number, j);
        EXPECT_EQ(begin.Partner, keyMarks + 2 * j + 1);
        EXPECT_EQ(end.Partner, keyMarks + 2 * j);
        const TSorBlockQZVEvents1E& section = *s->QZVEvents->Events->GetItem(j);
        EXPECT_EQ(begin.Position, TruncToInt32(s->TimeToDistance(section.ML[0]) * 10000));
        EXPECT_EQ(end.Position, TruncToInt32(s->TimeToDistance(section.ML[1]) * 10000));
        EXPECT_EQ(begin.Value1, section.EL);
        EXPECT_EQ(end.Value1, section.EL);
    }

    // The marks as the strip holds them, searched by event.
    std::vector<std::unique_ptr<TRefEventMark>> held;
    for (const TRefEventMark& m : marks) held.push_back(std::make_unique<TRefEventMark>(m));
    EXPECT_EQ(FindEventMark(held, 1, true), 0);
    EXPECT_EQ(FindEventMark(held, 9, true), 8);
    EXPECT_EQ(FindEventMark(held, 0, true), -1); // event 0 has no mark
    EXPECT_EQ(FindEventMark(held, 10, true), -1);
    EXPECT_EQ(FindEventMark(held, 1, false), keyMarks + 2); // the begin mark of section 1
    EXPECT_EQ(FindEventMark(held, 0, false), keyMarks);
    EXPECT_EQ(FindEventMark(held, 2, false), -1);
}

TEST(ChildZoomLimits, FromPointsAndLevelSpanNeverZero) {
    auto t = FixtureTrace();
    t->SetShift(2.0);
    t->SetMinLevel(-48.0);
    EXPECT_DOUBLE_EQ(ZoomLimitX(*t, 1000), 3000 / 200.0 * 4.0);
    EXPECT_DOUBLE_EQ(ZoomLimitY(*t, 500), 50.0 / 0.5);
    EXPECT_DOUBLE_EQ(ZoomLimitX(*t, 1003), 3000 / 200.0 * 4.0); // the screen width divided as an integer

    // Limits the panel could not divide by become 1.
    TSorData empty;
    EXPECT_EQ(ZoomLimitX(empty, 1000), 1.0);
    EXPECT_EQ(ZoomLimitX(*t, 4), 1.0); // fewer than 5 pixels
    EXPECT_EQ(ZoomLimitY(*t, 0), 1.0);
    t->SetMinLevel(2.0); // no level span
    EXPECT_EQ(ZoomLimitY(*t, 500), 1.0);
    t->SetMinLevel(5.0); // a negative one
    EXPECT_EQ(ZoomLimitY(*t, 500), 1.0);
}

// The window that shows an event's five markers apart: the closest places that differ decide
// it; places that coincide (a fit before the event that ends on it) neither forbid nor force a
// zoom.
TEST(ChildMarkerZoom, TheClosestDifferentPlacesDecideTheWindow) {
    int64_t left = 0, right = 0;
    // 1000 pixels, places 200 positions apart at the closest: a window in which they take ten
    // least spaces, around the markers that fit into it.
    ASSERT_TRUE(MarkerZoomWindow({10000, 10200, 10500, 11000, 90000}, 1000, 1, 150000, left, right));
    EXPECT_EQ(right - left, 199 * 1000 / 10 / 2 * 2);
    EXPECT_EQ((left + right) / 2, (10000 + 11000) / 2);
    // Markers 1 and 2 on the same place: the next closest places decide.
    ASSERT_TRUE(MarkerZoomWindow({10000, 10500, 10500, 10700, 90000}, 1000, 1, 150000, left, right));
    EXPECT_EQ(right - left, 199 * 1000 / 10 / 2 * 2);
    // A window that narrow already, and places that all coincide: nothing to narrow.
    EXPECT_FALSE(MarkerZoomWindow({10000, 10500, 10500, 10700, 90000}, 1000, 1, 19000, left, right));
    EXPECT_FALSE(MarkerZoomWindow({500, 500, 500, 500, 500}, 1000, 1, 150000, left, right));
}

TEST(ChildMarkerZoom, MarkersThatShareAPlaceStandTheLeastSpaceAside) {
    const std::array<int32_t, 5> target = {100, 500, 500, 700, 900};
    // Marker 1 pushed a least space (8 positions) before marker 2, which shares its place.
    EXPECT_TRUE(MarkersAtPlaces({101, 492, 500, 700, 900}, target, 5, 8));
    EXPECT_FALSE(MarkersAtPlaces({101, 492, 500, 700, 900}, target, 5, 0));
    // A marker with a place of its own stands within a position of it.
    EXPECT_FALSE(MarkersAtPlaces({100, 492, 500, 709, 900}, target, 5, 8));
    EXPECT_TRUE(MarkersAtPlaces({100, 492, 500, 709, 900}, target, 3, 8));
}
