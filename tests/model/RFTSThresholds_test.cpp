/*
 * Checks the RFTS threshold types. A short threshold is three 16-bit fields, and a set is an
 * Enabled flag plus four thresholds. A level holds a name, its own set, a list of per-event sets
 * and, from revision 203, an extra threshold. A universal parameter is written like a block but is
 * no block. Sample objects and their expected bytes are built side by side with ByteBuilder. The
 * tests compare them with what Write gives, read them back at several revisions, and check deep
 * copies, dumps and set counts that cannot fit the data.
 */
#include <gtest/gtest.h>

#include <string>

#include "RFTSTestUtil.h"
#include "model/RFTSThresholds.h"

namespace {

// A set with Enabled 0 and three distinct thresholds, with the fourth left at its default.
// SampleSetBytes is its exact 26-byte form.
TThresholdsRFTSSet SampleSet() {
    TThresholdsRFTSSet s;
    s.Enabled = 0;
    s.Thresholds[0] = TShortThreshold();
    s.Thresholds[0].Absolute = 1;
    s.Thresholds[0].AbsoluteThreshold = 100;
    s.Thresholds[0].RelativeThreshold = 200;
    s.Thresholds[1].AbsoluteThreshold = -5;
    s.Thresholds[1].RelativeThreshold = 7;
    s.Thresholds[2].Absolute = 1;
    s.Thresholds[2].AbsoluteThreshold = 2;
    s.Thresholds[2].RelativeThreshold = 3;
    return s;
}

Bytes SampleSetBytes() {
    ByteBuilder l;
    // Enabled, then Absolute, AbsoluteThreshold and RelativeThreshold for each of the four
    // thresholds: 1 + 4 x 3 = 13 values, or 26 bytes. -5 is stored as its 16-bit two's complement.
    l.u16(0).u16(1).u16(100).u16(200).u16(0).u16(uint16_t(-5)).u16(7).u16(1).u16(2).u16(3).u16(0).u16(0).u16(0);
    return l.b;
}

// A default set: Enabled 1, then 24 zero bytes for four zero thresholds.
Bytes DefaultSetBytes() { return Join({ByteBuilder().u16(1).b, Zeros(24)}); }

// A universal parameter is no block: the bytes it writes.
Bytes ParameterBytes(TRFTSUniversalParameter& p) {
    // A file with no path works as a memory stream. After Write, its buffer and size hold the
    // bytes written.
    TSorFile f(nullptr, "m");
    p.Write(&f);
    return Bytes(f.buffer, f.buffer + f.size);
}

// A level named "L1" with two per-event sets (the sample set and a default one).
void FillLevel(TRFTSLevel& level) {
    level.Enabled = 1;
    level.LevelName = "L1";
    // The own set differs from a default only in the fourth relative threshold, so a misplaced
    // field shows up in the bytes.
    level.OwnSet.Thresholds[3].RelativeThreshold = 9;
    // The level keeps the pointer it is given; GetThresholdSet returns that same pointer later.
    level.InsertThresholdSet(new TThresholdsRFTSSet(SampleSet()), 0);
    level.InsertThresholdSet(new TThresholdsRFTSSet, 1);
    level.ExtraThreshold.Absolute = 1;
    level.ExtraThreshold.AbsoluteThreshold = 2;
    level.ExtraThreshold.RelativeThreshold = 3;
}

void ExpectSameSet(const TThresholdsRFTSSet& a, const TThresholdsRFTSSet& b) {
    EXPECT_EQ(a.Enabled, b.Enabled);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.Thresholds[i].Absolute, b.Thresholds[i].Absolute);
        EXPECT_EQ(a.Thresholds[i].AbsoluteThreshold, b.Thresholds[i].AbsoluteThreshold);
        EXPECT_EQ(a.Thresholds[i].RelativeThreshold, b.Thresholds[i].RelativeThreshold);
    }
}

std::string ThresholdDump(int a, int abs, int rel) {
    return kDumpDashes + "// TShortThreshold \nAbsolute=" + std::to_string(a) +
           "\tAbsoluteThreshold=" + std::to_string(abs) + "\tRelativeThreshold=" + std::to_string(rel) + "\t" +
           kDumpDashes;
}

std::string DefaultSetDump() {
    std::string s = kDumpDashes + "// TThresholdsRFTSSet \nEnabled=1\t";
    for (int i = 0; i < 4; ++i) s += ThresholdDump(0, 0, 0);
    return s + kDumpDashes;
}

} // namespace

TEST(RFTSThresholds, TypesAndDefaults) {
    TShortThreshold t;
    TThresholdsRFTSSet s;
    TRFTSLevel level;
    TRFTSUniversalParameter p;
    EXPECT_EQ(t.GetBlockType(), 17);
    EXPECT_EQ(s.GetBlockType(), 18);
    EXPECT_EQ(level.GetBlockType(), 19);
    // None of the four objects reports itself empty when new, so even a default object counts as
    // having content.
    EXPECT_EQ(t.IsEmpty() + s.IsEmpty() + level.IsEmpty() + p.IsEmpty(), 0);
    EXPECT_EQ(level.GetSupportedRevision(), 0);
    EXPECT_EQ(s.Enabled, 1);
    EXPECT_EQ(level.Enabled, 0);
    EXPECT_EQ(level.GetTNTS(), 0);
    EXPECT_EQ(level.GetThresholdSet(0), nullptr);
    EXPECT_EQ(level.GetOwnSet(), &level.OwnSet);
    EXPECT_EQ(p.Name, "?");
    EXPECT_EQ(p.Scale, 1);
    EXPECT_EQ(p.Value, 0);
}

TEST(RFTSThresholds, ByteLayouts) {
    TShortThreshold t;
    t.Absolute = 1;
    t.AbsoluteThreshold = -2;
    t.RelativeThreshold = 300;
    // Written in field order Absolute, AbsoluteThreshold, RelativeThreshold, two bytes each, which
    // gives GetSize 6.
    EXPECT_EQ(WrittenBytes(t, 0), ByteBuilder().u16(1).u16(uint16_t(-2)).u16(300).b);
    EXPECT_EQ(t.GetSize(), 6);

    TThresholdsRFTSSet s = SampleSet();
    EXPECT_EQ(WrittenBytes(s, 0), SampleSetBytes());
    EXPECT_EQ(s.GetSize(), 26);

    // A level: Enabled, name, own set, TNTS, the sets, and from revision 203 the extra threshold.
    TRFTSLevel level;
    FillLevel(level);
    // Own set bytes: Enabled 1, then 22 zero bytes covering three thresholds and the first two
    // fields of the fourth, then its relative threshold 9.
    Bytes own = Join({ByteBuilder().u16(1).b, Zeros(22), ByteBuilder().u16(9).b});
    Bytes at202 = Join(
        {ByteBuilder().u16(1).str("L1").b, own, ByteBuilder().u16(2).b, SampleSetBytes(), DefaultSetBytes()});
    EXPECT_EQ(WrittenBytes(level, 202), at202);
    // 2 for Enabled, 3 for "L1" as str writes it, 26 for the own set, 2 for TNTS and 52 for the
    // two sets. After the write at 203, GetSize also counts the six extra-threshold bytes.
    EXPECT_EQ(level.GetSize(), 2 + 3 + 26 + 2 + 52);
    EXPECT_EQ(WrittenBytes(level, 203), Join({at202, ByteBuilder().u16(1).u16(2).u16(3).b}));
    EXPECT_EQ(level.GetSize(), 2 + 3 + 26 + 2 + 52 + 6);

    // A universal parameter: Name, Value, Scale.
    TRFTSUniversalParameter p;
    p.Name = "AutoLT";
    p.Value = 2500;
    p.Scale = 1000;
    EXPECT_EQ(ParameterBytes(p), ByteBuilder().str("AutoLT").u32(2500).u16(1000).b);
}

TEST(RFTSThresholds, WriteThenReadLevels) {
    // Revisions on both sides of 203 test the extra threshold both ways. Each read must stop
    // exactly at the end of the bytes and write the same bytes again.
    for (uint16_t rev : {201, 202, 203, 209}) {
        SCOPED_TRACE(rev);
        TRFTSLevel level;
        FillLevel(level);
        Bytes bytes = WrittenBytes(level, rev);
        TRFTSLevel back;
        uint64_t end = 0;
        EXPECT_EQ(ReadBytesInto(back, bytes, rev, &end), 0);
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(back.Enabled, 1);
        EXPECT_EQ(back.LevelName, "L1");
        ExpectSameSet(back.OwnSet, level.OwnSet);
        ASSERT_EQ(back.GetTNTS(), 2);
        ExpectSameSet(*back.GetThresholdSet(0), SampleSet());
        ExpectSameSet(*back.GetThresholdSet(1), TThresholdsRFTSSet());
        // Before 203 the extra threshold is not in the file and keeps its default.
        EXPECT_EQ(back.ExtraThreshold.RelativeThreshold, rev >= 203 ? 3 : 0);
        EXPECT_EQ(WrittenBytes(back, rev), bytes);
    }

    // A level read at 202 and written at 203 gains the six bytes of its extra threshold.
    TRFTSLevel level;
    FillLevel(level);
    Bytes at202 = WrittenBytes(level, 202);
    TRFTSLevel back;
    ReadBytesInto(back, at202, 202);
    // Read at 202, the extra threshold keeps its zero default and is written at 203 as six zero
    // bytes.
    EXPECT_EQ(WrittenBytes(back, 203), Join({at202, Zeros(6)}));

    TRFTSUniversalParameter p;
    p.Name = "EvtSearchStep";
    p.Value = -7;
    p.Scale = 3;
    // Read back from a stream over its own bytes: the name, a signed 32-bit value, then a 16-bit
    // scale.
    auto in = StreamOver(ParameterBytes(p));
    TRFTSUniversalParameter q;
    q.Read(in.get());
    EXPECT_EQ(q.Name, "EvtSearchStep");
    EXPECT_EQ(q.Value, -7);
    EXPECT_EQ(q.Scale, 3);
}

TEST(RFTSThresholds, PerEventSetsInsertDeleteClear) {
    TRFTSLevel level;
    auto* a = new TThresholdsRFTSSet;
    auto* b = new TThresholdsRFTSSet;
    // InsertThresholdSet returns the pointer it took.
    EXPECT_EQ(level.InsertThresholdSet(a, 0), a);
    EXPECT_EQ(level.InsertThresholdSet(b, 1), b);
    // Index 5 of two sets appends as the third.
    auto* c = new TThresholdsRFTSSet;
    EXPECT_EQ(level.InsertThresholdSet(c, 5), c);
    EXPECT_EQ(level.GetTNTS(), 3);
    EXPECT_EQ(level.GetThresholdSet(2), c);
    EXPECT_EQ(level.GetThresholdSet(9), c); // beyond the end: the last set
    auto* d = new TThresholdsRFTSSet;
    // Inserting at 0 moves a to index 1; DeleteThresholdSet(0) then removes d.
    EXPECT_EQ(level.InsertThresholdSet(d, 0), d);
    EXPECT_EQ(level.GetThresholdSet(1), a);
    level.DeleteThresholdSet(0);
    // Index 9 of three sets deletes the last one.
    level.DeleteThresholdSet(9);
    EXPECT_EQ(level.GetTNTS(), 2);
    EXPECT_EQ(level.GetThresholdSet(0), a);
    EXPECT_EQ(level.GetThresholdSet(1), b);
    level.ClearThresholdSets();
    EXPECT_EQ(level.GetTNTS(), 0);
    level.DeleteThresholdSet(0); // nothing to delete
    EXPECT_EQ(level.GetTNTS(), 0);
}

TEST(RFTSThresholds, CopiesAreDeepAndKeepTheTargetsIdentity) {
    TShortThreshold t;
    t.revision = 77;
    t.id = "keep";
    TShortThreshold src;
    src.revision = 5;
    src.AbsoluteThreshold = 44;
    // Assignment copies the field values but keeps the target's revision and id. The copy
    // constructor instead starts at revision 0.
    t = src;
    EXPECT_EQ(t.AbsoluteThreshold, 44);
    EXPECT_EQ(t.revision, 77);
    EXPECT_EQ(t.id, "keep");
    TShortThreshold copied(src);
    EXPECT_EQ(copied.revision, 0);
    EXPECT_EQ(copied.AbsoluteThreshold, 44);

    TThresholdsRFTSSet s;
    s.revision = 12;
    s = SampleSet();
    ExpectSameSet(s, SampleSet());
    EXPECT_EQ(s.revision, 12);

    TRFTSLevel level;
    FillLevel(level);
    level.revision = 203;
    // The copy gets its own per-event sets, so changing the copy's first set and clearing the copy
    // leave the original's two sets and their Enabled values untouched.
    TRFTSLevel copy(level);
    EXPECT_EQ(copy.revision, 0);
    EXPECT_EQ(copy.LevelName, "L1");
    EXPECT_EQ(copy.Enabled, 1);
    ExpectSameSet(copy.OwnSet, level.OwnSet);
    EXPECT_EQ(copy.ExtraThreshold.RelativeThreshold, 3);
    ASSERT_EQ(copy.GetTNTS(), 2);
    EXPECT_NE(copy.GetThresholdSet(0), level.GetThresholdSet(0));
    ExpectSameSet(*copy.GetThresholdSet(0), SampleSet());
    copy.GetThresholdSet(0)->Enabled = 5;
    copy.ClearThresholdSets();
    EXPECT_EQ(level.GetTNTS(), 2);
    EXPECT_EQ(level.GetThresholdSet(0)->Enabled, 0);
}

TEST(RFTSThresholds, Accessors) {
    TShortThreshold t;
    t.AbsoluteThreshold = 10;
    t.RelativeThreshold = -20;
    EXPECT_FALSE(t.IsAbsolute());
    EXPECT_EQ(t.GetThreshold(), -20);
    // Absolute counts when it is non-zero, so 3 counts. GetThreshold then returns the absolute
    // value, and otherwise the relative one.
    t.Absolute = 3;
    EXPECT_TRUE(t.IsAbsolute());
    EXPECT_EQ(t.GetThreshold(), 10);

    TThresholdsRFTSSet s = SampleSet();
    EXPECT_FALSE(s.IsEnabled());
    // Thresholds 0, 1 and 2 are the loss, reflectance and attenuation thresholds.
    EXPECT_EQ(s.GetLossThreshold(), &s.Thresholds[0]);
    EXPECT_EQ(s.GetReflectanceThreshold(), &s.Thresholds[1]);
    EXPECT_EQ(s.GetAttenuationThreshold(), &s.Thresholds[2]);

    TRFTSLevel level;
    level.LevelName = "Warn";
    // GetLevelName returns a value, so later changes to LevelName do not reach it.
    TString name = level.GetLevelName();
    level.LevelName = "x";
    EXPECT_EQ(name, "Warn");

    TRFTSUniversalParameter p;
    p.Value = 2500;
    p.Scale = 1000;
    // GetValue divides Value by Scale: 2500 / 1000 = 2.5.
    EXPECT_DOUBLE_EQ(p.GetValue(), 2.5);
}

TEST(RFTSThresholds, Dumps) {
    TThresholdsRFTSSet s;
    EXPECT_EQ(DumpOf(s), DefaultSetDump());

    TShortThreshold t;
    t.Absolute = 1;
    t.AbsoluteThreshold = -1; // printed unsigned
    t.RelativeThreshold = 250;
    EXPECT_EQ(DumpOf(t), ThresholdDump(1, 65535, 250));

    TRFTSLevel level;
    level.Enabled = 1;
    level.LevelName = "Minor";
    level.InsertThresholdSet(new TThresholdsRFTSSet, 0);
    level.revision = 202; // the extra threshold is dumped whatever the revision
    // The level dump gives the header, Enabled and the quoted name, the own set, TNTS and each
    // per-event set, then the extra threshold.
    EXPECT_EQ(DumpOf(level), kDumpDashes + "// TRFTSLevel \nEnabled=1\tLevelName='Minor'\n" + DefaultSetDump() +
                                 "TNTS=1\t" + DefaultSetDump() + ThresholdDump(0, 0, 0) + kDumpDashes);

    TRFTSUniversalParameter p;
    p.Name = "AutoLT";
    p.Value = -2500;
    p.Scale = 1000;
    EXPECT_EQ(DumpOf(p),
              kDumpDashes + "// TRFTSUniversalParameter \nName=AutoLT\tValue=-2500\tScale=1000\t" + kDumpDashes);
}

TEST(RFTSThresholds, NullStreamsRaise) {
    TShortThreshold t;
    TThresholdsRFTSSet s;
    TRFTSLevel level;
    TRFTSUniversalParameter p;
    ExpectNullStreamsRaise(t);
    ExpectNullStreamsRaise(s);
    ExpectNullStreamsRaise(level);
    ExpectNullStreamsRaise(p);
}

TEST(RFTSThresholds, LevelWithImpossibleSetCountFailsUnchanged) {
    struct Case {
        uint16_t rev;
        uint16_t tnts;
        size_t after; // bytes behind TNTS
        bool fits;
    };
    // Each case puts tnts sets after a default own set, followed by the given number of bytes. Two
    // sets need 52 bytes, plus 6 at 203 for the extra threshold, so 51 and 57 are one byte short.
    // 65535 sets cannot fit in 100 bytes.
    const Case cases[] = {
        {203, 65535, 100, false}, {202, 2, 51, false},
        {202, 2, 52, true},       {203, 2, 57, false}, // the extra threshold must fit too
        {203, 2, 58, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rev << " " << c.tnts << " " << c.after);
        Bytes bytes = Join(
            {ByteBuilder().u16(1).str("Bad").b, DefaultSetBytes(), ByteBuilder().u16(c.tnts).b, Zeros(c.after)});
        TRFTSLevel level;
        FillLevel(level);
        // A read that fits returns 0 and takes the new name and count. A read that does not fit
        // raises "Bad data exception" and leaves the name, the sets and Enabled as FillLevel set
        // them.
        if (c.fits) {
            EXPECT_EQ(ReadBytesInto(level, bytes, c.rev), 0);
            EXPECT_EQ(level.LevelName, "Bad");
            EXPECT_EQ(level.GetTNTS(), c.tnts);
        } else {
            ExpectModelError([&] { ReadBytesInto(level, bytes, c.rev); }, "Bad data exception");
            EXPECT_EQ(level.LevelName, "L1");
            EXPECT_EQ(level.GetTNTS(), 2);
            EXPECT_EQ(level.Enabled, 1);
        }
    }
}
