// The grid of the trace panel: evenly spaced horizontal and vertical lines, solid or emulated
// dashed and dotted, with optional graduation labels whose decimals follow the label step.
#pragma once

#include <string>
#include <string_view>

#include "view/Canvas.h"

// The lines (and labels) of one direction.
class TGridLines {
public:
    TGridLines();

    bool DrawBorder = false;    // also the two edge lines (divided mode)
    bool FixedInterval = false; // lines Interval pixels apart instead of LinesCount lines
    int Interval = 1;           // raised to 1 whenever it is found <= 0
    int LinesCount = 9;         // inner lines; the rectangle is cut into LinesCount + 1 parts
    int MarksCount = 49;        // strokes or dots of one dashed or dotted line
    int MarksSize = 2;          // length of one stroke of a dashed line
    TPen Pen;                   // black, copy, solid, width 1; psDash and psDot select the patterns
    bool Visible = true;
    TFont GradMarkFont;        // black, height 10
    bool NegativeMarks = true; // labels of horizontal lines show the negated value

    void Assign(const TGridLines& source);
    void SetPen(const TPen& p) { Pen = p; }
    void SetGradMarkFont(const TFont& f) { GradMarkFont = f; }

    // Pixels between two lines for a rectangle of this size.
    double CalculateInterval(int size);
    void DrawHorLine(TCanvas* canvas, int x1, int x2, int y);
    void DrawVertLine(TCanvas* canvas, int x, int y1, int y2);
    void PaintHorizontal(TCanvas* canvas, const TRect& rect, int offset, bool savePen);
    void PaintVertical(TCanvas* canvas, const TRect& rect, int offset, bool savePen);
    // Labels advancing from pixel `from` (value startValue) to `to` (endValue), at the fixed
    // other coordinate `at`.
    void PaintHorizontalGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue,
                                  int offset, bool savePen);
    void PaintVerticalGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue,
                                int offset, bool savePen);
    // One label with its top-left corner at (x, y), on the canvas brush.
    void DrawTextA(TCanvas* canvas, int x, int y, std::string_view text);

    // Decimals of the labels for a value step between two labels: 0 from 5 up, 1 from 1 up,
    // else trunc(1.5 - log10 |step|); 0 for a step of 0.
    static int LabelDecimals(double step);
    // value in fixed notation with 15 significant digits and the given decimals.
    static std::string FormatLabel(double value, int decimals);

private:
    void DrawLine(TCanvas* canvas, int at, int from, int to, bool horizontal);
    void PaintLines(TCanvas* canvas, const TRect& rect, int offset, bool savePen, bool horizontal);
    void PaintGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue, int offset,
                        bool horizontal);
};

class TGrid {
public:
    TGrid() = default;

    TGridLines HorLines;
    TGridLines VertLines;

    void Assign(const TGrid& source);
    void SetHorLines(const TGridLines& v) { HorLines.Assign(v); }
    void SetVertLines(const TGridLines& v) { VertLines.Assign(v); }

    // The lines: vertical, then horizontal.
    void Paint(TCanvas* canvas, const TRect& rect, int offsetX, int offsetY);
    // The lines, then the labels: the column values xStart .. xEnd on a row two thirds of a
    // horizontal spacing above the bottom, the row values yStart .. yEnd 5 pixels from the left.
    void Paint(TCanvas* canvas, const TRect& rect, double xStart, double xEnd, double yStart, double yEnd, int offsetX,
               int offsetY);
};
