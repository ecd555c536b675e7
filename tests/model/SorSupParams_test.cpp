/*
 * Tests of the supplier parameters block. They check its defaults, its written bytes at each
 * revision, a round trip through the shared typed suite, the refusal of a revision above 209, a
 * truncated read, the dump text and the independence of Assign copies.
 */
#include <gtest/gtest.h>

#include "model/SorSupParams.h"
#include "tests/model/BlockFixture.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Every field gets a distinct value, so a field read or dumped in the wrong place shows up.
void FillSup(TSorBlockSupplierParameters& s) {
    s.SN = "Maker";
    s.MFID = "R-7";
    s.OTDR = "000123";
    s.OMID = "OM-1310/1550";
    s.OMSN = "M456";
    s.SR = "2.14";
    s.OT = "other";
}

} // namespace

TEST(TSorBlockSupplierParameters, DefaultsAndSizes) {
    TSorBlockSupplierParameters s;
    EXPECT_EQ(s.id, "SupParams");
    EXPECT_EQ(s.revision, 209);
    EXPECT_EQ(s.GetBlockType(), 5);
    EXPECT_EQ(s.IsEmpty(), 0);
    // Each default field is " ", and each string takes 2 bytes with its terminator, so 7 × 2 = 14
    // bytes. From revision 200 the block name "SupParams" plus its terminator (10 bytes) comes
    // first, which gives the 24 of GetSize.
    Bytes seven;
    for (int i = 0; i < 7; ++i) PutStr(seven, " ");
    Bytes named;
    PutStr(named, "SupParams");
    named.insert(named.end(), seven.begin(), seven.end());
    EXPECT_EQ(WrittenBytes(s, 100), seven);
    EXPECT_EQ(WrittenBytes(s, 110), seven);
    EXPECT_EQ(WrittenBytes(s, 200), named);
    EXPECT_EQ(s.GetSize(), 24);
}

// Round-trips the block at revisions before and after the block name appears, and compares the
// dumps.
template <> struct TBlockRoundTrip<TSorBlockSupplierParameters> {
    static std::vector<uint16_t> Revisions() { return {100, 110, 200}; }
    static void Fill(TSorBlockSupplierParameters& s) { FillSup(s); }
    static void Prepare(TSorBlockSupplierParameters&) {}
    static void Check(TSorBlockSupplierParameters& s, TSorBlockSupplierParameters& back, uint16_t) {
        EXPECT_EQ(DumpOf(back), DumpOf(s));
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(SupplierParameters, BlockRoundTrip, TSorBlockSupplierParameters);

TEST(TSorBlockSupplierParameters, RevisionGateAndTruncation) {
    LogCapture log("sup-gate");
    TSorBlockSupplierParameters s;
    FillSup(s);
    Bytes bytes = WrittenBytes(s, 200);
    TSorBlockSupplierParameters tooNew;
    // A revision above the supported 209 is refused and logged, and the fields keep their
    // defaults.
    ReadBytesInto(tooNew, bytes, 301);
    EXPECT_EQ(tooNew.SN, " ");
    EXPECT_NE(log.Text().find("D E\t SupParams read error: RevNo=301 > 209\n"), std::string::npos);
    TSorBlockSupplierParameters cut;
    // Twenty bytes hold the name (10), "Maker" (6) and "R-7" (4), so the read fails with status 3
    // at OTDR while SN keeps the value already read.
    EXPECT_EQ(ReadBytesInto(cut, Bytes(bytes.begin(), bytes.begin() + 20), 200), 3);
    EXPECT_EQ(cut.SN, "Maker");
}

TEST(TSorBlockSupplierParameters, DumpAndAssign) {
    TSorBlockSupplierParameters s;
    FillSup(s);
    EXPECT_EQ(DumpOf(s), std::string(kBanner) + "// SupplierParameters \n" + kBanner +
                             "BID  = 'SupParams'\n"
                             "SN   = 'Maker'\n"
                             "MFID = 'R-7'\n"
                             "OTDR = '000123'\n"
                             "OMID = 'OM-1310/1550'\n"
                             "OMSN = 'M456'\n"
                             "SR   = '2.14'\n"
                             "OT   = 'other'\n");
    TSorBlockSupplierParameters copy;
    copy.Assign(s);
    // Changing the source after Assign must leave the copy's strings untouched.
    s.OT += " more";
    EXPECT_EQ(copy.OT, "other");
    EXPECT_EQ(copy.OMID, "OM-1310/1550");
}
