// Event mathematics: the measured values of a trace's key events and of the whole link, computed
// from the data points. Straight-line fits, mean levels, event reflectance and its correction,
// event loss, lead-in attenuation, end-to-end loss and optical return loss, and the
// recomputation of one key event after its markers moved. Every function works on the caller's
// trace in place and raises nothing; a null trace or event leaves everything unchanged.
//
// Units: levels in dB (TSorData::GetLevel), times in the trace's time units (those of EPT and
// ML), distances in km, attenuation in dB/km. Stored event values are 0.001 dB truncated toward
// zero and held to the range of their field.
#pragma once

#include <array>
#include <cstdint>

#include "model/SorAxes.h"
#include "model/SorData.h"

// The index of the key event where the fibre ends: the last event behind event 0 whose code
// marks an end (other makers list events behind the fibre's end too, which are no part of the
// link); the last event of a list without one; -1 without events.
int EndEventIndex(const TSorData* trace);

// Mean level of n points from first: of the dB levels (a level at or below the minimum level of
// the vendor parameters is stretched first), or with linear set of the linear values, returned in
// dB. 0 when n <= 0.
double AverageLevel(TSorData* trace, int32_t first, int32_t n, int linear);
// AverageLevel over the points that the time span [t, t + span] covers.
double AverageLevelOverTime(TSorData* trace, double t, double span, int linear);

// Least-squares line level = slope x time + intercept through the points between two trace
// times (from the first point at or after ta to the last at or before tb; the point at or before
// both when no point lies between them), the times of the fit being trace times too (those of
// the event times and markers that evaluate it). One point gives slope 0 through its level; a
// singular fit (also tb before ta) gives slope 1.0 and intercept 0.0.
void LeastSquaresLine(TSorData* trace, double ta, double tb, double* slope, double* intercept);
// Line through two points; slope 0 and intercept y1 when x1 = x2 or y1 = y2.
void LineThroughPoints(double x1, double y1, double x2, double y2, double* slope, double* intercept);
// Clips a segment given left to right against a rectangle: 1 with the ends replaced by the
// visible part, 0 when nothing of it is visible.
int ClipLineToRect(double* x1, double* y1, double* x2, double* y2, double xmin, double ymin, double xmax, double ymax);

// Backscatter coefficients (dB for 1 ns) that fibre can have: from about -85 dB (single-mode at
// long wavelengths) to about -66 dB (multimode at 850 nm), with some room on either side.
inline constexpr double kBackscatterLowest = -90.0;
inline constexpr double kBackscatterHighest = -64.0;
// The typical backscatter coefficient of fibre at a nominal wavelength (nm): multimode at 850
// and 1300 nm (-68.0, -76.0 dB), single-mode at 1310, 1550 and 1625 nm (-79.4, -81.7, -82.7 dB),
// at other wavelengths that of 1550 nm scaled as Rayleigh scattering (wavelength^-4).
double TypicalBackscatter(double wavelength);
// The coefficient the event values are computed with: the trace's own (fixed parameters) when
// fibre can have it, else the typical one of its wavelength. A stored value outside
// kBackscatterLowest .. kBackscatterHighest gives reflectances above 0 dB and return losses near
// 0 dB, which no link shows.
double EffectiveBackscatter(const TSorData* trace);
// The same for a coefficient bc of a trace at a nominal wavelength.
double EffectiveBackscatter(double bc, double wavelength);
// How far a reflectance threshold the trace stores moves when reflectances are computed with
// EffectiveBackscatter: the threshold belongs to the reflectances of the trace's own coefficient
// (a maker's file stores both in that scale), so it moves with them by the difference of the two
// coefficients. A trace that stores no coefficient (0) has no scale of its own: 0.
double ReflectanceThresholdShift(const TSorData* trace);

// Power ratio of the reflectance correction for pulse width P (ns), slope s and sample time T (ns).
double ReflectanceCorrectionRatio(double P, double s, double T);
// dB to subtract from a peak height at time t.
double ReflectanceCorrection(TSorData* trace, double t);
// Reflectance (dB) of a peak of height H (dB) for a pulse width (ns) and backscatter coefficient.
double ReflectanceFromHeight(double H, double pulseWidth, double backscatter);
// Reflectance of a peak of height H at time t; the backscatter coefficient when H <= 0.
double EventReflectance(TSorData* trace, double t, double H);
// Reflectance of the rise from the level at ta to the level at tb (the peak).
double ReflectanceBetween(TSorData* trace, double ta, double tb);
// Point spacing of pulse-width segment k in ns.
double SampleTimeNs(const TSorBlockFixedParameters* fxd, int k);
// Pulse width of the segment holding time t, in time units (5 x the width in ns).
double PulseTimeAt(const TSorBlockFixedParameters* fxd, double t);

// Level (dB) of the integrated backscatter between two times, per pulse time: the power of the
// points (0 dB = 1) summed over time, not held to the top of the scale; the level outside the
// data when nothing is integrated.
double IntegratedBackscatterLevel(TSorData* trace, double ta, double tb);
// Where the fibre after the start event (key event 0) begins, as the return loss and the
// end-to-end loss take its backscatter: the event's marker ML[2]; for an event that stores no
// marker places (files of revision 1.0 and many of other makers keep none) where the receiver
// has recovered from the event's reflection: the first point past the end of the event's pulse
// and past its reflection's top (the highest level within two pulses of it, with every point
// after it that keeps that level) from which the trace, over the next pulse and a point (at
// least 8 points, and at least 50 m where that fits before the next event), falls by less than
// 0.1 dB more than the fibre (by event 1's attenuation) and rises by less than 0.1 dB; the next
// event (or the last point) when none does before it. 0 without events.
double FibreAfterStartTime(TSorData* trace);
// Optical return loss (dB) between two times: the launched power (from the backscatter at the
// fibre start, the backscatter coefficient and the pulse width) over the power that returns (the
// front reflection and the echo up to the end event, the last event whose code marks an end,
// wherever it stands in the list; the last event of a list without one); 0 (no value) for a
// trace without key events or without any echo.
double ComputeOrl(TSorData* trace, double ta, double tb);
// ORL := ComputeOrl(ELMP1, ELMP2); RLMP1, RLMP2 := ELMP1, ELMP2.
void UpdateOrl(TSorData* trace);
// Sets EEL: the fibre's level behind the start event, read twice as far past the event as its
// fibre begins (FibreAfterStartTime; within that stretch of fibre: to the event's ML[3], or
// without marker places to a pulse before the next event) and taken back to ELMP1 along event
// 1's attenuation, less the level before the end event (as for the ORL: events that other
// makers list behind it change nothing) taken on to it along its attenuation. Nothing for a
// trace with fewer than two key events.
void ComputeEndToEndLoss(TSorData* trace);

// A new backscatter coefficient (dB): every non-zero reflectance (by the change of the
// coefficients they are computed with), BC and ORL follow it.
void SetBackscatterCoefficient(TSorData* trace, double bc);
// A new group index: every attenuation coefficient and GI follow it; event times and the ORL
// (times and levels) stay.
void SetGroupIndex(TSorData* trace, double n);

// The point whose level a marker time stands for: the first point at or after the time. A marker
// holds a point's time truncated to whole time units, which can lie before the point by most of
// a point spacing at fine spacings; the point before it (on a reflection's rising edge) is not
// the one the marker marks.
int32_t MarkerPoint(const TSorData* trace, double t);
// The time of the highest point among those two marker times stand for (ML[1] to ML[2], where a
// reflection's peak is searched): from the point of t1 up to the one before the point of t2, at
// least the first; the first of equal tops. The time is truncated as a marker holds it, so that
// MarkerPoint gives the point back.
int32_t PeakTimeBetweenMarkers(const TSorData* trace, int32_t t1, int32_t t2);
// Whether the reflection whose highest point is peak holds that level (the same stored level,
// within 0.0015 dB) for longer than its pulse and a point: a reflection of one pulse rises to
// its top at the end of the pulse and falls from it, so a level held longer is the top of the
// receiver's range.
bool PeakHeldAtTop(const TSorData* trace, int32_t peak);
// Whether the reflection whose highest point is peak may have reached the top of the receiver's
// range between the points. A pulse shorter than two points leaves its top between them: the
// points show its light spread over them (each holding its sample's share) or a sample of it, and
// the light they carry together, over the pulse's length, is its height. A height within margin
// dB of the top of the scale tells only a bound of the reflection.
bool TopBetweenPoints(const TSorData* trace, int32_t peak, double margin);
// The level of the top of that reflection that the light of the points around its peak tells
// (dB, 0 the top of the scale); NaN for a pulse of two points or more.
double TopLevelBetweenPoints(const TSorData* trace, int32_t peak);

// The times of the five markers a key event is shown and measured with (markers 0 to 4:
// additional left, left, the event, right, additional right): its stored marker places ML0, ML1,
// EPT, ML2, ML3. An event that stores none (every marker field 0, as files of revision 1.0 and
// of other makers may hold) gets places from its time and pulse: the fibre before it from two
// pulses past the event before (or the trace's start) to one pulse before it (a pulse long, up
// to the event at most, where that leaves less than a pulse of fibre), the fibre after it from
// two pulses past it to one pulse before the next event (or the trace's end); a side too short
// for that spans what there is between the event and its neighbour. An index outside the events
// gives five zeros. leftOnFibre (when given) says whether the fibre before the event (markers 0
// to 1) lies clear of the event before it: false where that side was too short and its fit
// starts on the event before (its reflection).
std::array<double, 5> EventMarkerTimes(const TSorData& trace, int index, bool* leftOnFibre = nullptr);

// One key event.
void RefineEventPosition(TSorData* trace, TSorBlockKeyEvents1E* event); // EPT, ML[2]
// EC[0], ER and ML[4] when 0: the height of the peak at ML[4] over the backscatter before the
// event (the line of its lead-in section at EPT, or the level at ML[1] without one), for a pulse
// shorter than two points the height the light around the peak tells (whole: not corrected for
// what the sampling misses); '2'
// for a peak at the top of the scale or held at the top of the receiver's range, or a top
// between the points that reaches the top of the scale.
void ComputeEventReflectance(TSorData* trace, TSorBlockKeyEvents1E* event);
// ACI; an event without any marker (revision 1.0) fits the fibre between the event before it and
// itself instead, and keeps its ACI when that is too short.
void ComputeLeadInAttenuation(TSorData* trace, TSorBlockKeyEvents1E* event);
void ComputeEventLoss(TSorData* trace, TSorBlockKeyEvents1E* event); // EL, LMT, ACI
// The end event's values, ELMP2, EEL and ORL.
void RecomputeEndEvent(TSorData* trace, TSorBlockKeyEvents1E* event);
// Recomputes an event after its markers moved (refine 1 may move EPT to the start of the
// reflection's rise). Returns 0.
int RecomputeEvent(TSorData* trace, TSorBlockKeyEvents1E* event, int refine);
// The loss of the fibre from time `from` to time `to`: the level at one less the level at the
// other (two points), or the fall of the least-squares line over them.
double SectionLoss(TSorData* trace, int32_t from, int32_t to, bool leastSquares);
// Loss of a vendor section between its first two markers (least squares for technique "LS").
// Returns 0.
int ComputeSectionLoss(TSorData* trace, TSorBlockQZVEvents1E* section);
