/*
 * Hosts a TPaintControl in a Qt widget. The control draws into a persistent TImageCanvas, and
 * paintEvent copies that image to the screen. needsPaint decides whether the control's Paint must
 * rerun on a cleared image first. Canvas changes outside Paint, such as XOR markers, only queue a
 * screen update, so they show without rebuilding the image. Mouse events are translated into the
 * control's buttons and shift state.
 */
#include "view/PaintBoxWidget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

TPaintBoxWidget::TPaintBoxWidget(TPaintControl* c, QWidget* parent) : QWidget(parent), control(c) { Attach(); }

TPaintBoxWidget::TPaintBoxWidget(std::unique_ptr<TPaintControl> c, QWidget* parent)
    : QWidget(parent), owned(std::move(c)), control(owned.get()) {
    Attach();
}

TPaintBoxWidget::~TPaintBoxWidget() {
    // Only detaches a host that is still this widget.
    if (control && control->Host == this) control->Host = nullptr;
    // The callback captures this and must not outlive the widget.
    if (canvas) canvas->OnChanged = nullptr;
}

void TPaintBoxWidget::Attach() {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!control) return;
    // A control that already has an image canvas keeps it; otherwise it gets a new one.
    canvas = dynamic_cast<TImageCanvas*>(control->Canvas);
    if (!canvas) {
        auto c = std::make_unique<TImageCanvas>();
        canvas = c.get();
        control->SetCanvas(std::move(c));
    }
    canvas->OnChanged = [this] {
        // XOR drawings between repaints: show the image again soon (once per event-loop turn).
        if (painting || updateQueued) return;
        updateQueued = true;
        update();
    };
    control->Host = this;
    SyncSize();
}

void TPaintBoxWidget::Invalidate() {
    // Without needsPaint the next paintEvent would only show the old image.
    needsPaint = true;
    update();
}

void TPaintBoxWidget::SetCursor(TCursor cursor) {
    switch (cursor) {
    case crHSplit: setCursor(Qt::SplitHCursor); break;
    case crVSplit: setCursor(Qt::SplitVCursor); break;
    case crCross: setCursor(Qt::CrossCursor); break;
    case crHourGlass: setCursor(Qt::WaitCursor); break;
    // Every other cursor falls back to the widget's default.
    default: unsetCursor(); break;
    }
}

void TPaintBoxWidget::SetMouseCapture(bool capture) {
    // While a button is held the widget that took the press already gets every move and the
    // release; only a capture without a button needs an explicit grab.
    if (capture && QGuiApplication::mouseButtons() == Qt::NoButton)
        grabMouse();
    else if (!capture && QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TPaintBoxWidget::SyncSize() {
    if (!control || !canvas) return;
    // Equal sizes return early, so an unchanged size forces no repaint.
    if (canvas->Width() == width() && canvas->Height() == height() && control->ClientWidth == width() &&
        control->ClientHeight == height())
        return;
    control->SetClientSize(width(), height());
    // Resizing the image fills it with the control's colour.
    canvas->SetSize(width(), height(), control->Color);
    needsPaint = true;
}

void TPaintBoxWidget::PaintControlNow() {
    SyncSize();
    if (!control || !canvas || !needsPaint) return;
    // Cleared before Paint, so a repaint requested during Paint is not lost.
    needsPaint = false;
    // Suppresses the OnChanged updates that the control's own drawing would queue.
    painting = true;
    canvas->Clear(control->Color);
    control->Paint();
    painting = false;
}

void TPaintBoxWidget::paintEvent(QPaintEvent*) {
    // Reset first, so canvas changes after this point queue a new update.
    updateQueued = false;
    PaintControlNow();
    QPainter p(this);
    if (canvas)
        p.drawImage(0, 0, canvas->Image());
    else
        p.fillRect(rect(), palette().window());
}

void TPaintBoxWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SyncSize();
    // A new size needs the image shown again even when SyncSize changed nothing.
    update();
}

TShiftState TPaintBoxWidget::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

bool TPaintBoxWidget::ButtonOf(Qt::MouseButton button, TMouseButton& out) const {
    switch (button) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    // Other buttons return false, and the event handlers then ignore the event.
    default: return false;
    }
}

void TPaintBoxWidget::mousePressEvent(QMouseEvent* event) {
    TMouseButton b;
    if (!control || !ButtonOf(event->button(), b)) return;
    QPoint p = event->position().toPoint();
    control->MouseDown(b, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPaintBoxWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!control) return;
    QPoint p = event->position().toPoint();
    control->MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPaintBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton b;
    if (!control || !ButtonOf(event->button(), b)) return;
    QPoint p = event->position().toPoint();
    control->MouseUp(b, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPaintBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton b;
    if (!control || !ButtonOf(event->button(), b)) return;
    QPoint p = event->position().toPoint();
    // A double click arrives as a second press marked ssDouble, followed by DblClick.
    control->MouseDown(b, ShiftOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
    control->DblClick();
}
