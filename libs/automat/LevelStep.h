// The step detector that the event search runs along the trace, and the template fit that
// places a detected loss step exactly. Levels in dB, slopes in dB per point, points are
// data-point indices.
#pragma once

#include <cstdint>

#include "libs/automat/AutoTrace.h"

namespace automat {

// Slides a window of n points from `from` towards `to` and compares the level just ahead with
// the level expected from the mean behind it and the fibre slope: returns the point of the first
// lasting drop (loss, deviation above `drop`) or rise (reflection, below -`rise`), `to` when
// there is none. *step := the size of the step (positive for a drop, negative for a rise), or
// the last deviation when nothing was found. Means whose level lies at or below `floor` are
// taken on the linear scale. A window of less than one point counts as one point.
int64_t FindLevelStep(const TAutoTrace& t, int64_t from, int64_t to, int64_t n, double rise, double drop, double floor,
                      double slope, double* step);

// The start point of a loss step found near point i: fits a model of the step (the fibre line,
// the fall of the power over one pulse of pulsePoints points, the line after it) at every shift
// of the start inside the window of n points (every n / 300th shift for n >= 300) and returns
// i + the best shift.
int64_t LocateStep(const TAutoTrace& t, int64_t i, int64_t pulsePoints, int64_t n, double slope);

} // namespace automat
