#include "analysis/events/EvDlgCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/math/EventMath.h"
#include "analysis/math/Thresholds.h"
#include "analysis/TraceBuilder.h"
#include "model/LenUnit.h"
#include "support/TestData.h"
#include "view/PanelFixture.h"

namespace {

// A panel over 0 .. 10 km whose markers stand at 1, 2, 3, 4 and 5 km, as the trace window
// puts them on an event.
struct TMarkedPanel : TTestPanel {
    TMarkedPanel() {
        Ready(100000, 30000);
        for (int i = 0; i < 5; ++i) GetMarker(i)->SetVisible(true);
        for (int i = 4; i >= 0; --i) MarkersBox->SetMarkerPosition(i, 10000 * (i + 1));
    }
};

// The dialog's rules for an event with these limits (km), shown on the panel.
void ShowOn(TEventMoveCore& move, TTestPanel& panel, int isFirst, int isEnd, double left, double right) {
    move.RefBox = &panel;
    move.IsFirstEvent = isFirst;
    move.IsEndEvent = isEnd;
    move.LeftLimit = left;
    move.RightLimit = right;
    move.Show();
}

std::vector<int32_t> Positions(const TTestPanel& p) {
    std::vector<int32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(p.Pos(i));
    return v;
}

} // namespace

TEST(TSpinValue, KeepsValueInsideLimitsLikeASpinBox) {
    TSpinValue v;
    v.SetDecimals(2);
    v.SetValue(3.14159);
    EXPECT_DOUBLE_EQ(v.Value, 3.14);
    v.SetMax(2.0);
    EXPECT_DOUBLE_EQ(v.Value, 2.0);
    v.SetMin(5.0); // above the maximum: the maximum follows
    EXPECT_DOUBLE_EQ(v.Max, 5.0);
    EXPECT_DOUBLE_EQ(v.Value, 5.0);
    v.SetValue(-1.0);
    EXPECT_DOUBLE_EQ(v.Value, 5.0);
}

TEST(TEventMoveCore, ChainsTheEditsBetweenTheLimits) {
    TLenUnit unit; // km, 4 decimals
    TMarkedPanel panel;
    TEventMoveCore move(&unit);
    ShowOn(move, panel, 0, 0, 0.5, 6.0);
    EXPECT_TRUE(move.TopVisible && move.BottomVisible);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(move.Edits[i].Value, i + 1.0) << i;
        EXPECT_EQ(move.Edits[i].Decimals, 4);
    }
    EXPECT_DOUBLE_EQ(move.Edits[0].Min, 0.5);
    EXPECT_DOUBLE_EQ(move.Edits[0].Max, 2.0);
    EXPECT_DOUBLE_EQ(move.Edits[2].Min, 2.0);
    EXPECT_DOUBLE_EQ(move.Edits[2].Max, 4.0);
    EXPECT_DOUBLE_EQ(move.Edits[4].Min, 4.0);
    EXPECT_DOUBLE_EQ(move.Edits[4].Max, 6.0);
    // One pixel of a 200-pixel panel over 10 km.
    EXPECT_NEAR(move.Edits[2].Step, 0.05, 0.0002);

    // The central marker follows its edit, and its neighbours' limits follow it.
    move.MarkerPosExit(TEventMoveCore::kMain, 2.5);
    EXPECT_EQ(panel.Pos(2), 25000);
    EXPECT_DOUBLE_EQ(move.Edits[1].Max, 2.5);
    EXPECT_DOUBLE_EQ(move.Edits[3].Min, 2.5);
    // A value past its neighbour stops at the neighbour, where the panel keeps the markers
    // apart.
    move.MarkerPosExit(TEventMoveCore::kLeftMain, 9.0);
    EXPECT_EQ(panel.Pos(1), 24999);
    EXPECT_DOUBLE_EQ(move.Edits[1].Value, 2.4999);
    EXPECT_DOUBLE_EQ(move.Edits[0].Max, move.Edits[1].Value);
    EXPECT_DOUBLE_EQ(move.Edits[2].Min, move.Edits[1].Value);
}

TEST(TEventMoveCore, CentralMarkerStopsAtTheLimits) {
    // Right limit below the right marker: a central position typed beyond it stays at it.
    TLenUnit unit;
    TMarkedPanel panel;
    TEventMoveCore move(&unit);
    ShowOn(move, panel, 0, 0, 2.5, 3.2);
    move.Edits[TEventMoveCore::kMain].SetMax(10.0); // as if the right marker had moved far away
    move.MarkerPosExit(TEventMoveCore::kMain, 8.0);
    EXPECT_EQ(panel.Pos(2), 32000);
    EXPECT_DOUBLE_EQ(move.Edits[2].Value, 3.2);
    move.Edits[TEventMoveCore::kMain].SetMin(0.0);
    move.MarkerPosExit(TEventMoveCore::kMain, 0.1);
    EXPECT_EQ(panel.Pos(2), 25000);
}

TEST(TEventMoveCore, FirstAndEndEventsShowHalfTheMarkers) {
    TLenUnit unit;
    unit.SetType(luM); // metres, no decimals
    TMarkedPanel panel;
    TEventMoveCore first(&unit);
    ShowOn(first, panel, 1, 0, 0.0, 10.0);
    EXPECT_FALSE(first.TopVisible);
    EXPECT_TRUE(first.BottomVisible);
    EXPECT_DOUBLE_EQ(first.Edits[3].Value, 4000.0);
    // The step is one pixel in the unit shown (50 m here), at least the last decimal.
    EXPECT_NEAR(first.Edits[0].Step, 50.0, 0.2);

    TEventMoveCore end(&unit);
    ShowOn(end, panel, 0, 1, 1.5, 3.5);
    EXPECT_TRUE(end.TopVisible);
    EXPECT_FALSE(end.BottomVisible);
    // The chain ends at the central edit, whose maximum is the right limit in the unit shown.
    EXPECT_DOUBLE_EQ(end.Edits[2].Max, 3500.0);
    EXPECT_DOUBLE_EQ(end.Edits[3].Value, 0.0);
    const std::vector<int32_t> before = Positions(panel);
    end.MarkerPosExit(TEventMoveCore::kMain, 3200.0);
    EXPECT_EQ(panel.Pos(2), 32000);
    EXPECT_EQ(panel.Pos(3), before[3]);

    // Without a trace panel nothing moves.
    TEventMoveCore none(&unit);
    none.Show();
    none.MarkerPosExit(2, 1.0);
    EXPECT_EQ(Positions(panel)[4], before[4]);
}

TEST(TThresholdValues, LoadEditAndWriteTheUserSection) {
    auto s = TTraceBuilder().Segment(100, 20).Fibre(100, -10).Build();
    s->FxdParams->SetLossThreshold(0.15);
    s->FxdParams->SetReflectanceThreshold(-55.0);
    s->FxdParams->SetEndThreshold(4.0);
    s->QZVParams->SetAttenuationThreshold(0.25);
    const std::string path = ScratchDir("thvalues") + "ThresH.ini";
    TTHU limits(path.c_str());
    limits.THEnd = 0.35;
    TThresholdValues loaded;
    loaded.Load(s.get(), limits);
    EXPECT_DOUBLE_EQ(loaded.LT, 0.15);
    EXPECT_DOUBLE_EQ(loaded.RT, -55.0);
    EXPECT_DOUBLE_EQ(loaded.ET, 4.0);
    EXPECT_DOUBLE_EQ(loaded.CT, 0.25); // the trace's, which marks its sections
    EXPECT_DOUBLE_EQ(loaded.LTU, 0.2);
    EXPECT_DOUBLE_EQ(loaded.RTU, -60.0);
    EXPECT_DOUBLE_EQ(loaded.UserCT, 0.35);

    // Nothing edited: nothing changes, nothing is written.
    EXPECT_EQ(ApplyThresholds(loaded.Edited(loaded, loaded), loaded, s.get(), limits), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    TThresholdValues v = loaded;
    v.LT = 0.5;
    v.RT = -40.0;
    v.ET = 70000.0; // beyond the 16-bit field: held at its largest value
    v.CT = 0.4;
    v.LTU = 1.5;
    v.RTU = -35.0;
    const TThresholdValues edited = v.Edited(loaded, loaded);
    EXPECT_DOUBLE_EQ(edited.UserCT, 0.4); // an edited CT is the user's attenuation limit too
    EXPECT_EQ(ApplyThresholds(edited, loaded, s.get(), limits), 0);
    EXPECT_EQ(s->FxdParams->LT, 500);
    EXPECT_EQ(s->FxdParams->RT, 40000);
    EXPECT_EQ(s->FxdParams->ET, 65535);
    EXPECT_EQ(s->QZVParams->CT, 400);
    EXPECT_EQ(ReadFileText(path), "[UserTH]\nTHLoss=1.5\nTHRef=-35\nTHEnd=0.4\n\n");
}

TEST(TRefractiveIndexCore, NewIndexScalesAttenuationAndKeepsMarkerTimes) {
    auto s = TTraceBuilder().Segment(5000, 20).Fibre(5000, -10, 0.001).GroupIndex(1.468).Build();
    AddKeyEvent(s.get(), 0, "0F9999");
    AddKeyEvent(s.get(), 30000, "0F9999")->ACI = 300;
    AddKeyEvent(s.get(), 60000, "0E9999")->ACI = 200;
    TLenUnit unit;
    TTestPanel panel;
    panel.Ready(100000, 30000);
    panel.MarkersBox->SetMarkerPosition(3, 30000);
    panel.MarkersBox->SetMarkerPosition(1, 10000);
    int calls = 0;
    TTraceWindowLink link;
    link.ResetView = [&calls](bool full) { calls += full ? 100 : 1; };
    link.Reactivate = [&calls] { calls += 10; };
    link.MarkersChanged = [&calls] { calls += 1000; };
    link.SetModified = [&calls] { calls += 10000; };

    TRefractiveIndexCore ri(s.get(), &panel, &unit);
    const double t1 = ri.Times[1], t3 = ri.Times[3];
    EXPECT_NEAR(s->TimeToDistance(t1), 1.0, 1e-9);
    EXPECT_EQ(ri.LeftReadout(1.468), "1.0000");
    EXPECT_EQ(ri.RightReadout(1.468 * 1.5), "2.0000");

    // The index as shown (rounded) equals the stored one: nothing happens.
    EXPECT_FALSE(ri.Apply(1.46800000001, link));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s->KeyEvents->GetEvent(1)->ACI, 300);

    ASSERT_TRUE(ri.Apply(1.5, link));
    EXPECT_EQ(calls, 11110); // the view's ranges are made again for the moved distances
    EXPECT_EQ(s->FxdParams->GI, 150000);
    EXPECT_NEAR(s->KeyEvents->GetEvent(1)->ACI, 0.3 / 1.468 * 1.5 * 1000, 1);
    EXPECT_NEAR(s->KeyEvents->GetEvent(2)->ACI, 0.2 / 1.468 * 1.5 * 1000, 1);
    // The markers stand at the same times on the new axis (within one position, 0.1 m).
    const double onePosition = s->DistanceToTime(0.0001);
    EXPECT_NEAR(s->DistanceToTime(panel.Pos(1) * 0.0001), t1, onePosition);
    EXPECT_NEAR(s->DistanceToTime(panel.Pos(3) * 0.0001), t3, onePosition);
}

TEST(TBackscatterCore, ReflectanceFollowsTheCoefficientInTheReflectionRegime) {
    auto s = TTraceBuilder().Segment(2000, 20).Fibre(2000, -10, 0.001).Peak(500, 5, -2).Build();
    s->FxdParams->SetBC(-80.0);
    auto* e = AddKeyEvent(s.get(), 0, "1F9999");
    e->ER = -40000;
    TLenUnit unit;
    TTestPanel panel;
    panel.Ready(100000, 30000);
    TTraceWindowLink link;
    int modified = 0;
    link.SetModified = [&modified] { ++modified; };
    auto placeMarkers = [&] {
        panel.MarkersBox->SetMarkerPosition(3, int32_t(s->TimeToDistance(500 * 20 + 40) * 10000));
        panel.MarkersBox->SetMarkerPosition(1, int32_t(s->TimeToDistance(480 * 20) * 10000));
    };
    placeMarkers();

    TBackscatterCore outside(s.get(), &panel, &unit);
    EXPECT_EQ(outside.Readout(-80.0), "");

    panel.SetRegime(rgReflection);
    placeMarkers();
    TBackscatterCore bc(s.get(), &panel, &unit);
    ASSERT_NE(bc.Reflectance, 0.0);
    const double r0 = std::stod(bc.Readout(-80.0));
    const double r1 = std::stod(bc.Readout(-79.0));
    EXPECT_NEAR(r1 - r0, 1.0, 0.0011);

    EXPECT_FALSE(bc.Apply(-80.04, link)); // stored as -80.0 all the same
    EXPECT_EQ(modified, 0);
    ASSERT_TRUE(bc.Apply(-79.0, link));
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(s->FxdParams->BC, 790);
    EXPECT_NEAR(s->KeyEvents->GetEvent(0)->ER, -39000, 1);
}
