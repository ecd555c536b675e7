// The supplier parameters block "SupParams": the instrument that measured the trace.
#pragma once

#include "model/SorBlock.h"

class TSorBlockSupplierParameters : public TSorBlock {
public:
    TSorBlockSupplierParameters();
    using TSorBlock::Assign;
    void Assign(const TSorBlockSupplierParameters& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btSupplierParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    TString SN;   // supplier name
    TString MFID; // mainframe identifier
    TString OTDR; // mainframe serial number
    TString OMID; // optical module identifier
    TString OMSN; // optical module serial number
    TString SR;   // software revision
    TString OT;   // other text
};
