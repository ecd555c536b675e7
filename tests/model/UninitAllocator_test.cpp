#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/UninitAllocator.h"

namespace {

using TValues = std::vector<uint16_t, TUninitAllocator<uint16_t>>;

// Blocks small and large (a million values lies just under a whole number of huge pages) keep
// their values through growth, copies and shrinking; each block goes back the way it came (the
// sanitizer build reports a mismatch).
TEST(TUninitAllocator, ValuesSurviveGrowthAcrossBlockSizes) {
    TValues v;
    for (size_t n : {size_t(10), size_t(600000), size_t(1000000), size_t(1048576), size_t(1200000), size_t(3)}) {
        const size_t kept = std::min(n, v.size());
        v.resize(n, 7);
        for (size_t i = kept; i < n; ++i) EXPECT_EQ(v[i], 7) << n;
        for (size_t i = 0; i < n; ++i) v[i] = uint16_t(i * 31 + n);
        TValues copy(v);
        v.shrink_to_fit();
        ASSERT_EQ(copy.size(), n);
        EXPECT_EQ(copy, v);
        EXPECT_EQ(copy[n - 1], uint16_t((n - 1) * 31 + n));
    }
    TValues fresh(1000000); // no value asked: only the size counts
    EXPECT_EQ(fresh.size(), 1000000u);
}

} // namespace
