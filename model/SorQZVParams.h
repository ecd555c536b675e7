// The maker's QZVParams block: acquisition flags, time offsets, per-segment acquisition
// records, the 16-bit scale of the raw data, the averaging steps, smoothing weights and level,
// thresholds, temperature, events of the older instrument family and the names of the other
// files of a linked group of traces; and the conversions between the trace's dB levels and
// the linear 16-bit scale of the raw data with its soft knee at the bottom of the range.
#pragma once

#include <vector>

#include "model/SorBlock.h"

// One GI record (stored, copied and dumped).
struct TQZVGIRecord {
    int32_t GIU = 0;
    int32_t NPGI = 0;
};

// One event of the older instrument family: its type and its position as a data-point index.
struct TQZVQXEvent {
    int16_t TypeEvent = 0;
    int16_t PosInPoint = 0;
};

// One per-segment acquisition record; the member initialisers are the record defaults.
struct TQZVModeRecord {
    int32_t NPMM = 0;
    int32_t AVMM = 0;
    int16_t PWU = 0;
    int16_t BWU1 = 0;
    int16_t BWU2 = 0;
    int16_t GU = 0;
    int16_t SER = 1;
    int8_t SUMC = 1;
    int8_t TAKT = 2;
};

// One averaging step: averages added (units of NASF) and noise-level change (units of NLSF).
struct TQZVAveragingStep {
    int8_t NAVR = 0;
    int8_t SNR = 0;
};

class TSorBlockQZVParameters : public TSorBlock {
public:
    // Revision the trace writes; every field of the block is present in it.
    static constexpr uint16_t kWriteRevision = 208;

    TSorBlockQZVParameters();
    // Copies the revision and every member, arrays included; nothing when the source is this block.
    using TSorBlock::Assign;
    void Assign(const TSorBlockQZVParameters& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btQZVParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Flag word. Each setter changes its own bit and leaves the others as they are.
    int IsFast() const { return FlagBit(0); }
    int IsFiltered() const { return FlagBit(1); }
    int IsHighResolution() const { return FlagBit(2); }
    int IsLowPower() const { return FlagBit(3); }
    int IsTime() const { return FlagBit(15); }
    // 2 when levels below the minimum level are stretched (bit 12), else 1.
    int GetNegativeScale() const { return FlagBit(12) ? 2 : 1; }
    void SetFast(int flag) { SetFlagBit(0, flag != 0); }
    void SetFiltered(int on) { SetFlagBit(1, on != 0); }
    void SetFlag2(int flag) { SetFlagBit(2, flag != 0); }
    void SetFlag3(int flag) { SetFlagBit(3, flag != 0); }
    void SetNegativeScale(int k) { SetFlagBit(12, k != 1); }
    void SetFlag14(int flag) { SetFlagBit(14, flag != 0); }
    void SetTime(int flag) { SetFlagBit(15, flag != 0); }
    // FLevel := level x 10 rounded; bit 4 := flag; bits 5-6 := 2 from 1.5 on, 1 from 0.9 on, else 0.
    void SetFLevel(double level, int flag);
    // FLevel x 0.1, or for a block without FLevel the level class of bits 5-6 plus 1.
    double GetFLevel() const;
    int16_t GetQXFL() const { return QXFL; }

    // -MAX x 0.001 dB: the bottom of the raw data's scale (0 dB when MAX is not set).
    double GetMinLevel() const { return -MAX * 0.001; }
    // MAX := trunc(-level x 1000), so that GetMinLevel gives the level back.
    void SetMinLevel(double level);
    double GetAttenuationThreshold() const { return CT * 0.001; }
    // CT := v x 1000 + 0.5, truncated (dB/km).
    void SetAttenuationThreshold(double v);
    double GetZeroOffset() const { return ZERO / 65535.0; }
    // Smoothing weight i (MC[i] x 0.0001), 0 for an index outside the weights.
    double GetMC(int i) const;
    // MC[i] := trunc(x x 10000) when i is a weight's index.
    void SetMC(double x, int i);

    // Array set operations: each replaces its array by n fresh entries (none for 0) and
    // stores the count; old contents are not kept. Counts are clipped to the field's range.
    void SetTGI(int n);
    void SetTQX(int n);
    void SetTMM(int n); // records at the record defaults
    void SetTMC(int n);
    void SetTNL(int n);
    void SetTNWL(int n); // n empty names in both name arrays

    // Over the first n averaging steps (n taken as unsigned and clipped to TNL): noise := the
    // 16-bit sum of SNR x NLSF + SNL (0.001 dB), averages := NASF x the sum of NAVR. Either
    // pointer may be null.
    void GetAveragingResult(int16_t n, uint16_t* noise, int32_t* averages) const;
    // Noise level after all steps, dB.
    double GetNoiseLevel() const;
    // 2.4 - GetNoiseLevel(), dB.
    double GetNoiseFloor() const;
    // Appends averaging steps so that the result over all steps becomes the given noise level
    // (0.001 dB) and number of averages. False, with the table unchanged, when the steps would
    // not fit into the 16-bit step count.
    bool AppendAveragingStep(uint16_t noise, int32_t averages);

    // Level conversions (m = GetMinLevel, k = GetNegativeScale).
    // factor x the dB value of a linear value: linear inside |v| <= 2, 5 log10 outside.
    double LinearToDb(double v, double factor) const;
    // Linear value of a level; levels below m are stretched by k unless noScale is set.
    double LevelToLinear(double level, int noScale) const;
    // Level of a linear value: the inverse of LevelToLinear, clipped to at most 0 dB.
    double LinearToLevel(double v) const;
    // level at or above m; below m stretched by k away from m. (Inline: the analysis stretches
    // every point it averages.)
    double StretchLevel(double level) const {
        const double m = GetMinLevel();
        return level >= m ? level : m + GetNegativeScale() * (level - m);
    }
    // Fraction of the 16-bit full scale of a level: m maps to the zero offset, 0 dB to 1.
    double NormalizeLevel(double level) const;

    int16_t Flags = 0; // acquisition flags
    int16_t dOwt0 = 0; // offset added to the trace's start time
    int16_t dOwt1 = 0; // offset added to the trace's end time
    uint16_t ATP0 = 0; // pulse width of the first segment, 0.2 ns; 0 not set
    int16_t TGI = 0;
    std::vector<TQZVGIRecord> GI;
    int16_t TQX = 0;
    std::vector<TQZVQXEvent> QXEvents;
    int16_t QXFL = 0; // kind of the older family's data; 0 none
    uint16_t TMM = 1;
    std::vector<TQZVModeRecord> MM;
    uint16_t MAX = 0;  // depth of the raw data's scale, 0.001 dB
    uint16_t ZERO = 0; // zero offset of the raw data on the 16-bit scale
    int16_t TMC = 0;
    std::vector<int16_t> MC; // smoothing-filter weights x 10000
    uint16_t NT = 200;
    uint16_t CT = 300; // attenuation threshold, 0.001 dB/km
    uint16_t BT = 3000;
    uint16_t SNL = 0;   // noise level before the first averaging step, 0.001 dB
    uint16_t NASF = 1;  // scale factor of NAVR
    uint16_t NLSF = 50; // scale factor of SNR, 0.001 dB
    uint16_t TNL = 0;
    std::vector<TQZVAveragingStep> NAVRSNR;
    uint16_t LFPO = 0;
    uint16_t TEMP = 0; // instrument temperature, degrees Celsius
    TString COMM;
    uint16_t TNWL = 0;
    std::vector<TString> Names;      // linked files, code page 1251
    std::vector<TwString> WideNames; // the same names in UTF-16
    int16_t FLevel = 0;              // smoothing level x 10; 0 not set
    TString TYP;

private:
    int FlagBit(int bit) const { return (uint16_t(Flags) >> bit) & 1; }
    void SetFlagBit(int bit, bool on);
    // Reads the body after the header; false when a count was impossible or the data ended.
    bool ReadBody(TSorFile* f);
    // Sets every count from the length of its array before a write.
    void SyncCounts();
};
