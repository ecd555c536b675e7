// The maker's QZVEvents block: loss sections that the user measured between two markers,
// kept apart from the standard key events.
#pragma once

#include "model/SorBlock.h"
#include "model/TArray.h"

// One section: its loss, its marker times and the technique used.
class TSorBlockQZVEvents1E : public TSorBlock {
public:
    TSorBlockQZVEvents1E();
    // Copies the revision and every field; nothing when the source is this section.
    using TSorBlock::Assign;
    void Assign(const TSorBlockQZVEvents1E& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btQZVEvent; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Loss of the section in dB.
    double GetLoss() const { return EL * 0.001; }
    // EL := x dB in 0.001 dB, truncated toward zero; 0 (no value) for NaN or a value that does
    // not fit.
    void SetEL(double x);

    int16_t EN;    // section number, 1-based; renumbered on every write
    int16_t EL;    // loss, 0.001 dB
    TString EC;    // section code, 6 characters in the file: "GU9999" two-point, "DU9999" least squares
    uint16_t dCT;  // stored from revision 201 on
    uint16_t dLT;  // stored from revision 201 on
    TString LMT;   // technique, 2 characters in the file: "2P" two-point, "LS" least squares
    int32_t ML[3]; // marker times: start, end, a third marker (0 in the sections the program makes)
    TString CMT;   // comment
};

using TArraySB_EE = TArray<TSorBlockQZVEvents1E>;

class TSorBlockQZVEvents : public TSorBlock {
public:
    TSorBlockQZVEvents();
    ~TSorBlockQZVEvents();
    // Deep copy of the source's sections; nothing when the source is this block.
    using TSorBlock::Assign;
    void Assign(const TSorBlockQZVEvents& other);

    int IsEmpty() override { return 0; } // written also when it holds no section
    int GetBlockType() override { return btQZVEvents; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    // Writes every section at the block's revision with EN := its position + 1.
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    int16_t TNE = 0;     // number of sections; equals the count of Events
    TArraySB_EE* Events; // owned; in ascending order of ML[0]
};
