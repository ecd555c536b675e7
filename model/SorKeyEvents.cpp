/*
 * Reads, writes, copies and prints the key events block and its event records. Read takes the
 * header and the event count, has each record read itself under the block's revision, and then
 * reads the closing end-to-end loss and return-loss fields; Write emits the same layout. TNKE is
 * the count stored in the file, and the list holds the records. Assign, Dump and Renumber touch
 * only the records within both TNKE and the list, while Write pads up to TNKE. Inserting or
 * deleting an event in the list is followed by EventInserted or EventDeleted, which renumber EN
 * from 1.
 */
#include "model/SorKeyEvents.h"

#include <algorithm>

#include "model/SorGuard.h"

namespace {

// Smallest event record in the file: EN, EPT, ACI, EL, ER, EC, LMT, the comment's NUL, and the
// five markers from revision 200 on.
uint64_t MinEventBytes(uint16_t rev) { return 2 + 4 + 2 + 2 + 4 + 6 + 2 + 1 + (rev >= 200 ? 20 : 0); }

} // namespace

// EC and LMT start filled to their fixed six and two bytes. The record's revision is the supported
// one until the owning block overwrites it.
TSorBlockKeyEvents1E::TSorBlockKeyEvents1E() : EC("0F9999"), LMT("2P"), CMT(" ") { revision = kSorSupportedRevision; }

void TSorBlockKeyEvents1E::Assign(const TSorBlockKeyEvents1E& other) {
    if (this == &other) return;
    revision = other.revision;
    ACI = other.ACI;
    EL = other.EL;
    ER = other.ER;
    EN = other.EN;
    EPT = other.EPT;
    EC = other.EC;
    LMT = other.LMT;
    std::copy(std::begin(other.ML), std::end(other.ML), std::begin(ML));
    CMT = other.CMT;
}

// The file order differs from the declaration order: EN and EPT come first, and ML sits between
// LMT and the comment only from revision 200.
void TSorBlockKeyEvents1E::Read(TSorFile* f) {
    if (!f) return;
    f->ReadShort(&EN);
    f->ReadLong(&EPT);
    f->ReadShort(&ACI);
    f->ReadShort(&EL);
    f->ReadLong(&ER);
    f->ReadFixedString(EC, 6);
    f->ReadFixedString(LMT, 2);
    if (revision >= 200)
        for (auto& m : ML) f->ReadLong(&m);
    f->ReadString(CMT);
}

void TSorBlockKeyEvents1E::Write(TSorFile* f) {
    if (!f) return;
    f->WriteShort(&EN);
    f->WriteLong(&EPT);
    f->WriteShort(&ACI);
    f->WriteShort(&EL);
    f->WriteLong(&ER);
    f->WriteFixedString(EC, 6);
    f->WriteFixedString(LMT, 2);
    if (revision >= 200)
        for (const auto& m : ML) f->WriteLong(&m);
    f->WriteString(CMT);
}

void TSorBlockKeyEvents1E::Dump(FILE* out) {
    std::fputs(kDumpRecordLine, out);
    std::fprintf(out, "EN  = %hd\n", EN);
    std::fprintf(out, "EPT = %ld\n", long(EPT));
    std::fprintf(out, "ACI = %hd\n", ACI);
    std::fprintf(out, "EL  = %hd\n", EL);
    std::fprintf(out, "ER  = %ld\n", long(ER));
    std::fprintf(out, "EC  = '%s'\n", EC.c_str());
    std::fprintf(out, "LMT = '%s'\n", LMT.c_str());
    std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
    // The markers are printed after the comment, for every revision.
    for (int i = 0; i < 5; ++i) std::fprintf(out, "ML%d = %ld\n", i, long(ML[i]));
    std::fputs(kDumpRecordLine, out);
}

// For example, SetEL(0.25) stores 250. SetACI(40.0) gives 40000, which exceeds int16_t, so it
// stores 0.
void TSorBlockKeyEvents1E::SetACI(double v) { ACI = MeasuredField<int16_t>(v * 1000); }
void TSorBlockKeyEvents1E::SetEL(double v) { EL = MeasuredField<int16_t>(v * 1000); }
void TSorBlockKeyEvents1E::SetER(double v) { ER = MeasuredField<int32_t>(v * 1000); }

// An EC shorter than two characters never counts as an end event.
int TSorBlockKeyEvents1E::IsEndEvent() const {
    if (EC.Length() < 2) return 0;
    char c = EC.c_str()[1];
    return c == 'E' || c == 'D' || c == 'O' ? 1 : 0;
}

TSorBlockKeyEvents::TSorBlockKeyEvents() : Events(new TArraySBKEE) {
    revision = kSorSupportedRevision;
    id = "KeyEvents";
}

TSorBlockKeyEvents::~TSorBlockKeyEvents() { delete Events; }

void TSorBlockKeyEvents::Assign(const TSorBlockKeyEvents& other) {
    if (this == &other) return;
    revision = other.revision;
    Events->Clear();
    // A negative TNKE copies no records. TNKE itself is still copied unchanged below, so it can
    // then differ from the list's count.
    int n = std::min<int>(std::max<int>(other.TNKE, 0), other.Events->GetCount());
    for (int i = 0; i < n; ++i) {
        auto* e = new TSorBlockKeyEvents1E;
        e->Assign(*other.Events->GetItem(i));
        Events->Add(e);
    }
    TNKE = other.TNKE;
    EEL = other.EEL;
    ELMP1 = other.ELMP1;
    ELMP2 = other.ELMP2;
    ORL = other.ORL;
    RLMP1 = other.RLMP1;
    RLMP2 = other.RLMP2;
}

void TSorBlockKeyEvents::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    int16_t n = 0;
    f->ReadShort(&n);
    // A negative count, or more events than the block can hold: the block stays as it was.
    if (!CountFits(f, n, MinEventBytes(revision), GetBlockType(), "TNKE")) ThrowBadCount();
    Events->Clear();
    TNKE = n;
    for (int i = 0; i < n; ++i) {
        auto* e = new TSorBlockKeyEvents1E;
        // Each record takes the block's revision before reading, so its ML markers are read only
        // for revision 200 and above.
        e->revision = revision;
        e->Read(f);
        Events->Add(e);
    }
    // The closing fields follow the last record. ORL is unsigned and is read as a word.
    f->ReadLong(&EEL);
    f->ReadLong(&ELMP1);
    f->ReadLong(&ELMP2);
    f->ReadWord(&ORL);
    f->ReadLong(&RLMP1);
    f->ReadLong(&RLMP2);
}

void TSorBlockKeyEvents::Write(TSorFile* f) {
    if (!f) return;
    if (revision >= 200) f->WriteString(id);
    // A negative TNKE writes a count of 0 and no records.
    int16_t n = std::max<int16_t>(TNKE, 0);
    f->WriteShort(&n);
    for (int i = 0; i < n; ++i) {
        // A list shorter than TNKE is padded with default events so that the layout holds.
        TSorBlockKeyEvents1E* e = GetEvent(i);
        // The pad is built fresh on each pass, so every missing event goes out with the
        // constructor defaults (EN 1, EC "0F9999").
        TSorBlockKeyEvents1E pad;
        if (!e) e = &pad;
        e->revision = revision;
        e->Write(f);
    }
    f->WriteLong(&EEL);
    f->WriteLong(&ELMP1);
    f->WriteLong(&ELMP2);
    f->WriteWord(&ORL);
    f->WriteLong(&RLMP1);
    f->WriteLong(&RLMP2);
}

void TSorBlockKeyEvents::Dump(FILE* out) {
    DumpBanner(out, "KeyEvents");
    std::fprintf(out, "BID   = '%s'\n", id.c_str());
    std::fprintf(out, "TNKE  = %hd\n", TNKE);
    std::fputs(kDumpRecordLine, out);
    // Event headings are 1-based, and k stops at the shorter of TNKE and the list.
    for (int k = 1; k <= TNKE && k <= Events->GetCount(); ++k) {
        std::fprintf(out, "// event #%d \n", k);
        Events->GetItem(k - 1)->Dump(out);
    }
    std::fprintf(out, "EEL   = %ld\n", long(EEL));
    std::fprintf(out, "ELMP1 = %ld\n", long(ELMP1));
    std::fprintf(out, "ELMP2 = %ld\n", long(ELMP2));
    std::fprintf(out, "ORL   = %hu\n", ORL);
    std::fprintf(out, "RLMP1 = %ld\n", long(RLMP1));
    std::fprintf(out, "RLMP2 = %ld\n", long(RLMP2));
}

void TSorBlockKeyEvents::Renumber() {
    // With TNKE 0, or an empty list, no EN changes.
    int n = std::min<int>(TNKE, Events->GetCount());
    for (int i = 0; i < n; ++i) Events->GetItem(i)->EN = int16_t(i + 1);
}

void TSorBlockKeyEvents::EventInserted(int) { Renumber(); }
void TSorBlockKeyEvents::EventDeleted(int) { Renumber(); }

void TSorBlockKeyEvents::SetEEL(double v) { EEL = MeasuredField<int32_t>(v * 1000); }
// ORL is unsigned, so a negative value does not fit and stores 0. For example, 45.5 dB stores
// 45500, while 70 dB gives 70000, which is above 65535 and stores 0.
void TSorBlockKeyEvents::SetORL(double v) { ORL = MeasuredField<uint16_t>(v * 1000); }
