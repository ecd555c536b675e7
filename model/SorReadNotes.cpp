/*
 * Keeps one collector per thread in gCollector. Each new collector installs itself and its
 * destructor restores the previous one, so notes reach the innermost, and Add drops a note when no
 * collector is alive.
 */
#include "model/SorReadNotes.h"

#include "model/SorFile.h"

namespace {

thread_local TSorReadNotes* gCollector = nullptr;

} // namespace

std::string TSorReadNote::Text() const {
    std::string text = "block '" + Block + "'";
    // A missing block has no place in the file, so its offset is left out.
    if (Kind != rnMissing) text += " at offset " + std::to_string(Offset);
    text += ": " + Reason;
    if (!Done.empty()) text += "; " + Done;
    return text;
}

TSorReadNotes::TSorReadNotes() : outer(gCollector) { gCollector = this; }

// Collectors must end in reverse order of creation, as scoped objects do, or gCollector would be
// left pointing at one that no longer exists.
TSorReadNotes::~TSorReadNotes() { gCollector = outer; }

void TSorReadNotes::Add(TSorReadNote note) {
    if (gCollector) gCollector->Notes.push_back(std::move(note));
}

const TSorReadNote* TSorReadNotes::Failure() const {
    for (const TSorReadNote& n : Notes)
        if (n.Kind == TSorReadNote::rnDamaged) return &n;
    return nullptr;
}

std::vector<TSorReadNote> TSorReadNotes::Unread() const {
    std::vector<TSorReadNote> unread;
    for (const TSorReadNote& n : Notes)
        if (n.Kind != TSorReadNote::rnDamaged) unread.push_back(n);
    return unread;
}

const char* SorReadFailureText(int32_t status) {
    return status == sfEndOfData ? "its data ends early" : "it cannot be read";
}
