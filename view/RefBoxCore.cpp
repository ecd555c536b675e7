/*
 * Holds the rules of the trace panel without any widget code. It owns the markers box (the drawing
 * surface with its markers and its value and border limits), the grid, the event strip, the
 * approximation lines and the rubber band, and it routes the box's callbacks to its own handlers.
 * On each axis the visible window [BorderMin, BorderMax] lies inside [ValueMin, ValueMax]; zoom,
 * scroll, centring and band zoom change the borders and then mostly go through AdjustBorders,
 * which enforces the zoom limit and the range and moves the scroll bar. Regimes choose which
 * markers show and which lines are drawn. Lines are drawn in XOR, so a change draws the old line
 * to erase it, refits, and draws again.
 */
#include "view/RefBoxCore.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Truncation toward zero of an extended value into 64 bits (saturating, NaN gives 0).
int64_t Trunc64(long double v) {
    // v != v is true only for NaN. The limits of ±9.2e18 keep the conversion inside the int64_t
    // range (about ±9.22e18), where converting a float is defined.
    if (v != v) return 0;
    if (v >= 9.2e18L) return INT64_C(9200000000000000000);
    if (v <= -9.2e18L) return -INT64_C(9200000000000000000);
    return int64_t(v);
}

} // namespace

// The border fields and the bar are references into the markers box and the core's scroll-bar
// state, so writes through a TAxis change them directly; ValueMin and ValueMax are copies. A TAxis
// is built anew by AxisX or AxisY for each operation.
struct TRefBoxCore::TAxis {
    int32_t& BorderMin;
    int32_t& BorderMax;
    int32_t ValueMin;
    int32_t ValueMax;
    double MaxScale;
    TScrollBarState& Bar;
    bool Horizontal;
};

TRefBoxCore::TAxis TRefBoxCore::AxisX() {
    TMarkersBox& b = *MarkersBox;
    return TAxis{b.XBorderMin, b.XBorderMax, b.XValueMin, b.XValueMax, MaxZoomScaleX, HorzScrollBar, true};
}

TRefBoxCore::TAxis TRefBoxCore::AxisY() {
    TMarkersBox& b = *MarkersBox;
    return TAxis{b.YBorderMin, b.YBorderMax, b.YValueMin, b.YValueMax, MaxZoomScaleY, VertScrollBar, false};
}

TRefBoxCore::TRefBoxCore() {
    // Markers 0 to 4 are the ones used below. Markers 1 and 3 start at positions 22 and 42;
    // markers 0 and 4 are made longer, and marker 2 shorter and drawn with a thicker pen.
    MarkersBox = std::make_unique<TMarkersBox>(kMarkersCount);

    Grid = std::make_unique<TGrid>();
    for (TGridLines* lines : {&Grid->HorLines, &Grid->VertLines}) {
        lines->DrawBorder = false;
        lines->FixedInterval = false;
        lines->LinesCount = 9;
        lines->MarksCount = 49;
        lines->MarksSize = 1;
        lines->Pen.Color = clWhite;
        lines->Visible = true;
    }
    Grid->HorLines.Pen.Style = psDot;
    Grid->VertLines.Pen.Style = psDash;

    TMarkersBox& box = *MarkersBox;
    box.OnMarkerPositionChanged = [this](TMarker* m, int32_t p) { MarkerPositionChanged(m, p); };
    box.OnDoMouseDown = [this](TPaintControl* s, TMouseButton b, TShiftState sh, int x, int y) {
        DoMouseDown(s, b, sh, x, y);
    };
    box.OnDoMouseMove = [this](TPaintControl* s, TShiftState sh, int x, int y) { DoMouseMove(s, sh, x, y); };
    box.OnDoMouseUp = [this](TPaintControl* s, TMouseButton b, TShiftState sh, int x, int y) {
        DoMouseUp(s, b, sh, x, y);
    };
    box.OnDoPaint = [this](TPaintControl* s) { DoPaint(s); };
    box.SetMarkerPosition(1, 22);
    box.SetMarkerPosition(3, 42);
    box.GetMarker(0)->Length = 40;
    box.GetMarker(4)->Length = 40;
    box.GetMarker(2)->Length = 20;
    box.GetMarker(2)->Pen.Width = 2;

    EventBar = std::make_unique<TRefEventBar>();
    EventBar->Surface = MarkersBox.get();

    // Applies the default colours. The dead-zone line starts with the approximation colour that
    // this call has just set.
    UpdateMarkersColors(0, nullptr);
    DeadZoneLineColor = ApproxLineColor;

    ApproxLineA = std::make_unique<TApproxLine>();
    ApproxLineB = std::make_unique<TApproxLine>();
    DeadZoneLine = std::make_unique<TApproxLine>();
    // Kind 5 makes DrawApproxLine use the dead-zone pen and add a vertical segment at the start.
    DeadZoneLine->Kind = 5;

    // The band draws on whatever canvas the surface has at the time.
    RubberBand = std::make_unique<TRubberBand>(MarkersBox.get(), nullptr);
    RubberBand->OnRubberBand = [this](int x0, int x1, int y0, int y1) { RubberBandZoom(x0, x1, y0, y1); };

    // Reports nothing at this point, because ViewAreaChanged returns until the core is ready for
    // drawing.
    ViewAreaChanged();
}

// The lines, grid, strip and band go before the surface they draw on.
TRefBoxCore::~TRefBoxCore() {
    // Everything that draws on or refers to the markers box is released before the box.
    DeadZoneLine.reset();
    ApproxLineB.reset();
    ApproxLineA.reset();
    Grid.reset();
    EventBar.reset();
    RubberBand.reset();
    MarkersBox.reset();
}

void TRefBoxCore::Repaint() { MarkersBox->Invalidate(); }

// ---- window --------------------------------------------------------------------------------------

void TRefBoxCore::SetMinMaxValues(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    // The window first covers the whole range. AdjustBorders then widens nothing, since the width
    // equals the range, but it still sets the bars to their start and refreshes the centre value.
    TMarkersBox& b = *MarkersBox;
    b.SetXValueMin(xMin);
    b.SetXValueMax(xMax);
    b.SetYValueMin(yMin);
    b.SetYValueMax(yMax);
    b.SetXBorderMin(xMin);
    b.SetXBorderMax(xMax);
    b.SetYBorderMin(yMin);
    b.SetYBorderMax(yMax);
    AdjustBordersX();
    AdjustBordersY();
}

void TRefBoxCore::SetScrollPosition(TScrollBarState& bar, int64_t position) {
    // max(bar.Min, bar.Max) keeps the upper limit of std::clamp at or above the lower one.
    // ScrollBarsChanged then lets the widget show the new state.
    bar.Position = ClampToInt32(std::clamp<int64_t>(position, bar.Min, std::max(bar.Min, bar.Max)));
    ScrollBarsChanged();
}

// Differences and products in 64 bits: a trace of several hundred kilometres has millions of
// positions, and a million times the bar's span of 1000 does not fit 32 bits.
void TRefBoxCore::AdjustBorders(TAxis a) {
    // Four steps follow. A window narrower than range / MaxScale is widened from its minimum:
    // range 1,000,000 with MaxScale 100 turns a width of 5000 into 10000. A window wider than the
    // range becomes the whole range. A window past either end is shifted back with its width kept.
    // Finally the bar and the centre value are updated.
    int64_t w = int64_t(a.BorderMax) - a.BorderMin;
    const int64_t range = int64_t(a.ValueMax) - a.ValueMin;
    if ((long double)w * a.MaxScale < (long double)range) {
        w = Trunc64((long double)range / a.MaxScale);
        a.BorderMax = ClampToInt32(int64_t(a.BorderMin) + w);
    }
    if (range < w) {
        a.BorderMin = a.ValueMin;
        a.BorderMax = a.ValueMax;
        return;
    }
    if (a.BorderMax > a.ValueMax) {
        a.BorderMax = a.ValueMax;
        a.BorderMin = ClampToInt32(int64_t(a.BorderMax) - w);
    }
    if (a.BorderMin < a.ValueMin) {
        a.BorderMin = a.ValueMin;
        a.BorderMax = ClampToInt32(int64_t(a.BorderMin) + w);
    }
    SetScrollPosition(a.Bar, ScrollPositionOf(a));
    // Only the horizontal axis refreshes CenterValue, taken as the trace value at the middle of
    // the window.
    if (a.Horizontal && MarkersBox->OnNeedValueForPosition)
        CenterValue = MarkersBox->OnNeedValueForPosition(ClampToInt32((int64_t(a.BorderMin) + a.BorderMax) / 2));
}

// Maps the window's offset within the free part of the range onto the bar. Example: range
// 0..10000, window 2000..4000 and bar 0..1000 give 2000 * 1000 / 8000 = 250. A window that fills
// the range returns 0, which also avoids dividing by zero.
int64_t TRefBoxCore::ScrollPositionOf(const TAxis& a) {
    const int64_t range = int64_t(a.ValueMax) - a.ValueMin;
    const int64_t width = int64_t(a.BorderMax) - a.BorderMin;
    if (width == range) return 0;
    const int64_t span = int64_t(a.Bar.Max) - a.Bar.Min;
    const int64_t offset = int64_t(a.BorderMin) - a.ValueMin;
    if (a.Horizontal) return Trunc64((long double)offset * span / (long double)(range - width) + a.Bar.Min);
    return offset * span / (range - width) + a.Bar.Min;
}

void TRefBoxCore::AdjustBordersX() { AdjustBorders(AxisX()); }

void TRefBoxCore::AdjustBordersY() { AdjustBorders(AxisY()); }

// Keeps the zoom between 1 and maxScale, keeps the centre at its relative place in the window,
// shifts the window inside the range, and returns its width. Example: range 0..1000 with maxScale
// 10 and a request of 100..110 centred at 110: the zoom of 100 is cut to 10, the width becomes
// 100, d = 10 / 10 * 100 = 100, and the result is 10..110. A request of zero width divides the
// range by zero, so the zoom becomes maxScale.
int TRefBoxCore::CheckBorders(int32_t& min, int32_t& max, int32_t centre, int32_t valueMin, int32_t valueMax,
                              double maxScale) {
    const long double range = (long double)(int64_t(valueMax) - valueMin);
    const long double requested = (long double)(int64_t(max) - min);
    long double zoom = range / requested;
    if (zoom > maxScale) zoom = maxScale;
    if (zoom < 1.0L) zoom = 1.0L;
    const int64_t width = Trunc64(range / zoom);
    // Floating division: the centre keeps its relative place in the window.
    const int64_t d = Trunc64((long double)(int64_t(centre) - min) / requested * width);
    int64_t lo = int64_t(centre) - d;
    int64_t hi = int64_t(centre) + width - d;
    if (lo < valueMin) {
        lo = valueMin;
        hi = int64_t(valueMin) + width;
    } else if (hi > valueMax) {
        hi = valueMax;
        lo = int64_t(valueMax) - width;
    }
    min = ClampToInt32(lo);
    max = ClampToInt32(hi);
    return ClampToInt32(width);
}

int TRefBoxCore::CheckBordersX(int32_t& min, int32_t& max, int32_t centre) const {
    return CheckBorders(min, max, centre, MarkersBox->XValueMin, MarkersBox->XValueMax, MaxZoomScaleX);
}

int TRefBoxCore::CheckBordersY(int32_t& min, int32_t& max, int32_t centre) const {
    return CheckBorders(min, max, centre, MarkersBox->YValueMin, MarkersBox->YValueMax, MaxZoomScaleY);
}

bool TRefBoxCore::CanDoZoom(TZoomCommand cmdX, TZoomCommand cmdY) const {
    // Zooming out or showing all needs a window smaller than the range. Zooming in needs room
    // under the zoom limit (w * maxScale > range). Any other command is false. The result is true
    // when either axis can move.
    auto can = [](TZoomCommand cmd, int32_t bMin, int32_t bMax, int32_t vMin, int32_t vMax, double maxScale) {
        const int64_t w = int64_t(bMax) - bMin, range = int64_t(vMax) - vMin;
        switch (cmd) {
        case zcAll:
        case zcOutSmall:
        case zcOutLarge: return w < range;
        case zcInSmall:
        case zcInLarge: return (long double)w * maxScale > (long double)range;
        default: return false;
        }
    };
    const TMarkersBox& b = *MarkersBox;
    return can(cmdX, b.XBorderMin, b.XBorderMax, b.XValueMin, b.XValueMax, MaxZoomScaleX) ||
           can(cmdY, b.YBorderMin, b.YBorderMax, b.YValueMin, b.YValueMax, MaxZoomScaleY);
}

void TRefBoxCore::ZoomCalc(bool horizontal, int32_t& min, int32_t& max, double anchor, TZoomCommand cmd) const {
    const int64_t w = int64_t(max) - min;
    // The scales are percentages. Zooming out multiplies: w 1000 with 130 gives 1300. A scale of 0
    // leaves a zoom in unchanged and makes a zoom out give a width of 0.
    const int small = horizontal ? ZoomScaleSmallHorz : ZoomScaleSmallVert;
    const int large = horizontal ? ZoomScaleLargeHorz : ZoomScaleLargeVert;
    long double d = (long double)w;
    switch (cmd) {
    // Zooming in divides as integers first (12345 with 130 gives 9400).
    case zcInSmall: d = small ? (long double)(w / small * 100) : d; break;
    case zcInLarge: d = large ? (long double)(w / large * 100) : d; break;
    case zcOutSmall: d = Trunc64(double(w) * 0.01 * small); break;
    case zcOutLarge: d = Trunc64(double(w) * large * 0.01); break;
    default: break;
    }
    double a = 0.0;
    switch (ZoomMode) {
    case zmCenter: a = 0.5; break;
    case zmRight: a = 1.0; break;
    case zmScroll: a = anchor; break;
    default: a = 0.0; break;
    }
    // The pivot, at fraction a of the old window, stays in place. Example: zmCenter, window
    // 0..1000 and a new width of 1300 give a pivot of 500 and a window of -150..1150;
    // AdjustBorders later brings it back inside the range.
    const long double pivot = (long double)w * a + min;
    min = ClampToInt32(Trunc64(pivot - d * a));
    max = ClampToInt32(Trunc64(pivot + d * (1 - a)));
}

void TRefBoxCore::ZoomAxis(TAxis a, TZoomCommand cmd) {
    // zcAll takes the whole range. Commands outside zcInSmall..zcOutLarge leave the borders as
    // they are, but the window is still adjusted.
    if (cmd == zcAll) {
        a.BorderMin = a.ValueMin;
        a.BorderMax = a.ValueMax;
    } else if (cmd >= zcInSmall && cmd <= zcOutLarge) {
        // The bar's position as a fraction of its span: the point that stays for zmScroll.
        const double anchor = a.Bar.Max == a.Bar.Min ? 0.0 : double(a.Bar.Position) / (double(a.Bar.Max) - a.Bar.Min);
        ZoomCalc(a.Horizontal, a.BorderMin, a.BorderMax, anchor, cmd);
    }
    AdjustBorders(a);
}

void TRefBoxCore::Zoom(TZoomCommand cmdX, TZoomCommand cmdY) {
    // Zoom commands are ignored until the core is ready for drawing.
    if (!ReadyForDrawing) return;
    ZoomAxis(AxisX(), cmdX);
    ZoomAxis(AxisY(), cmdY);
    ViewAreaChanged();
    Repaint();
}

// The window of one axis keeps its size and is centred on the fraction f of the range.
void TRefBoxCore::CentreAxis(TAxis a, double f) {
    const int64_t w = int64_t(a.BorderMax) - a.BorderMin;
    // Example: range 0..1000, width 200 and f 0.5 give c = 500 and the window 400..600. w / 2 is
    // an integer division.
    const long double c = a.ValueMin + (long double)(int64_t(a.ValueMax) - a.ValueMin) * f;
    a.BorderMin = ClampToInt32(Trunc64(c - w / 2));
    a.BorderMax = ClampToInt32(int64_t(a.BorderMin) + w);
    AdjustBorders(a);
}

void TRefBoxCore::SetViewCenter(double x, double y) {
    const int32_t oldLeft = MarkersBox->XBorderMin, oldTop = MarkersBox->YBorderMin;
    CentreAxis(AxisX(), x);
    CentreAxis(AxisY(), y);
    // The width is kept, so any move shows as a change of the minimum border; the host is told
    // only when the window moved.
    if (MarkersBox->XBorderMin != oldLeft || MarkersBox->YBorderMin != oldTop) {
        ViewAreaChanged();
        Repaint();
    }
}

void TRefBoxCore::ScrollTo(int position, bool horizontal, bool notify) {
    TMarkersBox& b = *MarkersBox;
    TScrollBarState& bar = horizontal ? HorzScrollBar : VertScrollBar;
    SetScrollPosition(bar, position);
    // The bar's fraction p / span is mapped onto the free range (range - width). Example: X range
    // 0..10000, a window 2000 wide and the bar 0..1000 at 250 give c = 8000 * 250 / 1000 = 2000. A
    // bar with no span moves nothing.
    const int64_t p = int64_t(bar.Position) - bar.Min;
    const int64_t span = int64_t(bar.Max) - bar.Min;
    if (span <= 0) return;
    if (horizontal) {
        const int64_t w = int64_t(b.XBorderMax) - b.XBorderMin;
        const long double c = b.XValueMin + (long double)(int64_t(b.XValueMax) - b.XValueMin - w) * p / span;
        // The window already stands there: nothing moves and nobody is told.
        if (Trunc64(c) == b.XBorderMin) return;
        // A move to larger positions counts as forward; FollowVertically uses this.
        const bool forward = c > b.XBorderMin;
        b.XBorderMin = ClampToInt32(Trunc64(c));
        b.XBorderMax = ClampToInt32(Trunc64(w + c));
        if (AutoScrollV && MarkersBox->OnNeedValueForPosition) FollowVertically(forward);
    } else {
        const int64_t h = int64_t(b.YBorderMax) - b.YBorderMin;
        const int64_t c = (int64_t(b.YValueMax) - b.YValueMin - h) * p / span + b.YValueMin;
        if (c == b.YBorderMin) return;
        b.YBorderMin = ClampToInt32(c);
        b.YBorderMax = ClampToInt32(c + h);
    }
    if (notify) {
        ViewAreaChanged();
        Repaint();
    }
}

void TRefBoxCore::ScrollBy(int delta, bool horizontal, bool notify) {
    const TScrollBarState& bar = horizontal ? HorzScrollBar : VertScrollBar;
    // The sum is taken in 64 bits and clamped, so a large delta cannot wrap the bar position.
    ScrollTo(ClampToInt32(int64_t(bar.Position) + delta), horizontal, notify);
}

// A move of the widget's bar always reports the new window and repaints.
void TRefBoxCore::ScrollBarScrolled(bool horizontal, int position) { ScrollTo(position, horizontal, true); }

// After a horizontal move the vertical window follows the trace toward larger values while
// scrolling forward; scrolling backward brings the largest sampled value to the middle.
void TRefBoxCore::FollowVertically(bool forward) {
    TMarkersBox& b = *MarkersBox;
    auto value = [this](int64_t p) { return int64_t(MarkersBox->OnNeedValueForPosition(ClampToInt32(p))); };
    const int64_t W = int64_t(b.XBorderMax) - b.XBorderMin;
    // The trace is sampled at W/2, W/4 and W/6 from each edge of the horizontal window; best holds
    // the largest sample.
    int64_t best = -65535;
    for (int k = 2; k <= 6; k += 2) {
        best = std::max(best, value(b.XBorderMin + W / k));
        best = std::max(best, value(b.XBorderMax - W / k));
    }
    const int64_t centre = value((int64_t(b.XBorderMin) + b.XBorderMax) / 2);
    const int64_t mid = (int64_t(b.YBorderMax) + b.YBorderMin) / 2;
    int64_t shift;
    if (forward) {
        if (CenterValue - centre > 0) {
            shift = 0;
        } else {
            // Moving the window down by shift centres it on the centre sample. Example: window
            // 0..100 (mid 50) and a centre value of 300 give a shift of -250 and a window of
            // 250..350. While the stored CenterValue is still larger than the centre sample, a
            // forward move leaves the window where it is.
            shift = mid - centre;
            CenterValue = ClampToInt32(centre);
        }
    } else {
        shift = mid - best;
        CenterValue = ClampToInt32(best);
    }
    const int64_t h = int64_t(b.YBorderMax) - b.YBorderMin;
    int64_t top = b.YBorderMin - shift;
    // The upper limit is applied first and the lower one last, so a window taller than the range
    // starts at YValueMin.
    if (top + h > b.YValueMax) top = b.YValueMax - h;
    if (top < b.YValueMin) top = b.YValueMin;
    b.YBorderMin = ClampToInt32(top);
    b.YBorderMax = ClampToInt32(top + h);
    // The vertical bar shows where the window went (a window filling the range leaves it).
    if (int64_t(b.YValueMax) - b.YValueMin != h) SetScrollPosition(VertScrollBar, ScrollPositionOf(AxisY()));
}

// One axis of the band: the pixels from .. to (not ordered), or the whole range when the band
// was dragged backwards.
void TRefBoxCore::ZoomAxisToBand(TAxis a, int from, int to) {
    const TMarkersBox& b = *MarkersBox;
    int32_t lo = a.ValueMin, hi = a.ValueMax;
    if (to >= from) {
        // The box converts the pixels to positions or values. Equal ends are widened by one unit,
        // so the window is never empty.
        lo = TruncToInt32(a.Horizontal ? b.PixelToPosition(from) : b.PixelToValue(from));
        hi = TruncToInt32(a.Horizontal ? b.PixelToPosition(to) : b.PixelToValue(to));
        if (lo == hi) hi = ClampToInt32(int64_t(lo) + 1);
    }
    // CheckBorders keeps the band within the zoom limit and the range; a backwards drag, which
    // left lo..hi as the whole range, passes through unchanged.
    CheckBorders(lo, hi, ClampToInt32((int64_t(lo) + hi) / 2), a.ValueMin, a.ValueMax, a.MaxScale);
    a.BorderMin = lo;
    a.BorderMax = hi;
    AdjustBorders(a);
}

void TRefBoxCore::RubberBandZoom(int xFrom, int xTo, int yFrom, int yTo) {
    // A band of less than 5 pixels either way zooms nowhere; the band has already taken
    // itself off the surface.
    if (std::abs(int64_t(xTo) - xFrom) < 5 || std::abs(int64_t(yTo) - yFrom) < 5) return;
    ZoomAxisToBand(AxisX(), xFrom, xTo);
    ZoomAxisToBand(AxisY(), yFrom, yTo);
    ViewAreaChanged();
    Repaint();
}

void TRefBoxCore::ViewAreaChanged() {
    // Nothing reaches the host before the core is ready for drawing or while no handler is set.
    if (!ReadyForDrawing || !OnViewAreaChanged) return;
    const TMarkersBox& b = *MarkersBox;
    OnViewAreaChanged(b.XBorderMin, b.XBorderMax, b.XValueMin, b.XValueMax, b.YBorderMin, b.YBorderMax, b.YValueMin,
                      b.YValueMax);
}

void TRefBoxCore::SetReadyForDrawing(bool v) {
    // Readiness is passed on to the box, and the colours are applied again, which also repaints.
    ReadyForDrawing = v ? 1 : 0;
    MarkersBox->SetReadyForDrawing();
    UpdateMarkersColors(0, nullptr);
}

// ---- regimes -------------------------------------------------------------------------------------

void TRefBoxCore::FitLine(TApproxLine* line, int startMarker, int endMarker) {
    line->Start = MarkerPos(startMarker);
    line->End = MarkerPos(endMarker);
    // Without a data handler the line keeps its old fit and only its ends change.
    if (OnApproxLineNeedData) OnApproxLineNeedData(line);
}

void TRefBoxCore::RefitLine(TApproxLine* line, int startMarker, int endMarker) {
    // The old line has to be drawn before the refit: the XOR draw removes it, and after the refit
    // it could no longer be found.
    DrawApproxLine(line);
    FitLine(line, startMarker, endMarker);
    DrawApproxLine(line);
}

// Line A from marker 1 to marker 3, the dead-zone line from marker 0 to marker 1 with line A's
// fit; both drawn.
void TRefBoxCore::FitDeadZoneLines() {
    ApproxLineA->Start = MarkerPos(1);
    ApproxLineA->End = MarkerPos(3);
    DeadZoneLine->Start = MarkerPos(0);
    DeadZoneLine->End = MarkerPos(1);
    if (OnApproxLineNeedData) OnApproxLineNeedData(ApproxLineA.get());
    // The dead-zone line takes line A's fit, so it continues line A across the span from marker 0
    // to marker 1.
    DeadZoneLine->Slope = ApproxLineA->Slope;
    DeadZoneLine->Offset = ApproxLineA->Offset;
    DeadZoneLine->BoxSlope = ApproxLineA->BoxSlope;
    DeadZoneLine->BoxOffset = ApproxLineA->BoxOffset;
    DrawApproxLine(ApproxLineA.get());
    DrawApproxLine(DeadZoneLine.get());
}

void TRefBoxCore::SetRegime(TRefRegime regime) {
    // Setting the regime already in force does nothing.
    if (regime == Regime) return;
    TMarkersBox& b = *MarkersBox;
    ShowMarker(1, false);
    ShowMarker(3, false);

    // Gaps and positions are worked out in 64 bits: markers at the two ends of a long trace lie
    // further apart than a 32-bit int holds, and a gap added at the end of the range would wrap.
    auto gap = [this](int from, int to) { return int64_t(MarkerPos(to)) - MarkerPos(from); };
    auto place = [&b](int i, int64_t position) { b.SetMarkerPosition(i, ClampToInt32(position)); };

    // Leave the old regime: keep its gaps and erase its lines.
    if (Regime == rgDamping) {
        DampingGapLeft = gap(0, 1);
        DampingGapRight = gap(3, 4);
        DampingGapMiddle = gap(1, 2);
    }
    // Regime still holds the old regime here, so the lines drawn, which erases them, are the old
    // regime's lines.
    DrawRegimeLines();
    if (Regime == rgDeadZone) DeadZoneMarkerOffset = gap(0, 1);

    // Marker 3 is set once more against a shown marker 1, so that the spacing rule applies.
    ShowMarker(1, true);
    if (Regime == rgLandmark) b.SetMarkerPosition(3, MarkerPos(3));
    ShowMarker(1, false);

    // While the new regime is set up, marker moves leave the lines alone.
    Regime = rgNone;
    if (regime == rgDamping) {
        // With no stored gap and more than 10 positions of room, the default gap is
        // ApproxMarkerOffset and the middle gap is half the distance from marker 1 to marker 3.
        // Example: marker 1 at 100 and marker 3 at 300 put marker 2 at 200.
        if (DampingGapLeft == 0 && int64_t(MarkerPos(1)) - b.XValueMin > 10) {
            DampingGapLeft = ApproxMarkerOffset;
            DampingGapMiddle = gap(1, 3) / 2;
        }
        if (DampingGapRight == 0 && int64_t(b.XValueMax) - MarkerPos(3) > 10) {
            DampingGapRight = ApproxMarkerOffset;
            DampingGapMiddle = gap(1, 3) / 2;
        }
        SetDot(1, false);
        SetDot(3, false);
        ShowMarker(1, true);
        ShowMarker(3, true);
        // place clamps each 64-bit position into int32, so a gap near the ends of the range cannot
        // wrap.
        place(0, MarkerPos(1) - DampingGapLeft);
        ShowMarker(0, true);
        place(2, MarkerPos(1) + DampingGapMiddle);
        ShowMarker(2, true);
        place(4, MarkerPos(3) + DampingGapRight);
        ShowMarker(4, true);
        // In damping, line A fits markers 0 to 1 and line B fits markers 3 to 4.
        FitLine(ApproxLineA.get(), 0, 1);
        DrawApproxLine(ApproxLineA.get());
        FitLine(ApproxLineB.get(), 3, 4);
        DrawApproxLine(ApproxLineB.get());
    } else if (regime == rgLandmark) {
        // Landmark shows only marker 1, drawn as a dot.
        for (int i : {0, 2, 3, 4}) {
            ShowMarker(i, false);
            SetDot(i, false);
        }
        SetDot(1, true);
        ShowMarker(1, true);
    } else {
        for (int i : {0, 2, 4}) ShowMarker(i, false);
        SetDot(1, false);
        SetDot(3, false);
        if (regime == rgApprox) {
            FitLine(ApproxLineA.get(), 1, 3);
            DrawApproxLine(ApproxLineA.get());
        } else if (regime == rgDeadZone) {
            place(0, MarkerPos(1) - DeadZoneMarkerOffset);
            // When marker 0 did not land at the kept offset, DeadZoneMarkerPlaced is cleared.
            if (int64_t(MarkerPos(1)) - MarkerPos(0) != DeadZoneMarkerOffset) DeadZoneMarkerPlaced = false;
            FitDeadZoneLines();
            ShowMarker(0, true);
        } else {
            // Any other regime, length among them, shows markers 1 and 3 as dots.
            SetDot(1, true);
            SetDot(3, true);
        }
        ShowMarker(1, true);
        ShowMarker(3, true);
    }
    // The regime is set last, so the marker moves made during set-up did not refit any lines.
    Regime = regime;
}

void TRefBoxCore::SetViewMarkers() {
    TMarkersBox& b = *MarkersBox;
    const bool damping = Regime == rgDamping, deadZone = Regime == rgDeadZone;
    const int32_t right = b.XBorderMax;
    // All markers shown in the regime are first parked on the right edge, the rightmost first, and
    // then placed from left to right at the thirds of the window. Example: window 0..900 gives 0
    // at 299, 1 at 300, 2 at 450, 3 at 600 and 4 at 601.
    if (damping || deadZone) b.SetMarkerPosition(4, right);
    b.SetMarkerPosition(3, right);
    if (damping) b.SetMarkerPosition(2, right);
    b.SetMarkerPosition(1, right);
    if (damping) b.SetMarkerPosition(0, right);
    const int64_t w = int64_t(b.XBorderMax) - b.XBorderMin;
    const int64_t a = b.XBorderMin + w / 3;
    const int64_t c = b.XBorderMin + 2 * w / 3;
    if (damping || deadZone) b.SetMarkerPosition(0, ClampToInt32(a - 1));
    if (deadZone) DeadZoneMarkerPlaced = false;
    b.SetMarkerPosition(1, ClampToInt32(a));
    if (damping) b.SetMarkerPosition(2, ClampToInt32(a + (c - a) / 2));
    b.SetMarkerPosition(3, ClampToInt32(c));
    if (damping) b.SetMarkerPosition(4, ClampToInt32(c + 1));
}

// ---- painting ------------------------------------------------------------------------------------

void TRefBoxCore::DoPaint(TPaintControl* Sender) {
    if (!ReadyForDrawing) return;
    TMarkersBox& b = *MarkersBox;
    if (Regime == rgNone) {
        // The switch shows markers on the surface that is being painted, and the surface
        // paints every marker once more at the end: paint it all again afterwards.
        SetRegime(rgLength);
        Repaint();
    }
    // The host's paint runs first, then the grid, the event strip, and the lines on top.
    if (OnPaint) OnPaint(Sender);
    if (b.Canvas) {
        const TRect client = b.ClientRect();
        // The grid labels follow the borders through scale and offset. Example: scale 0.5, offset
        // 10 and borders 0..1000 label 10..510.
        if (GridMarks)
            Grid->Paint(b.Canvas, client, b.XBorderMin * GridMarksScaleX + GridMarksOffsetX,
                        b.XBorderMax * GridMarksScaleX + GridMarksOffsetX,
                        b.YBorderMin * GridMarksScaleY + GridMarksOffsetY,
                        b.YBorderMax * GridMarksScaleY + GridMarksOffsetY, 0, 0);
        else
            Grid->Paint(b.Canvas, client, 0, 0);
    }
    // The event strip shows the same horizontal window as the surface.
    EventBar->SetVisiblePos(b.XBorderMin, b.XBorderMax);
    EventBar->Paint();
    // The lines go over everything else, as they are drawn and erased between repaints (in XOR,
    // like the markers after them): a grid point or a mark drawn over a line would stay behind
    // as a piece of it when the line is erased.
    DrawRegimeLines();
}

void TRefBoxCore::DrawRegimeLines() {
    // Draws the lines of the current regime. Because they are drawn in XOR, the same call also
    // erases them; SetRegime relies on this.
    switch (Regime) {
    case rgDamping:
        DrawApproxLine(ApproxLineA.get());
        DrawApproxLine(ApproxLineB.get());
        break;
    case rgApprox: DrawApproxLine(ApproxLineA.get()); break;
    case rgDeadZone:
        DrawApproxLine(ApproxLineA.get());
        DrawApproxLine(DeadZoneLine.get());
        break;
    default: break;
    }
}

void TRefBoxCore::DrawApproxLine(TApproxLine* line) {
    // Lines need the trace-value handler and a canvas; without either, nothing is drawn.
    if (!line || !MarkersBox->OnNeedValueForPosition) return;
    TMarkersBox& b = *MarkersBox;
    TCanvas* canvas = b.Canvas;
    if (!canvas) return;
    // The box's pen is saved and restored, so the line's colour and width affect only this
    // drawing. The pen style comes from the intersection pen.
    const TPen saved = canvas->Pen;
    canvas->Pen = b.Intersection->Pen;
    if (line->Kind == 0) {
        canvas->Pen.Color = ApproxLineColor;
        canvas->Pen.Width = ApproxLineWidth;
    } else {
        canvas->Pen.Color = DeadZoneLineColor;
        canvas->Pen.Width = DeadZoneLineWidth;
    }
    // The line's value at a position, converted to a pixel row of the surface.
    auto rowOf = [&](int32_t position) { return TruncToInt32(b.ValueToPixel(TruncToInt32(line->ValueAt(position)))); };
    // With a clip handler, the host receives the pixel x of both ends and the canvas clip
    // rectangle. It sets Y1 and Y2, and the segment is drawn only when it returns true. In both
    // paths the start x is moved by half a pen width.
    if (OnClipLine) {
        line->X1 = double(b.PositionToPixel(line->Start));
        line->X2 = double(b.PositionToPixel(line->End));
        if (OnClipLine(line, canvas->ClipRect())) {
            canvas->MoveTo(TruncToInt32(ApproxLineWidth / 2 + line->X1), TruncToInt32(line->Y1));
            canvas->LineTo(TruncToInt32(line->X2), TruncToInt32(line->Y2));
        }
    } else {
        canvas->MoveTo(TruncToInt32(b.PositionToPixel(line->Start) + canvas->Pen.Width / 2), rowOf(line->Start));
        canvas->LineTo(TruncToInt32(b.PositionToPixel(line->End)), rowOf(line->End));
    }
    // For kind 5, a vertical segment joins the line's value at its start to the trace's own value
    // at that position.
    if (line->Kind == 5) {
        const int x = TruncToInt32(b.PositionToPixel(line->Start));
        canvas->MoveTo(x, rowOf(line->Start));
        canvas->LineTo(x, TruncToInt32(b.ValueToPixel(b.OnNeedValueForPosition(line->Start))));
    }
    canvas->Pen = saved;
}

void TRefBoxCore::MarkerPositionChanged(TMarker* marker, int32_t position) {
    if (!ReadyForDrawing) return;
    const int index = marker ? marker->Index : -1;
    // UserMovesMarker is called only for the marker the user is dragging.
    if (MarkersBox->Dragging && MarkersBox->DraggedMarker == index) UserMovesMarker(index);
    // Refits need the data handler. In damping only the line of the moved marker is refitted. In
    // dead zone both lines are erased before FitDeadZoneLines fits and draws them again.
    if (OnApproxLineNeedData) {
        switch (Regime) {
        case rgApprox: RefitLine(ApproxLineA.get(), 1, 3); break;
        case rgDamping:
            if (index == 0 || index == 1)
                RefitLine(ApproxLineA.get(), 0, 1);
            else if (index == 3 || index == 4)
                RefitLine(ApproxLineB.get(), 3, 4);
            break;
        case rgDeadZone:
            DrawApproxLine(ApproxLineA.get());
            DrawApproxLine(DeadZoneLine.get());
            FitDeadZoneLines();
            break;
        default: break;
        }
    }
    if (OnMarkerPositionChanged) OnMarkerPositionChanged(marker, position);
}

// colours slots: 0 marker 1, 1 marker 3, 2 marker 4, 3 marker 2, 4 grid, 5 approximation line, 6
// intersection dot, 7 event mark, 8 dead-zone line, 10 background. Pen colours are stored as c ^
// background, so an XOR draw over the background shows c. Without colours, fixed masks are XORed
// with the background instead.
void TRefBoxCore::UpdateMarkersColors(int count, const TColor* colours) {
    TMarkersBox& b = *MarkersBox;
    TPen& dot = b.Intersection->Pen;
    if (count > 0 && colours) {
        if (count > 10) Color = colours[10];
        const TColor base = ColorToRGB(Color);
        auto xored = [base](TColor c) { return ColorToRGB(c) ^ base; };
        b.GetMarker(1)->Pen.Color = xored(colours[0]);
        if (count > 1) b.GetMarker(3)->Pen.Color = xored(colours[1]);
        if (count > 2) b.GetMarker(4)->Pen.Color = xored(colours[2]);
        if (count > 3) b.GetMarker(2)->Pen.Color = xored(colours[3]);
        if (count > 4) Grid->HorLines.Pen.Color = colours[4];
        if (count > 5) ApproxLineColor = xored(colours[5]);
        if (count > 6) dot.Color = xored(colours[6]);
        if (count > 7) EventBar->ActiveMarkColor = colours[7];
        if (count > 8) DeadZoneLineColor = xored(colours[8]);
    } else {
        const TColor base = ColorToRGB(Color);
        b.GetMarker(1)->Pen.Color = base ^ 0x0000FF;
        b.GetMarker(2)->Pen.Color = base ^ 0x404080;
        b.GetMarker(3)->Pen.Color = base ^ 0xFF0000;
        dot.Color = base ^ 0x00C0C0;
        Grid->HorLines.Pen.Color = 0x004080;
        ApproxLineColor = dot.Color;
    }
    // Marker 0 always takes marker 4's colour, and the vertical grid lines take the horizontal
    // lines' colour.
    b.GetMarker(0)->Pen.Color = b.GetMarker(4)->Pen.Color;
    b.Color = Color;
    Grid->VertLines.Pen.Color = Grid->HorLines.Pen.Color;
    Repaint();
}

// ---- keyboard and mouse --------------------------------------------------------------------------

void TRefBoxCore::ProcessMessage(const TKeyMessage& msg, bool& handled) {
    // A key release resets the repeat count, so the marker speed falls back to the slow step.
    if (msg.Kind == kmKeyUp || msg.Kind == kmSysKeyUp) {
        RepeatCount = 0;
        return;
    }
    if (msg.Kind != kmKeyDown && msg.Kind != kmSysKeyDown) return;
    TMarkersBox& b = *MarkersBox;
    const TShiftState shift = msg.Shift;
    // Steps are screen pixels converted to positions; after MarkerAccelDelay repeats the fast
    // speed applies. hStep is a quarter of the window in bar units: a window 2000 wide, a range of
    // 10000 and a bar span of 1000 give 50, and at least 1.
    int32_t step = TruncToInt32(b.PositionsInPixels(MarkerMoveSpeedLo));
    const long double xRange = (long double)(int64_t(b.XValueMax) - b.XValueMin);
    const long double yRange = (long double)(int64_t(b.YValueMax) - b.YValueMin);
    int32_t hStep = TruncToInt32((long double)(int64_t(b.XBorderMax) - b.XBorderMin) * 0.25L *
                                 (int64_t(HorzScrollBar.Max) - HorzScrollBar.Min) / xRange);
    if (hStep == 0) hStep = 1;
    const int32_t vStep = TruncToInt32((long double)(int64_t(b.YBorderMax) - b.YBorderMin) * 0.25L *
                                       (int64_t(VertScrollBar.Max) - VertScrollBar.Min) / yRange);
    if (RepeatCount > MarkerAccelDelay)
        step = TruncToInt32(b.PositionsInPixels(MarkerMoveSpeedHi));
    else
        ++RepeatCount;

    // handled stays false for keys other than the arrows, so those keys go on to other handlers.
    handled = false;
    const int key = msg.Key;
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) return;
    enum { none, withShift, withCtrl, withAlt } modifier = none;
    // Shift takes precedence over Ctrl, and Ctrl over Alt.
    if (shift & ssShift)
        modifier = withShift;
    else if (shift & ssCtrl)
        modifier = withCtrl;
    else if (shift & ssAlt)
        modifier = withAlt;

    // A main marker without modifiers: hidden, it stays; with AutoMarkerJamp, one outside the
    // window on the side it steps toward lands on the window's edge instead.
    auto stepMain = [&](int index, int32_t d, bool jump, int32_t edge) {
        if (!MarkerVisible(index)) return;
        if (AutoMarkerJamp && jump)
            b.SetMarkerPosition(index, edge);
        else
            b.ShiftMarker(index, d);
    };
    // Left and Up move marker 1, Right and Down move marker 3. Shift moves marker 0 (Left, Up) or
    // marker 4 (Right, Down). Ctrl moves marker 2 sideways or all markers up and down. Alt scrolls
    // a quarter window.
    switch (key) {
    case VK_LEFT:
        switch (modifier) {
        case withShift:
            UserMovesMarker(0);
            b.ShiftMarker(0, -step);
            break;
        case withCtrl: b.ShiftMarker(2, -step); break;
        case withAlt: ScrollBy(-hStep, true, true); break;
        // Marker 1 right of the window, stepping left, lands on the window's right edge.
        default: stepMain(1, -step, MarkerPos(1) > b.XBorderMax, b.XBorderMax); break;
        }
        break;
    case VK_RIGHT:
        switch (modifier) {
        case withShift: b.ShiftMarker(4, step); break;
        case withCtrl: b.ShiftMarker(2, step); break;
        case withAlt: ScrollBy(hStep, true, true); break;
        default: stepMain(3, step, MarkerPos(3) < b.XBorderMin, b.XBorderMin); break;
        }
        break;
    case VK_UP:
        switch (modifier) {
        case withShift:
            UserMovesMarker(0);
            b.ShiftMarker(0, step);
            break;
        case withCtrl: b.ShiftMarkers(step); break;
        case withAlt: ScrollBy(-vStep, false, true); break;
        default: stepMain(1, step, MarkerPos(1) < b.XBorderMin, b.XBorderMin); break;
        }
        break;
    default: // VK_DOWN
        switch (modifier) {
        case withShift: b.ShiftMarker(4, -step); break;
        case withCtrl: b.ShiftMarkers(-step); break;
        case withAlt: ScrollBy(vStep, false, true); break;
        default: stepMain(3, -step, MarkerPos(3) > b.XBorderMax, b.XBorderMax); break;
        }
        break;
    }
    // Every arrow key counts as handled, even when its marker is hidden.
    handled = true;
}

void TRefBoxCore::MoveMarkerToPixel(int index, int x) {
    MarkersBox->SetMarkerPosition(index, TruncToInt32(MarkersBox->PixelToPosition(x)));
}

void TRefBoxCore::DoMouseDown(TPaintControl*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!ReadyForDrawing) return;
    shiftPress.Pending = false;
    // Alt, or touch-screen mode, always starts the rubber band.
    if ((Shift & ssAlt) || ExtRegime == erTouchScr) {
        RubberBand->MouseDown(Button, Shift, X, Y);
        return;
    }
    if ((Shift & ssCtrl) && Regime == rgDamping) {
        MoveMarkerToPixel(2, X);
        return;
    }
    // Shift with the left button is deferred: a drag of kShiftDragPixels turns it into a band, and
    // a release before that acts as a click.
    if ((Shift & ssShift) && Button == mbLeft) {
        shiftPress = {true, Shift, X, Y};
        return;
    }
    PressAt(Button, Shift, X, Y);
}

void TRefBoxCore::PressAt(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Shift with the left button moves marker 0 in damping and dead zone; Shift with the right
    // button moves marker 4, in damping only.
    if ((Shift & ssShift) && (Regime == rgDamping || Regime == rgDeadZone)) {
        if (Button == mbLeft) {
            UserMovesMarker(0);
            MoveMarkerToPixel(0, X);
        } else if (Button == mbRight && Regime == rgDamping)
            MoveMarkerToPixel(4, X);
        return;
    }
    // The event strip takes the press first; only a press it leaves alone moves marker 1 (left) or
    // marker 3 (right).
    if (EventBar->DoMouseDown(Button, X, Y)) return;
    if (Button == mbLeft && MarkerVisible(1))
        MoveMarkerToPixel(1, X);
    else if (Button == mbRight && MarkerVisible(3))
        MoveMarkerToPixel(3, X);
}

void TRefBoxCore::DoMouseMove(TPaintControl*, TShiftState Shift, int X, int Y) {
    if (shiftPress.Pending &&
        (std::abs(X - shiftPress.X) >= kShiftDragPixels || std::abs(Y - shiftPress.Y) >= kShiftDragPixels)) {
        // A Shift drag: the band from where the button went down.
        shiftPress.Pending = false;
        RubberBand->MouseDown(mbLeft, shiftPress.Shift, shiftPress.X, shiftPress.Y);
    }
    if (RubberBand->Active) RubberBand->MouseMove(Shift, X, Y);
}

void TRefBoxCore::DoMouseUp(TPaintControl*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A release before the drag threshold becomes a Shift click at the point where the button went
    // down.
    if (shiftPress.Pending && Button == mbLeft) {
        // A Shift click: what the press does in the regime.
        shiftPress.Pending = false;
        PressAt(mbLeft, shiftPress.Shift, shiftPress.X, shiftPress.Y);
        return;
    }
    if (RubberBand->Active) RubberBand->MouseUp(Button, Shift, X, Y);
}

void TRefBoxCore::ShiftMarker(int index, int direction) {
    TMarkersBox& b = *MarkersBox;
    int32_t step = TruncToInt32(b.PositionsInPixels(MarkerMoveSpeedLo));
    // RepeatMouse counts steps that move; after MarkerAccelDelay of them the fast speed applies. A
    // direction of 0 is not counted.
    if (RepeatMouse > MarkerAccelDelay)
        step = TruncToInt32(b.PositionsInPixels(MarkerMoveSpeedHi));
    else if (direction != 0)
        ++RepeatMouse;
    const int32_t d = ClampToInt32(int64_t(step) * direction);
    // A negative index shifts all markers; with a direction of 0 it shifts marker 1 by zero
    // instead.
    if (index < 0) {
        if (direction != 0)
            b.ShiftMarkers(d);
        else
            b.ShiftMarker(1, 0);
        return;
    }
    TMarker* m = b.GetMarker(index);
    if (!m) return;
    if (direction != 0) UserMovesMarker(index);
    // With AutoMarkerJamp, a marker outside the window that steps toward it is placed on the
    // nearer edge first and then takes its step.
    if (AutoMarkerJamp) {
        if (m->GetPosition() > b.XBorderMax && direction < 0)
            b.SetMarkerPosition(index, b.XBorderMax);
        else if (m->GetPosition() < b.XBorderMin && direction > 0)
            b.SetMarkerPosition(index, b.XBorderMin);
    }
    b.ShiftMarker(index, d);
}
