// The key events block "KeyEvents": the events found on the fibre and the link's end-to-end
// loss and optical return loss.
#pragma once

#include "model/Saturate.h"
#include "model/SorBlock.h"
#include "model/TArray.h"

// One key event (a record of the block: no name and no header of its own; its revision is the
// block's, set before each read and write).
class TSorBlockKeyEvents1E : public TSorBlock {
public:
    TSorBlockKeyEvents1E();
    using TSorBlock::Assign;
    void Assign(const TSorBlockKeyEvents1E& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btKeyEvent; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    double GetAttenuation() const { return ACI * 0.001; } // dB/km
    double GetLoss() const { return EL * 0.001; }         // dB
    double GetReflectance() const { return ER * 0.001; }  // dB
    // The setters store v x 1000 truncated toward zero; a value that cannot be computed (NaN) or
    // does not fit the field stores 0, the field's "no value" (MeasuredField).
    void SetACI(double dBPerKm);
    void SetEL(double dB);
    void SetER(double dB);
    // Whether the stored value is a measurement: not an end of the field's range, where older
    // files hold values that did not fit.
    bool HasAttenuation() const { return !IsFieldCeiling(ACI); }
    bool HasLoss() const { return !IsFieldCeiling(EL); }
    bool HasReflectance() const { return !IsFieldCeiling(ER); }
    // 1 when the second character of EC is 'E', 'D' or 'O' (an end of fibre); else 0.
    int IsEndEvent() const;

    int16_t ACI = 0;                 // attenuation coefficient before the event, 0.001 dB/km
    int16_t EL = 0;                  // event loss, 0.001 dB
    int32_t ER = 0;                  // event reflectance, 0.001 dB
    int16_t EN = 1;                  // event number, 1-based
    int32_t EPT = 0;                 // event propagation time (time units)
    TString EC;                      // event code, fixed 6 bytes
    TString LMT;                     // loss measurement technique, fixed 2 bytes
    int32_t ML[5] = {0, 0, 0, 0, 0}; // marker locations ML0..ML4 (revision 200 and above)
    TString CMT;                     // comment
};

using TArraySBKEE = TArray<TSorBlockKeyEvents1E>;

class TSorBlockKeyEvents : public TSorBlock {
public:
    TSorBlockKeyEvents();
    ~TSorBlockKeyEvents();
    using TSorBlock::Assign;
    void Assign(const TSorBlockKeyEvents& other);

    int IsEmpty() override { return 0; }
    int GetBlockType() override { return btKeyEvents; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    void Read(TSorFile* f) override;
    void Write(TSorFile* f) override;
    void Dump(FILE* out) override;

    // EN of event i := i + 1.
    void Renumber();
    // Called by the event list editing right after it changed the list (the index, which other
    // blocks need, is not used here).
    void EventInserted(int index = -1);
    void EventDeleted(int index = -1);
    void EventsCleared() {}

    double GetEndToEndLoss() const { return EEL * 0.001; }
    double GetOpticalReturnLoss() const { return ORL * 0.001; }
    // EEL := x x 1000, ORL := x x 1000, truncated; a value that cannot be computed or does not
    // fit stores 0, the "no value" (an ORL of 0 dB or less is none either).
    void SetEEL(double dB);
    void SetORL(double dB);
    // Whether the stored value is a measurement: no ceiling of the field, and an ORL above 0.
    bool HasEndToEndLoss() const { return !IsFieldCeiling(EEL); }
    bool HasOpticalReturnLoss() const { return ORL != 0 && !IsFieldCeiling(ORL); }

    // The event at index i, or null (no clamping).
    TSorBlockKeyEvents1E* GetEvent(int i) const {
        return i >= 0 && i < Events->GetCount() ? Events->GetItem(i) : nullptr;
    }

    int32_t EEL = 0;              // end-to-end loss, 0.001 dB
    uint16_t ORL = 0;             // optical return loss, 0.001 dB
    int16_t TNKE = 0;             // number of key events; kept equal to the list's count
    TArraySBKEE* Events;          // owned
    int32_t ELMP1 = 0, ELMP2 = 0; // end-to-end loss marker positions
    int32_t RLMP1 = 0, RLMP2 = 0; // return loss marker positions
};
