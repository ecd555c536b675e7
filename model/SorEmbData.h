// The maker's block "EmbData": records that each carry a complete nested trace ("SOR"), a copy
// of an RFTS events block ("RFTSEVENTS") or raw bytes (any other description), so that a
// trace can hold another trace or a monitoring result inside the same file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "model/SorBlock.h"
#include "model/SorString.h"
#include "model/TArray.h"

class TSorData;
class TSorBlockRFTSEvents;

// One embedded record. Its payload kind follows Description (compared without regard to case)
// when it is read; a payload set through SetTrace, SetRFTSEvents or SetRawData keeps the kind
// it was set with, so it is always freed, copied, written and dumped as what it is.
class TEmbData1E : public TSorBlock {
public:
    enum TPayloadKind : int32_t { pkNone = 0, pkTrace = 1, pkRFTSEvents = 2, pkRaw = 3 };

    TEmbData1E();
    // The defaults, then Assign from the source.
    TEmbData1E(const TEmbData1E& other);
    TEmbData1E& operator=(const TEmbData1E&) = delete;
    ~TEmbData1E();

    int IsEmpty() override { return Data && DataSize ? 0 : 1; }
    int GetBlockType() override { return btEmbDataRecord; }
    // Reads the three texts and DataSize (a negative one, or one larger than the data left,
    // raises "Bad data exception"); the payload is read only when DataSize is positive, and
    // reading always goes on at the payload's start + DataSize.
    void Read(TSorFile* f) override;
    // DataSize := CalcDataSize, then the texts, DataSize and the payload. DataSize always
    // states the bytes that follow it (0 for a record without payload).
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Frees the payload; DataSize := 0.
    void FreeData();
    // The payload := a full copy of the trace; DataSize := its written size. The caller sets
    // Description to "SOR".
    void SetTrace(const TSorData& trace);
    // The payload := a copy of the block; DataSize := its size + 2. The caller sets
    // Description to "RFTSEVENTS".
    void SetRFTSEvents(const TSorBlockRFTSEvents& events);
    // The payload := a copy of n bytes when n > 0 and bytes are given; else no payload.
    void SetRawData(const void* bytes, int32_t n);
    // Bytes of the payload as written (0 without payload); stored into DataSize and returned.
    int32_t CalcDataSize();
    // Copies the texts and the payload of the source; a null source raises "Null pointer
    // exception".
    using TSorBlock::Assign;
    void Assign(const TEmbData1E* source);

    // The texts of the record.
    void SetComment(TString text) { Comment = std::move(text); }
    void SetDescription(TString text) { Description = std::move(text); }
    // The payload pointer (for a record whose Description is "SOR", the embedded TSorData).
    void* GetData() const { return Data; }

    // The payload as what it is; null when the record holds another kind or none.
    TSorData* GetTrace() const { return kind == pkTrace ? static_cast<TSorData*>(Data) : nullptr; }
    TSorBlockRFTSEvents* GetRFTSEvents() const {
        return kind == pkRFTSEvents ? static_cast<TSorBlockRFTSEvents*>(Data) : nullptr;
    }
    const uint8_t* GetRawData() const { return kind == pkRaw ? static_cast<const uint8_t*>(Data) : nullptr; }
    TPayloadKind GetPayloadKind() const { return kind; }
    // The kind that Description names ("SOR", "RFTSEVENTS", anything else raw).
    TPayloadKind DescribedKind() const;

    TString ID;          // identifier text
    TString Comment;     // comment text
    TString Description; // kind of the payload
    int32_t DataSize;    // bytes of the payload as written
    void* Data;          // owned payload: TSorData, TSorBlockRFTSEvents or DataSize bytes

private:
    // Takes over a payload of the given kind, freeing the one held before.
    void TakePayload(void* payload, TPayloadKind payloadKind, int32_t size);

    TPayloadKind kind = pkNone;
    int32_t rawSize = 0; // bytes of a raw payload
};

using TArray_TEmbData1E = TArray<TEmbData1E>;

class TSorBlockEmbData : public TSorBlock {
public:
    TSorBlockEmbData();
    ~TSorBlockEmbData();

    int IsEmpty() override { return 0; } // written also without records
    int GetBlockType() override { return btEmbData; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    // Clears first, so that a failed header leaves the block empty; keeps the records read
    // before a damaged one.
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Deletes all records; TNED := 0.
    void Clear();
    // Copies the id, the revision and every record of the source; a null source raises "Null
    // pointer exception".
    using TSorBlock::Assign;
    void Assign(const TSorBlockEmbData* source);
    // Appends a record (owned from then on), TNED := the new count; returns the record.
    TEmbData1E* Add(TEmbData1E* record);
    // The number of records (TNED).
    int GetCount() const { return TNED; }
    // Record i; the last one when i is beyond the end; null for a negative i or when there is
    // none.
    TEmbData1E* GetRecord(int i) const { return Records->GetItem(i); }

    uint16_t TNED = 0;          // number of records
    TArray_TEmbData1E* Records; // owned, TNED records
};
