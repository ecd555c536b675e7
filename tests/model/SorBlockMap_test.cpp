/*
 * Checks the owning array TArray, the block map of each block's name, revision and size, the
 * revision gate that block reads pass through, the block type name table, and the decimal point in
 * printed numbers. Maps are filled by FillStandardMap, written into a memory TSorFile, sought back
 * to 0 and read. In these tests the stream's status is 0 after a full read, 2 after a refused
 * revision and 3 when the data ends early. Dumps are caught in a memory stream and compared as
 * text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdio>
#include <string>

#include "model/LogFile.h"
#include "model/SorBlockMap.h"
#include "support/TestData.h"

namespace {

// Counts live objects so a test can see which TArray calls delete their items.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

// Five entries, while NB is set to 6 by hand. size is recomputed from GetSize after the revision
// and entries are set, because the size depends on both: 86 at 200 against 82 at 110.
void FillStandardMap(TSorBlockMap& m, uint16_t rev) {
    m.revision = rev;
    m.AddEntry("GenParams", rev, 100);
    m.AddEntry("SupParams", rev, 50);
    m.AddEntry("FxdParams", rev, 92);
    m.AddEntry("DataPts", rev, 26);
    m.AddEntry("Cksum", rev, 8);
    m.NB = 6;
    m.size = m.GetSize();
}

// open_memstream allocates the text buffer itself. The buffer is complete after fclose, and the
// caller frees it.
std::string DumpText(TSorBlock& b) {
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    b.Dump(f);
    std::fclose(f);
    std::string s(text, len);
    free(text);
    return s;
}

// A block that only checks its header, to see the revision gate.
class ProbeBlock : public TSorBlock {
public:
    ProbeBlock() { id = "GenParams"; }
    int GetBlockType() override { return btGeneralParameters; }
    uint16_t GetSupportedRevision() override { return kSorSupportedRevision; }
    // Keeps ReadHeader's result: 1 when the block passes the gate, 0 when its revision is refused.
    void Read(TSorFile* f) override { passed = ReadHeader(f); }
    int passed = -1;
};

} // namespace

TEST(TArray, GetItemAndSetCount) {
    TArray<Counted> a;
    // An empty array gives null, and an index past the end gives the last item.
    EXPECT_EQ(a.GetItem(0), nullptr);
    for (int i = 0; i < 3; ++i) a.Add(new Counted);
    EXPECT_EQ(Counted::alive, 3);
    Counted* third = a.GetItem(2);
    EXPECT_EQ(a.GetItem(7), third);
    // Shrinking deletes the dropped items, and growing adds null slots.
    a.SetCount(1);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(a.GetCount(), 1);
    a.SetCount(3);
    EXPECT_EQ(a.GetItem(1), nullptr);
    a.SetItem(new Counted, 9); // beyond the end: the last slot
    EXPECT_NE(a.GetItem(2), nullptr);
    // Insert and Delete clamp the index too: 99 appends, then removes the last item.
    a.Insert(new Counted, 99);
    EXPECT_EQ(a.GetCount(), 4);
    a.Delete(99);
    EXPECT_EQ(a.GetCount(), 3);
    // Clear deletes every remaining item, so none stay alive.
    a.Clear();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(TSorBlockMap, SizesAtBothRevisions) {
    TSorBlockMap m200;
    FillStandardMap(m200, 200);
    EXPECT_EQ(m200.size, 86);
    EXPECT_EQ(m200.NB, 6);
    TSorBlockMap m110;
    FillStandardMap(m110, 110);
    EXPECT_EQ(m110.size, 82);
    TSorFile f(nullptr, "m");
    m110.Write(&f);
    EXPECT_EQ(f.size, 82u);
    // At revision 110 the map has no "Map" name, so the first entry's name starts 8 bytes in.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.buffer) + 8, 9), "GenParams"); // no "Map" name
}

TEST(TSorBlockMap, WriteThenReadBothRevisions) {
    for (uint16_t rev : {100, 110, 200}) {
        TSorBlockMap m;
        FillStandardMap(m, rev);
        TSorFile f(nullptr, "m");
        m.Write(&f);
        f.Seek(0);
        TSorBlockMap back;
        // With 209 as the limit, all three revisions pass, and each map's revision comes from its
        // own bytes.
        back.ReadWithRevision(&f, 209);
        EXPECT_EQ(f.status, 0);
        EXPECT_EQ(back.revision, rev);
        EXPECT_EQ(back.id, "Map");
        EXPECT_EQ(back.size, m.size);
        EXPECT_EQ(back.NB, 6);
        ASSERT_EQ(back.Entries->GetCount(), 5);
        EXPECT_EQ(back.Entries->GetItem(2)->Name, "FxdParams");
        EXPECT_EQ(back.Entries->GetItem(2)->BlockSize, 92);
        EXPECT_EQ(back.Entries->GetItem(4)->BlockRevision, rev);
    }
}

TEST(TSorBlockMap, RevisionAboveSupportedStopsRead) {
    // 209 is read in full. 210 stops the read with status 2 and no entries.
    for (uint16_t rev : {209, 210}) {
        TSorBlockMap m;
        FillStandardMap(m, rev);
        TSorFile f(nullptr, "m");
        m.Write(&f);
        f.Seek(0);
        TSorBlockMap back;
        back.Read(&f);
        if (rev == 209) {
            EXPECT_EQ(f.status, 0);
            EXPECT_EQ(back.Entries->GetCount(), 5);
        } else {
            EXPECT_EQ(f.status, 2);
            EXPECT_EQ(back.Entries->GetCount(), 0);
        }
    }
}

TEST(TSorBlockMap, TruncatedAndHostileMaps) {
    TSorBlockMap m;
    FillStandardMap(m, 200);
    TSorFile f(nullptr, "m");
    m.Write(&f);
    // Cut in the middle of the third entry: the first two stay, status 3.
    TSorFile cut(nullptr, "m");
    // At revision 200: the 4-byte "Map" name, 8 bytes of revision, size and count, two 16-byte
    // entries, then 5 bytes of the third.
    cut.LoadBytes(f.buffer, 4 + 8 + 16 + 16 + 5);
    TSorBlockMap back;
    back.Read(&cut);
    EXPECT_EQ(cut.status, 3);
    EXPECT_EQ(back.Entries->GetCount(), 2);

    // A negative block count is an impossible count.
    TSorFile neg(nullptr, "m");
    neg.LoadBytes(f.buffer, f.size);
    int16_t nb = -3;
    // The block count is the 16-bit value at offset 10. -3 there makes Read throw an int.
    std::memcpy(neg.buffer + 10, &nb, 2);
    TSorBlockMap bad;
    EXPECT_THROW(bad.Read(&neg), int);

    // A huge count with no entries behind it stops at the end of the data.
    TSorFile huge(nullptr, "m");
    huge.LoadBytes(f.buffer, 12);
    // 32767 entries are announced with nothing behind the count. The read ends with status 3 and
    // adds no entries.
    int16_t many = 32767;
    std::memcpy(huge.buffer + 10, &many, 2);
    TSorBlockMap big;
    big.Read(&huge);
    EXPECT_EQ(huge.status, 3);
    EXPECT_EQ(big.Entries->GetCount(), 0);
}

TEST(TSorBlockMap, DumpAndAssign) {
    TSorBlockMap m;
    FillStandardMap(m, 200);
    TSorBlockMap copy;
    copy.Assign(m);
    // Assigning the copy to itself leaves it unchanged, so the two dumps still match.
    copy.Assign(copy);
    EXPECT_EQ(DumpText(copy), DumpText(m));
    EXPECT_EQ(DumpText(m), "//===========================================\n"
                           "// Map \n"
                           "//===========================================\n"
                           "RevisionNo = 200\t Size = 86\n"
                           "NB = 6\n"
                           "ID='GenParams'\t RevisionNo = 00200 Size = 100\n"
                           "ID='SupParams'\t RevisionNo = 00200 Size = 50\n"
                           "ID='FxdParams'\t RevisionNo = 00200 Size = 92\n"
                           "ID='DataPts'\t RevisionNo = 00200 Size = 26\n"
                           "ID='Cksum'\t RevisionNo = 00200 Size = 8\n");
}

TEST(TSorBlock, RevisionGateLogsAndSkips) {
    std::string path = ScratchDir("block-gate") + "/Vantrel.log";
    TLogFile log(path.c_str());
    SetModelLog(&log);
    TSorFile f(nullptr, "m");
    f.WriteString(TString("GenParams"));
    f.Seek(0);
    ProbeBlock tooNew;
    // At 300 ReadHeader refuses, the stream does not move, and one error line is logged. At 250
    // the block passes, the stream stands behind the name, and no line is logged.
    tooNew.ReadWithRevision(&f, 300);
    EXPECT_EQ(tooNew.passed, 0);
    EXPECT_EQ(f.GetPosition(), 0u);
    ProbeBlock ok;
    ok.ReadWithRevision(&f, 250);
    EXPECT_EQ(ok.passed, 1);
    EXPECT_EQ(f.GetPosition(), 10u); // stands behind the name
    // A 1.x block has no name: the stream goes back.
    TSorFile old(nullptr, "m");
    old.WriteString(TString("other"));
    old.Seek(0);
    ProbeBlock v1;
    v1.ReadWithRevision(&old, 100);
    EXPECT_EQ(v1.passed, 1);
    EXPECT_EQ(old.GetPosition(), 0u);
    // The hook is cleared before the log file is read.
    SetModelLog(nullptr);
    std::string text = ReadFileText(path);
    EXPECT_NE(text.find("D E\t GenParams read error: RevNo=300 > 209\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("RevNo=250"), std::string::npos);
}

TEST(BlockTypeName, Table) {
    EXPECT_STREQ(BlockTypeName(1), "Map");
    EXPECT_STREQ(BlockTypeName(12), "Special Proprietary");
    EXPECT_STREQ(BlockTypeName(20), "RFTSParams");
    // Type ids with no name, such as 2, 24 and 26, give "?".
    EXPECT_STREQ(BlockTypeName(24), "?");
    EXPECT_STREQ(BlockTypeName(26), "?");
    EXPECT_STREQ(BlockTypeName(2), "?");
}

TEST(Locale, NumbersInFilesKeepADot) {
    // The test programs, like Vantrel, keep '.' for numbers even under a comma locale.
    std::string path = ScratchDir("locale-dot") + "/n.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    // Both directions are checked: printing with %lg and %.3f, and parsing with %lg.
    std::fprintf(f, "%lg %.3f", 1.5, 0.25);
    std::fclose(f);
    EXPECT_EQ(ReadFileText(path), "1.5 0.250");
    double v = 0;
    EXPECT_EQ(std::sscanf("2.75", "%lg", &v), 1);
    EXPECT_DOUBLE_EQ(v, 2.75);
}
