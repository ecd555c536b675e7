#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/Ref.h"
#include "model/SorData.h"

namespace {

// The palette's colours as red, green and blue: navy (0, 0, 128), green (0, 128, 0), maroon
// (128, 0, 0), purple (128, 0, 128), grey (128, 128, 128), olive (128, 128, 0), black, teal
// (0, 128, 128), each stored 0x00BBGGRR.
constexpr TColor kNavy = 0x800000, kGreen = 0x008000, kMaroon = 0x000080, kPurple = 0x800080, kGrey = 0x808080,
                 kOlive = 0x008080, kBlack = 0x000000, kTeal = 0x808000;

// The palette is process-wide and rotated by every deletion: each test starts from the
// initial one and leaves it as it found it.
class RefListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved, RefColors, sizeof saved);
        const TColor initial[kRefListCapacity] = {kNavy, kGreen, kMaroon, kPurple, kGrey, kOlive, kBlack, kTeal};
        std::memcpy(RefColors, initial, sizeof initial);
    }
    void TearDown() override { std::memcpy(RefColors, saved, sizeof saved); }

    static std::vector<TColor> Colours(const TRefList& list) {
        std::vector<TColor> c;
        for (TRef* r : list.Items) c.push_back(r->Color);
        return c;
    }
    static std::vector<TColor> Palette() { return std::vector<TColor>(RefColors, RefColors + kRefListCapacity); }

    TColor saved[kRefListCapacity];
};

// A trace of one segment with n = 1.468 (one time unit is 2.0421832e-5 km).
TRef* TraceRef(int32_t ao, int32_t points, double minLevel, double shift, int32_t pasted = 0) {
    auto* ref = new TRef;
    TSorData* s = ref->SorData;
    s->FxdParams->GI = 146800;
    s->FxdParams->AO = ao;
    s->FxdParams->SetTPW(1);
    s->FxdParams->DS[0] = 10000; // one time unit between points
    s->FxdParams->NPPW[0] = points;
    s->SetMinLevel(minLevel);
    s->SetShift(shift);
    ref->Pasted = pasted;
    return ref;
}

} // namespace

TEST(TRef, ConstructionAndLayout) {
    TRef empty;
    ASSERT_NE(empty.SorData, nullptr);
    EXPECT_EQ(empty.GetSorData(), empty.SorData);
    EXPECT_EQ(empty.Pasted + empty.Empty + empty.NotSaved, 0);
    EXPECT_EQ(empty.Color, 0u);
    EXPECT_EQ(empty.OffsetY, 0.0);
    EXPECT_EQ(empty.FileName.Length(), 0);
    // The libraries read a TRef* as a pointer to the trace pointer.
    EXPECT_EQ(*reinterpret_cast<TSorData**>(&empty), empty.SorData);

    TRef named("/data/a_1310.sor");
    EXPECT_STREQ(named.FileName.c_str(), "/data/a_1310.sor");
    TRef fromString(TString("b.sor"));
    EXPECT_STREQ(fromString.FileName.c_str(), "b.sor");
}

TEST(TRef, AssignCopiesTheTraceAndKeepsTheOwnFlags) {
    TRef source("/data/src.sor");
    source.SorData->GenParams->CID = "cable 7";
    source.SorData->GenParams->NW = 1550;
    source.Color = kTeal;
    source.Pasted = 1;
    source.NotSaved = 1;
    source.OffsetY = 12.5;

    TRef target;
    target.Empty = 1;
    target.NotSaved = 0;
    target.OffsetY = -3.0;
    TSorData* own = target.SorData;
    target.Assign(source);
    EXPECT_EQ(target.SorData, own) << "the trace object stays; its content is replaced";
    EXPECT_STREQ(target.SorData->GenParams->CID.c_str(), "cable 7");
    EXPECT_EQ(target.SorData->GenParams->NW, 1550);
    EXPECT_STREQ(target.FileName.c_str(), "/data/src.sor");
    EXPECT_EQ(target.Color, kTeal);
    EXPECT_EQ(target.Pasted, 1);
    EXPECT_EQ(target.Empty, 0);
    EXPECT_EQ(target.NotSaved, 0);
    EXPECT_EQ(target.OffsetY, -3.0);

    // A deep copy: changing the source later leaves the copy alone.
    source.SorData->GenParams->CID = "changed";
    EXPECT_STREQ(target.SorData->GenParams->CID.c_str(), "cable 7");

    target.Assign(target);
    EXPECT_STREQ(target.SorData->GenParams->CID.c_str(), "cable 7");
}

TEST_F(RefListTest, EightTracesTakeThePaletteInOrderAndTheNinthIsRefused) {
    TRefList list;
    EXPECT_EQ(list.Current, 0);
    EXPECT_EQ(list.XMin, 0);
    EXPECT_EQ(list.XMax, 1);
    EXPECT_EQ(list.YMin, 0);
    EXPECT_EQ(list.YMax, 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(list.CanAdd());
        EXPECT_EQ(list.Add(new TRef), 1);
    }
    EXPECT_EQ(Colours(list), (std::vector<TColor>{kNavy, kGreen, kMaroon, kPurple, kGrey, kOlive, kBlack, kTeal}));
    EXPECT_FALSE(list.CanAdd());

    TRef ninth;
    EXPECT_EQ(list.Add(&ninth), 0);
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(ninth.Color, 0u);
    EXPECT_EQ(list.Add(nullptr), 0);
}

TEST_F(RefListTest, DeletingRotatesThePaletteSoTheRemainingKeepTheirColours) {
    TRefList list;
    for (int i = 0; i < 4; ++i) list.Add(new TRef);
    TRef* second = list.GetRef(1);
    std::unique_ptr<TRef> removed = list.Delete(1);
    EXPECT_EQ(removed.get(), second) << "the removed trace goes back to the caller";
    EXPECT_EQ(Colours(list), (std::vector<TColor>{kNavy, kMaroon, kPurple}));
    EXPECT_EQ(Palette(), (std::vector<TColor>{kNavy, kMaroon, kPurple, kGrey, kOlive, kBlack, kTeal, kGreen}));
    list.Add(new TRef);
    EXPECT_EQ(list.GetRef(3)->Color, kGrey);

    // Index 0 and indexes at or beyond the count change nothing.
    for (int bad : {0, -1, 4, 99}) {
        EXPECT_EQ(list.Delete(bad), nullptr) << bad;
        EXPECT_EQ(list.GetCount(), 4);
        EXPECT_EQ(Palette(), (std::vector<TColor>{kNavy, kMaroon, kPurple, kGrey, kOlive, kBlack, kTeal, kGreen}));
    }

    // The palette stays rotated for the next window: its first trace is still navy, its second
    // maroon.
    TRefList next;
    next.Add(new TRef);
    next.Add(new TRef);
    EXPECT_EQ(Colours(next), (std::vector<TColor>{kNavy, kMaroon}));

    // The last slot of a full list.
    TRefList full;
    for (int i = 0; i < 8; ++i) full.Add(new TRef);
    full.Delete(7);
    EXPECT_EQ(Palette(), (std::vector<TColor>{kNavy, kMaroon, kPurple, kGrey, kOlive, kBlack, kTeal, kGreen}));
}

TEST_F(RefListTest, CurrentFollowsTheDeletedTrace) {
    TRefList list;
    for (int i = 0; i < 5; ++i) list.Add(new TRef);
    list.Current = 2;
    list.Delete(2);
    EXPECT_EQ(list.Current, 1);
    list.Delete(3); // behind the current trace
    EXPECT_EQ(list.Current, 1);

    // A trace in front of the current one: Current keeps pointing at the same trace.
    list.Current = 2;
    TRef* current = list.GetCurrentRef();
    list.Delete(1);
    EXPECT_EQ(list.GetCurrentRef(), current);
    EXPECT_EQ(list.Current, 1);
}

TEST_F(RefListTest, OwnTracesSkipPastedCopies) {
    TRefList list;
    list.Add(TraceRef(0, 10, -10, 0, 1));
    list.Add(TraceRef(0, 10, -10, 0, 0));
    list.Add(TraceRef(0, 10, -10, 0, 1));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetOwnCount(), 1);
    EXPECT_EQ(list.GetOwnRef(0), list.GetRef(1));
    EXPECT_EQ(list.GetOwnRef(1), list.GetRef(0)) << "beyond the own traces: entry 0";
    EXPECT_EQ(list.GetOwnRef(-1), list.GetRef(0));
    EXPECT_EQ(list.GetSorData(2), list.GetRef(2)->SorData);
    list.Current = 2;
    EXPECT_EQ(list.GetCurrentSorData(), list.GetRef(2)->SorData);
}

TEST_F(RefListTest, IndexErrors) {
    TRefList list;
    EXPECT_THROW(list.GetCurrentRef(), std::out_of_range);
    EXPECT_THROW(list.GetOwnRef(0), std::out_of_range);
    list.Add(new TRef);
    try {
        list.GetRef(3);
        FAIL() << "no index error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.GetSorData(-1), std::out_of_range);
    EXPECT_NO_THROW(list.GetSorData(0));
}

TEST_F(RefListTest, ValueRangeComesFromTheFirstTrace) {
    TRefList list;
    // Start 60454 time units = 1.2345815 km; end 60454 + 1000 = 1.2550033 km.
    // Level range: trunc(-20000.7) - trunc(1.5) = -20001 (each product truncated by itself).
    list.Add(TraceRef(60454, 1000, -20.0007, 0.0015));
    EXPECT_EQ(list.XMin, 12345);
    EXPECT_EQ(list.XMax, 12550);
    EXPECT_EQ(list.YMin, -20001);
    EXPECT_EQ(list.YMax, 0);
    EXPECT_DOUBLE_EQ(list.GetRef(0)->OffsetY, 1.5);

    // A longer, deeper, shifted second trace gets only its own offset.
    list.Add(TraceRef(0, 100000, -60.0, -2.25));
    EXPECT_EQ(list.XMin, 12345);
    EXPECT_EQ(list.XMax, 12550);
    EXPECT_EQ(list.YMin, -20001);
    EXPECT_EQ(list.YMax, 0);
    EXPECT_DOUBLE_EQ(list.GetRef(1)->OffsetY, -2250.0);

    // A full recomputation on request.
    list.GetRef(0)->SorData->SetShift(-1.0);
    list.UpdateRanges(true);
    EXPECT_EQ(list.YMin, -20000 + 1000);

    TRefList empty;
    empty.UpdateRanges(true);
    EXPECT_EQ(empty.XMax, 1);
}

TEST_F(RefListTest, HugeValuesSaturate) {
    TRefList list;
    list.Add(TraceRef(0, 10, -1e300, 1e300));
    EXPECT_EQ(list.YMin, INT32_MIN);
}
