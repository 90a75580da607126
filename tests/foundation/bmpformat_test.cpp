/*
 * Tests the BMP reader, row decoder and writer directly on byte images that MakeBmp builds.
 * ReadBmpLayout parses a whole file into a BmpLayout, or refuses it with a reason. The layout
 * holds the header, colour count, table, bits offset and size, and the bytes consumed.
 * DecodeBmpRows then fills bits_size bytes and turns 16- and 32-bit rows into 24-bit ones. The
 * cases cover header fields that lie, impossible offsets, core headers widened to 40 bytes, long
 * colour tables, run-length data kept as stored, every truncation of a file, writing back, and
 * packed DIBs without a file header.
 */
#include "foundation/bmpformat.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/foundation/bmpbuilder.h"

using testing_support::BmpRecipe;
using testing_support::MakeBmp;
using testing_support::Rows24;

namespace {

struct Decoded {
    BmpLayout layout;
    std::string bits;
};

// The buffer starts as 0x55 bytes, so any byte DecodeBmpRows leaves unwritten shows up as a
// mismatch.
bool Read(const std::string& file, Decoded& out, std::string* reason = nullptr)
{
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    if (!ReadBmpLayout(data, file.size(), out.layout, reason))
        return false;
    out.bits.assign(out.layout.bits_size, '\x55');
    DecodeBmpRows(data, out.layout, reinterpret_cast<uint8_t*>(&out.bits[0]));
    return true;
}

// Each 2-pixel row at 24 bits is 6 bytes, padded to 8, so 16 bytes of rows in all.
BmpRecipe TwoByTwo24()
{
    BmpRecipe s;
    s.width = 2;
    s.height = 2;
    s.bits = Rows24({{0x112233, 0x445566}, {0x778899, 0xAABBCC}});
    return s;
}

}  // namespace

TEST(BmpFormat, Reads24BitRowsAsStored)
{
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(TwoByTwo24()), d));
    EXPECT_EQ(d.layout.header.width, 2);
    EXPECT_EQ(d.layout.header.height, 2);
    EXPECT_EQ(d.layout.header.bitcount, 24);
    // A 24-bit image has no colour table, so the count is 0.
    EXPECT_EQ(d.layout.colours, 0u);
    EXPECT_EQ(d.bits, Rows24({{0x112233, 0x445566}, {0x778899, 0xAABBCC}}));
}

TEST(BmpFormat, FileSizeFieldIsNotTrusted)
{
    // The file-size field does not change what is read: 0, 20 and 0xFFFFFFFF all give the same
    // rows.
    for (int64_t field : {int64_t(0), int64_t(20), int64_t(0xFFFFFFFF)}) {
        BmpRecipe s = TwoByTwo24();
        s.file_size = field;
        Decoded d;
        ASSERT_TRUE(Read(MakeBmp(s), d)) << field;
        EXPECT_EQ(d.bits, s.bits) << field;
    }
}

TEST(BmpFormat, BitsOffsetSkipsPaddingAndIsIgnoredWhenImpossible)
{
    BmpRecipe s = TwoByTwo24();
    // Six gap bytes lie between the header and the rows, and the true offset field skips them.
    s.gap = std::string(6, '\x77');
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(s), d));
    EXPECT_EQ(d.bits, s.bits);

    // Offset 3 points inside the file header, and the other two point past the end. In each case
    // the rows are still read from straight after the header.
    for (int64_t offset : {int64_t(3), int64_t(100000), int64_t(0xFFFFFFF0)}) {
        BmpRecipe t = TwoByTwo24();
        t.bits_offset = offset;
        ASSERT_TRUE(Read(MakeBmp(t), d)) << offset;
        EXPECT_EQ(d.bits, t.bits) << offset;
    }
}

TEST(BmpFormat, SixteenAndThirtyTwoBitsBecomeTwentyFour)
{
    struct Case {
        const char* name;
        uint16_t bitcount;
        uint32_t compression;
        std::vector<uint32_t> masks;
        std::string bits;       // one row, width 2
        std::string expected;   // stored 24-bit row with padding
    };
    // For "555 white", 0x7FFF puts 31 in every 5-bit field, which widens to 31 << 3 = 0xF8, and
    // 0x7C00 is red only, stored as blue, green, red 00 00 F8. In "565 fields", green 63 widens to
    // 0xFC. In "32 fields low", the 4-bit values 1, 2, 3 become 0x10, 0x20, 0x30. Each row pads to
    // 8 bytes.
    const Case cases[] = {
        {"555 white", 16, 0, {}, std::string("\xFF\x7F\x00\x7C", 4), std::string("\xF8\xF8\xF8\x00\x00\xF8\x00\x00", 8)},
        {"565 fields", 16, 3, {0xF800, 0x07E0, 0x001F}, std::string("\x1F\x00\xE0\x07", 4), std::string("\xF8\x00\x00\x00\xFC\x00\x00\x00", 8)},
        {"32 plain", 32, 0, {}, std::string("\x01\x02\x03\xFF\x04\x05\x06\x00", 8), std::string("\x01\x02\x03\x04\x05\x06\x00\x00", 8)},
        {"32 fields low", 32, 3, {0x0000000F, 0x000000F0, 0x00000F00}, std::string("\x21\x03\x00\x00\x00\x00\x00\x00", 8), std::string("\x30\x20\x10\x00\x00\x00\x00\x00", 8)},
    };
    for (const Case& c : cases) {
        BmpRecipe s;
        s.width = 2;
        s.bitcount = c.bitcount;
        s.compression = c.compression;
        s.masks = c.masks;
        s.bits = c.bits;
        Decoded d;
        ASSERT_TRUE(Read(MakeBmp(s), d)) << c.name;
        // The layout's header is rewritten to 24 bits without compression, to match the widened
        // rows.
        EXPECT_EQ(d.layout.header.bitcount, 24) << c.name;
        EXPECT_EQ(d.layout.header.compression, 0u) << c.name;
        EXPECT_EQ(d.bits, c.expected) << c.name;
    }
}

TEST(BmpFormat, TopDownThirtyTwoBitKeepsItsOrder)
{
    BmpRecipe s;
    s.width = 1;
    // The negative height survives the widening, so the rows stay in their stored top-down order,
    // each 3-byte pixel padded to 4.
    s.height = -2;
    s.bitcount = 32;
    s.bits = std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(s), d));
    EXPECT_EQ(d.layout.header.height, -2);
    EXPECT_EQ(d.bits, std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
}

// A 12-byte core header has 3-byte table entries and no colour-count field. The reader widens it
// to a 40-byte header, counts 2^4 = 16 colours into clrused, and expands each entry to four bytes.
TEST(BmpFormat, CoreHeaderFourBitGetsSixteenColours)
{
    BmpRecipe s;
    s.header_size = 12;
    s.width = 2;
    s.bitcount = 4;
    for (uint32_t i = 0; i < 16; ++i)
        s.table.push_back(i * 0x010203);
    s.bits = std::string("\x1F\x00\x00\x00", 4);
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(s), d));
    EXPECT_EQ(d.layout.header.size, 40u);
    EXPECT_EQ(d.layout.colours, 16u);
    EXPECT_EQ(d.layout.header.clrused, 16u);
    // Entry 15: blue 45, green 30, red 15, then the fourth byte 0.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.layout.table) + 60, 4), std::string("\x2D\x1E\x0F\x00", 4));
    EXPECT_EQ(d.bits, s.bits);
}

// clrused 300 is more than 8 bits can index, so 256 entries are kept. The rows written after all
// 300 entries are still read exactly, and entry 255's first byte is 255 because entry i is i.
TEST(BmpFormat, LongColourTableKeeps256Entries)
{
    BmpRecipe s;
    s.width = 4;
    s.bitcount = 8;
    s.clrused = 300;
    for (uint32_t i = 0; i < 300; ++i)
        s.table.push_back(i);
    s.bits = "\x01\x02\x03\x04";
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(s), d));
    EXPECT_EQ(d.layout.colours, 256u);
    EXPECT_EQ(d.bits, s.bits);
    EXPECT_EQ(uint8_t(d.layout.table[4 * 255]), 255);
}

TEST(BmpFormat, RefusesWhatItCannotRead)
{
    struct Case {
        const char* name;
        BmpRecipe recipe;
    };
    std::vector<Case> cases;
    // add starts from the good 2 × 2 image and makes one change, so each case fails for one
    // reason.
    auto add = [&](const char* name, auto change) {
        BmpRecipe s = TwoByTwo24();
        change(s);
        cases.push_back({name, s});
    };
    add("type", [](BmpRecipe& s) { s.type1 = 'A'; });
    add("header 108", [](BmpRecipe& s) { s.header_size = 108; });
    add("header 0", [](BmpRecipe& s) { s.header_size = 0; });
    add("bit count 2", [](BmpRecipe& s) { s.bitcount = 2; });
    add("bit count 0", [](BmpRecipe& s) { s.bitcount = 0; });
    add("width 0", [](BmpRecipe& s) { s.width = 0; });
    add("width negative", [](BmpRecipe& s) { s.width = -2; });
    add("height 0", [](BmpRecipe& s) { s.height = 0; });
    add("rows cut short", [](BmpRecipe& s) { s.bits.resize(s.bits.size() - 1); });
    add("huge width", [](BmpRecipe& s) { s.width = 0x7FFFFFFF; });
    add("huge height", [](BmpRecipe& s) { s.height = int32_t(0x80000000); });
    // Each side is within the limit, but 30000 × 90000 bytes of rows is too many.
    add("within side limit but too many bytes", [](BmpRecipe& s) { s.width = 30000; s.height = 30000; });
    add("huge colour count", [](BmpRecipe& s) { s.bitcount = 8; s.clrused = 0xFFFFFFFF; });
    add("zero mask", [](BmpRecipe& s) { s.bitcount = 16; s.compression = 3; s.masks = {0xF800, 0, 0x1F}; });
    // Compression 3 needs three masks. Clearing the rows leaves nothing after the header where the
    // masks should be.
    add("masks missing", [](BmpRecipe& s) { s.bitcount = 32; s.compression = 3; s.bits.clear(); });
    add("run-length at 24 bits", [](BmpRecipe& s) { s.compression = 1; });
    add("bit fields at 8 bits", [](BmpRecipe& s) { s.bitcount = 8; s.compression = 3; s.masks = {1, 2, 4}; });
    add("jpeg compression", [](BmpRecipe& s) { s.compression = 4; });
    // The core header writes -2 as the unsigned 16-bit value 65534.
    add("core header taller than the limit", [](BmpRecipe& s) { s.header_size = 12; s.height = -2; });
    for (const Case& c : cases) {
        Decoded d;
        std::string reason;
        // Every refusal must also fill in a reason.
        EXPECT_FALSE(Read(MakeBmp(c.recipe), d, &reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
    }
}

TEST(BmpFormat, EveryTruncationIsRefusedNotOverread)
{
    BmpRecipe s;
    s.width = 3;
    s.height = 2;
    s.bitcount = 8;
    s.clrused = 3;
    s.table = {0x000000, 0xFFFFFF, 0xFF0000};
    s.bits = std::string(8, '\x01');
    const std::string full = MakeBmp(s);
    Decoded d;
    ASSERT_TRUE(Read(full, d));
    // Every prefix shorter than the full file must be refused, from 0 bytes up, including cuts
    // inside the table and the last row.
    for (size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n bytes, so that the sanitizer sees any read past it.
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        BmpLayout layout;
        EXPECT_FALSE(ReadBmpLayout(cut.data(), cut.size(), layout)) << n;
    }
}

TEST(BmpFormat, RunLengthDataIsKeptAsStored)
{
    BmpRecipe s;
    s.width = 4;
    s.height = 1;
    s.bitcount = 8;
    s.compression = 1;
    s.clrused = 2;
    s.table = {0, 0xFFFFFF};
    s.bits = std::string("\x04\x01\x00\x01", 4);
    Decoded d;
    // Run-length rows are copied byte for byte, and the header's zero sizeimage is set to their 4
    // bytes.
    ASSERT_TRUE(Read(MakeBmp(s), d));
    EXPECT_EQ(d.layout.header.compression, 1u);
    EXPECT_EQ(d.bits, s.bits);
    EXPECT_EQ(d.layout.header.sizeimage, 4u);
}

TEST(BmpFormat, WriteAndReadBack)
{
    Decoded d;
    ASSERT_TRUE(Read(MakeBmp(TwoByTwo24()), d));
    const std::string written = WriteBmpImage(d.layout.header, 0, d.layout.table,
                                              reinterpret_cast<const uint8_t*>(d.bits.data()), d.bits.size());
    // The output is 54 bytes of headers, then the 16 bytes of rows. The offset field at byte 10
    // holds 54 and the size field at byte 2 holds 70. Reading it back consumes every byte.
    EXPECT_EQ(written.size(), 54u + 16u);
    EXPECT_EQ(written.substr(54), d.bits);
    EXPECT_EQ(uint8_t(written[10]), 54);
    EXPECT_EQ(uint8_t(written[2]), 70);

    Decoded again;
    ASSERT_TRUE(Read(written, again));
    EXPECT_EQ(again.bits, d.bits);
    EXPECT_EQ(again.layout.consumed, written.size());
}

TEST(BmpFormat, PackedDibTakesRowsAfterTheTable)
{
    BmpRecipe s;
    s.width = 8;
    s.height = 2;
    s.bitcount = 1;
    s.table = {0, 0xFFFFFF};
    s.bits = std::string("\x80\x00\x00\x00\x01\x00\x00\x00", 8);
    // Dropping the 14-byte file header leaves a packed DIB. The 40-byte header and two 4-byte
    // entries put the rows at 48. Width 8 at 1 bit is one byte per row, padded to 4, so 8 bytes
    // for 2 rows. One byte short is refused.
    const std::string packed = MakeBmp(s).substr(14);
    BmpLayout layout;
    ASSERT_TRUE(ReadPackedDibLayout(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), layout));
    EXPECT_EQ(layout.colours, 2u);
    EXPECT_EQ(layout.bits_offset, 48u);
    EXPECT_EQ(layout.bits_size, 8u);
    EXPECT_FALSE(ReadPackedDibLayout(reinterpret_cast<const uint8_t*>(packed.data()), packed.size() - 1, layout));
}
