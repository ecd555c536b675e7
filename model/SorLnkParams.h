// The link parameters block "LnkParams": the landmarks of the fibre link. Each landmark may name
// the key event it belongs to (REN); the block renumbers those references when key events are
// inserted or deleted.
#pragma once

#include "model/SorBlock.h"
#include "model/TArray.h"

class TSorBlockLinkParamLandmark : public TSorBlock {
public:
    TSorBlockLinkParamLandmark();
    // Copies every field; nothing when the source is this landmark.
    using TSorBlock::Assign;
    void Assign(const TSorBlockLinkParamLandmark& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btLinkLandmark; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Bytes of the smallest landmark record (an empty comment).
    static constexpr uint64_t kMinRecordSize = 33;

    int16_t LMN;       // landmark number
    TString LMC;       // landmark code (2 bytes in the file)
    int32_t LML;       // landmark location
    int16_t REN;       // related key event, 1-based; 0 = none
    int32_t Longitude; // GPS longitude
    int32_t Latitude;  // GPS latitude
    int16_t FCI;       // fibre correction factor of the lead-in fibre
    int32_t SMI;       // sheath marker entering the landmark
    int32_t SML;       // sheath marker leaving the landmark
    TString USML;      // units of the sheath marks leaving the landmark (2 bytes in the file)
    int16_t MFDL;      // mode field diameter leaving the landmark
    TString CMT;       // comment
};

using TArraySBLPL = TArray<TSorBlockLinkParamLandmark>;

class TSorBlockLinkParameters : public TSorBlock {
public:
    TSorBlockLinkParameters();
    ~TSorBlockLinkParameters();
    // Revision, TNL and a deep copy of every landmark; LandmarkNumbers stays as it is.
    using TSorBlock::Assign;
    void Assign(const TSorBlockLinkParameters& other);

    int IsEmpty() override { return TNL == 0; }
    int GetBlockType() override { return btLinkParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // Landmark i (the last one for an index beyond the end; null when there is none).
    TSorBlockLinkParamLandmark* GetLandmark(int index) const { return Landmarks->GetItem(index); }

    // Called right after the trace's key event list changed (index 0-based). A key event was
    // inserted at index: references to it and to later events move up by one.
    void EventInserted(int index);
    // The key event at index was deleted: references to it become 0, later ones move down.
    void EventDeleted(int index);
    // All key events were removed: every reference becomes 0.
    void EventsCleared();

    int16_t TNL = 0;        // number of landmarks
    TArraySBLPL* Landmarks; // TNL landmarks in file order
    // LMN of every landmark of the last read, in file order (owned; null before any read).
    int16_t* LandmarkNumbers = nullptr;
    int16_t LandmarkNumbersCount = 0;
};
