/*
 * Tests the general-parameters block: its defaults, its byte layout at revisions before and after
 * 200, fixed-width string handling, the revision gate, truncated input, text dumps and Assign.
 * WrittenBytes and ReadBytesInto carry each block through bytes at a chosen revision, and DumpOf
 * compares whole blocks as text. The typed BlockRoundTrip suite is specialised here so that fields
 * absent from older revisions are expected to keep their defaults after a read.
 */
#include <gtest/gtest.h>

#include "model/SorGenParams.h"
#include "tests/model/BlockFixture.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Sets every field to a value different from its default, so round trips and dumps show that each
// field was really carried.
void FillGen(TSorBlockGeneralParameters& g) {
    g.LC = "RU";
    g.CID = "Cable 7";
    g.FID = "F12";
    g.FT = 651;
    g.NW = 1550;
    g.OL = "Station A";
    g.TL = "Station B";
    g.CCD = "OKL-16";
    g.CDF = "RC";
    g.UO = -1234;
    g.UOD = 77;
    g.OP = "Ivanov";
    g.CMT = "after repair";
}

} // namespace

TEST(TSorBlockGeneralParameters, DefaultsAndBytesAtEachRevision) {
    TSorBlockGeneralParameters g;
    EXPECT_EQ(g.revision, 209);
    EXPECT_EQ(g.id, "GenParams");
    // IsEmpty is 0 even for a fresh block, so a default block is still written out.
    EXPECT_EQ(g.IsEmpty(), 0);
    EXPECT_EQ(g.GetBlockType(), 3);
    EXPECT_EQ(g.GetSupportedRevision(), 209);

    // Bytes shared by every revision: the two-byte LC default, then CID and FID as single-space
    // strings, each followed by a terminator.
    Bytes body;
    body.insert(body.end(), {'E', 'N'});
    for (int i = 0; i < 2; ++i) PutStr(body, " "); // CID FID
    struct Row {
        uint16_t rev;
        int size;
    } rows[] = {{100, 24}, {110, 24}, {200, 40}, {209, 40}};
    for (const Row& r : rows) {
        Bytes want;
        if (r.rev >= 200) PutStr(want, "GenParams");
        want.insert(want.end(), body.begin(), body.end());
        // FT (default 652) and UOD are written only from revision 200.
        if (r.rev >= 200) Put16(want, 652);
        Put16(want, 1310);
        for (int i = 0; i < 3; ++i) PutStr(want, " "); // OL TL CCD
        want.insert(want.end(), {'B', 'C'});
        Put32(want, 0);
        if (r.rev >= 200) Put32(want, 0);
        PutStr(want, " ");
        PutStr(want, " ");
        EXPECT_EQ(WrittenBytes(g, r.rev), want) << r.rev;
        // GetSize reports the revision last written. At 1.x it is LC 2 + CID 2 + FID 2 + NW 2 +
        // OL/TL/CCD 6 + CDF 2 + UO 4 + OP 2 + CMT 2 = 24. From 200 it adds the 10-byte name, 2 for
        // FT and 4 for UOD, giving 40.
        EXPECT_EQ(g.GetSize(), r.size) << r.rev;
    }
}

template <> struct TBlockRoundTrip<TSorBlockGeneralParameters> {
    static std::vector<uint16_t> Revisions() { return {100, 110, 200}; }
    static void Fill(TSorBlockGeneralParameters& g) { FillGen(g); }
    static void Prepare(TSorBlockGeneralParameters&) {}
    static void Check(TSorBlockGeneralParameters& g, TSorBlockGeneralParameters& back, uint16_t rev) {
        if (rev < 200) {
            // Absent before 2.0: they keep what they held.
            EXPECT_EQ(back.FT, 652);
            EXPECT_EQ(back.UOD, 0);
            // Copying the unread fields over lets the whole-dump comparison check everything else.
            back.FT = g.FT;
            back.UOD = g.UOD;
        }
        EXPECT_EQ(DumpOf(back), DumpOf(g));
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(GeneralParameters, BlockRoundTrip, TSorBlockGeneralParameters);

TEST(TSorBlockGeneralParameters, FixedStringsArePaddedOrCut) {
    TSorBlockGeneralParameters g;
    g.LC = "E";
    g.CDF = "BCX";
    Bytes b = WrittenBytes(g, 110);
    EXPECT_EQ(b[0], 'E');
    // A one-character LC is padded with a zero byte to its two-byte width.
    EXPECT_EQ(b[1], 0);
    TSorBlockGeneralParameters back;
    ReadBytesInto(back, b, 110);
    EXPECT_EQ(back.LC, "E");
    // A three-character CDF is cut to its two-byte width on write, so only "BC" comes back.
    EXPECT_EQ(back.CDF, "BC");
}

TEST(TSorBlockGeneralParameters, RevisionGate) {
    LogCapture log("gen-gate");
    TSorBlockGeneralParameters g;
    FillGen(g);
    Bytes bytes = WrittenBytes(g, 200);
    TSorBlockGeneralParameters tooNew;
    // Revision 300 is above the supported 209, so the read is refused and the block stays equal to
    // a fresh one.
    ReadBytesInto(tooNew, bytes, 300);
    TSorBlockGeneralParameters fresh;
    EXPECT_EQ(DumpOf(tooNew), DumpOf(fresh));
    TSorBlockGeneralParameters ok;
    // The gate still accepts 250: the read returns 0 and the comment is read normally.
    EXPECT_EQ(ReadBytesInto(ok, bytes, 250), 0);
    EXPECT_EQ(ok.CMT, "after repair");
    EXPECT_NE(log.Text().find("D E\t GenParams read error: RevNo=300 > 209\n"), std::string::npos) << log.Text();
}

TEST(TSorBlockGeneralParameters, TruncatedBlockEndsWithStatus) {
    TSorBlockGeneralParameters g;
    FillGen(g);
    Bytes bytes = WrittenBytes(g, 200);
    // Cuts at 0, inside the name, inside the body and one byte before the end each end with status
    // 3.
    for (size_t cut : {size_t(0), size_t(5), size_t(14), bytes.size() - 1}) {
        TSorBlockGeneralParameters back;
        Bytes part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(ReadBytesInto(back, part, 200), 3) << cut;
    }
}

TEST(TSorBlockGeneralParameters, DumpAndAssign) {
    TSorBlockGeneralParameters g;
    FillGen(g);
    EXPECT_EQ(DumpOf(g), std::string(kBanner) + "// GeneralParameters \n" + kBanner +
                             "BID = 'GenParams'\n"
                             "LC  = 'RU'\n"
                             "CID = 'Cable 7'\n"
                             "FID = 'F12'\n"
                             "FT  = 651\n"
                             "NW  = 1550\n"
                             "OL  = 'Station A'\n"
                             "TL  = 'Station B'\n"
                             "CCD = 'OKL-16'\n"
                             "CDF = 'RC'\n"
                             "UO  = -1234\n"
                             "UOD = 77\n"
                             "OP  = 'Ivanov'\n"
                             "CMT = 'after repair'\n");
    g.revision = 110;
    TSorBlockGeneralParameters copy;
    copy.Assign(g);
    // Self-assignment must leave the copy unchanged; Assign also carries the revision.
    copy.Assign(copy);
    EXPECT_EQ(copy.revision, 110);
    EXPECT_EQ(DumpOf(copy), DumpOf(g));
    g.CMT = "changed";
    // The copy holds its own strings, so a later change to the source does not reach it.
    EXPECT_EQ(copy.CMT, "after repair");
}
