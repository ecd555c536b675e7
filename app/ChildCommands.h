// The trace window's commands without widgets: the tags that select them, the zoom pairs of the
// zoom tags, the rules that enable and check each command's actions, and the command bodies
// that work on a trace alone (events inserted at the markers or deleted between them, the
// user's warning limits, the bottom of the level range). TfrmChild runs the rest through its
// widgets and the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "view/RefBoxCore.h"

class TSorData;
class TTHU;

// The tags of the trace commands (every action with a tag does that tag's command).
enum TChildTag : int {
    ctFileClose = 102,
    ctFileSave = 103,
    ctFileSaveEmf = 104, // forwarded without a command
    ctFileSaveAs = 105,
    ctFilePreview = 107,
    ctFilePrint = 108,
    ctModeLength = 401,
    ctModeApprox = 402,
    ctModeDamping = 403,
    ctModeReflection = 404,
    ctModeRefractiveIndex = 405,
    ctModeInfo = 406,
    ctModeInsertEvent = 407,
    ctModeDeleteEvents = 408,
    ctModeAnalyse = 409,
    ctModeTable = 410,
    ctModeThresholds = 411,
    ctModeBackscatter = 412,
    ctModeORL = 413,
    ctModeFilter = 414,
    ctModeAveraging = 420,
    ctModeDeadZone = 421,
    ctModeLinearView = 422,
    ctModeTransmitFaults = 423,
    ctMaxDb = 424,
    ctCorrectZero = 425,
    ctModeBaseRef = 426,
    ctCmpRefCopy = 501,
    ctCmpRefPaste = 502,
    ctCmpRefDelete = 503,
    ctCmpTemplateCopy = 504,
    ctCmpTemplateApply = 505,
    ctCmpTemplateClear = 506,
    ctCmpRefShift = 507,
    ctCmpRefSelect = 508,
    ctCmpClipboardCopy = 509,
    ctCmpWndPaste = 512,
    ctZoomFirst = 601, // 601 .. 611 zoom; any other tag up to 699 does nothing
    ctZoomLast = 699,
    ctBatchAdd = 1102,
};

// The batch modes of the preference Add2BatchMode (the tags of their actions).
enum TAdd2BatchMode : int { abmAutomatic = 1103, abmPlain = 1104, abmWithData = 1105 };

// The zoom commands (x, y) of a zoom tag: 601..605 horizontal in large, in small, out small, out
// large, all; 606..610 the same vertically; 611 all in both. (zcNone, zcNone) for any other tag.
std::pair<TZoomCommand, TZoomCommand> ZoomCommandsOfTag(int tag);
// The pair that decides whether a zoom tag is enabled: the small step in, the large step out
// (zcNone, zcNone for other tags).
std::pair<TZoomCommand, TZoomCommand> ZoomCheckOfTag(int tag);
inline bool IsZoomTag(int tag) { return tag >= ctZoomFirst && tag <= ctZoomLast; }

// What the enabling rules look at.
struct TChildCommandState {
    int TraceCount = 0;   // traces of the window
    int CurrentIndex = 0; // the current trace
    TRefRegime Regime = rgLength;
    bool Measuring = false;           // a measurement fills a trace of the window
    bool CurrentMeasuring = false;    // ... the current one
    bool NoTrace = false;             // the window holds no trace (TfrmChild::HoldsTrace)
    bool Smoothed = false;            // the current trace is shown smoothed
    bool BufferEmpty = true;          // the main window's trace buffer
    bool TemplateEmpty = true;        // the template slot
    bool TableVisible = false;        // the event table window
    bool AnalysisLoaded = false;      // the automatic analysis library
    bool InfoLoaded = false;          // the trace information library (its service entry bound)
    const TRefBoxCore* Box = nullptr; // the panel the zoom tags ask (null: zoom disabled)
};

// An action's state: Enabled always, Checked only when HasChecked.
struct TChildActionState {
    bool Enabled = false;
    bool HasChecked = false;
    bool Checked = false;
};

// The state of the action with this tag. A window without traces disables everything; one that
// holds no trace (a run that brought none) only closes and keeps the device's commands. A first
// table enables the regimes, the information command (when its library is loaded) and the
// feature commands, smoothing (not while a measurement fills the current trace), the comparison
// trace commands and the zoom steps that would change the view; while no measurement fills a
// trace of the window a second table enables the file, dialog, event, copy and batch commands on
// top of it. Every other tag is disabled.
TChildActionState ChildActionState(int tag, const TChildCommandState& state);

// A trace time of a marker position: DistanceToTime(position x 0.0001) truncated.
int32_t MarkerTime(const TSorData& s, int32_t position);

// The event that the insert command makes at the markers (positions of markers 0 .. 4) in the
// regime: a vendor section from marker 1 to 3 (length: "GU9999", "2P"; approximation: "DU9999",
// "LS"), a non-reflective key event at marker 2 with the damping markers, or a reflective key
// event at marker 1 with the reflection markers; it is inserted (a key event with its values
// computed). Returns 0 inserted, 1 refused by the lists (outside the trace, or full; the event
// is discarded), -1 for a regime that inserts nothing.
//
// A new key event's attenuation coefficient starts at 0 (not known; the field cannot hold the
// -999 dB/km that once stood for that) and is computed when its markers allow it.
int InsertEventAtMarkers(TSorData* s, TRefRegime regime, const int32_t positions[TRefBoxCore::kMarkersCount]);
// Deletes every key event from index 1 on whose time lies in [t1, t3] and that is not an end
// event, then every vendor section that begins at or after t1 and ends at or before t3 (times
// of the two marker positions). Returns the number deleted.
int DeleteEventsBetween(TSorData* s, int32_t position1, int32_t position3);

// What an automatic analysis of a trace came to.
enum TAnalyseOutcome {
    aoNoResult,    // the library gave no result (not there, or the call failed)
    aoAnalysed,    // the analysis analysed the trace
    aoNotAnalysed, // the analysis found no fibre: the trace is as it was
};
// Runs the automatic analysis of trace s through run (the library's command 2, its result). The
// library stamps the software revision of a trace it analysed, whatever it found, and leaves
// the trace as it was when it found no fibre; so an earlier stamp is removed first, and put
// back when no analysis stamped the trace again.
TAnalyseOutcome AnalyseTrace(TSorData* s, const std::function<int(TSorData*)>& run);
// The text id of what the program shows when an analysis left a trace unanalysed.
inline constexpr int kNotAnalysedTextId = 3704;

// Whether any key event is marked as the event table and the report mark it (strictly): a loss
// above THLoss (not an end event's), a reflective event's reflectance above THRef, the
// attenuation before an event above the trace's CT (analysis/math/EventRows.h).
bool ExceedsUserThresholds(const TSorData& s, const TTHU& limits);

// The level that marks the full level range at its bottom.
inline constexpr double kFullRangeMinLevel = -65.535;
// Switches the bottom of the level range between -65.535 dB and the data's own minimum.
void ToggleLevelRange(TSorData& s);

// The text of the device's count of failed blocks: "       %d".
std::string TransmitFaultsText(int count);
// "CorrectZero = ON" or "CorrectZero = OFF".
const char* CorrectZeroText(bool on);
