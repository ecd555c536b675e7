// The maker's block "RFTSParams": how a trace is compared with its base trace. A block-wide
// threshold set, monitoring levels (each with one threshold set per key event), the active
// level and named universal parameters. The levels follow the key events through the
// notifications.
#pragma once

#include "model/RFTSThresholds.h"
#include "model/SorBlock.h"
#include "model/TArray.h"

using TArray_TRFTSLevel = TArray<TRFTSLevel>;
using TArray_TRFTSUniversalParameter = TArray<TRFTSUniversalParameter>;

class TSorBlockRFTSParameters : public TSorBlock {
public:
    TSorBlockRFTSParameters();
    ~TSorBlockRFTSParameters();
    // Everything, the id and the revision included, with deep copies of the lists.
    TSorBlockRFTSParameters(const TSorBlockRFTSParameters& other);
    // Everything but the id, with deep copies of the lists.
    TSorBlockRFTSParameters& operator=(const TSorBlockRFTSParameters& other);
    // As the assignment; a null source raises "Null pointer exception".
    using TSorBlock::Assign;
    void Assign(const TSorBlockRFTSParameters* source);

    int IsEmpty() override { return TNL == 0; }
    int GetBlockType() override { return btRFTSParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    void ClearLevels();
    // Level i (the last one for an index beyond the end; null when there is none).
    TRFTSLevel* GetLevel(int index) const { return Levels->GetItem(index); }
    // The level at ActiveLevel; null when it is negative or not below the level count.
    TRFTSLevel* GetActiveLevel() const;
    // Index of the first level named exactly name; -1 when none.
    int FindLevel(const TString& name) const;
    // Raises "Index out of bounds" for an index outside the levels.
    void SetActiveLevel(int index);

    TRFTSUniversalParameter* GetUniversalParameter(int index) const { return UniversalParameters->GetItem(index); }
    // The first parameter whose Name equals the trimmed name exactly; null / -1 when none.
    TRFTSUniversalParameter* FindUniversalParameter(const TString& name) const;
    int IndexOfUniversalParameter(const TString& name) const;

    // Called right after the trace's key event list changed (index 0-based); each returns the
    // number of levels. Inserted: every level gets a copy of its own set at index.
    int EventInserted(int index);
    // Deleted: every level deletes its set at index.
    int EventDeleted(int index);
    // All removed: every level deletes all its per-event sets.
    int EventsCleared();

    TThresholdsRFTSSet BlockSet;
    int16_t ActiveLevel = -1; // -1: no active level
    uint16_t TNL = 0;         // number of levels
    TArray_TRFTSLevel* Levels;
    int16_t ExtraWord = 0; // kept and written back as read
    uint16_t TNUP = 0;     // number of universal parameters
    TArray_TRFTSUniversalParameter* UniversalParameters;
};
