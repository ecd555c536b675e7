#include "model/SorData.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/LogFile.h"
#include "model/SorReadLimit.h"
#include "model/SorReadNotes.h"

namespace {

// Traces being read on this thread: the top-level trace and the traces nested in it.
thread_local int gReadDepth = 0;
// Notes made so far by the top-level read on this thread.
thread_local int gNotesOfRead = 0;

class TReadDepthScope {
public:
    TReadDepthScope() { ++gReadDepth; }
    ~TReadDepthScope() { --gReadDepth; }
    TReadDepthScope(const TReadDepthScope&) = delete;
    TReadDepthScope& operator=(const TReadDepthScope&) = delete;
};

// An error line with source 'D': the block's name and a detail formatted like printf.
__attribute__((format(printf, 2, 3))) void LogReadError(const char* text, const char* format, ...) {
    char detail[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    LogError('D', text, detail);
}

using ull = unsigned long long;

// What the read did with a block it notes.
const char kNotReadDone[] = "it was not read: the trace opens without it";
const char kDefaultsDone[] = "it was not read: the trace holds defaults in its place";
const char kReadInDoubtDone[] = "it was read as it stands: what the trace holds of it may be shifted, short or wrong";
const char kKeptInDoubtDone[] = "it was kept unread as the file holds it";
const char kSecondCopyDone[] = "it was not read: the trace holds the copy listed first";

// A note for the user about a block of the trace being read; the traces nested in it are not
// noted (their blocks are no blocks of the file).
void Note(TSorReadNote::TKind kind, const TString& block, uint64_t offset, std::string reason, std::string done = {}) {
    if (gReadDepth != 1) return;
    ++gNotesOfRead;
    TSorReadNotes::Add({kind, block.c_str(), offset, std::move(reason), std::move(done)});
}

// Runs a block's read; an impossible count or damaged data that the block raises is noted as
// the failure of that block before it passes on to the caller.
template <class Read> void ReadNoted(const TString& block, uint64_t offset, Read&& read) {
    try {
        read();
    } catch (...) {
        Note(TSorReadNote::rnDamaged, block, offset, "it holds an impossible count or value");
        throw;
    }
}

// Whether the block at the stream's position begins with the given name (its terminating zero
// included); the position does not move.
bool BeginsWithName(TSorFile* f, const TString& name) {
    const uint64_t at = f->GetPosition();
    TString read;
    f->ReadString(read);
    const bool named = f->status == sfOk && read == name;
    f->status = sfOk;
    f->Seek(at);
    return named;
}

// Whether the block at the stream's position begins with a name, a string of letters and digits
// (the first a letter) and its terminating zero, as every block of a 2.x file does; the position
// does not move.
bool BeginsWithAName(TSorFile* f) {
    const uint64_t at = f->GetPosition();
    TString read;
    f->ReadString(read);
    const char* text = read.c_str();
    bool name = f->status == sfOk && std::isalpha(static_cast<unsigned char>(text[0]));
    for (const char* c = text; name && *c; ++c) name = std::isalnum(static_cast<unsigned char>(*c));
    f->status = sfOk;
    f->Seek(at);
    return name;
}

// Why a block just read is in doubt and what the read made of it; no reason when it is sound.
struct TDoubt {
    std::string Reason;
    std::string Done = kReadInDoubtDone;
};

// What makes a block just read doubtful: it did not begin with its name (the Map's offsets are
// wrong), its fields end before or after the size its Map entry gives it (a count inside it is
// wrong, or so is the Map), or its points disagree with their total or have a negative number
// of sets. The checksum's size tells nothing (it is never used: every write makes it anew).
TDoubt ReadDoubt(TSorFile* f, TSorBlock* block, bool named, uint64_t blockStart, uint64_t size) {
    if (!named) return {"it does not begin with its name, so the Map places it wrongly"};
    if (block->GetBlockType() == btDataPoints && static_cast<TSorBlockDataPoints*>(block)->TSF < 0)
        return {"its set count TSF is " + std::to_string(static_cast<TSorBlockDataPoints*>(block)->TSF),
                "no point was read: the trace opens without points"};
    if (block->GetBlockType() == btCRC) return {};
    const uint64_t read = f->GetPosition() - blockStart;
    if (read != size)
        return {"its fields take " + std::to_string(read) + " bytes where the Map gives it " + std::to_string(size) +
                ", so a count in it or the Map is wrong"};
    if (block->GetBlockType() == btDataPoints) {
        const auto* points = static_cast<TSorBlockDataPoints*>(block);
        int64_t held = 0;
        for (int i = 0; i < points->Sets->GetCount(); ++i) held += points->Sets->GetItem(i)->TPS;
        if (held != points->TNDP)
            return {"its sets hold " + std::to_string(held) + " points where its total TNDP says " +
                    std::to_string(points->TNDP)};
    }
    return {};
}

// The blocks that every trace file lists in its Map.
const char* const kRequiredBlocks[] = {"GenParams", "SupParams", "FxdParams", "KeyEvents", "DataPts"};

// The names of the blocks in the order TSorData::Write lists and writes them; the kept blocks of
// other names stand together where the null is.
constexpr const char* kWriteOrder[] = {"GenParams",  "SupParams", "FxdParams", "KeyEvents", "LnkParams",
                                       "DataPts",    nullptr,     "QZVEvents", "QZVParams", "RFTSParams",
                                       "RFTSEvents", "EmbData",   "Cksum"};
constexpr int kKeptPlace = 6;
static_assert(kWriteOrder[kKeptPlace] == nullptr);

// Where a block of that name stands in kWriteOrder.
int WritePlace(const TString& name) {
    for (int i = 0; i < int(std::size(kWriteOrder)); ++i)
        if (kWriteOrder[i] && name == kWriteOrder[i]) return i;
    return kKeptPlace;
}

// Whether the Map lists the blocks as this program writes them, now and in its earlier builds:
// in the order of kWriteOrder, each of its own names once, the vendor parameters among them (no
// other maker's file holds this program's vendor blocks) and the checksum last. Such a file
// leaves out the points block of a trace without points, and the earlier builds wrote a 1.x
// file's maker blocks into it as the 1.x file held them, without their names.
bool ListsAsWritten(const TSorBlockMap& map) {
    int last = -1;
    bool vendor = false;
    for (int i = 0; i < map.Entries->GetCount(); ++i) {
        const TString& name = map.Entries->GetItem(i)->Name;
        const int place = WritePlace(name);
        if (place < last || (place == last && place != kKeptPlace)) return false;
        last = place;
        vendor = vendor || name == "QZVParams";
    }
    return vendor && last == int(std::size(kWriteOrder)) - 1;
}

bool Lists(const TSorBlockMap& map, const char* name) {
    for (int i = 0; i < map.Entries->GetCount(); ++i)
        if (map.Entries->GetItem(i)->Name == name) return true;
    return false;
}

} // namespace

TSorData::TSorData() { Init(); }

TSorData::~TSorData() { Clear(); }

void TSorData::Init() {
    MinLevel = -1.0;
    Shift = 0.0;
    WriteSpecials = 1;
    WriteExtraBlocks = 1;
    Revision = 200;
    Map = new TSorBlockMap;
    GenParams = new TSorBlockGeneralParameters;
    SupParams = new TSorBlockSupplierParameters;
    FxdParams = new TSorBlockFixedParameters;
    KeyEvents = new TSorBlockKeyEvents;
    LnkParams = new TSorBlockLinkParameters;
    DataPts = new TSorBlockDataPoints;
    Cksum = new TSorBlockCRC;
    RawDataPts = nullptr;
    RFTSParams = new TSorBlockRFTSParameters;
    RFTSEvents = new TSorBlockRFTSEvents;
    EmbData = new TSorBlockEmbData;
    QZVEvents = new TSorBlockQZVEvents;
    QZVParams = new TSorBlockQZVParameters;
    Specials = new TArraySBSpecial;
    SpecialsCount = 0;
    Progress = TMeasProgress();
}

void TSorData::Clear() {
    delete Map;
    delete GenParams;
    delete SupParams;
    delete FxdParams;
    delete KeyEvents;
    delete LnkParams;
    delete DataPts;
    delete Cksum;
    delete RawDataPts;
    delete RFTSParams;
    delete RFTSEvents;
    delete EmbData;
    delete QZVEvents;
    delete QZVParams;
    delete Specials;
    Map = nullptr;
    GenParams = nullptr;
    SupParams = nullptr;
    FxdParams = nullptr;
    KeyEvents = nullptr;
    LnkParams = nullptr;
    DataPts = nullptr;
    Cksum = nullptr;
    RawDataPts = nullptr;
    RFTSParams = nullptr;
    RFTSEvents = nullptr;
    EmbData = nullptr;
    QZVEvents = nullptr;
    QZVParams = nullptr;
    Specials = nullptr;
    SpecialsCount = 0;
}

void TSorData::Swap(TSorData& other) noexcept {
    std::swap(MinLevel, other.MinLevel);
    std::swap(Shift, other.Shift);
    std::swap(WriteSpecials, other.WriteSpecials);
    std::swap(WriteExtraBlocks, other.WriteExtraBlocks);
    std::swap(Revision, other.Revision);
    std::swap(Map, other.Map);
    std::swap(GenParams, other.GenParams);
    std::swap(SupParams, other.SupParams);
    std::swap(FxdParams, other.FxdParams);
    std::swap(KeyEvents, other.KeyEvents);
    std::swap(LnkParams, other.LnkParams);
    std::swap(DataPts, other.DataPts);
    std::swap(Cksum, other.Cksum);
    std::swap(RawDataPts, other.RawDataPts);
    std::swap(RFTSParams, other.RFTSParams);
    std::swap(RFTSEvents, other.RFTSEvents);
    std::swap(EmbData, other.EmbData);
    std::swap(QZVEvents, other.QZVEvents);
    std::swap(QZVParams, other.QZVParams);
    std::swap(Specials, other.Specials);
    std::swap(SpecialsCount, other.SpecialsCount);
    std::swap(Progress, other.Progress);
}

void TSorData::Assign(const TSorData& other) {
    if (this == &other) return;
    // Built aside and swapped in, so that the source may be a trace nested inside this one.
    TSorData copy;
    copy.Revision = other.Revision;
    copy.Map->Assign(*other.Map);
    copy.GenParams->Assign(*other.GenParams);
    copy.SupParams->Assign(*other.SupParams);
    copy.FxdParams->Assign(*other.FxdParams);
    copy.KeyEvents->Assign(*other.KeyEvents);
    copy.LnkParams->Assign(*other.LnkParams);
    copy.DataPts->Assign(*other.DataPts);
    copy.RFTSParams->Assign(other.RFTSParams);
    copy.RFTSEvents->Assign(other.RFTSEvents);
    copy.EmbData->Assign(other.EmbData);
    copy.QZVParams->Assign(*other.QZVParams);
    copy.QZVEvents->Assign(*other.QZVEvents);
    copy.Cksum->Assign(*other.Cksum);
    if (other.RawDataPts) {
        copy.RawDataPts = new TSorBlockDataPoints;
        copy.RawDataPts->Assign(*other.RawDataPts);
    }
    for (int i = 0; i < other.Specials->GetCount(); ++i) {
        auto* s = new TSorBlockSpecial;
        copy.Specials->Add(s);
        s->Assign(*other.Specials->GetItem(i));
    }
    copy.SpecialsCount = copy.Specials->GetCount();
    copy.MinLevel = other.MinLevel;
    copy.Shift = other.Shift;
    copy.Progress = other.Progress;
    Swap(copy);
}

void TSorData::AssignStored(const TSorData& other) {
    Assign(other);
    if (!RawDataPts) return;
    std::swap(DataPts, RawDataPts);
    delete RawDataPts;
    RawDataPts = nullptr;
}

void TSorData::AssignMeasurement(const TSorData& other) {
    if (this == &other) return;
    QZVParams->Assign(*other.QZVParams);
    DataPts->Assign(*other.DataPts);
    FxdParams->Assign(*other.FxdParams);
}

void TSorData::AssignInfo(const TSorData& other, int withModuleSerial) {
    if (this == &other) return;
    GenParams->CID = other.GenParams->CID;
    GenParams->FID = other.GenParams->FID;
    GenParams->FT = other.GenParams->FT;
    GenParams->OL = other.GenParams->OL;
    GenParams->TL = other.GenParams->TL;
    GenParams->CCD = other.GenParams->CCD;
    GenParams->CDF = other.GenParams->CDF;
    GenParams->OP = other.GenParams->OP;
    GenParams->CMT = other.GenParams->CMT;
    FxdParams->TT = other.FxdParams->TT;
    if (withModuleSerial) SupParams->OMSN = other.SupParams->OMSN;
}

void TSorData::Read(TSorFile* f) {
    Clear();
    Init();
    if (!f || f->status != sfOk) return;

    TReadDepthScope depth;
    if (gReadDepth == 1) gNotesOfRead = 0;
    if (gReadDepth > kMaxNesting + 1) {
        LogError('D', "Map", "read error: embedded traces nested too deep");
        f->status = sfReadError;
        return;
    }

    TReadLimitScope restore(f, f->GetReadLimit()); // the caller's limit comes back at the end
    // The trace ends at the read limit that the caller set (the end of an embedded record) or at
    // the end of the data.
    uint64_t end = f->DataSize();
    if (f->GetReadLimit() != 0 && f->GetReadLimit() < end) end = f->GetReadLimit();
    const uint64_t start = f->GetPosition();
    if (f->status != sfOk) return;
    const TString mapName("Map");
    if (start >= end) {
        LogReadError("Map", "read error: no trace at offset %llu (%llu bytes of data)", ull(start), ull(end));
        Note(TSorReadNote::rnDamaged, mapName, start, "there is no data");
        f->status = sfEndOfData;
        return;
    }

    f->SetReadLimit(end);
    ReadNoted(mapName, start, [&] { Map->ReadWithRevision(f, kSorSupportedRevision); });
    if (f->status != sfOk) {
        Note(TSorReadNote::rnDamaged, mapName, start, SorReadFailureText(f->status));
        return;
    }

    // Every block lies after the Map and inside the data.
    const uint64_t mapRead = f->GetPosition() - start;
    if (Map->size < 0 || uint64_t(Map->size) < mapRead || uint64_t(Map->size) > end - start) {
        LogReadError("Map", "read error: Map size %ld (%llu bytes read, %llu bytes of data)", long(Map->size),
                     ull(mapRead), ull(end - start));
        Note(TSorReadNote::rnDamaged, mapName, start, "its size does not fit the data");
        f->status = sfReadError;
        return;
    }
    // A Map that lists no block promises a trace and holds none.
    if (Map->Entries->GetCount() == 0) {
        LogReadError("Map", "read error: NB=%hd, no block listed", Map->NB);
        Note(TSorReadNote::rnDamaged, mapName, start, "it lists no block");
        f->status = sfReadError;
        return;
    }
    // Entries that end before the Map's size: the Map lost some of them (its count is wrong).
    if (uint64_t(Map->size) != mapRead)
        Note(TSorReadNote::rnDoubtful, mapName, start,
             "its entries take " + std::to_string(mapRead) + " bytes where its size says " + std::to_string(Map->size) +
                 ", so some blocks may not be listed",
             "the blocks it lists were read");
    if (!ReadBlocks(f, start, end)) return;

    Revision = int16_t(Map->revision);
    ResetLevels();
}

bool TSorData::ReadBlocks(TSorFile* f, uint64_t mapStart, uint64_t end) {
    // In a file of revision 2.00 on, every block of revision 2.00 on begins with its name, the
    // makers' own blocks too; a 1.x file's own blocks carry none, whatever revision they list.
    const bool fileNamesBlocks = Map->revision >= 200;
    uint64_t offset = mapStart + uint64_t(Map->size);
    const bool ownLayout = ListsAsWritten(*Map);
    // The fixed parameters and the points, when each was read without a doubt: where the
    // fixed parameters lie.
    std::optional<uint64_t> soundFixedAt;
    bool soundPoints = false;
    // The names of the blocks met so far: a name listed again is a second copy of its block.
    std::vector<std::string> met;
    for (int i = 0; i < Map->Entries->GetCount(); ++i) {
        TSorBlockMapBlockInfo* e = Map->Entries->GetItem(i);
        if (e->BlockSize <= 0) {
            Note(TSorReadNote::rnSkipped, e->Name, offset, "the Map gives it the size " + std::to_string(e->BlockSize),
                 kNotReadDone);
            continue;
        }
        if (f->status != sfOk) return false;
        const uint64_t blockEnd = offset + uint64_t(e->BlockSize);
        if (blockEnd > end) {
            LogReadError(e->Name.c_str(),
                         "read error: block at offset %llu of %ld bytes runs past the end of the data (%llu)",
                         ull(offset), long(e->BlockSize), ull(end));
            Note(TSorReadNote::rnDamaged, e->Name, offset, "it runs past the end of the data");
            f->status = sfEndOfData;
            return false;
        }
        const uint64_t blockStart = offset;
        f->Seek(offset);
        if (f->status != sfOk) return false;
        f->SetReadLimit(blockEnd);
        offset = blockEnd;

        const TString& name = e->Name;
        const uint16_t rev = e->BlockRevision;
        TSorBlock* block = KnownBlock(name);
        // No file lists a block twice: the copy listed first is the trace's.
        if (std::find(met.begin(), met.end(), name.c_str()) != met.end()) {
            Note(TSorReadNote::rnDoubtful, name, blockStart, "the Map lists it a second time", kSecondCopyDone);
            continue;
        }
        met.emplace_back(name.c_str());
        if (block) {
            // A block too new for its reader is left at its defaults by its own header check.
            const uint16_t supported = block->GetSupportedRevision();
            const bool tooNew = supported / 100 < rev / 100;
            if (tooNew)
                Note(TSorReadNote::rnRefused, name, blockStart,
                     "its revision " + std::to_string(rev) + " is newer than this program reads", kDefaultsDone);
            const bool named = tooNew || rev < 200 || BeginsWithName(f, block->id);
            ReadNoted(name, blockStart, [&] { block->ReadWithRevision(f, rev); });
            bool sound = !tooNew;
            if (f->status == sfOk && !tooNew) {
                const TDoubt doubt = ReadDoubt(f, block, named, blockStart, uint64_t(e->BlockSize));
                if (!doubt.Reason.empty()) {
                    Note(TSorReadNote::rnDoubtful, name, blockStart, doubt.Reason, doubt.Done);
                    sound = false;
                }
            }
            // A negative number of sets holds no points: the trace has none.
            if (block == DataPts && DataPts->TSF < 0) {
                DataPts->TNDP = 0;
                DataPts->TSF = 0;
            }
            if (block == FxdParams) soundFixedAt = sound ? std::optional<uint64_t>(blockStart) : std::nullopt;
            if (block == DataPts) soundPoints = sound;
        } else {
            const bool named = !fileNamesBlocks || rev < 200 || BeginsWithName(f, name);
            // Earlier builds of this program wrote a 1.x file's maker block into a 2.x file as the
            // 1.x file held it; one that begins with another name is named wrongly in the Map.
            const bool heldAsOneX = !named && ownLayout && !BeginsWithAName(f);
            auto kept = std::make_unique<TSorBlockSpecial>(e->BlockSize);
            kept->Name = name;
            kept->NameOptional = !fileNamesBlocks || heldAsOneX;
            ReadNoted(name, blockStart, [&] { kept->ReadWithRevision(f, rev); });
            kept->revision = rev;
            Specials->Add(kept.release());
            SpecialsCount = Specials->GetCount();
            if (!named && !heldAsOneX && f->status == sfOk)
                Note(TSorReadNote::rnDoubtful, name, blockStart,
                     "it does not begin with its name, so its name in the Map or the Map's offsets are wrong",
                     kKeptInDoubtDone);
        }
        if (f->status != sfOk) Note(TSorReadNote::rnDamaged, name, blockStart, SorReadFailureText(f->status));
    }
    if (f->status != sfOk) return true; // the caller reports the last block's failure

    // This program leaves the points block out of a trace without points: a file of its layout
    // without one, in which nothing else is in doubt, holds a trace without points.
    const bool withoutPoints = ownLayout && gNotesOfRead == 0 && offset == end;
    for (const char* required : kRequiredBlocks)
        if (!Lists(*Map, required) && !(withoutPoints && std::strcmp(required, "DataPts") == 0))
            Note(TSorReadNote::rnMissing, required, 0, "the Map does not list it", kNotReadDone);
    // A file ends where its last block does: bytes after it belong to a block the Map sizes wrongly.
    if (offset < end)
        Note(TSorReadNote::rnDoubtful, "Map", mapStart,
             "the blocks it lists end at offset " + std::to_string(offset - mapStart) + " and the file goes on for " +
                 std::to_string(end - offset) + " bytes more, so a size in it or in a block is wrong",
             "those bytes were not read");
    // The pulse-width segments count the points that the points block holds.
    if (soundFixedAt && soundPoints && FxdParams->GetPointCount() != DataPts->TNDP)
        Note(TSorReadNote::rnDoubtful, "FxdParams", *soundFixedAt,
             "its pulse-width segments count " + std::to_string(FxdParams->GetPointCount()) +
                 " points where DataPts holds " + std::to_string(DataPts->TNDP),
             "it was read as it stands: the trace's distances may be wrong");
    return true;
}

TSorBlock* TSorData::KnownBlock(const TString& name) {
    // Compared exactly: a name that differs in letter case is another maker's block.
    const std::pair<const char*, TSorBlock*> blocks[] = {
        {"GenParams", GenParams}, {"SupParams", SupParams}, {"FxdParams", FxdParams},   {"KeyEvents", KeyEvents},
        {"LnkParams", LnkParams}, {"DataPts", DataPts},     {"RFTSParams", RFTSParams}, {"RFTSEvents", RFTSEvents},
        {"EmbData", EmbData},     {"QZVEvents", QZVEvents}, {"QZVParams", QZVParams},   {"Cksum", Cksum}};
    for (const auto& [known, block] : blocks)
        if (name == known) return block;
    return nullptr;
}

int TSorData::Write(TSorFile* f) {
    if (!f) return sfWriteError;
    delete Map;
    Map = new TSorBlockMap;

    const uint16_t rev = uint16_t(Revision);
    Map->revision = rev;
    GenParams->revision = rev;
    SupParams->revision = rev;
    FxdParams->revision = rev;
    KeyEvents->revision = rev;
    LnkParams->revision = rev;
    DataPts->revision = rev;
    Cksum->revision = rev;
    // The raw copy is written in place of DataPts and so at the same revision: the Map lists
    // what the file holds.
    if (RawDataPts) RawDataPts->revision = rev;
    RFTSParams->revision = 203;
    RFTSEvents->revision = 204;
    EmbData->revision = 200;
    QZVEvents->revision = 201;
    QZVParams->revision = TSorBlockQZVParameters::kWriteRevision;

    // The blocks in the order they are written, each listed in the Map under its name; a kept
    // block keeps its name, its revision and its bytes, and a block of a file in which it need not
    // begin with its name goes into a 2.x file at a revision of 2.00 on with its name in front
    // (TSorBlockSpecial::AddsName).
    struct TEntry {
        const char* name;
        TSorBlock* block;
        TSorBlockSpecial* kept;
    };
    std::vector<TEntry> entries;
    TSorBlockDataPoints* points = RawDataPts ? RawDataPts : DataPts;
    for (int place = 0; place < int(std::size(kWriteOrder)); ++place) {
        const char* name = kWriteOrder[place];
        if (!name) {
            for (int i = 0; WriteSpecials && i < Specials->GetCount(); ++i)
                entries.push_back({Specials->GetItem(i)->Name.c_str(), nullptr, Specials->GetItem(i)});
            continue;
        }
        TSorBlock* block = std::strcmp(name, "DataPts") == 0 ? points : KnownBlock(TString(name));
        const bool vendorOrLater = place > kKeptPlace && block != Cksum;
        if ((vendorOrLater && !WriteExtraBlocks) || (block != Cksum && block->IsEmpty())) continue;
        entries.push_back({name, block, nullptr});
    }

    // NB counts the Map and every block and is a signed 16-bit number.
    if (int64_t(entries.size()) + 1 > INT16_MAX) {
        LogError('D', "Map", "write error: too many blocks for the Map");
        f->status = sfWriteError;
        return sfWriteError;
    }
    for (const TEntry& e : entries)
        if (e.kept)
            Map->AddEntry(e.name, e.kept->revision, e.kept->GetSizeIn(rev));
        else
            Map->AddEntry(e.name, e.block->revision, e.block->GetSize());
    Map->NB = int16_t(Map->Entries->GetCount() + 1);
    Map->size = Map->GetSize();

    // The size of the whole trace is known now: a memory stream takes it in one buffer.
    int64_t total = Map->size;
    for (int i = 0; i < Map->Entries->GetCount(); ++i)
        total += std::max<int32_t>(Map->Entries->GetItem(i)->BlockSize, 0);
    f->Reserve(uint64_t(total));

    // The checksum, last, holds the running sum of everything written before it.
    Map->Write(f);
    for (const TEntry& e : entries)
        if (e.kept)
            e.kept->WriteIn(f, rev);
        else
            e.block->Write(f);

    if (f->WriteFailed()) {
        LogError('D', "Map", "write error: the trace was not written whole");
        return sfWriteError;
    }
    return sfOk;
}

void TSorData::Dump(FILE* out, int headerOnly) {
    if (!out) return;
    TSorBlock* header[] = {Map,        GenParams,  SupParams, FxdParams, KeyEvents, LnkParams,
                           RFTSParams, RFTSEvents, EmbData,   QZVEvents, QZVParams};
    for (TSorBlock* b : header) {
        b->Dump(out);
        std::fflush(out);
    }
    if (headerOnly) return;
    DataPts->Dump(out);
    for (int i = 0; i < Specials->GetCount(); ++i) Specials->GetItem(i)->Dump(out);
    Cksum->Dump(out);
    std::fflush(out);
}

int64_t TSorData::GetSize() {
    TSorFile counter(nullptr, "vw");
    Write(&counter);
    return int64_t(counter.GetPosition());
}

void TSorData::ResetLevels() {
    MinLevel = DataPts->GetMinValue();
    if (QZVParams->MAX != 0) MinLevel = QZVParams->GetMinLevel();
    Shift = 0.0;
}
