// The Map block: name, revision and size of every block of a trace file.
#pragma once

#include "model/SorBlock.h"
#include "model/TArray.h"

class TSorBlockMapBlockInfo : public TSorBlock {
public:
    TSorBlockMapBlockInfo();
    using TSorBlock::Assign;
    void Assign(const TSorBlockMapBlockInfo& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btMapBlockInfo; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    TString Name;           // the block's name in the file
    uint16_t BlockRevision; // the block's revision
    int32_t BlockSize;      // bytes of the block as written, its name string included
};

using TArraySBMBI = TArray<TSorBlockMapBlockInfo>;

class TSorBlockMap : public TSorBlock {
public:
    TSorBlockMap();
    ~TSorBlockMap();
    using TSorBlock::Assign;
    void Assign(const TSorBlockMap& other);

    int IsEmpty() override { return 0; }
    int32_t GetSize() override;
    int GetBlockType() override { return btMap; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Appends an entry with the given name, revision and size.
    void AddEntry(const char* name, uint16_t rev, int32_t size);

    int32_t size = 0; // bytes of the whole Map block as written
    int16_t NB = 1;   // number of blocks in the file, the Map included
    TArraySBMBI* Entries;
};
