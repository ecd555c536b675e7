// The batch list reader (".rfl" files) on any bytes: no crash, no unbounded work, and a list it
// saves loads back the same (titles, mode, protocol, entries with their traces and fields).
// Entries may name "t.sor", a small trace of the fixtures beside the list file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "analysis/batch/Refbatch.h"
#include "app/base/Ref.h"
#include "support/SorFixtures.h"

namespace {

std::string gDir; // with its trailing '/'

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool SameList(const TBatchDataList& a, const TBatchDataList& b) {
    if (a.GetMode() != b.GetMode() || !(a.GetProtocol() == b.GetProtocol())) return false;
    if (a.GetTitleCount() != b.GetTitleCount() || a.GetCount() != b.GetCount()) return false;
    for (int i = 0; i < a.GetTitleCount(); ++i)
        if (!(a.GetTitle(i) == b.GetTitle(i))) return false;
    for (int j = 0; j < a.GetCount(); ++j) {
        const TBatchData* x = a.GetItem(j);
        const TBatchData* y = b.GetItem(j);
        if (!(x->GetRef()->FileName == y->GetRef()->FileName) || x->GetFields() != y->GetFields()) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/rfl_fuzzer.XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    gDir = std::string(folder) + "/";
    if (!sorfix::WriteTraceFile(gDir + "t.sor", 200, false)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string first = gDir + "first.rfl", second = gDir + "second.rfl";
    if (!WriteAll(first, data, size)) std::abort();
    TBatchDataList list;
    if (!list.LoadFromFile(first)) return 0;
    // A text that could start a line, a key or a section of its own is refused by the writer.
    if (!list.SaveToFile(second, 1)) return 0;
    TBatchDataList again;
    if (!again.LoadFromFile(second) || !SameList(list, again)) __builtin_trap();
    return 0;
}
