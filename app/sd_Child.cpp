/*
 * Implements the trace window: it builds the trace panel, the two view-area labels and the status
 * bar, then wires the panel's callbacks to the RefBox* handler methods. Data runs from the current
 * trace's TSorData through helpers such as StatusBarTexts, ViewAreaTextX/Y, BuildEventMarks and
 * ComputeMarkerReadout, and ends in the window's own widgets or, through frame, in the main
 * window. Work on the main window's shared controls mostly waits for IsActive(), or for Activating
 * while FormActivate runs. Closing runs closeEvent, then FormCloseQuery, then FormClose, which
 * leaves an empty RefList behind; the destructor deletes the panel before telling the frame.
 */
#include "app/sd_Child.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "analysis/math/EventMath.h"
#include "analysis/math/MeasuredPoints.h"
#include "app/base/ModalResult.h"
#include "app/base/StringResource.h"
#include "app/base/TraceFileNames.h"
#include "app/base/Vcl_util.h"
#include "app/ChildSave.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/MainState.h"
#include "app/sd_ChildCore.h"
#include "app/StatusPanels.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "view/PaintBoxWidget.h"
#include "view/Refdraw.h"
#include "view/Refoview.h"

namespace {

// A colour that no drawing uses (the event strip keeps it for its unused mark colour).
constexpr TColor clNone = 0x1FFFFFFF;
// "\nData not saved. Save?"
constexpr int kTextNotSaved = 3502;

// The file part of a trace's path as the file system names it (paths are kept as bytes).
QString ListName(const TString& path) { return QFile::decodeName(FilePartOf(path.c_str()).c_str()); }

} // namespace

// The panel gets stretch factor 1 and so takes all spare height; below it sit a fixed 40-pixel
// sunken frame holding two plain-text lines and a nine-panel status bar.
TfrmChild::TfrmChild(TChildFrameLink* link) : QMdiSubWindow(nullptr), frame(link) {
    // Once a close is accepted, Qt deletes the window, so the destructor runs right after
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmChild"));

    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    RefBox = new TRefBox(form);
    RefBox->setObjectName(QStringLiteral("RefBox"));
    layout->addWidget(RefBox, 1);
    panBottom = new QFrame(form);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panBottom->setFixedHeight(40);
    lblViewAreaX = new QLabel(panBottom);
    lblViewAreaX->setObjectName(QStringLiteral("lblViewAreaX"));
    lblViewAreaY = new QLabel(panBottom);
    lblViewAreaY->setObjectName(QStringLiteral("lblViewAreaY"));
    auto* lines = new QVBoxLayout(panBottom);
    lines->setContentsMargins(6, 2, 6, 2);
    lines->setSpacing(1);
    for (QLabel* l : {lblViewAreaX, lblViewAreaY}) {
        l->setTextFormat(Qt::PlainText);
        lines->addWidget(l);
    }
    layout->addWidget(panBottom);
    // Nine panel widths in pixels; UpdateStatusBar writes only panels 0 to 7.
    StatusBar = new TStatusPanels({55, 60, 90, 56, 70, 80, 80, 70, 70}, form);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(StatusBar);
    setWidget(form);

    // The panel as the form sets it up.
    TRefBox& box = *RefBox;
    box.Color = clWhite;
    box.MarkersBox->Color = clWhite;
    box.ApproxLineWidth = 3;
    box.AutoMarkerJamp = true;
    box.DeadZoneLineWidth = 1;
    box.DeadZoneMarkerOffset = 22;
    box.MarkerMoveSpeedHi = 1.0;
    box.MarkerMoveSpeedLo = 0.3;
    box.MarkerAccelDelay = 10;
    box.SetMinMarkersSpace(1);
    box.ZoomScaleLargeHorz = box.ZoomScaleLargeVert = 500;
    box.ZoomScaleSmallHorz = box.ZoomScaleSmallVert = 130;
    box.SetXBorderMax(100);
    box.SetXValueMax(100);
    box.SetYBorderMax(30);
    box.SetYValueMax(30);
    box.GridMarksScaleX = box.GridMarksScaleY = 1.0;
    // The panel divides by its zoom limits: they are positive before any trace sets them.
    box.MaxZoomScaleX = box.MaxZoomScaleY = 1.0;
    for (TGridLines* g : {&box.Grid->HorLines, &box.Grid->VertLines}) {
        g->LinesCount = 9;
        g->MarksCount = 49;
        g->NegativeMarks = true;
        g->MarksSize = 1;
        g->Interval = 1;
        g->Pen.Color = 16512;
        g->Pen.Style = psDash;
        g->GradMarkFont.Name = "Tahoma";
        g->GradMarkFont.Height = 10;
        g->GradMarkFont.Color = clBlack;
    }
    TRefEventBar& bar = *box.EventBar;
    bar.ActiveMarkColor = clRed;
    bar.MarkColor = clNone;
    bar.MarkAlign = emaCenter;
    bar.Height = 17;
    bar.Visible = true;
    bar.ImageList = EventMarkImages();

    // Every handler captures this raw, which is why the destructor deletes the panel before
    // anything else.
    box.OnPaint = [this](TPaintControl* s) { RefBoxPaint(s); };
    box.OnMarkerPositionChanged = [this](TMarker* m, int32_t p) { RefBoxMarkerPositionChanged(m, p); };
    box.OnViewAreaChanged = [this](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                                   int32_t h) { RefBoxViewAreaChanged(a, b, c, d, e, f, g, h); };
    box.SetOnNeedValueForPosition([this](int32_t p) { return RefBoxNeedValueForPosition(p); });
    box.OnApproxLineNeedData = [this](TApproxLine* l) { RefBoxApproxLineNeedData(l); };
    box.OnClipLine = [this](TApproxLine* l, TRect r) { return RefBoxClipLine(l, r); };
    box.SetOnRefEventMarkSelected([this](int mark, bool& canDraw) { RefBoxEventMarkSelected(mark, canDraw); });

    // EventInfo and RefList must exist before Localize: its RefreshReadouts reaches
    // RefBoxViewAreaChanged and RefBoxMarkerPositionChanged, and both read RefList through
    // CurrentSorData.
    EventInfo = std::make_unique<TRefEventInfoDraw>(frame->DistanceUnit());
    RefList = std::make_unique<TRefList>();
    Localize();
    ApplyPreferences();
    box.SetRegime(rgLength);
    // 10000 positions is used only where the panel left the offset at zero.
    if (box.ApproxMarkerOffset == 0) box.ApproxMarkerOffset = 10000;

    resize(640, 420);
    // The frame learns of the window before show and activation, so ActiveChild() can report this
    // window once activation happens.
    frame->ChildCreated(this);
    show();
    frame->ActivateChild(this); // the area may leave the activation to the event loop
}

TfrmChild::~TfrmChild() {
    // The panel's handlers point into this window: the panel goes first.
    delete RefBox;
    RefBox = nullptr;
    // For a window closed through closeEvent, this is the second ChildClosed call; FormClose
    // already made the first.
    if (frame) frame->ChildClosed(this);
}

QSize TfrmChild::ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen Qt reports null, and the zoom limits are then computed from a
    // default-constructed QSize.
    return screen ? screen->size() : QSize();
}

// False for a window without a frame.
bool TfrmChild::IsActive() const { return frame && frame->ActiveChild() == this; }

bool TfrmChild::HoldsTrace() const {
    if (RefList->GetCount() == 0) return false;
    const TRef& own = *RefList->GetRef(0);
    const TSorData& s = *own.GetSorData();
    // Only trace 0, the window's own trace, decides. It counts as no trace when it is unsaved, no
    // run fills it (Progress.Mode 0) and it has no data points; for example, an unsaved
    // measurement that already has points returns true.
    return !(own.NotSaved && s.Progress.Mode == 0 && !HasDataPoints(s));
}

// The count check means GetCurrentRef is never asked for on an empty list.
TRef* TfrmChild::CurrentRef() const { return RefList->GetCount() > 0 ? RefList->GetCurrentRef() : nullptr; }

TSorData* TfrmChild::CurrentSorData() const {
    TRef* ref = CurrentRef();
    return ref ? ref->GetSorData() : nullptr;
}

void TfrmChild::RepaintBox() {
    if (RefBox) RefBox->MarkersBox->Invalidate();
}

// ---- traces --------------------------------------------------------------------------------------

void TfrmChild::AddRef(TRef* ref) {
    TRefBox& box = *RefBox;
    if (ref) {
        // When the list refuses the trace (it is full), the trace is deleted here, so the caller's
        // pointer is dangling once this returns.
        if (!RefList->Add(ref)) {
            delete ref;
            return;
        }
        const TSorData& s = *ref->GetSorData();
        const QSize screen = ScreenSize();
        // The zoom limits come from the added trace and the screen size, and are set before
        // ApplyRanges so the panel sees them when it rescales.
        box.MaxZoomScaleX = ZoomLimitX(s, screen.width());
        box.MaxZoomScaleY = ZoomLimitY(s, screen.height());
        ApplyRanges();
        FillRefList();
        // The markers are placed after ApplyRanges because PlaceMainMarkers reads the panel's
        // XValueMin and XValueMax, which ApplyRanges has just set.
        PlaceMainMarkers();
        box.SetReadyForDrawing(true);
        ApplyColors();
    } else {
        // A null trace only recomputes the list's ranges and pushes them into the panel; markers,
        // zoom limits and colours stay as they were.
        RefList->UpdateRanges(true);
        ApplyRanges();
    }
    // In automatic batch mode, a window sends its current trace to the batch only once;
    // AddedToBatch is never cleared here.
    if (!AddedToBatch && frame->FrameState().Preferences.Add2BatchMode == abmAutomatic && CurrentRef()) {
        frame->AddToBatch(CurrentRef(), nullptr);
        AddedToBatch = true;
    }
    if (IsActive()) {
        FillEventBar(true);
        RefBoxMarkerPositionChanged(nullptr, 0);
    }
}

// Marker 1 at the start of the range, marker 3 in its middle. Marker 1 goes there once more
// after marker 3: on its first move marker 3 may still stand where the old range put it, and
// the spacing rule would have pushed marker 1 out of the range in front of it.
bool TfrmChild::ZoomForMarkers(const std::array<int32_t, 5>& target) {
    TRefBox& box = *RefBox;
    const TMarkersBox& markers = *box.MarkersBox;
    int64_t left = 0, right = 0;
    // The border width is computed in 64 bits: with borders -2000000000 and 2000000000 the
    // difference, 4000000000, would overflow int32.
    if (!MarkerZoomWindow(target, markers.ClientWidth, markers.MinMarkersSpace,
                          int64_t(box.GetXBorderMax()) - box.GetXBorderMin(), left, right))
        return false;
    // MarkerZoomWindow returns 64-bit edges, so each is clamped into int32 before the panel takes
    // it.
    box.SetXBorderMin(ClampToInt32(left));
    box.SetXBorderMax(ClampToInt32(right));
    box.AdjustBordersX();
    // ViewAreaChanged makes the panel report its new borders, which refreshes the view-area lines
    // and the thumbnail frame through RefBoxViewAreaChanged.
    box.ViewAreaChanged();
    RepaintBox(); // the traces, grid and marks of the new window
    return true;
}

void TfrmChild::PlaceMainMarkers() {
    TMarkersBox& markers = *RefBox->MarkersBox;
    const int32_t first = markers.XValueMin;
    markers.SetMarkerPosition(1, first);
    // The midpoint is summed in 64 bits: for XValueMin 0 and XValueMax 100000 marker 3 goes to
    // 50000, and two large int32 values cannot overflow the sum.
    markers.SetMarkerPosition(3, int32_t((int64_t(first) + markers.XValueMax) / 2));
    markers.SetMarkerPosition(1, first);
}

void TfrmChild::ResetView(bool full) {
    // An empty list leaves the view untouched.
    if (RefList->GetCount() == 0) return;
    TRefBox& box = *RefBox;
    RefList->UpdateRanges(true);
    // The zoom limits always come from trace 0, whichever trace is current.
    const TSorData& s0 = *RefList->GetSorData(0);
    const QSize screen = ScreenSize();
    box.MaxZoomScaleX = ZoomLimitX(s0, screen.width());
    box.MaxZoomScaleY = ZoomLimitY(s0, screen.height());
    if (full) {
        box.SetXValueMin(RefList->XMin);
        box.SetXValueMax(RefList->XMax);
        box.SetYValueMin(RefList->YMin);
        box.SetYValueMax(RefList->YMax);
        PlaceMainMarkers();
        // The panel's value ranges are set before the markers and the zoom so that zcAll shows the
        // list's whole range.
        box.Zoom(zcAll, zcAll);
        ViewAreaFromBox();
        RefBoxMarkerPositionChanged(nullptr, 0);
        UpdateStatusBar();
    }
    FillEventBar(true);
    if (IsActive()) {
        RefBoxMarkerPositionChanged(nullptr, 0);
        ViewAreaFromBox();
        UpdateOverview();
    }
    RepaintBox();
    // When the noise window still exists (the QPointer goes null once it is destroyed), it redraws
    // trace 0 between markers 1 and 3 in km.
    if (AVR) AVR->DrawRef(RefList->GetRef(0), MarkerKm(1), MarkerKm(3));
}

void TfrmChild::ApplyRanges() {
    // After the new ranges the view-area lines are rebuilt from the panel's borders, then the
    // panel repaints.
    RefBox->SetMinMaxValues(RefList->XMin, RefList->XMax, RefList->YMin, RefList->YMax);
    ViewAreaFromBox();
    RepaintBox();
}

void TfrmChild::FillRefList() {
    // The trace list box belongs to the active window (a measurement may refresh another one).
    if (IsActive()) {
        std::vector<TTraceListLine> lines;
        // One line per trace holds the file part of its path, decoded as the file system names it,
        // and the trace's colour.
        for (const TRef* ref : RefList->Items) lines.push_back({ListName(ref->FileName), ref->Color});
        frame->ShowTraceList(lines, RefList->Current);
    }
    UpdateOverview();
    UpdateStatusBar();
}

std::unique_ptr<TRef> TfrmChild::RemoveRef(int index) {
    // Index 0, the window's own trace, can never be removed.
    if (index <= 0 || index >= RefList->GetCount()) return nullptr;
    // The event table is unbound before the trace leaves the list, so it never keeps a pointer to
    // a trace the caller may free.
    if (frame && frame->EventsTableRef() == RefList->GetRef(index)) frame->SetEventsTableRef(nullptr, nullptr);
    return RefList->Delete(index);
}

void TfrmChild::UpdateStatusBar() {
    const TSorData* s = CurrentSorData();
    if (!s) return;
    // Eight texts built from the current trace, the distance unit and the view's left border;
    // panel 8 is never written.
    const std::array<std::string, 8> texts = StatusBarTexts(*s, *frame->DistanceUnit(), RefBox->GetXBorderMin());
    for (int i = 0; i < 8; ++i) StatusBar->SetText(i, TStringToUnicodeString(texts[size_t(i)].c_str()));
}

// ---- events --------------------------------------------------------------------------------------

void TfrmChild::FillEventBar(bool rebindTable) {
    TRefEventBar& bar = *RefBox->EventBar;
    // The strip is cleared first, so without a current trace it ends up empty and EventInfo is
    // cleared as well.
    bar.ClearEventList();
    TRef* ref = CurrentRef();
    if (!ref) {
        EventInfo->Clear();
        return;
    }
    EventInfo->BuildItems(ref);
    for (const TRefEventMark& mark : BuildEventMarks(*ref->GetSorData())) bar.AddMark(mark);
    // Rebinding is optional: EventsChanged passes false because the table edited the events itself
    // and is still bound.
    if (IsActive() && rebindTable) frame->SetEventsTableRef(ref, this);
    RepaintBox();
}

void TfrmChild::EventsChanged() {
    Modified = true;
    FillEventBar(false);
    // Nothing here rebinds the event table, since the edit came from it.
    RefBoxMarkerPositionChanged(nullptr, 0); // the return loss follows the events
    RepaintBox();
}

void TfrmChild::SelectEvent(int index, bool keyEvent, int place) {
    TRefEventBar& bar = *RefBox->EventBar;
    if (index < 0) {
        // A negative index is passed through unchanged, so the strip ends up with no active mark.
        bar.SetActiveMark(index);
        return;
    }
    const int mark = FindEventMark(bar.Marks, index, keyEvent);
    // A row without a mark gives up any requested placement, with one exception below.
    if (mark < 0 && place > 0) place = -1;
    // SelectingMark makes RefBoxEventMarkSelected ignore the strip's callback, so the selection is
    // not sent back to the table.
    SelectingMark = true;
    bar.SetActiveMark(mark);
    SelectingMark = false;
    // Example: key event 0 with place 2 finds no mark, place becomes -1 and then 1, so the markers
    // are still placed on it. For any other event without a mark, place stays -1 and the function
    // returns.
    if (keyEvent && index == 0 && place == -1) place = 1; // event 0 has no mark
    if (place <= 0) return;
    const TSorData* s = CurrentSorData();
    if (!s) return;
    TRefBox& box = *RefBox;
    TMarkersBox& markers = *box.MarkersBox;
    if (keyEvent) {
        const TSorBlockKeyEvents1E* e = s->KeyEvents->GetEvent(index);
        if (!e) return;
        box.SetRegime(rgDamping);
        bool leftOnFibre = true;
        // Five marker times for the event, turned into panel positions; leftOnFibre reports
        // whether the fit before the event lies on fibre.
        const std::array<double, 5> times = EventMarkerTimes(*s, index, &leftOnFibre);
        std::array<int32_t, 5> target;
        for (size_t i = 0; i < target.size(); ++i) target[i] = TimeToPosition(*s, times[i]);
        auto place = [&] {
            // Markers 0 to 3 are first parked at positions 0 to 3 in order. All five are then set
            // from marker 4 down to marker 0, so each marker is placed after the markers to its
            // right already stand at their targets.
            for (int i = 0; i < 4; ++i) markers.SetMarkerPosition(i, i);
            for (int i = 4; i >= 0; --i) markers.SetMarkerPosition(i, target[size_t(i)]);
        };
        // Within a position of their places; markers that share a place stand the least space
        // apart (gap positions) when `aside`.
        auto inPlace = [&](int count, bool aside) {
            std::array<int32_t, 5> placed;
            for (size_t i = 0; i < placed.size(); ++i) placed[i] = markers.GetMarker(int(i))->GetPosition();
            // The gap is the minimum marker spacing converted from pixels to positions and
            // truncated; it is 0 when markers may share a place.
            const int64_t gap = aside ? TruncToInt32(markers.PositionsInPixels(markers.MinMarkersSpace)) : 0;
            return MarkersAtPlaces(placed, target, count, gap);
        };
        place();
        // Markers stand at least a pixel apart: in a view too wide for their spacing they push
        // each other aside, and the fit before the event reaches into the reflection before it.
        // The view then closes in on the event, as far as the panel zooms.
        if (!inPlace(5, false) && ZoomForMarkers(target)) place();
        // Where the fibre before the event gives no fit clear of the event before it, the
        // splice loss cannot be read from these markers, and the read-out says so.
        spliceUnreadable = !leftOnFibre || !inPlace(3, true);
        // Markers 0 and 1 are recorded so the read-out keeps the unreadable flag only while these
        // two markers stay where they are.
        unreadableAt = {markers.GetMarker(0)->GetPosition(), markers.GetMarker(1)->GetPosition()};
    } else {
        // An index beyond the event list leaves the markers as they are.
        if (index >= s->QZVEvents->Events->GetCount()) return;
        const TSorBlockQZVEvents1E& e = *s->QZVEvents->Events->GetItem(index);
        // An event whose EC text starts with '2' is shown in the length regime; every other event,
        // including one with an empty EC, is shown in the approximation regime.
        const bool twoPoint = e.EC.Length() > 0 && e.EC.c_str()[0] == '2';
        box.SetRegime(twoPoint ? rgLength : rgApprox);
        // Marker 1 goes to 0 first, then marker 3, then marker 1 again, so the spacing rule cannot
        // push marker 1 off its place because of a stale marker 3.
        markers.SetMarkerPosition(1, 0);
        markers.SetMarkerPosition(3, TimeToPosition(*s, e.ML[1]));
        markers.SetMarkerPosition(1, TimeToPosition(*s, e.ML[0]));
    }
    // The regime was just set, so the unit labels follow it. The view-area lines are skipped here;
    // ZoomForMarkers, when it zooms, has already refreshed them.
    RefreshReadouts(true);
}

// ---- shared controls of the main window ----------------------------------------------------------

void TfrmChild::UpdateOverview() {
    DrawOverview(LinearView); // the thumbnail shows the active window
}

void TfrmChild::RefreshReadouts(bool regimeChanged) {
    if (!regimeChanged) ViewAreaFromBox();
    RefBoxMarkerPositionChanged(nullptr, 0);
    UpdateStatusBar();
    if (regimeChanged) frame->UpdateUnitLabels(RefBox->GetRegime());
}

void TfrmChild::Localize() {
    TStringResource* table = frame->LanguageTable();
    // Texts 2500 and 2501 of the language table; DivText goes into the view-area lines, which
    // RefreshReadouts rebuilds at once.
    OfText = table->Get(2500);
    DivText = table->Get(2501);
    RefreshReadouts(false);
}

void TfrmChild::ApplyColors() {
    TColor table[TRefColors::kCount];
    for (int i = 0; i < TRefColors::kCount; ++i) table[i] = TColor(frame->FrameState().Colors.Get(i));
    RefBox->UpdateMarkersColors(TRefColors::kCount, table);
    // Entries 8 and 9 of the same colour table colour the event information boxes and are kept for
    // RefBoxPaint, which reattaches the canvas when it changes.
    infoColour1 = table[8];
    infoColour2 = table[9];
    EventInfo->SetCanvas(RefBox->MarkersBox->Canvas, infoColour1, infoColour2);
}

void TfrmChild::ApplyPreferences() {
    const TRefPreferences& p = frame->FrameState().Preferences;
    TRefBox& box = *RefBox;
    box.AutoScrollV = p.AutoScrollV != 0;
    box.EventBar->Visible = p.ShowEventBar != 0;
    box.Grid->HorLines.Visible = box.Grid->VertLines.Visible = p.ShowGrid != 0;
    // The stored speeds are scaled: MarkerSpeedLo 30 gives 0.3 and MarkerSpeedHi 10 gives 1.0, the
    // same values the constructor sets.
    box.MarkerMoveSpeedLo = p.MarkerSpeedLo * 0.01;
    box.MarkerMoveSpeedHi = p.MarkerSpeedHi * 0.1;
    box.MarkerAccelDelay = p.AccelDelay;
    // A stored zoom mode outside zmLeft to zmScroll falls back to zmLeft.
    box.ZoomMode = TZoomMode(p.ZoomMode >= zmLeft && p.ZoomMode <= zmScroll ? p.ZoomMode : zmLeft);
    box.ZoomScaleLargeHorz = p.ZoomHorzValue;
    box.ZoomScaleLargeVert = p.ZoomVertValue;
    // MoveOnClick set selects erNone; cleared selects erTouchScr.
    box.SetExtRegime(p.MoveOnClick != 0 ? erNone : erTouchScr);
    RepaintBox();
}

double TfrmChild::LevelToViewValue(double v) const {
    const TRef* ref = CurrentRef();
    if (!ref) return 10.0;
    // Flips the level within the list's value range and adds the trace's offset. Example: YMin 0,
    // YMax 30000, OffsetY 0 and v 5000 give 25000.
    return ref->OffsetY + RefList->YMin + RefList->YMax - v;
}

// ---- panel handlers ------------------------------------------------------------------------------

void TfrmChild::RefBoxPaint(TPaintControl*) {
    const int count = RefList->GetCount();
    // An empty list or a missing frame draws nothing.
    if (count == 0 || !frame) return;
    TMarkersBox* markers = RefBox->MarkersBox.get();
    // The current trace last, on top of the others.
    for (int i = 0; i < count; ++i)
        if (i != RefList->Current) DrawRefTrace(RefList->GetRef(i), markers, kPositionsPerKm, kValuesPerDb, 0);
    // The count check above means current is never null here.
    const TRef* current = CurrentRef();
    DrawRefTrace(current, markers, kPositionsPerKm, kValuesPerDb, 0);
    if (frame->FrameState().Preferences.ShowEventInfo) {
        // The markers box may have changed its canvas since ApplyColors, so EventInfo is
        // reattached before drawing.
        if (EventInfo->GetCanvas() != markers->Canvas) EventInfo->SetCanvas(markers->Canvas, infoColour1, infoColour2);
        EventInfo->Draw(markers->ClientRect(), markers->GetValueRect(), TruncToInt32(current->OffsetY),
                        markers->GetBorderRect());
    }
}

void TfrmChild::RefBoxMarkerPositionChanged(TMarker* Marker, int32_t UPosition) {
    // readoutRegimeSwitch stops the re-entry that the SetRegime calls below cause through their
    // own marker moves.
    if (readoutRegimeSwitch || !frame) return; // the markers of a regime switch below
    const bool active = IsActive();
    // A moved marker on an inactive window is ignored; a full refresh runs only for the active
    // window or while FormActivate runs.
    if (Marker && !active) return;
    if (!active && !Activating) return;
    TSorData* s = CurrentSorData();
    if (!s) return;
    TRefBox& box = *RefBox;
    // A trace without points shows an empty read-out instead of values.
    if (!HasDataPoints(*s)) {
        Readout.Clear();
        frame->ShowReadout(Readout);
        return;
    }
    // Only a full refresh, outside the length regime, fits the lines again; a single marker move
    // reuses the fitted lines.
    if (!Marker && box.GetRegime() != rgLength) {
        // Through the length regime and back: the lines are fitted again and the markers laid
        // out for the regime.
        const TRefRegime regime = box.GetRegime();
        readoutRegimeSwitch = true;
        box.SetRegime(rgLength);
        box.SetRegime(regime);
        readoutRegimeSwitch = false;
    }
    TMarkerReadoutInput in;
    in.Trace = s;
    in.Unit = frame->DistanceUnit();
    in.Regime = box.GetRegime();
    for (int i = 0; i < TRefBoxCore::kMarkersCount; ++i) in.Positions[i] = box.GetMarker(i)->GetPosition();
    in.LineA = {box.ApproxLineA->Slope, box.ApproxLineA->Offset};
    in.LineB = {box.ApproxLineB->Slope, box.ApproxLineB->Offset};
    in.DeadZoneLine = {box.DeadZoneLine->Slope, box.DeadZoneLine->Offset};
    // -1 means no single marker moved.
    in.MovedMarker = Marker ? Marker->Index : -1;
    in.MovedPosition = UPosition;
    // The markers an event placed where no splice loss can be read, until the fit before the
    // event moves.
    in.SpliceUnreadable = spliceUnreadable && in.Regime == rgDamping && in.Positions[0] == unreadableAt[0] &&
                          in.Positions[1] == unreadableAt[1];
    in.MarkerZeroPlaced = box.DeadZoneMarkerPlaced;
    ComputeMarkerReadout(in, Readout);
    frame->ShowReadout(Readout);
    // The thumbnail follows markers 1 and 3.
    if (TRefOverview* overview = frame->SyncOverview()) overview->DrawMarkers(in.Positions[1], in.Positions[3], false);
}

void TfrmChild::ViewAreaFromBox() {
    const TRefBox& b = *RefBox;
    // Passes the panel's current borders and values to the handler as if the panel had just
    // reported them.
    RefBoxViewAreaChanged(b.GetXBorderMin(), b.GetXBorderMax(), b.GetXValueMin(), b.GetXValueMax(), b.GetYBorderMin(),
                          b.GetYBorderMax(), b.GetYValueMin(), b.GetYValueMax());
}

void TfrmChild::RefBoxViewAreaChanged(int32_t XBorderMin, int32_t XBorderMax, int32_t, int32_t, int32_t YBorderMin,
                                      int32_t YBorderMax, int32_t YValueMin, int32_t YValueMax) {
    // The frame hears of the view even for a window with no trace or no points; XValueMin and
    // XValueMax are not used.
    if (frame) frame->MeasViewChanged(this, XBorderMin, XBorderMax);
    const TSorData* s = CurrentSorData();
    if (!s || !frame) return;
    if (!HasDataPoints(*s)) {
        // Nothing to describe: no lines of a view shown before (a run refused before its first
        // result leaves a trace without points).
        lblViewAreaX->clear();
        lblViewAreaY->clear();
        return;
    }
    TLenUnit& unit = *frame->DistanceUnit();
    const std::string div = DivText.c_str();
    lblViewAreaX->setText(TStringToUnicodeString(
        ViewAreaTextX(unit, XBorderMin, XBorderMax, RefBox->Grid->VertLines.LinesCount, div).c_str()));
    lblViewAreaY->setText(TStringToUnicodeString(
        ViewAreaTextY(unit, YBorderMin, YBorderMax, YValueMin, YValueMax, RefBox->Grid->HorLines.LinesCount, div)
            .c_str()));
    // The thumbnail's view frame is drawn only once the panel is ready for drawing and the window
    // is active.
    if (RefBox->GetReadyForDrawing() && IsActive())
        if (TRefOverview* overview = frame->SyncOverview())
            overview->DrawViewFrame(true, TRect{XBorderMin, YBorderMin, XBorderMax, YBorderMax});
}

int TfrmChild::RefBoxNeedValueForPosition(int32_t Position) {
    const TSorData* s = CurrentSorData();
    // Example: position p is p * kKmPerPosition km. Without a trace the level is 0,
    // LevelToViewValue returns 10.0 and the result is 10.
    const double level = s ? s->GetLevelAtDistance(Position * kKmPerPosition, 1) : 0.0;
    return TruncToInt32(LevelToViewValue(level * kValuesPerDb));
}

void TfrmChild::RefBoxApproxLineNeedData(TApproxLine* line) {
    TSorData* s = CurrentSorData();
    if (!line || !s) return;
    const double p1 = line->Start, p2 = line->End;
    // The line's Start and End are panel positions, turned into km and then into times for the
    // fit.
    const double t1 = s->DistanceToTime(p1 * kKmPerPosition), t2 = s->DistanceToTime(p2 * kKmPerPosition);
    {
        // The read-outs take the line's fit: it is made on the points as measured.
        const TMeasuredPointsScope measured(s);
        // The fit gives Slope and Offset in level against time. The measured-points scope lasts
        // only for this fit.
        LeastSquaresLine(s, t1, t2, &line->Slope, &line->Offset);
    }
    const double y1 = LevelToViewValue(line->LevelAt(t1) * kValuesPerDb);
    const double y2 = LevelToViewValue(line->LevelAt(t2) * kValuesPerDb);
    // The line the panel draws runs through the fitted levels at both ends, turned into view
    // values, so BoxSlope and BoxOffset live in position and view-value space.
    LineThroughPoints(p1, y1, p2, y2, &line->BoxSlope, &line->BoxOffset);
}

int TfrmChild::RefBoxClipLine(TApproxLine* line, TRect ClipRect) {
    if (!line) return 0;
    const TMarkersBox& markers = *RefBox->MarkersBox;
    // Only Y1 and Y2 are computed here; X1 and X2 are clipped as the line already holds them.
    line->Y1 = double(markers.ValueToPixel(TruncToInt32(line->ValueAt(line->Start))));
    line->Y2 = double(markers.ValueToPixel(TruncToInt32(line->ValueAt(line->End))));
    return ClipLineToRect(&line->X1, &line->Y1, &line->X2, &line->Y2, ClipRect.Left, ClipRect.Top, ClipRect.Right,
                          ClipRect.Bottom);
}

void TfrmChild::RefBoxEventMarkSelected(int Mark, bool& CanDraw) {
    // A selection the window itself makes is not sent back to the table.
    if (SelectingMark) return;
    if (!IsActive()) {
        // An inactive window refuses the selection, so the strip does not draw it.
        CanDraw = false;
        return;
    }
    const auto& marks = RefBox->EventBar->Marks;
    // A mark index outside the strip is ignored.
    if (Mark < 0 || Mark >= int(marks.size())) return;
    const TRefEventMark& m = *marks[size_t(Mark)];
    const TEventsTableLink& table = frame->EventsTableLink();
    // Passes whether the mark has no partner (Partner < 0) and its Number to the table's row
    // selector, when the table has set one.
    if (table.SelectEventRow) table.SelectEventRow(m.Partner < 0, m.Number);
}

// ---- form events ---------------------------------------------------------------------------------

TTraceWindowLink TfrmChild::TraceWindowLink(TLenUnit* unit) {
    // Every callback captures this raw, so the link must not be used after the window is deleted.
    TTraceWindowLink link;
    link.RefBox = RefBox;
    link.LenUnit = unit;
    link.EventsChanged = [this] { EventsChanged(); };
    link.SelectEvent = [this](int index, bool keyEvent, int place) { SelectEvent(index, keyEvent, place); };
    link.ResetView = [this](bool full) { ResetView(full); };
    link.Reactivate = [this] { FormActivate(); };
    link.MarkersChanged = [this] { RefBoxMarkerPositionChanged(nullptr, 0); };
    link.SetModified = [this] { Modified = true; };
    return link;
}

void TfrmChild::FormActivate() {
    const std::vector<TfrmChild*> windows = frame->Children();
    // When the frame lists more than one window and the second is another window, that window's
    // active event mark is cleared.
    if (windows.size() > 1 && windows[1] != this) windows[1]->RefBox->EventBar->SetActiveMark(-1);
    // Activating lets RefBoxMarkerPositionChanged compute the read-out even before the frame
    // reports this window as active.
    Activating = true;
    if (TRef* ref = CurrentRef()) {
        FillRefList();
        RefBoxMarkerPositionChanged(nullptr, 0);
        frame->SetEventsTableRef(ref, this);
    }
    // With an empty list, activation only sets the unit labels and gives the panel the focus.
    frame->UpdateUnitLabels(RefBox->GetRegime());
    RefBox->Activate(true);
    Activating = false;
}

void TfrmChild::FormDeactivate() { RefBox->Activate(false); }

void TfrmChild::FormCloseQuery(bool& CanClose) {
    if (!frame) {
        // Without a frame, only CloseAllowed decides.
        CanClose = CloseAllowed;
        return;
    }
    bool asked = false;
    const auto ask = [this, &asked] {
        asked = true;
        // The panel gives up the keyboard before the modal question; asked makes sure RestoreKeys
        // runs only when the question was really shown.
        RefBox->Activate(false);
        TfrmCloseConfirm* question = CloseConfirm();
        question->SetTexts(windowTitle(), TStringToUnicodeString(frame->LanguageTable()->Get(kTextNotSaved)));
        return question->Execute();
    };
    TMainState& state = frame->FrameState();
    // A window that holds no trace has nothing to save.
    const bool nothing = false;
    // ChildCloseQuery applies CloseAllowed, the reminder preference and the no-to-all state; it
    // calls ask only when it needs an answer and SaveCommand on Yes.
    CanClose = ChildCloseQuery(CloseAllowed, state.Preferences.RemindSave != 0, state.NoToAll,
                               HoldsTrace() ? Modified : nothing, ask, [this] { SaveCommand(); });
    if (asked) RestoreKeys();
}

void TfrmChild::FormClose() {
    // closed makes the body run only once per window.
    if (closed) return;
    closed = true;
    RefBox->Activate(false);
    if (frame) {
        // The last trace window also hides the bottom panel and unbinds and hides the event table.
        if (frame->ChildCount() <= 1) {
            frame->HideBottomPanel();
            frame->SetEventsTableRef(nullptr, nullptr);
            if (QWidget* table = frame->EventsTableLink().Window) table->hide();
        }
        // A no-to-all answer holds for the windows that close in the same run (the main window
        // asks them all, then closes them one by one) and ends when the program is idle again.
        QTimer::singleShot(0, frame->FrameWindow(), [state = &frame->FrameState()] { state->NoToAll = 0; });
        // Whatever else shows this window's traces lets go of them before they are freed.
        frame->ChildClosed(this);
    }
    // The old list is released here, so later handlers on this window see an empty list.
    RefList = std::make_unique<TRefList>();
}

void TfrmChild::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        // An ignored event keeps the window open. An accepted one goes on to the base class, and
        // WA_DeleteOnClose then deletes the window.
        event->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(event);
}
