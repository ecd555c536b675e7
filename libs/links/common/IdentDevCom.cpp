/*
 * Runs the identification exchange over a TPort: each query writes one command byte and reads its
 * answer, and Identify chains Wake, 0x80, 0x08 and 0x50, returning the code of the first step that
 * fails. DecodeDevInfo turns the 11-byte record into fields.
 */
#include "libs/links/common/IdentDevCom.h"

#include <ctime>

#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"

namespace {

enum : uint8_t { opReadVersion = 0x08, opReadDevInfo = 0x50, opHello = 0x80 };

// One command byte and its one-byte answer. A command that could not be sent gets no answer
// worth reading: a byte read then would be a stale one.
bool ByteQuery(TPort* link, uint8_t command, uint8_t* answer) {
    // A null link counts as success, with nothing sent and the answer untouched.
    if (!link) return true;
    if (link->WriteByte(command) == 0) return false;
    return link->ReadByte(answer);
}

// Two bytes, low byte first: {0x34, 0x12} gives 0x1234.
unsigned Word(const uint8_t* low) { return unsigned(low[0]) | unsigned(low[1]) << 8; }

} // namespace

int32_t DevInfoDate(unsigned month, unsigned day) {
    std::tm t{};
    // mktime normalises the month: 1 is January 1990, 0 December 1989, 13 January 1991.
    t.tm_year = 90;
    t.tm_mon = int(month) - 1;
    t.tm_mday = int(day);
    t.tm_isdst = 1;
    return int32_t(std::mktime(&t));
}

void DecodeDevInfo(const uint8_t (&record)[kDevInfoRecordSize], TQZVDevInfo& info) {
    info.Model = uint16_t(Word(record + 0));
    info.Serial = uint16_t(Word(record + 2));
    // Byte 4 is the whole part, and the word at 5 adds steps of 0.00002: 2 and 25000 give 2.5.
    info.TimeBase = record[4] + Word(record + 5) * 0.00002;
    info.Date = DevInfoDate(record[7], record[8]);
    info.InfoAddrHi = record[9];
    info.InfoAddrLo = record[10];
}

bool TIdentDevCom::Hello(TPort* link, uint8_t* ready) const { return ByteQuery(link, opHello, ready); }

bool TIdentDevCom::ReadVersion(TPort* link, uint8_t* version) const { return ByteQuery(link, opReadVersion, version); }

bool TIdentDevCom::ReadDevInfo(TPort* link, TQZVDevInfo* info) const {
    if (!link || !info) return false;
    if (link->WriteByte(opReadDevInfo) == 0) return false;
    uint8_t record[kDevInfoRecordSize] = {};
    // Decoding comes only after a complete read, so a short answer leaves the record untouched.
    if (link->Read(record, kDevInfoRecordSize) == 0) return false;
    DecodeDevInfo(record, *info);
    return true;
}

int TIdentDevCom::Identify(TPort* link, TQZVDevInfo* info) const {
    if (!link || !info) return irNullArgument;
    // A zero from Wake ends here as not ready, before any command byte is sent.
    if (link->Wake() == 0) return irNotReady;
    if (!Hello(link, &info->Ready)) return irNotReady;
    if (!ReadVersion(link, &info->Version)) return irNoVersion;
    if (!ReadDevInfo(link, info)) return irNoRecord;
    return irIdentified;
}
