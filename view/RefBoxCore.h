// The trace panel without its widgets: two integer axes (positions horizontally, values
// vertically) with the visible window inside the whole range, the zoom, scroll and vertical
// follow arithmetic, the measuring regimes with their markers and approximation lines, the
// painting order, the marker colours and the keyboard and mouse rules. The panel does not know
// what a trace is: its owner paints the traces and gives values and line fits through events.
// TRefBox puts it on the screen with scroll bars and the keyboard hook; tests drive it directly
// on a recording canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "view/Canvas.h"
#include "view/Control.h"
#include "view/EventBar.h"
#include "view/Grid.h"
#include "view/MrkrsBox.h"
#include "view/RBand.h"

enum TRefRegime {
    rgNone,
    rgLength,
    rgApprox,
    rgDamping,
    rgReflection,
    rgDeadZone,
    rgORL,
    rgElLog,
    rgElLin,
    rgLengthT,
    rgDampingT,
    rgLandmark
};
// erTouchScr: every left press on the surface starts the rubber band.
enum TExtRegime { erNone, erTouchScr };
// The point of the window that stays in place when zooming.
enum TZoomMode { zmLeft, zmCenter, zmRight, zmScroll };
enum TZoomCommand { zcNone, zcAll, zcInSmall, zcInLarge, zcOutSmall, zcOutLarge };

// A fitted line between two positions, exchanged between the panel and its owner.
struct TApproxLine {
    int Kind = 0;   // 0 approximation line, 5 dead-zone line
    int Start = -1; // positions of the two ends
    int End = -2;
    double X1 = 0.0, X2 = 0.0;              // pixel columns of the ends (the panel, before clipping)
    double Y1 = 0.0, Y2 = 0.0;              // pixel rows of the ends (the owner's clipping)
    double Slope = 0.0, Offset = 0.0;       // the fit in the owner's physical units
    double BoxSlope = 0.0, BoxOffset = 0.0; // the fit in the panel's units

    double ValueAt(double position) const { return BoxSlope * position + BoxOffset; }
    double LevelAt(double x) const { return Slope * x + Offset; }
};

// A scroll bar as the panel sees it; the widget shows it.
struct TScrollBarState {
    int Min = 0;
    int Max = 1000;
    int PageSize = 10;
    int Position = 0;
};

// A keyboard message as the hook receives it.
enum TKeyMessageKind { kmKeyDown, kmSysKeyDown, kmKeyUp, kmSysKeyUp, kmOther };
enum : int { VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28 };
struct TKeyMessage {
    TKeyMessageKind Kind = kmOther;
    int Key = 0;           // virtual key code
    TShiftState Shift = 0; // Shift, Ctrl and Alt held when the key went down
};

using TApproxLineNeedDataEvent = std::function<void(TApproxLine* ApproxLine)>;
// Fills Y1, Y2 and clips X1, Y1, X2, Y2 to the rectangle; nonzero when a part is visible.
using TClipLineEvent = std::function<int(TApproxLine* ApproxLine, TRect ClipRect)>;
using TViewAreaChangedEvent =
    std::function<void(int32_t XBorderMin, int32_t XBorderMax, int32_t XValueMin, int32_t XValueMax, int32_t YBorderMin,
                       int32_t YBorderMax, int32_t YValueMin, int32_t YValueMax)>;

class TRefBoxCore {
public:
    static constexpr int kMarkersCount = 5;

    TRefBoxCore();
    virtual ~TRefBoxCore();
    TRefBoxCore(const TRefBoxCore&) = delete;
    TRefBoxCore& operator=(const TRefBoxCore&) = delete;

    // ---- parts (owned) ----
    std::unique_ptr<TMarkersBox> MarkersBox; // the drawing surface with the 5 markers
    std::unique_ptr<TGrid> Grid;
    std::unique_ptr<TRefEventBar> EventBar;
    std::unique_ptr<TRubberBand> RubberBand;
    std::unique_ptr<TApproxLine> ApproxLineA;
    std::unique_ptr<TApproxLine> ApproxLineB;
    std::unique_ptr<TApproxLine> DeadZoneLine;
    TScrollBarState VertScrollBar;
    TScrollBarState HorzScrollBar;

    // ---- state ----
    int RepeatCount = 0;      // key-down repetitions of the current key
    int RepeatMouse = 0;      // repetitions of a mouse-driven marker step
    int CenterValue = -65535; // the trace's value at the window's centre (vertical follow)
    // Marker gaps kept for the damping regime: differences of two positions, which need 64 bits.
    int64_t DampingGapLeft = 0;
    int64_t DampingGapRight = 0;
    int64_t DampingGapMiddle = 0;
    TColor ApproxLineColor = 0; // XOR pen colours (set with the marker colours)
    TColor DeadZoneLineColor = 0;
    int ReadyForDrawing = 0;
    TColor Color = clSilver; // the panel's background

    // ---- settings (stored; none repaints by itself) ----
    TExtRegime ExtRegime = erNone;
    TZoomMode ZoomMode = zmLeft;
    int ApproxLineWidth = 2;
    int ApproxMarkerOffset = 0;
    bool AutoScrollV = false;
    bool AutoMarkerJamp = false;
    int DeadZoneLineWidth = 0;
    int64_t DeadZoneMarkerOffset = 0; // marker 1 less marker 0 in the dead-zone regime
    // Whether the user placed marker 0 in the dead-zone regime (a Shift + click, a drag, Shift +
    // arrow keys), where the regime's values are read: until then they read nothing. Kept when
    // the regime is left and taken again with marker 0 at the same gap before marker 1.
    bool DeadZoneMarkerPlaced = false;
    double MarkerMoveSpeedHi = 1.0; // pixels per step
    double MarkerMoveSpeedLo = 0.1;
    int MarkerAccelDelay = 10;
    double MaxZoomScaleX = 0.0; // must be positive before the window is adjusted
    double MaxZoomScaleY = 0.0;
    int ZoomScaleLargeHorz = 500; // percent
    int ZoomScaleLargeVert = 500;
    int ZoomScaleSmallHorz = 130;
    int ZoomScaleSmallVert = 130;
    double GridMarksScaleX = 1.0, GridMarksScaleY = 1.0;
    double GridMarksOffsetX = 0.0, GridMarksOffsetY = 0.0;
    bool GridMarks = false; // paint the grid with labels

    // ---- events ----
    TApproxLineNeedDataEvent OnApproxLineNeedData;
    TClipLineEvent OnClipLine;
    TMarkerPositionChangedEvent OnMarkerPositionChanged;
    TNotifyEvent OnPaint; // the owner draws its traces (Sender is the drawing surface)
    TViewAreaChangedEvent OnViewAreaChanged;
    // Kept in the drawing surface, which asks it for the markers' crossing dots.
    const TNeedValueForPositionEvent& GetOnNeedValueForPosition() const { return MarkersBox->OnNeedValueForPosition; }
    void SetOnNeedValueForPosition(TNeedValueForPositionEvent e) { MarkersBox->OnNeedValueForPosition = std::move(e); }
    // Kept in the event strip.
    const TEventMarkSelectedEvent& GetOnRefEventMarkSelected() const { return EventBar->OnEventMarkSelected; }
    void SetOnRefEventMarkSelected(TEventMarkSelectedEvent e) { EventBar->OnEventMarkSelected = std::move(e); }

    // ---- properties with a write of their own ----
    TGrid* GetGrid() const { return Grid.get(); }
    void SetGrid(const TGrid& v) { Grid->Assign(v); }
    TRefEventBar* GetEventBar() const { return EventBar.get(); }
    void SetEventBar(const TRefEventBar& v) { EventBar->Assign(v); }
    TRubberBand* GetRubberBand() const { return RubberBand.get(); }
    void SetRubberBand(const TRubberBand& v) { RubberBand->Assign(v); }
    TRefRegime GetRegime() const { return Regime; }
    void SetRegime(TRefRegime regime);
    void SetExtRegime(TExtRegime r) { ExtRegime = r; }
    void SetRepeatMouse(int n) { RepeatMouse = n; }
    int GetMinMarkersSpace() const { return MarkersBox->MinMarkersSpace; }
    void SetMinMarkersSpace(int v) { MarkersBox->MinMarkersSpace = v; }
    TMarker* GetMarker(int i) const { return MarkersBox->GetMarker(i); }

    // Window and ranges, on the drawing surface (no adjustment, notification or repaint).
    int32_t GetXBorderMin() const { return MarkersBox->XBorderMin; }
    int32_t GetXBorderMax() const { return MarkersBox->XBorderMax; }
    int32_t GetXValueMin() const { return MarkersBox->XValueMin; }
    int32_t GetXValueMax() const { return MarkersBox->XValueMax; }
    int32_t GetYBorderMin() const { return MarkersBox->YBorderMin; }
    int32_t GetYBorderMax() const { return MarkersBox->YBorderMax; }
    int32_t GetYValueMin() const { return MarkersBox->YValueMin; }
    int32_t GetYValueMax() const { return MarkersBox->YValueMax; }
    void SetXBorderMin(int32_t v) { MarkersBox->SetXBorderMin(v); }
    void SetXBorderMax(int32_t v) { MarkersBox->SetXBorderMax(v); }
    void SetXValueMin(int32_t v) { MarkersBox->SetXValueMin(v); }
    void SetXValueMax(int32_t v) { MarkersBox->SetXValueMax(v); }
    void SetYBorderMin(int32_t v) { MarkersBox->SetYBorderMin(v); }
    void SetYBorderMax(int32_t v) { MarkersBox->SetYBorderMax(v); }
    void SetYValueMin(int32_t v) { MarkersBox->SetYValueMin(v); }
    void SetYValueMax(int32_t v) { MarkersBox->SetYValueMax(v); }

    // ---- window ----
    // Ranges and window to these values, then fitted to the maximum zoom; no notification.
    void SetMinMaxValues(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
    // Fit the window into the range and the maximum zoom, and set the scroll bar.
    void AdjustBordersX();
    void AdjustBordersY();
    // A requested window fitted to the range and the maximum zoom around centre; returns the
    // window's width.
    int CheckBordersX(int32_t& min, int32_t& max, int32_t centre) const;
    int CheckBordersY(int32_t& min, int32_t& max, int32_t centre) const;
    static int CheckBorders(int32_t& min, int32_t& max, int32_t centre, int32_t valueMin, int32_t valueMax,
                            double maxScale);
    // True when either command would change its axis.
    bool CanDoZoom(TZoomCommand cmdX, TZoomCommand cmdY) const;
    // The new window of one axis for a zoom-in or zoom-out command; anchor is the point that
    // stays in place for zmScroll, as a fraction of the window.
    void ZoomCalc(bool horizontal, int32_t& min, int32_t& max, double anchor, TZoomCommand cmd) const;
    void Zoom(TZoomCommand cmdX, TZoomCommand cmdY);
    // Centres the window on fractions of the ranges, keeping its size.
    void SetViewCenter(double x, double y);
    void ScrollTo(int position, bool horizontal, bool notify);
    void ScrollBy(int delta, bool horizontal, bool notify);
    // A scroll bar was moved by the user to position.
    void ScrollBarScrolled(bool horizontal, int position);
    // The rubber band's corners in pixels (not ordered): zoom to them.
    void RubberBandZoom(int xFrom, int xTo, int yFrom, int yTo);
    void ViewAreaChanged();
    void SetReadyForDrawing(bool v);
    bool GetReadyForDrawing() const { return ReadyForDrawing != 0; }

    // ---- regimes, painting, input ----
    // Places the markers of the regime at thirds of the visible window.
    void SetViewMarkers();
    // The surface's painting before its markers: traces, grid, event strip, then the lines (XOR).
    void DoPaint(TPaintControl* Sender);
    // Draws one line with an XOR pen: a second call erases it.
    void DrawApproxLine(TApproxLine* line);
    void MarkerPositionChanged(TMarker* marker, int32_t position);
    // Colour table of count entries (see the trace window's colours), or the defaults when
    // count is 0 or colours is null; repaints.
    void UpdateMarkersColors(int count, const TColor* colours);
    // The keyboard: arrow keys move markers or scroll; handled is set for the four arrows.
    void ProcessMessage(const TKeyMessage& msg, bool& handled);
    // The mouse. Alt + left drag (and any drag on a touch screen) draws the rubber band that
    // zooms; so does Shift + left drag, because the usual Linux desktops take Alt + drag for
    // moving the window: a Shift + left press waits for the mouse to move 5 pixels (the band
    // from the press) or to come up (the Shift + click of the regime: marker 0, or the press
    // without Shift's meaning where Shift has none).
    void DoMouseDown(TPaintControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DoMouseMove(TPaintControl* Sender, TShiftState Shift, int X, int Y);
    void DoMouseUp(TPaintControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // A mouse-driven marker step with acceleration; index < 0 moves all markers.
    void ShiftMarker(int index, int direction);

protected:
    // The panel needs painting again (the widget repaints its surface soon).
    virtual void Repaint();
    // A scroll bar's position was set (the widget shows it).
    virtual void ScrollBarsChanged() {}

private:
    struct TAxis; // one axis of the window with its range, zoom limit and scroll bar
    TAxis AxisX();
    TAxis AxisY();
    void AdjustBorders(TAxis axis);
    // The scroll bar's position for the window of an axis: the window's offset in the range,
    // scaled from the part of the range the window leaves free onto the bar; 0 when it leaves
    // none.
    static int64_t ScrollPositionOf(const TAxis& axis);
    void ZoomAxisToBand(TAxis axis, int from, int to);
    void ZoomAxis(TAxis axis, TZoomCommand cmd);
    void CentreAxis(TAxis axis, double f);
    void FollowVertically(bool forward);
    void SetScrollPosition(TScrollBarState& bar, int64_t position);
    void MoveMarkerToPixel(int index, int x);
    // Marker 0 is about to be moved by the user: in the dead-zone regime it is placed.
    void UserMovesMarker(int index) {
        if (index == 0 && Regime == rgDeadZone) DeadZoneMarkerPlaced = true;
    }
    // How far a Shift + left press must move to be a drag (the band) rather than a click.
    static constexpr int kShiftDragPixels = 5;
    // A press that no rubber band took: Shift's markers, the event strip, markers 1 and 3.
    void PressAt(TMouseButton Button, TShiftState Shift, int X, int Y);
    void FitLine(TApproxLine* line, int startMarker, int endMarker);
    // Erases the line, fits it between the markers anew and draws it.
    void RefitLine(TApproxLine* line, int startMarker, int endMarker);
    void FitDeadZoneLines();
    // The lines of the regime in force, drawn (or, a second time, erased) by XOR.
    void DrawRegimeLines();
    int MarkerPos(int index) const { return MarkersBox->GetMarker(index)->GetPosition(); }
    bool MarkerVisible(int index) const { return MarkersBox->GetMarker(index)->GetVisible(); }
    void ShowMarker(int index, bool visible) { MarkersBox->GetMarker(index)->SetVisible(visible); }
    // Changes the crossing dot of a hidden marker (its picture stays consistent).
    void SetDot(int index, bool dot) { MarkersBox->GetMarker(index)->ShowIntersection = dot; }

    TRefRegime Regime = rgNone;
    // A Shift + left press not yet told apart as a click or a drag.
    struct TShiftPress {
        bool Pending = false;
        TShiftState Shift = 0;
        int X = 0, Y = 0;
    } shiftPress;
};
