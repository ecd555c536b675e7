/*
 * Reads, writes, copies and dumps the comparison-parameter block: a block-wide threshold set, a
 * list of levels, the active level index, an extra word and a list of universal parameters. Read
 * and Write follow one field order that the revision cuts short: up to 200 only the name, from 201
 * the set and the levels, from 202 the extra word and the parameters. Read builds new lists and
 * swaps them in only at the end. TNL and TNUP are recomputed from their lists after each change
 * these methods make, and the Event* notifications keep every level's per-event sets in step with
 * the key events.
 */
#include "model/SorRFTSParams.h"

#include <memory>

#include "model/SorError.h"

TSorBlockRFTSParameters::TSorBlockRFTSParameters()
    : Levels(new TArray_TRFTSLevel), UniversalParameters(new TArray_TRFTSUniversalParameter) {
    revision = kSorSupportedRevision;
    id = "RFTSParams";
}

TSorBlockRFTSParameters::~TSorBlockRFTSParameters() {
    delete Levels;
    delete UniversalParameters;
}

// Delegating allocates both lists before the assignment clears and refills them. The id is set
// here because the assignment skips it.
TSorBlockRFTSParameters::TSorBlockRFTSParameters(const TSorBlockRFTSParameters& other) : TSorBlockRFTSParameters() {
    id = other.id;
    *this = other;
}

TSorBlockRFTSParameters& TSorBlockRFTSParameters::operator=(const TSorBlockRFTSParameters& other) {
    // Without this guard, Clear() would empty the lists before they are copied from themselves.
    if (this == &other) return *this;
    revision = other.revision;
    BlockSet = other.BlockSet;
    ActiveLevel = other.ActiveLevel;
    ExtraWord = other.ExtraWord;
    Levels->Clear();
    // Every level and parameter is copied into a new object, and the counts are taken from the
    // rebuilt lists.
    for (int i = 0; i < other.Levels->GetCount(); ++i) Levels->Add(new TRFTSLevel(*other.Levels->GetItem(i)));
    TNL = uint16_t(Levels->GetCount());
    UniversalParameters->Clear();
    for (int i = 0; i < other.UniversalParameters->GetCount(); ++i)
        UniversalParameters->Add(new TRFTSUniversalParameter(*other.UniversalParameters->GetItem(i)));
    TNUP = uint16_t(UniversalParameters->GetCount());
    return *this;
}

void TSorBlockRFTSParameters::Assign(const TSorBlockRFTSParameters* source) {
    ThrowIfNull(source);
    *this = *source;
}

void TSorBlockRFTSParameters::Read(TSorFile* f) {
    ThrowIfNull(f);
    if (!ReadHeader(f)) return;
    const uint16_t r = revision;
    if (r <= 200) return; // the block holds only its name

    // Everything is read aside and taken over at the end, so damaged data leaves the block
    // as it was. Every count must fit in what is left before anything is allocated.
    TThresholdsRFTSSet set(BlockSet);
    // The local starts as a copy of BlockSet, and its Read then overwrites it from the file.
    set.Read(f);
    int16_t active = ActiveLevel;
    f->ReadShort(&active);
    uint16_t levelCount = 0;
    f->ReadWord(&levelCount);
    // The minimum size depends on the revision because a level's layout does. The product is taken
    // in 64 bits so that a count of 65535 cannot wrap.
    if (uint64_t(levelCount) * TRFTSLevel::MinRecordSize(r) > f->Remaining()) ThrowSorError(kSorBadData);
    auto levels = std::make_unique<TArray_TRFTSLevel>();
    for (int i = 0; i < levelCount; ++i) {
        auto* level = new TRFTSLevel; // a fresh record for every level
        // The level is added before its Read, so the list already holds it if that Read throws.
        levels->Add(level);
        level->ReadWithRevision(f, r);
    }

    int16_t extra = ExtraWord;
    std::unique_ptr<TArray_TRFTSUniversalParameter> params;
    // Below 202 nothing follows the levels, so params stays null.
    if (r >= 202) {
        f->ReadShort(&extra);
        uint16_t paramCount = 0;
        f->ReadWord(&paramCount);
        if (uint64_t(paramCount) * TRFTSUniversalParameter::kMinRecordSize > f->Remaining()) ThrowSorError(kSorBadData);
        params = std::make_unique<TArray_TRFTSUniversalParameter>();
        for (int i = 0; i < paramCount; ++i) {
            auto* p = new TRFTSUniversalParameter;
            params->Add(p);
            p->Read(f);
        }
    }

    BlockSet = set;
    ActiveLevel = active;
    delete Levels;
    Levels = levels.release();
    TNL = uint16_t(Levels->GetCount());
    // Without parameters from the file, ExtraWord and the old parameter list stay as they were.
    if (params) {
        ExtraWord = extra;
        delete UniversalParameters;
        UniversalParameters = params.release();
        TNUP = uint16_t(UniversalParameters->GetCount());
    }
}

void TSorBlockRFTSParameters::Write(TSorFile* f) {
    ThrowIfNull(f);
    const uint16_t r = revision;
    // Revision 200 writes only the id; below 200 nothing is written.
    if (r >= 200) f->WriteString(id);
    // The body holds what a reader of this revision reads back, no more.
    if (r <= 200) return;
    BlockSet.Write(f);
    f->WriteShort(&ActiveLevel);
    uint16_t levelCount = uint16_t(Levels->GetCount());
    f->WriteWord(&levelCount);
    for (int i = 0; i < levelCount; ++i) Levels->GetItem(i)->WriteWithRevision(f, r);
    // This mirrors Read: below 202 neither the extra word nor the parameters are written, even if
    // the block holds some.
    if (r < 202) return;
    f->WriteShort(&ExtraWord);
    uint16_t paramCount = uint16_t(UniversalParameters->GetCount());
    f->WriteWord(&paramCount);
    for (int i = 0; i < paramCount; ++i) UniversalParameters->GetItem(i)->Write(f);
}

void TSorBlockRFTSParameters::Dump(FILE* out) {
    std::fprintf(out, "%s// TSorBlockRFTSParameters \n", kDumpBlockLine);
    std::fprintf(out, "BID='%s'\n", id.c_str());
    BlockSet.Dump(out);
    // The unsigned view prints the -1 default as 65535.
    std::fprintf(out, "ActiveLevel=%hu\t", static_cast<unsigned short>(ActiveLevel));
    std::fprintf(out, "TNL=%hu\t", TNL);
    for (int i = 0; i < Levels->GetCount(); ++i) Levels->GetItem(i)->Dump(out);
    for (int i = 0; i < UniversalParameters->GetCount(); ++i) UniversalParameters->GetItem(i)->Dump(out);
    std::fprintf(out, "%s", kDumpBlockLine);
}

void TSorBlockRFTSParameters::ClearLevels() {
    Levels->Clear();
    TNL = 0;
}

TRFTSLevel* TSorBlockRFTSParameters::GetActiveLevel() const {
    // The check covers the -1 default. For example, ActiveLevel 2 with two levels gives null.
    if (ActiveLevel < 0 || ActiveLevel >= Levels->GetCount()) return nullptr;
    return Levels->GetItem(ActiveLevel);
}

int TSorBlockRFTSParameters::FindLevel(const TString& name) const {
    for (int i = 0; i < Levels->GetCount(); ++i)
        if (Levels->GetItem(i)->LevelName == name) return i;
    return -1;
}

void TSorBlockRFTSParameters::SetActiveLevel(int index) {
    if (index < 0 || index >= Levels->GetCount()) ThrowSorError(kSorIndexOutOfBounds);
    ActiveLevel = int16_t(index);
}

int TSorBlockRFTSParameters::IndexOfUniversalParameter(const TString& name) const {
    // Only the argument is trimmed; the stored Names are compared as they stand.
    TString key = name.Trim();
    for (int i = 0; i < UniversalParameters->GetCount(); ++i)
        if (UniversalParameters->GetItem(i)->Name == key) return i;
    return -1;
}

TRFTSUniversalParameter* TSorBlockRFTSParameters::FindUniversalParameter(const TString& name) const {
    int i = IndexOfUniversalParameter(name);
    return i < 0 ? nullptr : UniversalParameters->GetItem(i);
}

int TSorBlockRFTSParameters::EventInserted(int index) {
    for (int i = 0; i < Levels->GetCount(); ++i) {
        TRFTSLevel* level = Levels->GetItem(i);
        // Each level inserts a new copy of its own OwnSet, so no two per-event sets share one
        // object.
        level->InsertThresholdSet(new TThresholdsRFTSSet(level->OwnSet), index);
    }
    return Levels->GetCount();
}

int TSorBlockRFTSParameters::EventDeleted(int index) {
    for (int i = 0; i < Levels->GetCount(); ++i) Levels->GetItem(i)->DeleteThresholdSet(index);
    return Levels->GetCount();
}

int TSorBlockRFTSParameters::EventsCleared() {
    for (int i = 0; i < Levels->GetCount(); ++i) Levels->GetItem(i)->ClearThresholdSets();
    return Levels->GetCount();
}
