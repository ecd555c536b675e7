/*
 * Checks the checksum block. Written, it emits the CRC of everything its stream carried before it,
 * after its name from revision 200 on. Read, it takes the stored value little-endian up to
 * revision 209 and reports input that is cut short.
 */
#include <gtest/gtest.h>

#include "model/SorCksum.h"
#include "tests/model/BlockFixture.h"

TEST(TSorBlockCRC, WritesTheRunningCrcAfterItsName) {
    for (uint16_t rev : {100, 110, 200}) {
        TSorBlockCRC c;
        EXPECT_EQ(c.IsEmpty(), 0);
        EXPECT_EQ(c.GetBlockType(), 13);
        TSorFile f(nullptr, "m");
        const char text[] = "123456789";
        f.WriteFixedChars(text, 9); // whatever passed through the stream counts
        c.WriteWithRevision(&f, rev);
        Bytes all(f.buffer, f.buffer + f.size);
        // Nine bytes of text, then "Cksum" with its terminating zero (6 bytes) from revision 200
        // on, then the two CRC bytes.
        ASSERT_EQ(all.size(), size_t(rev >= 200 ? 9 + 6 + 2 : 9 + 2));
        uint16_t want = 0xFFFF;
        TCRC().Update(want, all.data(), all.size() - 2);
        EXPECT_EQ(c.CRC, want) << rev;
        EXPECT_EQ(all[all.size() - 2] | (all[all.size() - 1] << 8), want);
        if (rev < 200) {
            // 0x29B1 is the standard CRC-16/CCITT-FALSE check value of "123456789", which the
            // nameless revisions checksum alone.
            EXPECT_EQ(c.CRC, 0x29B1);
        }
        EXPECT_EQ(c.GetSize(), rev >= 200 ? 8 : 2);
    }
}

TEST(TSorBlockCRC, ReadKeepsTheValueAndHonoursTheRevisionGate) {
    LogCapture log("crc-gate");
    Bytes b;
    PutStr(b, "Cksum");
    Put16(b, 0xBEEF);
    for (uint16_t rev : {200, 250}) {
        TSorBlockCRC c;
        EXPECT_EQ(ReadBytesInto(c, b, rev), 0);
        EXPECT_EQ(c.CRC, 0xBEEF);
    }
    TSorBlockCRC old;
    EXPECT_EQ(ReadBytesInto(old, Bytes{0x34, 0x12}, 110), 0);
    EXPECT_EQ(old.CRC, 0x1234);
    // Sizing the block does not change the value read.
    EXPECT_EQ(old.GetSize(), 2);
    EXPECT_EQ(old.CRC, 0x1234);
    TSorBlockCRC tooNew;
    ReadBytesInto(tooNew, b, 300);
    EXPECT_EQ(tooNew.CRC, 0);
    EXPECT_NE(log.Text().find("D E\t Cksum read error: RevNo=300 > 209\n"), std::string::npos);
    TSorBlockCRC cut;
    // Seven bytes hold the name and only one CRC byte; the read returns 3 instead of 0.
    EXPECT_EQ(ReadBytesInto(cut, Bytes(b.begin(), b.begin() + 7), 200), 3);
}

TEST(TSorBlockCRC, DumpAndAssign) {
    TSorBlockCRC c;
    c.CRC = 0xBEEF;
    EXPECT_EQ(DumpOf(c), std::string(kBanner) + "// CRC \n" + kBanner + "BID = 'Cksum'\nCRC = 48879 = 0xBEEF\n");
    c.revision = 100;
    TSorBlockCRC copy;
    copy.Assign(c);
    copy.Assign(copy);
    EXPECT_EQ(copy.CRC, 0xBEEF);
    EXPECT_EQ(copy.revision, 100);
}
