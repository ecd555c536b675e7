// The standard blocks of public sample traces of other makers: each is read through its Map
// entry, checked against an independent reader's values where we have them, and written back
// byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "model/SorBlockMap.h"
#include "model/SorCksum.h"
#include "model/SorDataPts.h"
#include "model/SorFxdParams.h"
#include "model/SorGenParams.h"
#include "model/SorKeyEvents.h"
#include "model/SorSpecial.h"
#include "model/SorSupParams.h"
#include "tests/model/BlockFixture.h"

namespace {

// Picks the block object for a Map entry by its exact name. The six standard names get their own
// types. Six names of other units get nullptr, so the caller reads nothing for them. Every other
// name becomes a TSorBlockSpecial made with the entry's size and carrying its name.
std::unique_ptr<TSorBlock> BlockFor(const TSorBlockMapBlockInfo& e) {
    // Copied into a std::string so the comparisons below compare text.
    std::string name = e.Name.c_str();
    if (name == "GenParams") return std::make_unique<TSorBlockGeneralParameters>();
    if (name == "SupParams") return std::make_unique<TSorBlockSupplierParameters>();
    if (name == "FxdParams") return std::make_unique<TSorBlockFixedParameters>();
    if (name == "KeyEvents") return std::make_unique<TSorBlockKeyEvents>();
    if (name == "DataPts") return std::make_unique<TSorBlockDataPoints>();
    if (name == "Cksum") return std::make_unique<TSorBlockCRC>();
    if (name == "LnkParams" || name == "QZVEvents" || name == "QZVParams" || name == "RFTSParams" ||
        name == "RFTSEvents" || name == "EmbData")
        return nullptr; // blocks of other units
    auto s = std::make_unique<TSorBlockSpecial>(e.BlockSize);
    s->Name = e.Name;
    return s;
}

struct SampleBlocks {
    std::map<std::string, std::unique_ptr<TSorBlock>> blocks;
};

// Reads every block of a sample through its Map and checks that each one comes back whole.
SampleBlocks ReadAndRewrite(const std::string& path) {
    SampleBlocks out;
    Bytes file = ReadFileBytes(path);
    TSorFile f(path.c_str(), "rb");
    TSorBlockMap map;
    map.Read(&f);
    EXPECT_EQ(f.status, 0) << path;
    // Blocks follow the Map back to back in Map order, so the first begins at the Map's size. A
    // Map of 200 bytes whose first entry holds 100 puts that block at [200, 300) and the next at
    // 300.
    uint64_t offset = uint64_t(map.size);
    for (int i = 0; i < map.Entries->GetCount(); ++i) {
        const TSorBlockMapBlockInfo& e = *map.Entries->GetItem(i);
        std::string name = e.Name.c_str();
        uint64_t end = offset + uint64_t(e.BlockSize);
        std::unique_ptr<TSorBlock> b = BlockFor(e);
        if (b) {
            f.Seek(offset);
            f.SetReadLimit(end);
            b->ReadWithRevision(&f, e.BlockRevision);
            EXPECT_EQ(f.status, 0) << path << " " << name;
            // The reader must stop exactly at the entry's end, since stopping short or running on
            // would misplace every later block.
            EXPECT_EQ(f.GetPosition(), end) << path << " " << name;
            EXPECT_EQ(b->GetSize(), e.BlockSize) << path << " " << name;
            // The checksum is not compared, because its writer emits the running CRC of the stream
            // it writes to, and a stream holding only this block lacks the file's bytes. The size
            // check keeps the slice inside a file shorter than its Map claims.
            if (name != "Cksum" && end <= file.size()) {
                Bytes original(file.begin() + std::ptrdiff_t(offset), file.begin() + std::ptrdiff_t(end));
                EXPECT_EQ(WrittenBytes(*b, e.BlockRevision), original) << path << " " << name;
            }
            // Kept by name for the value checks; a name repeated in a Map keeps only its last
            // block.
            out.blocks[name] = std::move(b);
        }
        // Advanced for skipped entries too, so the blocks after them are still found at their
        // place.
        offset = end;
    }
    f.SetReadLimit(0);
    return out;
}

} // namespace

// Every sample must hold points and fixed parameters, and its lowest level must lie below 0 dB, so
// a trace whose points all read as zero fails.
TEST(SampleTraces, StandardBlocksReadAndWriteBackUnchanged) {
    VANTREL_REQUIRE_SAMPLES();
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        SampleBlocks s = ReadAndRewrite(path);
        EXPECT_TRUE(s.blocks.count("DataPts"));
        EXPECT_TRUE(s.blocks.count("FxdParams"));
        // Guarded because operator[] on a missing name inserts a null pointer, which the cast
        // below would dereference.
        if (s.blocks.count("DataPts")) {
            auto* d = static_cast<TSorBlockDataPoints*>(s.blocks["DataPts"].get());
            EXPECT_GT(d->TNDP, 0);
            EXPECT_LT(d->GetMinValue(), 0.0);
        }
    }
}

TEST(SampleTraces, ValuesOfTheReferenceTrace) {
    VANTREL_REQUIRE_SAMPLES();
    std::string path = SampleTraceDir() + "/demo_ab.sor";
    SampleBlocks s = ReadAndRewrite(path);
    // Nine blocks are read here and the rest are skipped by BlockFor. The lookups below need every
    // block they name, since a missing name yields a null pointer.
    ASSERT_EQ(s.blocks.size(), 9u);

    auto* gen = static_cast<TSorBlockGeneralParameters*>(s.blocks["GenParams"].get());
    EXPECT_EQ(gen->revision, 101);
    EXPECT_EQ(gen->LC, "EN");
    EXPECT_EQ(gen->CID, "K1 AB");
    EXPECT_EQ(gen->CDF, "CC");
    EXPECT_EQ(gen->NW, 1310);
    EXPECT_EQ(gen->OP, "HP ");
    EXPECT_EQ(gen->CMT, "HP Emulation SW");

    auto* sup = static_cast<TSorBlockSupplierParameters*>(s.blocks["SupParams"].get());
    EXPECT_EQ(sup->SN, "Hewlett Packard");
    EXPECT_EQ(sup->MFID, "E6000A ");
    EXPECT_EQ(sup->OMSN, "DE37300051 ");
    EXPECT_EQ(sup->OT, "A3717-00051\n28.01.98 ");

    auto* fxd = static_cast<TSorBlockFixedParameters*>(s.blocks["FxdParams"].get());
    EXPECT_EQ(fxd->DTS, 886668374u);
    EXPECT_EQ(fxd->UD, "mt");
    EXPECT_EQ(fxd->AW, 13100);
    EXPECT_EQ(fxd->TPW, 1);
    EXPECT_EQ(fxd->PWU[0], 1000);
    EXPECT_EQ(fxd->GetPointCount(), 11776);
    EXPECT_EQ(fxd->GI, 147110);
    EXPECT_DOUBLE_EQ(fxd->GetBackscatter(), -81.5);
    EXPECT_EQ(fxd->NAV, 30);
    EXPECT_EQ(fxd->NF, 52058);
    EXPECT_EQ(fxd->NFSF, 1000);
    EXPECT_DOUBLE_EQ(fxd->GetEndThreshold(), 5.0);
    // The span is points times sample spacing: 11776 × 0.02499999 × 1e4 ≈ 2943998.8, allowed to
    // differ by 1.0.
    EXPECT_NEAR(fxd->GetEndTime() - fxd->GetStartTime(), 11776 * 0.02499999 * 1e4, 1.0);

    auto* ke = static_cast<TSorBlockKeyEvents*>(s.blocks["KeyEvents"].get());
    ASSERT_EQ(ke->TNKE, 5);
    // Expected per event: code, distance in km, slope, splice loss and reflectance.
    struct Ev {
        const char* code;
        double km, slope, splice, refl;
    } ev[] = {{"1F9999", 0.000, 0.000, 0.000, -50.000},
              {"0F9999", 12.711, 0.344, 0.209, 0.000},
              {"1F9999", 25.351, 0.342, 0.087, -51.514},
              {"0F9999", 38.047, 0.344, 0.149, 0.000},
              {"1E9999", 50.728, 0.344, 13.232, -16.726}};
    for (int i = 0; i < 5; ++i) {
        const TSorBlockKeyEvents1E* e = ke->GetEvent(i);
        EXPECT_EQ(e->EN, i + 1);
        EXPECT_EQ(e->EC, ev[i].code);
        EXPECT_EQ(e->LMT, "LS");
        // The table holds three decimals, hence a distance tolerance of 0.0006 km.
        EXPECT_NEAR(fxd->TimeToDistance(e->EPT), ev[i].km, 0.0006) << i;
        EXPECT_DOUBLE_EQ(e->GetAttenuation(), ev[i].slope);
        EXPECT_DOUBLE_EQ(e->GetLoss(), ev[i].splice);
        EXPECT_DOUBLE_EQ(e->GetReflectance(), ev[i].refl);
        // Only the fifth event is an end event.
        EXPECT_EQ(e->IsEndEvent(), i == 4 ? 1 : 0);
    }
    // The loss span ends where the fifth event lies, to within the table's rounding.
    EXPECT_NEAR(fxd->TimeToDistance(ke->ELMP2), 50.727876, 1e-5);

    auto* dp = static_cast<TSorBlockDataPoints*>(s.blocks["DataPts"].get());
    EXPECT_EQ(dp->TNDP, 11776);
    EXPECT_EQ(dp->TSF, 1);
    double mn, mx;
    int32_t imn, imx;
    // Searches the whole trace, [0, TNDP).
    dp->GetMinMax(mn, mx, 0, dp->TNDP, imn, imx);
    EXPECT_DOUBLE_EQ(mn, -65.535);
    EXPECT_DOUBLE_EQ(mx, -15.829);

    auto* crc = static_cast<TSorBlockCRC*>(s.blocks["Cksum"].get());
    EXPECT_EQ(crc->CRC, 38827);
    auto* kept = static_cast<TSorBlockSpecial*>(s.blocks["HPSpecialInfo"].get());
    // The unknown block keeps its length and the revision it was read with.
    EXPECT_EQ(kept->Length, 1506);
    EXPECT_EQ(kept->revision, 222);
}
