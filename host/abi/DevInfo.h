// The device information record: filled by a link driver's identification exchange,
// completed by the program with three file names and copied whole by Korvane. One layout in
// every deliverable (552 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct TQZVDevInfo {
    uint8_t Ready = 0;        // answer to the readiness query 0x80
    uint8_t Version = 0;      // answer to 0x08: the program running in the instrument
    uint16_t Model = 0;       // from the 0x50 record
    uint16_t Serial = 0;      // from the 0x50 record
    double TimeBase = 0;      // from the 0x50 record
    int32_t Date = 0;         // from the 0x50 record, a 32-bit time value
    uint8_t InfoAddrHi = 0;   // a signal-processor address, high byte
    uint8_t InfoAddrLo = 0;   // and low byte
    char MeasFile[260] = {};  // measurement parameter file path
    char DspFile[260] = {};   // signal-processor program file path; empty: load no program
    char DspFileType[4] = {}; // program file type
    uint16_t DspStart = 256;  // program start address
    uint16_t DspEnd = 0;      // program end address (Korvane's copy)
    uint8_t DspVersion = 0;   // version byte of the loaded program (Korvane's copy)
};

static_assert(sizeof(TQZVDevInfo) == 552, "the device information record is 552 bytes");
static_assert(offsetof(TQZVDevInfo, Ready) == 0);
static_assert(offsetof(TQZVDevInfo, Version) == 1);
static_assert(offsetof(TQZVDevInfo, Model) == 2);
static_assert(offsetof(TQZVDevInfo, Serial) == 4);
static_assert(offsetof(TQZVDevInfo, TimeBase) == 8);
static_assert(offsetof(TQZVDevInfo, Date) == 16);
static_assert(offsetof(TQZVDevInfo, InfoAddrHi) == 20);
static_assert(offsetof(TQZVDevInfo, InfoAddrLo) == 21);
static_assert(offsetof(TQZVDevInfo, MeasFile) == 22);
static_assert(offsetof(TQZVDevInfo, DspFile) == 282);
static_assert(offsetof(TQZVDevInfo, DspFileType) == 542);
static_assert(offsetof(TQZVDevInfo, DspStart) == 546);
static_assert(offsetof(TQZVDevInfo, DspEnd) == 548);
static_assert(offsetof(TQZVDevInfo, DspVersion) == 550);

// Stores text into one of the record's fixed text fields. A text that does not fit with its
// terminator is not cut (a cut path names another file): the field is left empty and the
// result is false. A null text empties the field.
template <size_t N> bool SetRecordText(char (&field)[N], const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n >= N) {
        field[0] = '\0';
        return false;
    }
    if (n) std::memcpy(field, text, n);
    field[n] = '\0';
    return true;
}
