// The working object of the analysis library: one per service call. It holds the thresholds of
// the analysis, the figures that the set-up derives from the trace, the fibre sections found,
// what the last detection handed to its key events (TDetection), and the trace under analysis
// (not owned). The commands, the detection and the building of key events on Trace, and the
// settings are its interface; the phases and their steps are its own, and each phase hands the
// next what it found as a value (AutoHandOffs.h). The monitoring comparison is
// TMonitorComparison (AutoMonitor.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/math/Thresholds.h"
#include "libs/automat/AutoEngineRules.h"
#include "libs/automat/AutoHandOffs.h"
#include "libs/automat/AutoJudgements.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/AutoSection.h"
#include "libs/automat/AutoTrace.h"
#include "model/AnalysisStamp.h"
#include "model/SorString.h"
#include "model/TArray.h"

class TSorData;
class TSorBlockKeyEvents;
class TSorBlockKeyEvents1E;
struct TAutoData;

namespace automat {

// The stamp that every analysis leaves at the end of the trace's software revision text.
inline constexpr const char* kRevisionStamp = kAnalysisStamp;

// Removes the first earlier stamp of the form " VA=" and up to six digits from a software
// revision text and appends the stamp; any other text is kept.
void StampSoftwareRevision(TString& sr);
// Makes the lists that keep data per key event (RFTS parameters and events, landmarks) follow
// the key events of the trace; the number of key events.
int ResyncEventLists(TSorData* trace);
// Recomputes every key event from the second on (after the second only, with firstOnly set, and
// then 1); 0.
int RecomputeEvents(TSorData* trace, TSorBlockKeyEvents* events, int firstOnly);

class TAuto {
public:
    // The library's default of TTH::Event (the program's threshold set uses 0.2).
    static constexpr double kEventDefault = 0.02;
    // The steepest fall of fibre at the start of every detection (dB/km; TSearchEnd::maxSlope).
    static constexpr double kMaxSlopeStart = kMaxFiberSlope;
    // A section falling more slowly than this (dB/km) is no fibre: its event merges.
    static constexpr double kFlatSlope = 0.1;

    // Thresholds at the library's defaults (file "ThresH.ini"), no sections, no trace; every
    // other figure 0 until a detection sets it.
    TAuto();
    ~TAuto();
    TAuto(const TAuto&) = delete;
    TAuto& operator=(const TAuto&) = delete;

    // ---- Commands -----------------------------------------------------------------------------

    // One service request: the command's result (0 for an unknown command or a missing pointer
    // the command needs).
    int ServiceCall(unsigned command, int* arg, TAutoData* data);
    // One automatic analysis of trace: thresholds from the trace (fromTrace) or from given, the
    // detection on a work copy of the unsmoothed points, its key events into trace (all anew
    // with rebuild, else appended), the software revision stamped, the event lists resynced and
    // the events recomputed on trace's own points. A detection that fails leaves trace as it
    // was. false when nothing was analysed.
    bool Analyse(TSorData* trace, TTH* given, int rebuild, int fromTrace);
    // Analyse with TH read from a section of the threshold file first (a file or key that
    // cannot be read keeps TH as it is).
    bool AnalyseWithSection(TSorData* trace, const char* section, int rebuild, int fromTrace);
    // AnalyseWithSection with the section of the trace's optical module (SupParams OMID).
    bool AnalyseByModule(TSorData* trace, int rebuild, int fromTrace);
    // Markers and attenuation of key event index (every event when negative) from an analysis
    // of a copy of the trace: 1 set, 0 not set, -1 the event already had markers.
    int SetEventMarkers(TSorData* trace, short index);
    // SetEventMarkers from a fresh analysis; the copy it analysed is gone afterwards.
    void EventMarkersCommand(TSorData* trace, short index);
    // A trace without an end event gets one appended by an analysis; events without markers
    // get markers; a first event after point 10 gets a front event before it. Always 1.
    int CompleteEvents(TSorData* trace);

    // The monitoring comparison of trace with its base (TMonitorComparison), its alignment
    // analysing with TH and Rules: the result code; 0 and nothing changed when a trace is missing,
    // has no key events or cannot be analysed.
    int MonitorCompare(TSorData* base, TSorData* trace, bool reuse);

    // ---- Event detection -------------------------------------------------------------------

    // Fills Items with the fibre sections of Trace and computes the trace figures; false (the
    // FxdParams thresholds untouched) when there is no trace, the trace cannot be analysed
    // (TAutoTrace), its start slope is 0 or the search start lies at or beyond the last point.
    // With rebuild 0 every section found is merged into one from the first start to the end.
    bool DetectEvents(int rebuild);
    // The key events of Trace from Items (all anew with rebuild, else appended), the end-to-end
    // values and the thresholds. Nothing without sections.
    void BuildKeyEvents(int rebuild);
    // Why the last detection found no fibre ("start slope 0", "a pulse width of 0", ...); empty
    // after one that did.
    const std::string& DetectionFault() const { return DetectFault; }
    // The reason text of a trace the view refuses.
    static const char* TraceFaultText(TTraceFault fault);
    // Typical attenuation of fibre (dB/km) at a nominal wavelength (nm); 0 for none (<= 0).
    static double FiberAttenuation(double wavelength);

    // ---- Settings ------------------------------------------------------------------------------

    // Text copied into the comment of every key event the library creates.
    TString Comment;
    // The analysis thresholds.
    TTH TH;
    // The detection's rules beyond its base algorithm (all as shipped unless a tool switches them).
    TEngineRules Rules;
    // The trace under analysis (not owned): the work copy while a command's detection runs, the
    // trace DetectEvents is run on.
    TSorData* Trace = nullptr;

private:
    // The tests of the engine's steps (tests/automat/AutoTestAccess.h).
    friend class TAutoTestAccess;

    // ---- Set-up (AutoDetect.cpp) ----------------------------------------------------------------

    // The figures of the set-up: PointCount, FiberAtt, NoiseFloor, StartSlope, SlopeSpan,
    // PulsePoints, Window, WideWindow, RefHeight, Polar and TH.MaxPoints; false as
    // DetectEvents. Attaches the view to Trace.
    bool SetUpDetection();
    // The front end and the first fibre section: the point where the event search starts, and
    // where the front reflection's fall ended when it starts there (the front's peak is left to
    // the caller). Appends the front section to Items when a second reflection sits on the front
    // end.
    TSearchStart FindSearchStart();
    // Dead zones, start level, dynamic range and total loss from Items (not empty) into figures,
    // and the end level held to the start level; i0 is the search start.
    void SetStartFigures(int64_t i0, TSearchEnd& end, TStartFigures& figures) const;

    // ---- Noise arithmetic (AutoNoise.cpp) --------------------------------------------------

    // 10^(0.2 x min(x, 65.535)).
    static double DbToRatioClamped(double x);
    // Height above the noise floor (dB) at which a level change of h dB stands out of the noise
    // of an n-point mean (h <= 0 taken as 0.001, n below 1 as 1).
    static double NoiseLevelAt(double h, double n);
    // Points to average so that a change of h dB stands out at x dB above the noise floor
    // (at most 32767).
    static int32_t PointsForNoise(double x, double h);
    // Window (points) for resolving a change of target dB at a level: PointsForNoise, only half
    // of the excess over 20 counted, then held to lo .. hi (hi wins).
    int32_t NoiseWindow(double level, double target, int64_t lo, int64_t hi) const;
    // Expected noise (dB) of an n-point mean at h dB above the noise floor; at least 0.002.
    static double NoiseAtLevel(double h, double n);
    // The fewest points from `from` up to `most` whose mean at a level holds its noise, four times
    // over, under half the loss threshold: the shortest mean a step at the threshold stands out of.
    int64_t QuietMeanPoints(double level, int64_t from, int64_t most) const;
    // The noise (dB) of the fall of a line fitted over the given points at a level: the noise of
    // single points times sqrt(12 (n - 1) / (n (n + 1))).
    double LineFallNoise(double level, int64_t points) const;

    // ---- The fibre beside a point (AutoNoise.cpp; the named uses in AutoJudgements.h) ---------

    // The noise of single points at a level (dB): how much one point wanders there.
    double PointNoise(double level, TNoiseFrom from = TNoiseFrom::NoiseFloor) const;
    // How far a point may lie off the fibre beside it and still be fibre, as a use names it.
    double OffFibre(double level, const TOffFibre& use) const;

    // ---- Means and searches over windows (AutoWindows.cpp) ---------------------------------

    // Mean of n points from i (AverageLevel): stretched dB, or linear when linear is nonzero.
    double Average(int64_t i, int64_t n, int linear) const;
    // The n-point mean at i from the mean prev at i - 1 (adds point i + n - 1, drops i - 1).
    double RunningAverage(int64_t i, int64_t n, int linear, double prev) const;
    // dB per point between the n-point means at a and at b - n; 0 when n >= b - a - n.
    double WindowSlope(int64_t a, int64_t b, int64_t n, int linear) const;
    // A reflection clear of the noise behind e: the point where its rise begins, or -1.
    int64_t ClearReflectionBehind(int64_t e) const;
    // The level of the dark behind a top (the linear mean of the points past its pulse and a
    // window), or the noise floor where too few points lie there.
    double DarkLevelBehind(int64_t top) const;
    // Highest (lowest) level over points i .. i + n and its index (first on ties).
    double MaxInWindow(int64_t i, int64_t n, int64_t* index = nullptr) const;
    double MinInWindow(int64_t i, int64_t n, int64_t* index = nullptr) const;
    // The fastest fall over k = from .. to: the n-point mean before k less the n-point mean from
    // k, less the fibre's fall over n points (fibrePerPoint); 0 where nothing falls faster, with
    // at (when asked) the first k of the fastest, or -1.
    double FastestFall(int64_t from, int64_t to, int64_t n, double fibrePerPoint, int64_t* at = nullptr) const;
    int64_t FindFirstBelow(int64_t i, double x) const;
    int64_t FindPrevBelow(int64_t i, double x) const;
    // First point from `from` whose level (n = 1) or n-point mean (n > 1) lies below level or
    // below floor; PointCount (n = 1) or the point after the scan when there is none. A floor
    // of 0 or more stands for NoiseFloor - 2.4.
    int64_t FindFirstBelowAverage(int64_t from, double level, int64_t n, double floor = 0) const;

    // ---- Front end and first section -------------------------------------------------------

    // The first point after the launch pulse and the front reflection from which the trace
    // falls steadily, searching the points [a, b) with an expected fibre loss of x dB per
    // point. front.StartDist := -1, or the front section when a second reflection sits on the
    // front end; edge (when asked, and a lies within a wide window of the trace's start) := km
    // of the launch pulse's rising edge.
    int64_t FindFrontEnd(int64_t a, int64_t b, double x, TAutoSection& front, double* edge = nullptr);
    // The first point from i (before limit - w - m) from which the trace over w points falls
    // with a slope between lo and hi dB/km.
    int64_t FindFiberSlope(int64_t i, int64_t w, int64_t limit, double hi, double lo) const;
    // The first point from i where the linear n-point mean rises above the line that starts at
    // level and falls by att dB/km, plus n / 2; end - n when there is none (end held to
    // PointCount).
    int64_t FindRiseAboveLine(int64_t i, int64_t end, double level, double att, int64_t n) const;

    // ---- Sections ---------------------------------------------------------------------------

    // s.PeakLevel, s.PeakDist := highest level over points i .. i + n and its distance.
    void SetPeak(int64_t i, int64_t n, TAutoSection& s) const;
    // s.StartLevel, s.EndLevel := the least-squares line between the times of s.StartDist and
    // s.EndDist (each truncated to whole time units), evaluated there.
    void FitSectionLine(TAutoSection& s) const;
    // maxSlope := at most 10 x slope, never below 1.0.
    static void LowerMaxSlope(double& maxSlope, double slope);
    // The event search from point start (frontPeak: the front's highest level before it):
    // sections before the fibre end go to Items, the last one into last; the fibre end found.
    TSearchEnd SearchEvents(TAutoSection& last, int64_t start, double frontPeak);
    // Second look for weaker events inside every section (full rebuild); fallEndStart as
    // TSearchStart::fallEnd.
    void RecheckSections(int64_t fallEndStart);
    // Losses of the events, merging below the thresholds, cut at the fibre end (which end follows).
    void PruneEvents(TSearchEnd& end, double lossThreshold, double gainThreshold);
    // The fibre that faded into the noise ends at the reflection that stands clear of it.
    void MoveEndToReflection(TSearchEnd& end);

    // ---- Event search --------------------------------------------------------------------------

    // Two-window step detector: the point of the first drop above dropLimit, rise above
    // stepThreshold or narrow reflection followed by a loss, between n-point means at gaps
    // gapMin .. gapMax; step := its size (the last drop when none was found).
    int64_t FindStep(double dropLimit, double stepThreshold, int64_t start, int64_t end, int64_t n, int64_t gapMin,
                     int64_t gapMax, double slope, double& step) const;
    // Slope (dB per point) and level noise (dB, 0 near the noise floor) of the least-squares
    // line over points a .. b.
    void FitNoise(int64_t a, int64_t b, double& noise, double& slope) const;
    // The lowest point between the highest points of the first and the last n points of
    // [a, b) when the trace dips there by depth (0 when not); with DipBehindTop, only where it
    // falls from the first by depth.
    int64_t FindDip(int64_t a, int64_t b, int64_t n, float depth) const;
    // From i back towards lo over a steep fall (x dB per point): where the fall begins. A point
    // that lies above the next by no more than noise (dB) beyond the fibre's fall is none of it.
    int64_t WalkBackSteep(int64_t i, int64_t lo, double x, double noise = 0) const;
    // Where a fall that begins at from has ended (no later than limit): the first point that falls
    // to the next by no more than three times the noise of single points (pointNoise) and the
    // fibre (fibrePerPoint, dB).
    int64_t FallEnd(int64_t from, int64_t limit, double pointNoise, double fibrePerPoint) const;
    // The last point of a section whose far part sinks towards the noise up to which its points
    // stand clear of it: where a mean over a window first comes within the margin of the noise
    // floor. The section's own end when it stays clear, or when too little of it does to fit.
    int64_t ClearOfNoiseEnd(const TAutoSection& s) const;

    // ---- Where the trace is back on fibre behind an event (AutoBehind.cpp) ------------------

    // Whether point k falls to the next as a use names it (the fibre's fall per point and the
    // noise its caller reads): still on a fall, not yet back on fibre.
    bool StillFalling(int64_t k, double fibrePerPoint, double noise, const TFallingPoint& use) const;
    // The noise (dB) of a mean of `points` points at a level against a line read through a mean of
    // farPoints points at the level far: the two means' noises summed in quadrature.
    double LineNoise(double level, int64_t points, double far, int64_t farPoints) const;

    // The first point after an event that begins at pos from which the trace is fibre again
    // (before limit): one pulse after pos for its loss, past the end of its top, then where the
    // trace no longer falls from the reflection faster than twice the fibre before it (slope dB
    // per point) nor rises back from a dip, within the noise (of means of meanPoints points; 0:
    // the usual settle means).
    int64_t RecoveryEnd(int64_t pos, int64_t limit, double slope, int64_t meanPoints = 0) const;
    // Whether the trace from point i falls over two short means (of meanPoints points; 0: the
    // usual) no faster than twice the fibre (slope dB per point) and does not rise, within the
    // noise of the means: fibre, not the tail of a reflection or a dip.
    bool Settled(int64_t i, double slope, int64_t meanPoints = 0) const;
    // Whether the trace between the points a and b holds an event: it falls by more than the
    // fibre (slope dB per point) and half the loss threshold, or rises above it, beyond the
    // noise of its means. A stretch shorter than the two means reaches on past b to hold them,
    // unless `reachOn` is false: then it holds no event (nothing past b is read).
    bool HoldsEvent(int64_t a, int64_t b, double slope, bool reachOn = true) const;
    // Where the fibre after an event at pos starts: at start (a generous margin past the event),
    // or where the event has passed (RecoveryEnd) when the trace holds another event before
    // start (settled on means of meanPoints points; 0: the usual settle means). The means look no
    // further than start, or than seenTo where it is given (a start no nearer the event than
    // the trace can be seen to settle, such as the lowest point behind it).
    int64_t SettledStart(int64_t pos, int64_t start, double slope, int64_t meanPoints = 0, int64_t seenTo = -1) const;
    // SettledStart for a pulse of a few points, where the fibre between an event and the next
    // may be too short for the settle means: the trace settled from one point to the next, or,
    // where the next event's rise begins where the event's fall ends, at the foot of that rise.
    int64_t SettledStartBetweenPoints(int64_t pos, int64_t start, double slope) const;
    // Where the fall of an event at pos begins (before start): the top it rises to within the
    // pulse, and on as the receiver spreads the rise, past a top the receiver held.
    int64_t FallTop(int64_t pos, int64_t start) const;
    // Whether the fall from that top up to start holds a second event, read point by point: the
    // fall steepens again (a loss) or turns into a rise (a gain or a reflection).
    bool EventInFallBetweenPoints(int64_t pos, int64_t start) const;
    // The last point of the top a receiver holds from top on (before limit): every point on
    // from it within kSettled.heldTop of the highest so far.
    int64_t HeldTopEnd(int64_t top, int64_t limit) const;
    // Where a fall from top (its top, or a point on it) that runs on to foot is an event's own: up
    // to the first point past its steepest that the trace falls from faster than it fell to it,
    // by more than a point off the fibre (a loss inside the fall, whose ramp begins there); foot
    // where it eases off all the way.
    int64_t FallEasesOffTo(int64_t top, int64_t foot) const;
    // Where a section behind the loss at pos that would start at start is back on fibre, at a
    // pulse of a few points: past the end of the loss's smoothed edge that still falls there (no
    // further than limit); start where it does not.
    int64_t PastSmoothedEdge(int64_t pos, int64_t start, int64_t limit) const;
    // Whether the trace falls from k to the next point faster than `than` (dB) by more than a
    // point off the fibre: a loss's ramp begins at k inside a fall that eases off.
    bool FallsFasterFrom(int64_t k, double than) const;
    // A pulse no longer than the two settle means: the trace behind an event is read from one
    // point to the next there, not by those means.
    bool PulseOfAFewPoints() const;
    // A pulse no longer than a point: each event is a step between neighbouring points.
    bool PulseWithinAPoint() const { return PulsePoints <= 2; }
    // A loss's ramp from k, with fibre behind it: the trace falls from k over the next pulse by
    // more than three points off the fibre (by pointNoise), and over the pulse behind that ramp
    // no faster than settled fibre (kSettled.fibre times fibrePerPoint) beyond three noises of its
    // means.
    bool RampThenFibre(int64_t k, double fibrePerPoint, double pointNoise) const;
    // Over the pulse behind a ramp from k the trace holds as settled fibre does (kSettled.fibre
    // times fibrePerPoint, within three noises of its means), where a receiver's recovery would
    // still fall.
    bool HoldsBehindRamp(int64_t k, double fibrePerPoint) const;
    // Where the section after an event at pos starts, given the usual start: where the event has
    // passed (SettledStart, when SettledRestart is on), and when the trace holds another event
    // within a window behind that (which the look at the section would see without fibre before
    // it), where the trace has come back to the backscatter after the event.
    int64_t ResolvedStart(int64_t pos, int64_t start, double slope) const;
    // ResolvedStart before the look past a held top: the usual start or where the event passed.
    int64_t StartNearEvent(int64_t pos, int64_t start, double slope) const;
    // A start on a reflection's top that the receiver held past the pulse moves to where the
    // trace has settled behind the receiver's fall from it (rule HeldTop); any other start
    // stays (slope: the fibre's fall, dB per point).
    int64_t StartPastHeldTopFall(int64_t start, double slope) const;
    // The point the second look searches a section from: its start's point, or the point past the
    // receiver's fall where the start read back from there onto the top before it; behind an
    // event (behindEvent), past the last points of a reflection's fall the start lies on.
    int64_t SectionSearchStart(const TAutoSection& s, bool behindEvent) const;
    // Past the last points of a reflection's fall at a: at most n of them, each above the mean of
    // the n points behind it by more than a point off the fibre (kAboveFibreBehind) and still
    // falling (kFallBeforeStart, against the fibre's fall per point and the noise of single points).
    int64_t PastLastOfFall(int64_t a, int64_t n, double fibrePerPoint, double pointNoise) const;
    // The receiver's fall from a top it held: the first point from `from` on, before `limit`,
    // that lies below the top by `drop` (kReceiverFall.drop, or more on a noisy top), or below
    // the top and below the point an eighth of a pulse before it by as much; `limit` where none
    // does. The top's level at a point k is topLevel less fibrePerPoint for each point from
    // topPoint on (0: a top flat at the top of the scale).
    int64_t ReceiverFallFromTop(int64_t from, int64_t limit, double topLevel, int64_t topPoint, double fibrePerPoint,
                                double drop) const;
    // A short section between close events (next, behind the section before) whose points
    // still fall on the receiver's tail from the reflection before it, beyond the scatter of the
    // fibre's points before that event, with too few settled points behind the tail to read a
    // slope from: the point that the line after the event is to be read at, where the tail comes
    // down through the level of the fibre at the event (its last point but one, clear of the rise
    // of the event that ends it, taken back to the event at the fibre's fall), or that point
    // where the tail does not come through that level before it; -1 for any other section.
    int64_t SettledPointOnTail(const TAutoSection& before, const TAutoSection& next) const;
    // The point from `from` up to `last` where a receiver's tail comes down through `level`:
    // the nearer to it of the two either side; -1 where the trace stands below it at `from`
    // already or has not come down to it by `last`.
    int64_t TailPointThroughLevel(int64_t from, int64_t last, double level) const;
    // Of a point below `level` and the one before it, above it, the one nearer to the level.
    int64_t NearerToLevel(int64_t below, double level) const;
    // Behind a reflection, where the tail passes the fibre's level at the event `atEvent` between
    // two points (`level` the nearer of them, TailPointThroughLevel): the first point below that
    // level, from which the line after the event is read up to `end`, where the nearer point
    // stands off the level by more than that line strays taken back to the event
    // (LineBackStraysLess) and no tail runs on into it (TailRunsOn); -1 where the point is read.
    int64_t FibrePastTailStep(const TAutoSection& before, int64_t level, int64_t end, double atEvent,
                              double slopeShown) const;
    // A line over the points from `from` to `to`, taken back to the point `event`, strays from
    // the fibre's level there by less than a point `off` it: off it as a point leaves the fibre,
    // measured by the line's noise there.
    bool LineBackStraysLess(int64_t from, int64_t to, int64_t event, double off) const;
    // The stretch from p to b falls faster than fibre at slopeKm (dB/km) beyond twice the noise
    // of its fall (the points' own scatter about their line where `scatter` asks and that is
    // more): the receiver's tail runs on into it. Empty where no line fits.
    std::optional<bool> TailRunsOn(int64_t p, int64_t b, double slopeKm, bool scatter) const;
    // The first point of the section next, behind a reflection, from which its points up to
    // the point end (where its line is read to) lie on the fibre: where a mean over a few of
    // them comes within their noise of the fibre's line through its far quarter, at the slope
    // of the fibre before the reflection (the receiver's tail lies above that line). The
    // section's own start when it starts on fibre or never comes onto that line.
    int64_t FibreStartPastTail(const TAutoSection& before, const TAutoSection& next, int64_t end) const;
    // The point behind a reflection at which the level of the fibre after it is read: where the
    // receiver's tail comes down to the fibre's line at the event (through the far quarter of
    // the section next, up to the point end, at slopeShown, the fibre's slope before the event
    // where a section shows it (FibreSlopeShown), else the usual attenuation), inside a section
    // the tail takes most of, or between the event's top and the section's start where the tail
    // falls slowly there. -1 where the section starts on the fibre's line (and is no shorter than
    // the tail before it), or the fibre past the tail carries a slope of its own; in that case
    // *fibreFrom (where given) takes the point the tail comes down to the fibre's level at, where
    // the fibre's line begins.
    int64_t LevelPointOnTail(const TAutoSection& before, const TAutoSection& next, int64_t end, double slopeShown,
                             int64_t* fibreFrom = nullptr) const;
    // Where the backscatter goes on behind an event at pos that the trace falls past at e: the
    // first point after the event from which the trace is fibre again, clear of the noise, for
    // three pulses, falling at the fibre's slope (dB per point) within the noise of its points;
    // -1 when the trace behind it is no fibre (noise, the tail of a receiver, nothing left).
    int64_t BackscatterBehind(int64_t pos, int64_t e, double slope) const;
    // The points over which a stretch of the trace shows that it is fibre, falling at its
    // attenuation, and not the tail of a receiver: three pulses, 12 points and 300 m at least.
    int64_t FibreStretch() const;
    // Whether a stretch of n points, fitted with a line from ya to yb with its rms scatter, is
    // fibre falling at most at fibrePerPoint dB per point (kFibreStretch).
    bool StretchIsFibre(double ya, double yb, double rms, int64_t n, double fibrePerPoint) const;
    // Whether the points from .. to after a reflection are the receiver's recovery tail rather
    // than fibre (of slope dB per point) with events: they fall by more than three loss
    // thresholds, ten times as fast as the fibre, and steadily.
    bool IsRecoveryTail(int64_t from, int64_t to, double slope) const;
    // Where the backscatter of section s ends when it begins as fibre (the last point on the
    // fibre's line before the trace falls away from it), else -1.
    int64_t BackscatterEnd(const TAutoSection& s) const;

    // ---- Section re-check and pruning --------------------------------------------------------

    // A step the look close before an event found behind the one it split off, where the fibre
    // between the two is too short for another look: it ends the next part of the section.
    struct TStepBehind {
        int64_t pos = -1; // point; -1 for none
        double step = 0;  // dB
    };
    // Searches section s for an event: '_' none; 'R' a loss, 'N' a rise; then found is the part
    // of s before the event and s starts after it. before: the section before s, none for the
    // first; fallEndStart as TSearchStart::fallEnd; behind (when given) the step found behind
    // the part split off last, which ends the next part, and then the step found behind this one.
    char RecheckSection(TAutoSection& found, TAutoSection& s, const TAutoSection* before, int64_t fallEndStart,
                        TStepBehind* behind = nullptr);
    // The part of section s up to an event at point pos with the given loss (lines: found by the
    // look with two lines), with its peak and its line.
    TAutoSection EventSection(const TAutoSection& s, int64_t pos, double loss, bool lines) const;
    // Whether the section holds a loss that lines of one slope on either side of it show best:
    // found becomes the section up to it, s the rest.
    bool SplitByTwoLines(TAutoSection& found, TAutoSection& s) const;
    // The best split of the stretch of points [a, b) by two lines of one slope, a step of gap
    // points between them, each side at least lside and side points long: At, the first point of
    // the step's fall counted from a (-1 where the best split lies at either end the sides allow,
    // or no split shows a loss), the step and the sum of squares about the lines.
    struct TOneSlopeSplit {
        int64_t At = -1;
        double Step = 0, Rss = -1;
    };
    TOneSlopeSplit BestOneSlopeSplit(int64_t a, int64_t b, int64_t lside, int64_t side, int64_t gap) const;
    // Whether a step that two lines of one slope show (their sum of squares rss over points
    // points) stands out as that look asks: at least the loss threshold and twice the points'
    // noise about the lines, and the threshold plus twice the fibre's own variation around it
    // (means over side points a gap apart, at point at).
    bool TwoLineStepStandsOut(double step, double rss, int64_t points, int64_t at, int64_t side, int64_t gap) const;
    // The points of fibre a side of the two-line look takes: two windows, four pulses and 12
    // points at least, and 50 m unless only the least fibre that shows itself as fibre is asked.
    int64_t FibreSidePoints(bool with50m = true) const;
    // The spread of the differences of means over m points a gap apart along the fibre around
    // point at (the step there left out), over the reach given (12 m points either side unless
    // given) and within points from to to: the fibre's own variation at the scale of the step;
    // with usualFall, also their median, what the fibre usually falls over that distance.
    double FibreVariation(int64_t at, int64_t m, int64_t gap, int64_t reach = 0, int64_t from = 0,
                          int64_t to = INT64_MAX, double* usualFall = nullptr) const;
    // The band a step at point at (seen on means of m points a gap apart) must stand clear of, as
    // a use names it: the loss threshold and a number of times the fibre's variation there (read
    // within points from to to; with usualFall as FibreVariation).
    double WanderBand(const TClearOfWander& use, int64_t at, int64_t m, int64_t gap, int64_t from = 0,
                      int64_t to = INT64_MAX, double* usualFall = nullptr) const;
    // The strongest step between points a and b: 1 found and placed (pos, step), -1 a rise at
    // cur, 0 none.
    int SearchSection(int64_t a, int64_t b, int64_t& pos, double& step);
    // Whether a rise of the given height found at pos (searching from `from`) lifts the trace
    // above the line of the fibre before it for a pulse, by half its height: a reflection or a
    // gain, not a spike of the noise; atRampStart: pos is where the rise's ramp begins, and the
    // pulse past that ramp counts too. The fibre's line falls at fibreSlope (dB/km).
    bool RiseHolds(int64_t from, int64_t pos, double rise, bool atRampStart, double fibreSlope) const;
    // A loss step that begins within a pulse and a window of the section start a, before the
    // windows of the search have room for it, seen with the shortest window the noise at its
    // level allows: 1 with its start (pos) and size (step), else 0. Its means are held to the
    // fibre's own fall (fibreSlope, dB/km, as the section before shows it); behindEvent: the
    // section starts behind an event, not the launch; apartOnly: only at a pulse short enough that
    // steps a few points apart each show in the means.
    int SearchCloseBehind(int64_t a, int64_t b, int64_t& pos, double& step, double fibreSlope, bool behindEvent,
                          bool apartOnly = false) const;
    // A loss step a few points before the event at b, where the section search's windows behind
    // it take in that event: true with its start (pos) and size (step). Where the fibre before
    // it falls by a step of its own, that step is looked for in front of it and comes first;
    // then behind (when given) holds the step it lies in front of.
    bool SearchCloseBefore(int64_t a, int64_t b, int64_t& pos, double& step, TStepBehind* behind = nullptr) const;
    // Whether a section a to b between two events leaves the look close behind its start
    // (SearchCloseBehind) too few points for its means; n the points of such a mean, nBefore the
    // fewest the mean before a step takes close behind the start.
    bool TooShortForCloseLook(int64_t a, int64_t b, int64_t& n, int64_t& nBefore) const;
    // Where a step between single points is looked for: over the whole of a section a to b too
    // short for the looks' means, between two events; or, at a pulse within a point, close
    // behind the start of a longer section or close before its end, where events a few points
    // apart leave too few points between them for any mean.
    enum class TPointLook { Whole, BehindStart, BeforeEnd };
    // How far from a section's end that look reads: as far as the means of the looks beside it
    // cannot tell a step from the next, a window and a pulse either way and a point on each side.
    int64_t PointLookReach() const;
    // A step with points on one level before it and on another behind it, the change between
    // them over no more than a pulse and a point; true with the last point before it (pos), its
    // size (step, negative for a rise) and the first point behind it (fibreStart). Close to an
    // end of a longer section, a becomes the first point of the side before it.
    bool SearchShortSection(int64_t& a, int64_t b, int64_t& pos, double& step, int64_t& fibreStart,
                            TPointLook look = TPointLook::Whole) const;
    // A loss whose fall begins inside the fall of the event at pos, before end (where the
    // section behind it would start): true with the point where it begins (onset). The fibre
    // before pos shows how much the fall scatters; where pos ends a section (endsSection), that
    // fibre is the section's, or the fibre before the event that begins it. The fall is read from
    // the event's top, or from fallFrom where that lies past pos (a fall read again past an onset
    // of the event's own).
    bool OnsetInFall(int64_t pos, int64_t end, int64_t& onset, bool endsSection = false, int64_t fallFrom = -1) const;
    // A loss inside the fall of the event that ends section before, at the start of the section
    // after it (a to b), which OnsetInFall finds: 1 with its start (pos) and step, else 0.
    int SearchOnsetAtStart(const TAutoSection& before, int64_t a, int64_t b, int64_t& pos, double& step) const;
    // A loss step in the last section (a to the fibre end at b) closer to the end than the
    // search's windows reach, whose fall the end cuts short: 1 with its start (pos) and its loss
    // fitted to that fall, else 0.
    int SearchBeforeEnd(int64_t a, int64_t b, int64_t& pos, double& loss) const;
    // A step whose ramp begins a few points behind the start of the section behind the launch,
    // inside the launch's pulse, fitted over that ramp and the fibre behind it: true with its
    // start (pos) and size (step) where it stands out of the points' noise, and start moved on to
    // where the fit began (the end of the front's fall). Behind an event, the same fit reads a
    // loss's ramp at the foot where the receiver's tail ended (StartPastTail).
    bool SearchBehindLaunch(int64_t& start, int64_t b, int64_t& pos, double& step, bool fallEnded) const;
    void BestFitNoise(int64_t a, int64_t n, int64_t lo, double& noise, double& slope) const;
    // From i (before lim): the first point from which the trace over w points falls by no more
    // than 1.2 times slope (dB per point) plus noise: where a tail has flattened into fibre.
    int64_t SkipFasterFall(int64_t i, int64_t lim, int64_t w, double slope, double noise) const;
    double SlopeNoiseFloor() const;
    // From i on: the first point after which the next two levels both lie below L(i); lim - 2
    // at most.
    int64_t SkipToFall(int64_t i, int64_t lim) const;
    // Loss of every event from the lines of the sections on either side.
    void ComputeLosses();
    // The level of the noise at the end of the trace (a window's mean): what a fibre end loses
    // down to.
    double TraceEndLevel() const;
    // A gain of a dB or more followed within a few pulses by a fall of at least half its height
    // is one reflection: the two events become one (a last one ends the fibre at end).
    void MergeRiseAndFall(TSearchEnd& end);
    // The scatter (dB, rms) of the trace about the lines of the sections A and B next to the
    // event between them: the noise at its place.
    double ScatterAround(const TAutoSection& A, const TAutoSection& B) const;
    // Whether the line of A or of B falls faster than the fibre by more than the noise of a mean
    // over its points allows: a line bent by a loss inside it too small to find.
    bool LineBent(const TAutoSection& s) const;
    // The first point of the fibre next to the end of section s that no loss too small to find
    // bends: past the last of the losses that bend its line, each found where two lines of one
    // slope split the stretch best (the section's start where its line is not bent).
    int64_t FibreStartPastSmallLosses(const TAutoSection& s) const;
    // Whether the step between A and B stands out on two lines of one slope over the fibre next
    // to it, as a step the look with two lines finds must: false when either section is shorter
    // than a side of that look.
    bool StepOnTwoLines(const TAutoSection& A, const TAutoSection& B) const;

    // ---- Key events -----------------------------------------------------------------------------

    // ER of the event from a peak over a base level at its time, and its code replaced by the
    // class character: "0" below THRef, "2" at or above it with the peak at RefSat or higher (or,
    // given the peak's point, held at the top of the receiver's range there), else "1". trace
    // null: Trace.
    void SetEventReflectance(TSorBlockKeyEvents1E* ev, double peak, double base, TSorData* trace = nullptr,
                             int64_t peakPoint = -1);

    // ---- Trace access for the engine ---------------------------------------------------------

    const TAutoTrace& View() const { return view; }
    double Level(int64_t i) const { return view.Level(i); }
    double Dist(int64_t i) const { return view.PointToDistance(i); }
    // The fall (dB) from point i to the next of fibre falling at slopeKm (dB/km), by default the
    // fibre's usual attenuation.
    double FibrePerPoint(int64_t i, double slopeKm) const { return slopeKm * (Dist(i + 1) - Dist(i)); }
    double FibrePerPoint(int64_t i) const { return FibrePerPoint(i, FiberAtt); }
    double Time(int64_t i) const { return view.PointToTime(i); }
    int64_t PointOf(double km) const { return view.PointOf(km); }
    // The point a distance taken from a point stands for (the nearest one; PointOf truncates).
    int64_t PeakPoint(double km) const { return TruncIndex(std::floor(view.DistanceToPoint(km) + 0.5)); }
    // A section's first point: the first at or after its start (a distance taken from a point may
    // read back a hair short of it, onto the last of the event before).
    int64_t FirstPointOf(const TAutoSection& s) const {
        return std::max<int64_t>(TruncIndex(std::ceil(view.DistanceToPoint(s.StartDist) - 1e-9)), 0);
    }
    // A section's last point: the one its event stands on (a distance taken from a point may read
    // back a hair short of it, onto the point before).
    int64_t LastPointOf(const TAutoSection& s) const {
        return TruncIndex(std::floor(view.DistanceToPoint(s.EndDist) + 1e-9));
    }
    // The first point at or after a key event's time (a time taken from a point may read back a
    // hair short of it).
    int64_t FirstPointAtTime(int32_t time) const {
        return TruncIndex(std::ceil(view.TimeToPoint(double(time)) - 1e-9));
    }

    // ---- Members -----------------------------------------------------------------------------

    int32_t PointCount = 0;
    double FiberAtt = 0;
    double StartSlope = 0; // dB per trace time unit
    double RefHeight = 0;
    double Polar = 0;
    double SlopeSpan = 0; // time units
    int32_t PulsePoints = 0;
    int32_t Window = 0;
    int32_t WideWindow = 0;
    double NoiseFloor = 0;
    TArray<TAutoSection> Items; // owning, in order of distance

    // TH.THLoss, THRef, THEnd and dBkm from the trace's fixed and vendor parameters.
    void TakeTraceThresholds(const TSorData* trace);
    // TH from a section of its threshold file (beside the program when the name is relative).
    void ReadThresholds(const char* section);
    // The detection on a deep copy of trace whose points are the unsmoothed ones; Trace and
    // the view point at the copy afterwards.
    std::unique_ptr<TSorData> DetectOnWorkCopy(TSorData* trace, int rebuild, bool& detected);
    void DetachView() { view.Detach(); }
    // Appends a copy of s with its fitted line.
    void AppendSection(const TAutoSection& s);
    // s.StartLevel, s.EndLevel := the line of the median slope between the points a to b and the
    // median level about it (rule ShortSectionLine).
    void FitMedianLine(TAutoSection& s, int64_t a, int64_t b) const;

    // ---- Steps of the front end and the search start (AutoDetect.cpp, AutoFrontEnd.cpp) -------

    // The search start i0 moved back to where the front reflection has passed, when the trace
    // holds an event before i0 (rule SettledRestart). pointKm: km from one point to the next.
    // fallEnd := that start where it is where the front reflection's fall ended (rule
    // FrontFallEnd).
    // frontEdge: km of the launch pulse's rising edge (FindFrontEnd).
    int64_t SettledSearchStart(int64_t i0, double pointKm, double frontEdge, int64_t& fallEnd);
    // The top of the front (its highest point before the search start at peak): where a launch
    // without a front reflection has built up its backscatter, when a gain behind it raised the
    // trace above that (rule FrontFallEnd); peak if not.
    int64_t BuildUpTop(int64_t peak, double pointKm, double frontEdge) const;
    // The search start moved back to where the front reflection's fall has ended and the trace
    // holds still, when the trace holds an event before i0 (rule FrontFallEnd); i0 if not. A
    // top its backscatter built up to that the trace holds from on, as the end of a fall
    // does, has no fall: the search starts at it.
    int64_t StartAtFrontFallEnd(int64_t peak, int64_t i0, double pointKm, double frontEdge) const;
    // Whether the front's top at top is where a launch's backscatter built up over the pulse,
    // not a front reflection's (rule FrontFallEnd).
    bool TopBuiltUp(int64_t top, double pointKm, double frontEdge) const;
    // The launch pulse's width in points, unrounded, and the point (fractional) of its rising edge
    // at frontEdge km: what the front's build-up is measured against.
    struct TFrontPulse {
        double width = 0;
        double edge = 0;
    };
    TFrontPulse FrontPulse(double pointKm, double frontEdge) const;
    // A search start i0 still on the top of the front reflection moves to where the trace has
    // fallen from it and settled (rule HeldTop).
    int64_t StartPastHeldTop(int64_t i0, double pointKm) const;
    // Whether the trace between i0 and f, where it leaves the front top, dips and rises again to
    // it by more than its noise: fibre up to a reflection (rule HeldTop).
    bool TopReachedAgain(int64_t i0, int64_t f, double noise) const;
    // Whether a second reflection on the front end (its peak at point top) falls into the dark
    // within two pulses: the fibre's end, no fibre behind it (rule HeldTop).
    bool FallsIntoDark(int64_t top, double peak) const;
    // Whether the top of a front end (the launch's, or a reflection's the search goes on behind;
    // peak level pk at point ip, left by 0.1 dB at point top) is held by the receiver: it ends
    // in a fall of 0.5 dB within a pulse, no more than ten pulses after the peak (rule
    // HeldTopFalls).
    bool HeldTopFalls(int64_t ip, int64_t top, double pk) const;
    // A second reflection on the front end, in the count points from `from` behind the launch's
    // peak ip and the tail's low ilo (level lo): front := the front section up to it, and resume
    // := the point where the trace has fallen from it. Nothing changes when there is none.
    void FindFrontSection(int64_t ip, int64_t ilo, double lo, int64_t from, int64_t count, TAutoSection& front,
                          int64_t& resume) const;
    // The first point from r (before b - 2) after which the trace falls and stays lower over a
    // fifth of a pulse: where the backscatter falls steadily; b - 2 when there is none.
    int64_t FirstSteadyFall(int64_t r, int64_t b) const;

    // ---- Steps of the event search (AutoSearch.cpp) --------------------------------------------

    // The running values of the search, and how the trace falls past the event of a pass.
    struct TEventSearch;
    struct TFallPast;
    // The search's first values from point start; false when the trace lies in the noise after
    // its first window (then no pass runs).
    bool StartEventSearch(TEventSearch& s, int64_t start);
    // One pass: the next event found, placed and judged. false when the search ends there (the
    // fibre end, the noise, or no point left to move on to).
    bool SearchPass(TEventSearch& s);
    // The next step that stands out of the noise at the level before s.pos (s.reached, s.step,
    // s.threshold); false when that level lies in the noise.
    bool FindNextStep(TEventSearch& s);
    // The step found again with the noise and slope of the fibre just before it, while that moves
    // it forward.
    void RefineStep(TEventSearch& s);
    // A reflection's rise the search found, the end threshold high, holds its top up to a fall
    // there (every point from the highest on within the held top's margin of it: a top the
    // receiver held past the pulse, at the top of the scale), so that fall is the same
    // reflection's.
    bool TopHeldUpTo(const TEventSearch& s, int64_t fall) const;
    // Where the event begins (s.pos), and the fibre's level (s.levelBefore, EndLevel) and slope
    // before it.
    void PlaceEventStart(TEventSearch& s);
    // The fibre ends where its backscatter met the noise (s.reached), and the reflection that
    // stands clear of the noise behind that point is noted (rule EndWhereNoiseMeets).
    void EndWhereBackscatterMeetsNoise(TEventSearch& s, int64_t searchedFrom);
    // Where the trace has fallen past the event by the end threshold (s.reached), the event's peak
    // (s.last) and how the trace falls; false when it has fallen at the event's start.
    bool FindFallPast(TEventSearch& s, TFallPast& fall);
    // Two events close together: the point the next pass starts from.
    int64_t PassCloseEvents(TEventSearch& s, const TFallPast& fall);
    // The section ends at a strong reflection: the point behind its front end where the next one
    // starts.
    int64_t RestartBehindReflection(TEventSearch& s);
    // A start behind a reflection still on a top that the receiver held longer than the pulse,
    // above the level before the reflection, moves to where the trace has fallen back to the
    // backscatter (rule PlausibleValues).
    int64_t FallenFromHeldTop(int64_t start, double levelBefore, double slope) const;
    // One event, with the trace's recovery (tail) after it or not: a short section at a dip, a
    // reflection with its own front end, or the fall judged. next := where the next pass starts;
    // false when the event is the fibre end (s.reached).
    bool PassOneEvent(TEventSearch& s, const TFallPast& fall, bool tail, int64_t& next);
    // A dip between two reflections up to lastBelow: the section ends at the event, a short
    // section at the dip follows, and the search goes on from s.reached.
    void SplitAtDip(TEventSearch& s, int64_t lastBelow);
    // The backscatter resumes well before the trace has fallen by the end threshold: where it
    // does, behind the reflection's front end.
    int64_t ResumeBehindReflection(TEventSearch& s);
    // The fall past the event: the fibre end (false, with s.reached the end), or an event behind
    // which the trace goes on (next := where the next pass starts).
    bool JudgeFall(TEventSearch& s, const TFallPast& fall, bool big, bool tail, int64_t& next);
    // Where the trace has settled into fibre after the event, above the end level, before the
    // point it falls past; that point when it does not: a fall past the end threshold made by
    // close events with fibre between them is no end.
    int64_t SettledBeforeFall(const TEventSearch& s) const;
    // The fibre end without a reflection, at the start of its fall (s.reached).
    void PlaceLossEnd(TEventSearch& s, int64_t lastBelow, bool big);
    // The fibre end moved on over the points that still lie on the fibre's line within the noise
    // of single points (rule EventStart).
    void MoveEndToLastFibrePoint(TEventSearch& s) const;
    // The fibre end at the start of its reflection's rise (s.reached).
    void PlaceReflectiveEnd(TEventSearch& s);
    // The last section up to the fibre end, and the figures of the end.
    void FinishEventSearch(TEventSearch& s);
    // An end whose level before it lies in the noise moves to the last point below the noise
    // floor up to where the trace first comes within 3 dB of that floor.
    void MoveEndToNoiseEdge(TEventSearch& s);

    // ---- Steps of the second look (AutoSections.cpp; the tail at a start in AutoBehind.cpp) ---

    // A section s (points a to b) that begins on the slow tail of a reflection starts where the
    // tail has ended: its new first point (rule TailStart). easesOff: the caller has seen the
    // trace ease off from a as a receiver's recovery does (a tail however slowly it comes down).
    // atRampFoot (when given) tells whether the tail ended at the foot of a loss's ramp inside it.
    int64_t StartPastTail(TAutoSection& s, int64_t a, int64_t b, bool easesOff = false,
                          bool* atRampFoot = nullptr) const;
    // Whether the stretch from a to where it has settled lies on fibre for two points and more
    // before a ramp of one pulse: a step close behind a, no tail (rule TailStart).
    bool FibreBeforeRamp(int64_t a, int64_t settled, double fibrePerPoint) const;
    // Whether every point from `from` to `to` holds to the fibre's line from `from` within off
    // (falling by no more than twice the fibre): fibre before a step, no receiver's tail.
    bool HoldsOnFibre(int64_t from, int64_t to, double fibrePerPoint, double off) const;
    // Whether the trace from a falls as a receiver recovering from a reflection does, fastest
    // first and easing off over the pulse, where a step falls evenly across it (rule TailStart);
    // comesDown: it has also come down by the end of the pulse, and its first quarter stands out
    // as an event's fall does (without it, a fall the step search already holds for a step: out
    // of the noise alone); standsOut, where given: whether that first quarter stands out as an
    // event's fall does.
    bool FallEasesOff(int64_t a, double fibrePerPoint, bool comesDown = true, bool* standsOut = nullptr) const;
    // Where a section that falls faster than maxSlope as a whole, only by the receiver's tail of
    // the event before it, lies on the fibre: the first point of its last half, which falls as
    // fibre does; -1 where the section falls steeply to its end (an event's zone).
    int64_t TailDownInside(const TAutoSection& s, double maxSlope) const;
    // Where the receiver's tail behind the front reflection has come down onto the fibre in the
    // first section, read against the slope of its far half: where the line after the launch and
    // before the first event starts; the section's start where it starts on fibre.
    int64_t LaunchTailDown(const TAutoSection& first) const;
    // Whether a candidate of the second look at pos (searching from `from`, found as SearchSection
    // says) is turned down, so that the search goes on behind it; a rise is held against fibre
    // falling at fibreSlope (dB/km).
    bool TurnedDown(int found, int64_t from, int64_t pos, double step, int64_t b, double fibreSlope) const;
    // The last section s (up to point b) splits at a loss at pos closer to the end than the
    // search's windows reach: found up to the loss, s its fall up to the end (rule CloseEvents).
    void SplitBeforeEnd(TAutoSection& found, TAutoSection& s, int64_t pos, int64_t b, double loss) const;
    // Where the rise of a gain found at pos begins, no further back than lo: the first point of
    // the rise that stands above the one before it by more than the noise of single points: the
    // fibre before the gain ends there, and no rising point lowers the loss of the event before.
    int64_t RiseStart(int64_t pos, int64_t lo) const;
    // Where the rise of a gain that passes k comes to its top, no further on than last: the point
    // the next no longer stands above by more than the noise of single points at level, or, where
    // the rise has eased off to half its steepest, the point behind which it steepens again (a
    // second gain's rise).
    int64_t RiseTop(int64_t k, int64_t last, double level) const;
    // Whether point k has risen from the one before it beyond the noise of single points: it is
    // off the fibre, on a rise.
    bool RisenFromFibre(int64_t k) const;
    // The foot of a rise that passes k: walked back from k over points risen from the one before
    // (RisenFromFibre), no further back than the point after first; the last point of fibre.
    int64_t FootOfRise(int64_t k, int64_t first) const;
    // Where section s (searched from a, its event at point b) ends when the second look finds no
    // event before that end: at the foot of the rise its last points hold (the event search ends a
    // gain's section a point or two up its rise), the section's end moved there; else at the last
    // point its event stands on. The last point a look at its end reads.
    int64_t EndAtFootOfRise(TAutoSection& s, int64_t a, int64_t b) const;
    // The point where the fibre resumes behind an event at pos that ends the section found.
    int64_t FibreStartBehind(const TAutoSection& found, int64_t pos, double step) const;
    // Whether the event that ends the section found has a peak 1.5 dB or more above the fibre
    // behind it: its top and the receiver's fall from it outlast the pulse.
    bool HighPeak(const TAutoSection& found) const;
    // The fibre's own fall (dB/km) the looks of the second look hold their means to behind the
    // section before (none: the first section): that section's slope where it falls like fibre,
    // else the usual attenuation.
    double FibreSlopeBefore(const TAutoSection* before) const;
    // Where the section behind a loss at pos (ending the section found; b: the end of the section
    // searched) starts, given where the fibre resumes behind it (start): where the loss's pulse
    // has passed, when the look close behind that point tells a second step before start (two
    // steps the section search read as one), else start (rule CloseEvents).
    int64_t StartBeforeCloseStep(const TAutoSection& found, int64_t pos, double step, int64_t start, int64_t b) const;
    // Where the fibre resumes behind a gain whose rise begins at pos, no later than start: on the
    // top its rise reaches, where the trace rises again before start, or falls from a top held for
    // the pulse by an event short of the end (rule CloseEvents).
    int64_t StartOnGainTop(int64_t pos, int64_t start) const;
    // Where the fibre resumes behind an event at pos, whatever phase placed it (start): behind a
    // rise (step < 0), StartOnGainTop (rule CloseEvents); start otherwise.
    int64_t StartBehindRise(int64_t pos, int64_t start, double step) const;
    // Whether the fall from before a loss at p to the end at b stands out of the same difference
    // of means taken along the fibre from a (SearchBeforeEnd, rule CloseEvents).
    bool EndFallStandsOut(int64_t a, int64_t b, int64_t p) const;
    // Whether the fall found before the end at p (the fibre from a) begins on a rise above the
    // fibre: the end's reflection, no loss (SearchBeforeEnd, rule CloseEvents).
    bool FallFromAPeak(int64_t a, int64_t p) const;
    // Whether the end at b cuts short the fall found before it from p: no start of the end's own
    // fall, where the end was placed part way down it (SearchBeforeEnd, rule CloseEvents).
    bool EndCutsFallShort(int64_t p, int64_t b) const;

    // Every section looked at once more with two lines of one slope, and split where they show a
    // loss (rule TwoLines).
    void LookWithTwoLines();

    // ---- Steps of the second look: the search of one section (AutoSections.cpp) -------------

    // The running values of the search of one section.
    struct TSectionSearch;
    // The search's first values; false when the mean one window past the section's start lies in
    // the noise (then nothing is searched).
    bool StartSectionSearch(TSectionSearch& s);
    // One pass: the means chosen, the fibre before s.cur fitted, the next step found (s.cur,
    // s.step). false when the search ends there.
    bool SectionSearchPass(TSectionSearch& s);
    // The points of the means at the level before s.cur (s.window); the point the step detector
    // searches up to.
    int64_t ChooseSectionWindow(TSectionSearch& s, double level);
    // Whether the trace has settled behind the pulse of the drop the pass before found (over
    // single points at a pulse of a few points) and the stretch behind it, as far as means of
    // s.window points and the step's fit reach past it within the section, holds an event of its
    // own (Settled, HoldsEvent).
    bool WideMeansReachNextStep(const TSectionSearch& s) const;
    // The slope and noise of the fibre before s.cur, and from them the fall the step detector
    // allows for (s.slope) and its thresholds (s.rise, s.drop); the point it searches from.
    int64_t FitFibreBeforeCur(TSectionSearch& s, double level, int64_t windowBefore);
    // A section that begins on a tail falling faster than the fibre behind it: the noise and slope
    // of the fibre where the trace is straight, and from where it first falls like that fibre
    // (rule FibreSlope).
    void SkipFasterFallAtStart(TSectionSearch& s, int64_t& from, double& noise) const;
    // The next step from `from` (s.cur, s.step), looked at again around it when it is one.
    void FindSectionStep(TSectionSearch& s, int64_t from, int64_t limit);
    void LookAgainAroundStep(TSectionSearch& s, int64_t limit);
    // A step found on a long section against the fibre's own variation along it: -1 a rise high
    // enough for a reflection at the reflectance threshold, 0 a step within that variation, 1 a
    // step clear of it or a section too short to tell (rule StandsOut).
    int JudgeAgainstWander(const TSectionSearch& s) const;
    // The point where the step found begins.
    int64_t PlaceSectionEvent(const TSectionSearch& s) const;
    // Whether the points from cur to p that the walk to the fall skipped hold no peak: a pulse
    // shorter than a point, and none of them above the level at cur by more than the noise of
    // single points (rule WalkBack).
    bool SkippedNoPeak(int64_t cur, int64_t p) const;
    // From p back towards lo over a loss fall that drops per point by about the noise of single
    // points (pointNoise), on means over a few points (rule EventStart).
    int64_t WalkBackOverRamp(int64_t p, int64_t lo, double step, double fibreSlope, double pointNoise) const;

    // ---- Steps of the pruning (AutoSections.cpp) -----------------------------------------------

    // Splits section i at a gain's rise inside it (a section that rises as no fibre does); false
    // where it holds no rise of a gain, within a pulse, with a point of fibre on either side.
    bool SplitAtRise(int i);
    // Whether the event between A and B goes, its sections merged; raises maxSlope to just above a
    // steep A that a steeper B follows.
    bool EventMerges(const TAutoSection& A, const TAutoSection& B, double lossThreshold, double gainThreshold,
                     double& maxSlope) const;
    // Whether the event at the end of A is a reflection at the reflectance threshold, as pruning
    // measures it.
    bool PrunedReflective(const TAutoSection& A, const TAutoSection& B) const;
    // Whether a peak of the given height at the end of A stands within the noise of single points
    // at its level (rule StandsOut).
    bool PeakInPointNoise(const TAutoSection& A, double height) const;
    // Whether A's fall beyond maxSlope stands out of the noise of its points (rule StandsOut).
    bool SlopeStandsOut(const TAutoSection& A, double maxSlope) const;
    // Whether a section's slope below kFlatSlope stands out of the noise of its points (rule
    // SlopeSeen).
    bool FlatStandsOut(const TAutoSection& A) const;
    // Whether the step between A and B lies within twice the scatter of the trace about their
    // lines (rule StandsOut).
    bool StepInScatter(const TAutoSection& A, const TAutoSection& B, bool reflective) const;
    // Whether a loss between A and B next to a bent line stands out on two lines of one slope
    // over the fibre next to it (rule BentLineStep).
    bool StepBesideBentLine(const TAutoSection& A, const TAutoSection& B) const;
    // A last section that cannot be fibre (rising, or steeper than end.maxSlope) is dropped, the
    // fibre ending at the event before it; or, where it begins as fibre, it ends where its
    // backscatter does (rule PlausibleValues).
    void DropLastIfNoFibre(TSearchEnd& end);
    // The last section B ends where its backscatter ends, at point fibreEnd, with the fibre end.
    void EndBackscatterAt(TAutoSection& B, int64_t fibreEnd, TSearchEnd& end);

    // ---- Steps of the key events (AutoKeyEvents.cpp, AutoAnalyse.cpp) --------------------------

    // A time field of the key events: the time of a distance, truncated.
    int32_t TimeOfDist(double km) const;
    // The time that marks a line of one point read at point p: the first whole time past the
    // point's own. A line ending on a point's truncated time stops at the point before it.
    int32_t TimeReadingPoint(int64_t p) const;
    // The start event of a full rebuild, the first of the emptied list: its time. A first
    // section that begins on the receiver's fall behind a front reflection starts past it.
    int32_t AppendStartEvent(TSorBlockKeyEvents* ke);
    // The event at the end of section s, before section next (the last one with nextIsLast).
    void FillEventBefore(TSorBlockKeyEvents1E* ev, const TAutoSection& s, TAutoSection& next, bool nextIsLast,
                         int32_t firstTime, double slopeShown);
    // The slope of the fibre before the event that ends section i: that section's where it is no
    // shorter than the section behind the event, or, where the event before read it flat, the one
    // before that event's, and so on; 0 where none shows it.
    double FibreSlopeShown(int i) const;
    // A reflection placed at the last point of fibre before its rise, not a point before it.
    void MoveReflectionToLastFibrePoint(TSorBlockKeyEvents1E* ev, const TAutoSection& s, int32_t firstTime) const;
    // The time that ends the line of section s where its event lies on or past the top of its
    // reflection: the last point of fibre before the rise; else the marker of its end, end.
    int32_t LineEndBeforeRise(const TAutoSection& s, int32_t end) const;
    // The line after the event read flat at the settled point flat of the short section next,
    // which keeps no slope of its own (rule ShortSectionLine).
    void ReadFlatAt(TSorBlockKeyEvents1E* ev, TAutoSection& next, int64_t flat) const;
    // The event at the fibre end, at the end of the last section s.
    void FillEndEvent(TSorBlockKeyEvents1E* ev, const TAutoSection& s);
    // The time up to which the last section's line is read before the noise, where the fibre's end
    // moved on to a reflection behind it (rule EndWhereNoiseMeets).
    int32_t LineSeenBeforeNoise(const TAutoSection& s) const;
    // Whether the reflection at the end of the last section s falls by the end threshold into
    // nothing but dark points (rule ReflectiveEnd).
    bool EndsInDark(const TAutoSection& s) const;
    // Whether the trace behind the reflection at the end of the last section s is a receiver's
    // recovery up to the trace's end, no fibre (rule ReflectiveEnd).
    bool EndsOnTail(const TAutoSection& s) const;
    // The recomputed end event of trace where the backscatter met the noise: non-reflective where
    // no reflection stands at it, and no gain (rule EndWhereNoiseMeets).
    void JudgeEndInNoise(TSorData* trace) const;
    // A reflectance of 0 dB or more is no measured value: the event stays, saturated, without one
    // (rule PlausibleValues).
    void ClearImpossibleReflectances(TSorData* trace) const;

    // ---- State ---------------------------------------------------------------------------------

    // What the last detection handed to its key events; done when they are those of trace.
    TDetection Found;
    std::string DetectFault;
    // The analysed copy of the marker command and a view on it (made on first use).
    std::unique_ptr<TSorData> MarkerCopy;
    std::unique_ptr<TAutoTrace> MarkerView;
    bool MarkerCopyAnalysed = false;

    double WindowExtreme(int64_t i, int64_t n, bool highest, int64_t* index) const;

    TAutoTrace view;
};

} // namespace automat
