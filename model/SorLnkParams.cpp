/*
 * Reads, writes, copies and prints the link parameters block: a count TNL followed by that many
 * landmark records. It also keeps each landmark's event reference REN in step with edits to the
 * key event list. Read builds the new list and an array of landmark numbers on the side and swaps
 * them in only after the loop, so a count that fails the size check leaves the old contents. Write
 * takes the count from the list rather than from TNL. The event hooks receive a 0-based event
 * index and compare it with the 1-based REN.
 */
#include "model/SorLnkParams.h"

#include <memory>

#include "model/SorGuard.h"

// A new landmark has number 1 and refers to event 1.
TSorBlockLinkParamLandmark::TSorBlockLinkParamLandmark()
    : LMN(1), LMC("?"), LML(0), REN(1), Longitude(0), Latitude(0), FCI(0), SMI(0), SML(0), USML("FT"), MFDL(0),
      CMT(" ") {}

void TSorBlockLinkParamLandmark::Assign(const TSorBlockLinkParamLandmark& other) {
    if (this == &other) return;
    LMN = other.LMN;
    LMC = other.LMC;
    LML = other.LML;
    REN = other.REN;
    Longitude = other.Longitude;
    Latitude = other.Latitude;
    FCI = other.FCI;
    SMI = other.SMI;
    SML = other.SML;
    USML = other.USML;
    MFDL = other.MFDL;
    CMT = other.CMT;
}

// There is no null check and no revision test here: the landmark layout is the same at every
// revision, and the caller supplies the file.
void TSorBlockLinkParamLandmark::Read(TSorFile* f) {
    f->ReadShort(&LMN);
    f->ReadFixedString(LMC, 2);
    f->ReadLong(&LML);
    f->ReadShort(&REN);
    f->ReadLong(&Longitude);
    f->ReadLong(&Latitude);
    f->ReadShort(&FCI);
    f->ReadLong(&SMI);
    f->ReadLong(&SML);
    f->ReadFixedString(USML, 2);
    f->ReadShort(&MFDL);
    f->ReadString(CMT);
}

void TSorBlockLinkParamLandmark::Write(TSorFile* f) {
    f->WriteShort(&LMN);
    f->WriteFixedString(LMC, 2);
    f->WriteLong(&LML);
    f->WriteShort(&REN);
    f->WriteLong(&Longitude);
    f->WriteLong(&Latitude);
    f->WriteShort(&FCI);
    f->WriteLong(&SMI);
    f->WriteLong(&SML);
    f->WriteFixedString(USML, 2);
    f->WriteShort(&MFDL);
    f->WriteString(CMT);
}

void TSorBlockLinkParamLandmark::Dump(FILE* out) {
    std::fputs(kDumpRecordLine, out);
    std::fprintf(out, "LMN  = %hd\n", LMN);
    std::fprintf(out, "LMC  = '%s'\n", LMC.c_str());
    std::fprintf(out, "LML  = %ld\n", long(LML));
    std::fprintf(out, "REN  = %hd\n", REN);
    std::fprintf(out, "Longitude = %ld\t Latitude = %ld\n", long(Longitude), long(Latitude));
    std::fprintf(out, "FCI  = %hd\n", FCI);
    std::fprintf(out, "SMI  = %ld\n", long(SMI));
    std::fprintf(out, "SML  = %ld\n", long(SML));
    std::fprintf(out, "USML = '%s'\n", USML.c_str());
    std::fprintf(out, "MFDL = %hd\n", MFDL);
    std::fprintf(out, "CMT  = '%s'\n", CMT.c_str());
}

TSorBlockLinkParameters::TSorBlockLinkParameters() : Landmarks(new TArraySBLPL) {
    revision = kSorSupportedRevision;
    id = "LnkParams";
}

TSorBlockLinkParameters::~TSorBlockLinkParameters() {
    delete Landmarks;
    delete[] LandmarkNumbers;
}

// LandmarkNumbers and LandmarkNumbersCount are not copied, so they keep whatever this block's last
// Read left.
void TSorBlockLinkParameters::Assign(const TSorBlockLinkParameters& other) {
    if (this == &other) return;
    revision = other.revision;
    TNL = other.TNL;
    Landmarks->Clear();
    for (int i = 0; i < other.Landmarks->GetCount(); ++i) {
        auto* l = new TSorBlockLinkParamLandmark;
        l->Assign(*other.Landmarks->GetItem(i));
        Landmarks->Add(l);
    }
}

void TSorBlockLinkParameters::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    int16_t count = 0;
    f->ReadShort(&count);
    // A failed read of the count stops before the size check, so the block is left unchanged.
    if (f->status != sfOk) return;
    // The count must fit in what is left of the block before anything is allocated; a count
    // that cannot fails the block, which keeps what it held.
    if (!CountFits(f, count, TSorBlockLinkParamLandmark::kMinRecordSize, btLinkParameters, "TNL")) return;
    auto list = std::make_unique<TArraySBLPL>();
    // The array is null for a count of 0. For example, a count of 3 allocates three entries,
    // filled in file order with each landmark's LMN.
    int16_t* numbers = count > 0 ? new int16_t[size_t(count)] : nullptr;
    for (int i = 0; i < count; ++i) {
        auto* l = new TSorBlockLinkParamLandmark; // a fresh record for every landmark
        l->Read(f);
        list->Add(l);
        numbers[i] = l->LMN;
    }
    // The new list and numbers replace the old ones only at this point; until here the old ones
    // stay owned by the block.
    delete Landmarks;
    Landmarks = list.release();
    delete[] LandmarkNumbers;
    LandmarkNumbers = numbers;
    LandmarkNumbersCount = count;
    TNL = count;
}

void TSorBlockLinkParameters::Write(TSorFile* f) {
    if (!f) return;
    if (revision >= 200) f->WriteString(id);
    // TNL equals the list's count; the list is what the records come from.
    int16_t count = int16_t(Landmarks->GetCount());
    f->WriteShort(&count);
    for (int i = 0; i < count; ++i) Landmarks->GetItem(i)->Write(f);
}

void TSorBlockLinkParameters::Dump(FILE* out) {
    DumpBanner(out, "LinkParameters");
    std::fprintf(out, "BID = '%s'\n", id.c_str());
    std::fprintf(out, "TNL = %hd\n", TNL);
    for (int i = 0; i < Landmarks->GetCount(); ++i) {
        std::fputs(kDumpRecordLine, out);
        // Landmark headings are 0-based, unlike the 1-based event headings in KeyEvents.
        std::fprintf(out, "// Landmark #%d\n", i);
        Landmarks->GetItem(i)->Dump(out);
    }
}

// Returns at once when IsEmpty reports an empty block. For example, inserting at index 2 raises
// every REN of 3 or more by one, so REN 3 becomes 4 and REN 2 stays.
void TSorBlockLinkParameters::EventInserted(int index) {
    if (IsEmpty()) return;
    for (int i = 0; i < Landmarks->GetCount(); ++i) {
        TSorBlockLinkParamLandmark* l = Landmarks->GetItem(i);
        if (l->REN >= index + 1) l->REN = int16_t(l->REN + 1);
    }
}

// For example, deleting index 2 (event 3) turns REN 3 into 0, meaning no event, and REN 5 into 4.
// REN 1 and 2 stay as they are.
void TSorBlockLinkParameters::EventDeleted(int index) {
    if (IsEmpty()) return;
    for (int i = 0; i < Landmarks->GetCount(); ++i) {
        TSorBlockLinkParamLandmark* l = Landmarks->GetItem(i);
        if (l->REN == index + 1)
            l->REN = 0;
        else if (l->REN > index + 1)
            l->REN = int16_t(l->REN - 1);
    }
}

// Every positive REN is reset to 0; zero and negative values are left unchanged.
void TSorBlockLinkParameters::EventsCleared() {
    if (IsEmpty()) return;
    for (int i = 0; i < Landmarks->GetCount(); ++i) {
        TSorBlockLinkParamLandmark* l = Landmarks->GetItem(i);
        if (l->REN > 0) l->REN = 0;
    }
}
