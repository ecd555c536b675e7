// The trace window without widgets: the texts of its status bar and of its two view-area lines,
// the event marks of its event strip, the zoom limits of its trace panel and the search of an
// event's mark. TfrmChild shows what these give; the tests call them directly.
//
// Units of the window: a position is a distance in km x 10000 (1 = 0.1 m); a view value is a
// level in dB x 1000 on the panel's inverted level axis.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/EventBar.h"

class TLenUnit;
class TSorBlockKeyEvents1E;
class TSorData;

// Positions per km and view values per dB, and the other way round.
inline constexpr double kPositionsPerKm = 10000.0;
inline constexpr double kValuesPerDb = 1000.0;
inline constexpr double kKmPerPosition = 0.0001;
inline constexpr double kDbPerValue = 0.001;

// Kinds of event marks (the icon of each in the event strip's image list).
enum TEventMarkKind : int {
    emkReflective = 0,       // reflective key event
    emkGain = 1,             // non-reflective key event with a negative loss
    emkLoss = 2,             // non-reflective key event with a loss of 0 or more
    emkSectionBegin = 3,     // begin of a vendor section
    emkSectionEnd = 4,       // end of a vendor section
    emkEndNonReflective = 5, // end-type key event with a non-reflective code
    emkEndReflective = 6,    // end-type key event with a reflective code
    emkEndOfPath = 7,        // end-type key event whose code's second character is 'O'
};

// The mark kind of a key event, by its code and loss.
int KeyEventMarkKind(const TSorBlockKeyEvents1E& event);
// A trace time as a position: trunc(distance of t x 10000), held to 32 bits.
int32_t TimeToPosition(const TSorData& s, double t);

// The window of the panel (its left and right positions) in which the five marker places of an
// event stand apart: a pixel, times the markers' least space, takes less than half the closest
// spacing of places that differ. Places that coincide (a fit before the event that ends on the
// event itself) stand the least space apart at any width, so they narrow nothing. The window lies
// around the markers when they fit into it, else around the event (marker 2). False when the
// shown window is that narrow already or no window helps.
bool MarkerZoomWindow(const std::array<int32_t, 5>& target, int clientWidth, int minMarkersSpace, int64_t shown,
                      int64_t& left, int64_t& right);
// Whether the first `count` markers placed stand at their places: each within one position, and
// a marker that shares its place with others within the least space between markers (`gap`
// positions) for each of them, as the panel pushes such markers aside.
bool MarkersAtPlaces(const std::array<int32_t, 5>& placed, const std::array<int32_t, 5>& target, int count,
                     int64_t gap);

// The marks of the event strip for a trace, in list order: one per key event from index 1 on,
// then a begin and an end mark for each vendor section, the two partners of each other.
std::vector<TRefEventMark> BuildEventMarks(const TSorData& s);
// The index of the mark of event `index` (a key event when keyEvent, else a vendor section: a
// mark whose partner is negative exactly for key events); -1 when there is none. Of a section
// the begin mark is found.
int FindEventMark(const std::vector<std::unique_ptr<TRefEventMark>>& marks, int index, bool keyEvent);

// Whether the trace has data points (those of the running measurement while one fills it).
bool HasDataPoints(const TSorData& s);

// The panel's zoom limits for a trace shown on a screen of the given size: as many points as
// 4 per 5 pixels of the screen's width, and 1 dB over the screen's height in pixels. A limit
// that comes out 0 or not a positive finite number (no data points, no level span, a screen of
// no size) is 1.0: the panel divides by it.
double ZoomLimitX(const TSorData& s, int screenWidth);
double ZoomLimitY(const TSorData& s, int screenHeight);

// The eight used panels of the status bar for the trace, its distance unit and the panel's left
// border (a position, for the pulse width shown). A trace without data points gives eight
// empty texts. Texts are code page 1251 (unit names come from the language table).
std::array<std::string, 8> StatusBarTexts(const TSorData& s, TLenUnit& unit, int32_t xBorderMin);

// The view-area lines for the panel's window: "X: [left, right] unit; step unit/div" and
// "Y: [top, bottom] dB; step dB/div", the step being the window over the grid lines + 1.
// Level values are those of the view axis (yValueMin + yValueMax - value), offsets not counted.
std::string ViewAreaTextX(TLenUnit& unit, int32_t xBorderMin, int32_t xBorderMax, int gridLines,
                          const std::string& divText);
std::string ViewAreaTextY(TLenUnit& unit, int32_t yBorderMin, int32_t yBorderMax, int32_t yValueMin, int32_t yValueMax,
                          int gridLines, const std::string& divText);
