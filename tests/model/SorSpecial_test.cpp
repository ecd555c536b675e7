#include <gtest/gtest.h>

#include "model/SorSpecial.h"
#include "tests/model/BlockFixture.h"

namespace {

// A 40-byte block of a kind nobody knows, with its name string in front.
Bytes VendorBlock() {
    Bytes b;
    PutStr(b, "XYZParams");
    for (int i = 0; b.size() < 40; ++i) b.push_back(uint8_t(i * 37 + 1));
    b[20] = 0;
    return b;
}

} // namespace

TEST(TSorBlockSpecial, KeepsABlockByteForByte) {
    Bytes raw = VendorBlock();
    Bytes stream = raw;
    Put32(stream, 0x55AA55AA); // the next block
    TSorFile f(nullptr, "m");
    f.LoadBytes(stream.data(), stream.size());
    TSorBlockSpecial s(40);
    s.Name = "XYZParams";
    s.ReadWithRevision(&f, 231);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.GetPosition(), 40u);
    EXPECT_EQ(s.Bytes, raw);
    EXPECT_EQ(s.revision, 231);
    EXPECT_EQ(s.GetBlockType(), 12);
    EXPECT_EQ(s.GetSupportedRevision(), 65099);
    EXPECT_EQ(s.IsEmpty(), 0);
    EXPECT_EQ(s.GetSize(), 40);
    for (uint16_t rev : {100, 231}) EXPECT_EQ(WrittenBytes(s, rev), raw); // written unchanged at any revision

    TSorBlockSpecial copy;
    copy.Assign(s);
    copy.Assign(copy);
    EXPECT_EQ(copy.Name, "XYZParams");
    EXPECT_EQ(copy.Length, 40);
    EXPECT_EQ(copy.revision, 231);
    EXPECT_EQ(copy.Bytes, raw);
    s.Bytes[0] = 'Q';
    EXPECT_EQ(copy.Bytes[0], 'X');
    EXPECT_EQ(DumpOf(copy), std::string(kBanner) + "// Special \n" + kBanner + "Size = 40\n");
}

TEST(TSorBlockSpecial, LengthBeyondTheDataIsRefused) {
    LogCapture log("special-long");
    Bytes raw = VendorBlock();
    struct Case {
        int32_t length;
        uint64_t limit; // read limit (0: none)
    } cases[] = {{41, 0}, {INT32_MAX, 0}, {40, 30}};
    for (const Case& c : cases) {
        TSorFile f(nullptr, "m");
        f.LoadBytes(raw.data(), raw.size());
        f.SetReadLimit(c.limit);
        TSorBlockSpecial s(c.length);
        s.Name = "XYZParams";
        EXPECT_TRUE(s.Bytes.empty()); // nothing is allocated before the length was checked
        s.Read(&f);
        EXPECT_EQ(f.status, 3);
        EXPECT_EQ(s.Length, 0);
        EXPECT_NE(s.IsEmpty(), 0);
        EXPECT_TRUE(s.Bytes.empty());
        EXPECT_EQ(s.GetSize(), 0);
    }
    EXPECT_NE(log.Text().find("D E\t Special Proprietary read error: block 'XYZParams' of 41 bytes, 40 bytes left\n"),
              std::string::npos)
        << log.Text();
    // A negative length makes an empty block.
    TSorBlockSpecial neg(-5);
    EXPECT_EQ(neg.Length, 0);
}

TEST(TSorBlockSpecial, BytesSetInMemoryAndUnsetBytes) {
    TSorBlockSpecial s;
    EXPECT_NE(s.IsEmpty(), 0);
    EXPECT_TRUE(WrittenBytes(s, 200).empty());
    const char data[] = "ABC\0DE";
    s.SetBytes(data, 6);
    EXPECT_EQ(WrittenBytes(s, 200), (Bytes{'A', 'B', 'C', 0, 'D', 'E'}));
    // A block given only a length writes zeros, never stale memory.
    TSorBlockSpecial blank(3000);
    Bytes b = WrittenBytes(blank, 200);
    EXPECT_EQ(b, Bytes(3000, 0));
}
