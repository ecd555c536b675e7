/*
 * Keeps a block of an unknown kind as its raw bytes so it can be written back byte for byte. Read
 * checks the Map's length against the data left before it allocates anything. Write pads with
 * zeros any bytes that were never set. AddsName, GetSizeIn and WriteIn work as a set for one
 * target file revision: GetSizeIn must give the exact count that WriteIn then emits, name included
 * or not.
 */
#include "model/SorSpecial.h"

#include <algorithm>
#include <cstring>

#include "model/LogFile.h"

TSorBlockSpecial::TSorBlockSpecial() { revision = kSorSupportedRevision; }

// A negative size from the Map is clamped to 0, so Length is never negative after construction.
TSorBlockSpecial::TSorBlockSpecial(int32_t n) : Length(std::max<int32_t>(n, 0)) { revision = kSorSupportedRevision; }

void TSorBlockSpecial::Assign(const TSorBlockSpecial& other) {
    if (this == &other) return;
    revision = other.revision;
    Length = other.Length;
    Name = other.Name;
    Bytes = other.Bytes;
    NameOptional = other.NameOptional;
}

// Null data gives n zero bytes rather than failing, and a negative n gives an empty block.
void TSorBlockSpecial::SetBytes(const void* data, int32_t n) {
    Length = std::max<int32_t>(n, 0);
    const auto* p = static_cast<const uint8_t*>(data);
    if (p)
        Bytes.assign(p, p + Length);
    else
        Bytes.assign(size_t(Length), 0);
}

void TSorBlockSpecial::Read(TSorFile* f) {
    if (!f) return;
    Bytes.clear();
    // A block of zero or negative length reads nothing and leaves the stream position where it
    // was.
    if (Length <= 0) {
        Length = 0;
        return;
    }
    uint64_t left = f->Remaining();
    // The length is checked before the allocation, so an oversized Map entry cannot force a huge
    // buffer. For example, Length 5000 with 1200 bytes left logs the error, marks the stream at
    // end of data and empties the block.
    if (uint64_t(Length) > left) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "read error: block '%s' of %ld bytes, %llu bytes left", Name.c_str(),
                      long(Length), static_cast<unsigned long long>(left));
        LogError('D', BlockTypeName(GetBlockType()), detail);
        f->status = sfEndOfData;
        Length = 0;
        return;
    }
    Bytes.assign(size_t(Length), 0);
    f->ReadBytes(Bytes.data(), uint64_t(Length));
}

void TSorBlockSpecial::Write(TSorFile* f) {
    if (!f || Length <= 0) return;
    // Only bytes actually held are copied. For example, Length 3000 with 1000 bytes held writes
    // those 1000 bytes, then zero chunks of 1024 and 976.
    uint64_t have = std::min<uint64_t>(uint64_t(Length), Bytes.size());
    f->WriteFixedChars(Bytes.data(), have);
    // Bytes never set (a block made with a length only) are written as zeros.
    static const uint8_t zeros[1024] = {};
    for (uint64_t rest = uint64_t(Length) - have; rest > 0;) {
        uint64_t k = std::min<uint64_t>(rest, sizeof zeros);
        f->WriteFixedChars(zeros, k);
        rest -= k;
    }
}

void TSorBlockSpecial::Dump(FILE* out) {
    DumpBanner(out, "Special");
    std::fprintf(out, "Size = %d\n", int(Length));
}

bool TSorBlockSpecial::BeginsWithName() const {
    // The name "Foo" needs 4 bytes: its three characters and the zero after them.
    const size_t named = size_t(Name.Length()) + 1; // with its terminating zero
    const size_t held = std::min<size_t>(size_t(std::max<int32_t>(Length, 0)), Bytes.size());
    return held >= named && std::memcmp(Bytes.data(), Name.c_str(), named) == 0;
}

bool TSorBlockSpecial::AddsName(uint16_t fileRevision) const {
    // The number 200 is revision 2.00. A block that is not marked NameOptional, or whose own or
    // target revision is older, is written as it stands.
    if (!NameOptional || fileRevision < 200 || revision < 200 || Length <= 0) return false;
    // A name that a string of the file cannot hold whole, or that makes the size overflow the
    // Map entry's 32 bits, is not added.
    if (Name.Length() >= TSorFile::kMaxStringUnits || int64_t(Length) + Name.Length() + 1 > INT32_MAX) return false;
    return !BeginsWithName();
}

int32_t TSorBlockSpecial::GetSizeIn(uint16_t fileRevision) const {
    const int32_t size = Length > 0 ? Length : 0;
    // For example, Length 100 and the name "Foo" give 104 when the name is added, and 100
    // otherwise.
    return AddsName(fileRevision) ? size + Name.Length() + 1 : size;
}

void TSorBlockSpecial::WriteIn(TSorFile* f, uint16_t fileRevision) {
    if (!f) return;
    // The name goes first, so the block begins with it, and GetSizeIn counted it.
    if (AddsName(fileRevision)) f->WriteString(Name);
    Write(f);
}
