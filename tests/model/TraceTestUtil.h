// Helpers of the whole-trace tests: an independent walk over the bytes of a written trace (the
// Map's entries, where each block lies, the checksum at the end) to check that a written file
// agrees with its Map, and text dumps of a trace's blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockTestUtil.h"
#include "model/SorData.h"
#include "model/SorReadNotes.h"

// The whole dump of a trace.
inline std::string TraceDump(TSorData& t, int headerOnly = 0) {
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    t.Dump(f, headerOnly);
    std::fclose(f);
    std::string s(text, len);
    std::free(text);
    return s;
}

// Dumps of every block but the Map and the checksum (which change with every write), and the
// kept blocks with their names, revisions and bytes.
inline std::string ContentDump(TSorData& t) {
    std::string s = DumpOf(*t.GenParams) + DumpOf(*t.SupParams) + DumpOf(*t.FxdParams) + DumpOf(*t.KeyEvents) +
                    DumpOf(*t.LnkParams) + DumpOf(*t.DataPts) + DumpOf(*t.QZVEvents) + DumpOf(*t.QZVParams) +
                    DumpOf(*t.RFTSParams) + DumpOf(*t.RFTSEvents) + DumpOf(*t.EmbData);
    for (int i = 0; i < t.Specials->GetCount(); ++i) {
        TSorBlockSpecial* k = t.Specials->GetItem(i);
        s += std::string(k->Name.c_str()) + "/" + std::to_string(k->revision) + ":" +
             std::string(k->Bytes.begin(), k->Bytes.end());
    }
    return s;
}

struct TLayoutBlock {
    std::string name;
    uint16_t revision = 0;
    int64_t size = 0;
    uint64_t offset = 0;
};

struct TLayout {
    bool named = false; // the Map (and the standard blocks) carry their names: revision 200 on
    uint16_t revision = 0;
    int64_t mapSize = 0;
    int nb = 0;
    std::vector<TLayoutBlock> blocks;
};

inline uint16_t Crc16CcittFalse(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(p[i] << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Parses the Map at the start of bytes; false when it does not fit.
inline bool ParseLayout(const std::vector<uint8_t>& b, TLayout& out) {
    size_t p = 0;
    auto u16 = [&](uint16_t& v) {
        if (p + 2 > b.size()) return false;
        v = uint16_t(b[p] | b[p + 1] << 8);
        p += 2;
        return true;
    };
    auto i32 = [&](int64_t& v) {
        if (p + 4 > b.size()) return false;
        v = int32_t(uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24);
        p += 4;
        return true;
    };
    auto str = [&](std::string& s) {
        s.clear();
        while (p < b.size() && b[p]) s.push_back(char(b[p++]));
        if (p >= b.size()) return false;
        ++p;
        return true;
    };
    out = TLayout();
    out.named = b.size() >= 4 && b[0] == 'M' && b[1] == 'a' && b[2] == 'p' && b[3] == 0;
    if (out.named) p = 4;
    uint16_t nb = 0;
    if (!u16(out.revision) || !i32(out.mapSize) || !u16(nb)) return false;
    out.nb = int16_t(nb);
    uint64_t offset = uint64_t(out.mapSize);
    for (int i = 0; i + 1 < out.nb; ++i) {
        TLayoutBlock e;
        if (!str(e.name) || !u16(e.revision) || !i32(e.size)) return false;
        e.offset = offset;
        offset += uint64_t(e.size);
        out.blocks.push_back(e);
    }
    return p == size_t(out.mapSize);
}

inline bool IsKnownBlockName(const std::string& name) {
    for (const char* n : {"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts", "RFTSParams",
                          "RFTSEvents", "EmbData", "QZVEvents", "QZVParams", "Cksum"})
        if (name == n) return true;
    return false;
}

// Checks a written trace: the Map's size is the bytes it takes, NB counts the Map and every
// block, the blocks lie one after the other to the end of the file, the system's blocks of
// revision 200 and above begin with their names, and the file ends with the
// CRC-16/CCITT-FALSE of all bytes before it.
inline void ExpectConsistentLayout(const std::vector<uint8_t>& b, const TLayout& layout) {
    ASSERT_FALSE(layout.blocks.empty());
    EXPECT_EQ(size_t(layout.nb), layout.blocks.size() + 1);
    const TLayoutBlock& last = layout.blocks.back();
    EXPECT_EQ(last.name, "Cksum");
    EXPECT_EQ(last.offset + uint64_t(last.size), b.size()) << "the blocks do not end where the file ends";
    for (const TLayoutBlock& e : layout.blocks) {
        ASSERT_LE(e.offset + uint64_t(e.size), b.size()) << e.name;
        if (e.revision >= 200 && IsKnownBlockName(e.name)) {
            std::string head(reinterpret_cast<const char*>(b.data() + e.offset),
                             std::min<size_t>(e.name.size() + 1, size_t(e.size)));
            EXPECT_EQ(head, e.name + std::string(1, '\0')) << "block " << e.name << " at " << e.offset;
        }
    }
    ASSERT_GE(b.size(), 2u);
    uint16_t stored = uint16_t(b[b.size() - 2] | b[b.size() - 1] << 8);
    EXPECT_EQ(stored, Crc16CcittFalse(b.data(), b.size() - 2));
}

inline TLayout ExpectLayout(const std::vector<uint8_t>& b) {
    TLayout layout;
    EXPECT_TRUE(ParseLayout(b, layout)) << "the Map's size differs from the bytes it takes";
    ExpectConsistentLayout(b, layout);
    return layout;
}

inline std::vector<std::string> BlockNames(const TLayout& layout) {
    std::vector<std::string> names;
    for (const TLayoutBlock& e : layout.blocks) names.push_back(e.name);
    return names;
}

// The bytes of a trace file with its Map rebuilt from entries (named and at the revision of the
// layout read from it, its size and NB to fit) before the blocks' bytes, which stay as they are:
// an entry dropped or merged into the one before, a name or size changed, as a damaged file has
// them.
inline std::vector<uint8_t> WithMapEntries(const std::vector<uint8_t>& b, const TLayout& layout,
                                           const std::vector<TLayoutBlock>& entries) {
    std::vector<uint8_t> map;
    auto put = [&map](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) map.push_back(uint8_t(v >> (8 * i)));
    };
    auto text = [&map](const std::string& s) {
        map.insert(map.end(), s.begin(), s.end());
        map.push_back(0);
    };
    if (layout.named) text("Map");
    size_t size = map.size() + 8;
    for (const TLayoutBlock& e : entries) size += e.name.size() + 1 + 6;
    put(layout.revision, 2);
    put(uint32_t(size), 4);
    put(uint32_t(entries.size() + 1), 2);
    for (const TLayoutBlock& e : entries) {
        text(e.name);
        put(e.revision, 2);
        put(uint32_t(e.size), 4);
    }
    map.insert(map.end(), b.begin() + long(layout.mapSize), b.end());
    return map;
}

// The entries of the layout with the one named name merged into the entry before it (its bytes
// counted as that block's), as a Map that lost an entry has them.
inline std::vector<TLayoutBlock> MergedIntoPrevious(const TLayout& layout, const std::string& name) {
    std::vector<TLayoutBlock> entries;
    for (const TLayoutBlock& e : layout.blocks) {
        if (e.name == name && !entries.empty())
            entries.back().size += e.size;
        else
            entries.push_back(e);
    }
    return entries;
}

// The notes of a read as "kind block" lines, in the order they were met.
inline std::vector<std::string> NoteLines(const TSorReadNotes& notes) {
    static const char* const kinds[] = {"skipped", "refused", "damaged", "doubtful", "missing"};
    std::vector<std::string> lines;
    for (const TSorReadNote& n : notes.Notes) lines.push_back(std::string(kinds[n.Kind]) + " " + n.Block);
    return lines;
}

// Reads the bytes of a damaged file into the trace: the stream status, or -1 when the read
// raised the integer of an impossible count.
inline int ReadDamaged(TSorData& trace, const std::vector<uint8_t>& bytes) {
    TSorFile f(nullptr, "m");
    f.LoadBytes(bytes.data(), bytes.size());
    try {
        trace.Read(&f);
    } catch (int) {
        return -1;
    }
    return f.status;
}
