// The maker's block "RFTSEvents": the outcome of comparing a trace with its base trace. One
// result record per key event (four deviations and flags), a summary deviation and the overall
// result. The records follow the key events through the notifications.
#pragma once

#include "model/SorBlock.h"
#include "model/TArray.h"

class TShortDeviation : public TSorBlock {
public:
    TShortDeviation() = default;
    TShortDeviation(int16_t flags, int16_t deviation);
    // Value copies: Flags and Deviation; revision and id of the target stay.
    TShortDeviation(const TShortDeviation& other);
    TShortDeviation& operator=(const TShortDeviation& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btShortDeviation; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Flags: bit 0 an absolute value of the trace (else a difference from the base), bit 1
    // evaluated, bit 2 threshold exceeded. Setters set the bit for nonzero, clear it for zero
    // and return their argument.
    int SetEvaluated(int on);
    bool IsExceeded() const { return (Flags & 4) != 0; }
    int SetExceeded(int on);
    // The raw 16 bits: an absolute reflectance or attenuation reads as unsigned, every other
    // deviation as signed.
    uint16_t GetDeviation() const { return Deviation; }

    static constexpr uint64_t kRecordSize = 4;

    uint16_t Flags = 0;
    uint16_t Deviation = 0;
};

class TSorBlockRFTSEvents1E : public TSorBlock {
public:
    TSorBlockRFTSEvents1E() = default;
    // The four deviations and Flags.
    TSorBlockRFTSEvents1E(const TSorBlockRFTSEvents1E& other);
    TSorBlockRFTSEvents1E& operator=(const TSorBlockRFTSEvents1E&) = delete;

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btRFTSEvent; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Flags: bit 0 compared, bit 1 base event, bit 2 failed, bit 3 fibre end moved here.
    bool IsBase() const { return (Flags & 2) != 0; }
    bool IsFail() const { return (Flags & 4) != 0; }
    int SetChecked(int on);
    int SetBase(int on);
    int SetFail(int on);
    int SetEndMoved(int on);

    // Deviations 0 to 2: loss, reflectance, attenuation (3 is not used by the comparison).
    TShortDeviation* GetLossDeviation() { return &Deviations[0]; }
    TShortDeviation* GetReflectanceDeviation() { return &Deviations[1]; }
    TShortDeviation* GetAttenuationDeviation() { return &Deviations[2]; }
    void SetLossDeviation(const TShortDeviation& d) { Deviations[0] = d; }
    void SetReflectanceDeviation(const TShortDeviation& d) { Deviations[1] = d; }
    void SetAttenuationDeviation(const TShortDeviation& d) { Deviations[2] = d; }

    static constexpr uint64_t kRecordSize = 4 * TShortDeviation::kRecordSize + 2; // 18

    TShortDeviation Deviations[4];
    uint16_t Flags = 0;
};

using TArray_TSorBlockRFTSEvents1E = TArray<TSorBlockRFTSEvents1E>;

class TSorBlockRFTSEvents : public TSorBlock {
public:
    TSorBlockRFTSEvents();
    ~TSorBlockRFTSEvents();
    // Everything, the id and the revision included, with deep copies of the records.
    TSorBlockRFTSEvents(const TSorBlockRFTSEvents& other);
    // Everything but the id, with deep copies of the records.
    TSorBlockRFTSEvents& operator=(const TSorBlockRFTSEvents& other);
    // As the assignment; a null source raises "Null pointer exception".
    using TSorBlock::Assign;
    void Assign(const TSorBlockRFTSEvents* source);

    // Empty while no level name is set.
    int IsEmpty() override { return LevelName.Length() == 0; }
    int GetBlockType() override { return btRFTSEvents; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    void ClearEvents();
    // Takes ownership of record and places it at index taken as unsigned (at the end when it
    // is beyond the count); returns the record now at that index.
    TSorBlockRFTSEvents1E* InsertEvent(TSorBlockRFTSEvents1E* record, int16_t index);
    // Deletes the record at index taken as unsigned (the last one beyond the end); nothing
    // when there is none.
    void DeleteEvent(int16_t index);

    uint16_t GetTNRFTSE() const { return TNRFTSE; }
    // Record i (the last one for an index beyond the end; null when there is none).
    TSorBlockRFTSEvents1E* GetEvent(int index) const { return Events->GetItem(index); }
    // Flags bit 2: some event failed or the fibre end changed.
    int SetAlarm(int on);
    int32_t GetMonitorResult() const { return MonitorResult; }
    void SetMonitorResult(int32_t result) { MonitorResult = result; }

    // Called right after the trace's key event list changed (index 0-based); nothing while
    // the block is empty. Inserted: a default record at index.
    void EventInserted(int index);
    // Deleted: the record at index is deleted.
    void EventDeleted(int index);
    // All removed: every record is deleted.
    void EventsCleared();

    TString BaseSorName;
    TString LevelName;
    TString MonitorVersion;
    int16_t Flags = 0;
    uint16_t TNRFTSE = 0;                 // number of result records
    TArray_TSorBlockRFTSEvents1E* Events; // entry i belongs to key event i
    TShortDeviation SummaryDeviation;
    int32_t MonitorResult = 0;
};
