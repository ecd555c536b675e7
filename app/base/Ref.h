// The traces the program holds: TRef is one trace with the few facts the shell needs about it
// (file path, drawing colour, vertical offset, three flags); TRefList holds the traces of one
// trace window (at most 8), their common value range, and hands out drawing colours from a
// process-wide palette.
//
// The module host hands TRef pointers to file-format modules and to the trace information
// library, which read a TRef* as a pointer to its first member, the trace pointer: SorData
// stays the first member and TRef stays a plain class without virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Color.h"
#include "model/FileStamp.h"
#include "model/SorString.h"

class TSorData;

class TRef {
public:
    // An empty trace; every flag, the colour and the offset 0; no file name.
    TRef();
    // The same with FileName := path.
    explicit TRef(const TString& path);
    explicit TRef(const char* path);
    ~TRef();
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;

    TSorData* GetSorData() const { return SorData; }

    // Color, a deep copy of the trace, FileName and Pasted from the source; Empty := 0.
    // NotSaved and OffsetY stay as they were. Nothing when the source is this object.
    void Assign(const TRef& source);

    TSorData* SorData;    // owned, never null; first member
    int32_t Pasted = 0;   // 1: a comparison copy pasted from the main window's trace buffer
    int32_t Empty = 0;    // 1: the slot holds no trace (buffer and template slots)
    int32_t NotSaved = 0; // 1: measured and never written to a file
    TString FileName;     // full path of the trace's file; empty for an unsaved measurement
    TColor Color = 0;     // drawing colour, set by TRefList::Add
    double OffsetY = 0.0; // vertical drawing offset, 1/1000 dB, set by TRefList::UpdateRanges
    // The blocks of the file UnreadFile that reading skipped, refused, missed or read in doubt,
    // one line each ("block 'NAME' at offset N: why; what was done"): the trace lacks them or
    // may hold them wrongly, so writing it over that file replaces what the file holds. Empty
    // when the trace was read whole and sound. Not copied by Assign.
    std::vector<std::string> UnreadBlocks;
    std::string UnreadFile;
    // The file StampFile as this object last read or wrote it: saving over that file when it has
    // changed since (another window or a measurement wrote it) asks first. Empty when the trace
    // was neither read nor written. Not copied by Assign.
    std::string StampFile;
    TFileStamp Stamp;

    // What the file at path is to this trace now.
    enum TFileState : int {
        fsAbsent = 0, // no file is there
        fsAsLastSeen, // the file this trace last read or wrote, unchanged since
        fsChanged,    // the file this trace last read or wrote, changed or replaced since
        fsUnseen,     // a file this trace has not read or written last
    };
    TFileState FileStateOf(const std::string& path) const;
};

static_assert(offsetof(TRef, SorData) == 0, "the libraries read a TRef* as a pointer to its trace pointer");

// The palette of the trace windows, shared by every list: navy, green, maroon, purple, grey,
// olive, black, teal. TRefList::Delete rotates it; it is never restored.
inline constexpr int kRefListCapacity = 8;
extern TColor RefColors[kRefListCapacity];

class TRefList {
public:
    // An empty list; Current 0, x range 0..1, y range 0..1.
    TRefList();
    // Deletes every trace still in the list.
    ~TRefList();
    TRefList(const TRefList&) = delete;
    TRefList& operator=(const TRefList&) = delete;

    // True while the list holds fewer than 8 traces.
    bool CanAdd() const { return Items.size() < size_t(kRefListCapacity); }
    // Appends the trace (the list then owns it), colours it from the palette by its index and
    // updates the ranges (the full recomputation only for the first trace); 1. On a full list
    // (or for a null trace) 0 and nothing changes: the caller still owns ref.
    int Add(TRef* ref);
    // Unlinks the entry at index, rotates the palette so that the traces that stay keep their
    // colours and the removed colour comes last, and moves Current back by one when it was the
    // removed entry or one behind it (so it names the same trace). The removed trace goes back to the caller, who may keep it until whatever
    // else points to it (the event table) has let go; dropping the result deletes it. Index 0
    // and indexes at or beyond the count do nothing and give null.
    std::unique_ptr<TRef> Delete(int index);
    // full: the common x and y range from the first trace; always: the last trace's OffsetY.
    void UpdateRanges(bool full);

    int GetCount() const { return int(Items.size()); }
    // The entry at index; std::out_of_range ("List index out of bounds (%d)") outside
    // 0..count-1.
    TRef* GetRef(int index) const;
    TSorData* GetSorData(int index) const;
    TRef* GetCurrentRef() const { return GetRef(Current); }
    TSorData* GetCurrentSorData() const { return GetSorData(Current); }
    // Entries whose Pasted is 0.
    int GetOwnCount() const;
    // The i-th (from 0) entry whose Pasted is 0; entry 0 when there is no such entry.
    TRef* GetOwnRef(int i) const;

    std::vector<TRef*> Items; // owned, in display order
    int32_t Current = 0;
    int32_t XMin = 0, XMax = 1; // distance x 10000
    int32_t YMin = 0, YMax = 1; // level x 1000
};
