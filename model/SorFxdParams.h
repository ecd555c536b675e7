// The fixed parameters block "FxdParams": the acquisition settings that fix the trace's time
// and level axes, and the analysis thresholds.
#pragma once

#include <vector>

#include "model/SorBlock.h"

class TSorBlockFixedParameters : public TSorBlock {
public:
    TSorBlockFixedParameters();
    using TSorBlock::Assign;
    void Assign(const TSorBlockFixedParameters& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btFixedParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Sets the number of pulse-width segments; when it changes, PWU, DS and NPPW get n zero
    // entries (their contents are not kept). n is held to 0 .. 32767.
    void SetTPW(int n);
    // DTS as local time, "dd.mm.yyyy   hh:mm:ss"; empty when it cannot be converted.
    TString GetDateTimeText() const;

    // Thresholds and levels in dB.
    double GetPowerOffset() const { return PO * 0.001; }
    double GetLossThreshold() const { return LT * 0.001; }
    double GetReflectanceThreshold() const { return -(RT * 0.001); }
    double GetEndThreshold() const { return ET * 0.001; }
    double GetBackscatter() const { return BC * -0.1; }
    // Noise floor -NF / NFSF in dB (0 when NFSF is 0).
    double GetNF() const { return NFSF == 0 ? 0.0 : -double(NF) / NFSF; }
    // The setters store v x 1000 + 0.5 (-v for the reflectance), truncated and held to the
    // field's range (NaN stores 0).
    void SetLossThreshold(double v);
    void SetReflectanceThreshold(double v);
    void SetEndThreshold(double v);
    // BC := v / -0.1 + 0.5 (-80.0 dB is stored as 800); GI := v / 0.00001 + 0.5.
    void SetBC(double v);
    void SetGI(double v);
    // NF := -x x NFSF truncated (a noise floor of x dB), held to the field's range.
    void SetNF(double x);

    // Time axis of the file (time units of 100 ps, one way; point 0 lies at AO).
    double GetGroupIndex() const { return GI * 0.00001; }
    double TimeToDistance(double t) const;
    double DistanceToTime(double km) const;
    int32_t GetPointCount() const;
    // The segment that holds point i; TPW - 1 at or beyond the last point (-1 without segments).
    int GetSegmentOfPoint(int32_t i) const;
    // Spacing of the points of segment k (0 for a segment that does not exist).
    double GetSampleTime(int k) const;
    double PointToTime(int32_t i) const;
    double GetStartTime() const { return PointToTime(0); }
    double GetEndTime() const { return PointToTime(GetPointCount()); }
    // Fractional point index of time t: -1 before the start (or NaN), the point count after the end.
    double TimeToPoint(double t) const;
    // Points that a time span covers at the spacing of the segment of point i.
    double SpanToPoints(int32_t i, double span) const;
    // km between two points of the first segment.
    double GetSampleDistance() const { return TimeToDistance(GetSampleTime(0)); }
    // Pulse width (ns) of the segment that holds time t; 0 without segments.
    int GetPulseWidthAtTime(double t) const;

    int16_t BC = 800;             // backscatter coefficient, -0.1 dB
    std::vector<int32_t> DS;      // data spacing of each segment
    int32_t GI = 1;               // group index x 100000
    uint16_t NF = 0;              // noise floor level
    uint16_t LT = 200;            // loss threshold, 0.001 dB
    uint16_t RT = 40000;          // reflectance threshold, -0.001 dB
    uint16_t ET = 3000;           // end-of-fibre threshold, 0.001 dB
    uint32_t DTS;                 // date and time, seconds since 1970-01-01 00:00 UTC
    TString UD;                   // distance unit code, fixed 2 bytes
    int16_t AW = 0;               // actual wavelength
    int32_t AO = 0;               // acquisition offset (time units)
    int32_t AOD = 0;              // acquisition offset distance (revision 200 and above)
    int16_t TPW = 0;              // number of pulse-width segments (SetTPW)
    std::vector<int16_t> PWU;     // pulse width of each segment, ns
    std::vector<int32_t> NPPW;    // number of points of each segment
    int32_t NAV = 0;              // number of averages
    uint16_t AT = 0;              // averaging time, 0.1 s (revision 200 and above)
    int32_t AR = 0;               // acquisition range
    int32_t ARD = 0;              // acquisition range distance (revision 200 and above)
    int32_t FPO = 0;              // front panel offset
    int16_t NFSF = 1000;          // noise floor scale factor
    uint16_t PO = 0;              // power offset, 0.001 dB
    TString TT;                   // trace type, fixed 2 bytes (revision 200 and above)
    int32_t WC[4] = {0, 0, 0, 0}; // window coordinates (revision 200 and above)
};
