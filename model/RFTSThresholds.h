// The records of the monitoring set-up of a trace: a threshold, a set of four thresholds, a
// monitoring level with one threshold set per key event, and a named universal parameter. The
// RFTS parameters block is built from them.
#pragma once

#include "model/SorBlock.h"
#include "model/TArray.h"

class TShortThreshold : public TSorBlock {
public:
    TShortThreshold() = default;
    // Value copies: the three values; revision and id of the target stay.
    TShortThreshold(const TShortThreshold& other);
    TShortThreshold& operator=(const TShortThreshold& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btShortThreshold; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Nonzero Absolute: the threshold applies to the absolute value, else to the difference.
    bool IsAbsolute() const { return Absolute != 0; }
    int16_t GetThreshold() const { return IsAbsolute() ? AbsoluteThreshold : RelativeThreshold; }

    static constexpr uint64_t kRecordSize = 6;

    int16_t Absolute = 0;
    int16_t AbsoluteThreshold = 0;
    int16_t RelativeThreshold = 0;
};

class TThresholdsRFTSSet : public TSorBlock {
public:
    TThresholdsRFTSSet() = default;
    // Value copies: Enabled and the four thresholds; revision and id of the target stay.
    TThresholdsRFTSSet(const TThresholdsRFTSSet& other);
    TThresholdsRFTSSet& operator=(const TThresholdsRFTSSet& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btThresholdsRFTSSet; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    bool IsEnabled() const { return Enabled != 0; }
    TShortThreshold* GetLossThreshold() { return &Thresholds[0]; }
    TShortThreshold* GetReflectanceThreshold() { return &Thresholds[1]; }
    TShortThreshold* GetAttenuationThreshold() { return &Thresholds[2]; }

    static constexpr uint64_t kRecordSize = 2 + 4 * TShortThreshold::kRecordSize; // 26

    uint16_t Enabled = 1;
    TShortThreshold Thresholds[4];
};

using TArray_TThresholdsRFTSSet = TArray<TThresholdsRFTSSet>;

// One monitoring level. Its revision (set by the owner) selects the file layout: from 203 on
// the record ends with ExtraThreshold.
class TRFTSLevel : public TSorBlock {
public:
    TRFTSLevel();
    ~TRFTSLevel();
    // Enabled, LevelName, OwnSet, a deep copy of every per-event set and ExtraThreshold.
    TRFTSLevel(const TRFTSLevel& other);
    TRFTSLevel& operator=(const TRFTSLevel&) = delete;

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btRFTSLevel; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    TThresholdsRFTSSet* GetOwnSet() { return &OwnSet; }
    uint16_t GetTNTS() const { return TNTS; }
    TString GetLevelName() const { return LevelName; }
    // The set of key event i (the last set for an index beyond the end; null when none).
    TThresholdsRFTSSet* GetThresholdSet(int index) const { return EventSets->GetItem(index); }

    // Takes ownership of set and places it at index (at the end for an index beyond the
    // count); returns the set now at that index.
    TThresholdsRFTSSet* InsertThresholdSet(TThresholdsRFTSSet* set, int index);
    // Deletes the set at index (the last one for an index beyond the end); nothing when empty.
    void DeleteThresholdSet(int index);
    void ClearThresholdSets();

    // Bytes of the smallest level record at a revision (empty name, no per-event sets).
    static uint64_t MinRecordSize(uint16_t rev) {
        return 2 + 1 + TThresholdsRFTSSet::kRecordSize + 2 + (rev >= 203 ? TShortThreshold::kRecordSize : 0);
    }

    uint16_t Enabled = 0;
    TString LevelName;
    TThresholdsRFTSSet OwnSet;
    uint16_t TNTS = 0;                    // number of per-event sets
    TArray_TThresholdsRFTSSet* EventSets; // entry i: the thresholds of key event i
    TShortThreshold ExtraThreshold;       // in the file from revision 203 on
};

// A named numeric parameter of the monitoring comparison; its value is Value / Scale.
class TRFTSUniversalParameter {
public:
    TRFTSUniversalParameter() = default;
    TRFTSUniversalParameter(const TRFTSUniversalParameter& other) = default;
    TRFTSUniversalParameter& operator=(const TRFTSUniversalParameter& other) = default;
    virtual ~TRFTSUniversalParameter() = default;

    virtual int IsEmpty() { return 0; }
    void Read(TSorFile* f);
    void Write(TSorFile* f);
    void Dump(FILE* out);

    // Value / Scale (a Scale of 0 gives an infinite value, or NaN for a Value of 0).
    double GetValue() const { return double(Value) / double(Scale); }

    // Bytes of the smallest record (an empty name).
    static constexpr uint64_t kMinRecordSize = 1 + 4 + 2;

    TString Name = "?";
    uint16_t Scale = 1;
    int32_t Value = 0;
};
