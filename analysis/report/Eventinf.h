// The event information boxes: the measured values of a trace's events written on a drawing
// of the trace. At every key event after the first its loss, reflectance and distance; over
// every stretch between two key events its attenuation coefficient; at both ends of every
// vendor loss section its distance and in its middle its attenuation. Each box has a fixed
// size around its anchor on the trace; a box that would overlap a box drawn before it keeps
// its lines but loses its texts, so key events win over stretches and stretches over vendor
// sections. The trace window draws them over its trace panel, the report over its picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/Canvas.h"

class TLenUnit;
class TRef;
class TSorData;

// Kinds of boxes.
enum TEventInfoKind : int32_t {
    eikEvent = 0,         // a key event: loss, reflectance, distance
    eikStretch = 1,       // the fibre between two key events: attenuation coefficient
    eikSectionEnd = 2,    // start or end of a vendor section: distance
    eikSectionMiddle = 3, // middle of a vendor section: attenuation coefficient
};

// One box.
struct TEventInfoItem {
    int32_t Kind = eikEvent;
    int32_t Y = 0;            // level x 1000 at the anchor
    int32_t X = 0;            // distance x 10000 of the anchor
    double Value = 0.0;       // event: loss (dB) or the end threshold; stretch, middle: dB/km
    double Reflectance = 0.0; // event: reflectance (dB), 0 for a non-reflective event
    double Distance = 0.0;    // event, section end: distance (km) written under the mark
    int32_t ByThreshold = 0;  // event: Value holds the end threshold (no loss is written)
    int32_t Saturated = 0;    // event: the reflection saturated the receiver (">" before it)
    int32_t IsBegin = 0;      // section end: 1 start, 0 end of the section
    int32_t PixelX = 0;       // anchor in pixels, set by TRefEventInfoDraw::Draw
    int32_t PixelY = 0;
    int32_t Visible = 0; // set by TRefEventInfoDraw::Draw: 1 when the texts were drawn
};

class TRefEventInfoDraw {
public:
    // Half the height of every box, in pixels.
    static constexpr int kHalfHeight = 10;
    // Half the width of a box of that kind in pixels (30, 40, 8, 40); 0 for other kinds.
    static int HalfWidth(int32_t kind);
    // The box of an item around its pixel anchor: (x - h, y - 10, x + h, y + 10).
    static TRect Box(const TEventInfoItem& item);

    // No items, no canvas, both colours black. Values are formatted in the distance unit of
    // lenUnit (not owned; the program's unit in force); without one in km.
    explicit TRefEventInfoDraw(TLenUnit* lenUnit = nullptr);
    TRefEventInfoDraw(const TRefEventInfoDraw&) = delete;
    TRefEventInfoDraw& operator=(const TRefEventInfoDraw&) = delete;

    void SetLenUnit(TLenUnit* unit) { lenUnit = unit; }
    // Deletes every item.
    void Clear() { items.clear(); }
    // The canvas to draw on (not owned) and the two colours: the first for key events and
    // stretches, the second for vendor sections. The fonts are made here from the canvas font:
    // horizontal texts in it, distances turned upwards in 12-pixel "Arial".
    void SetCanvas(TCanvas* canvas, TColor first, TColor second);
    // Rebuilds the items from the trace of ref: the key events after the first, then the
    // stretches before them, then both ends of each vendor section, then their middles.
    void BuildItems(const TRef* ref);
    // Maps every item to pixels and draws it. R: the drawing area in pixels; V and B: the
    // value and border rectangles of the trace view (whole range and visible window:
    // distances x 10000, values on the view's level axis); a: the trace's vertical offset.
    // An item writes its texts when its box is free (IsFree) and its texts also meet no text
    // already written: the texts reach beyond the boxes (a loss and a reflectance above the
    // event, its distance below it), so two events at different levels could write over each
    // other. Nothing without a canvas or for a window without width or height.
    void Draw(const TRect& R, const TRect& V, int a, const TRect& B);
    // True when the item's box intersects no box of an earlier visible item (a stretch and a
    // section middle may overlap each other).
    bool IsFree(int index) const;

    int GetCount() const { return int(items.size()); }
    const TEventInfoItem& GetItem(int index) const { return items[size_t(index)]; }
    const std::vector<TEventInfoItem>& GetItems() const { return items; }
    TCanvas* GetCanvas() const { return canvas; }

private:
    void DrawItem(const TEventInfoItem& item);
    void DrawEvent(const TEventInfoItem& item);
    void DrawSection(const TEventInfoItem& item);
    void DrawQzvMark(const TEventInfoItem& item);
    void DrawQzvSection(const TEventInfoItem& item);
    // A text with its reference point at the middle of its bottom (top) edge.
    void TextBottomCentre(int x, int y, const char* text);
    void TextTopCentre(int x, int y, const char* text);
    // A text with the bottom-right corner of its box at (x, y).
    void TextBottomRight(int x, int y, const char* text);
    // A distance in the turned font with the end of its baseline at (x, y): it runs upwards
    // and ends there.
    void TurnedTextBaselineRight(int x, int y, const char* text);
    // "0.123" (dB) and "1.2345" (km, or the unit in force) into a buffer.
    void FormatLevel(char* buffer, double dB);
    void FormatDistance(char* buffer, double km);
    // "<value> dB/km" in UTF-8 ("?" in place of the value of a section without length).
    std::string FormatAttenuation(double dBkm);
    void VerticalLine(int x, int y, int footFrom, int footTo);
    // The rectangles that the item's texts cover at its pixel anchor, as its drawing places
    // them (up to three); the count.
    int TextRects(const TEventInfoItem& item, TRect (&rects)[3]);

    char text1[64] = {};
    char text2[64] = {};
    std::vector<TEventInfoItem> items;
    TCanvas* canvas = nullptr;
    TColor color1 = clBlack;
    TColor color2 = clBlack;
    TFont horizontal1, vertical1, horizontal2, vertical2;
    TLenUnit* lenUnit;
};
