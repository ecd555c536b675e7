/*
 * Reads, copies, writes and dumps the checksum block; on write the value is taken from the
 * stream's running CRC only after the name is written, so it never covers its own two bytes.
 */
#include "model/SorCksum.h"

TSorBlockCRC::TSorBlockCRC() {
    revision = kSorSupportedRevision;
    id = "Cksum";
}

void TSorBlockCRC::Assign(const TSorBlockCRC& other) {
    if (this == &other) return;
    revision = other.revision;
    CRC = other.CRC;
}

void TSorBlockCRC::Read(TSorFile* f) {
    // A failed header check leaves CRC at its earlier value.
    if (!ReadHeader(f)) return;
    f->ReadWord(&CRC);
}

void TSorBlockCRC::Write(TSorFile* f) {
    if (!f) return;
    if (revision >= 200) f->WriteString(id);
    CRC = f->crc;
    f->WriteWord(&CRC);
}

void TSorBlockCRC::Dump(FILE* out) {
    DumpBanner(out, "CRC");
    std::fprintf(out, "BID = '%s'\n", id.c_str());
    std::fprintf(out, "CRC = %hu = 0x%hX\n", CRC, CRC);
}
