/*
 * Tests ChooseIconImage on files made by MakeIco. It checks which image is picked for a wanted
 * size and colour count, the sizes reported for the picked bitmap, and that malformed or truncated
 * files are refused.
 */
#include "foundation/icofile.h"

#include <gtest/gtest.h>

#include "tests/foundation/icobuilder.h"

using testing_support::IcoImageRecipe;
using testing_support::MakeIco;

namespace {

// Copies the file text into a byte vector, so the chooser gets a uint8_t pointer and a length; the
// picked image lands in image.
bool Choose(const std::string& file, int w, int h, int c, IconImage& image)
{
    std::vector<uint8_t> copy(file.begin(), file.end());
    return ChooseIconImage(copy.data(), copy.size(), w, h, c, image);
}

}  // namespace

TEST(IcoFile, ChoosesBySizeAndColours)
{
    IcoImageRecipe small{16, 16, 4, 16, 3, false};
    IcoImageRecipe large{32, 32, 8, 0, 7, false};
    const std::string file = MakeIco({small, large});
    IconImage image;
    ASSERT_TRUE(Choose(file, 16, 16, 16, image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.header.bitcount, 4);
    ASSERT_TRUE(Choose(file, 32, 32, 256, image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.header.bitcount, 8);
    EXPECT_EQ(image.table_entries, 256u);
    // 32 pixels at 8 bits give a 32-byte stride, so 32 × 32 bytes of colour; the mask has a 4-byte
    // stride over 32 rows, so 128 bytes.
    EXPECT_EQ(image.colour_size, 32u * 32u);
    EXPECT_EQ(image.mask_size, 4u * 32u);
    // Nothing of the wanted size: the first entry.
    ASSERT_TRUE(Choose(file, 48, 48, 256, image));
    EXPECT_EQ(image.width, 16);

    // Among several of one size: the exact colour count, else more than 255 colours.
    IcoImageRecipe a{16, 16, 4, 16, 0, false}, b{16, 16, 24, 300, 0, false}, c{16, 16, 8, 256, 0, false};
    const std::string three = MakeIco({a, b, c});
    // Three 16 × 16 images differ only in depth and colour field. Asking for 256 picks the 8-bit
    // one; asking for 2, which matches none, picks the 24-bit one.
    ASSERT_TRUE(Choose(three, 16, 16, 256, image));
    EXPECT_EQ(image.header.bitcount, 8);
    ASSERT_TRUE(Choose(three, 16, 16, 2, image));
    EXPECT_EQ(image.header.bitcount, 24);
}

// A file whose only image is 48 × 48 still answers requests for 32 and for 16, with the 48 × 48
// image.
TEST(IcoFile, OnlyFortyEightServesEveryRequest)
{
    const std::string file = MakeIco({IcoImageRecipe{48, 48, 32, 0, 0x123456, false}});
    IconImage image;
    EXPECT_TRUE(Choose(file, 32, 32, 256, image));
    EXPECT_EQ(image.width, 48);
    EXPECT_TRUE(Choose(file, 16, 16, 16, image));
    EXPECT_EQ(image.height, 48);
}

TEST(IcoFile, RefusesMalformedFiles)
{
    // The default recipe gives one 16 × 16 image whose body starts at byte 22 (6 header bytes plus
    // 16 directory bytes).
    const std::string good = MakeIco({IcoImageRecipe{}});
    std::vector<std::pair<const char*, std::string>> cases;
    cases.push_back({"empty", ""});
    // Keeps the reserved and type fields and sets the image count to zero.
    cases.push_back({"no images", good.substr(0, 4) + std::string("\0\0", 2)});
    // 15 bytes end partway through the single 16-byte directory entry.
    cases.push_back({"directory cut", good.substr(0, 15)});
    auto changed = [&](size_t at, const std::string& bytes) {
        std::string t = good;
        t.replace(at, bytes.size(), bytes);
        return t;
    };
    // Directory entry 0: size at 14, offset at 18; the image header at 22.
    cases.push_back({"size beyond file", changed(17, "\x7F")});
    cases.push_back({"offset beyond file", changed(21, "\x70")});
    // An offset of 8 points back into the header and directory instead of past them.
    cases.push_back({"offset inside directory", changed(18, std::string("\x08\x00", 2))});
    cases.push_back({"png data", changed(22, "\x89PNG\r\n\x1a\n")});
    // Byte 30 is the low byte of the header's height (22 + 8); 0x11 replaces the doubled 32.
    cases.push_back({"height not doubled", changed(30, "\x11")});
    cases.push_back({"mask cut off", good.substr(0, good.size() - 1)});
    // Byte 36 (22 + 14) is the header's bit count.
    cases.push_back({"bit count 2", changed(36, "\x02")});
    for (const auto& c : cases) {
        IconImage image;
        EXPECT_FALSE(Choose(c.second, 16, 16, 16, image)) << c.first;
    }
    IconImage image;
    EXPECT_TRUE(Choose(good, 16, 16, 16, image));
    // Every strict prefix of a good file has to be refused, including the empty one.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Choose(good.substr(0, n), 16, 16, 16, image)) << n;
}
