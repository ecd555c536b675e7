// Guards shared by the block readers and setters: counts read from a file are checked against
// the bytes that remain before anything is allocated, and computed values are stored into
// integer fields with saturation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/LogFile.h"
#include "model/Saturate.h"
#include "model/SorBlock.h"
#include "model/SorFile.h"

// True when count items of at least itemBytes bytes each can still be read from f. A negative
// count, or one that the remaining bytes cannot hold, fails the block being read: an error
// line with source 'D', the block's name and the count, and stream status 2.
inline bool CountFits(TSorFile* f, int64_t count, uint64_t itemBytes, int blockType, const char* field) {
    uint64_t left = f->Remaining();
    if (count >= 0 && (itemBytes == 0 || uint64_t(count) <= left / itemBytes)) return true;
    char detail[128];
    std::snprintf(detail, sizeof detail, "bad count: %s=%lld, %llu bytes left", field, static_cast<long long>(count),
                  static_cast<unsigned long long>(left));
    LogError('D', BlockTypeName(blockType), detail);
    f->status = sfReadError;
    return false;
}
