// One SOR trace in memory: one object of each block kind, the kept blocks of other names, the
// trace's level range and vertical shift, and the live values of a measurement that fills it.
// The program and every library compile this class, and the libraries change a host's trace in
// place: its members are the shared vocabulary of all of them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/SorBlockMap.h"
#include "model/SorCksum.h"
#include "model/SorDataPts.h"
#include "model/SorEmbData.h"
#include "model/SorFile.h"
#include "model/SorFxdParams.h"
#include "model/SorGenParams.h"
#include "model/SorKeyEvents.h"
#include "model/SorLnkParams.h"
#include "model/SorQZVEvents.h"
#include "model/SorQZVParams.h"
#include "model/SorRFTSEvents.h"
#include "model/SorRFTSParams.h"
#include "model/SorSpecial.h"
#include "model/SorSupParams.h"
#include "model/TArray.h"

// The live acquisition values that the measurement library fills on every step of a run; the
// program copies the record whole from the device's trace into the window's trace.
struct TMeasProgress {
    // 0: no measurement fills the trace (the accessors read the blocks); 1: an averaged
    // measurement is running; 2: a fast, repeated measurement is running.
    uint32_t Mode = 0;
    // Distance between points of the running measurement, in the unit of
    // TSorBlockFixedParameters::GetSampleDistance (km).
    double SampleSpacing = 0.0;
    int32_t Averages = 0;      // averages of the running measurement
    int32_t AveragingTime = 0; // averaging time, tenths of a second
    int32_t PointCount = 0;    // points of the running measurement
    // The range of the running measurement (round-trip times in ns, the parameter set's L1 and
    // L2), written and read back by the measurement library; never interpreted by the program.
    double RangeStart = 0.0;
    double RangeEnd = 0.0;
};

static_assert(sizeof(TMeasProgress) == 48, "the measurement record keeps its size");

using TArraySBSpecial = TArray<TSorBlockSpecial>;

class TSorData {
public:
    // Nested traces (embedded-data records) below the top-level trace that a read accepts.
    static constexpr int kMaxNesting = 4;

    TSorData();  // Init
    ~TSorData(); // Clear
    TSorData(const TSorData&) = delete;
    TSorData& operator=(const TSorData&) = delete;

    // Creates every block with its defaults, no raw copy, no kept blocks; MinLevel -1,
    // Shift 0, both write flags 1, Revision 200, Progress cleared (mode 0).
    void Init();
    // Deletes every block, the raw copy and every kept block. Only Init or the end of the
    // object may follow.
    void Clear();

    // Deep copy of another trace (blocks, raw copy, kept blocks, MinLevel, Shift, Progress);
    // both write flags are 1 afterwards. Nothing on self-assignment. The copy is made before
    // the old content goes, so a trace may take a copy of a trace nested inside itself.
    void Assign(const TSorData& other);
    // A deep copy of the trace as its file holds it: of a trace shown smoothed, the measured
    // points (the raw copy) become the copy's points, and the copy keeps no raw copy.
    void AssignStored(const TSorData& other);
    // A measurement step's results: QZVParams, DataPts and FxdParams of the other trace.
    void AssignMeasurement(const TSorData& other);
    // The descriptive fields: GenParams CID, FID, FT, OL, TL, CCD, CDF, OP, CMT, FxdParams TT
    // and, with a nonzero flag, SupParams OMSN.
    void AssignInfo(const TSorData& other, int withModuleSerial);

    // Reads a whole trace from the stream's position through its Map. The caller tests the
    // stream status afterwards: nonzero means the trace is incomplete. Every block must lie
    // after the Map and inside the data (inside the enclosing record for a nested trace); each
    // is read with the stream's read limit at its end. Damaged data may also raise the integer
    // 0 (an impossible count) or a TSorError, which pass to the caller. What the trace lacks or
    // holds in doubt is told to the notes collector (TSorReadNotes): blocks skipped, refused,
    // missing, listed a second time (the copy listed first is read), not beginning with their
    // names, of the wrong size or with contradicting counts, and bytes after the last block.
    // Points of a negative number of sets are none: the trace has no points then. A file laid out
    // as this program writes it may leave out the points of a trace without points, and may hold
    // a 1.x file's maker blocks without their names, as earlier builds wrote them: neither is
    // noted there.
    void Read(TSorFile* f);
    // Writes the whole trace with a new Map, the checksum block last. Returns 0 when every byte
    // reached the stream, else a nonzero stream status (7 for a write error); the caller closes
    // the stream and tests TSorFile::Close as well.
    int Write(TSorFile* f);
    // Text dump of every block; with a nonzero headerOnly the data points, the kept blocks and
    // the checksum are left out.
    void Dump(FILE* out, int headerOnly);
    // Bytes Write would write. Like every write it rebuilds the Map and the checksum value.
    int64_t GetSize();
    // MinLevel := the lowest data point level, or the QZVParams minimum level when its MAX is
    // set; Shift := 0.
    void ResetLevels();

    // Levels (dB) of the data points; -65.5 outside the data.
    double GetLevel(int32_t i) const;
    double GetLinearLevel(int32_t i) const;
    double GetNormalizedLevel(int32_t i) const;
    // Level at a trace time, linearly interpolated between the two neighbouring points when
    // interpolate is nonzero.
    double GetLevelAtTime(double t, short interpolate) const;
    // Level at a distance of the trace's axis.
    double GetLevelAtDistance(double km, short interpolate) const;

    // Axes: time in units of 100 ps one way, km. The user offset UO of GenParams is the launch
    // lead: event times, markers and distances count from its end, so trace time = file time -
    // UO, and the lead lies at negative times.
    // The amount added to a time of the fixed parameters' time base to give a trace time (-UO).
    double TraceTimeOffset() const;
    double TimeToDistance(double t) const;
    double DistanceToTime(double km) const;
    double TimeToPoint(double t) const;
    double PointToTime(int32_t i) const;
    double DistanceToPoint(double km) const;
    double PointToDistance(int32_t i) const;
    double GetStartTime() const;
    double GetEndTime() const;
    double GetStartDistance() const;
    double GetEndDistance() const;
    // The highest level between the trace times t1 and t2 (points [from, to)); its time is
    // stored into tMax (when given). The first of equal maxima wins.
    double FindMaxLevel(int32_t t1, int32_t t2, int32_t* tMax) const;
    // Pulse width (ns) of the segment that holds the trace time t; in the first segment the
    // vendor's ATP0 x 0.2 ns when it is set and the width is at most 12000 ns.
    double GetPulseWidthAtTime(double t) const;
    // Effective number of bits of the averaged trace (0 when the averages are not known).
    double GetENOB() const;
    // Whether the points that GetLevelAtTime(t, interpolate) reads (those with a weight) hold a
    // level (TSorBlockDataPoints::HoldsLevels); a value computed from one that does not means
    // nothing.
    bool HoldsLevelAtTime(double t, short interpolate) const;
    // Whether every point that a line fitted between the times ta and tb reads holds a level.
    bool HoldsLevelsBetween(double ta, double tb) const;

    double GetMinLevel() const { return MinLevel; }
    void SetMinLevel(double level) { MinLevel = level; }
    double GetShift() const { return Shift; }
    void SetShift(double dB) { Shift = dB; }
    // The live values while Progress.Mode is nonzero, else the blocks' values.
    int32_t GetAveragingTime() const; // tenths of a second
    int32_t GetAveragesCount() const;
    double GetSampleSpacing() const; // km
    int32_t GetPointCount() const;

    double MinLevel;          // bottom of the level range, dB
    double Shift;             // vertical shift, dB
    int32_t WriteSpecials;    // write the kept blocks of other names
    int32_t WriteExtraBlocks; // write the vendor, RFTS and embedded-data blocks
    int16_t Revision;         // the Map's revision when read; decides the layout written
    TSorBlockMap* Map;        // the Map of the last read or write
    TSorBlockGeneralParameters* GenParams;
    TSorBlockSupplierParameters* SupParams;
    TSorBlockFixedParameters* FxdParams;
    TSorBlockKeyEvents* KeyEvents;
    TSorBlockLinkParameters* LnkParams;
    TSorBlockDataPoints* DataPts;
    TSorBlockCRC* Cksum;
    // The points before smoothing, or null; when present it is written in place of DataPts.
    TSorBlockDataPoints* RawDataPts;
    TSorBlockRFTSParameters* RFTSParams;
    TSorBlockRFTSEvents* RFTSEvents;
    TSorBlockEmbData* EmbData;
    TSorBlockQZVEvents* QZVEvents;
    TSorBlockQZVParameters* QZVParams;
    TArraySBSpecial* Specials; // the kept blocks, in Map order
    int32_t SpecialsCount;     // number of kept blocks
    TMeasProgress Progress;

private:
    void Swap(TSorData& other) noexcept;
    // Reads the blocks that the Map read at mapStart lists, up to end, and notes what the file
    // lacks or holds in doubt; false when reading stopped on a failed block.
    bool ReadBlocks(TSorFile* f, uint64_t mapStart, uint64_t end);
    // The block read under a name of the Map, or null for a name of another maker's block.
    TSorBlock* KnownBlock(const TString& name);
};
