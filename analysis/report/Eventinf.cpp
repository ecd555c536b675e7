#include "analysis/report/Eventinf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventRows.h"
#include "app/base/DialogTexts.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "model/SorData.h"

namespace {

// Height of the turned distance font in pixels (a whole line) and its face.
constexpr int kTurnedFontHeight = 12;
const char kTurnedFontName[] = "Arial";
// Texts run upwards: 90 degrees counter-clockwise.
constexpr int kTurnedOrientation = 900;

} // namespace

int TRefEventInfoDraw::HalfWidth(int32_t kind) {
    switch (kind) {
    case eikEvent: return 30;
    case eikStretch: return 40;
    case eikSectionEnd: return 8;
    case eikSectionMiddle: return 40;
    default: return 0;
    }
}

TRect TRefEventInfoDraw::Box(const TEventInfoItem& item) {
    int64_t h = HalfWidth(item.Kind);
    return TRect{ClampToInt32(item.PixelX - h), ClampToInt32(int64_t(item.PixelY) - kHalfHeight),
                 ClampToInt32(item.PixelX + h), ClampToInt32(int64_t(item.PixelY) + kHalfHeight)};
}

TRefEventInfoDraw::TRefEventInfoDraw(TLenUnit* lenUnit) : lenUnit(lenUnit) {}

void TRefEventInfoDraw::SetCanvas(TCanvas* target, TColor first, TColor second) {
    canvas = target;
    color1 = first;
    color2 = second;
    TFont base = canvas ? canvas->Font : TFont();
    horizontal1 = horizontal2 = base;
    horizontal1.Color = first;
    horizontal2.Color = second;

    TFont turned = base;
    turned.Name = kTurnedFontName;
    turned.Height = kTurnedFontHeight;
    turned.Style = 0;
    turned.Quality = fqDefault;
    turned.Orientation = kTurnedOrientation;
    vertical1 = vertical2 = turned;
    vertical1.Color = first;
    vertical2.Color = second;
}

// ---- items -----------------------------------------------------------------------------------

void TRefEventInfoDraw::BuildItems(const TRef* ref) {
    Clear();
    const TSorData* s = ref ? ref->SorData : nullptr;
    if (!s || !s->KeyEvents || s->KeyEvents->Events->GetCount() == 0) return;

    auto distance = [s](double t) { return s->TimeToDistance(t); };
    // An anchor on the trace at a time (key events, section ends) or at a distance x 10000.
    auto atTime = [&](TEventInfoItem& item, double t) {
        item.Distance = distance(t);
        item.X = TruncToInt32(item.Distance * 10000);
        item.Y = TruncToInt32(s->GetLevelAtTime(t, 1) * 1000);
    };
    auto atPosition = [&](TEventInfoItem& item, long double x) {
        item.X = TruncToInt32(x);
        item.Y = TruncToInt32(s->GetLevelAtDistance(item.X * 0.0001, 1) * 1000);
    };

    const TSorBlockKeyEvents& ke = *s->KeyEvents;
    std::vector<TEventInfoItem> stretches;
    // Event 0 at the trace's start has no box; a first event further out is an event like the
    // others, with the fibre from the start to it (as the event table counts it).
    const int first = IsStartEvent(*s, 0) || ke.Events->GetCount() == 0 ? 1 : 0;
    double prev = first == 1 ? double(ke.GetEvent(0)->EPT) : FibreStartTime(*s);
    for (int i = first; i < ke.Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E& e = *ke.GetEvent(i);
        TEventInfoItem event;
        event.Kind = eikEvent;
        atTime(event, e.EPT);
        event.ByThreshold = e.IsEndEvent() && CodeChar(e.EC, 1) != 'O';
        event.Saturated = CodeChar(e.EC, 0) == '2';
        // A stored value that is no measurement (an end of its field's range) is left out.
        event.Value = event.ByThreshold ? s->FxdParams->GetEndThreshold() : e.HasLoss() ? e.GetLoss() : std::nan("");
        event.Reflectance = HoldsReflectance(e) ? e.GetReflectance() : 0.0; // 0: not written
        items.push_back(event);

        TEventInfoItem stretch;
        stretch.Kind = eikStretch;
        atPosition(stretch, ((long double)distance(e.EPT) + distance(prev)) * 10000 * 0.5);
        stretch.Value = e.HasAttenuation() ? e.GetAttenuation() : std::nan("");
        stretches.push_back(stretch);
        prev = e.EPT;
    }
    items.insert(items.end(), stretches.begin(), stretches.end());

    std::vector<TEventInfoItem> middles;
    const TArray<TSorBlockQZVEvents1E>* sections = s->QZVEvents ? s->QZVEvents->Events : nullptr;
    for (int j = 0; sections && j < sections->GetCount(); ++j) {
        const TSorBlockQZVEvents1E& q = *sections->GetItem(j);
        for (int k = 0; k < 2; ++k) {
            TEventInfoItem mark;
            mark.Kind = eikSectionEnd;
            atTime(mark, q.ML[k]);
            mark.IsBegin = k == 0;
            items.push_back(mark);
        }
        double d0 = distance(q.ML[0]), d1 = distance(q.ML[1]);
        TEventInfoItem middle;
        middle.Kind = eikSectionMiddle;
        atPosition(middle, ((long double)d1 + d0) * 10000 * 0.5);
        // A section without length has no attenuation: it is written as "?".
        middle.Value = d1 != d0 ? q.GetLoss() / (d1 - d0) : std::nan("");
        middles.push_back(middle);
    }
    items.insert(items.end(), middles.begin(), middles.end());
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// A stretch and a section middle may share room: their boxes and texts never collide.
bool MayShare(int32_t kind, int32_t other) {
    return (kind == eikStretch && other == eikSectionMiddle) || (kind == eikSectionMiddle && other == eikStretch);
}

// Whether two rectangles take the same pixels.
bool Overlap(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// Whether the boxes of two items take the same pixels, a stretch and a section middle never.
bool Collide(const TEventInfoItem& item, const TEventInfoItem& other) {
    return !MayShare(item.Kind, other.Kind) && Overlap(TRefEventInfoDraw::Box(item), TRefEventInfoDraw::Box(other));
}

} // namespace

bool TRefEventInfoDraw::IsFree(int index) const {
    if (index < 0 || index >= GetCount()) return false;
    const TEventInfoItem& item = items[size_t(index)];
    for (int i = 0; i < index; ++i)
        if (items[size_t(i)].Visible && Collide(item, items[size_t(i)])) return false;
    return true;
}

void TRefEventInfoDraw::Draw(const TRect& R, const TRect& V, int a, const TRect& B) {
    int64_t windowWidth = int64_t(B.Right) - B.Left, windowHeight = int64_t(B.Bottom) - B.Top;
    if (!canvas || windowWidth == 0 || windowHeight == 0) return;
    const TPen pen = canvas->Pen;
    const TFont font = canvas->Font;
    const TBrush brush = canvas->Brush;
    canvas->Brush.Style = bsClear;
    canvas->Pen.Mode = pmCopy;
    canvas->Pen.Style = psSolid;
    canvas->Pen.Width = 0;

    const long double sx = (long double)R.Width() / windowWidth;
    const long double sy = (long double)R.Height() / windowHeight;
    // The level axis of the view is mirrored through the value range, as the traces are drawn.
    const int64_t mirror = int64_t(V.Top) + V.Bottom + a;
    // The items whose texts were drawn so far: a box is free when it meets none of them (IsFree
    // without walking the hidden items, of which a trace with many events has thousands), and
    // the rectangles of the texts written so far.
    std::vector<const TEventInfoItem*> shown;
    std::vector<std::pair<TRect, int32_t>> written; // a text's rectangle and its item's kind
    TRect rects[3];
    auto free = [&](const TEventInfoItem& item) {
        if (std::any_of(shown.begin(), shown.end(), [&](const TEventInfoItem* s) { return Collide(item, *s); }))
            return false;
        const int n = TextRects(item, rects);
        for (int k = 0; k < n; ++k)
            for (const auto& [r, kind] : written)
                if (!MayShare(kind, item.Kind) && Overlap(r, rects[k])) return false;
        for (int k = 0; k < n; ++k) written.emplace_back(rects[k], item.Kind);
        return true;
    };
    // Texts cut at an edge of the area would misread ("-43.454" cut to "3.454"): an item shows
    // its texts only where they lie whole inside it.
    auto inside = [&](const TEventInfoItem& item) {
        const int n = TextRects(item, rects);
        for (int k = 0; k < n; ++k)
            if (rects[k].Left < R.Left || rects[k].Right > R.Right || rects[k].Top < R.Top ||
                rects[k].Bottom > R.Bottom)
                return false;
        return true;
    };
    for (int i = 0; i < GetCount(); ++i) {
        TEventInfoItem& item = items[size_t(i)];
        int64_t x = item.PixelX = TruncToInt32((int64_t(item.X) - B.Left) * sx);
        int64_t y = item.PixelY = TruncToInt32((mirror - item.Y - B.Top) * sy + 0.5L);
        int64_t h = HalfWidth(item.Kind);
        bool rows = R.Top <= y && y <= R.Bottom;
        if (rows && x - h >= R.Left && x + h <= R.Right && inside(item)) {
            item.Visible = free(item);
            if (item.Visible) shown.push_back(&item);
        } else if (rows && R.Left <= x && x <= R.Right) {
            item.Visible = 0; // too near an edge for its texts: its lines only
        } else {
            item.Visible = 0;
            continue;
        }
        DrawItem(item);
    }

    canvas->Pen = pen;
    canvas->Font = font;
    canvas->Brush = brush;
}

void TRefEventInfoDraw::DrawItem(const TEventInfoItem& item) {
    switch (item.Kind) {
    case eikEvent: DrawEvent(item); break;
    case eikStretch: DrawSection(item); break;
    case eikSectionEnd: DrawQzvMark(item); break;
    case eikSectionMiddle: DrawQzvSection(item); break;
    default: break;
    }
}

void TRefEventInfoDraw::VerticalLine(int x, int y, int footFrom, int footTo) {
    canvas->MoveTo(x, y - kHalfHeight);
    canvas->LineTo(x, y + kHalfHeight);
    canvas->MoveTo(footFrom, y + kHalfHeight);
    canvas->LineTo(footTo, y + kHalfHeight);
}

void TRefEventInfoDraw::DrawEvent(const TEventInfoItem& item) {
    const int x = item.PixelX, y = item.PixelY;
    canvas->Pen.Color = color1;
    VerticalLine(x, y, x - 4, x + 5);
    if (!item.Visible) return;

    canvas->Font = horizontal1;
    if (!item.ByThreshold && std::isfinite(item.Value)) {
        FormatLevel(text1, item.Value);
        TextBottomRight(x - 3, y - 13, text1);
    }
    if (item.Reflectance != 0.0) {
        FormatLevel(text2, item.Reflectance);
        char shown[sizeof text2 + 1];
        std::snprintf(shown, sizeof shown, "%s%s", item.Saturated ? ">" : "", text2);
        TextBottomRight(x - 3, y - 13 - canvas->TextHeight(shown), shown);
    }
    canvas->Font = vertical1;
    FormatDistance(text1, item.Distance);
    TurnedTextBaselineRight(x - 5, y + 16, text1);
}

void TRefEventInfoDraw::DrawSection(const TEventInfoItem& item) {
    if (!item.Visible) return;
    canvas->Font = horizontal1;
    TextBottomCentre(item.PixelX, item.PixelY - kHalfHeight, FormatAttenuation(item.Value).c_str());
}

void TRefEventInfoDraw::DrawQzvMark(const TEventInfoItem& item) {
    const int x = item.PixelX, y = item.PixelY;
    canvas->Pen.Color = color2;
    canvas->MoveTo(x, y - kHalfHeight);
    canvas->LineTo(x, y + kHalfHeight);
    canvas->LineTo(item.IsBegin ? x + 5 : x - 5, y + kHalfHeight);
    if (!item.Visible) return;
    canvas->Font = vertical2;
    FormatDistance(text1, item.Distance);
    TurnedTextBaselineRight(x - 5, y + 16, text1);
}

void TRefEventInfoDraw::DrawQzvSection(const TEventInfoItem& item) {
    if (!item.Visible) return;
    canvas->Font = horizontal2;
    TextTopCentre(item.PixelX, item.PixelY + kHalfHeight, FormatAttenuation(item.Value).c_str());
}

// ---- texts -----------------------------------------------------------------------------------

int TRefEventInfoDraw::TextRects(const TEventInfoItem& item, TRect (&rects)[3]) {
    const TFont kept = canvas->Font;
    const int x = item.PixelX, y = item.PixelY;
    int n = 0;
    auto bottomRight = [&](int right, int bottom, const char* text) {
        const TSize size = canvas->TextExtent(text);
        rects[n++] = TRect{right - size.cx, bottom - size.cy, right, bottom};
        return size.cy;
    };
    auto turned = [&](const TFont& font, double km) {
        canvas->Font = font;
        FormatDistance(text1, km);
        const TSize size = canvas->TextExtent(text1);
        const int ascent = size.cy - size.cy / 5;
        rects[n++] = TRect{x - 5 - ascent, y + 16, x - 5 - ascent + size.cy, y + 16 + size.cx};
    };
    auto centred = [&](const TFont& font, int edge, bool below) {
        canvas->Font = font;
        const std::string text = FormatAttenuation(item.Value);
        const TSize size = canvas->TextExtent(text.c_str());
        const int top = below ? edge : edge - size.cy;
        rects[n++] = TRect{x - size.cx / 2, top, x - size.cx / 2 + size.cx, top + size.cy};
    };
    switch (item.Kind) {
    case eikEvent: {
        canvas->Font = horizontal1;
        int bottom = y - 13;
        if (!item.ByThreshold && std::isfinite(item.Value)) {
            FormatLevel(text1, item.Value);
            bottomRight(x - 3, bottom, text1);
        }
        if (item.Reflectance != 0.0) {
            FormatLevel(text2, item.Reflectance);
            char shown[sizeof text2 + 1];
            std::snprintf(shown, sizeof shown, "%s%s", item.Saturated ? ">" : "", text2);
            bottom -= canvas->TextHeight(shown);
            bottomRight(x - 3, bottom, shown);
        }
        turned(vertical1, item.Distance);
        break;
    }
    case eikStretch: centred(horizontal1, y - kHalfHeight, false); break;
    case eikSectionEnd: turned(vertical2, item.Distance); break;
    case eikSectionMiddle: centred(horizontal2, y + kHalfHeight, true); break;
    default: break;
    }
    canvas->Font = kept;
    return n;
}

void TRefEventInfoDraw::TextBottomCentre(int x, int y, const char* text) {
    TSize size = canvas->TextExtent(text);
    canvas->TextOut(x - size.cx / 2, y - size.cy, text);
}

void TRefEventInfoDraw::TextTopCentre(int x, int y, const char* text) {
    canvas->TextOut(x - canvas->TextWidth(text) / 2, y, text);
}

void TRefEventInfoDraw::TextBottomRight(int x, int y, const char* text) {
    TSize size = canvas->TextExtent(text);
    canvas->TextOut(x - size.cx, y - size.cy, text);
}

void TRefEventInfoDraw::TurnedTextBaselineRight(int x, int y, const char* text) {
    // Turned upwards about its reference point, a text's line box lies to the right of that
    // point and above it; its baseline is its ascent (about four fifths of the line of a
    // proportional face) to the right.
    TSize size = canvas->TextExtent(text);
    int ascent = size.cy - size.cy / 5;
    canvas->TextOut(x - ascent, y + size.cx, text);
}

void TRefEventInfoDraw::FormatLevel(char* buffer, double dB) {
    if (lenUnit)
        lenUnit->FormatLevel(buffer, sizeof text1, dB, 0);
    else
        std::snprintf(buffer, sizeof text1, "%.3f", dB);
}

void TRefEventInfoDraw::FormatDistance(char* buffer, double km) {
    if (lenUnit)
        lenUnit->FormatDistance(buffer, sizeof text1, km, 0);
    else
        std::snprintf(buffer, sizeof text1, "%.4f", km >= 0 ? km : 0.0);
}

std::string TRefEventInfoDraw::FormatAttenuation(double dBkm) {
    char value[sizeof text1] = "?";
    if (std::isfinite(dBkm)) FormatLevel(value, dBkm);
    const char* level = lenUnit ? lenUnit->GetLevelUnitName() : "dB";
    const char* km = lenUnit ? lenUnit->GetNameOf(TLenUnit::nmKm) : "km";
    // The unit names come from the language table in code page 1251; the canvas takes UTF-8.
    TString text(value);
    text += " ";
    text += level;
    text += "/";
    text += km;
    return TextToUtf8(text);
}
