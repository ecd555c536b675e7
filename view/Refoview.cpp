#include "view/Refoview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/base/Ref.h"
#include "model/SorData.h"
#include "view/Refdraw.h"

void TRefOverview::SetCanvas(TCanvas* canvas, const TRect& rect) {
    Canvas = canvas;
    Rect = rect;
    FrameRect = rect;
}

int TRefOverview::PosToX(int32_t p) const { return TruncToInt32((double(int64_t(p) - X0)) * ScaleX + 0.5); }

int TRefOverview::ValToY(int32_t v) const { return TruncToInt32((double(int64_t(v) - Y0)) * ScaleY + 0.5); }

namespace {

// The column strokes shared by both views: from column c on, every column takes the points j
// (from the cursor on, j < end) that reach it, and joins the lowest and the highest of them in
// the order in which they occur along the trace; a column that reaches no point draws to the
// next point's row.
template <class TColumn, class TKey, class TRow>
void ColumnStrokes(TCanvas& canvas, int c, int right, int32_t cursor, int32_t end, TColumn columnOf, TKey keyOf,
                   TRow rowOf) {
    while (c < right && cursor < end) {
        int32_t lo = cursor, hi = cursor;
        double vlo = keyOf(cursor), vhi = vlo;
        int32_t j = cursor;
        for (; j < end && columnOf(j) <= c; ++j) {
            double v = keyOf(j);
            if (v < vlo) {
                lo = j;
                vlo = v;
            } else if (v > vhi) {
                hi = j;
                vhi = v;
            }
        }
        const int32_t a = std::min(lo, hi), b = std::max(lo, hi);
        canvas.LineTo(c, rowOf(a));
        canvas.LineTo(c, rowOf(b));
        ++c;
        cursor = j;
    }
}

// The same strokes for points whose columns never decrease: the points of a column are found
// by bisection and their extremes by the trace itself (which must be able to).
template <class TColumn, class TRow>
void AscendingColumnStrokes(TCanvas& canvas, int c, int right, int32_t cursor, int32_t end, TColumn columnOf,
                            const TTracePoints& points, double scale, TRow rowOf) {
    while (c < right && cursor < end) {
        // The first point from the cursor on whose column lies beyond c (end when none).
        const int32_t stop = FirstOutside(cursor, end, [&](int32_t j) { return columnOf(j) <= c; });
        int32_t lo = cursor, hi = cursor;
        double vlo = scale * points.GetLevel(cursor), vhi = vlo;
        if (stop > cursor + 1) points.ExtendExtremes(cursor + 1, stop, scale, lo, hi, vlo, vhi);
        canvas.LineTo(c, rowOf(std::min(lo, hi)));
        canvas.LineTo(c, rowOf(std::max(lo, hi)));
        ++c;
        cursor = stop;
    }
}

} // namespace

void TRefOverview::DrawTrace(const TRef* ref, const TRect* valueRect, const TRect* frameRect, double positionScale,
                             double valueScale, double valueOffset, bool useRefColour, bool drawFrame, bool fill) {
    if (!ref || !Canvas || !ref->GetSorData()) return;
    const TSorData& s = *ref->GetSorData();
    int32_t x0, y0, x1, y1;
    if (valueRect) {
        x0 = valueRect->Left;
        y0 = valueRect->Top;
        x1 = valueRect->Right;
        y1 = valueRect->Bottom;
    } else {
        x0 = TruncToInt32(s.GetStartDistance() * 10000);
        x1 = TruncToInt32(s.GetEndDistance() * 10000);
        y0 = TruncToInt32(s.GetMinLevel() * 1000);
        y1 = TruncToInt32(s.GetShift() * 1000);
    }
    if (s.DataPts->TNDP == 0 || x1 == x0 || y1 == y0) return;

    X0 = x0;
    Y0 = y0;
    ScaleX = double(Rect.Width()) / (double(x1) - x0);
    ScaleY = double(Rect.Height()) / (double(y1) - y0);

    TCanvas& canvas = *Canvas;
    const TPen savedPen = canvas.Pen;
    const TBrush savedBrush = canvas.Brush;
    if (fill) canvas.FillRect(Rect);
    canvas.Pen = TPen{useRefColour ? ref->Color : clBlack, 0, psSolid, pmCopy};

    const double base = double(int64_t(y0) + y1) + ref->OffsetY + valueOffset;
    auto columnOf = [&](int32_t i) { return PosToX(TruncToInt32(positionScale * s.PointToDistance(i))); };
    auto keyOf = [&](int32_t i) { return valueScale * s.GetLevel(i); };
    auto rowOf = [&](int32_t i) { return ValToY(TruncToInt32(base - valueScale * s.GetLevel(i))); };

    const int32_t first = std::max(0, TruncToInt32(s.DistanceToPoint(x0 / positionScale)));
    // The walk ends with the data: segments that claim more points than the trace holds (a
    // damaged file) would otherwise step through up to two billion points that are not there.
    const int32_t end = std::min(TruncToInt32(s.DistanceToPoint(x1 / positionScale)), s.GetPointCount());
    int c = columnOf(first);
    canvas.MoveTo(c, Rect.Height());
    // Points left of the rectangle all go into the column just outside it: the strokes there are
    // invisible either way, and the walk never starts millions of columns away.
    c = std::max(c, Rect.Left - 1);
    const TSorTracePoints points(&s);
    int32_t probeLo = first, probeHi = first;
    double probeLow = 0, probeHigh = 0;
    if (points.DistancesAscending() && positionScale > 0 && std::isfinite(positionScale) &&
        points.ExtendExtremes(first, first, valueScale, probeLo, probeHi, probeLow, probeHigh))
        AscendingColumnStrokes(canvas, c, Rect.Right, first, end, columnOf, points, valueScale, rowOf);
    else
        ColumnStrokes(canvas, c, Rect.Right, first, end, columnOf, keyOf, rowOf);

    if (frameRect && drawFrame) {
        DrawViewFrame(false, *frameRect);
        Marker1X = Marker2X = -1;
    }
    canvas.Brush = savedBrush;
    canvas.Pen = savedPen;
    LinearMode = false;
}

void TRefOverview::DrawLinearTrace(const TRef* ref) {
    if (!ref || !Canvas || !ref->GetSorData()) return;
    const TSorData& s = *ref->GetSorData();
    const double start = s.GetStartDistance(), end = s.GetEndDistance();
    TCanvas& canvas = *Canvas;
    canvas.FillRect(Rect);
    if (end == start) return;
    ScaleX = Rect.Width() / (end - start);
    ScaleY = Rect.Height();

    const TPen savedPen = canvas.Pen;
    canvas.Pen = TPen{ref->Color, 0, psSolid, pmCopy};
    const int height = Rect.Height();
    auto columnOf = [&](int32_t i) { return (s.PointToDistance(i) - start) * ScaleX; };
    auto keyOf = [&](int32_t i) { return s.GetNormalizedLevel(i); };
    auto rowOf = [&](int32_t i) { return TruncToInt32(height - s.GetNormalizedLevel(i) * ScaleY); };
    canvas.MoveTo(0, rowOf(0));
    ColumnStrokes(canvas, Rect.Left, Rect.Right, 1, s.GetPointCount() - 1, columnOf, keyOf, rowOf);
    canvas.Pen = savedPen;

    char text[64];
    const double zero = s.QZVParams ? s.QZVParams->GetZeroOffset() * 4095 * 0.0625 : 0.0;
    std::snprintf(text, sizeof text, "%.2lf", zero);
    canvas.TextOut(10, 0, text);
    LinearMode = true;
}

void TRefOverview::DrawViewFrame(bool erase, const TRect& rect) {
    if (LinearMode || !Canvas) return;
    if (erase) Canvas->DrawFocusRect(FrameRect);
    FrameRect = TRect{PosToX(rect.Left), ValToY(rect.Top), PosToX(rect.Right), ValToY(rect.Bottom)};
    Canvas->DrawFocusRect(FrameRect);
}

void TRefOverview::MarkerLine(int offset) {
    const int x = TruncToInt32(int64_t(Rect.Left) + offset);
    Canvas->MoveTo(x, Rect.Top);
    Canvas->LineTo(x, Rect.Bottom);
}

void TRefOverview::DrawMarkers(int32_t p1, int32_t p2, bool savePen) {
    if (LinearMode || !Canvas) return;
    const TPen saved = Canvas->Pen;
    Canvas->Pen = TPen{MarkerColor, 1, psDot, pmNotXor};
    const int x1 = TruncToInt32((double(int64_t(p1) - X0)) * ScaleX);
    if (x1 != Marker1X) {
        MarkerLine(Marker1X); // removes the old line
        Marker1X = x1;
        MarkerLine(x1);
    }
    int x2 = TruncToInt32((double(int64_t(p2) - X0)) * ScaleX);
    if (x2 == x1) x2 = x1 + 1;
    if (x2 != Marker2X) {
        MarkerLine(Marker2X);
        Marker2X = x2;
        MarkerLine(x2);
    }
    if (savePen) Canvas->Pen = saved;
}

void TRefOverview::DrawGrid(int rows, int columns, TColor colour) {
    if (!Canvas || rows < 0 || columns < 0) return;
    TCanvas& canvas = *Canvas;
    const TPen saved = canvas.Pen;
    canvas.Pen = TPen{colour, 0, psSolid, pmCopy};
    const double rh = Rect.Height() / double(rows + 1);
    const double cw = Rect.Width() / double(columns + 1);
    // The strokes of one line: 5 a cell, each 2 pixels to the right of where it starts.
    auto line = [&](int strokes, double cell, double origin, auto start) {
        for (int j = 0; j < strokes; ++j) {
            const TPoint p = start(TruncToInt32(j * cell * 0.2 + origin));
            canvas.MoveTo(p.x, p.y);
            canvas.LineTo(p.x + 2, p.y);
        }
    };
    double y = Rect.Top;
    for (int k = 1; k <= rows; ++k) {
        y += rh;
        const int row = TruncToInt32(y);
        line(5 * columns + 5, cw, Rect.Left, [row](int x) { return TPoint{x, row}; });
    }
    double x = Rect.Left;
    for (int k = 1; k <= columns; ++k) {
        x += cw;
        const int column = TruncToInt32(x);
        line(5 * rows + 5, rh, Rect.Top, [column](int r) { return TPoint{column, r}; });
    }
    canvas.Pen = saved;
}

void TRefOverview::DrawEvents(const TRef* ref, bool keyEvents, bool vendorEvents) {
    if (!ref || !Canvas || !ref->GetSorData()) return;
    const TSorData& s = *ref->GetSorData();
    const TPen saved = Canvas->Pen;
    Canvas->Pen = TPen{clBlack, 0, psSolid, pmCopy};
    if (keyEvents && s.KeyEvents)
        for (int i = 1; i < s.KeyEvents->Events->GetCount(); ++i) DrawEventMark(&s, i, -1);
    if (vendorEvents && s.QZVEvents)
        for (int i = 0; i < s.QZVEvents->Events->GetCount(); ++i) DrawEventMark(&s, -1, i);
    Canvas->Pen = saved;
}

void TRefOverview::DrawEventMark(const TSorData* trace, int keyIndex, int vendorIndex) {
    if (!trace || !Canvas) return;
    const int b = Rect.Bottom - 11;
    // A glyph's column is held well inside the 32-bit range, so that its strokes a few pixels
    // either side cannot overflow; a column that far out lies off any canvas all the same.
    constexpr int kFarColumn = 1 << 30;
    auto columnOfTime = [&](double t) {
        return std::clamp(PosToX(TruncToInt32(trace->TimeToDistance(t) * 10000)), -kFarColumn, kFarColumn);
    };
    auto draw = [&](std::vector<TPoint> points) { Canvas->Polyline(points); };
    if (keyIndex >= 0 && trace->KeyEvents) {
        if (const TSorBlockKeyEvents1E* e = trace->KeyEvents->GetEvent(keyIndex)) {
            const int x = columnOfTime(e->EPT);
            const char c0 = e->EC.Length() > 0 ? e->EC.c_str()[0] : '\0';
            const char c1 = e->EC.Length() > 1 ? e->EC.c_str()[1] : '\0';
            const bool zero = c0 == '0';
            if (c1 == 'E' || c1 == 'D') {
                if (!zero)
                    draw({{x - 2, b + 3}, {x, b + 3}, {x, b}, {x + 1, b}, {x + 1, b + 7}});
                else
                    draw({{x - 2, b + 3}, {x, b + 3}, {x, b + 7}});
            } else if (!zero) {
                draw({{x - 1, b + 4}, {x, b + 4}, {x, b}, {x + 1, b}, {x + 1, b + 6}, {x + 4, b + 6}});
            } else {
                draw({{x - 2, b + 2}, {x, b + 2}, {x, b + 5}, {x + 3, b + 5}});
            }
        }
    }
    if (vendorIndex >= 0 && trace->QZVEvents && vendorIndex < trace->QZVEvents->Events->GetCount()) {
        const TSorBlockQZVEvents1E* e = trace->QZVEvents->Events->GetItem(vendorIndex);
        const int xb = columnOfTime(e->ML[0]), xe = columnOfTime(e->ML[1]);
        draw({{xb, b}, {xb, b + 7}, {xb + 3, b + 7}});
        draw({{xe, b}, {xe, b + 7}, {xe - 3, b + 7}});
    }
}
