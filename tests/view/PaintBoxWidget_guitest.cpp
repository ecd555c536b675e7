/*
 * Checks that TPaintBoxWidget gives a paint control its size, an image canvas and Qt's mouse
 * input. The marker test follows one marker through a full paint, a drag and a resize, and counts
 * how often the owner's picture is painted. The progress bar test reads the filled pixels straight
 * from the image, and also checks how Qt modifiers and a button become one TShiftState.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "view/MrkrsBox.h"
#include "view/PaintBoxWidget.h"
#include "view/PrgrsBar.h"

namespace {
// The event is sent straight to the widget with the buttons held, so the widget sees a drag
// without a real cursor.
void SendMove(QWidget* w, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}
// The marker is a one-pixel column whose rows are not fixed, so a match in any row counts.
bool ColumnHas(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour) return true;
    return false;
}
} // namespace

TEST(TPaintBoxWidget, HostsTheSurfaceAndDragsAMarker) {
    TMarkersBox box(5);
    box.Color = clBlack;
    int paints = 0;
    box.OnDoPaint = [&](TPaintControl*) { ++paints; };
    TPaintBoxWidget widget(&box);
    widget.resize(200, 100);
    widget.show();
    // Waits until the window is exposed, so the widget has passed its size and image canvas to the
    // box before the checks below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(box.ClientWidth, 200);
    EXPECT_EQ(box.ClientHeight, 100);
    ASSERT_NE(widget.ImageCanvas(), nullptr);
    EXPECT_EQ(box.Canvas, widget.ImageCanvas());

    box.SetReadyForDrawing();
    box.GetMarker(1)->SetVisible(true);
    // Window 0..100 on 200 pixels: 40 x 200 / 100 = column 80.
    box.SetMarkerPosition(1, 40); // column 80, drawn white by XOR on black
    box.Invalidate();
    QApplication::processEvents();
    widget.repaint();
    // One full repaint calls the owner's painting once.
    EXPECT_EQ(paints, 1);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_TRUE(ColumnHas(widget.ImageCanvas()->Image(), 80, white));

    // A drag redraws the marker by XOR without repainting the owner's picture.
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(81, 50));
    EXPECT_TRUE(box.Dragging);
    // Pixel 120 gives 60.5, which truncates to position 60.
    SendMove(&widget, QPoint(120, 50), Qt::LeftButton);
    EXPECT_EQ(box.GetMarker(1)->GetPosition(), 60);
    // Any release of the left button ends the drag, even with Ctrl held.
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(120, 50));
    EXPECT_FALSE(box.Dragging);
    widget.repaint();
    // Still one: the drag redrew only the marker by XOR.
    EXPECT_EQ(paints, 1);
    const QImage& image = widget.ImageCanvas()->Image();
    // Drawing the old line again by XOR erased column 80.
    EXPECT_FALSE(ColumnHas(image, 80, white));
    EXPECT_TRUE(ColumnHas(image, 120, white));

    // A resize repaints everything at the new size.
    widget.resize(300, 120);
    QApplication::processEvents();
    widget.repaint();
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(widget.ImageCanvas()->Width(), 300);
    EXPECT_TRUE(ColumnHas(widget.ImageCanvas()->Image(), 180, white)); // 60 of 0..100 on 300
}

// Position 25 of 0..100 on 200 pixels fills 50 columns, 0..49.
TEST(TPaintBoxWidget, ShowsAProgressBar) {
    auto bar = std::make_unique<TQProgressBar>();
    TQProgressBar* b = bar.get();
    TPaintBoxWidget widget(std::move(bar));
    widget.resize(200, 16);
    b->SetShowText(false);
    b->SetPosition(25);
    widget.PaintControlNow();
    const QImage& image = widget.ImageCanvas()->Image();
    EXPECT_EQ(image.pixel(49, 8), qRgb(0, 0, 255));
    EXPECT_NE(image.pixel(50, 8), qRgb(0, 0, 255));
    // Modifiers and the button are merged into one shift state.
    EXPECT_EQ(TPaintBoxWidget::ShiftOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::RightButton),
              TShiftState(ssShift | ssCtrl | ssRight));
}
