// What reading a trace left out, doubted or stopped on, for the program to tell the user: each
// block that the read skipped (its Map entry gives it no size), refused (a revision newer than
// this reader knows), read or kept in doubt (the Map lists it a second time, it does not begin
// with its name, its fields do not fill the size its Map entry gives it, its counts contradict
// each other or another block's),
// found missing (the Map does not list it) or found damaged, with the offset where it lies, why,
// and what the read did with it. A collector gathers the notes of the trace reads on its thread
// while it lives (the innermost one when collectors nest); reading without a collector notes
// nothing. Only the top-level trace is noted, not the traces nested in its embedded-data records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSorReadNote {
    enum TKind : int {
        rnSkipped = 0, // the Map gives the block size 0 or below: its bytes are not read
        rnRefused,     // the block's revision is newer than this reader knows: kept at its defaults
        rnDamaged,     // reading stopped on this block
        rnDoubtful,    // read (or kept), but its bytes do not agree with the Map, with themselves or
                       // with another block: what the trace holds of it may be shifted, short or wrong
        rnMissing,     // a block every trace file holds is not listed in the Map: the trace opens
                       // without it
    };
    TKind Kind = rnDamaged;
    std::string Block;   // the block's name in the Map ("Map" for the Map itself)
    uint64_t Offset = 0; // where the block lies (where it would lie, for a skipped one; none for a
                         // missing one)
    std::string Reason;  // why the block is noted
    std::string Done;    // what the read did with it; empty for a damaged block (the read stopped)

    // "block 'NAME' at offset N: REASON; DONE" ("block 'NAME': ..." for a missing block, without
    // "; DONE" when nothing is said of it).
    std::string Text() const;
};

class TSorReadNotes {
public:
    TSorReadNotes();
    ~TSorReadNotes();
    TSorReadNotes(const TSorReadNotes&) = delete;
    TSorReadNotes& operator=(const TSorReadNotes&) = delete;

    // Adds a note to the collector of this thread, when there is one.
    static void Add(TSorReadNote note);

    // The first block that stopped the read, or null.
    const TSorReadNote* Failure() const;
    // The blocks that were skipped, refused, read in doubt or found missing: the trace lacks what
    // they hold, or holds it wrongly, so it must not go over its file unasked.
    std::vector<TSorReadNote> Unread() const;

    std::vector<TSorReadNote> Notes; // in the order they were met

private:
    TSorReadNotes* outer;
};

// Why a stream stopped, in words: "its data ends early" for the end of the data, "it cannot be
// read" for other failures.
const char* SorReadFailureText(int32_t status);
