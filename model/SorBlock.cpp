/*
 * Gives TSorBlock's defaults, which the block classes override: an empty block of type btBase,
 * supported revision 0, that reads, writes and dumps nothing. The size of a block is measured by
 * writing it, and ReadHeader checks the revision before stepping over a block's leading name.
 */
#include "model/SorBlock.h"

#include "model/LogFile.h"

const char* BlockTypeName(int type) {
    switch (type) {
    case btMap: return "Map";
    case btGeneralParameters: return "GenParams";
    case btFixedParameters: return "FxdParams";
    case btSupplierParameters: return "SupParams";
    case btKeyEvents: return "KeyEvents";
    case btLinkParameters: return "LnkParams";
    case btDataPoints: return "DataPts";
    case btSpecial: return "Special Proprietary";
    case btCRC: return "Cksum";
    case btQZVEvents: return "QZVEvents";
    case btQZVParameters: return "QZVParams";
    case btRFTSParameters: return "RFTSParams";
    default: return "?";
    }
}

void ThrowBadCount() { throw 0; }

int TSorBlock::IsEmpty() { return 1; }

int32_t TSorBlock::GetSize() {
    // The block is written into a TSorFile made with no file in mode "vw"; the position it ends at
    // is the size, held to INT32_MAX.
    TSorFile counter(nullptr, "vw");
    Write(&counter);
    uint64_t n = counter.GetPosition();
    return n > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(n);
}

int TSorBlock::GetBlockType() { return btBase; }
uint16_t TSorBlock::GetSupportedRevision() { return 0; }
void TSorBlock::Assign(const TSorBlock*) {}

void TSorBlock::ReadWithRevision(TSorFile* f, uint16_t rev) {
    revision = rev;
    Read(f);
}

void TSorBlock::WriteWithRevision(TSorFile* f, uint16_t rev) {
    revision = rev;
    Write(f);
}

int TSorBlock::ReadHeader(TSorFile* f) {
    if (!f) return 0;
    uint16_t supported = GetSupportedRevision();
    // Revisions are compared by hundreds: with 209 supported, 250 is read and 300 is logged and
    // skipped.
    if (supported / 100 < revision / 100) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "read error: RevNo=%hu > %hu", revision, supported);
        LogError('D', BlockTypeName(GetBlockType()), detail);
        return 0;
    }
    uint64_t start = f->GetPosition();
    TString name;
    f->ReadString(name);
    // The name is optional: when the string read is not the id, the position goes back so that
    // Read starts at the block's first field.
    if (!(name == id)) f->Seek(start);
    return 1;
}

void TSorBlock::Read(TSorFile*) {}
void TSorBlock::Write(TSorFile*) {}
void TSorBlock::Dump(FILE*) {}

void TSorBlock::DumpBanner(FILE* out, const char* title, char fill) {
    const char* line = fill == '-' ? kDumpRecordLine : kDumpBlockLine;
    std::fprintf(out, "%s// %s \n%s", line, title, line);
}
