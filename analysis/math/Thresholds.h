// The analysis threshold sets: TTH per measurement setting and TTHU (the user's warning
// limits), each read from and written to one section of "ThresH.ini"; TdTH, the monitoring
// thresholds of an automatic-analysis request, only ever holds its defaults.
#pragma once

#include <cstdint>

#include "model/SorString.h"

// The reflectance threshold (dB) of a threshold set that nothing has changed. A trace that
// stores a reflectance threshold of 0 dB (a file of another maker that keeps none) is
// classified with it: at 0 dB no reflection would count as one.
inline constexpr double kDefaultReflectanceThreshold = -60.0;

// The analysis thresholds of one optical module and laser.
class TTH {
public:
    // Every default; a null file name gives "ThresH.ini".
    explicit TTH(const char* fileName = nullptr);

    // Mode "r": reads "THLoss", "THRef", "THEnd", "Event", "dBkm", "polar", "RefSat" and
    // "MinPin" of the section, a key that is absent, empty or no number leaving its field; 1,
    // or 0 when the file cannot be read (nothing changes). Mode "w": writes the same keys into
    // the section, keeping the rest of the file (a missing file is created with this section)
    // and returns the TIniSaveResult; a file that exists but cannot be read is not written
    // over. Any other mode: 1, nothing read or written. Only the mode's first character counts.
    int ReadWrite(const char* section, const char* mode);

    double THLoss = 0.2;                         // event loss (dB); the trace's LT
    double THRef = kDefaultReflectanceThreshold; // reflectance (dB); the trace's RT
    double THEnd = 6.0;                          // end of fibre (dB); the trace's ET
    double AutoLevel = -40.0;                    // of the automatic analysis; not stored
    double Event = 0.2;                          // of the automatic analysis
    double dBkm = 0.25;                          // attenuation coefficient (dB/km); the trace's CT
    double AutoStep = 0.05;                      // of the automatic analysis; not stored
    double polar = 0.1;                          // of the automatic analysis
    double RefSat = -0.2;                        // of the automatic analysis
    int32_t AutoCount = 100;                     // of the automatic analysis; not stored
    int32_t MinPin = 10;                         // of the automatic analysis
    int32_t MaxPoints = 100;                     // largest averaging window of the analysis; not stored
    double NoiseMargin = -1.0;                   // offset from the noise floor of the analysis; not stored
    TString FileName;
};

// The user's warning limits (section "UserTH").
class TTHU {
public:
    explicit TTHU(const char* fileName = nullptr);

    // Same contract as TTH::ReadWrite with the keys "THLoss", "THRef", "THEnd".
    int ReadWrite(const char* section, const char* mode);

    double THLoss = 0.2;  // an event's loss (dB)
    double THRef = -60.0; // a reflective event's reflectance (dB)
    double THEnd = 0.1;   // attenuation coefficient of the section before an event (dB/km)
    TString FileName;
};

// The monitoring thresholds carried by every automatic-analysis request; never read or
// written. Header-only, so that every deliverable that builds a request can hold one.
class TdTH {
public:
    // A null file name gives "Monitor.ini".
    explicit TdTH(const char* fileName = nullptr) : FileName(fileName ? fileName : "Monitor.ini") {}

    double dTHLoss = 0.2;
    double dTHRef = -60.0;
    double dTHdBkm = 0.25;
    TString FileName;
};
