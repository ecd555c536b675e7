// The trace panel on the screen (offscreen): keys through the application hook, the mouse on
// the surface, the scroll bars, and XOR drawing that always matches a full repaint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "view/RefBox.h"
#include "view/Refdraw.h"

namespace {

// A window with a panel of 400 x 300 showing a sloping trace with two reflections over
// positions 0..4000 and values 0..3000, in the length regime.
struct TPanelWindow {
    QWidget window;
    TRefBox* box;
    QLabel* label;
    std::vector<double> levels;
    TLevelArrayPoints points{nullptr, 0, 0, 1};
    int paints = 0;
    int viewChanges = 0;

    TPanelWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel("x", &window);
        box = new TRefBox(&window);
        layout->addWidget(label);
        layout->addWidget(box, 1);
        window.resize(420, 340);

        for (int i = 0; i < 4000; ++i)
            levels.push_back(-0.5 - i * 0.0005 + (i % 1000 == 500 ? 1.0 : 0.0) + 0.05 * std::sin(i * 0.7));
        points = TLevelArrayPoints(levels, 0.0, 0.0001);
        box->MaxZoomScaleX = box->MaxZoomScaleY = 100;
        box->SetMinMaxValues(0, 4000, 0, 3000);
        box->OnPaint = [this](TPaintControl*) {
            ++paints;
            DrawRefTrace(&points, clBlue, 0, box->MarkersBox.get(), 10000, 1000, 0);
        };
        box->SetOnNeedValueForPosition([this](int32_t p) {
            int i = std::clamp(p, 0, 3999);
            return int(3000 - 1000 * levels[size_t(i)]);
        });
        box->OnApproxLineNeedData = [this](TApproxLine* line) {
            // The line through the trace's values at both ends.
            double y1 = box->GetOnNeedValueForPosition()(line->Start);
            double y2 = box->GetOnNeedValueForPosition()(line->End);
            line->BoxSlope = line->End == line->Start ? 0 : (y2 - y1) / (line->End - line->Start);
            line->BoxOffset = y1 - line->BoxSlope * line->Start;
        };
        box->OnViewAreaChanged = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
            ++viewChanges;
        };
        box->MarkersBox->SetMarkerPosition(1, 1000);
        box->MarkersBox->SetMarkerPosition(3, 2000);
        box->SetRegime(rgLength);
        box->SetReadyForDrawing(true);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        Flush();
    }
    ~TPanelWindow() { box->Activate(false); }

    TPaintBoxWidget* Surface() const { return box->SurfaceWidget(); }
    void Flush() {
        QApplication::processEvents();
        Surface()->repaint();
    }
    int32_t Pos(int marker) const { return box->GetMarker(marker)->GetPosition(); }
    // The surface as it is now, and as a full repaint draws it.
    QImage Now() { return Surface()->ImageCanvas()->Image().copy(); }
    QImage Repainted() {
        box->MarkersBox->Invalidate();
        Surface()->PaintControlNow();
        return Now();
    }
};

void SendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool autoRepeat = false) {
    QKeyEvent e(type, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(to, &e);
}

} // namespace

TEST(TRefBoxWidget, Layout) {
    TPanelWindow w;
    EXPECT_EQ(w.box->VertScrollBarWidget()->width(), 16);
    EXPECT_EQ(w.box->HorzScrollBarWidget()->height(), 16);
    EXPECT_EQ(w.box->CornerPanel()->width(), 16);
    EXPECT_EQ(w.box->HorzScrollBarWidget()->maximum(), 1000);
    EXPECT_EQ(w.box->MarkersBox->ClientWidth, w.Surface()->width());
    EXPECT_GT(w.box->MarkersBox->ClientWidth, 350);
    EXPECT_EQ(w.box->MarkersBox->ClientHeight, w.box->height() - 16 - 2 * w.box->frameWidth());
    EXPECT_EQ(w.box->MarkersBox->ClientWidth, w.box->width() - 16 - 2 * w.box->frameWidth());
    EXPECT_GE(w.paints, 1);
}

TEST(TRefBoxWidget, ArrowKeysThroughTheHookWithAcceleration) {
    TPanelWindow w;
    w.box->MarkerMoveSpeedLo = 1.0; // 10 or 11 positions per pixel: a step of 11 or 12
    w.box->MarkerMoveSpeedHi = 5.0;
    w.box->MarkerAccelDelay = 10;
    const int32_t slow = TruncToInt32(w.box->MarkersBox->PositionsInPixels(1.0));
    const int32_t fast = TruncToInt32(w.box->MarkersBox->PositionsInPixels(5.0));
    ASSERT_NE(slow, fast);
    w.box->Activate(true);
    EXPECT_EQ(TRefBox::KeyHookOwner(), w.box);

    // Held down: the platform repeats press and release; the repeated releases do not count.
    std::vector<int32_t> steps;
    for (int k = 0; k < 13; ++k) {
        int32_t before = w.Pos(1);
        if (k > 0) SendKey(w.label, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, true);
        SendKey(w.label, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, k > 0);
        steps.push_back(before - w.Pos(1));
    }
    SendKey(w.label, QEvent::KeyRelease, Qt::Key_Left);
    std::vector<int32_t> expected(11, slow);
    expected.push_back(fast);
    expected.push_back(fast);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(w.box->RepeatCount, 0);

    // A key that nobody takes travels up the widgets: it still counts once.
    SendKey(w.label, QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(w.box->RepeatCount, 1);
    SendKey(w.label, QEvent::KeyRelease, Qt::Key_A);

    // Through the window, as the platform delivers it.
    int32_t before = w.Pos(3);
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(w.Pos(3), before + slow);
    // Alt scrolls.
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_GT(w.box->HorzScrollBar.Position, 0);
    EXPECT_EQ(w.box->HorzScrollBarWidget()->value(), w.box->HorzScrollBar.Position);

    // Without the hook the keys go to the widgets.
    w.box->Activate(false);
    before = w.Pos(3);
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(w.Pos(3), before);
}

TEST(TRefBoxWidget, OtherWindowsKeepTheirKeys) {
    TPanelWindow w;
    w.box->Activate(true);
    QWidget dialog;
    auto* edit = new QLineEdit("abc", &dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    edit->setCursorPosition(3);
    const int32_t before = w.Pos(1);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(w.Pos(1), before);
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST(TRefBoxWidget, OneHookForTheWholeProgram) {
    TPanelWindow a, b;
    a.box->Activate(true);
    b.box->Activate(true);
    EXPECT_EQ(TRefBox::KeyHookOwner(), b.box);
    a.box->Activate(false); // not a's hook any more: b keeps it
    EXPECT_EQ(TRefBox::KeyHookOwner(), b.box);
    b.box->Activate(false);
    EXPECT_EQ(TRefBox::KeyHookOwner(), nullptr);

    // A click on the surface focuses the panel, which takes the hook.
    a.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a.window));
    QTest::mouseClick(a.Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(a.box->hasFocus());
    EXPECT_EQ(TRefBox::KeyHookOwner(), a.box);
    a.label->setFocusPolicy(Qt::StrongFocus);
    a.label->setFocus();
    EXPECT_EQ(TRefBox::KeyHookOwner(), nullptr);
    // A deleted panel leaves no hook behind.
    {
        TPanelWindow c;
        c.box->Activate(true);
    }
    EXPECT_EQ(TRefBox::KeyHookOwner(), nullptr);
}

TEST(TRefBoxWidget, MouseOnTheSurface) {
    TPanelWindow w;
    const int x = 300;
    QTest::mouseClick(w.Surface(), Qt::RightButton, Qt::NoModifier, QPoint(x, 100));
    EXPECT_EQ(w.Pos(3), TruncToInt32(w.box->MarkersBox->PixelToPosition(x)));

    // An Alt drag zooms to the band.
    QTest::mousePress(w.Surface(), Qt::LeftButton, Qt::AltModifier, QPoint(40, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), w.Surface()->mapToGlobal(QPointF(200, 150)), Qt::NoButton,
                     Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(w.Surface(), &move);
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, Qt::AltModifier, QPoint(200, 150));
    EXPECT_GT(w.box->GetXBorderMin(), 300);
    EXPECT_LT(w.box->GetXBorderMax(), 2200);
    EXPECT_GE(w.viewChanges, 1);
}

TEST(TRefBoxWidget, ScrollBarsMoveTheWindow) {
    TPanelWindow w;
    w.box->Zoom(zcInLarge, zcInLarge);
    const int changes = w.viewChanges;
    w.box->HorzScrollBarWidget()->setValue(1000);
    EXPECT_EQ(w.box->GetXBorderMax(), 4000);
    EXPECT_EQ(w.box->HorzScrollBar.Position, 1000);
    w.box->VertScrollBarWidget()->setValue(1000);
    EXPECT_EQ(w.box->GetYBorderMax(), 3000);
    EXPECT_EQ(w.viewChanges, changes + 2);
    w.box->ScrollTo(0, true, true);
    EXPECT_EQ(w.box->HorzScrollBarWidget()->value(), 0);
    EXPECT_EQ(w.box->GetXBorderMin(), 0);
}

// XOR drawing between repaints leaves exactly what a full repaint draws.
TEST(TRefBoxWidget, XorDrawingMatchesAFullRepaint) {
    TPanelWindow w;
    w.box->UpdateMarkersColors(0, nullptr);
    w.box->EventBar->ImageList = EventMarkImages();
    w.box->EventBar->Visible = true;
    w.box->EventBar->MarkAlign = emaCenter;
    for (int k = 0; k < 6; ++k) w.box->EventBar->AddMark(TRefEventMark{k % 8, k, 500 + 600 * k});
    w.box->ApproxMarkerOffset = 300;
    w.Flush();
    const int paints = w.paints;

    auto check = [&](const char* step) {
        QImage now = w.Now();
        EXPECT_TRUE(now == w.Repainted()) << step;
    };
    for (TRefRegime r : {rgApprox, rgDamping, rgDeadZone, rgLandmark, rgLength, rgDamping}) {
        w.box->SetRegime(r);
        check("regime");
    }
    w.box->MarkersBox->SetMarkerPosition(3, 2500);
    check("marker 3");
    w.box->MarkersBox->SetMarkerPosition(0, 700);
    check("marker 0");
    w.box->EventBar->SetActiveMark(2);
    check("event mark");
    w.box->EventBar->SetActiveMark(4);
    check("another event mark");
    // Marker moves by keys draw no trace.
    w.box->Activate(true);
    const int before = w.paints;
    for (int k = 0; k < 5; ++k) QTest::keyClick(w.window.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(w.paints, before);
    check("keys");
    EXPECT_GT(w.paints, paints); // the checks themselves repaint
}
