// A block of a kind the system does not know, kept as the raw bytes of the file (its name
// string included) so that it is written back unchanged.
#pragma once

#include <vector>

#include "model/SorBlock.h"

class TSorBlockSpecial : public TSorBlock {
public:
    TSorBlockSpecial();
    // A block of n bytes as a Map entry lists it. The bytes are allocated by Read, once n has
    // been checked against the data that remains, or set with SetBytes.
    explicit TSorBlockSpecial(int32_t n);
    using TSorBlock::Assign;
    void Assign(const TSorBlockSpecial& other);

    int IsEmpty() override { return Length == 0; }
    int32_t GetSize() override { return Length > 0 ? Length : 0; }
    int GetBlockType() override { return btSpecial; }
    uint16_t GetSupportedRevision() override { return 65099; }
    // Reads Length raw bytes (no header step). A length the data cannot hold is refused: the
    // block becomes empty, the stream status 3 and the log says why.
    void Read(TSorFile* f) override;
    // Writes the Length bytes unchanged.
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Whether the block, written into a trace file of the given revision, is given its name in
    // front of its bytes: in a file of revision 2.00 on, every block of revision 2.00 on begins
    // with its name, so a block read where it need not have one (NameOptional) and that lacks it
    // gets it there. Back in a 1.x file it is written as that file held it. The bytes of any
    // other block from a 2.x file are never changed: one that lacks its name there is damaged,
    // and stays so.
    bool AddsName(uint16_t fileRevision) const;
    // The bytes the block takes in a trace file of that revision (its Map entry's size).
    int32_t GetSizeIn(uint16_t fileRevision) const;
    // Writes the block into a trace file of that revision: its name first when AddsName, then
    // its bytes unchanged.
    void WriteIn(TSorFile* f, uint16_t fileRevision);

    // Length := n and the bytes := a copy of n bytes of data.
    void SetBytes(const void* data, int32_t n);

    int32_t Length = 0;         // count of raw bytes
    std::vector<uint8_t> Bytes; // the whole block as stored in the file
    TString Name;               // the block's name in the Map
    // Read from a trace file in which it need not begin with its name: one of revision 1.x, or
    // one of revision 2.x that this program wrote before it gave such blocks their names.
    bool NameOptional = false;

private:
    // Whether the bytes begin with the name and its terminating zero.
    bool BeginsWithName() const;
};
