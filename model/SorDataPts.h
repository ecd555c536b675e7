// The data points block "DataPts": the sampled trace as 16-bit values in scale-factor sets.
#pragma once

#include <vector>

#include "model/SorBlock.h"
#include "model/TArray.h"
#include "model/UninitAllocator.h"

// One scale-factor set: TPS consecutive points of the trace with their scale factor (a record
// of the block: no name, no header).
class TSorBlockDataPoints1SF : public TSorBlock {
public:
    // The largest set a file may hold.
    static constexpr int32_t kMaxPoints = 1000000;

    TSorBlockDataPoints1SF();
    ~TSorBlockDataPoints1SF() override;
    using TSorBlock::Assign;
    void Assign(const TSorBlockDataPoints1SF& other);

    int IsEmpty() override { return TPS == 0; }
    int GetBlockType() override { return btDataPointsSF; }
    // Raises the integer 0 when TPS is negative, above kMaxPoints or more than the data holds.
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // TPS := n (0 for a negative n); DSF keeps its first values, new ones are 0. A set of more
    // than kMaxPoints points is not read back: longer runs go into several sets.
    void SetTPS(int32_t n);
    // Level in dB of raw value j of the set: -raw / SF (0 when SF is 0).
    double Level(int32_t j) const { return LevelOf(DSF[size_t(j)], SF); }
    // Level in dB of a raw value under scale factor sf.
    static double LevelOf(uint16_t raw, int16_t sf) { return sf == 0 ? 0.0 : -double(raw) / sf; }

    // The raw values: a read fills them straight from the file, so growing them without a value
    // leaves the new ones unset (TUninitAllocator); resize(n, 0) gives zeros.
    using TRawValues = std::vector<uint16_t, TUninitAllocator<uint16_t>>;

    // Changed by SetTPS, Read and Assign only (the block finds its points through it).
    int32_t TPS = 0;   // number of points in this set
    int16_t SF = 1000; // scale factor
    TRawValues DSF;    // the raw values, TPS of them
};

using TArraySBDP1SF = TArray<TSorBlockDataPoints1SF>;

class TSorBlockDataPoints : public TSorBlock {
public:
    // Level of a point outside the data.
    static constexpr double kNoLevel = -65.5;

    TSorBlockDataPoints();
    ~TSorBlockDataPoints();
    using TSorBlock::Assign;
    void Assign(const TSorBlockDataPoints& other);

    int IsEmpty() override { return TNDP == 0; }
    int32_t GetSize() override;
    int GetBlockType() override { return btDataPoints; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    // Raises the integer 0 when a count (TNDP, a set's TPS, a TSF the data cannot hold) is
    // impossible for the data. A negative TSF reads no set: TSF and TNDP stay as read.
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Level (dB) of point i: -65.5 outside [0, TNDP), 0 where the sets end before point i.
    double GetValue(int32_t i) const;
    // Stores -level x SF into the raw value of point i (truncated, held to 0 .. 65535, NaN
    // stores 0); nothing outside [0, TNDP) or beyond the sets.
    void SetValue(int32_t i, double level);
    // Lowest and highest level over points [from, to) with their indexes; point from is always
    // taken, the first of equal extremes stays.
    void GetMinMax(double& min, double& max, int32_t from, int32_t to, int32_t& minIndex, int32_t& maxIndex) const;
    // The lowest level of all TNDP points.
    double GetMinValue() const;
    // Whether every point from from to to (either order, both included) holds a level: it lies
    // inside [0, TNDP) and its raw value is not kNoLevelWord.
    bool HoldsLevels(int32_t from, int32_t to) const;
    // The raw value of a point that holds no level (the 16-bit ceiling; some makers put it on a
    // point before the data start).
    static constexpr uint16_t kNoLevelWord = 65535;

    // Appends a set of tps zero points with scale factor sf; TSF and TNDP grow with it.
    TSorBlockDataPoints1SF* AddSet(int32_t tps, int16_t sf = 1000);

    int32_t TNDP = 0;    // total number of data points
    int16_t TSF = 0;     // number of scale-factor sets
    TArraySBDP1SF* Sets; // owned, never null

private:
    // The set holding point i and the index of the point in it; null beyond the sets. The common
    // case, one set holding every point, is answered here without a search (the analysis reads
    // every point through it).
    const TSorBlockDataPoints1SF* Locate(int32_t i, int32_t& j) const {
        if (Sets->GetCount() != 1) return LocateInSets(i, j);
        const TSorBlockDataPoints1SF* s = Sets->GetItem(0);
        if (i < 0 || i >= s->TPS) return nullptr;
        j = i;
        return s;
    }
    // Locate over several sets: a bisection of where each set ends.
    const TSorBlockDataPoints1SF* LocateInSets(int32_t i, int32_t& j) const;

    // Where each set ends (points before it plus its own), rebuilt when any set's size or the
    // set list changed, so that finding the set of a point is a bisection however many sets a
    // file holds.
    mutable std::vector<int64_t> setEnds;
    mutable uint64_t setEndsVersion = 0;
};
