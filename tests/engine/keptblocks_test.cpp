#include "engine/keptblocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

TEST(KeptBlocks, AKeptBlockIsTakenAgainAndLeavesTheCount) {
    FreeKeptBlocks();
    constexpr size_t kSize = 1024 * 1024;
    void* const first = TakeKeptBlock(kSize);
    void* block = first;
    // Twice as many rounds as the limit holds blocks of this size: a count
    // that did not drop at each take would stop the keeping half-way.
    for (int round = 0; round < 64; ++round) {
        KeepBlock(block, kSize);
        EXPECT_EQ(KeptBlockBytes(), kSize) << round;
        block = TakeKeptBlock(kSize);
        EXPECT_EQ(block, first) << round;
        EXPECT_EQ(KeptBlockBytes(), 0u) << round;
    }
    ::operator delete(block);
}
