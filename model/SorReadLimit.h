// Sets the read limit of a stream for a part of the data (a block, an embedded record) and puts
// the previous limit back when the part is done, also when its reader raised an exception.
#pragma once

#include <cstdint>

#include "model/SorFile.h"

class TReadLimitScope {
public:
    TReadLimitScope(TSorFile* f, uint64_t end) : file(f), saved(f->GetReadLimit()) { f->SetReadLimit(end); }
    ~TReadLimitScope() { file->SetReadLimit(saved); }
    TReadLimitScope(const TReadLimitScope&) = delete;
    TReadLimitScope& operator=(const TReadLimitScope&) = delete;

private:
    TSorFile* file;
    uint64_t saved;
};
