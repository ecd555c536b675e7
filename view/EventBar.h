// The event strip: a row of small icons along the bottom edge of the drawing surface, one per
// event mark, at the horizontal position of the mark. A click on an icon selects its mark; the
// selected mark and its partner are framed by an XOR rectangle, so drawing the frame again
// removes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "view/Canvas.h"
#include "view/Control.h"
#include "view/ImageList.h"
#include "view/MrkrsBox.h"

// Where an icon stands relative to its mark's position.
enum TRefEventMarkAlign { emaLeft, emaRight, emaCenter };

// One mark; the bar owns it once it is in Marks.
struct TRefEventMark {
    int ImageIndex = 0;  // icon in the bar's image list
    int Number = 0;      // the creator's number (the trace window: the event's index)
    int Position = 0;    // on the surface's X axis
    double Value1 = 0.0; // the creator's values, not used by the bar
    double Value2 = 0.0;
    int Partner = -1; // index in Marks of a mark framed together with this one
    int Lift = 0;     // pixels by which the icon stands above the bottom edge
};

// Mark is the index asked for (-1 to deselect); a handler sets CanDraw false to leave no mark
// selected, or selects another index with SetActiveMark to redirect the selection.
using TEventMarkSelectedEvent = std::function<void(int Mark, bool& CanDraw)>;

class TRefEventBar {
public:
    TRefEventBar();
    ~TRefEventBar();
    TRefEventBar(const TRefEventBar&) = delete;
    TRefEventBar& operator=(const TRefEventBar&) = delete;

    bool Visible = false; // draw the marks and accept clicks
    int ActiveMark = -1;  // selected mark, -1 = none
    int Height = 16;      // pixels of the strip at the bottom of the surface
    int VisibleMin = 0;   // positions at the surface's left and right edges
    int VisibleMax = 0;
    TColor ActiveMarkColor = clRed; // what the frame shows on the surface's background
    TColor MarkColor = clBlack;     // kept and copied; no drawing uses it
    TRefEventMarkAlign MarkAlign = emaLeft;
    std::vector<std::unique_ptr<TRefEventMark>> Marks; // in the order they were added
    TImageList* ImageList = nullptr;                   // not owned; without it no mark is drawn or hit
    TMarkersBox* Surface = nullptr;                    // not owned
    TEventMarkSelectedEvent OnEventMarkSelected;

    // Appends a copy of mark; returns the bar's record.
    TRefEventMark* AddMark(const TRefEventMark& mark);
    // Settings and the selection handler of source; marks, selection, range and surface stay.
    void Assign(const TRefEventBar& source);
    // Removes the frame of the selected mark, deselects and deletes every mark.
    void ClearEventList();
    void SetVisiblePos(int min, int max);
    // Pixel column of a position (nearest), and the position of a column.
    int PosToPix(int position) const;
    int PixToPos(int x) const;
    // Where mark i's icon stands; empty without an image list or for an index outside the list.
    TRect GetEventMarkRect(int i) const;
    // The closed outline of a rectangle: five points, the first repeated at the end.
    static std::vector<TPoint> RectToPolyline(const TRect& r);
    void EventMarkPaint(int i);
    // Draws (or, drawn a second time, removes) the frame of mark i and of its partner.
    void XorSelectionForMark(int i);
    // Icons in list order, then the frame of the selected mark.
    void Paint();
    // Selects mark i (-1 deselects) after asking OnEventMarkSelected; an index at or beyond the
    // count does nothing.
    void SetActiveMark(int i);
    // A press at (X, Y): selects the first mark whose icon holds the point, edges included;
    // true when one did.
    bool DoMouseDown(TMouseButton Button, int X, int Y);

private:
    bool CanDrawMarks() const { return Visible && ImageList && Surface; }

    // While the handler runs, a selection of this bar from within it only leaves its index in
    // pendingMark, which the outer call then selects. Each bar has its own: a handler may
    // select on another bar.
    bool selecting = false;
    int pendingMark = -1;
};

// The icons of the trace window's event marks, by kind: 0 reflective event, 1 non-reflective
// event with a gain, 2 non-reflective event with a loss, 3 begin and 4 end of a measured
// section, 5 non-reflective end, 6 reflective end, 7 end of the optical path. 16 x 16 pixels.
TImageList* EventMarkImages();
