/*
 * Implements a trace window's traces. TRef owns its TSorData for its whole life and compares file
 * stamps to classify a path against the file it last read or wrote. TRefList owns its entries and
 * colours each new one from the shared RefColors palette by position. It keeps that palette in
 * step by rotating it on deletion and derives integer value ranges from the first trace.
 */
#include "app/base/Ref.h"

#include <cstdio>
#include <stdexcept>

#include "model/SorData.h"
#include "model/SorGuard.h"

TColor RefColors[kRefListCapacity] = {clNavy, clGreen, clMaroon, clPurple, clGray, clOlive, clBlack, clTeal};

// ---- TRef ------------------------------------------------------------------------------------

TRef::TRef() : SorData(new TSorData) {}

TRef::TRef(const TString& path) : SorData(new TSorData), FileName(path) {}

TRef::TRef(const char* path) : SorData(new TSorData), FileName(path ? path : "") {}

TRef::~TRef() { delete SorData; }

void TRef::Assign(const TRef& source) {
    if (&source == this) return;
    SorData->Assign(*source.SorData);
    Color = source.Color;
    FileName = source.FileName;
    Pasted = source.Pasted;
    Empty = 0;
    // What was not read of this object's file no longer describes the trace it holds.
    UnreadBlocks.clear();
    UnreadFile.clear();
    StampFile.clear();
    Stamp = TFileStamp();
}

TRef::TFileState TRef::FileStateOf(const std::string& path) const {
    // A missing file is fsAbsent even when it is the stamped one; stamps are compared only when
    // path is the stamped file.
    const TFileStamp now = FileStampOf(path);
    if (!now.Exists) return fsAbsent;
    if (StampFile != path) return fsUnseen;
    return now == Stamp ? fsAsLastSeen : fsChanged;
}

// ---- TRefList --------------------------------------------------------------------------------

TRefList::TRefList() = default;

TRefList::~TRefList() {
    for (TRef* ref : Items) delete ref;
}

int TRefList::Add(TRef* ref) {
    if (!ref || !CanAdd()) return 0;
    size_t k = Items.size();
    Items.push_back(ref);
    // The palette index is the new entry's position, e.g. the third trace added (k = 2) gets
    // RefColors[2]; CanAdd keeps k at 7 or below.
    ref->Color = RefColors[k];
    UpdateRanges(Items.size() == 1);
    return 1;
}

std::unique_ptr<TRef> TRefList::Delete(int index) {
    if (index <= 0 || index >= GetCount()) return nullptr;
    std::unique_ptr<TRef> removed(Items[size_t(index)]);
    Items.erase(Items.begin() + index);
    TColor c = RefColors[index];
    // Deleting index 2 of palette A B C D E F G H gives A B D E F G H C, so the entries after the
    // removed one keep their colours.
    for (int j = index; j < kRefListCapacity - 1; ++j) RefColors[j] = RefColors[j + 1];
    RefColors[kRefListCapacity - 1] = c;
    // Current keeps naming the same trace; the removed current trace hands over to the one
    // before it.
    if (Current >= index) Current -= 1;
    return removed;
}

void TRefList::UpdateRanges(bool full) {
    if (Items.empty()) return;
    if (full) {
        const TSorData* s0 = Items.front()->SorData;
        // Distances scale by 10000 and levels by 1000 in long double, clamped into int32. YMin is
        // minLevel minus shift, e.g. 12.3456 and 2.5 give 12345 - 2500 = 9845.
        XMin = SaturateCast<int32_t>(s0->GetStartDistance() * 10000.0L);
        XMax = SaturateCast<int32_t>(s0->GetEndDistance() * 10000.0L);
        // Each product is truncated by itself before the difference is taken.
        int64_t minLevel = SaturateCast<int32_t>(s0->GetMinLevel() * 1000.0L);
        int64_t shift = SaturateCast<int32_t>(s0->GetShift() * 1000.0L);
        YMin = SaturateCast<int32_t>(static_cast<long double>(minLevel - shift));
        YMax = 0;
    }
    Items.back()->OffsetY = Items.back()->SorData->GetShift() * 1000.0;
}

TRef* TRefList::GetRef(int index) const {
    if (index < 0 || index >= GetCount()) {
        char text[64];
        std::snprintf(text, sizeof text, "List index out of bounds (%d)", index);
        throw std::out_of_range(text);
    }
    return Items[size_t(index)];
}

TSorData* TRefList::GetSorData(int index) const { return GetRef(index)->SorData; }

int TRefList::GetOwnCount() const {
    int n = 0;
    for (const TRef* ref : Items)
        if (ref->Pasted == 0) ++n;
    return n;
}

TRef* TRefList::GetOwnRef(int i) const {
    int seen = 0;
    for (TRef* ref : Items)
        if (ref->Pasted == 0 && seen++ == i) return ref;
    // The fallback goes through GetRef, so an empty list throws std::out_of_range here.
    return GetRef(0);
}
