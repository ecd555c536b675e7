// How many key events and vendor sections of a trace may be read: the smaller of the count the
// file states (TNKE, TNE) and the events the lists hold, so that a damaged count neither reads
// past the list (the array would give its last item again) nor into an empty one.
#pragma once

#include <algorithm>

#include "model/SorData.h"

inline int KeyEventCount(const TSorData* s) {
    return std::max(0, std::min<int>(s->KeyEvents->TNKE, s->KeyEvents->Events->GetCount()));
}

inline int SectionCount(const TSorData* s) {
    return std::max(0, std::min<int>(s->QZVEvents->TNE, s->QZVEvents->Events->GetCount()));
}
