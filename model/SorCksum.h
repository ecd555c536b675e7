// The checksum block "Cksum": the CRC-16 of every byte written before its value; always the
// last block of a trace.
#pragma once

#include "model/SorBlock.h"

class TSorBlockCRC : public TSorBlock {
public:
    TSorBlockCRC();
    using TSorBlock::Assign;
    void Assign(const TSorBlockCRC& other);

    int IsEmpty() override { return 0; }
    // Counted without writing, so that sizing the block leaves its value alone.
    int32_t GetSize() override { return (revision >= 200 ? id.Length() + 1 : 0) + 2; }
    int GetBlockType() override { return btCRC; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    // The value read is kept for display; it is not compared with the data.
    void Read(TSorFile* f) override;
    // Writes the name (revision 200 and above), then CRC := the stream's running CRC, then CRC.
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    uint16_t CRC = 0;
};
