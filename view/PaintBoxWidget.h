// The widget that puts a plain control of the trace view (drawing surface, progress bar,
// rubber-band box) on the screen: it gives the control a persistent image canvas of its size,
// runs the control's Paint on a cleared image when the control asks for a repaint, shows the
// image in paintEvent (XOR drawings made between repaints show at once) and passes the mouse on.
#pragma once

#include <QWidget>
#include <memory>

#include "view/Control.h"
#include "view/ImageCanvas.h"

class TPaintBoxWidget : public QWidget, public TControlHost {
public:
    // The control is not owned unless given as a unique_ptr; it must outlive a borrowed one.
    explicit TPaintBoxWidget(TPaintControl* control, QWidget* parent = nullptr);
    explicit TPaintBoxWidget(std::unique_ptr<TPaintControl> control, QWidget* parent = nullptr);
    ~TPaintBoxWidget() override;

    TPaintControl* Control() const { return control; }
    TImageCanvas* ImageCanvas() const { return canvas; }
    // Runs a pending repaint of the control into the image now (tests and printing use it).
    void PaintControlNow();

    void Invalidate() override;
    void SetCursor(TCursor cursor) override;
    void SetMouseCapture(bool capture) override;

    static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Attach();
    // Gives the control and its image the widget's size (a new size asks for a repaint).
    void SyncSize();
    bool ButtonOf(Qt::MouseButton button, TMouseButton& out) const;

    std::unique_ptr<TPaintControl> owned;
    TPaintControl* control;
    TImageCanvas* canvas = nullptr;
    bool needsPaint = true;
    bool painting = false;
    bool updateQueued = false;
};
