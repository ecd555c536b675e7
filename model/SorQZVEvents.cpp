/*
 * Reads, writes, copies and dumps the QZVEvents block and its sections. Read takes the header,
 * then a 16-bit section count, checks that count against the smallest section size at the block's
 * revision, and reads each section at that revision. Write takes the count from the Events list
 * and renumbers every section as it goes. After Read, Assign and Write, TNE equals the number of
 * sections in Events.
 */
#include "model/SorQZVEvents.h"

#include "model/SorGuard.h"

namespace {
// Bytes of a section in the file without its comment's text: EN, EL, EC, LMT, ML0..ML2 and the
// comment's terminator; dCT and dLT add 4 from revision 201 on.
constexpr uint64_t kSectionBytes = 2 + 2 + 6 + 2 + 3 * 4 + 1;
// Example: a section takes at least 2 + 2 + 6 + 2 + 12 + 1 = 25 bytes before revision 201 and 29
// from it on, when its comment is empty.
constexpr uint64_t kSectionBytes201 = kSectionBytes + 4;
} // namespace

// A fresh section has number 1, no loss, the two-point technique, no markers and a one-space
// comment.
TSorBlockQZVEvents1E::TSorBlockQZVEvents1E()
    : EN(1), EL(0), EC("GU9999"), dCT(0), dLT(0), LMT("2P"), ML{0, 0, 0}, CMT(" ") {}

void TSorBlockQZVEvents1E::Assign(const TSorBlockQZVEvents1E& other) {
    if (this == &other) return;
    revision = other.revision;
    EN = other.EN;
    EL = other.EL;
    EC = other.EC;
    dCT = other.dCT;
    dLT = other.dLT;
    LMT = other.LMT;
    for (int i = 0; i < 3; ++i) ML[i] = other.ML[i];
    CMT = other.CMT;
}

// Example: 0.2567 dB gives 256.7, which is stored as 256.
void TSorBlockQZVEvents1E::SetEL(double x) { EL = MeasuredField<int16_t>(static_cast<long double>(x) * 1000); }

// The file order differs from the declaration order. EC comes before LMT, and dCT and dLT come
// last, after the comment. revision must already hold the block's revision, because it decides
// whether those two words are read.
void TSorBlockQZVEvents1E::Read(TSorFile* f) {
    f->ReadShort(&EN);
    f->ReadShort(&EL);
    f->ReadFixedString(EC, 6);
    f->ReadFixedString(LMT, 2);
    for (int i = 0; i < 3; ++i) f->ReadLong(&ML[i]);
    f->ReadString(CMT);
    if (revision >= 201) {
        f->ReadWord(&dCT);
        f->ReadWord(&dLT);
    }
}

// Mirrors Read field for field, so a section written at some revision reads back at that revision.
void TSorBlockQZVEvents1E::Write(TSorFile* f) {
    f->WriteShort(&EN);
    f->WriteShort(&EL);
    f->WriteFixedString(EC, 6);
    f->WriteFixedString(LMT, 2);
    for (int i = 0; i < 3; ++i) f->WriteLong(&ML[i]);
    f->WriteString(CMT);
    if (revision >= 201) {
        f->WriteWord(&dCT);
        f->WriteWord(&dLT);
    }
}

void TSorBlockQZVEvents1E::Dump(FILE* out) {
    std::fputs(kDumpRecordLine, out);
    std::fprintf(out, "EN  = %hd\n", EN);
    std::fprintf(out, "EL  = %hd\n", EL);
    std::fprintf(out, "EC  = '%s'\n", EC.c_str());
    std::fprintf(out, "LMT = '%s'\n", LMT.c_str());
    for (int i = 0; i < 3; ++i) std::fprintf(out, "ML%d = %ld\n", i, long(ML[i]));
    std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
    // The unsigned values print as signed 16-bit numbers.
    std::fprintf(out, "dCT  = %hd\n", int16_t(dCT));
    std::fprintf(out, "dLT  = %hd\n", int16_t(dLT));
    std::fputs(kDumpRecordLine, out);
}

// Events is created here and deleted in the destructor. The block always owns its list.
TSorBlockQZVEvents::TSorBlockQZVEvents() : Events(new TArraySB_EE) {
    revision = kSorSupportedRevision;
    id = "QZVEvents";
}

TSorBlockQZVEvents::~TSorBlockQZVEvents() { delete Events; }

// TNE is taken from the number of sections copied, not from the source's TNE, so the copy's count
// always matches its list.
void TSorBlockQZVEvents::Assign(const TSorBlockQZVEvents& other) {
    if (this == &other) return;
    revision = other.revision;
    Events->Clear();
    int n = other.Events->GetCount();
    for (int i = 0; i < n; ++i) {
        auto* e = new TSorBlockQZVEvents1E;
        e->Assign(*other.Events->GetItem(i));
        Events->Add(e);
    }
    TNE = int16_t(n);
}

void TSorBlockQZVEvents::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    int16_t count = 0;
    f->ReadShort(&count);
    if (f->status != sfOk) return;
    // When the header, the count or CountFits fails, the block returns before Events is cleared,
    // so the sections read earlier stay.
    if (!CountFits(f, count, revision >= 201 ? kSectionBytes201 : kSectionBytes, btQZVEvents, "TNE")) return;
    Events->Clear();
    for (int i = 0; i < count; ++i) {
        auto* e = new TSorBlockQZVEvents1E;
        e->ReadWithRevision(f, revision);
        if (f->status != sfOk) { // ran into the end of the data: keep the sections read before
            delete e;
            break;
        }
        Events->Add(e);
    }
    // The count comes from the list, so a read that stopped early leaves TNE equal to the sections
    // actually kept.
    TNE = int16_t(Events->GetCount());
}

void TSorBlockQZVEvents::Write(TSorFile* f) {
    // The list is what gets written; the count follows it should a caller have let them part.
    int n = Events->GetCount();
    // TNE is 16-bit: sections beyond 32767 are neither counted nor written.
    if (n > INT16_MAX) n = INT16_MAX;
    TNE = int16_t(n);
    // The block id precedes the count only from revision 200 on.
    if (revision >= 200) f->WriteString(id);
    f->WriteShort(&TNE);
    for (int i = 0; i < n; ++i) {
        TSorBlockQZVEvents1E* e = Events->GetItem(i);
        // Example: sections numbered 3 and 7 in memory are written, and left, as 1 and 2.
        e->EN = int16_t(i + 1);
        e->WriteWithRevision(f, revision);
    }
}

// Prints TNE as stored, then every section in list order.
void TSorBlockQZVEvents::Dump(FILE* out) {
    DumpBanner(out, "QZVEvents");
    std::fprintf(out, "BID  = '%s'\n", id.c_str());
    std::fprintf(out, "TNE  = %hd\n", TNE);
    std::fputs(kDumpRecordLine, out);
    for (int i = 0; i < Events->GetCount(); ++i) {
        std::fprintf(out, "// event #%d \n", i + 1);
        Events->GetItem(i)->Dump(out);
    }
}
