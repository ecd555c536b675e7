/*
 * Reads, writes, copies and dumps the monitoring threshold records: a threshold of three 16-bit
 * values, a set of an enabled word and four thresholds, a level holding its own set plus one set
 * per key event, and a named universal parameter. Each Read takes the fields in the order its
 * Write puts them, and nested records go through their own Read and Write. The level's revision,
 * set by its owner before Read or Write, decides whether ExtraThreshold follows the per-event
 * sets.
 */
#include "model/RFTSThresholds.h"

#include <memory>

#include "model/SorError.h"

// ---- TShortThreshold

TShortThreshold::TShortThreshold(const TShortThreshold& other)
    : TSorBlock(), Absolute(other.Absolute), AbsoluteThreshold(other.AbsoluteThreshold),
      RelativeThreshold(other.RelativeThreshold) {}

TShortThreshold& TShortThreshold::operator=(const TShortThreshold& other) {
    Absolute = other.Absolute;
    AbsoluteThreshold = other.AbsoluteThreshold;
    RelativeThreshold = other.RelativeThreshold;
    return *this;
}

// File order is Absolute, AbsoluteThreshold, RelativeThreshold: the six bytes that kRecordSize
// counts.
void TShortThreshold::Read(TSorFile* f) {
    ThrowIfNull(f);
    f->ReadShort(&Absolute);
    f->ReadShort(&AbsoluteThreshold);
    f->ReadShort(&RelativeThreshold);
}

void TShortThreshold::Write(TSorFile* f) {
    ThrowIfNull(f);
    f->WriteShort(&Absolute);
    f->WriteShort(&AbsoluteThreshold);
    f->WriteShort(&RelativeThreshold);
}

void TShortThreshold::Dump(FILE* out) {
    std::fprintf(out, "%s// TShortThreshold \n", kDumpRecordLine);
    // The signed fields are printed as unsigned, so a stored -1 shows as 65535.
    std::fprintf(out, "Absolute=%hu\t", static_cast<unsigned short>(Absolute));
    std::fprintf(out, "AbsoluteThreshold=%hu\t", static_cast<unsigned short>(AbsoluteThreshold));
    std::fprintf(out, "RelativeThreshold=%hu\t", static_cast<unsigned short>(RelativeThreshold));
    std::fprintf(out, "%s", kDumpRecordLine);
}

// ---- TThresholdsRFTSSet

TThresholdsRFTSSet::TThresholdsRFTSSet(const TThresholdsRFTSSet& other) : TSorBlock(), Enabled(other.Enabled) {
    for (int i = 0; i < 4; ++i) Thresholds[i] = other.Thresholds[i];
}

TThresholdsRFTSSet& TThresholdsRFTSSet::operator=(const TThresholdsRFTSSet& other) {
    Enabled = other.Enabled;
    for (int i = 0; i < 4; ++i) Thresholds[i] = other.Thresholds[i];
    return *this;
}

void TThresholdsRFTSSet::Read(TSorFile* f) {
    ThrowIfNull(f);
    // Enabled then the four thresholds: 2 + 4 x 6 = 26 bytes, as kRecordSize gives.
    f->ReadWord(&Enabled);
    for (TShortThreshold& t : Thresholds) t.Read(f);
}

void TThresholdsRFTSSet::Write(TSorFile* f) {
    ThrowIfNull(f);
    f->WriteWord(&Enabled);
    for (TShortThreshold& t : Thresholds) t.Write(f);
}

void TThresholdsRFTSSet::Dump(FILE* out) {
    std::fprintf(out, "%s// TThresholdsRFTSSet \n", kDumpRecordLine);
    std::fprintf(out, "Enabled=%hu\t", Enabled);
    for (TShortThreshold& t : Thresholds) t.Dump(out);
    std::fprintf(out, "%s", kDumpRecordLine);
}

// ---- TRFTSLevel

TRFTSLevel::TRFTSLevel() : EventSets(new TArray_TThresholdsRFTSSet) {}

TRFTSLevel::~TRFTSLevel() { delete EventSets; }

TRFTSLevel::TRFTSLevel(const TRFTSLevel& other)
    : TSorBlock(), Enabled(other.Enabled), LevelName(other.LevelName), OwnSet(other.OwnSet),
      EventSets(new TArray_TThresholdsRFTSSet), ExtraThreshold(other.ExtraThreshold) {
    for (int i = 0; i < other.EventSets->GetCount(); ++i)
        EventSets->Add(new TThresholdsRFTSSet(*other.EventSets->GetItem(i)));
    // TNTS is counted from the copied array rather than taken from other, so it matches the sets
    // this level holds.
    TNTS = uint16_t(EventSets->GetCount());
}

void TRFTSLevel::Read(TSorFile* f) {
    ThrowIfNull(f);
    // Every field is read into locals and stored only after the whole record is in, so when
    // anything throws part-way the level keeps its old contents and the unique_ptr drops the sets
    // gathered so far.
    uint16_t enabled = 0;
    TString name;
    TThresholdsRFTSSet own;
    uint16_t count = 0;
    f->ReadWord(&enabled);
    f->ReadString(name);
    own.Read(f);
    f->ReadWord(&count);
    // The per-event sets must fit in what is left before anything is allocated.
    uint64_t need = uint64_t(count) * TThresholdsRFTSSet::kRecordSize;
    // Example: 3 sets at revision 203 need 3 x 26 + 6 = 84 bytes; if fewer remain the read throws
    // kSorBadData before any set is made. "> 202" here is the same test as ">= 203" in Write.
    if (revision > 202) need += TShortThreshold::kRecordSize;
    if (need > f->Remaining()) ThrowSorError(kSorBadData);
    auto sets = std::make_unique<TArray_TThresholdsRFTSSet>();
    for (int i = 0; i < count; ++i) {
        auto* s = new TThresholdsRFTSSet; // a fresh record for every set
        // Added before its Read so that it is already held by sets if that Read throws.
        sets->Add(s);
        s->Read(f);
    }
    TShortThreshold extra;
    if (revision > 202) extra.Read(f);

    Enabled = enabled;
    LevelName = name;
    OwnSet = own;
    // The old array and its sets are freed only now, once the new ones are complete.
    delete EventSets;
    EventSets = sets.release();
    TNTS = uint16_t(EventSets->GetCount());
    // Below revision 203 ExtraThreshold keeps whatever it held before.
    if (revision > 202) ExtraThreshold = extra;
}

void TRFTSLevel::Write(TSorFile* f) {
    ThrowIfNull(f);
    f->WriteWord(&Enabled);
    f->WriteString(LevelName);
    OwnSet.Write(f);
    // The loop runs to the same 16-bit count that is written, so the count in the file matches the
    // sets that follow it.
    uint16_t count = uint16_t(EventSets->GetCount());
    f->WriteWord(&count);
    for (int i = 0; i < count; ++i) EventSets->GetItem(i)->Write(f);
    if (revision >= 203) ExtraThreshold.Write(f);
}

void TRFTSLevel::Dump(FILE* out) {
    std::fprintf(out, "%s// TRFTSLevel \n", kDumpRecordLine);
    std::fprintf(out, "Enabled=%hu\t", Enabled);
    std::fprintf(out, "LevelName='%s'\n", LevelName.c_str());
    OwnSet.Dump(out);
    std::fprintf(out, "TNTS=%hu\t", TNTS);
    for (int i = 0; i < EventSets->GetCount(); ++i) EventSets->GetItem(i)->Dump(out);
    // ExtraThreshold is dumped at every revision, though below 203 it is not in the file.
    ExtraThreshold.Dump(out);
    std::fprintf(out, "%s", kDumpRecordLine);
}

TThresholdsRFTSSet* TRFTSLevel::InsertThresholdSet(TThresholdsRFTSSet* set, int index) {
    // The index is held to 0..count: -2 gives 0, and 8 with three sets gives 3, an append.
    int at = index < 0 ? 0 : index > EventSets->GetCount() ? EventSets->GetCount() : index;
    EventSets->Insert(set, at);
    TNTS = uint16_t(EventSets->GetCount());
    return EventSets->GetItem(at);
}

void TRFTSLevel::DeleteThresholdSet(int index) {
    EventSets->Delete(index);
    // TNTS is recounted after every change to the array.
    TNTS = uint16_t(EventSets->GetCount());
}

void TRFTSLevel::ClearThresholdSets() {
    EventSets->Clear();
    TNTS = 0;
}

// ---- TRFTSUniversalParameter

void TRFTSUniversalParameter::Read(TSorFile* f) {
    ThrowIfNull(f);
    // A name string, a 32-bit Value and a 16-bit Scale, 1 + 4 + 2 bytes with an empty name.
    f->ReadString(Name);
    f->ReadLong(&Value);
    f->ReadWord(&Scale);
}

void TRFTSUniversalParameter::Write(TSorFile* f) {
    ThrowIfNull(f);
    f->WriteString(Name);
    f->WriteLong(&Value);
    f->WriteWord(&Scale);
}

void TRFTSUniversalParameter::Dump(FILE* out) {
    std::fprintf(out, "%s// TRFTSUniversalParameter \n", kDumpRecordLine);
    std::fprintf(out, "Name=%s\t", Name.c_str());
    // Value goes through long so that it matches %ld whatever type int32_t is.
    std::fprintf(out, "Value=%ld\t", long(Value));
    std::fprintf(out, "Scale=%hu\t", Scale);
    std::fprintf(out, "%s", kDumpRecordLine);
}
