// The plain part of a control of the trace view: size, canvas, colour, font, cursor and the
// mouse and paint handlers that a component overrides. A widget (TPaintBoxWidget) hosts it on the
// screen; tests drive it directly with a recording canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "view/Canvas.h"

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = uint32_t;
enum : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

enum TCursor { crDefault = 0, crHSplit = -14, crVSplit = -15, crCross = -3, crHourGlass = -11 };

class TPaintControl;

using TNotifyEvent = std::function<void(TPaintControl* Sender)>;
using TMouseEvent = std::function<void(TPaintControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TPaintControl* Sender, TShiftState Shift, int X, int Y)>;

// What the screen side does for a control.
class TControlHost {
public:
    virtual ~TControlHost();
    // Repaint the whole control soon (Paint runs on a cleared canvas).
    virtual void Invalidate() = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // Keep receiving the mouse outside the control (true) or stop (false).
    virtual void SetMouseCapture(bool capture) = 0;
};

class TPaintControl {
public:
    TPaintControl();
    virtual ~TPaintControl();
    TPaintControl(const TPaintControl&) = delete;
    TPaintControl& operator=(const TPaintControl&) = delete;

    // The canvas everything is drawn on (not owned unless given with SetCanvas).
    TCanvas* Canvas = nullptr;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TColor Color = clBtnFace; // background the host clears to before Paint
    TFont Font;
    TCursor Cursor = crDefault;
    bool MouseCapture = false;
    TControlHost* Host = nullptr;

    TNotifyEvent OnPaint;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;

    // Takes ownership of canvas and draws on it from now on.
    void SetCanvas(std::unique_ptr<TCanvas> canvas);
    void SetClientSize(int width, int height);
    TRect ClientRect() const { return TRect{0, 0, ClientWidth, ClientHeight}; }
    // Clamps (x, y) into the client area, its right and bottom edges included.
    void ClampToClient(int& x, int& y) const;
    void Invalidate();
    void SetCursor(TCursor cursor);
    void SetMouseCapture(bool capture);

    // The handlers; the base versions call the events above (Paint first gives the canvas the
    // control's font and its colour as the brush).
    virtual void Paint();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick();
    // The client size changed.
    virtual void Resize() {}

private:
    std::unique_ptr<TCanvas> ownedCanvas;
};

// Gives control a new canvas of type C (made with width and height), sizes the control's client
// area to match and returns the canvas: how tests and off-screen drawing set a control up.
template <class C> C* AttachCanvas(TPaintControl& control, int width, int height) {
    auto canvas = std::make_unique<C>(width, height);
    C* raw = canvas.get();
    control.SetCanvas(std::move(canvas));
    control.SetClientSize(width, height);
    return raw;
}
