/*
 * Turns a trace's stored data into what the trace panel draws and prints: the kinds and places of
 * event marks, zoom windows and limits, and the status bar and view area texts. Positions are
 * whole numbers at kPositionsPerKm per km, and levels are whole numbers scaled by kDbPerValue.
 * BuildEventMarks produces the mark list that FindEventMark later searches, and the zoom helpers
 * work on the same positions. The functions read only their arguments and hold no state of their
 * own.
 */
#include "app/sd_ChildCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventMath.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "view/Canvas.h"

namespace {

// Writes into a 512-byte buffer; snprintf cuts longer output short rather than overrunning it.
template <class... A> std::string Format(const char* format, A... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The parts the grid lines cut the window into (at least one).
int GridParts(int gridLines) { return gridLines >= 0 ? gridLines + 1 : 1; }

// A zoom limit that the panel can divide by.
double UsableLimit(double v) { return std::isfinite(v) && v > 0 ? v : 1.0; }

} // namespace

// A first code character other than '0' marks a reflective event; otherwise a negative loss is a
// gain. End events override that kind: a second character 'O' means end of path, and otherwise the
// end is reflective or not by the first character.
int KeyEventMarkKind(const TSorBlockKeyEvents1E& e) {
    const char c0 = CodeChar(e.EC, 0), c1 = CodeChar(e.EC, 1);
    int kind;
    if (c0 != '0')
        kind = emkReflective;
    else
        kind = e.GetLoss() < 0 ? emkGain : emkLoss;
    if (e.IsEndEvent()) kind = c1 == 'O' ? emkEndOfPath : (c0 == '0' ? emkEndNonReflective : emkEndReflective);
    return kind;
}

int32_t TimeToPosition(const TSorData& s, double t) { return TruncToInt32(s.TimeToDistance(t) * kPositionsPerKm); }

// The least spaces between markers that the closest two places of an event's markers take.
constexpr int kMarkerZoomSpaces = 10;

// Takes the smallest positive gap between neighbouring targets and scales it to a view width. For
// example, a gap of 501 with clientWidth 800 and minMarkersSpace 8 gives 500*800/80 = 5000. A
// width under 2, one not narrower than shown, or all targets equal gives false, and left and right
// stay untouched. The window centres on target 2, or on the midpoint of targets 0 and 4 (else 0
// and 3) when those fit inside the width.
bool MarkerZoomWindow(const std::array<int32_t, 5>& target, int clientWidth, int minMarkersSpace, int64_t shown,
                      int64_t& left, int64_t& right) {
    int64_t spacing = INT64_MAX;
    for (size_t i = 0; i + 1 < target.size(); ++i) {
        const int64_t gap = int64_t(target[i + 1]) - target[i];
        if (gap > 0) spacing = std::min(spacing, gap);
    }
    if (spacing == INT64_MAX) return false;
    const int64_t width = (spacing - 1) * std::max(1, clientWidth) / (kMarkerZoomSpaces * std::max(1, minMarkersSpace));
    if (width < 2 || width >= shown) return false;
    int64_t centre = target[2];
    if (int64_t(target[4]) - target[0] < width)
        centre = (int64_t(target[0]) + target[4]) / 2;
    else if (int64_t(target[3]) - target[0] < width)
        centre = (int64_t(target[0]) + target[3]) / 2;
    left = centre - width / 2;
    right = centre + width / 2;
    return true;
}

// Each of the first count markers must lie within 1 + shared*gap of its target, where shared
// counts the other markers aimed at the same place. For example, two markers on one place with gap
// 20 each get a tolerance of 21.
bool MarkersAtPlaces(const std::array<int32_t, 5>& placed, const std::array<int32_t, 5>& target, int count,
                     int64_t gap) {
    for (int i = 0; i < count && i < int(target.size()); ++i) {
        const int64_t shared = std::count(target.begin(), target.end(), target[size_t(i)]) - 1;
        if (std::abs(int64_t(placed[size_t(i)]) - target[size_t(i)]) > 1 + shared * std::max<int64_t>(gap, 0))
            return false;
    }
    return true;
}

// Key event marks come first, numbered by event index from 1, with Partner -1. Each section then
// adds a begin and an end mark at indices n+2j and n+2j+1, and each mark names the other as its
// Partner.
std::vector<TRefEventMark> BuildEventMarks(const TSorData& s) {
    std::vector<TRefEventMark> marks;
    const int keyCount = s.KeyEvents->Events->GetCount();
    for (int i = 1; i < keyCount; ++i) { // event 0 (the start of the fibre) gets no mark
        const TSorBlockKeyEvents1E& e = *s.KeyEvents->GetEvent(i);
        TRefEventMark m;
        m.ImageIndex = KeyEventMarkKind(e);
        m.Number = i;
        m.Position = TimeToPosition(s, e.EPT);
        m.Value1 = e.GetLoss();
        if (CodeChar(e.EC, 0) != '0') m.Value2 = e.GetReflectance();
        m.Partner = -1;
        marks.push_back(m);
    }
    const int n = int(marks.size());
    const int sections = s.QZVEvents->Events->GetCount();
    for (int j = 0; j < sections; ++j) {
        const TSorBlockQZVEvents1E& e = *s.QZVEvents->Events->GetItem(j);
        TRefEventMark begin, end;
        begin.ImageIndex = emkSectionBegin;
        end.ImageIndex = emkSectionEnd;
        begin.Number = end.Number = j;
        begin.Position = TimeToPosition(s, e.ML[0]);
        end.Position = TimeToPosition(s, e.ML[1]);
        begin.Value1 = end.Value1 = e.EL; // as stored, 0.001 dB
        begin.Partner = n + 2 * j + 1;
        end.Partner = n + 2 * j;
        marks.push_back(begin);
        marks.push_back(end);
    }
    return marks;
}

// keyEvent selects marks without a partner, the key events; otherwise it selects section marks. A
// section's begin and end share one Number, so the first match in the vector is returned. -1 means
// no match.
int FindEventMark(const std::vector<std::unique_ptr<TRefEventMark>>& marks, int index, bool keyEvent) {
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]->Number == index && (marks[i]->Partner < 0) == keyEvent) return int(i);
    return -1;
}

bool HasDataPoints(const TSorData& s) { return s.GetPointCount() > 0; }

// Counts 5-pixel columns and allows 4 points per column; for example, 20000 points over 1000
// pixels gives 200 columns and a limit of 400. Fewer than 5 pixels gives 1.
double ZoomLimitX(const TSorData& s, int screenWidth) {
    const int columns = screenWidth / 5;
    if (columns <= 0) return 1.0;
    return UsableLimit(s.GetPointCount() / double(columns) * 4.0);
}

// A height of 0 divides to infinity, which UsableLimit turns into 1, as it does any non-positive
// result.
double ZoomLimitY(const TSorData& s, int screenHeight) {
    return UsableLimit((s.GetShift() - s.GetMinLevel()) / (screenHeight * 0.001));
}

std::array<std::string, 8> StatusBarTexts(const TSorData& s, TLenUnit& unit, int32_t xBorderMin) {
    std::array<std::string, 8> p;
    // A trace without points leaves all eight texts empty.
    if (!HasDataPoints(s)) return p;
    char text[TLenUnit::kTextSize];
    unit.FormatFiberType(text, sizeof text, s.GenParams->FT, s.GenParams->NW);
    p[0] = text;
    p[1] = Format("n=%.5lf", s.FxdParams->GetGroupIndex());
    unit.FormatRounded(text, sizeof text, unit.FromKm(s.FxdParams->TimeToDistance(s.FxdParams->AR)));
    p[2] = Format("Lmax=%s %s", text, unit.GetName());
    const double leftTime = s.DistanceToTime(xBorderMin * kKmPerPosition);
    // The pulse width is taken at the time of the view's left border, measured from the trace's
    // time offset.
    p[3] = Format("Tp=%i ", s.FxdParams->GetPulseWidthAtTime(leftTime - s.TraceTimeOffset()));
    const int32_t t = s.GetAveragingTime(); // tenths of a second
    // Fast mode prints seconds and tenths. Time mode prints minutes and seconds, so 1234 tenths
    // gives 02:03. Otherwise the count of averages is shown.
    if (s.QZVParams->IsFast())
        p[4] = Format("Time=%02.1f", t * 0.1);
    else if (s.QZVParams->IsTime())
        p[4] = Format("Time=%02d:%02d", int(t / 600), int((t / 10) % 60));
    else
        p[4] = Format("Nav=%d", int(s.GetAveragesCount()));
    p[5] = Format("L1=%s %s", PlaceText(unit, s.TimeToDistance(s.GetStartTime())).c_str(), unit.GetName());
    p[6] = Format("L2=%s %s", PlaceText(unit, s.TimeToDistance(s.GetEndTime())).c_str(), unit.GetName());
    p[7] = Format("dL=%.2lg %s", unit.KmToShortUnit(s.GetSampleSpacing()), unit.GetShortUnitName());
    return p;
}

std::string ViewAreaTextX(TLenUnit& unit, int32_t xBorderMin, int32_t xBorderMax, int gridLines,
                          const std::string& divText) {
    // The step is the shown range divided by the parts the grid lines make, so 4 lines give 5
    // parts.
    const double step = (double(xBorderMax) - xBorderMin) * kKmPerPosition / GridParts(gridLines);
    return Format("X: [%s, %s] %s; %s %s/%s", PlaceText(unit, xBorderMin * kKmPerPosition).c_str(),
                  PlaceText(unit, xBorderMax * kKmPerPosition).c_str(), unit.GetName(),
                  DistanceText(unit, step).c_str(), unit.GetName(), divText.c_str());
}

std::string ViewAreaTextY(TLenUnit& unit, int32_t yBorderMin, int32_t yBorderMax, int32_t yValueMin, int32_t yValueMax,
                          int gridLines, const std::string& divText) {
    // Values are mirrored about yValueMin + yValueMax, so a lower border shows a higher level.
    // With values 0 to 30000, border 0 reads as 30000 before scaling to dB.
    const double sum = double(yValueMin) + yValueMax;
    const double step = (double(yBorderMax) - yBorderMin) * kDbPerValue / GridParts(gridLines);
    return Format("Y: [%s, %s] %s; %s %s/%s", LevelText(unit, (sum - yBorderMin) * kDbPerValue).c_str(),
                  LevelText(unit, (sum - yBorderMax) * kDbPerValue).c_str(), unit.GetLevelUnitName(),
                  LevelText(unit, step).c_str(), unit.GetLevelUnitName(), divText.c_str());
}
