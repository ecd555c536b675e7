// The base of every SOR block and sub-record, the block type codes and the name table.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/SorFile.h"
#include "model/SorString.h"

// Type codes of GetBlockType.
enum TSorBlockType : int {
    btBase = 0,
    btMap = 1,
    btMapBlockInfo = 2,
    btGeneralParameters = 3,
    btFixedParameters = 4,
    btSupplierParameters = 5,
    btKeyEvents = 6,
    btKeyEvent = 7,
    btLinkParameters = 8,
    btLinkLandmark = 9,
    btDataPoints = 10,
    btDataPointsSF = 11,
    btSpecial = 12,
    btCRC = 13,
    btQZVEvents = 14,
    btQZVEvent = 15,
    btQZVParameters = 16,
    btShortThreshold = 17,
    btThresholdsRFTSSet = 18,
    btRFTSLevel = 19,
    btRFTSParameters = 20,
    btShortDeviation = 22,
    btRFTSEvent = 23,
    btRFTSEvents = 24,
    btEmbDataRecord = 25,
    btEmbData = 26,
};

// The revision every top-level block class reads (by hundreds) and the Map accepts exactly.
constexpr uint16_t kSorSupportedRevision = 209;

// The rule lines of a text dump: between records, and around blocks.
inline constexpr char kDumpRecordLine[] = "//-------------------------------------------\n";
inline constexpr char kDumpBlockLine[] = "//===========================================\n";

// Name of a block type for log lines; "?" for codes without one.
const char* BlockTypeName(int type);

class TSorBlock {
public:
    TSorBlock() = default;
    TSorBlock(const TSorBlock&) = delete;
    TSorBlock& operator=(const TSorBlock&) = delete;

    virtual int IsEmpty();
    virtual int32_t GetSize();
    virtual int GetBlockType();
    virtual uint16_t GetSupportedRevision();
    // Does nothing: copies are made by each block class's own typed Assign, which is not
    // virtual and stands beside this one (each class declares `using TSorBlock::Assign`).
    virtual void Assign(const TSorBlock* other);
    virtual void ReadWithRevision(TSorFile* f, uint16_t rev);
    virtual void WriteWithRevision(TSorFile* f, uint16_t rev);
    // Revision check and name skip of a top-level block: 1 to read on, 0 to skip the block.
    virtual int ReadHeader(TSorFile* f);
    virtual void Read(TSorFile* f);
    virtual void Write(TSorFile* f);
    virtual void Dump(FILE* out);
    // Declared after the eleven operations so that their slots keep their order; virtual so
    // that a block deleted through the base is destroyed whole.
    virtual ~TSorBlock() = default;

    uint16_t revision = 0;
    TString id;

protected:
    // The three banner lines of a block dump: the title between two rule lines ('=' for
    // blocks, '-' for records).
    static void DumpBanner(FILE* out, const char* title, char fill = '=');
};

// Thrown by the readers when a count read from a file is impossible. The payload is the
// integer 0; the trace container lets it pass to the caller, which reports a bad file.
[[noreturn]] void ThrowBadCount();
