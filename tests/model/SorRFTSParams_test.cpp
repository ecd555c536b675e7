/*
 * Tests the RFTS parameters block: its block threshold set, active level, levels with their own
 * and per-event threshold sets, and named universal parameters. Fill builds one reference block,
 * and ByteLayoutsByRevision rebuilds its bytes from the nested objects' own writes so each
 * revision's added fields are pinned. Further tests cover write-back of old revisions at 203,
 * notifications that add or remove a per-event set in every level, deep copies, lookups, the dump
 * and damaged reads that must leave the target unchanged. Offsets in the damage tests follow from
 * a 26-byte threshold set: a 16-bit enabled word and four 6-byte thresholds.
 */
#include <gtest/gtest.h>

#include <string>

#include "RFTSTestUtil.h"
#include "model/SorRFTSParams.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Heap level with Enabled 1, the name, a mark in its own set's second absolute threshold and sets
// per-event sets whose first relative threshold is 100 + i; ExtraThreshold 42 reads back only at
// revisions that write it.
TRFTSLevel* NewLevel(const char* name, int sets, int16_t ownMark) {
    auto* level = new TRFTSLevel;
    level->Enabled = 1;
    level->LevelName = name;
    level->OwnSet.Thresholds[1].AbsoluteThreshold = ownMark;
    for (int i = 0; i < sets; ++i) {
        auto* s = new TThresholdsRFTSSet;
        s->Thresholds[0].RelativeThreshold = int16_t(100 + i);
        level->InsertThresholdSet(s, i);
    }
    level->ExtraThreshold.RelativeThreshold = 42;
    return level;
}

// GetValue divides Value by Scale, so 2500 with scale 1000 gives 2.5.
TRFTSUniversalParameter* NewParameter(const char* name, int32_t value, uint16_t scale) {
    auto* p = new TRFTSUniversalParameter;
    p->Name = name;
    p->Value = value;
    p->Scale = scale;
    return p;
}

// Levels L1 (two per-event sets) and L2 (none), the parameters AutoLT and EOFLMN.
void Fill(TSorBlockRFTSParameters& b) {
    b.BlockSet.Thresholds[0].AbsoluteThreshold = 11;
    b.BlockSet.Enabled = 0;
    b.ActiveLevel = 0;
    b.Levels->Add(NewLevel("L1", 2, 7));
    b.Levels->Add(NewLevel("L2", 0, 8));
    // The counts are set to match the two levels and two parameters added.
    b.TNL = 2;
    b.ExtraWord = -3;
    b.UniversalParameters->Add(NewParameter("AutoLT", 2500, 1000));
    b.UniversalParameters->Add(NewParameter("EOFLMN", 3, 1));
    b.TNUP = 2;
}

// Compares the fields NewLevel sets; the extra threshold only when withExtra, since revisions
// below 203 do not store it.
void ExpectSameLevel(TRFTSLevel& a, TRFTSLevel& b, bool withExtra) {
    EXPECT_EQ(a.Enabled, b.Enabled);
    EXPECT_EQ(a.LevelName, b.LevelName);
    EXPECT_EQ(a.OwnSet.Thresholds[1].AbsoluteThreshold, b.OwnSet.Thresholds[1].AbsoluteThreshold);
    ASSERT_EQ(a.GetTNTS(), b.GetTNTS());
    for (int i = 0; i < a.GetTNTS(); ++i)
        EXPECT_EQ(a.GetThresholdSet(i)->Thresholds[0].RelativeThreshold,
                  b.GetThresholdSet(i)->Thresholds[0].RelativeThreshold);
    if (withExtra) {
        EXPECT_EQ(a.ExtraThreshold.RelativeThreshold, b.ExtraThreshold.RelativeThreshold);
    }
}

} // namespace

TEST(RFTSParameters, NewBlockIsEmpty) {
    TSorBlockRFTSParameters b;
    EXPECT_NE(b.IsEmpty(), 0);
    EXPECT_EQ(b.revision, 209);
    EXPECT_EQ(b.id, "RFTSParams");
    EXPECT_EQ(b.GetBlockType(), 20);
    EXPECT_EQ(b.GetSupportedRevision(), 209);
    // A new block has no active level (-1) and an enabled block set, so GetActiveLevel and
    // GetLevel give null.
    EXPECT_EQ(b.ActiveLevel, -1);
    EXPECT_EQ(b.BlockSet.Enabled, 1);
    EXPECT_EQ(b.TNUP, 0);
    EXPECT_EQ(b.GetActiveLevel(), nullptr);
    EXPECT_EQ(b.GetLevel(0), nullptr);
}

TEST(RFTSParameters, ByteLayoutsByRevision) {
    TSorBlockRFTSParameters b;
    Fill(b);
    // 200: the name only; 201: set, active level, levels; 202: the universal parameters too;
    // 203: every level with its extra threshold.
    struct Row {
        uint16_t rev;
        size_t size;
    };
    // Sizes: name 11; 201 adds the 26-byte block set, active level and TNL (2 each), L1 85
    // (enabled 2, L1 3, own set 26, TNTS 2, two sets 52) and L2 33, giving 159; 202 adds
    // ExtraWord, TNUP and two 13-byte parameters, 189; 203 adds a 6-byte extra threshold per
    // level, 201.
    for (Row row : {Row{200, 11}, Row{201, 159}, Row{202, 189}, Row{203, 201}}) {
        SCOPED_TRACE(row.rev);
        Bytes bytes = WrittenBytes(b, row.rev);
        EXPECT_EQ(bytes.size(), row.size);
        EXPECT_EQ(b.GetSize(), int32_t(row.size));
        Bytes expected = ByteBuilder().str("RFTSParams").b;
        if (row.rev > 200) {
            // Each level is written at the row's revision, so the level itself decides whether its
            // extra threshold is included.
            expected = Join({expected, WrittenBytes(b.BlockSet, 0), ByteBuilder().u16(0).u16(2).b,
                             WrittenBytes(*b.GetLevel(0), row.rev), WrittenBytes(*b.GetLevel(1), row.rev)});
        }
        if (row.rev > 201) {
            ByteBuilder params;
            // -3 goes out as its 16-bit two's complement; each parameter is its name string, a
            // 32-bit value and a 16-bit scale.
            params.u16(uint16_t(-3)).u16(2).str("AutoLT").u32(2500).u16(1000).str("EOFLMN").u32(3).u16(1);
            expected = Join({expected, params.b});
        }
        EXPECT_EQ(bytes, expected);
    }
    // A 1.x revision has neither name nor body.
    EXPECT_EQ(WrittenBytes(b, 110), Bytes());
}

template <> struct TBlockRoundTrip<TSorBlockRFTSParameters> {
    static std::vector<uint16_t> Revisions() { return {200, 201, 202, 203, 209}; }
    static void Fill(TSorBlockRFTSParameters& b) { ::Fill(b); }
    static void Prepare(TSorBlockRFTSParameters&) {}
    static void Check(TSorBlockRFTSParameters& b, TSorBlockRFTSParameters& back, uint16_t rev) {
        // At 200 only the name is stored, so the read block is empty with no active level.
        if (rev == 200) {
            EXPECT_NE(back.IsEmpty(), 0);
            EXPECT_EQ(back.ActiveLevel, -1);
        } else {
            EXPECT_EQ(back.BlockSet.Enabled, 0);
            EXPECT_EQ(back.BlockSet.Thresholds[0].AbsoluteThreshold, 11);
            EXPECT_EQ(back.ActiveLevel, 0);
            ASSERT_EQ(back.TNL, 2);
            for (int i = 0; i < 2; ++i) ExpectSameLevel(*back.GetLevel(i), *b.GetLevel(i), rev >= 203);
        }
        // ExtraWord and the universal parameters exist from 202; before that the parameter count
        // reads back 0.
        if (rev >= 202) {
            EXPECT_EQ(back.ExtraWord, -3);
            ASSERT_EQ(back.TNUP, 2);
            EXPECT_EQ(back.GetUniversalParameter(1)->Name, "EOFLMN");
            EXPECT_EQ(back.GetUniversalParameter(0)->Value, 2500);
            EXPECT_EQ(back.GetUniversalParameter(0)->Scale, 1000);
        } else {
            EXPECT_EQ(back.TNUP, 0);
        }
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(RFTSParameters, BlockRoundTrip, TSorBlockRFTSParameters);

TEST(RFTSParameters, OldRevisionsAreWrittenBackAt203) {
    TSorBlockRFTSParameters b;
    Fill(b);
    for (uint16_t rev : {200, 201}) {
        SCOPED_TRACE(rev);
        Bytes bytes = WrittenBytes(b, rev);
        TSorBlockRFTSParameters back;
        ReadBytesInto(back, bytes, rev);
        Bytes at203 = WrittenBytes(back, 203);
        // 200 holds only its name: the defaults are written; 201: the levels with a zero
        // ExtraWord, no parameters and each level's default extra threshold.
        Bytes expected;
        if (rev == 200) {
            // Read back from 200 the block holds defaults, written at 203 as the name, an enabled
            // all-zero block set, active level 0xFFFF and a level count of 0.
            expected = Join({ByteBuilder().str("RFTSParams").u16(1).b, Zeros(24), ByteBuilder().u16(0xFFFF).u16(0).b});
        } else {
            // L1 ends at 126: name 11, block set with active level and TNL 30, L1 85; NewLevel's
            // extra threshold of 42 was never written at 201, so zeros follow each level.
            const size_t endOfL1 = 11 + 30 + 85;
            expected = Join({Bytes(bytes.begin(), bytes.begin() + endOfL1), Zeros(6),
                             Bytes(bytes.begin() + endOfL1, bytes.end()), Zeros(6)});
        }
        EXPECT_EQ(at203, Join({expected, Zeros(4)})); // ExtraWord 0, TNUP 0
    }
}

TEST(RFTSParameters, EventNotificationsKeepPerEventSetsInStep) {
    TSorBlockRFTSParameters b;
    b.Levels->Add(NewLevel("A", 3, 21));
    b.Levels->Add(NewLevel("B", 3, 22));
    b.TNL = 2;
    // Inserting at 1 adds a copy of each level's own set at index 1, shifting the sets 100, 101,
    // 102 to indexes 0, 2, 3; the return value 2 matches the two levels.
    EXPECT_EQ(b.EventInserted(1), 2);
    for (int i = 0; i < 2; ++i) {
        TRFTSLevel* level = b.GetLevel(i);
        ASSERT_EQ(level->GetTNTS(), 4);
        TThresholdsRFTSSet* added = level->GetThresholdSet(1);
        EXPECT_NE(added, &level->OwnSet);
        EXPECT_EQ(added->Thresholds[1].AbsoluteThreshold, 21 + i); // a copy of the level's own set
        EXPECT_EQ(level->GetThresholdSet(0)->Thresholds[0].RelativeThreshold, 100);
        EXPECT_EQ(level->GetThresholdSet(2)->Thresholds[0].RelativeThreshold, 101);
        EXPECT_EQ(level->GetThresholdSet(3)->Thresholds[0].RelativeThreshold, 102);
    }
    // Deleting index 3 removes set 102 from each level, leaving 100, the copy and 101.
    EXPECT_EQ(b.EventDeleted(3), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(b.GetLevel(i)->GetTNTS(), 3);
        EXPECT_EQ(b.GetLevel(i)->GetThresholdSet(2)->Thresholds[0].RelativeThreshold, 101);
    }
    // Clearing empties every level's per-event sets but keeps the levels themselves.
    EXPECT_EQ(b.EventsCleared(), 2);
    EXPECT_EQ(b.GetLevel(0)->GetTNTS(), 0);
    EXPECT_EQ(b.GetLevel(1)->GetTNTS(), 0);
    // Rebuilding after a clear gives one copy of the own set per event.
    for (int i = 0; i < 3; ++i) b.EventInserted(i);
    EXPECT_EQ(b.GetLevel(1)->GetTNTS(), 3);
    EXPECT_EQ(b.GetLevel(1)->GetThresholdSet(2)->Thresholds[1].AbsoluteThreshold, 22);

    TSorBlockRFTSParameters empty;
    // With no levels each notification returns 0.
    EXPECT_EQ(empty.EventInserted(0), 0);
    EXPECT_EQ(empty.EventDeleted(0), 0);
    EXPECT_EQ(empty.EventsCleared(), 0);
    // Dropping the levels, with no parameters held, leaves the block empty.
    b.ClearLevels();
    EXPECT_EQ(b.TNL, 0);
    EXPECT_NE(b.IsEmpty(), 0);
}

TEST(RFTSParameters, CopiesAreDeep) {
    TSorBlockRFTSParameters src;
    Fill(src);
    src.revision = 201;
    src.id = "Other";

    // Copy construction copies both the id and the revision.
    TSorBlockRFTSParameters constructed(src);
    EXPECT_EQ(constructed.id, "Other");
    EXPECT_EQ(constructed.revision, 201);

    TSorBlockRFTSParameters assigned;
    assigned.Levels->Add(NewLevel("old", 5, 0));
    assigned.TNL = 1;
    // Assignment replaces the five-set level already held and copies revision 201.
    assigned = src;
    EXPECT_EQ(assigned.id, "RFTSParams"); // the id stays
    EXPECT_EQ(assigned.revision, 201);

    TSorBlockRFTSParameters viaAssign;
    viaAssign.Assign(&src);
    ExpectModelError([&] { viaAssign.Assign(static_cast<const TSorBlockRFTSParameters*>(nullptr)); },
                     "Null pointer exception");

    for (TSorBlockRFTSParameters* copy : {&constructed, &assigned, &viaAssign}) {
        EXPECT_EQ(copy->BlockSet.Thresholds[0].AbsoluteThreshold, 11);
        EXPECT_EQ(copy->BlockSet.Enabled, 0);
        EXPECT_EQ(copy->ActiveLevel, 0);
        EXPECT_EQ(copy->ExtraWord, -3);
        ASSERT_EQ(copy->TNL, 2);
        ASSERT_EQ(copy->TNUP, 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(copy->GetLevel(i), src.GetLevel(i));
            ExpectSameLevel(*copy->GetLevel(i), *src.GetLevel(i), true);
            EXPECT_NE(copy->GetUniversalParameter(i), src.GetUniversalParameter(i));
            EXPECT_EQ(copy->GetUniversalParameter(i)->Name, src.GetUniversalParameter(i)->Name);
            EXPECT_EQ(copy->GetUniversalParameter(i)->Value, src.GetUniversalParameter(i)->Value);
            EXPECT_EQ(copy->GetUniversalParameter(i)->Scale, src.GetUniversalParameter(i)->Scale);
        }
        // Changing a copy's sets and parameter values must not reach the source: L1 keeps 2 sets
        // and AutoLT keeps 2500.
        copy->EventInserted(0);
        copy->GetUniversalParameter(0)->Value = 1;
    }
    EXPECT_EQ(src.GetLevel(0)->GetTNTS(), 2);
    EXPECT_EQ(src.GetUniversalParameter(0)->Value, 2500);

    TSorBlockRFTSParameters& same = assigned;
    // Self-assignment keeps both levels.
    assigned = same;
    EXPECT_EQ(assigned.TNL, 2);
}

TEST(RFTSParameters, LevelAndParameterLookups) {
    TSorBlockRFTSParameters b;
    Fill(b);
    // FindLevel matches the name exactly, case and spaces included, and returns -1 otherwise.
    EXPECT_EQ(b.FindLevel("L2"), 1);
    EXPECT_EQ(b.FindLevel("l2"), -1);
    EXPECT_EQ(b.FindLevel(" L2"), -1);
    EXPECT_EQ(b.GetActiveLevel(), b.GetLevel(0));
    b.SetActiveLevel(1);
    EXPECT_EQ(b.ActiveLevel, 1);
    EXPECT_EQ(b.GetActiveLevel(), b.GetLevel(1));
    // SetActiveLevel checks the index against the levels and keeps ActiveLevel at 1 on failure,
    // while writing 2 or -1 straight into the field makes GetActiveLevel return null.
    ExpectModelError([&] { b.SetActiveLevel(2); }, "Index out of bounds");
    ExpectModelError([&] { b.SetActiveLevel(-1); }, "Index out of bounds");
    EXPECT_EQ(b.ActiveLevel, 1);
    b.ActiveLevel = 2;
    EXPECT_EQ(b.GetActiveLevel(), nullptr);
    b.ActiveLevel = -1;
    EXPECT_EQ(b.GetActiveLevel(), nullptr);

    // Parameter lookup trims surrounding spaces and tabs but stays case-sensitive; the index form
    // gives -1 when absent.
    EXPECT_EQ(b.FindUniversalParameter("  EOFLMN\t"), b.GetUniversalParameter(1));
    EXPECT_EQ(b.IndexOfUniversalParameter("AutoLT"), 0);
    EXPECT_EQ(b.FindUniversalParameter("autolt"), nullptr);
    EXPECT_EQ(b.IndexOfUniversalParameter("AutoRT"), -1);
    EXPECT_DOUBLE_EQ(b.FindUniversalParameter("AutoLT")->GetValue(), 2.5);
}

TEST(RFTSParameters, Dump) {
    TSorBlockRFTSParameters b;
    auto* level = new TRFTSLevel;
    level->LevelName = "A";
    b.Levels->Add(level);
    b.TNL = 1;
    b.UniversalParameters->Add(NewParameter("AutoET", 3000, 1000));
    b.TNUP = 1;
    // A default threshold and set as dumped: a default set is enabled with four zero thresholds.
    std::string threshold = kDumpDashes +
                            "// TShortThreshold \nAbsolute=0\tAbsoluteThreshold=0\tRelativeThreshold=0\t" + kDumpDashes;
    std::string set = kDumpDashes + "// TThresholdsRFTSSet \nEnabled=1\t" + threshold + threshold + threshold +
                      threshold + kDumpDashes;
    // ActiveLevel -1 dumps as 65535; a default level shows Enabled 0, its quoted name, own set,
    // TNTS and extra threshold.
    EXPECT_EQ(DumpOf(b), kEquals + "// TSorBlockRFTSParameters \nBID='RFTSParams'\n" + set +
                             "ActiveLevel=65535\tTNL=1\t" + kDumpDashes + "// TRFTSLevel \nEnabled=0\tLevelName='A'\n" +
                             set + "TNTS=0\t" + threshold + kDumpDashes + kDumpDashes +
                             "// TRFTSUniversalParameter \nName=AutoET\tValue=3000\tScale=1000\t" + kDumpDashes +
                             kEquals);
}

TEST(RFTSParameters, DamagedBlocksFailUnchanged) {
    TSorBlockRFTSParameters good;
    Fill(good);
    Bytes at203 = WrittenBytes(good, 203);
    // TNL sits at offset 39: name 11, block set 26, active level 2; TNUP sits 28 bytes before the
    // end, ahead of the two 13-byte parameters.
    const size_t levelCountAt = 11 + 26 + 2;
    const size_t paramCountAt = at203.size() - 26 - 2;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes hugeLevels = at203;
    hugeLevels[levelCountAt] = 0xFF;
    hugeLevels[levelCountAt + 1] = 0xFF;
    Bytes hugeParams = at203;
    hugeParams[paramCountAt] = 0xFF;
    hugeParams[paramCountAt + 1] = 0xFF;
    Bytes hugeSets = at203;
    // L1's TNTS lies past TNL 2, enabled 2, L1 3 and the own set 26; written low byte first it
    // becomes 0x7FFF sets, which cannot fit.
    const size_t setsOfL1 = levelCountAt + 2 + 2 + 3 + 26;
    hugeSets[setsOfL1] = 0xFF;
    hugeSets[setsOfL1 + 1] = 0x7F;
    // The last case cuts the data 40 bytes into L1, which needs 91 bytes at 203.
    const Case cases[] = {
        {"level count", hugeLevels},
        {"parameter count", hugeParams},
        {"per-event set count", hugeSets},
        {"levels cut short", Bytes(at203.begin(), at203.begin() + levelCountAt + 2 + 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSorBlockRFTSParameters b;
        b.Levels->Add(NewLevel("kept", 1, 5));
        b.TNL = 1;
        b.ActiveLevel = 0;
        // Each failure must leave the block as before: the kept level, a zero block threshold and
        // no parameters.
        ExpectModelError([&] { ReadBytesInto(b, c.bytes, 203); }, "Bad data exception");
        ASSERT_EQ(b.TNL, 1);
        EXPECT_EQ(b.GetLevel(0)->LevelName, "kept");
        EXPECT_EQ(b.BlockSet.Thresholds[0].AbsoluteThreshold, 0);
        EXPECT_EQ(b.TNUP, 0);
    }

    TSorBlockRFTSParameters b;
    ExpectNullStreamsRaise(b);
}

TEST(RFTSParameters, TruncatedLevelStartsFromDefaults) {
    // Two levels fit by count, but the data ends after the second level's first field: the
    // second level takes nothing over from the first.
    TRFTSLevel* first = NewLevel("First", 1, 3);
    // The data: name, a zero block set, active level 0, TNL 2, L1 written at 202, then only the
    // second level's 16-bit enabled word 1.
    Bytes bytes = Join({ByteBuilder().str("RFTSParams").b, Zeros(26), ByteBuilder().u16(0).u16(2).b,
                        WrittenBytes(*first, 202), ByteBuilder().u16(1).b});
    delete first;
    TSorBlockRFTSParameters b;
    EXPECT_EQ(ReadBytesInto(b, bytes, 202), 3);
    ASSERT_EQ(b.TNL, 2);
    EXPECT_EQ(b.GetLevel(0)->LevelName, "First");
    EXPECT_EQ(b.GetLevel(0)->GetTNTS(), 1);
    TRFTSLevel* second = b.GetLevel(1);
    // Enabled 1 comes from the data, since a default level dumps Enabled 0; everything after it
    // stays at defaults.
    EXPECT_EQ(second->Enabled, 1);
    EXPECT_EQ(second->LevelName, "");
    EXPECT_EQ(second->GetTNTS(), 0);
    EXPECT_EQ(second->OwnSet.Thresholds[1].AbsoluteThreshold, 0);
    EXPECT_EQ(b.TNUP, 0);
}
