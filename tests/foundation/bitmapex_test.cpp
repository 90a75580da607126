/*
 * Tests tbitmapex from end to end. It loads BMP images that MakeBmp builds, through streams, and
 * reads and writes pixels at each bit depth. It also covers saving back, copy-on-write sharing
 * between copies, palettes, the clipboard DIB form, and converting to and drawing on the class
 * library TBitmap. Failures show up as ProgramEnd, except a clipboard load of the wrong format,
 * which throws EInvalidGraphic. GetPixel gives the table index at palette depths and a colour with
 * red in the low byte at direct depths.
 */
#include "foundation/bitmapex.h"

#include <gtest/gtest.h>

#include "classlib/bitmap.h"
#include "core/programend.h"
#include "core/stream.h"
#include "foundation/tgmemorystream.h"
#include "tests/foundation/bmpbuilder.h"

using testing_support::BmpRecipe;
using testing_support::MakeBmp;
using testing_support::Rows24;

namespace {

// Wraps the file bytes in a TMemoryStream, so that each load goes through LoadFromStream as a real
// file would.
void Load(tbitmapex& b, const std::string& file)
{
    TMemoryStream stream(file);
    b.LoadFromStream(stream);
}

// A 3 × 2 picture at each depth, with its pixels as GetPixel gives them, top row first.
struct DepthCase {
    const char* name;
    BmpRecipe recipe;
    std::vector<uint32_t> pixels;
};

// One recipe s is changed from depth to depth, so each case keeps width, height and any field an
// earlier case set. The table is cleared only for 24 bits.
std::vector<DepthCase> DepthCases()
{
    std::vector<DepthCase> cases;
    BmpRecipe s;
    s.width = 3;
    s.height = 2;

    s.bitcount = 1;
    s.table = {0x000000, 0xFFFFFF};
    s.bits = std::string("\x40\0\0\0\xA0\0\0\0", 8);  // bottom row 0,1,0; top row 1,0,1
    cases.push_back({"1 bit", s, {1, 0, 1, 0, 1, 0}});

    s.bitcount = 4;
    s.table.assign(16, 0);
    // Four bits pack two pixels per byte, high nibble first, and each row pads to 4 bytes. Rows
    // are stored bottom-up, so the second stored row, 4, 5, 6, is the top row.
    s.bits = std::string("\x12\x30\0\0\x45\x60\0\0", 8);
    cases.push_back({"4 bits", s, {4, 5, 6, 1, 2, 3}});

    s.bitcount = 8;
    s.table.assign(256, 0);
    // One byte per pixel plus one pad byte. The tables are all zero, so the expected values can
    // only be indices, with the stored second row 10, 11, 12 on top.
    s.bits = std::string("\x07\x08\x09\0\x0A\x0B\x0C\0", 8);
    cases.push_back({"8 bits", s, {10, 11, 12, 7, 8, 9}});

    s.bitcount = 24;
    s.table.clear();
    // Rows24 takes 0x00RRGGBB values, so 0x010203 is red 1, green 2 and blue 3.
    s.bits = Rows24({{0x010203, 0x040506, 0x070809}, {0x0A0B0C, 0x0D0E0F, 0x101112}});
    // GetPixel gives red in the low byte.
    cases.push_back({"24 bits", s, {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}});

    s.bitcount = 32;
    // Four bytes per pixel: blue, green, red, then a fourth byte that has no effect on GetPixel,
    // whether it is FF or 00. The first stored row is the bottom one.
    s.bits = std::string("\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF"
                         "\x0A\x0B\x0C\x00\x0D\x0E\x0F\x00\x10\x11\x12\x00", 24);
    cases.push_back({"32 bits", s, {0x0A0B0C, 0x0D0E0F, 0x101112, 0x010203, 0x040506, 0x070809}});
    return cases;
}

}  // namespace

TEST(Bitmapex, ReadsEveryDepthPixelExact)
{
    for (const DepthCase& c : DepthCases()) {
        tbitmapex b;
        Load(b, MakeBmp(c.recipe));
        ASSERT_EQ(b.GetWidth(), 3) << c.name;
        ASSERT_EQ(b.GetHeight(), 2) << c.name;
        // The expected pixels run top row first, so index y * 3 + x matches row y.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(b.GetPixel(x, y), c.pixels[size_t(y * 3 + x)]) << c.name << " " << x << "," << y;
    }
}

TEST(Bitmapex, TopDownRowsAndWriteBack)
{
    BmpRecipe s;
    s.width = 1;
    // A negative height marks top-down storage, so the first stored row is row 0.
    s.height = -2;
    s.bits = Rows24({{0x0000FF}, {0xFF0000}});  // stored first: 0xFF0000, which is the top here
    tbitmapex b;
    Load(b, MakeBmp(s));
    EXPECT_EQ(b.GetPixel(0, 0), 0x0000FFu);  // 0xFF0000 as a colour with red low
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF0000u);

    BmpRecipe t;
    t.width = 2;
    t.height = 2;
    t.bits = Rows24({{1, 2}, {3, 4}});
    tbitmapex c;
    Load(c, MakeBmp(t));
    TMemoryStream out;
    c.SaveToStream(out);
    // SaveToStream writes 54 bytes of headers with no table at 24 bits, then the rows exactly as
    // they were loaded.
    EXPECT_EQ(out.Bytes().substr(54), t.bits);
    EXPECT_EQ(out.Bytes().substr(0, 2), "BM");
}

TEST(Bitmapex, UnreadableImagesAndBadAccessEndTheProgram)
{
    BmpRecipe s;
    s.header_size = 108;
    s.bits = std::string(4, '\0');
    tbitmapex b;
    // Both a 108-byte header and a two-byte file are refused, and b never loaded anything, so it
    // keeps its 1 × 1 default.
    EXPECT_THROW(Load(b, MakeBmp(s)), ProgramEnd);
    EXPECT_THROW(Load(b, "BM"), ProgramEnd);
    EXPECT_EQ(b.GetWidth(), 1);  // the old picture stays

    // On the 1 × 1 picture, x = 1, y = -1 and row 1 all fall outside, and sizes of 0 are refused.
    EXPECT_THROW(b.GetPixel(1, 0), ProgramEnd);
    EXPECT_THROW(b.GetPixel(0, -1), ProgramEnd);
    EXPECT_THROW(b.SetPixel(0, 1, 0), ProgramEnd);
    EXPECT_THROW(b.ScanLine(1), ProgramEnd);
    EXPECT_THROW(b.SetWidth(0), ProgramEnd);
    EXPECT_THROW(b.SetHeight(0), ProgramEnd);
    // Each Init call is refused: a depth of 16, a width of 40000, or 257 as the third argument at
    // 8 bits.
    EXPECT_THROW(tinternaldib().Init(1, 1, 2, 16), ProgramEnd);
    EXPECT_THROW(tinternaldib().Init(40000, 1, 0, 24), ProgramEnd);
    EXPECT_THROW(tinternaldib().Init(1, 1, 257, 8), ProgramEnd);

    // Run-length pictures are kept but refuse pixel access.
    BmpRecipe r;
    r.width = 2;
    r.bitcount = 8;
    // Compression 1 at 8 bits loads and changes the format code, but pixel access still ends the
    // program.
    r.compression = 1;
    r.clrused = 2;
    r.table = {0, 0xFFFFFF};
    r.bits = std::string("\x02\x01\x00\x01", 4);
    Load(b, MakeBmp(r));
    EXPECT_EQ(b.PixelFormatCode(), 4);
    EXPECT_THROW(b.GetPixel(0, 0), ProgramEnd);
}

TEST(Bitmapex, CopiesShareUntilChanged)
{
    tbitmapex a, b;
    BmpRecipe s;
    s.width = 2;
    s.height = 2;
    s.bits = Rows24({{1, 2}, {3, 4}});
    Load(a, MakeBmp(s));
    // After Assign, b shares a's pixels. The first SetPixel gives b its own copy, so a keeps its
    // value: Rows24's 1 is blue, which reads back as 0x010000 with red low.
    b.Assign(&a);
    EXPECT_TRUE(b.SharesWith(a));
    b.SetPixel(0, 0, 0xABCDEF);
    EXPECT_FALSE(b.SharesWith(a));
    EXPECT_EQ(b.GetPixel(0, 0), 0xABCDEFu);
    EXPECT_EQ(a.GetPixel(0, 0), 0x010000u);

    tbitmapex c;
    c.Assign(&a);
    // The write through the returned row cannot be seen by the bitmap. c no longer shares
    // afterwards, so ScanLine must have made the private copy before returning the row.
    c.ScanLine(1)[0] = 9;
    EXPECT_FALSE(c.SharesWith(a));
    EXPECT_EQ(a.GetPixel(0, 1), 0x030000u);
    // Assigning null brings back the 1-pixel default.
    c.Assign(nullptr);
    EXPECT_EQ(c.GetWidth(), 1);
}

// A new tbitmapex is 8 bits deep. SetHeight(-3) reports height 3 but stores the rows top-down, so
// ScanLine(0) and the first bytes of Dib().bits are the same row, and pixel 4 is byte 4.
TEST(Bitmapex, SizesAndFormats)
{
    tbitmapex b;
    EXPECT_EQ(b.BitCount(), 8);
    EXPECT_EQ(b.PixelFormatCode(), 3);
    b.SetWidth(5);
    EXPECT_EQ(b.GetWidth(), 5);
    b.SetHeight(-3);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_LT(b.Dib().Info()->bmiHeader.biHeight, 0);
    b.SetPixel(4, 0, 7);
    EXPECT_EQ(b.ScanLine(0)[4], 7);  // top-down: row 0 first in storage
    EXPECT_EQ(b.Dib().bits[4], 7);
}

TEST(Bitmapex, PaletteAndClipboardForm)
{
    BmpRecipe s;
    s.width = 2;
    s.bitcount = 8;
    s.clrused = 3;
    s.table = {0xFF0000, 0x00FF00, 0x0000FF};
    // The two pixels are indices 0 and 2. clrused 3 limits the table to 3 entries, so
    // GetPaletteEntries returns 3 even when asked for 4.
    s.bits = std::string("\x00\x02\0\0", 4);
    tbitmapex b;
    Load(b, MakeBmp(s));
    HPALETTE palette = b.GetPalette();
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[4];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 4, entries), 3u);
    EXPECT_EQ(entries[0].peRed, 255);
    EXPECT_EQ(entries[2].peBlue, 255);

    UINT format = 0;
    HANDLE data = nullptr;
    HPALETTE clip = nullptr;
    // SaveToClipboardFormat returns a CF_DIB handle. The handle is freed before c is read, so c
    // must hold its own copy of the pixels.
    b.SaveToClipboardFormat(format, data, clip);
    EXPECT_EQ(format, UINT(CF_DIB));
    tbitmapex c;
    c.LoadFromClipboardFormat(format, data, nullptr);
    GlobalFree(data);
    EXPECT_EQ(c.GetPixel(1, 0), 2u);
    EXPECT_EQ(c.Dib().Colours(), 3);
    try {
        // Loading from any format other than the DIB one throws EInvalidGraphic with this message.
        c.LoadFromClipboardFormat(CF_BITMAP, data, nullptr);
        FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "encounted error.");
    }

    // LOGPALETTE already holds one PALETTEENTRY, so room is added for just one more to make two.
    LOGPALETTE* lp = static_cast<LOGPALETTE*>(malloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)));
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    lp->palPalEntry[1] = PALETTEENTRY{4, 5, 6, 0};
    HPALETTE mine = CreatePalette(lp);
    free(lp);
    tbitmapex d;
    d.Assign(&b);
    // SetPalette on a copy that shares unshares it and takes the palette's 2 entries as the colour
    // table, while b keeps 3. GetPalette then returns the same handle.
    d.SetPalette(mine);
    EXPECT_FALSE(d.SharesWith(b));
    EXPECT_EQ(d.Dib().Colours(), 2);
    EXPECT_EQ(b.Dib().Colours(), 3);
    EXPECT_EQ(d.GetPalette(), mine);
}

TEST(Bitmapex, DrawsAndConvertsWithTheClassLibraryBitmap)
{
    BmpRecipe s;
    s.width = 2;
    s.height = 2;
    s.bits = Rows24({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    tbitmapex b;
    Load(b, MakeBmp(s));

    TBitmap platform;
    // AssignTo fills a TBitmap whose scan-line words hold 0x00RRGGBB under the mask, so red reads
    // 0xFF0000 there. Row 1 is the bottom row, blue.
    b.AssignTo(platform);
    ASSERT_EQ(platform.GetWidth(), 2);
    EXPECT_EQ(platform.ScanLine(0)[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(platform.ScanLine(1)[0] & 0xFFFFFF, 0x0000FFu);

    // Stretched to 4 × 4: each pixel becomes a 2 × 2 block.
    TBitmap big(4, 4);
    RECT r = {0, 0, 4, 4};
    b.Draw(big.Canvas(), r);
    // GdiFlush ends any batched drawing before the pixels of big are read.
    GdiFlush();
    EXPECT_EQ(big.ScanLine(3)[3] & 0xFFFFFF, 0xFFFFFFu);
    // Row 0, column 3 lies in the top-right 2 × 2 block, which is green. Row 2, column 1 lies in
    // the bottom-left block, which is blue.
    EXPECT_EQ(big.ScanLine(0)[3] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(big.ScanLine(2)[1] & 0xFFFFFF, 0x0000FFu);

    tbitmapex back;
    // Converting back gives 24 bits. Green reads the same either way, and red becomes 0x0000FF
    // with red in the low byte.
    back.Assign(&platform);
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(back.GetPixel(1, 0), 0x00FF00u);
    EXPECT_EQ(back.GetPixel(0, 0), 0x0000FFu);  // red, low byte
}

TEST(Bitmapex, ReadsFromTheStreamPositionAndLeavesItAfterTheImage)
{
    BmpRecipe s;
    s.width = 1;
    s.bits = Rows24({{0x010203}});
    const std::string image = MakeBmp(s);
    // Each stream kind starts at position 3, after "xyz". The load must read from there and leave
    // the position just past the image, before "tail". From position 1000, past the end, the load
    // ends the program.
    for (int kind = 0; kind < 2; ++kind) {
        TMemoryStream memory("xyz" + image + "tail");
        tgmemorystream block;
        const std::string held = "xyz" + image + "tail";
        block.SetPointer(held.data(), held.size());
        TStream& stream = kind == 0 ? static_cast<TStream&>(memory) : static_cast<TStream&>(block);
        stream.SetPosition(3);
        tbitmapex b;
        b.LoadFromStream(stream);
        EXPECT_EQ(b.GetPixel(0, 0), 0x030201u) << kind;
        EXPECT_EQ(stream.Position(), int64_t(3 + image.size())) << kind;
        stream.SetPosition(1000);
        EXPECT_THROW(b.LoadFromStream(stream), ProgramEnd) << kind;
    }
}
