/*
 * Reads, writes, copies and dumps the Map block and its entries, each holding a block's name,
 * revision and size. The Map owns its entries through Entries; NB counts the Map itself, so NB - 1
 * entries are read, written and sized. Read takes a Map with or without its leading name and stops
 * at a revision above the supported one.
 */
#include "model/SorBlockMap.h"

TSorBlockMapBlockInfo::TSorBlockMapBlockInfo() : Name(" "), BlockRevision(0), BlockSize(0) {}

void TSorBlockMapBlockInfo::Assign(const TSorBlockMapBlockInfo& other) {
    if (this == &other) return;
    Name = other.Name;
    BlockRevision = other.BlockRevision;
    BlockSize = other.BlockSize;
}

void TSorBlockMapBlockInfo::Read(TSorFile* f) {
    f->ReadString(Name);
    f->ReadWord(&BlockRevision);
    f->ReadLong(&BlockSize);
}

void TSorBlockMapBlockInfo::Write(TSorFile* f) {
    f->WriteString(Name);
    f->WriteWord(&BlockRevision);
    f->WriteLong(&BlockSize);
}

void TSorBlockMapBlockInfo::Dump(FILE* out) {
    std::fprintf(out, "ID='%s'\t RevisionNo = %05hu Size = %ld\n", Name.c_str(), BlockRevision, long(BlockSize));
}

TSorBlockMap::TSorBlockMap() : Entries(new TArraySBMBI) {
    revision = 200;
    id = "Map";
}

TSorBlockMap::~TSorBlockMap() { delete Entries; }

void TSorBlockMap::Assign(const TSorBlockMap& other) {
    if (this == &other) return;
    revision = other.revision;
    size = other.size;
    NB = other.NB;
    Entries->Clear();
    for (int i = 0; i < other.Entries->GetCount(); ++i) {
        auto* e = new TSorBlockMapBlockInfo;
        e->Assign(*other.Entries->GetItem(i));
        Entries->Add(e);
    }
}

void TSorBlockMap::AddEntry(const char* name, uint16_t rev, int32_t blockSize) {
    auto* e = new TSorBlockMapBlockInfo;
    e->Name = name;
    e->BlockRevision = rev;
    e->BlockSize = blockSize;
    Entries->Add(e);
}

int32_t TSorBlockMap::GetSize() {
    // 8 bytes for revision, size and NB (2 + 4 + 2), plus each of the first NB - 1 entries, plus
    // the name and its terminator from revision 200 on. Example: revision 200, NB 2, one entry
    // "GenParams" (10 + 2 + 4 = 16) gives 8 + 16 + 4 = 28.
    int64_t n = 8;
    int count = NB - 1;
    for (int i = 0; i < count && i < Entries->GetCount(); ++i) n += Entries->GetItem(i)->GetSize();
    if (revision >= 200) n += id.Length() + 1;
    return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

void TSorBlockMap::Read(TSorFile* f) {
    uint64_t start = f->GetPosition();
    TString name;
    f->ReadString(name);
    if (!(name == "Map")) {
        f->Seek(start); // a 1.x Map has no name
        id = "Map";
    }
    f->ReadWord(&revision);
    if (revision > kSorSupportedRevision) {
        // Nothing more is read, and Entries keeps what it held, since it is cleared only further
        // down.
        f->status = sfReadError;
        return;
    }
    f->ReadLong(&size);
    f->ReadShort(&NB);
    Entries->Clear();
    // A negative NB throws; NB 0 or 1 reads no entries.
    if (NB < 0) ThrowBadCount();
    for (int i = 0; i < NB - 1; ++i) {
        auto* e = new TSorBlockMapBlockInfo;
        e->Read(f);
        if (f->status != 0) {
            // A failed entry is dropped and reading stops, so Entries keeps only the entries read
            // before it.
            delete e;
            break;
        }
        Entries->Add(e);
    }
}

void TSorBlockMap::Write(TSorFile* f) {
    if (revision >= 200) f->WriteString(id);
    f->WriteWord(&revision);
    f->WriteLong(&size);
    f->WriteShort(&NB);
    int count = NB - 1;
    // At most NB - 1 entries are written, fewer if Entries holds fewer, while NB itself is written
    // unchanged.
    for (int i = 0; i < count && i < Entries->GetCount(); ++i) Entries->GetItem(i)->Write(f);
}

void TSorBlockMap::Dump(FILE* out) {
    DumpBanner(out, "Map");
    std::fprintf(out, "RevisionNo = %hu\t Size = %ld\n", revision, long(size));
    std::fprintf(out, "NB = %hd\n", NB);
    for (int i = 0; i < Entries->GetCount(); ++i) Entries->GetItem(i)->Dump(out);
}
