/*
 * Reads, writes, copies and dumps the comparison-result block and its records, each record being
 * four short deviations followed by a flag word. Read and Write walk the same field order, and the
 * revision decides how far they go: up to 200 only the name, from 202 a summary deviation, from
 * 204 a monitor result. Read gathers everything into locals and a fresh record list and only then
 * replaces the members. TNRFTSE is recomputed from the list after every change these methods make,
 * and the Event* notifications keep record i aligned with key event i.
 */
#include "model/SorRFTSEvents.h"

#include <memory>

#include "model/SorError.h"

namespace {

// Sets or clears one bit of a flag word; returns the argument.
int SetBit(uint16_t& flags, uint16_t bit, int on) {
    // A nonzero on ORs the bit in and zero ANDs with its complement. For example, flags 0x0006
    // with bit 4 and on 0 gives 0x0002. The uint16_t casts bring the int-promoted result back to
    // 16 bits.
    flags = on ? uint16_t(flags | bit) : uint16_t(flags & ~bit);
    return on;
}

} // namespace

// ---- TShortDeviation

TShortDeviation::TShortDeviation(int16_t flags, int16_t deviation)
    : TSorBlock(), Flags(uint16_t(flags)), Deviation(uint16_t(deviation)) {}

// The base part is default-constructed, so the new object's revision and id are those of a fresh
// block, not of other.
TShortDeviation::TShortDeviation(const TShortDeviation& other)
    : TSorBlock(), Flags(other.Flags), Deviation(other.Deviation) {}

// The base part is left untouched, and copying two words onto themselves is harmless, so no
// self-check is needed.
TShortDeviation& TShortDeviation::operator=(const TShortDeviation& other) {
    Flags = other.Flags;
    Deviation = other.Deviation;
    return *this;
}

// The bit values 2 and 4 are bits 1 and 2 in the header's numbering.
int TShortDeviation::SetEvaluated(int on) { return SetBit(Flags, 2, on); }
int TShortDeviation::SetExceeded(int on) { return SetBit(Flags, 4, on); }

// On the wire this is four bytes, the flag word and then the deviation, which is kRecordSize;
// Write keeps the same order.
void TShortDeviation::Read(TSorFile* f) {
    ThrowIfNull(f);
    f->ReadWord(&Flags);
    f->ReadWord(&Deviation);
}

void TShortDeviation::Write(TSorFile* f) {
    ThrowIfNull(f);
    f->WriteWord(&Flags);
    f->WriteWord(&Deviation);
}

void TShortDeviation::Dump(FILE* out) {
    std::fprintf(out, "%s// TShortDeviation \n", kDumpRecordLine);
    std::fprintf(out, "Flags=%hu\t", Flags);
    std::fprintf(out, "Deviation=%hu\t", Deviation);
    std::fprintf(out, "%s", kDumpRecordLine);
}

// ---- TSorBlockRFTSEvents1E

TSorBlockRFTSEvents1E::TSorBlockRFTSEvents1E(const TSorBlockRFTSEvents1E& other) : TSorBlock(), Flags(other.Flags) {
    // Each deviation goes through TShortDeviation's assignment, so only its Flags and Deviation
    // values are copied.
    for (int i = 0; i < 4; ++i) Deviations[i] = other.Deviations[i];
}

int TSorBlockRFTSEvents1E::SetChecked(int on) { return SetBit(Flags, 1, on); }
int TSorBlockRFTSEvents1E::SetBase(int on) { return SetBit(Flags, 2, on); }
int TSorBlockRFTSEvents1E::SetFail(int on) { return SetBit(Flags, 4, on); }
int TSorBlockRFTSEvents1E::SetEndMoved(int on) { return SetBit(Flags, 8, on); }

// The layout is the four deviations in index order and then the flag word, 4 × 4 + 2 = 18 bytes.
// This is the kRecordSize that the block's Read checks its count against.
void TSorBlockRFTSEvents1E::Read(TSorFile* f) {
    ThrowIfNull(f);
    for (TShortDeviation& d : Deviations) d.Read(f);
    f->ReadWord(&Flags);
}

void TSorBlockRFTSEvents1E::Write(TSorFile* f) {
    ThrowIfNull(f);
    for (TShortDeviation& d : Deviations) d.Write(f);
    f->WriteWord(&Flags);
}

void TSorBlockRFTSEvents1E::Dump(FILE* out) {
    std::fprintf(out, "%s// TSorBlockRFTSEvents1E \n", kDumpRecordLine);
    for (TShortDeviation& d : Deviations) d.Dump(out);
    // Only the Base and Fail bits are decoded here; the raw value still shows the Checked and
    // EndMoved bits.
    std::fprintf(out, "Flags=%hu(Base=%s;Fail=%s)\t", Flags, IsBase() ? "true" : "false", IsFail() ? "true" : "false");
    std::fprintf(out, "%s", kDumpRecordLine);
}

// ---- TSorBlockRFTSEvents

TSorBlockRFTSEvents::TSorBlockRFTSEvents() : Events(new TArray_TSorBlockRFTSEvents1E) {
    // A new block starts at the supported revision, so Write emits the full body until revision is
    // lowered.
    revision = kSorSupportedRevision;
    id = "RFTSEvents";
}

TSorBlockRFTSEvents::~TSorBlockRFTSEvents() { delete Events; }

// Delegating first allocates Events before the assignment clears and refills it. The id is set
// here because the assignment leaves it alone.
TSorBlockRFTSEvents::TSorBlockRFTSEvents(const TSorBlockRFTSEvents& other) : TSorBlockRFTSEvents() {
    id = other.id;
    *this = other;
}

TSorBlockRFTSEvents& TSorBlockRFTSEvents::operator=(const TSorBlockRFTSEvents& other) {
    // Without this guard, Events->Clear() would empty the very list that the loop then copies
    // from.
    if (this == &other) return *this;
    revision = other.revision;
    BaseSorName = other.BaseSorName;
    LevelName = other.LevelName;
    MonitorVersion = other.MonitorVersion;
    Flags = other.Flags;
    // Every record is copied into a new object, so the two blocks never share one. TNRFTSE comes
    // from the rebuilt list, not from other.TNRFTSE.
    Events->Clear();
    for (int i = 0; i < other.Events->GetCount(); ++i)
        Events->Add(new TSorBlockRFTSEvents1E(*other.Events->GetItem(i)));
    TNRFTSE = uint16_t(Events->GetCount());
    SummaryDeviation = other.SummaryDeviation;
    MonitorResult = other.MonitorResult;
    return *this;
}

void TSorBlockRFTSEvents::Assign(const TSorBlockRFTSEvents* source) {
    ThrowIfNull(source);
    *this = *source;
}

void TSorBlockRFTSEvents::Read(TSorFile* f) {
    ThrowIfNull(f);
    if (!ReadHeader(f)) return;
    const uint16_t r = revision;
    if (r <= 200) return; // the block holds only its name

    // Read aside and taken over at the end, so damaged data leaves the block as it was.
    TString baseName, levelName, version;
    f->ReadString(baseName);
    f->ReadString(levelName);
    f->ReadString(version);
    // Each local starts from the current member, so a field that this revision does not carry
    // keeps its old value.
    int16_t flags = Flags;
    f->ReadShort(&flags);
    uint16_t count = 0;
    f->ReadWord(&count);
    // The records must fit in what is left before anything is allocated.
    if (uint64_t(count) * TSorBlockRFTSEvents1E::kRecordSize > f->Remaining()) ThrowSorError(kSorBadData);
    auto records = std::make_unique<TArray_TSorBlockRFTSEvents1E>();
    for (int i = 0; i < count; ++i) {
        auto* e = new TSorBlockRFTSEvents1E; // a fresh record for every event
        // The record joins the list before its Read, so a throw there unwinds with the record
        // already held by the list inside records.
        records->Add(e);
        e->Read(f);
    }
    TShortDeviation summary(SummaryDeviation);
    if (r > 201) summary.Read(f);
    int32_t result = MonitorResult;
    if (r > 203) f->ReadLong(&result);

    // No file access remains past this point, so all members change together and the old list is
    // deleted only now.
    BaseSorName = baseName;
    LevelName = levelName;
    MonitorVersion = version;
    Flags = flags;
    delete Events;
    Events = records.release();
    TNRFTSE = uint16_t(Events->GetCount());
    SummaryDeviation = summary;
    MonitorResult = result;
}

void TSorBlockRFTSEvents::Write(TSorFile* f) {
    ThrowIfNull(f);
    const uint16_t r = revision;
    // Revision 200 writes just the id; below 200 nothing at all is written.
    if (r >= 200) f->WriteString(id);
    // The body holds what a reader of this revision reads back, no more.
    if (r <= 200) return;
    f->WriteString(BaseSorName);
    f->WriteString(LevelName);
    f->WriteString(MonitorVersion);
    f->WriteShort(&Flags);
    // The count comes from the list rather than TNRFTSE, so the written count always matches the
    // records that follow it.
    uint16_t count = uint16_t(Events->GetCount());
    f->WriteWord(&count);
    for (int i = 0; i < count; ++i) Events->GetItem(i)->Write(f);
    if (r > 201) SummaryDeviation.Write(f);
    // This is the same condition as Read's r > 203.
    if (r >= 204) f->WriteLong(&MonitorResult);
}

void TSorBlockRFTSEvents::Dump(FILE* out) {
    std::fprintf(out, "%s// TSorBlockRFTSEvents \n", kDumpBlockLine);
    std::fprintf(out, "BID='%s'\n", id.c_str());
    std::fprintf(out, "BaseSorName=%s\t", BaseSorName.c_str());
    std::fprintf(out, "LevelName=%s\t", LevelName.c_str());
    std::fprintf(out, "MonitorVersion=%s\t", MonitorVersion.c_str());
    std::fprintf(out, "Flags=%x\t", static_cast<unsigned>(int(Flags)));
    std::fprintf(out, "TNRFTSE=%hu\t", TNRFTSE);
    for (int i = 0; i < Events->GetCount(); ++i) Events->GetItem(i)->Dump(out);
    SummaryDeviation.Dump(out);
    std::fprintf(out, "MonitorResult=%ld\t", long(MonitorResult));
    std::fprintf(out, "%s", kDumpBlockLine);
}

void TSorBlockRFTSEvents::ClearEvents() {
    Events->Clear();
    TNRFTSE = 0;
}

TSorBlockRFTSEvents1E* TSorBlockRFTSEvents::InsertEvent(TSorBlockRFTSEvents1E* record, int16_t index) {
    // The index is viewed as unsigned, so -1 becomes 65535, is clamped to the count, and the
    // record is appended. The return value is whatever is now at that position.
    int at = uint16_t(index);
    if (at > Events->GetCount()) at = Events->GetCount();
    Events->Insert(record, at);
    TNRFTSE = uint16_t(Events->GetCount());
    return Events->GetItem(at);
}

void TSorBlockRFTSEvents::DeleteEvent(int16_t index) {
    // The same unsigned view applies, so -1 reaches Delete as 65535. TNRFTSE follows the count
    // whatever Delete did.
    Events->Delete(uint16_t(index));
    TNRFTSE = uint16_t(Events->GetCount());
}

int TSorBlockRFTSEvents::SetAlarm(int on) {
    // Flags is signed, so it is handled as uint16_t for SetBit and cast back; the bit value 4 is
    // bit 2.
    uint16_t flags = uint16_t(Flags);
    SetBit(flags, 4, on);
    Flags = int16_t(flags);
    return on;
}

void TSorBlockRFTSEvents::EventInserted(int index) {
    // A block without a level name holds no records to keep aligned.
    if (IsEmpty()) return;
    // Unlike InsertEvent, the index stays signed: -1 clamps to 0 and inserts at the front, while 7
    // with five records inserts at 5.
    int at = index < 0 ? 0 : index > Events->GetCount() ? Events->GetCount() : index;
    Events->Insert(new TSorBlockRFTSEvents1E, at);
    TNRFTSE = uint16_t(Events->GetCount());
}

void TSorBlockRFTSEvents::EventDeleted(int index) {
    if (IsEmpty()) return;
    Events->Delete(index);
    TNRFTSE = uint16_t(Events->GetCount());
}

void TSorBlockRFTSEvents::EventsCleared() {
    if (IsEmpty()) return;
    ClearEvents();
}
