// The round trip every block passes: filled by its own tests, written at each revision it
// knows, read back into a fresh block with a good status and every byte consumed, and written
// again to the same bytes. What the block keeps, drops or defaults at a revision is checked by
// its own test file, which specialises TBlockRoundTrip<B> and instantiates the suite:
//
//   template <> struct TBlockRoundTrip<TSorBlockX> {
//       static std::vector<uint16_t> Revisions();
//       static void Fill(TSorBlockX& b);
//       static void Prepare(TSorBlockX& back);   // what the read must replace
//       static void Check(TSorBlockX& written, TSorBlockX& back, uint16_t rev);
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(X, BlockRoundTrip, TSorBlockX);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/model/BlockTestUtil.h"

template <class B> struct TBlockRoundTrip;

template <class B> class BlockRoundTrip : public ::testing::Test {};
TYPED_TEST_SUITE_P(BlockRoundTrip);

TYPED_TEST_P(BlockRoundTrip, WriteThenReadAtEachRevision) {
    using B = TypeParam;
    using T = TBlockRoundTrip<B>;
    for (uint16_t rev : T::Revisions()) {
        SCOPED_TRACE(rev);
        B b;
        T::Fill(b);
        const Bytes bytes = WrittenBytes(b, rev);
        B back;
        T::Prepare(back);
        uint64_t end = 0;
        ASSERT_EQ(ReadBytesInto(back, bytes, rev, &end), 0);
        EXPECT_EQ(end, bytes.size()); // every byte written is read back
        T::Check(b, back, rev);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(WrittenBytes(back, rev), bytes);
    }
}

REGISTER_TYPED_TEST_SUITE_P(BlockRoundTrip, WriteThenReadAtEachRevision);
