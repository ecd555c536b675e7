// The signal-processor side of every instrument the library drives: TDeviceDSP is the base of
// the device classes. It takes over the link and the device information record from the
// program, identifies the instrument, decides whether the processor's program must be loaded,
// loads it from a file (hex text or packed binary), starts it, and offers the elementary memory
// commands (set address, read and write single words, block transfers) on which the device
// classes build their protocol. TADC describes the analog-to-digital converter of an instrument
// generation.
//
// Memory spaces are named by a text whose first character counts: "PM" is program memory
// (24-bit words, 3 bytes), "DM" data memory (16-bit words, 2 bytes). 16-bit arguments go on the
// wire high byte first.
//
// Error is sticky: almost every operation does nothing (false or 0) while it is set; only
// AttachDevice and the identification steps of ConnectDevice clear it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/abi/DevInfo.h"
#include "libs/links/common/IdentDevCom.h"

class TPort;

// Error codes that the processor access sets.
enum TDspError : int {
    deNoData = 1,         // a block transfer or a word read after an opcode got no data
    deLinkNotReady = 3,   // an unusable link at attach, or no answer to either readiness query
    deNoVersion = 4,      // no answer to the version query while identifying
    deModelRange = 5,     // the model number lies outside MinModel..MaxModel
    deReadFailed = 6,     // no answer to a single-word memory read
    deNoRecord = 7,       // no identification record
    deNoStartVersion = 8, // no answer to the version query after the program was written
    deProgramFile = 10,   // the program file is missing, short, malformed or failed its check
    deNotStarted = 12,    // no readiness answer before loading, or no version after the start
    deNoSum = 21,         // the 5-byte sum read got no data
};

// Results of the program loaders.
enum TDspLoadResult : int {
    dlLoaded = 0,
    dlNoFile = 2,      // the file cannot be opened
    dlShortFile = 3,   // shorter than announced, or more words than the address space holds
    dlBadAddress = 4,  // an address line that does not parse, or words without an address
    dlNotVerified = 5, // the memory did not keep what was written, or words past the address space
};

// True for a name of program memory ("PM"), false for any other space.
bool IsProgramSpace(const char* space);

class TADC {
public:
    // Generation 500 or 600; any other leaves every value 0.
    explicit TADC(int generation);

    // x x 0.5 x Delay + DelayTenths x 0.1; the device classes pass TimeStep as x.
    double AdcDelay(double x) const;

    uint16_t MaxCode = 0;      // the largest code of the converter
    uint16_t Delay = 0;        // converter delay in half time steps
    uint16_t DelayTenths = 0;  // a further delay in tenths of the time unit
    uint16_t Bandwidth = 0;    // index 0..3 of the receiver bandwidth in use
    uint16_t BW[4] = {};       // one value per bandwidth index
    uint16_t Reserved[5] = {}; // unused by the converter description; the first follows BW
};

class TDeviceDSP {
public:
    TDeviceDSP() = default;
    virtual ~TDeviceDSP() = default;
    TDeviceDSP(const TDeviceDSP&) = delete;
    TDeviceDSP& operator=(const TDeviceDSP&) = delete;

    // load 0: identify the instrument; 1: identify it and load its program. A program that
    // still runs (the version query answers the loaded program's version) is left alone: 0 at
    // once. Returns Error.
    virtual int ConnectDevice(int load);
    // Takes a copy of the device information record and the lent link; nothing is sent. An
    // unusable link gives Error 3. Returns Error.
    virtual int AttachDevice(TQZVDevInfo* info, TPort* link);

    // 0x08: the version of the running program into *version. While Error is set *version is
    // 0 and the result false.
    bool ReadRunningVersion(uint8_t* version);
    // 0x80 (twice when the first answer is 0), 0x08, 0x50 into Info; Protocol from the
    // version. False with Error 3, 4 or 7.
    bool Identify();
    // 0x50 into *info. False, info's Serial 0 and Error 7 when the record did not come.
    bool ReadInfo(TQZVDevInfo* info);
    // PM 0x11, DM 0x10, then the address. With staging the 3 bytes go there and 3 is returned;
    // without they are sent and 0 is returned. Another space: 0, nothing.
    int SetAddress(const char* space, uint16_t address, uint8_t* staging);
    // Protocol 0: PM 0x33 and bits 7..0, 23..16, 15..8; DM 0x32 and bits 15..8, 7..0. Protocols
    // 1 and 2: the raw word high byte first (3 bytes PM, 2 DM) for a block write. Staged: the
    // byte count; sent: 0. A space other than PM is data memory.
    int WriteValue(const char* space, uint32_t value, uint8_t* staging);
    // value high byte first: 2 when staged, else 0 after sending.
    int PutWord(uint16_t value, uint8_t* staging);
    // PM 0x23 (3 bytes b0 b1 b2: b1 x 65536 + b0 x 256 + b2), other 0x22 (2 bytes, low byte
    // first). The link's read result; no data: Error 6.
    int ReadValue(const char* space, int* value);
    // SetAddress (sent), then ReadValue.
    int ReadAt(const char* space, uint16_t address, int* value);
    // Block transfer of count words at address: mode 0 reads, 1 writes. Header 0x20, flags
    // (bit 7 write, bit 0 program memory), address and count. Writes go in one link Write;
    // reads follow the link's MaxBlock (chunks of MaxBlock / bytes-per-word words, at least
    // one) and leave each word high byte first in buffer. The link results summed; 0 (Error 1)
    // when any part failed.
    int TransferBlock(uint8_t* buffer, const char* space, uint16_t address, int mode, int count);
    // A 5-byte sum (the caller has sent its command), low byte first. No data: Error 21.
    int ReadSum(double* value);
    // Sends opcode and reads 2 bytes, low byte first. No data: Error 1.
    int ReadWordAfter(uint8_t opcode, uint16_t* value);
    // 0x09 and the start address: starts the program. Sent also while Error is set.
    int Run(uint16_t address);
    // Loads the program file of type type ("EXE" in it: hex text, else binary, "BIT" in it:
    // stored scrambled) and starts it at start. True when the program runs; DspVersion holds
    // the version it reports. An empty type loads nothing and is true.
    bool LoadDspProgram(const char* type, const char* file, uint16_t start);
    // The running program's identity text, "MFID" up to the first '$', into dst (len bytes,
    // always terminated). The number of characters stored; 0 (dst empty) when none.
    int ReadIdentityText(char* dst, int len);
    // 2000 / Info.TimeBase: the time scale of sample spacing and delays.
    double TimeStep() const;

    // The protocol generation of a version of the instrument's start program: 0 up to 101, 1
    // for 102 to 106, 2 from 107 on.
    static uint16_t ProtocolOf(uint8_t version);

    TIdentDevCom Ident;         // the identification exchange
    TQZVDevInfo Info;           // the device's own copy of the device information record
    uint16_t InfoAfterLoad = 0; // InfoAddrHi of the record read again after a program load
    uint16_t Protocol = 0;      // protocol generation 0, 1 or 2
    uint16_t MinModel = 100;    // accepted range of Info.Model
    uint16_t MaxModel = 20000;
    int Legacy = 0;
    int WaitUnit = 600;    // divisor that turns an accumulation time into waiting reads
    TPort* Link = nullptr; // lent by the program; never deleted here
    int Error = 0;

private:
    int LoadBinaryProgram(const char* type, const char* path, uint16_t start);
    int LoadTextProgram(const char* path);
    // Writes one staged section by a block write and reads it back (twice at a difference):
    // dlLoaded, or dlNotVerified.
    int WriteAndVerify(const char* space, uint16_t address, int words, std::vector<uint8_t>& staged);
};
