// The trace axes and levels: free conversions and the axis members of TSorData.
#include "model/SorAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/Saturate.h"
#include "model/SorData.h"

namespace {

double UsableGroupIndex(double n) { return n > 0 && std::isfinite(n) ? n : 1.0; }

} // namespace

double TimeToDistance(double t, double n) { return kSorLightSpeed / UsableGroupIndex(n) * t * 1e-10; }

double DistanceToTime(double x, double n) { return x / TimeToDistance(1, n); }

double ScaleByFive(double v) { return v * 5; }

double ScaleByFifth(double v) { return v * 0.2; }

double DistanceToTimeFifth(double x, double n) { return ScaleByFifth(DistanceToTime(x, n)); }

double DbToRatio(double v) { return std::pow(10.0, v * 0.2); }

double RatioToDb(double x) { return x > 0 ? 5 * std::log10(x) : 0.0; }

// ---- levels

double TSorData::GetLevel(int32_t i) const { return DataPts->GetValue(i); }

double TSorData::GetLinearLevel(int32_t i) const { return QZVParams->LevelToLinear(GetLevel(i), 0); }

double TSorData::GetNormalizedLevel(int32_t i) const { return QZVParams->NormalizeLevel(GetLevel(i)); }

double TSorData::GetLevelAtTime(double t, short interpolate) const {
    double p = TimeToPoint(t);
    int32_t c = SaturateCast<int32_t>(p);
    if (!interpolate) return GetLevel(c);
    int32_t next = c == INT32_MAX ? c : c + 1;
    return (double(c) + 1 - p) * GetLevel(c) + (p - double(c)) * GetLevel(next);
}

double TSorData::GetLevelAtDistance(double km, short interpolate) const {
    return GetLevelAtTime(DistanceToTime(km), interpolate);
}

// The points these read are those GetLevelAtTime and the line fits read: the fixed
// parameters' point of the time.
bool TSorData::HoldsLevelAtTime(double t, short interpolate) const {
    const double p = FxdParams->TimeToPoint(t);
    const int32_t c = SaturateCast<int32_t>(p);
    const bool weighted = interpolate && p != double(c) && c != INT32_MAX;
    return DataPts->HoldsLevels(c, weighted ? c + 1 : c);
}

bool TSorData::HoldsLevelsBetween(double ta, double tb) const {
    return DataPts->HoldsLevels(SaturateCast<int32_t>(FxdParams->TimeToPoint(ta)),
                                SaturateCast<int32_t>(FxdParams->TimeToPoint(tb)));
}

// ---- axes

double TSorData::TimeToDistance(double t) const { return ::TimeToDistance(t, FxdParams->GetGroupIndex()); }

double TSorData::DistanceToTime(double km) const { return ::DistanceToTime(km, FxdParams->GetGroupIndex()); }

// Other makers' files count event times, landmarks and end-to-end markers from the end of the
// launch lead that UO gives: an end event stored at EPT lies on its reflection only when the
// offset is subtracted from the file time.
double TSorData::TraceTimeOffset() const { return -double(GenParams->UO); }

double TSorData::TimeToPoint(double t) const { return FxdParams->TimeToPoint(t - TraceTimeOffset()); }

double TSorData::PointToTime(int32_t i) const { return FxdParams->PointToTime(i) + TraceTimeOffset(); }

double TSorData::DistanceToPoint(double km) const { return TimeToPoint(DistanceToTime(km)); }

double TSorData::PointToDistance(int32_t i) const { return TimeToDistance(PointToTime(i)); }

double TSorData::GetStartTime() const {
    return TraceTimeOffset() + std::max(0.0, FxdParams->GetStartTime() + QZVParams->dOwt0);
}

double TSorData::GetEndTime() const { return FxdParams->GetEndTime() + QZVParams->dOwt1 + TraceTimeOffset(); }

double TSorData::GetStartDistance() const { return TimeToDistance(GetStartTime()); }

double TSorData::GetEndDistance() const { return TimeToDistance(GetEndTime()); }

double TSorData::FindMaxLevel(int32_t t1, int32_t t2, int32_t* tMax) const {
    int32_t from = SaturateCast<int32_t>(TimeToPoint(t1));
    int32_t to = SaturateCast<int32_t>(TimeToPoint(t2));
    double min = 0, max = 0;
    int32_t minIndex = 0, maxIndex = 0;
    DataPts->GetMinMax(min, max, from, to, minIndex, maxIndex);
    if (tMax) *tMax = SaturateCast<int32_t>(PointToTime(maxIndex));
    return max;
}

double TSorData::GetPulseWidthAtTime(double t) const {
    int k = FxdParams->GetSegmentOfPoint(SaturateCast<int32_t>(TimeToPoint(t)));
    double w = k >= 0 && size_t(k) < FxdParams->PWU.size() ? FxdParams->PWU[size_t(k)] : 0;
    if (k == 0 && QZVParams->ATP0 != 0 && w <= 12000) return ScaleByFifth(QZVParams->ATP0);
    return w;
}

double TSorData::GetENOB() const {
    if (!QZVParams) return 0.0;
    double a = std::min<double>(FxdParams->NAV, QZVParams->NASF);
    if (!(a > 0)) return 0.0; // the averages are not known
    double r = DbToRatio(QZVParams->SNL * 0.001 - FxdParams->GetPowerOffset());
    return std::log(r / std::sqrt(a)) / std::log(2.0);
}

// ---- live values of a measurement, else the blocks

int32_t TSorData::GetAveragingTime() const { return Progress.Mode ? Progress.AveragingTime : FxdParams->AT; }

int32_t TSorData::GetAveragesCount() const {
    if (Progress.Mode) return Progress.Averages;
    // A scale factor of 0 (not set) counts the averages one by one.
    return QZVParams->NASF ? FxdParams->NAV / int32_t(QZVParams->NASF) : FxdParams->NAV;
}

double TSorData::GetSampleSpacing() const {
    if (Progress.Mode) return Progress.SampleSpacing;
    return TimeToDistance(FxdParams->GetSampleTime(0));
}

int32_t TSorData::GetPointCount() const { return Progress.Mode ? Progress.PointCount : DataPts->TNDP; }
