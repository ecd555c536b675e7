// The general parameters block "GenParams": who, where and what was measured.
#pragma once

#include "model/SorBlock.h"

class TSorBlockGeneralParameters : public TSorBlock {
public:
    TSorBlockGeneralParameters();
    using TSorBlock::Assign;
    void Assign(const TSorBlockGeneralParameters& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btGeneralParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    TString LC;        // language code, fixed 2 bytes
    TString CID;       // cable identifier
    TString FID;       // fibre identifier
    int16_t FT = 652;  // fibre type (revision 200 and above)
    int16_t NW = 1310; // nominal wavelength, nm
    TString OL;        // originating location
    TString TL;        // terminating location
    TString CCD;       // cable code
    TString CDF;       // current data flag, fixed 2 bytes
    int32_t UO = 0;    // user offset (time units)
    int32_t UOD = 0;   // user offset distance (revision 200 and above)
    TString OP;        // operator
    TString CMT;       // comment
};
