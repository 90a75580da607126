/*
 * Tests the text and number helpers and the fixed random generator, each mostly by running a table
 * of inputs against the results the helpers must give. The tables pin edge behaviour such as
 * wrapping on overflow and exact integer index maths, so any change there shows up as a failing
 * case.
 */
#include "engine/numbertext.h"
#include "engine/randomsource.h"

#include <gtest/gtest.h>

TEST(NumberText, IntToStringTable) {
    const struct { int32_t n; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {1200, "1200"}, {-45, "-45"},
        {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntToString(c.n), c.text) << c.n;
}

// Leading blanks and one sign are skipped, and reading stops at the first non-digit, so "- 3"
// gives 0. Overflow wraps modulo 2^32: 4294967297 is 2^32 + 1 and gives 1.
TEST(NumberText, DecimalValueTable) {
    const struct { const char* text; int32_t value; } cases[] = {
        {"", 0}, {"abc", 0}, {"12", 12}, {"  -7x", -7}, {"+5", 5}, {"\t 9", 9},
        {"- 3", 0}, {"2147483647", 2147483647}, {"2147483648", INT32_MIN},
        {"4294967296", 0}, {"4294967297", 1}, {"-2147483648", INT32_MIN},
        {"99999999999999999999", 1661992959},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

// Only the three exact texts are false, so case, extra zeros or a leading blank all make a text
// true.
TEST(NumberText, TruthOfTexts) {
    for (const char* f : {"", "0", "false"}) EXPECT_FALSE(IsTrueText(f)) << f;
    for (const char* t : {"FALSE", "00", " 0", "no", "1", "x"}) EXPECT_TRUE(IsTrueText(t)) << t;
}

// Each case passes a plain char, which may be signed, to check that bytes from 0x80 up are
// compared as unsigned values at both ends of the accepted ranges.
TEST(NumberText, LeadBytesAreTestedUnsigned) {
    EXPECT_TRUE(IsVanethLeadByte('\x81'));
    EXPECT_TRUE(IsVanethLeadByte('\x9f'));
    EXPECT_TRUE(IsVanethLeadByte('\xe0'));
    EXPECT_TRUE(IsVanethLeadByte('\xfc'));
    EXPECT_FALSE(IsVanethLeadByte('\x80'));
    EXPECT_FALSE(IsVanethLeadByte('\xa0'));
    EXPECT_FALSE(IsVanethLeadByte('\xfd'));
    EXPECT_FALSE(IsVanethLeadByte('a'));
}

TEST(RandomSource, GeneratorIsFixedAcrossBuilds) {
    // The Windows C runtime sequence for seed 1.
    TVanethRandom random(1);
    const uint32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (uint32_t e : expected) EXPECT_EQ(random.Next(), e);
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41u);
}

// At r = 32767, r * n / 32767 equals n itself, and the expected 4 for n = 5 shows that this top
// value is brought down to n - 1.
TEST(RandomSource, IndexIsExactAndInRange) {
    EXPECT_EQ(RandomIndexFor(0, 5), 0u);
    EXPECT_EQ(RandomIndexFor(32767, 5), 4u);
    EXPECT_EQ(RandomIndexFor(32767, 1), 0u);
    // r * n / 32767 is exactly 15 here; floating point gives 14.
    EXPECT_EQ(RandomIndexFor(3255, 151), 15u);
    // Steps of 97 sample the whole 15-bit range for each n, including n = 32768, one more than the
    // top value.
    for (uint32_t n : {1u, 2u, 3u, 7u, 100u, 32768u})
        for (uint32_t r = 0; r < 32768; r += 97) EXPECT_LT(RandomIndexFor(r, n), n);
}
