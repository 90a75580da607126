#include "foundation/regionscan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An 8-bit picture from text rows, one byte per letter; the letter at (0,0) is transparent.
std::vector<RegionRun> Runs8(const std::vector<std::string>& rows)
{
    std::string bits;
    for (const auto& r : rows)
        bits += r;
    PixelRows p;
    p.top = reinterpret_cast<const uint8_t*>(bits.data());
    p.step = ptrdiff_t(rows[0].size());
    p.width = int32_t(rows[0].size());
    p.height = int32_t(rows.size());
    std::vector<RegionRun> runs;
    EXPECT_TRUE(ScanOpaqueRuns(p, 8, runs));
    return runs;
}

std::string Text(const std::vector<RegionRun>& runs)
{
    std::string s;
    for (const auto& r : runs)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

}  // namespace

TEST(RegionScan, RunsPerRow)
{
    struct Case {
        std::vector<std::string> rows;
        const char* expected;
    };
    const Case cases[] = {
        {{"...", "..."}, ""},
        {{".XX", "XXX"}, "(1,0,3,1)(0,1,3,2)"},
        {{"...", "..X"}, "(2,1,3,2)"},
        {{"X.X.", ".XY."}, "(1,0,2,1)(3,0,4,1)(0,1,1,2)(2,1,4,2)"},
        {{"XXXX", "X..X"}, "(1,1,3,2)"},  // here 'X' is the transparent value
        {{"."}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Runs8(c.rows)), c.expected) << c.rows[0];
}

TEST(RegionScan, BottomUpTwentyFourAndThirtyTwoBits)
{
    // Two rows of two pixels, stored bottom-up: the top row is the second in memory.
    const uint8_t bits24[] = {1, 2, 3, 9, 9, 9, 0, 0, /* top: */ 9, 9, 9, 9, 9, 8, 0, 0};
    PixelRows p{bits24 + 8, -8, 2, 2};
    std::vector<RegionRun> runs;
    ASSERT_TRUE(ScanOpaqueRuns(p, 24, runs));
    EXPECT_EQ(Text(runs), "(1,0,2,1)(0,1,1,2)");

    // The fourth byte of 32-bit pixels does not count.
    const uint8_t bits32[] = {5, 5, 5, 0, 5, 5, 5, 255, 5, 5, 6, 0};
    PixelRows q{bits32, 12, 3, 1};
    runs.clear();
    ASSERT_TRUE(ScanOpaqueRuns(q, 32, runs));
    EXPECT_EQ(Text(runs), "(2,0,3,1)");

    EXPECT_FALSE(ScanOpaqueRuns(q, 16, runs));
    EXPECT_FALSE(ScanOpaqueRuns(q, 4, runs));
}

TEST(RegionScan, StopsAtTheLimit)
{
    // Every other pixel opaque: one run per two pixels.
    std::string bits(64 * 8, '\0');
    for (size_t i = 1; i < bits.size(); i += 2)
        bits[i] = 1;
    PixelRows p{reinterpret_cast<const uint8_t*>(bits.data()), 64, 64, 8};
    std::vector<RegionRun> runs;
    EXPECT_TRUE(ScanOpaqueRuns(p, 8, runs, 256));
    EXPECT_EQ(runs.size(), 256u);
    runs.clear();
    EXPECT_FALSE(ScanOpaqueRuns(p, 8, runs, 255));
    EXPECT_LE(runs.size(), 255u);
}
