#include "app/MarkerReadout.h"

#include <cmath>

#include "analysis/math/Estimators.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/EventRows.h"
#include "analysis/math/MeasuredPoints.h"
#include "app/sd_ChildCore.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "view/Canvas.h"

namespace {

// A loss as a section stores it: to 0.001 dB, truncated (in the precision its field is set in).
double StoredLoss(double dB) { return double(std::trunc(static_cast<long double>(dB) * 1000)) * 0.001; }

class TReadout {
public:
    TReadout(const TMarkerReadoutInput& in) : in(in), s(*in.Trace), unit(*in.Unit) {}

    double Km(int m) const { return in.Positions[m] * kKmPerPosition; }
    double Time(int m) const { return s.DistanceToTime(Km(m)); }
    int32_t TimeInt(int m) const { return TruncToInt32(Time(m)); }
    double LevelAt(int m) const { return s.GetLevelAtDistance(Km(m), 1); }

    // Whether the level at the marker comes from points that hold a level, and whether the line
    // fitted between two markers does.
    bool Held(int m) const { return s.HoldsLevelAtTime(Time(m), 1); }
    bool FitHeld(int a, int b) const { return s.HoldsLevelsBetween(Time(a), Time(b)); }

    // The loss between markers 1 and 3 as a section between them holds it: read between the
    // markers' whole time units (two points, or the least-squares line), stored to 0.001 dB.
    double SectionLoss(bool leastSquares) const {
        return StoredLoss(::SectionLoss(&s, TimeInt(1), TimeInt(3), leastSquares));
    }

    // Markers may stand before the trace's zero (a launch lead): their places keep the sign.
    std::string Dist(double km) { return PlaceText(unit, km); }
    std::string Lev(double dB) { return LevelText(unit, dB); }
    // A reflectance as the event table shows one: 0 dB or more (nothing reflects all it
    // receives) is no measurement and stays empty.
    std::string Reflectance(double dB) { return dB < 0 ? Lev(dB) : std::string(); }
    // The reflectance of the highest point between markers 1 and 3 over the start of its rise;
    // empty when the peak is no higher than that start, when the trace does not rise to it (its
    // highest point is where the section starts: no reflection stands above the backscatter),
    // or when the peak or the rise start holds no level.
    std::string SectionReflectance() {
        int32_t tp = 0;
        s.FindMaxLevel(TimeInt(1), TimeInt(3), &tp);
        const int32_t p = TruncToInt32(s.TimeToPoint(tp) + 0.5);
        const int32_t p1 = TruncToInt32(s.TimeToPoint(Time(1)));
        const int32_t r = FindRiseStart(&s, p1, p);
        if (r >= p || !s.HoldsLevelAtTime(tp, 1) || !s.DataPts->HoldsLevels(r, r)) return std::string();
        const double h = s.GetLevelAtTime(tp, 1) - s.GetLevel(r);
        return h > 0 ? Reflectance(EventReflectance(&s, Time(3), h)) : std::string();
    }

    const TMarkerReadoutInput& in;
    TSorData& s;
    TLenUnit& unit;
};

} // namespace

void ComputeMarkerReadout(const TMarkerReadoutInput& in, TMarkerReadout& out) {
    if (!in.Trace || !in.Unit || !HasDataPoints(*in.Trace)) {
        out.Clear();
        return;
    }
    // Smoothing is a display aid: every value is read on the points as measured.
    const TMeasuredPointsScope measured(in.Trace);
    TReadout r(in);
    TSorData* s = in.Trace;
    if (in.MovedMarker < 0) {
        out.L1 = r.Dist(r.Km(1));
        out.L2 = r.Dist(r.Km(3));
    } else if (in.MovedMarker == 1) {
        out.L1 = r.Dist(in.MovedPosition * kKmPerPosition);
    } else if (in.MovedMarker == 3) {
        out.L2 = r.Dist(in.MovedPosition * kKmPerPosition);
    }

    const double d = (double(in.Positions[3]) - in.Positions[1]) * kKmPerPosition;
    out.DL = r.Dist(d);
    const double D = in.Unit->FromKm(d);
    out.DB.clear();
    out.DBL.clear();

    const bool sectionValues = in.Regime != rgDamping && in.Regime != rgDeadZone;
    if (sectionValues) {
        // As the event table shows a return loss; none (no events, no echo) is shown blank.
        out.ORL = ReturnLossText(*s, *in.Unit, ComputeOrl(s, r.Time(1), r.Time(3)), r.Time(1), r.Time(3));
        out.Refl = r.SectionReflectance();
    } else {
        out.ORL.clear();
        out.Refl.clear();
    }

    // A value computed from a point that holds no level (outside the data, or the maker's
    // no-level word) means nothing: it stays empty, as for a trace without points.
    switch (in.Regime) {
    case rgLength:
    case rgApprox: {
        // As a section between the markers holds it and the section table shows it: the loss
        // between the markers' whole time units, stored to 0.001 dB, and that loss over the
        // length between those times.
        const bool held = in.Regime == rgLength ? r.Held(1) && r.Held(3) : r.FitHeld(1, 3);
        if (!held) break;
        const double loss = r.SectionLoss(in.Regime == rgApprox);
        out.DB = r.Lev(loss);
        const double length = s->TimeToDistance(r.TimeInt(3)) - s->TimeToDistance(r.TimeInt(1));
        if (D != 0 && length > 0) out.DBL = r.Lev(loss / length); // dB per km
        break;
    }
    case rgORL:
        if (r.Held(1) && r.Held(3)) out.DB = r.Lev(r.SectionLoss(false));
        out.DBL = out.ORL;
        break;
    case rgDamping: {
        // The step between lines A and B at marker 2.
        if (in.SpliceUnreadable) {
            out.DB.assign(1, '?');
        } else if (r.FitHeld(0, 1) && r.FitHeld(3, 4)) {
            const double delta = r.Time(2) * (in.LineA.Slope - in.LineB.Slope) + in.LineA.Offset - in.LineB.Offset;
            out.DB = r.Lev(delta);
        }
        out.DBL = r.Dist(r.Km(2));
        break;
    }
    case rgReflection: {
        const double h = r.LevelAt(3) - r.LevelAt(1);
        if (h > 0 && r.Held(1) && r.Held(3)) out.DB = r.Reflectance(EventReflectance(s, r.Time(3), h));
        out.DBL = out.L1;
        break;
    }
    case rgDeadZone: {
        // The height of the trace at marker 0 above the dead-zone line (fitted from 1 to 3), and
        // where marker 0 stands; nothing before the user placed marker 0.
        if (!in.MarkerZeroPlaced) break;
        if (r.Held(0) && r.FitHeld(1, 3)) {
            const double delta = r.LevelAt(0) - (in.DeadZoneLine.Slope * r.Time(0) + in.DeadZoneLine.Offset);
            out.DB = r.Lev(delta);
        }
        out.DBL = r.Dist(r.Km(0));
        break;
    }
    default: break;
    }
}
