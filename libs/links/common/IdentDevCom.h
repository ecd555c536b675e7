// The identification exchange: three one-byte commands that ask an instrument who it is. The
// readiness query 0x80 answers one byte (Ready), the version query 0x08 one byte (the version of
// the program the instrument runs), and 0x50 the 11-byte identification record. Every link
// driver's _GetDevInfo runs it, and Korvane uses the same class.
//
// TIdentDevCom keeps no state: it works on the link and the record it is given.
#pragma once

#include <cstdint>

class TPort;
struct TQZVDevInfo;

// Size of the answer to 0x50.
inline constexpr int kDevInfoRecordSize = 11;

// Results of TIdentDevCom::Identify.
enum TIdentifyResult : int {
    irIdentified = 0,   // Ready to InfoAddrLo filled
    irNullArgument = 1, // null link or record; nothing sent
    irNotReady = 3,     // Wake reported the instrument not ready, or no answer to 0x80
    irNoVersion = 4,    // no answer to 0x08
    irNoRecord = 7,     // no complete answer to 0x50
};

// The calendar time of local midnight at the start of day `day` of month `month` counted from
// January 1990 (1 = January 1990, 13 = January 1991), converted by mktime with the daylight
// flag set. mktime normalises a day 0 or beyond the month's end and a month 0, so day 0 is the
// last day of the month before and month 0 is December 1989. The result depends on the time
// zone in force.
int32_t DevInfoDate(unsigned month, unsigned day);

// Decodes the answer to 0x50 into Model, Serial, TimeBase, Date, InfoAddrHi and InfoAddrLo of
// the record; no other field is touched. The 16-bit fields come low byte first.
void DecodeDevInfo(const uint8_t (&record)[kDevInfoRecordSize], TQZVDevInfo& info);

class TIdentDevCom {
public:
    // Sends 0x80 and reads one byte into *ready. False when the read failed (the byte is then
    // unchanged); true with a null link, which sends nothing.
    bool Hello(TPort* link, uint8_t* ready) const;
    // Sends 0x08 and reads one byte into *version; the same rules as Hello.
    bool ReadVersion(TPort* link, uint8_t* version) const;
    // Sends 0x50 and decodes the 11-byte answer into the record. False with a null link or
    // record (nothing sent) or when the 11 bytes did not all come; no field is written then.
    bool ReadDevInfo(TPort* link, TQZVDevInfo* info) const;
    // The identification of the instrument behind an open link: Wake, then 0x80, 0x08 and 0x50,
    // stopping at the first failure (a TIdentifyResult). Fields filled before a failing step
    // keep their new values.
    int Identify(TPort* link, TQZVDevInfo* info) const;
};
