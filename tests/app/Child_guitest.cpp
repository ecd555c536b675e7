// The trace window in the main window (offscreen): adding traces, the status bar, the event
// strip and the event table binding, the read-out in the main window's labels, activation and
// closing, the event information boxes on the panel, and traces without data points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/TraceBuilder.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/events/EvDlgCore.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/EventRows.h"
#include "app/base/StringResource.h"
#include "app/sd_Child.h"
#include "app/sd_ChildCore.h"
#include "app/sd_Main.h"
#include "app/StatusPanels.h"
#include "model/LenUnit.h"
#include "model/SorFile.h"
#include "support/FrameControls.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "view/Refoview.h"

namespace {

struct TBinding {
    TRef* Ref;
    TfrmChild* Window;
};

class ChildWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::copy(std::begin(RefColors), std::end(RefColors), palette);
        main = std::make_unique<TfrmMain>();
        main->resize(1000, 760);
        FrameControl<QWidget>(*main, "panLeft")->show();
        main->show();
        tableWindow = new QWidget(main.get(), Qt::Window);
        main->EventsTable.Window = tableWindow;
        main->EventsTable.SetRef = [this](TRef* ref, TfrmChild* window) { bindings.push_back({ref, window}); };
        main->EventsTable.SelectEventRow = [this](bool keyEvent, int row) { rows.emplace_back(keyEvent, row); };
        main->EventsTable.UpdateUnitLabels = [this] { ++tableUnitRefreshes; };
    }
    void TearDown() override {
        main.reset();
        std::copy(std::begin(palette), std::end(palette), RefColors); // deletions rotate it
    }

    // A trace of the fixtures: 3000 points 1 ns apart, key events at 0, a third (reflective,
    // with its markers) and nine tenths (the end), one vendor section between the last two.
    static TRef* Trace(const char* path, int32_t points = 3000) {
        auto* ref = new TRef(path);
        sorfix::MakeTrace(*ref->SorData, points, false);
        TSorBlockKeyEvents1E& e = *ref->SorData->KeyEvents->GetEvent(1);
        e.ML[0] = e.EPT - 6000;
        e.ML[1] = e.EPT - 1000;
        e.ML[2] = e.EPT + 1000;
        e.ML[3] = e.EPT + 6000;
        return ref;
    }
    TfrmChild* NewWindow(TRef* ref = nullptr) {
        auto* child = new TfrmChild(main.get());
        if (ref) child->AddRef(ref);
        return child;
    }
    static int32_t Position(const TSorData& s, double time) { return TimeToPosition(s, time); }
    static void Flush() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Label(QLabel* label) const { return label->text().toStdString(); }
    std::string Distance(double km) const { return DistanceText(*main->LenUnit, km); }

    TColor palette[kRefListCapacity];
    std::unique_ptr<TfrmMain> main;
    QWidget* tableWindow = nullptr;
    std::vector<TBinding> bindings;
    std::vector<std::pair<bool, int>> rows;
    int tableUnitRefreshes = 0;
};

} // namespace

TEST_F(ChildWindowTest, AddedTraceShowsInTheWindowAndTheMainWindow) {
    TRef* ref = Trace("/data/line_1550.sor");
    TfrmChild* c = NewWindow(ref);
    ASSERT_EQ(main->ActiveChild(), c);
    ASSERT_EQ(c->RefList->GetCount(), 1);
    const TSorData& s = *ref->SorData;

    // The trace list: its file name with its colour, "^" before the current trace.
    ASSERT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 1);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text().toStdString(), "line_1550.sor");
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->LineText(0).toStdString(), "^line_1550.sor");
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->Tag, 0);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->data(Qt::UserRole).toUInt(), ref->Color);

    // The status bar of the window.
    EXPECT_EQ(c->StatusBar->Count(), 9);
    EXPECT_EQ(c->StatusBar->Text(0).toStdString(), "SM-1550");
    EXPECT_EQ(c->StatusBar->Text(1).toStdString(), "n=1.46800");
    EXPECT_EQ(c->StatusBar->Text(3).toStdString(), "Tp=1000 ");
    EXPECT_EQ(c->StatusBar->Text(4).toStdString(), "Nav=30");
    EXPECT_EQ(c->StatusBar->Text(5).toStdString(), "L1=0.0000 km");
    EXPECT_EQ(c->StatusBar->Text(8).toStdString(), "");

    // Ranges, markers and zoom limits of the panel.
    TRefBox& box = *c->RefBox;
    EXPECT_EQ(box.GetXValueMin(), c->RefList->XMin);
    EXPECT_EQ(box.GetXValueMax(), c->RefList->XMax);
    EXPECT_EQ(box.GetYValueMin(), c->RefList->YMin);
    EXPECT_EQ(box.GetMarker(1)->GetPosition(), box.GetXValueMin());
    EXPECT_EQ(box.GetMarker(3)->GetPosition(), (box.GetXValueMin() + box.GetXValueMax()) / 2);
    EXPECT_GT(box.MaxZoomScaleX, 0);
    EXPECT_GT(box.MaxZoomScaleY, 0);
    EXPECT_TRUE(box.GetReadyForDrawing());
    EXPECT_EQ(box.GetRegime(), rgLength);

    // The view-area lines.
    EXPECT_EQ(c->lblViewAreaX->text().toStdString(), "X: [0.0000, " + Distance(c->RefList->XMax * 0.0001) + "] km; " +
                                                         Distance(c->RefList->XMax * 0.0001 / 10) + " km/div");
    EXPECT_EQ(c->lblViewAreaY->text().left(4).toStdString(), "Y: [");

    // The read-out and its units in the main window.
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Value")), "0.0000");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), Distance(box.GetMarker(3)->GetPosition() * 0.0001));
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDLValue")), Label(FrameControl<QLabel>(*main, "lblL2Value")));
    EXPECT_FALSE(Label(FrameControl<QLabel>(*main, "lblDBValue")).empty());
    EXPECT_FALSE(Label(FrameControl<QLabel>(*main, "lblORL_cValue")).empty());
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Unit")), "L, km");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBUnit")), "dB");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBLUnit")), "dB/km");

    // The event strip: the key events after the first and the section's two ends; the event
    // table shows the trace.
    EXPECT_EQ(box.EventBar->Marks.size(), BuildEventMarks(s).size());
    EXPECT_EQ(box.EventBar->Marks.size(), 4u);
    ASSERT_FALSE(bindings.empty());
    EXPECT_EQ(bindings.back().Ref, ref);
    EXPECT_EQ(bindings.back().Window, c);
}

TEST_F(ChildWindowTest, NinthTraceIsRefusedAndTheWindowStaysAsItWas) {
    TfrmChild* c = NewWindow();
    for (int i = 0; i < 8; ++i) c->AddRef(Trace(("/t/" + std::to_string(i) + ".sor").c_str(), 1000 + 200 * i));
    ASSERT_EQ(c->RefList->GetCount(), 8);
    const int32_t xMax = c->RefList->XMax;
    const double zoomX = c->RefBox->MaxZoomScaleX;
    c->AddRef(Trace("/t/ninth.sor", 9000)); // deleted by the window
    EXPECT_EQ(c->RefList->GetCount(), 8);
    EXPECT_EQ(c->RefList->XMax, xMax);
    EXPECT_EQ(c->RefBox->MaxZoomScaleX, zoomX);
    ASSERT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(i)->text().toStdString(),
                  std::to_string(i) + ".sor");
        EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(i)->data(Qt::UserRole).toUInt(),
                  c->RefList->GetRef(i)->Color);
    }
    // The range is that of the first trace; later traces only get their offsets.
    EXPECT_EQ(c->RefBox->GetXValueMax(), TruncToInt32(c->RefList->GetSorData(0)->GetEndDistance() * 10000));
}

// Every panel of the status bar shows its text whole, also the long distances of a 160 km
// range, whatever font the screen gives it (the panels' widths were made for a narrower one).
TEST_F(ChildWindowTest, StatusPanelsShowTheirTextsWhole) {
    auto* ref = new TRef("/data/long.sor");
    ASSERT_TRUE(BuildSynthTrace("pulse=10000 spacing=4 points=40000 end=150", *ref->SorData));
    TfrmChild* c = NewWindow(ref);
    ASSERT_EQ(c->StatusBar->Text(6).toStdString(), "L2=" + Distance(ref->SorData->GetEndDistance()) + " km");
    for (int i = 0; i < 8; ++i) {
        const QLabel& panel = *c->StatusBar->Panel(i);
        EXPECT_GE(panel.contentsRect().width(), panel.fontMetrics().horizontalAdvance(panel.text()))
            << i << ": " << panel.text().toStdString();
    }
}

TEST_F(ChildWindowTest, TraceWithoutDataPoints) {
    TfrmChild* c = NewWindow(new TRef("/data/empty.sor"));
    ASSERT_EQ(c->RefList->GetCount(), 1);
    TRefBox& box = *c->RefBox;
    // No zoom limit of 0: the panel divides by them.
    EXPECT_EQ(box.MaxZoomScaleX, 1.0);
    EXPECT_GT(box.MaxZoomScaleY, 0.0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c->StatusBar->Text(i).toStdString(), "") << i;
    EXPECT_EQ(c->lblViewAreaX->text().toStdString(), "");
    for (QLabel* l : {FrameControl<QLabel>(*main, "lblL1Value"), FrameControl<QLabel>(*main, "lblL2Value"),
                      FrameControl<QLabel>(*main, "lblDLValue"), FrameControl<QLabel>(*main, "lblDBValue"),
                      FrameControl<QLabel>(*main, "lblDBLValue"), FrameControl<QLabel>(*main, "lblORL_cValue"),
                      FrameControl<QLabel>(*main, "lblRefl_cValue")})
        EXPECT_EQ(Label(l), "");

    c->RefList->GetSorData(0)->SetMinLevel(0.0); // no level span either
    c->ResetView(true);
    c->ResetView(false);
    EXPECT_EQ(box.MaxZoomScaleX, 1.0);
    EXPECT_EQ(box.MaxZoomScaleY, 1.0);
    EXPECT_LE(box.GetXBorderMin(), box.GetXBorderMax());
    box.Zoom(zcInLarge, zcInLarge);
    box.SurfaceWidget()->PaintControlNow();
    c->RefBoxMarkerPositionChanged(box.GetMarker(3), 5);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), "");

    // A trace that gets its points later (a measurement's first result) shows normally.
    sorfix::MakeTrace(*c->RefList->GetSorData(0), 2000, false);
    c->ResetView(true);
    EXPECT_GT(box.MaxZoomScaleX, 1.0);
    EXPECT_EQ(c->StatusBar->Text(1).toStdString(), "n=1.46800");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Value")), "0.0000");
}

TEST_F(ChildWindowTest, StatusBarPanelsOfTheRun) {
    struct Case {
        int fast, timed;
        uint16_t at;
        const char* text;
    } cases[] = {{0, 1, 650, "Time=01:05"}, {1, 0, 25, "Time=2.5"}, {0, 0, 300, "Nav=30"}};
    TRef* ref = Trace("/data/run.sor");
    TfrmChild* c = NewWindow(ref);
    for (const Case& k : cases) {
        ref->SorData->QZVParams->SetFast(k.fast);
        ref->SorData->QZVParams->SetTime(k.timed);
        ref->SorData->FxdParams->AT = k.at;
        c->UpdateStatusBar();
        EXPECT_EQ(c->StatusBar->Text(4).toStdString(), k.text);
    }
}

TEST_F(ChildWindowTest, EventMarksSelectionAndMarkerPlacement) {
    TRef* ref = Trace("/data/events.sor");
    TfrmChild* c = NewWindow(ref);
    const TSorData& s = *ref->SorData;
    TRefBox& box = *c->RefBox;
    TRefEventBar& bar = *box.EventBar;

    // A key event: its mark is selected, the damping regime shows its five markers.
    const TSorBlockKeyEvents1E& e = *s.KeyEvents->GetEvent(1);
    c->SelectEvent(1, true, 1);
    EXPECT_EQ(bar.ActiveMark, 0);
    EXPECT_EQ(box.GetRegime(), rgDamping);
    EXPECT_EQ(box.GetMarker(0)->GetPosition(), Position(s, e.ML[0]));
    EXPECT_EQ(box.GetMarker(1)->GetPosition(), Position(s, e.ML[1]));
    EXPECT_EQ(box.GetMarker(2)->GetPosition(), Position(s, e.EPT));
    EXPECT_EQ(box.GetMarker(3)->GetPosition(), Position(s, e.ML[2]));
    EXPECT_EQ(box.GetMarker(4)->GetPosition(), Position(s, e.ML[3]));
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBUnit")), "Spl, dB"); // the read-out follows the regime
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBLValue")), Distance(Position(s, e.EPT) * 0.0001));
    EXPECT_TRUE(rows.empty()); // the window's own selection does not go back to the table

    // Place 0 selects only; a negative index deselects.
    box.SetRegime(rgLength);
    c->SelectEvent(2, true, 0);
    EXPECT_EQ(bar.ActiveMark, 1);
    EXPECT_EQ(box.GetRegime(), rgLength);
    c->SelectEvent(-1, false, 0);
    EXPECT_EQ(bar.ActiveMark, -1);

    // Event 0 has no mark; placed from the table (place -1) it still gets the markers.
    c->SelectEvent(0, true, -1);
    EXPECT_EQ(bar.ActiveMark, -1);
    EXPECT_EQ(box.GetRegime(), rgDamping);
    // An event without a mark that is not event 0 places nothing.
    box.SetRegime(rgLength);
    c->SelectEvent(7, true, 1);
    EXPECT_EQ(box.GetRegime(), rgLength);

    // A vendor section: the approximation regime unless its code starts with '2', markers 1
    // and 3 on its ends.
    const TSorBlockQZVEvents1E& section = *s.QZVEvents->Events->GetItem(0);
    s.QZVEvents->Events->GetItem(0)->EC = "DU9999";
    c->SelectEvent(0, false, 1);
    EXPECT_EQ(bar.ActiveMark, 2);
    EXPECT_EQ(box.GetRegime(), rgApprox);
    EXPECT_EQ(box.GetMarker(1)->GetPosition(), Position(s, section.ML[0]));
    EXPECT_EQ(box.GetMarker(3)->GetPosition(), Position(s, section.ML[1]));
    s.QZVEvents->Events->GetItem(0)->EC = "2U9999";
    c->SelectEvent(0, false, 1);
    EXPECT_EQ(box.GetRegime(), rgLength);

    // A click on a mark shows its row in the event table: key event 1, then section 0.
    bar.SetActiveMark(0);
    bar.SetActiveMark(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_pair(true, 1));
    EXPECT_EQ(rows[1], std::make_pair(false, 0));
    EXPECT_EQ(bar.ActiveMark, 3);

    // Only the active window takes a click on its marks.
    TfrmChild* other = NewWindow(Trace("/data/other.sor"));
    ASSERT_EQ(main->ActiveChild(), other);
    rows.clear();
    c->RefBox->EventBar->SetActiveMark(0);
    EXPECT_EQ(c->RefBox->EventBar->ActiveMark, -1);
    EXPECT_TRUE(rows.empty());
}

TEST_F(ChildWindowTest, InformationBoxesStandAtTheirEventsOnThePanel) {
    main->resize(1200, 900);
    TRef* ref = Trace("/data/info.sor");
    TfrmChild* c = NewWindow(ref);
    c->showMaximized();
    QApplication::processEvents();
    TRefBox& box = *c->RefBox;
    TMarkersBox& surface = *box.MarkersBox;
    auto check = [&] {
        box.SurfaceWidget()->PaintControlNow();
        int events = 0, visible = 0;
        for (const TEventInfoItem& item : c->EventInfo->GetItems()) {
            const double x = double(surface.PositionToPixel(item.X));
            const double y = double(surface.ValueToPixel(TruncToInt32(c->LevelToViewValue(item.Y))));
            if (x < 0 || x > surface.ClientWidth) continue;
            EXPECT_NEAR(item.PixelX, x, 1.0) << item.Kind;
            EXPECT_NEAR(item.PixelY, y, 1.0) << item.Kind;
            events += item.Kind == eikEvent;
            visible += item.Visible;
        }
        return std::make_pair(events, visible);
    };
    auto [events, visible] = check();
    EXPECT_EQ(events, 2); // the reflection and the end
    EXPECT_GT(visible, 0);
    // The boxes follow the window.
    box.Zoom(zcInLarge, zcInLarge);
    check();
    // The boxes are on the surface in the colour of the events.
    auto infoPixels = [&] {
        const QImage& picture = box.SurfaceWidget()->ImageCanvas()->Image();
        const QRgb text = TImageCanvas::ToQRgb(TColor(main->Colors.Get(8)));
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == text;
        return n;
    };
    EXPECT_GT(infoPixels(), 10);

    // Switched off in the preferences, no box is drawn.
    main->Preferences.ShowEventInfo = 0;
    c->FillEventBar(false);
    c->RepaintBox();
    box.SurfaceWidget()->PaintControlNow();
    for (const TEventInfoItem& item : c->EventInfo->GetItems()) {
        EXPECT_EQ(item.PixelX, 0);
        EXPECT_EQ(item.Visible, 0);
    }
    EXPECT_EQ(infoPixels(), 0);
}

TEST_F(ChildWindowTest, CurrentTraceIsPaintedOverTheOthers) {
    TRef* first = Trace("/data/a.sor");
    TfrmChild* c = NewWindow(first);
    TRef* second = Trace("/data/b.sor"); // the same points
    c->AddRef(second);
    TRefBox& box = *c->RefBox;
    auto colourAt = [&](int column) {
        box.SurfaceWidget()->PaintControlNow();
        const QImage& picture = box.SurfaceWidget()->ImageCanvas()->Image();
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb p = picture.pixel(column, y);
            if (p == TImageCanvas::ToQRgb(first->Color) || p == TImageCanvas::ToQRgb(second->Color)) return p;
        }
        return QRgb(0);
    };
    const int column = box.MarkersBox->ClientWidth / 4;
    EXPECT_EQ(colourAt(column), TImageCanvas::ToQRgb(first->Color));
    c->RefList->Current = 1;
    c->RepaintBox();
    EXPECT_EQ(colourAt(column), TImageCanvas::ToQRgb(second->Color));
}

TEST_F(ChildWindowTest, ActivationMovesTheSharedControls) {
    TRef* refA = Trace("/data/a.sor", 2000);
    TfrmChild* a = NewWindow(refA);
    TRef* refB = Trace("/data/b.sor", 3000);
    TfrmChild* b = NewWindow(refB);
    ASSERT_EQ(main->ActiveChild(), b);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text().toStdString(), "b.sor");
    EXPECT_EQ(bindings.back().Window, b);
    const std::string bL2 = Label(FrameControl<QLabel>(*main, "lblL2Value"));
    b->RefBox->EventBar->SetActiveMark(0);
    ASSERT_EQ(b->RefBox->EventBar->ActiveMark, 0);

    FrameControl<QMdiArea>(*main, "MdiArea")->setActiveSubWindow(a);
    ASSERT_EQ(main->ActiveChild(), a);
    EXPECT_EQ(main->Children(), (std::vector<TfrmChild*>{a, b}));
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text().toStdString(), "a.sor");
    EXPECT_EQ(bindings.back().Ref, refA);
    EXPECT_EQ(bindings.back().Window, a);
    EXPECT_NE(Label(FrameControl<QLabel>(*main, "lblL2Value")), bL2); // a shorter trace: its midpoint lies nearer
    EXPECT_EQ(b->RefBox->EventBar->ActiveMark, -1);                   // the window active before lets its mark go
    EXPECT_EQ(TRefBox::KeyHookOwner(), a->RefBox);

    // The inactive window's markers and traces leave the main window alone; the active one's
    // show there.
    const std::string aL2 = Label(FrameControl<QLabel>(*main, "lblL2Value"));
    b->AddRef(Trace("/data/b2.sor"));
    b->FillRefList();
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 1);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text().toStdString(), "a.sor");
    EXPECT_EQ(bindings.back().Window, a);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), aL2);
    b->RefBox->MarkersBox->SetMarkerPosition(3, b->RefBox->GetXValueMax() - 10);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), aL2);
    const int32_t p = a->RefBox->GetMarker(3)->GetPosition() + 100;
    a->RefBox->MarkersBox->SetMarkerPosition(3, p);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), Distance(p * 0.0001));
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDLValue")),
              Distance((p - a->RefBox->GetMarker(1)->GetPosition()) * 0.0001));
    // Marker 0 moved: neither distance changes.
    a->RefBox->SetRegime(rgDamping);
    a->RefreshReadouts(true);
    const std::string l1 = Label(FrameControl<QLabel>(*main, "lblL1Value")),
                      l2 = Label(FrameControl<QLabel>(*main, "lblL2Value"));
    a->RefBox->MarkersBox->ShiftMarker(0, -20);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Value")), l1);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), l2);
}

// The event table and the event dialogs reach a trace window only through its link: each of the
// link's calls acts on that window.
TEST_F(ChildWindowTest, TheTraceWindowLinkActsOnItsWindow) {
    TRef* refA = Trace("/data/a.sor");
    TfrmChild* a = NewWindow(refA);
    TfrmChild* b = NewWindow(Trace("/data/b.sor"));
    ASSERT_EQ(main->ActiveChild(), b);
    const TTraceWindowLink link = a->TraceWindowLink(main->LenUnit.get());
    EXPECT_EQ(link.RefBox, a->RefBox);
    EXPECT_EQ(link.LenUnit, main->LenUnit.get());

    link.EventsChanged();
    EXPECT_TRUE(a->Modified);
    EXPECT_FALSE(b->Modified);
    a->Modified = false;
    link.SetModified();
    EXPECT_TRUE(a->Modified);

    // Key event 1 with placing: its mark is selected and the markers stand around it.
    link.SelectEvent(1, true, 1);
    EXPECT_GE(a->RefBox->EventBar->ActiveMark, 0);
    EXPECT_EQ(a->RefBox->GetRegime(), rgDamping);
    EXPECT_EQ(b->RefBox->EventBar->ActiveMark, -1);
    link.SelectEvent(-1, true, 0);
    EXPECT_EQ(a->RefBox->EventBar->ActiveMark, -1);

    // The window's activation runs again: the event table follows it.
    bindings.clear();
    link.Reactivate();
    ASSERT_FALSE(bindings.empty());
    EXPECT_EQ(bindings.back().Window, a);
    EXPECT_EQ(bindings.back().Ref, refA);

    // The read-out of the active window follows its marker.
    FrameControl<QMdiArea>(*main, "MdiArea")->setActiveSubWindow(a);
    ASSERT_EQ(main->ActiveChild(), a);
    const int32_t p = a->RefBox->GetMarker(3)->GetPosition() + 100;
    a->RefBox->GetMarker(3)->SetPosition(p);
    link.MarkersChanged();
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), Distance(p * 0.0001));
}

// Key events that store no marker places (as files of revision 1.0 and of other makers hold
// them): the markers are placed around the event from its time and pulse, clear of its dead
// zone and of its neighbours', so the splice-loss read-out measures the event. An event whose
// stored fit before it ends on the event itself: markers 1 and 2 share a place, marker 1 stands
// a least space before it, and the view closes in on the event far enough for the splice loss
// to be read at the places the trace stores.
TEST_F(ChildWindowTest, MarkersOfAnEventSurroundItAndReadItsLoss) {
    const struct {
        const char* what;
        std::vector<double> places; // km of ML0 .. ML3; none stored when empty
        bool zooms;                 // the view closes in
    } cases[] = {{"no places stored", {}, false}, {"a fit that ends on the event", {1, 6, 6.03, 14}, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* ref = new TRef("/data/splice.sor");
        std::string error;
        ASSERT_TRUE(BuildSynthTrace("level=-10 att=0.3 event=6,0.5 end=15,-30 noise=none", *ref->SorData, &error))
            << error;
        TSorData& s = *ref->SorData;
        auto at = [&](double km) { return int32_t(s.DistanceToTime(km)); };
        AddKeyEvent(&s, 0, "1F9999");
        TSorBlockKeyEvents1E* e = AddKeyEvent(&s, at(6), "0F9999");
        e->SetEL(0.5);
        for (size_t i = 0; i < k.places.size(); ++i) e->ML[i] = at(k.places[i]);
        AddKeyEvent(&s, at(15), "1E9999");
        TfrmChild* c = NewWindow(ref);
        TRefBox& box = *c->RefBox;
        const int32_t shown = box.GetXBorderMax() - box.GetXBorderMin();
        c->SelectEvent(1, true, 1);
        ASSERT_EQ(box.GetRegime(), rgDamping);
        int32_t m[5];
        for (int i = 0; i < 5; ++i) m[i] = box.GetMarker(i)->GetPosition();
        const double pixel = double(box.MarkersBox->PositionsInPixels(1)); // markers stand on pixels
        EXPECT_NEAR(m[2], Position(s, at(6)), pixel);
        EXPECT_TRUE(m[0] < m[1] && m[1] < m[2] && m[2] < m[3] && m[3] < m[4])
            << m[0] << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4];
        if (k.zooms) {
            EXPECT_LT(box.GetXBorderMax() - box.GetXBorderMin(), shown / 10);
        }
        const std::string step = Label(FrameControl<QLabel>(*main, "lblDBValue"));
        EXPECT_NEAR(std::atof(step.c_str()), 0.5, 0.02) << step;
        c->close();
        Flush();
    }
}

// A maker's trace without marker places: its first splice's markers stand around it.
TEST_F(ChildWindowTest, MarkersOfASampleEventWithoutStoredPlacesSurroundIt) {
    VANTREL_REQUIRE_SAMPLES();
    auto* ref = new TRef((SampleTraceDir() + "/example1-noyes-ofl280.sor").c_str());
    TSorFile f(ref->FileName.c_str(), "rb");
    ref->SorData->Read(&f);
    TfrmChild* c = NewWindow(ref);
    const TSorData& s = *ref->SorData;
    ASSERT_GE(s.KeyEvents->Events->GetCount(), 2);
    TRefBox& box = *c->RefBox;
    // Zoomed in on the first 60 m, as a user looks at an event 11 m into the fibre.
    box.SetXBorderMin(-100);
    box.SetXBorderMax(500);
    c->SelectEvent(1, true, 1);
    const int32_t event = Position(s, s.KeyEvents->GetEvent(1)->EPT);
    int32_t m[5];
    for (int i = 0; i < 5; ++i) m[i] = box.GetMarker(i)->GetPosition();
    EXPECT_NEAR(m[2], event, double(box.MarkersBox->PositionsInPixels(1)));
    EXPECT_TRUE(m[0] <= m[1] && m[1] < event && event < m[3] && m[3] < m[4])
        << m[0] << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4];
}

// A new refractive index moves every distance of the trace: the X axis follows it, the window
// keeps showing the same stretch of fibre and the markers their times.
TEST_F(ChildWindowTest, TheXAxisFollowsANewRefractiveIndex) {
    TRef* ref = Trace("/data/index.sor");
    TfrmChild* c = NewWindow(ref);
    TRefBox& box = *c->RefBox;
    const TSorData& s = *ref->SorData;
    // Zoomed into the middle third.
    const int32_t span = box.GetXValueMax() - box.GetXValueMin();
    box.SetXBorderMin(box.GetXValueMin() + span / 3);
    box.SetXBorderMax(box.GetXValueMin() + 2 * span / 3);
    box.MarkersBox->SetMarkerPosition(3, box.GetXValueMin() + span / 2);
    box.MarkersBox->SetMarkerPosition(1, box.GetXValueMin() + span / 3 + 100);
    const double t1 = s.DistanceToTime(box.GetMarker(1)->GetPosition() * 0.0001);
    const double borderTime = s.DistanceToTime(box.GetXBorderMin() * 0.0001);
    TRefractiveIndexCore ri(ref->SorData, &box, main->LenUnit.get());
    ASSERT_TRUE(ri.Apply(1.2, c->TraceWindowLink(main->LenUnit.get())));
    EXPECT_EQ(box.GetXValueMax(), TruncToInt32(s.GetEndDistance() * 10000));
    const double pixel = double(box.MarkersBox->PositionsInPixels(1));
    EXPECT_NEAR(box.GetXBorderMin(), s.TimeToDistance(borderTime) * 10000, pixel);
    EXPECT_NEAR(box.GetMarker(1)->GetPosition(), s.TimeToDistance(t1) * 10000, pixel);
    EXPECT_NE(c->lblViewAreaX->text().indexOf(QString::fromStdString(Distance(box.GetXBorderMax() * 0.0001))), -1)
        << c->lblViewAreaX->text().toStdString();
}

TEST_F(ChildWindowTest, DampingRightAfterOpeningMeasuresOnTheTrace) {
    // Marker 1 stands on the start of a new window's range: marker 0 of the damping regime
    // joins it there instead of going before the trace, so the step between the lines lies
    // within the trace's levels (all above -65.5 dB), not a fit to points it does not have.
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    ASSERT_EQ(c->RefBox->GetMarker(1)->GetPosition(), c->RefBox->GetXValueMin());
    c->RefBox->SetRegime(rgDamping);
    c->RefreshReadouts(true);
    EXPECT_EQ(c->RefBox->GetMarker(0)->GetPosition(), c->RefBox->GetXValueMin());
    const std::string step = Label(FrameControl<QLabel>(*main, "lblDBValue"));
    ASSERT_FALSE(step.empty());
    EXPECT_LT(std::fabs(std::atof(step.c_str())), 65.5) << step;
}

// The window fits a line between two positions on its current trace: in the panel's units it
// passes through the trace at both ends, in the trace's units it falls with the fibre's 0.35
// dB/km, and clipped to the panel its rows are those of its values.
TEST_F(ChildWindowTest, ApproximationLineFollowsTheTraceBetweenItsEnds) {
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    const TSorData& s = *c->CurrentSorData();
    TRefBox& box = *c->RefBox;
    box.SetRegime(rgApprox);
    TApproxLine line;
    line.Start = Position(s, 2000); // on the fibre before the connector at a third
    line.End = Position(s, 9000);
    box.OnApproxLineNeedData(&line);

    for (int32_t at : {line.Start, line.End})
        EXPECT_NEAR(line.ValueAt(at), c->RefBoxNeedValueForPosition(at), 30.0) << at;
    const double fall = line.LevelAt(2000) - line.LevelAt(9000);
    EXPECT_NEAR(fall, 0.35 * (s.TimeToDistance(9000) - s.TimeToDistance(2000)), 0.005);

    const TMarkersBox& markers = *box.MarkersBox;
    line.X1 = 10;
    line.X2 = 200;
    ASSERT_NE(box.OnClipLine(&line, TRect{0, 0, 2000, 2000}), 0);
    // The clipped ends are recomputed on the line through them: equal up to rounding.
    EXPECT_NEAR(line.Y1, double(markers.ValueToPixel(int32_t(line.ValueAt(line.Start)))), 1e-9);
    EXPECT_NEAR(line.Y2, double(markers.ValueToPixel(int32_t(line.ValueAt(line.End)))), 1e-9);
    // A rectangle the line does not cross shows nothing of it.
    EXPECT_EQ(box.OnClipLine(&line, TRect{0, 5000, 10, 5010}), 0);
}

TEST_F(ChildWindowTest, ThumbnailOfTheActiveWindow) {
    TRef* ref = Trace("/data/a.sor");
    TfrmChild* c = NewWindow(ref);
    TPaintBoxWidget& box = *FrameControl<TPaintBoxWidget>(*main, "OverviewBox");
    box.Invalidate();
    box.PaintControlNow();
    auto count = [&](QRgb colour) {
        const QImage& picture = box.ImageCanvas()->Image();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(TImageCanvas::ToQRgb(ref->Color)), box.width() / 2);
    EXPECT_FALSE(main->Overview->LinearMode);
    c->LinearView = true;
    c->UpdateOverview();
    EXPECT_TRUE(main->Overview->LinearMode);
}

TEST_F(ChildWindowTest, ClosingWindows) {
    TfrmChild* a = NewWindow(Trace("/data/a.sor"));
    TfrmChild* b = NewWindow(Trace("/data/b.sor"));
    QPointer<TfrmChild> pa(a), pb(b);

    // A measurement writing into the window keeps it open.
    b->CloseAllowed = false;
    EXPECT_FALSE(b->close());
    Flush();
    ASSERT_TRUE(pb);
    b->CloseAllowed = true;

    // The window that receives measurements and the event table let go of a closed window.
    main->MeasChild = b;
    main->NoToAll = 1;
    tableWindow->show();
    EXPECT_TRUE(b->close());
    EXPECT_EQ(main->MeasChild, nullptr);
    EXPECT_EQ(main->NoToAll, 1); // the other windows closing in the same run are not asked
    Flush();
    EXPECT_EQ(main->NoToAll, 0);
    EXPECT_FALSE(pb);
    ASSERT_EQ(main->ActiveChild(), a); // the window active before takes over
    EXPECT_EQ(bindings.back().Window, a);
    EXPECT_TRUE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_TRUE(tableWindow->isVisible());

    // The last window hides the bottom panel and the event table and unbinds it.
    EXPECT_TRUE(a->close());
    Flush();
    EXPECT_FALSE(pa);
    EXPECT_EQ(main->ChildCount(), 0);
    EXPECT_EQ(main->ActiveChild(), nullptr);
    EXPECT_FALSE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_FALSE(tableWindow->isVisible());
    EXPECT_EQ(bindings.back().Ref, nullptr);
    EXPECT_EQ(bindings.back().Window, nullptr);
    EXPECT_EQ(main->EventsTableRef(), nullptr);
}

TEST_F(ChildWindowTest, RemovingATraceUnbindsTheTableBeforeItIsFreed) {
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    TRef* second = Trace("/data/b.sor");
    c->AddRef(second);
    c->RefList->Current = 1;
    c->FillEventBar(true);
    ASSERT_EQ(main->EventsTableRef(), second);

    std::unique_ptr<TRef> removed = c->RemoveRef(1);
    ASSERT_EQ(removed.get(), second); // still alive here, and no longer shown
    EXPECT_EQ(main->EventsTableRef(), nullptr);
    EXPECT_EQ(bindings.back().Ref, nullptr);
    EXPECT_EQ(c->RefList->GetCount(), 1);
    EXPECT_EQ(c->RefList->Current, 0);
    removed.reset();

    EXPECT_EQ(c->RemoveRef(0), nullptr); // the window's own trace stays
    EXPECT_EQ(c->RemoveRef(3), nullptr);
    EXPECT_EQ(c->RefList->GetCount(), 1);
}

TEST_F(ChildWindowTest, AutomaticBatchModeAddsTheFirstTraceOnce) {
    main->Preferences.Add2BatchMode = 1103;
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    EXPECT_TRUE(c->AddedToBatch);
    ASSERT_EQ(main->BatchList->GetCount(), 1);
    EXPECT_EQ(main->BatchList->GetItem(0)->GetFieldCount(), TBatchData::kDefaultFieldCount);
    EXPECT_EQ(main->BatchList->GetItem(0)->GetRef()->FileName, TString("/data/a.sor"));
    c->AddRef(Trace("/data/b.sor"));
    EXPECT_EQ(main->BatchList->GetCount(), 1);

    main->Preferences.Add2BatchMode = 1104; // by command: nothing when traces are added
    TfrmChild* d = NewWindow(Trace("/data/c.sor"));
    EXPECT_FALSE(d->AddedToBatch);
    EXPECT_EQ(main->BatchList->GetCount(), 1);
}

TEST_F(ChildWindowTest, UnitLabelsByRegimeAndDistanceUnit) {
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    struct Case {
        TRefRegime regime;
        const char *db, *dbl, *orl, *refl;
    } cases[] = {
        {rgLength, "dB", "dB/km", "ORL, dB", "Refl, dB"}, {rgApprox, "dB", "dB/km", "ORL, dB", "Refl, dB"},
        {rgDamping, "Spl, dB", "Spl, km", "", ""},        {rgReflection, "Refl, dB", "Refl, km", "ORL, dB", "Refl, dB"},
        {rgDeadZone, "DZ, dB", "DZ, km", "", ""},         {rgORL, "dB", "ORL, dB", "ORL, dB", "Refl, dB"},
    };
    for (const Case& k : cases) {
        c->RefBox->SetRegime(k.regime);
        c->RefreshReadouts(true);
        SCOPED_TRACE(int(k.regime));
        EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBUnit")), k.db);
        EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBLUnit")), k.dbl);
        EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblORL_cUnit")), k.orl);
        EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblRefl_cUnit")), k.refl);
    }

    // A change of the preferred unit: every label and read-out in metres, the event table told.
    c->RefBox->SetRegime(rgLength);
    main->Preferences.DistanceUnit = luM;
    main->UpdateUnitLabels(0);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Unit")), "L, m");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Unit")), "R, m");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDLUnit")), "R - L, m");
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBLUnit")), "dB/km"); // the active window's regime
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")).find('.'), std::string::npos);
    EXPECT_FALSE(Label(FrameControl<QLabel>(*main, "lblL2Value")).empty());
    EXPECT_EQ(tableUnitRefreshes, 1);
    c->RefreshReadouts(false); // as the preferences dialog does next
    EXPECT_NE(c->lblViewAreaX->text().indexOf(QStringLiteral("] m;")), -1);

    // A window without a regime does not lead back into the refresh.
    c->RefBox->SetRegime(rgNone);
    main->UpdateUnitLabels(0);
    EXPECT_EQ(tableUnitRefreshes, 2);
}

TEST_F(ChildWindowTest, LanguagePreferencesAndColours) {
    TfrmChild* c = NewWindow(Trace("/data/a.sor"));
    main->Strings->Set(2501, "Teil");
    c->Localize();
    EXPECT_EQ(c->DivText, TString("Teil"));
    EXPECT_TRUE(c->lblViewAreaX->text().endsWith(QStringLiteral(" km/Teil")));
    EXPECT_TRUE(c->lblViewAreaY->text().endsWith(QStringLiteral(" dB/Teil")));

    TRefPreferences& p = main->Preferences;
    p.AutoScrollV = 1;
    p.ShowEventBar = 1;
    p.ShowGrid = 0;
    p.MarkerSpeedLo = 50;
    p.MarkerSpeedHi = 20;
    p.AccelDelay = 7;
    p.ZoomMode = zmRight;
    p.ZoomHorzValue = 1000;
    p.ZoomVertValue = 110;
    p.MoveOnClick = 0;
    c->ApplyPreferences();
    const TRefBox& box = *c->RefBox;
    EXPECT_TRUE(box.AutoScrollV);
    EXPECT_TRUE(box.EventBar->Visible);
    EXPECT_FALSE(box.Grid->HorLines.Visible);
    EXPECT_FALSE(box.Grid->VertLines.Visible);
    EXPECT_DOUBLE_EQ(box.MarkerMoveSpeedLo, 0.5);
    EXPECT_DOUBLE_EQ(box.MarkerMoveSpeedHi, 2.0);
    EXPECT_EQ(box.MarkerAccelDelay, 7);
    EXPECT_EQ(box.ZoomMode, zmRight);
    EXPECT_EQ(box.ZoomScaleLargeHorz, 1000);
    EXPECT_EQ(box.ZoomScaleLargeVert, 110);
    EXPECT_EQ(box.ExtRegime, erTouchScr);

    main->Colors.Set(0, RefRGB(0, 0, 255));      // left marker
    main->Colors.Set(10, RefRGB(255, 255, 255)); // background
    c->ApplyColors();
    EXPECT_EQ(box.Color, TColor(RefRGB(255, 255, 255)));
    EXPECT_EQ(box.GetMarker(1)->Pen.Color, TColor(RefRGB(0, 0, 255)) ^ 0xFFFFFFu);
}

TEST_F(ChildWindowTest, ResetViewFollowsAGrowingTrace) {
    TRef* ref = Trace("/data/meas.sor", 1000);
    TfrmChild* c = NewWindow(ref);
    TRefBox& box = *c->RefBox;
    const int32_t shortEnd = box.GetXValueMax();
    sorfix::MakeTrace(*ref->SorData, 4000, false);

    // Later results keep the window where the user put it.
    box.Zoom(zcInLarge, zcNone);
    const int32_t left = box.GetXBorderMin(), right = box.GetXBorderMax();
    c->ResetView(false);
    EXPECT_EQ(box.GetXValueMax(), shortEnd); // ranges change only with a full reset
    EXPECT_EQ(box.GetXBorderMin(), left);
    EXPECT_EQ(box.GetXBorderMax(), right);

    // The first result of a run resets ranges, markers and zoom.
    c->ResetView(true);
    EXPECT_EQ(box.GetXValueMax(), c->RefList->XMax);
    EXPECT_GT(box.GetXValueMax(), shortEnd);
    EXPECT_EQ(box.GetXBorderMin(), box.GetXValueMin());
    EXPECT_EQ(box.GetXBorderMax(), box.GetXValueMax());
    EXPECT_EQ(box.GetMarker(1)->GetPosition(), box.GetXValueMin());
    EXPECT_EQ(box.GetMarker(3)->GetPosition(), (box.GetXValueMin() + box.GetXValueMax()) / 2);
    EXPECT_EQ(c->StatusBar->Text(6).toStdString(), "L2=" + Distance(ref->SorData->GetEndDistance()) + " km");
}

// Markers put on an event 11 m behind the launch connector, in the view of the whole trace:
// the fit before the event lies on the fibre after the connector's reflection (the view closes
// in on the event so that the markers stand apart at their places), and the splice loss reads
// what the maker's analysis found; an event further out reads as it did.
TEST_F(ChildWindowTest, MarkersOfAnEventBehindTheLaunchFitTheFibreAfterItsReflection) {
    VANTREL_REQUIRE_SAMPLES();
    const struct {
        const char* file;
        double loss;
    } cases[] = {{"example1-noyes-ofl280.sor", 0.374},
                 {"demo_ab.sor", 0.209},
                 // Its fit before the event ends on the event.
                 {"example2-exfo-maxtester730c.sor", 0.652}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto* ref = new TRef((SampleTraceDir() + "/" + c.file).c_str());
        TSorFile f(ref->FileName.c_str(), "rb");
        ref->SorData->Read(&f);
        TfrmChild* w = NewWindow(ref);
        const TSorData& s = *ref->SorData;
        w->SelectEvent(1, true, 1);
        TRefBox& box = *w->RefBox;
        const TSorBlockKeyEvents1E& before = *s.KeyEvents->GetEvent(0);
        const double pulse = PulseTimeAt(s.FxdParams, before.EPT - s.TraceTimeOffset());
        EXPECT_GE(box.GetMarker(0)->GetPosition(), Position(s, before.EPT + 2 * pulse));
        EXPECT_LT(box.GetMarker(1)->GetPosition(), box.GetMarker(2)->GetPosition());
        EXPECT_NEAR(box.GetMarker(2)->GetPosition(), Position(s, s.KeyEvents->GetEvent(1)->EPT), 1.0);
        const std::string loss = Label(FrameControl<QLabel>(*main, "lblDBValue"));
        EXPECT_NEAR(std::atof(loss.c_str()), c.loss, 0.05) << loss;
    }
}

// Smoothing is a display aid: with the trace shown smoothed, every read-out reads what its
// measured points give (the return loss on the link's ends what the event table says, the splice
// loss between lines fitted by the window the same as unsmoothed).
TEST_F(ChildWindowTest, ReadOutsOfASmoothedTraceReadTheMeasuredPoints) {
    VANTREL_REQUIRE_SAMPLES();
    auto* ref = new TRef((SampleTraceDir() + "/example2-exfo-maxtester730c.sor").c_str());
    TSorFile f(ref->FileName.c_str(), "rb");
    ref->SorData->Read(&f);
    UpdateOrl(ref->SorData); // the return loss as an analysis stores it
    TfrmChild* c = NewWindow(ref);
    TSorData& s = *ref->SorData;
    TRefBox& box = *c->RefBox;
    const char* labels[] = {"lblL1Value",  "lblL2Value",    "lblDLValue",    "lblDBValue",
                            "lblDBLValue", "lblORL_cValue", "lblRefl_cValue"};
    auto readout = [&] {
        std::vector<std::string> texts;
        for (const char* name : labels) texts.push_back(Label(FrameControl<QLabel>(*main, name)));
        return texts;
    };
    auto smoothed = [&](bool on) {
        if ((s.QZVParams->IsFiltered() != 0) != on) c->DoAction(ctModeFilter);
        ASSERT_EQ(s.RawDataPts != nullptr, on);
    };
    // The return loss regime, markers on the link's ends.
    const int end = s.KeyEvents->Events->GetCount() - 1;
    auto linkEnds = [&] {
        box.SetRegime(rgORL);
        box.MarkersBox->SetMarkerPosition(3, Position(s, s.KeyEvents->GetEvent(end)->EPT));
        box.MarkersBox->SetMarkerPosition(1, Position(s, s.KeyEvents->GetEvent(0)->EPT));
        c->RefreshReadouts(true);
        return readout();
    };
    const std::vector<std::string> measured = linkEnds();
    EXPECT_EQ(measured[4], ReturnLossText(s, *main->LenUnit));
    smoothed(true);
    EXPECT_EQ(linkEnds(), measured);
    // The splice-loss regime on event 1.
    smoothed(false);
    c->SelectEvent(1, true, 1);
    const std::vector<std::string> splice = readout();
    smoothed(true);
    c->SelectEvent(1, true, 1);
    EXPECT_EQ(readout(), splice);
}

// The dead-zone read-out reads marker 0 once the user placed it: switched on with the markers
// where they stood, "DZ" reads nothing (marker 0 was never placed, here pushed onto the trace's
// start); after a Shift + click it reads the trace's height there and the click's distance.
TEST_F(ChildWindowTest, TheDeadZoneReadOutReadsTheMarkerTheUserPlaced) {
    TRef* ref = Trace("/data/dead zone.sor");
    TfrmChild* c = NewWindow(ref);
    TRefBox& box = *c->RefBox;
    box.MarkersBox->SetMarkerPosition(1, box.GetXValueMin());
    c->DoAction(ctModeDeadZone);
    ASSERT_EQ(box.GetRegime(), rgDeadZone);
    QLabel* db = FrameControl<QLabel>(*main, "lblDBValue");
    QLabel* km = FrameControl<QLabel>(*main, "lblDBLValue");
    EXPECT_EQ(Label(db), "");
    EXPECT_EQ(Label(km), "");
    EXPECT_FALSE(Label(FrameControl<QLabel>(*main, "lblDLValue")).empty());

    box.MarkersBox->SetMarkerPosition(3, box.GetXValueMax() / 2);
    box.MarkersBox->SetMarkerPosition(1, box.GetXValueMax() / 4);
    const int x = TruncToInt32(box.MarkersBox->PositionToPixel(box.GetXValueMax() / 8));
    box.MarkersBox->MouseDown(mbLeft, ssShift, x, 50);
    box.MarkersBox->MouseUp(mbLeft, ssShift, x, 50);
    EXPECT_FALSE(Label(db).empty());
    EXPECT_EQ(Label(km), Distance(box.GetMarker(0)->GetPosition() * 0.0001));
    EXPECT_NEAR(box.GetMarker(0)->GetPosition(), box.GetXValueMax() / 8, box.MarkersBox->PositionsInPixels(1));
}

// An event less than three pulses behind the event before has no fibre between them to fit:
// its markers say that the splice loss cannot be read there, until the fit is moved by hand.
TEST_F(ChildWindowTest, MarkersWithoutFibreBeforeTheEventSayTheLossCannotBeRead) {
    TRef* ref = Trace("/data/close.sor");
    TSorData& s = *ref->SorData;
    TSorBlockKeyEvents1E& e = *s.KeyEvents->GetEvent(1);
    const double pulse = PulseTimeAt(s.FxdParams, 0);
    e.EPT = TruncToInt32(2.5 * pulse);
    std::fill(std::begin(e.ML), std::end(e.ML), 0);
    TfrmChild* c = NewWindow(ref);
    c->SelectEvent(1, true, 1);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblDBValue")), "?");
    TRefBox& box = *c->RefBox;
    const int32_t m1 = box.GetMarker(1)->GetPosition();
    box.MarkersBox->SetMarkerPosition(1, (box.GetMarker(0)->GetPosition() + m1) / 2);
    ASSERT_NE(box.GetMarker(1)->GetPosition(), m1);
    EXPECT_NE(Label(FrameControl<QLabel>(*main, "lblDBValue")), "?");
}

// A new refractive index with an event's markers shown: every marker keeps its time, the
// markers stand where the dialog said, the event's place in the panel is where the table puts
// it, and the return loss the trace holds (none here) stays.
TEST_F(ChildWindowTest, ANewRefractiveIndexKeepsEveryMarkerAndTheReturnLoss) {
    VANTREL_REQUIRE_SAMPLES();
    auto* ref = new TRef((SampleTraceDir() + "/demo_ab.sor").c_str());
    TSorFile f(ref->FileName.c_str(), "rb");
    ref->SorData->Read(&f);
    TfrmChild* c = NewWindow(ref);
    TSorData& s = *ref->SorData;
    const uint16_t orl = s.KeyEvents->ORL;
    c->SelectEvent(1, true, 1);
    TRefBox& box = *c->RefBox;
    double times[5];
    for (int i = 0; i < 5; ++i) times[i] = s.DistanceToTime(box.GetMarker(i)->GetPosition() * 0.0001);
    TRefractiveIndexCore ri(ref->SorData, &box, main->LenUnit.get());
    const std::string left = ri.LeftReadout(1.46), right = ri.RightReadout(1.46);
    ASSERT_TRUE(ri.Apply(1.46, c->TraceWindowLink(main->LenUnit.get())));
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL1Value")), left);
    EXPECT_EQ(Label(FrameControl<QLabel>(*main, "lblL2Value")), right);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(box.GetMarker(i)->GetPosition(), s.TimeToDistance(times[i]) * 10000, 1.0) << i;
    const double event = s.TimeToDistance(s.KeyEvents->GetEvent(1)->EPT);
    EXPECT_NEAR(std::atof(Label(FrameControl<QLabel>(*main, "lblDBLValue")).c_str()), event, 0.00015);
    EXPECT_EQ(s.KeyEvents->ORL, orl);
}

// Lines drawn by a repaint are erased in XOR when their markers move: nothing of them stays on
// the panel (a grid point painted over a line once kept a piece of it where it had stood).
TEST_F(ChildWindowTest, MovedMarkersLeaveNothingOfTheirLinesBehind) {
    VANTREL_REQUIRE_SAMPLES();
    auto* ref = new TRef((SampleTraceDir() + "/demo_ab.sor").c_str());
    TSorFile f(ref->FileName.c_str(), "rb");
    ref->SorData->Read(&f);
    TfrmChild* c = NewWindow(ref);
    TRefBox& box = *c->RefBox;
    TPaintBoxWidget& surface = *box.SurfaceWidget();
    auto repainted = [&] {
        box.MarkersBox->Invalidate();
        surface.PaintControlNow();
        return surface.ImageCanvas()->Image().copy();
    };
    for (int event : {1, 2, 3}) {
        c->SelectEvent(event, true, 1);
        repainted(); // the lines of these markers drawn by a repaint
        c->SelectEvent(event + 1, true, 1);
        surface.PaintControlNow();
        const QImage now = surface.ImageCanvas()->Image().copy();
        EXPECT_TRUE(now == repainted()) << event;
    }
}
