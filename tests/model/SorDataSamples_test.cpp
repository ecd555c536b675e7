// Whole sample traces of other makers: each reads, is written back at its own revision with
// every value and every unknown block kept, and agrees with its Map and checksum; one of them
// is compared with the values an independent reader found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TraceTestUtil.h"
#include "model/SorAxes.h"
#include "model/SorData.h"
#include "model/SorReadNotes.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

Bytes FileBytes(const std::string& path) {
    std::vector<unsigned char> b = ReadFileBytes(path);
    return Bytes(b.begin(), b.end());
}

// ---- a small JSON reader for the reference values

struct Json {
    enum Kind { kNull, kBool, kNumber, kString, kObject } kind = kNull;
    double number = 0;
    std::string text;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const {
        static const Json none;
        auto it = members.find(key);
        return it == members.end() ? none : it->second;
    }
    double Num() const { return kind == kNumber ? number : std::atof(text.c_str()); }
    const std::string& Str() const { return text; }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s(s) {}
    bool Parse(Json& out) {
        bool ok = Value(out);
        Space();
        return ok && p == s.size();
    }

private:
    void Space() {
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
    }
    bool Value(Json& v) {
        Space();
        if (p >= s.size()) return false;
        char c = s[p];
        if (c == '{') return Object(v);
        if (c == '"') {
            v.kind = Json::kString;
            return String(v.text);
        }
        if (s.compare(p, 4, "true") == 0 || s.compare(p, 5, "false") == 0) {
            v.kind = Json::kBool;
            v.number = s[p] == 't';
            p += s[p] == 't' ? 4 : 5;
            return true;
        }
        if (s.compare(p, 4, "null") == 0) {
            p += 4;
            return true;
        }
        char* end = nullptr;
        v.number = std::strtod(s.c_str() + p, &end);
        if (end == s.c_str() + p) return false;
        v.kind = Json::kNumber;
        p = size_t(end - s.c_str());
        return true;
    }
    bool String(std::string& out) {
        out.clear();
        for (++p; p < s.size(); ++p) {
            char c = s[p];
            if (c == '"') {
                ++p;
                return true;
            }
            if (c == '\\' && p + 1 < s.size()) {
                char e = s[++p];
                out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
            } else {
                out.push_back(c);
            }
        }
        return false;
    }
    bool Object(Json& v) {
        v.kind = Json::kObject;
        ++p;
        Space();
        if (p < s.size() && s[p] == '}') return ++p, true;
        while (p < s.size()) {
            Space();
            std::string key;
            if (p >= s.size() || s[p] != '"' || !String(key)) return false;
            Space();
            if (p >= s.size() || s[p++] != ':') return false;
            if (!Value(v.members[key])) return false;
            Space();
            if (p < s.size() && s[p] == ',') {
                ++p;
                continue;
            }
            if (p < s.size() && s[p] == '}') return ++p, true;
            return false;
        }
        return false;
    }
    const std::string& s;
    size_t p = 0;
};

} // namespace

// Every sample reads without error; written back at its revision it keeps every block's values
// and every unknown block byte for byte with its name and revision, its Map agrees with the
// file and it ends with a correct checksum; reading the written file gives the same blocks, and
// writing that again gives the same bytes.
TEST(SorDataSamples, ReadAndWriteBack) {
    VANTREL_REQUIRE_SAMPLES();
    std::vector<std::string> files = SampleTraceFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes original = FileBytes(path);
        TSorData t;
        TSorFile f(path.c_str(), "rb");
        {
            TSorReadNotes notes;
            ASSERT_NO_THROW(t.Read(&f));
            ASSERT_EQ(f.status, sfOk);
            // Read whole: nothing for the user to hear about.
            for (const TSorReadNote& n : notes.Notes) ADD_FAILURE() << n.Text();
        }
        TLayout before;
        ASSERT_TRUE(ParseLayout(original, before));
        EXPECT_EQ(t.Revision, int16_t(before.revision));
        EXPECT_GT(t.DataPts->TNDP, 0);

        const Bytes written = sorfix::WriteBytes(t);
        const TLayout after = ExpectLayout(written);
        EXPECT_EQ(after.revision, before.revision);
        EXPECT_EQ(t.GetSize(), int64_t(written.size()));

        // Unknown blocks: the file's bytes, name and revision, in the file's order.
        int kept = 0;
        for (const TLayoutBlock& e : before.blocks) {
            if (IsKnownBlockName(e.name)) continue;
            SCOPED_TRACE(e.name);
            ASSERT_LT(kept, t.SpecialsCount);
            TSorBlockSpecial* s = t.Specials->GetItem(kept++);
            EXPECT_EQ(std::string(s->Name.c_str()), e.name);
            EXPECT_EQ(s->revision, e.revision);
            Bytes inFile(original.begin() + long(e.offset), original.begin() + long(e.offset) + e.size);
            EXPECT_EQ(s->Bytes, inFile);
            bool found = false;
            for (const TLayoutBlock& w : after.blocks) {
                if (w.name != e.name) continue;
                found = true;
                EXPECT_EQ(w.revision, e.revision);
                EXPECT_EQ(Bytes(written.begin() + long(w.offset), written.begin() + long(w.offset) + w.size), inFile);
            }
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(kept, t.SpecialsCount);

        TSorData back;
        ASSERT_EQ(sorfix::ReadBytes(back, written), sfOk);
        EXPECT_EQ(ContentDump(back), ContentDump(t));
        EXPECT_EQ(back.Revision, t.Revision);
        EXPECT_EQ(sorfix::WriteBytes(back), written);
    }
}

// Every sample saved as each revision the save dialog offers reads back with nothing to note,
// and keeps its makers' blocks under their names and revisions, byte for byte, apart from the
// name that a block of revision 2.00 on begins with in a file of revision 2.00 on: a 1.x file's
// block without one (demo_ab's HPEvent and HPSpecialInfo) gets it, and loses it again when the
// trace goes back to its 1.x revision.
TEST(SorDataSamples, SavedAtEachRevisionReadsBackClean) {
    VANTREL_REQUIRE_SAMPLES();
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        const Bytes original = FileBytes(path);
        TLayout layout;
        ASSERT_TRUE(ParseLayout(original, layout));
        TSorData t;
        ASSERT_EQ(sorfix::ReadBytes(t, original), sfOk);
        const int16_t own = t.Revision;
        for (const int16_t revision : {int16_t(200), int16_t(110), int16_t(100), own}) {
            SCOPED_TRACE(revision);
            t.Revision = revision;
            const Bytes written = sorfix::WriteBytes(t);
            const TLayout saved = ExpectLayout(written);
            TSorData back;
            {
                TSorReadNotes notes;
                ASSERT_EQ(sorfix::ReadBytes(back, written), sfOk);
                for (const TSorReadNote& n : notes.Notes) ADD_FAILURE() << n.Text();
            }
            EXPECT_EQ(back.Revision, revision);
            ASSERT_EQ(back.SpecialsCount, t.SpecialsCount);
            int kept = 0;
            for (const TLayoutBlock& e : layout.blocks) {
                if (IsKnownBlockName(e.name)) continue;
                SCOPED_TRACE(e.name);
                Bytes expected(original.begin() + long(e.offset), original.begin() + long(e.offset) + e.size);
                const Bytes named(e.name.c_str(), e.name.c_str() + e.name.size() + 1);
                const bool beginsWithName = expected.size() >= named.size() &&
                                            std::equal(named.begin(), named.end(), expected.begin());
                if (revision >= 200 && e.revision >= 200 && !beginsWithName)
                    expected.insert(expected.begin(), named.begin(), named.end());
                const TSorBlockSpecial* s = back.Specials->GetItem(kept++);
                EXPECT_EQ(std::string(s->Name.c_str()), e.name);
                EXPECT_EQ(s->revision, e.revision);
                EXPECT_EQ(s->Bytes, expected);
                for (const TLayoutBlock& w : saved.blocks) {
                    if (w.name == e.name) {
                        EXPECT_EQ(w.revision, e.revision);
                    }
                }
            }
            // Read back, it writes the same file again.
            EXPECT_EQ(sorfix::WriteBytes(back), written);
        }
    }
}

// Every sample as the earlier builds saved it at 2.00 (a 1.x file's maker blocks as that file
// held them, without their names: demo_ab's HPEvent and HPSpecialInfo) and without its points
// reopens without a note, and again once saved now.
TEST(SorDataSamples, SavedByEarlierBuildsReopensClean) {
    VANTREL_REQUIRE_SAMPLES();
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        TSorData t;
        ASSERT_EQ(sorfix::ReadBytes(t, FileBytes(path)), sfOk);
        t.Revision = 200;
        for (int i = 0; i < t.Specials->GetCount(); ++i) t.Specials->GetItem(i)->NameOptional = false;
        TSorData empty;
        empty.Assign(t);
        delete empty.DataPts;
        empty.DataPts = new TSorBlockDataPoints;
        for (TSorData* saved : {&t, &empty}) {
            const Bytes earlier = sorfix::WriteBytes(*saved);
            TSorData back;
            {
                TSorReadNotes notes;
                ASSERT_EQ(sorfix::ReadBytes(back, earlier), sfOk);
                for (const TSorReadNote& n : notes.Notes) ADD_FAILURE() << n.Text();
            }
            EXPECT_EQ(ContentDump(back), ContentDump(*saved));
            TSorReadNotes notes;
            TSorData again;
            ASSERT_EQ(sorfix::ReadBytes(again, sorfix::WriteBytes(back)), sfOk);
            for (const TSorReadNote& n : notes.Notes) ADD_FAILURE() << n.Text();
            EXPECT_EQ(again.SpecialsCount, saved->SpecialsCount);
        }
    }
}

// Copies of the samples with one count damaged, as a hostile file would have it: each is
// refused, or read with the damaged block noted, never taken silently as an empty, shifted or
// shortened trace.
TEST(SorDataSamples, DamagedCopiesAreRefusedOrNoted) {
    VANTREL_REQUIRE_SAMPLES();
    struct Case {
        const char* file;
        std::vector<std::pair<size_t, std::pair<uint8_t, uint8_t>>> bytes; // offset: (was, becomes)
        const char* refused;                                               // the block the read stops on
        const char* doubtful;                                              // or the first block noted
    };
    const Case cases[] = {
        {"example5-exfo-rtu2ftbx735c-sm7r-ea-hrd.sor", {{10, {0x08, 0x00}}}, "Map", nullptr},        // NB 0
        {"M200_Sample_005_S13.sor", {{258, {0x01, 0xFF}}, {259, {0x00, 0xFF}}}, nullptr, "DataPts"}, // TSF -1
        {"example2-exfo-maxtester730c.sor", {{250, {0x01, 0x00}}}, nullptr, "FxdParams"},            // no pulse width
        // A maker's block's size halved: the next block, sought inside it, does not begin with its
        // name.
        {"example1-noyes-ofl280.sor", {{124, {166, 83}}}, nullptr, "Fod03Params"},
        {"example3-anritsu-accessmastermt9085.sor", {{418, {3, 2}}}, nullptr, "KeyEvents"}, // an event fewer
        // "FxdParams" becomes "FXdParams" in the Map: kept as another maker's block, in doubt.
        {"example2-exfo-maxtester730c.sor", {{45, {'x', 'X'}}}, nullptr, "FXdParams"},
        // The segments count 23 points where the points block holds 30000.
        {"example1-noyes-ofl280.sor", {{368, {0x30, 23}}, {369, {0x75, 0}}}, nullptr, "FxdParams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes b = FileBytes(SampleTraceDir() + "/" + c.file);
        ASSERT_FALSE(b.empty());
        for (const auto& [offset, change] : c.bytes) {
            ASSERT_LT(offset, b.size());
            ASSERT_EQ(b[offset], change.first) << "the sample changed at " << offset;
            b[offset] = change.second;
        }
        LogCapture log("samples-damaged");
        TSorReadNotes notes;
        TSorData t;
        const int status = ReadDamaged(t, b);
        if (c.refused) {
            EXPECT_NE(status, sfOk);
            ASSERT_NE(notes.Failure(), nullptr);
            EXPECT_EQ(notes.Failure()->Block, c.refused) << notes.Failure()->Text();
            continue;
        }
        EXPECT_EQ(status, sfOk);
        const std::vector<TSorReadNote> unread = notes.Unread();
        ASSERT_FALSE(unread.empty());
        EXPECT_EQ(unread[0].Kind, TSorReadNote::rnDoubtful);
        EXPECT_EQ(unread[0].Block, c.doubtful) << unread[0].Text();
    }
}

// The structure of each sample damaged as a copy or a transfer damages it, each block that every
// trace file holds in turn: a name changed in the Map (the block is kept as another maker's and
// the trace lacks it), the points' entry merged into the block before, bytes inserted inside the
// points. Each copy is refused or read with the damage noted, never taken as a good trace.
TEST(SorDataSamples, DamagedStructureIsNoted) {
    VANTREL_REQUIRE_SAMPLES();
    const char* const required[] = {"GenParams", "SupParams", "FxdParams", "KeyEvents", "DataPts"};
    auto contains = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        const Bytes original = FileBytes(path);
        TLayout layout;
        ASSERT_TRUE(ParseLayout(original, layout));
        LogCapture log("samples-structure");
        auto read = [&](const Bytes& bytes, std::vector<std::string>& noted) {
            TSorReadNotes notes;
            TSorData t;
            const int status = ReadDamaged(t, bytes);
            noted = NoteLines(notes);
            if (status != sfOk) {
                EXPECT_NE(notes.Failure(), nullptr);
            }
            return status;
        };
        std::vector<std::string> noted;
        for (const char* name : required) {
            SCOPED_TRACE(name);
            // The second letter changes case, as one flipped bit does.
            std::vector<TLayoutBlock> entries = layout.blocks;
            std::string changed;
            for (TLayoutBlock& e : entries)
                if (e.name == name) {
                    e.name[1] = char(e.name[1] ^ 0x20);
                    changed = e.name;
                }
            ASSERT_FALSE(changed.empty());
            ASSERT_EQ(read(WithMapEntries(original, layout, entries), noted), sfOk);
            std::vector<std::string> expected;
            if (layout.named) expected.push_back("doubtful " + changed);
            expected.push_back("missing " + std::string(name));
            EXPECT_EQ(noted, expected);
        }

        ASSERT_EQ(read(WithMapEntries(original, layout, MergedIntoPrevious(layout, "DataPts")), noted), sfOk);
        EXPECT_TRUE(contains(noted, "missing DataPts"));

        for (const TLayoutBlock& e : layout.blocks) {
            if (e.name != "DataPts") continue;
            for (const uint64_t into : {uint64_t(40), uint64_t(e.size) / 2, uint64_t(e.size) - 2}) {
                SCOPED_TRACE(into);
                Bytes longer = original;
                longer.insert(longer.begin() + long(e.offset + into), {0x11, 0x22, 0x33, 0x44});
                // Read, the file ends after its last block; or a block moved by the bytes fails.
                if (read(longer, noted) == sfOk) {
                    EXPECT_TRUE(contains(noted, "doubtful Map")) << noted.size();
                }
            }
        }
    }

    // The maker's five events of demo_ab are listed under a damaged name: the trace is noted as
    // lacking its events (the analysis then finds its own), not taken as a trace without any.
    Bytes demo = FileBytes(SampleTraceDir() + "/demo_ab.sor");
    ASSERT_EQ(demo[75], 'e');
    demo[75] ^= 0x6B;
    LogCapture log("samples-demo");
    TSorReadNotes notes;
    TSorData t;
    ASSERT_EQ(sorfix::ReadBytes(t, demo), sfOk);
    EXPECT_EQ(NoteLines(notes), std::vector<std::string>{"missing KeyEvents"});
}

// The values an independent reader found in demo_ab.sor.
TEST(SorDataSamples, MatchesTheReferenceReader) {
    VANTREL_REQUIRE_SAMPLES();
    const std::string dir = SampleTraceDir();
    Json ref;
    ASSERT_TRUE(JsonReader(ReadFileText(dir + "/demo_ab.reference.json")).Parse(ref));
    const std::string path = dir + "/" + ref["filename"].Str();
    const Bytes bytes = FileBytes(path);
    TSorData t;
    TSorFile f(path.c_str(), "rb");
    t.Read(&f);
    ASSERT_EQ(f.status, sfOk);

    // Map and blocks.
    EXPECT_EQ(t.Revision, int16_t(std::lround(std::atof(ref["version"].Str().c_str()) * 100)));
    EXPECT_EQ(t.Map->size, ref["mapblock"]["nbytes"].Num());
    EXPECT_EQ(t.Map->NB - 1, ref["mapblock"]["nblocks"].Num());
    ASSERT_EQ(t.Map->Entries->GetCount(), int(ref["blocks"].members.size()));
    int64_t pos = t.Map->size;
    for (int i = 0; i < t.Map->Entries->GetCount(); ++i) {
        TSorBlockMapBlockInfo* e = t.Map->Entries->GetItem(i);
        const Json& b = ref["blocks"][e->Name.c_str()];
        SCOPED_TRACE(e->Name.c_str());
        EXPECT_EQ(b["order"].Num(), i);
        EXPECT_EQ(b["pos"].Num(), pos);
        EXPECT_EQ(b["size"].Num(), e->BlockSize);
        EXPECT_EQ(e->BlockRevision, std::lround(std::atof(b["version"].Str().c_str()) * 100));
        pos += e->BlockSize;
    }

    // Checksum: stored, and computed over the file.
    EXPECT_EQ(t.Cksum->CRC, ref["Cksum"]["checksum"].Num());
    EXPECT_EQ(Crc16CcittFalse(bytes.data(), bytes.size() - 2), ref["Cksum"]["checksum_ours"].Num());

    const Json& gen = ref["GenParams"];
    TSorBlockGeneralParameters& g = *t.GenParams;
    EXPECT_EQ(gen["cable ID"].Str(), g.CID.c_str());
    EXPECT_EQ(gen["fiber ID"].Str(), g.FID.c_str());
    EXPECT_EQ(gen["cable code/fiber type"].Str(), g.CCD.c_str());
    EXPECT_EQ(gen["comments"].Str(), g.CMT.c_str());
    EXPECT_EQ(gen["language"].Str(), g.LC.c_str());
    EXPECT_EQ(gen["location A"].Str(), g.OL.c_str());
    EXPECT_EQ(gen["location B"].Str(), g.TL.c_str());
    EXPECT_EQ(gen["operator"].Str(), g.OP.c_str());
    EXPECT_EQ(gen["build condition"].Str().substr(0, 2), g.CDF.c_str());
    EXPECT_EQ(gen["user offset"].Num(), g.UO);
    EXPECT_EQ(gen["wavelength"].Num(), g.NW);

    const Json& sup = ref["SupParams"];
    TSorBlockSupplierParameters& s = *t.SupParams;
    EXPECT_EQ(sup["supplier"].Str(), s.SN.c_str());
    EXPECT_EQ(sup["OTDR"].Str(), s.MFID.c_str());
    EXPECT_EQ(sup["OTDR S/N"].Str(), s.OTDR.c_str());
    EXPECT_EQ(sup["module"].Str(), s.OMID.c_str());
    EXPECT_EQ(sup["module S/N"].Str(), s.OMSN.c_str());
    EXPECT_EQ(sup["software"].Str(), s.SR.c_str());
    EXPECT_EQ(sup["other"].Str(), s.OT.c_str());

    const Json& fxd = ref["FxdParams"];
    TSorBlockFixedParameters& x = *t.FxdParams;
    EXPECT_NEAR(fxd["BC"].Num(), x.GetBackscatter(), 1e-9);
    EXPECT_NEAR(fxd["EOT thr"].Num(), x.GetEndThreshold(), 1e-9);
    EXPECT_NEAR(fxd["loss thr"].Num(), x.GetLossThreshold(), 1e-9);
    EXPECT_NEAR(fxd["refl thr"].Num(), x.GetReflectanceThreshold(), 1e-9);
    EXPECT_EQ(fxd["acquisition offset"].Num(), x.AO);
    EXPECT_EQ(fxd["front panel offset"].Num(), x.FPO);
    EXPECT_NE(fxd["date/time"].Str().find("(" + std::to_string(x.DTS) + " sec)"), std::string::npos);
    EXPECT_NEAR(fxd["index"].Num(), x.GetGroupIndex(), 1e-9);
    EXPECT_EQ(fxd["noise floor level"].Num(), x.NF);
    EXPECT_EQ(fxd["noise floor scaling factor"].Num(), x.NFSF);
    EXPECT_EQ(fxd["num averages"].Num(), x.NAV);
    EXPECT_EQ(fxd["num data points"].Num(), x.GetPointCount());
    EXPECT_EQ(fxd["number of pulse width entries"].Num(), x.TPW);
    EXPECT_EQ(fxd["power offset first point"].Num(), x.PO);
    EXPECT_EQ(fxd["pulse width"].Num(), t.GetPulseWidthAtTime(t.GetStartTime()));
    EXPECT_NEAR(fxd["sample spacing"].Num(), x.GetSampleTime(0) * 1e-4, 1e-12); // microseconds
    EXPECT_EQ(fxd["unit"].Str().substr(0, 2), x.UD.c_str());
    EXPECT_NEAR(fxd["wavelength"].Num(), x.AW * 0.1, 1e-9);
    // The reference reader takes c as 299792.458 km/s, the trace format 299792.5.
    const double cRatio = 299792.5 / 299792.458;
    EXPECT_NEAR(fxd["range"].Num() * cRatio, t.GetEndDistance(), 1e-9);
    EXPECT_NEAR(fxd["resolution"].Num() * cRatio, t.GetSampleSpacing() * 1000, 1e-9);

    const Json& pts = ref["DataPts"];
    TSorBlockDataPoints& d = *t.DataPts;
    EXPECT_EQ(pts["num data points"].Num(), d.TNDP);
    EXPECT_EQ(pts["num traces"].Num(), d.TSF);
    ASSERT_EQ(d.TSF, 1);
    TSorBlockDataPoints1SF* set = d.Sets->GetItem(0);
    EXPECT_EQ(pts["num data points 2"].Num(), set->TPS);
    EXPECT_EQ(pts["scaling factor"].Num(), set->SF / 1000.0);
    double lo = 0, hi = 0;
    int32_t loAt = 0, hiAt = 0;
    d.GetMinMax(lo, hi, 0, d.TNDP, loAt, hiAt);
    EXPECT_NEAR(pts["max before offset"].Num(), -lo, 1e-9);
    EXPECT_NEAR(pts["min before offset"].Num(), -hi, 1e-9);

    const Json& ke = ref["KeyEvents"];
    TSorBlockKeyEvents& k = *t.KeyEvents;
    ASSERT_EQ(ke["num events"].Num(), k.TNKE);
    for (int i = 0; i < k.TNKE; ++i) {
        const Json& e = ke["event " + std::to_string(i + 1)];
        TSorBlockKeyEvents1E* ev = k.GetEvent(i);
        SCOPED_TRACE(i);
        EXPECT_NEAR(e["distance"].Num(), t.TimeToDistance(ev->EPT), 0.0006);
        EXPECT_NEAR(e["splice loss"].Num(), ev->GetLoss(), 1e-9);
        EXPECT_NEAR(e["refl loss"].Num(), ev->GetReflectance(), 1e-9);
        EXPECT_NEAR(e["slope"].Num(), ev->GetAttenuation(), 1e-9);
        EXPECT_EQ(e["type"].Str().substr(0, 8), std::string(ev->EC.c_str()) + ev->LMT.c_str());
        EXPECT_EQ(e["comments"].Str(), ev->CMT.c_str());
    }
    const Json& sum = ke["Summary"];
    EXPECT_NEAR(sum["total loss"].Num(), k.GetEndToEndLoss(), 1e-9);
    EXPECT_NEAR(sum["ORL"].Num(), k.GetOpticalReturnLoss(), 1e-9);
    EXPECT_NEAR(sum["loss start"].Num() * cRatio, t.TimeToDistance(k.ELMP1), 1e-6);
    EXPECT_NEAR(sum["loss end"].Num() * cRatio, t.TimeToDistance(k.ELMP2), 1e-6);
    EXPECT_NEAR(sum["ORL start"].Num() * cRatio, t.TimeToDistance(k.RLMP1), 1e-6);
    EXPECT_NEAR(sum["ORL finish"].Num() * cRatio, t.TimeToDistance(k.RLMP2), 1e-6);
}
