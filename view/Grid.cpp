/*
 * Draws one direction of grid lines with their numeric labels, and TGrid pairs a vertical and a
 * horizontal set. Lines stand every Interval pixels from an offset, or LinesCount of them split
 * the extent into equal gaps. A dashed or dotted pen is drawn by hand as MarksCount short dashes
 * or dots. Labels walk the same interval, with values stepping linearly between the given start
 * and end.
 */
#include "view/Grid.h"

#include <charconv>
#include <cmath>
#include <system_error>

TGridLines::TGridLines() {
    Pen.Color = clBlack;
    Pen.Mode = pmCopy;
    Pen.Style = psSolid;
    Pen.Width = 1;
    GradMarkFont.Color = clBlack;
    GradMarkFont.Height = 10;
}

void TGridLines::Assign(const TGridLines& source) {
    DrawBorder = source.DrawBorder;
    FixedInterval = source.FixedInterval;
    Interval = source.Interval;
    LinesCount = source.LinesCount;
    MarksCount = source.MarksCount;
    MarksSize = source.MarksSize;
    NegativeMarks = source.NegativeMarks;
    Visible = source.Visible;
    Pen = source.Pen;
    GradMarkFont = source.GradMarkFont;
}

// Splits size into LinesCount + 1 gaps unless fixed: size 300 with 4 lines gives 60. A
// non-positive fixed Interval is stored back as 1, so this call changes the settings.
double TGridLines::CalculateInterval(int size) {
    if (!FixedInterval) return double(size) / (double(LinesCount) + 1.0);
    if (Interval <= 0) Interval = 1;
    return Interval;
}

// One line across (from, to) at the fixed coordinate `at`; along x when horizontal.
void TGridLines::DrawLine(TCanvas* canvas, int at, int from, int to, bool horizontal) {
    auto point = [&](int along, int across) { return horizontal ? TPoint{along, across} : TPoint{across, along}; };
    auto line = [&](int a, int b) {
        TPoint p = point(a, at), q = point(b, at);
        canvas->MoveTo(p.x, p.y);
        canvas->LineTo(q.x, q.y);
    };
    // Other styles draw one stroke with the pen as set. Dash and dot switch the canvas pen to
    // solid, which only PaintLines' savePen restores.
    if (Pen.Style != psDash && Pen.Style != psDot) {
        line(from, to);
        return;
    }
    canvas->Pen.Style = psSolid;
    double step = (double(to) - from) / (double(MarksCount) + 1.0);
    // Marks are centred on evenly spread slots: from 0 to 100 with 4 marks of size 6 gives step 20
    // and dashes starting at 17, 37, 57 and 77.
    double p = from + step - MarksSize / 2;
    for (int n = 0; n < MarksCount; ++n, p += step) {
        int mark = TruncToInt32(p);
        if (Pen.Style == psDash) {
            line(mark, ClampToInt32(int64_t(mark) + MarksSize));
        } else {
            TPoint c = point(mark, at);
            canvas->Ellipse(c.x - 1, c.y - 1, c.x + 1, c.y + 1);
        }
    }
}

void TGridLines::DrawVertLine(TCanvas* canvas, int x, int y1, int y2) { DrawLine(canvas, x, y1, y2, false); }

void TGridLines::DrawHorLine(TCanvas* canvas, int x1, int x2, int y) { DrawLine(canvas, y, x1, x2, true); }

void TGridLines::PaintLines(TCanvas* canvas, const TRect& rect, int offset, bool savePen, bool horizontal) {
    if (!Visible || !canvas) return;
    TPen saved = canvas->Pen;
    canvas->Pen = Pen;
    auto line = [&](int at) {
        if (horizontal)
            DrawHorLine(canvas, rect.Left, rect.Right, at);
        else
            DrawVertLine(canvas, at, rect.Top, rect.Bottom);
    };
    int start = horizontal ? rect.Top : rect.Left;
    int size = horizontal ? rect.Height() : rect.Width();
    if (FixedInterval) {
        if (Interval <= 0) Interval = 1;
        for (double at = double(start) + offset; at <= size; at += Interval) line(TruncToInt32(at));
    } else {
        // The same split as CalculateInterval: Top 0, height 100 and 3 lines put lines at 25, 50
        // and 75. The border lines, drawn only in this mode, sit on the first and last pixel
        // inside rect.
        double step = double(size) / (double(LinesCount) + 1.0);
        if (DrawBorder) {
            line(start);
            line((horizontal ? rect.Bottom : rect.Right) - 1);
        }
        double at = start;
        for (int k = 1; k <= LinesCount; ++k) {
            at += step;
            line(TruncToInt32(at));
        }
    }
    if (savePen) canvas->Pen = saved;
}

void TGridLines::PaintHorizontal(TCanvas* canvas, const TRect& rect, int offset, bool savePen) {
    PaintLines(canvas, rect, offset, savePen, true);
}

void TGridLines::PaintVertical(TCanvas* canvas, const TRect& rect, int offset, bool savePen) {
    PaintLines(canvas, rect, offset, savePen, false);
}

int TGridLines::LabelDecimals(double step) {
    // Coarser steps need fewer decimals: 5 and up give 0, and 1 to 5 give 1. Smaller steps give
    // trunc(1.5 - log10(step)), so 0.5 gives 1, 0.2 gives 2 and 0.01 gives 3, never more than 18.
    double a = std::fabs(step);
    if (std::isnan(a) || a == 0) return 0;
    if (a >= 5) return 0;
    if (a >= 1) return 1;
    int d = TruncToInt32(1.5 - std::log10(a));
    return d > 18 ? 18 : d;
}

std::string TGridLines::FormatLabel(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    decimals = decimals < 0 ? 0 : (decimals > 18 ? 18 : decimals);
    // The 15 significant digits, then rounded again (half away from zero) to the decimals.
    char buf[64];
    // Precision 14 gives 15 significant digits: 1234.5 gives 1.23450000000000e+03, so digits holds
    // 123450000000000 and point becomes 4.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, r.ptr);
    size_t e = sci.find('e');
    bool negative = sci[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    int point = std::stoi(sci.substr(e + 1)) + 1; // digits before the decimal point
    if (value == 0) point = 1;
    if (point > 15) return sci; // too large for fixed notation
    int keep = point + decimals;
    // keep counts the digits up to the last decimal shown. For 0.0004 with 2 decimals, point is -3
    // and keep is -1, so no digit survives and the text is 0.00.
    if (keep < 0) {
        digits.clear();
    } else if (keep < int(digits.size())) {
        // Rounds half up on the first dropped digit, carrying through nines. For 9.96 with 1
        // decimal, 99 is kept, the carry turns it into 00, and a 1 is prepended with point 2,
        // giving 10.0.
        bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        for (int i = keep - 1; up && i >= 0; --i) {
            up = digits[size_t(i)] == '9';
            digits[size_t(i)] = up ? '0' : char(digits[size_t(i)] + 1);
        }
        if (up) {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    // Lay the digits out around the decimal point.
    auto digitAt = [&](int i) { // i-th digit counted from the first significant one
        return i >= 0 && i < int(digits.size()) ? digits[size_t(i)] : '0';
    };
    std::string text;
    if (point <= 0)
        text = "0";
    else
        for (int i = 0; i < point; ++i) text += digitAt(i);
    if (decimals > 0) {
        text += '.';
        for (int i = 0; i < decimals; ++i) text += digitAt(point + i);
    }
    // A minus sign is added only when a nonzero digit remains: -0.001 with 2 decimals prints 0.00.
    if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(text.begin(), '-');
    return text;
}

void TGridLines::DrawTextA(TCanvas* canvas, int x, int y, std::string_view text) {
    TSize size = canvas->TextExtent(text);
    // The text is clipped to its own extent. The far corner is summed in 64 bits and clamped, so a
    // position near the int limit does not wrap.
    canvas->TextRect(TRect{x, y, ClampToInt32(int64_t(x) + size.cx), ClampToInt32(int64_t(y) + size.cy)}, x, y, text);
}

void TGridLines::PaintGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue,
                                int offset, bool horizontal) {
    if (!Visible || !canvas || to == from) return;
    double interval = CalculateInterval(to - from);
    if (!(interval > 0)) return; // a negative line count would never reach the end
    TFont saved = canvas->Font;
    canvas->Font = GradMarkFont;
    int first = FixedInterval ? offset : 0;
    double span = double(to) - from;
    // Value per interval: from 0 to 400 with 3 lines and values 0 to 2, the step is 0.5 with 1
    // decimal. Labels 0.0 to 1.5 go at 0 to 300, and the end itself gets none.
    double step = (endValue - startValue) * interval / span;
    int decimals = LabelDecimals(step);
    double pos = double(from) + first;
    double value = startValue + (endValue - startValue) * first / span;
    for (; pos < to; pos += interval, value += step) {
        // Horizontal lines' labels stand down the column x = at, and only they are negated by
        // NegativeMarks.
        std::string text = FormatLabel(horizontal && NegativeMarks ? -value : value, decimals);
        if (horizontal)
            DrawTextA(canvas, at, TruncToInt32(pos), text);
        else
            DrawTextA(canvas, TruncToInt32(pos), at, text);
    }
    canvas->Font = saved;
}

void TGridLines::PaintHorizontalGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue,
                                          int offset, bool) {
    PaintGradMarks(canvas, from, to, at, startValue, endValue, offset, true);
}

void TGridLines::PaintVerticalGradMarks(TCanvas* canvas, int from, int to, int at, double startValue, double endValue,
                                        int offset, bool) {
    PaintGradMarks(canvas, from, to, at, startValue, endValue, offset, false);
}

void TGrid::Assign(const TGrid& source) {
    VertLines.Assign(source.VertLines);
    HorLines.Assign(source.HorLines);
}

void TGrid::Paint(TCanvas* canvas, const TRect& rect, int offsetX, int offsetY) {
    VertLines.PaintVertical(canvas, rect, offsetX, true);
    HorLines.PaintHorizontal(canvas, rect, offsetY, true);
}

void TGrid::Paint(TCanvas* canvas, const TRect& rect, double xStart, double xEnd, double yStart, double yEnd,
                  int offsetX, int offsetY) {
    Paint(canvas, rect, offsetX, offsetY);
    // Vertical lines' labels sit two thirds of a horizontal gap above the bottom: height 300 with
    // 2 lines gives row Bottom - 66. Horizontal labels go at x = 5, and both sets start at offset
    // 0.
    int64_t h = TruncToInt32(HorLines.CalculateInterval(rect.Height()));
    int labelRow = ClampToInt32(rect.Bottom - (2 * h) / 3);
    VertLines.PaintVerticalGradMarks(canvas, rect.Left, rect.Right, labelRow, xStart, xEnd, 0, true);
    HorLines.PaintHorizontalGradMarks(canvas, rect.Top, rect.Bottom, 5, yStart, yEnd, 0, true);
}
