/*
 * Reads, writes and copies embedded data records. Each record holds three texts, a DataSize and
 * one payload, and its Description decides how the payload is read: as a nested trace ("SOR"), as
 * an RFTS events block ("RFTSEVENTS"), or else as raw bytes. Each setter builds its copy first and
 * then hands it to TakePayload, which frees the old payload by its kind and takes ownership of the
 * new one. The block reads a 16-bit record count, checks it against the bytes left, then reads the
 * records in order and keeps only those that read through. Writing recomputes each DataSize so
 * that it matches the bytes that follow it.
 */
#include "model/SorEmbData.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorError.h"
#include "model/SorReadLimit.h"
#include "model/SorRFTSEvents.h"

namespace {

// Bytes of the smallest record: three empty texts and DataSize.
constexpr uint64_t kMinRecordBytes = 3 + 4;

// Logs the bad field with the bytes still unread, then throws kSorBadData; it never returns, so
// callers need no code after it.
[[noreturn]] void BadRecord(const char* what, long long value, TSorFile* f) {
    char detail[160];
    std::snprintf(detail, sizeof detail, "read error: embedded record %s=%lld, %llu bytes left", what, value,
                  static_cast<unsigned long long>(f->Remaining()));
    LogError('D', "EmbData", detail);
    ThrowSorError(kSorBadData);
}

// Holds a 64-bit size to 0 .. INT32_MAX because DataSize is 32 bits: 3,000,000,000 gives
// 2147483647 and -5 gives 0.
int32_t ClampSize(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < 0 ? 0 : int32_t(n); }

// The records a block counts and writes: TNED is 16 bits.
uint16_t RecordCount(const TArray_TEmbData1E* records) { return uint16_t(std::min(records->GetCount(), 65535)); }

} // namespace

// ---- TEmbData1E

TEmbData1E::TEmbData1E() : DataSize(0), Data(nullptr) {}

// Starts with no payload, so the FreeData reached through Assign has nothing to release before the
// copy.
TEmbData1E::TEmbData1E(const TEmbData1E& other) : TSorBlock(), DataSize(0), Data(nullptr) { Assign(&other); }

TEmbData1E::~TEmbData1E() { FreeData(); }

// The match ignores case, so "sor" also gives pkTrace; any other Description, an empty one
// included, gives raw bytes.
TEmbData1E::TPayloadKind TEmbData1E::DescribedKind() const {
    if (Description.CompareIC("SOR") == 0) return pkTrace;
    if (Description.CompareIC("RFTSEVENTS") == 0) return pkRFTSEvents;
    return pkRaw;
}

// The delete must match the type the payload was made as, which only kind records. kind, rawSize
// and DataSize are reset so that a freed record reads as empty.
void TEmbData1E::FreeData() {
    switch (kind) {
    case pkTrace: delete static_cast<TSorData*>(Data); break;
    case pkRFTSEvents: delete static_cast<TSorBlockRFTSEvents*>(Data); break;
    case pkRaw: delete[] static_cast<uint8_t*>(Data); break;
    case pkNone: break;
    }
    Data = nullptr;
    kind = pkNone;
    rawSize = 0;
    DataSize = 0;
}

// A null payload leaves the record empty. rawSize is kept only for raw bytes, because CalcDataSize
// works out the size of a parsed payload from the payload itself.
void TEmbData1E::TakePayload(void* payload, TPayloadKind payloadKind, int32_t size) {
    FreeData();
    if (!payload) return;
    Data = payload;
    kind = payloadKind;
    DataSize = size;
    if (payloadKind == pkRaw) rawSize = size;
}

void TEmbData1E::SetTrace(const TSorData& trace) {
    // The copy is made before the old payload goes: the trace given may live inside it.
    auto copy = std::make_unique<TSorData>();
    copy->Assign(trace);
    int32_t size = ClampSize(copy->GetSize());
    TakePayload(copy.release(), pkTrace, size);
}

void TEmbData1E::SetRFTSEvents(const TSorBlockRFTSEvents& events) {
    auto copy = std::make_unique<TSorBlockRFTSEvents>();
    copy->Assign(&events);
    // The two extra bytes are the revision word that Write puts before the events.
    int32_t size = ClampSize(int64_t(copy->GetSize()) + 2);
    TakePayload(copy.release(), pkRFTSEvents, size);
}

void TEmbData1E::SetRawData(const void* bytes, int32_t n) {
    // A size of zero or below, or null bytes, empties the record instead of storing a zero-length
    // array.
    if (n <= 0 || !bytes) {
        FreeData();
        return;
    }
    auto* copy = new uint8_t[size_t(n)];
    std::memcpy(copy, bytes, size_t(n));
    TakePayload(copy, pkRaw, n);
}

// Called before writing and dumping, so that DataSize follows any change made to the payload since
// it was set.
int32_t TEmbData1E::CalcDataSize() {
    switch (kind) {
    case pkTrace: DataSize = ClampSize(GetTrace()->GetSize()); break;
    case pkRFTSEvents: DataSize = ClampSize(int64_t(GetRFTSEvents()->GetSize()) + 2); break;
    case pkRaw: DataSize = rawSize; break;
    case pkNone: DataSize = 0; break;
    }
    return DataSize;
}

// Each setter copies before it frees, so a source that lies inside this record's own payload is
// still read in full first.
void TEmbData1E::Assign(const TEmbData1E* source) {
    ThrowIfNull(source);
    if (source == this) return;
    ID = source->ID;
    Comment = source->Comment;
    Description = source->Description;
    switch (source->kind) {
    case pkTrace: SetTrace(*source->GetTrace()); break;
    case pkRFTSEvents: SetRFTSEvents(*source->GetRFTSEvents()); break;
    case pkRaw: SetRawData(source->Data, source->rawSize); break;
    case pkNone: FreeData(); break;
    }
}

void TEmbData1E::Read(TSorFile* f) {
    FreeData();
    ThrowIfNull(f);
    f->ReadString(ID);
    f->ReadString(Comment);
    f->ReadString(Description);
    int32_t size = 0;
    f->ReadLong(&size);
    // A short read leaves the record with its texts and no payload; the block does not keep it.
    if (f->status != sfOk) return; // the data ended inside the record
    if (size < 0) BadRecord("DataSize", size, f);
    if (size == 0) return;
    // A DataSize larger than the bytes left is refused before anything is allocated for it.
    if (uint64_t(size) > f->Remaining()) BadRecord("DataSize", size, f);

    const uint64_t payloadEnd = f->GetPosition() + uint64_t(size);
    {
        // The payload's reader runs in a scope bounded at payloadEnd, which closes before the seek
        // below.
        TReadLimitScope limit(f, payloadEnd);
        switch (DescribedKind()) {
        case pkTrace: {
            auto trace = std::make_unique<TSorData>();
            trace->Read(f);
            if (f->status != sfOk) return; // an incomplete nested trace is not kept
            TakePayload(trace.release(), pkTrace, size);
            break;
        }
        case pkRFTSEvents: {
            // An events payload holds at least its 2-byte revision word ahead of the events.
            if (size < 2) BadRecord("DataSize", size, f);
            auto events = std::make_unique<TSorBlockRFTSEvents>();
            uint16_t rev = 0;
            f->ReadWord(&rev);
            events->revision = rev;
            events->Read(f);
            if (f->status != sfOk) return;
            TakePayload(events.release(), pkRFTSEvents, size);
            break;
        }
        default: {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(size)]);
            f->ReadBytes(bytes.get(), uint64_t(size));
            if (f->status != sfOk) return;
            TakePayload(bytes.release(), pkRaw, size);
            break;
        }
        }
    }
    // The next record starts right after the payload, whatever the payload's reader took.
    f->Seek(payloadEnd);
    // For a trace or an events payload the size is recomputed from what was parsed, and it may
    // differ from the DataSize that was read.
    CalcDataSize();
}

void TEmbData1E::Write(TSorFile* f) {
    ThrowIfNull(f);
    if (kind == pkTrace) {
        // The nested trace is written with its own checksum over its own bytes, so that it is a
        // complete trace file of its own; its size is then known exactly.
        TSorFile nested(nullptr, "m");
        GetTrace()->Write(&nested);
        // The nested size is 64 bits; above INT32_MAX the record is written with DataSize 0 and no
        // data.
        bool fits = nested.size <= uint64_t(INT32_MAX);
        if (!fits) LogError('D', "EmbData", "write error: embedded trace too large, written without data");
        DataSize = fits ? int32_t(nested.size) : 0;
        f->WriteString(ID);
        f->WriteString(Comment);
        f->WriteString(Description);
        f->WriteLong(&DataSize);
        if (fits) f->WriteFixedChars(nested.buffer, nested.size);
        return;
    }
    CalcDataSize();
    f->WriteString(ID);
    f->WriteString(Comment);
    f->WriteString(Description);
    f->WriteLong(&DataSize);
    if (kind == pkRFTSEvents) {
        TSorBlockRFTSEvents* events = GetRFTSEvents();
        f->WriteWord(&events->revision);
        events->Write(f);
    } else if (kind == pkRaw) {
        // Raw bytes are written exactly as stored: rawSize of them, the same count as DataSize.
        f->WriteFixedChars(Data, uint64_t(rawSize));
    }
}

void TEmbData1E::Dump(FILE* out) {
    ThrowIfNull(out);
    CalcDataSize();
    std::fputs(kDumpRecordLine, out);
    std::fputs("// TEmbData1E \n", out);
    std::fprintf(out, "ID='%s'\t", ID.c_str());
    std::fprintf(out, "Comment='%s'\t", Comment.c_str());
    std::fprintf(out, "Description='%s'\t", Description.c_str());
    std::fprintf(out, "DataSize=%ld\t", long(DataSize));
    std::fputs("Data={", out);
    switch (kind) {
    case pkTrace: GetTrace()->Dump(out, 0); break;
    case pkRFTSEvents: GetRFTSEvents()->Dump(out); break;
    case pkRaw: {
        const uint8_t* p = GetRawData();
        for (int32_t i = 0; i < rawSize; ++i)
            std::fprintf(out, " %hX ", static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(p[i]))));
        break;
    }
    case pkNone: std::fputs("NULL", out); break;
    }
    std::fputs("}", out);
    std::fputs(kDumpRecordLine, out);
}

// ---- TSorBlockEmbData

TSorBlockEmbData::TSorBlockEmbData() : Records(new TArray_TEmbData1E) {
    revision = kSorSupportedRevision;
    id = "EmbData";
}

TSorBlockEmbData::~TSorBlockEmbData() { delete Records; }

void TSorBlockEmbData::Clear() {
    Records->Clear();
    TNED = 0;
}

TEmbData1E* TSorBlockEmbData::Add(TEmbData1E* record) {
    if (!record) return nullptr;
    Records->Add(record);
    TNED = RecordCount(Records);
    return record;
}

void TSorBlockEmbData::Assign(const TSorBlockEmbData* source) {
    ThrowIfNull(source);
    if (source == this) return;
    // The copies are made before the old records go: the source may live inside one of them.
    auto* copies = new TArray_TEmbData1E;
    // If any copy throws, the copies made so far are deleted and the block keeps its old records.
    try {
        for (int i = 0; i < source->Records->GetCount(); ++i) copies->Add(new TEmbData1E(*source->Records->GetItem(i)));
    } catch (...) {
        delete copies;
        throw;
    }
    id = source->id;
    revision = source->revision;
    delete Records; // the source may go with it
    Records = copies;
    TNED = RecordCount(Records);
}

void TSorBlockEmbData::Read(TSorFile* f) {
    Clear();
    ThrowIfNull(f);
    if (!ReadHeader(f)) return;
    uint16_t count = 0;
    f->ReadWord(&count);
    if (f->status != sfOk) return;
    // Each record takes at least 7 bytes, so TNED=100 needs 700 bytes left. A count that the data
    // cannot hold is refused before SetCount makes its slots.
    if (uint64_t(count) * kMinRecordBytes > f->Remaining()) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "read error: bad count TNED=%u, %llu bytes left", unsigned(count),
                      static_cast<unsigned long long>(f->Remaining()));
        LogError('D', "EmbData", detail);
        f->status = sfReadError;
        return;
    }
    // The slots are filled in order; any that are unfilled after a failed record are cut off by
    // the SetCount below.
    Records->SetCount(count);
    int i = 0;
    try {
        for (; i < count; ++i) {
            auto record = std::make_unique<TEmbData1E>();
            record->Read(f);
            if (f->status != sfOk) break; // an incomplete record is not kept
            Records->SetItem(record.release(), i);
        }
    } catch (...) {
        // On a throw the list is cut to the records already stored, and TNED is set to match,
        // before the error passes on.
        Records->SetCount(i);
        TNED = uint16_t(i);
        throw;
    }
    Records->SetCount(i);
    TNED = uint16_t(i);
}

void TSorBlockEmbData::Write(TSorFile* f) {
    ThrowIfNull(f);
    if (revision >= 200) f->WriteString(id);
    // TNED is recomputed from the list and capped at 65535, so a record beyond that cap is never
    // written.
    TNED = RecordCount(Records);
    f->WriteWord(&TNED);
    for (int i = 0; i < TNED; ++i) Records->GetItem(i)->Write(f);
}

void TSorBlockEmbData::Dump(FILE* out) {
    ThrowIfNull(out);
    std::fputs(kDumpBlockLine, out);
    std::fputs("// TSorBlockEmbData \n", out);
    std::fprintf(out, "BID='%s'\t", id.c_str());
    std::fprintf(out, "TNED=%hu\t", TNED);
    // Dumps every record in the list; TNED does not limit this loop.
    for (int i = 0; i < Records->GetCount(); ++i) Records->GetItem(i)->Dump(out);
    std::fputs(kDumpBlockLine, out);
}
