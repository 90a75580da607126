/*
 * Tests the drawing helpers against Win32 GDI itself. Regions built from 8- and 24-bit DIBs or
 * from a bitmap are checked pixel by pixel with PtInRegion or EqualRgn, and masks and masked
 * copies are read back through ScanLine after GdiFlush. Font and text helpers are compared with
 * LOGFONTA and GetTextExtentPoint32W. Test pictures are BmpRecipe descriptions turned into BMP
 * data by MakeBmp and loaded from a TMemoryStream. Opaque is the single rule that both paints the
 * picture in Ragged and predicts the region, and every HRGN or HFONT taken with release() is freed
 * by the test with DeleteObject.
 */
#include "foundation/drawhelpers.h"

#include <gtest/gtest.h>

#include "classlib/bitmap.h"
#include "foundation/bitmapex.h"
#include "core/stream.h"
#include "tests/foundation/bmpbuilder.h"

using testing_support::BmpRecipe;
using testing_support::MakeBmp;

namespace {

// A ragged shape: transparent background (the colour of (0,0)) with an irregular blob, holes
// and single pixels at the edges.
bool Opaque(int x, int y, int w, int h)
{
    // A lone opaque pixel on the right edge. Together with the check at (w,3) in the test, it
    // shows that a run ending at the last column stops there.
    if (x == w - 1 && y == 3)
        return true;
    // A lone opaque pixel in the bottom-left corner, which Ragged stores in the first row of the
    // bits.
    if (x == 0 && y == h - 1)
        return true;
    const int cx = w / 2, cy = h / 2;
    const int dx = x - cx, dy = y - cy;
    // For w 37 the base radius is 12, and the hash term shifts it by -2 to +2. The blob's edge
    // therefore lies 10 to 14 pixels from the centre (18,11) and changes from pixel to pixel.
    const int radius = (w / 3) + ((x * 7 + y * 13) % 5) - 2;
    // Every pixel on the diagonals x+y = 0, 11, 22, ... is a hole, even inside the blob, which
    // splits rows into several runs. x+y = 0 also keeps (0,0) transparent, as it must be because
    // its colour is the background.
    if ((x + y) % 11 == 0)
        return false;
    return dx * dx + dy * dy < radius * radius && !(x == 0 && y == 0);
}

// Builds a w×h DIB of the given depth in which exactly the pixels Opaque accepts differ from the
// colour at (0,0), then loads it into b.
void Ragged(tbitmapex& b, int bitcount, int w, int h)
{
    BmpRecipe s;
    s.width = w;
    s.height = h;
    s.bitcount = uint16_t(bitcount);
    // At 8 bits, transparent pixels use palette index 0 and opaque ones cycle through indices 1, 2
    // and 3, each with its own table colour.
    if (bitcount == 8) {
        s.clrused = 4;
        s.table = {0x00FF00, 0x112233, 0x445566, 0x778899};
    }
    // Rows are padded to a multiple of 4 bytes. For w 37 that is ((296+31)/32)*4 = 40 bytes at 8
    // bits and ((888+31)/32)*4 = 112 at 24 bits, one byte more than the 111 the pixels use.
    const size_t stride = ((size_t(w) * bitcount + 31) / 32) * 4;
    s.bits.assign(stride * size_t(h), '\0');
    for (int y = 0; y < h; ++y) {
        // Image row y is stored at row h-1-y of the bits, as in a bottom-up bitmap, so Opaque(x,
        // y) describes what the region sees at (x, y).
        char* row = &s.bits[stride * size_t(h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            const bool opaque = Opaque(x, y, w, h);
            if (bitcount == 8) {
                row[x] = char(opaque ? 1 + (x % 3) : 0);
            } else {
                // Transparent: 0x102030; opaque colours differ from it in a single byte only.
                row[3 * x] = char(0x30);
                row[3 * x + 1] = char(0x20);
                row[3 * x + 2] = char(0x10);
                if (opaque)
                    row[3 * x + (x + y) % 3] = char(0x31);
            }
        }
    }
    TMemoryStream stream(MakeBmp(s));
    b.LoadFromStream(stream);
}

}  // namespace

// Both depths are checked over every pixel of an odd-sized 37×23 picture. The extra check at
// (w,3), just right of the edge pixel, shows that row padding never adds area.
TEST(DrawHelpers, RegionFromDibMatchesEveryPixel)
{
    for (int bitcount : {8, 24}) {
        const int w = 37, h = 23;
        tbitmapex b;
        Ragged(b, bitcount, w, h);
        // RegionFromDib returns an owning handle; release() hands the HRGN to the test, which
        // deletes it at the end of each round.
        HRGN region = RegionFromDib(b).release();
        ASSERT_NE(region, nullptr) << bitcount;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(PtInRegion(region, x, y) != FALSE, Opaque(x, y, w, h)) << bitcount << " " << x << "," << y;
        EXPECT_FALSE(PtInRegion(region, w, 3));
        DeleteObject(region);
    }
}

TEST(DrawHelpers, RegionEdgeCases)
{
    // Every pixel transparent: an empty region.
    BmpRecipe s;
    s.width = 3;
    s.height = 2;
    // Every byte is 0x05, so each pixel has the colour of (0,0) and nothing is opaque. The helper
    // must still return a region, which GetRgnBox reports as NULLREGION.
    s.bits = std::string(24, '\x05');
    tbitmapex all;
    TMemoryStream stream(MakeBmp(s));
    all.LoadFromStream(stream);
    HRGN region = RegionFromDib(all).release();
    ASSERT_NE(region, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);

    // Only (0,0) transparent: row 0 from x 1, other rows whole.
    all.SetPixel(1, 0, 0x050506);
    all.SetPixel(2, 0, 0x050506);
    all.SetPixel(0, 1, 0x060505);
    all.SetPixel(1, 1, 0x060505);
    all.SetPixel(2, 1, 0x060505);
    region = RegionFromDib(all).release();
    // The expected shape is all of row 1 (x 0 to 2) plus row 0 from x 1, built as the union of two
    // rectangles.
    HRGN expected = CreateRectRgn(0, 1, 3, 2);
    HRGN top = CreateRectRgn(1, 0, 3, 1);
    CombineRgn(expected, expected, top, RGN_OR);
    EXPECT_TRUE(EqualRgn(region, expected));
    DeleteObject(region);
    DeleteObject(expected);
    DeleteObject(top);

    // Depths other than 8 and 24 bits keep the window rectangular: no region.
    BmpRecipe four;
    four.width = 2;
    four.bitcount = 4;
    four.table.assign(16, 0);
    four.bits = std::string("\x01\0\0\0", 4);
    tbitmapex b4;
    TMemoryStream s4(MakeBmp(four));
    b4.LoadFromStream(s4);
    // An absent result tests false, unlike the empty but present region above.
    EXPECT_FALSE(RegionFromDib(b4));
}

TEST(DrawHelpers, RegionFromBitmapAndMaskFromRegion)
{
    TBitmap bitmap(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.ScanLine(y)[x] = (x == 2 || y == 2) ? 0x00FF00 : 0x0000FF;
    // The pixel at (0,0) is 0x0000FF. The test expects the region to hold exactly the 0x00FF00
    // pixels of column 2 and row 2.
    HRGN region = RegionFromBitmap(bitmap, 0).release();
    ASSERT_NE(region, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PtInRegion(region, x, y) != FALSE, x == 2 || y == 2) << x << "," << y;

    TBitmap mask;
    // The mask is 5 wide, one column more than the region covers. It is black inside the region
    // and white outside, so (2,0) is 0 and (1,0) is white. (4,2) is also white because it lies
    // past the region's right edge at x 4.
    MaskFromRegion(mask, region, 5, 3);
    EXPECT_EQ(mask.GetWidth(), 5);
    EXPECT_EQ(mask.ScanLine(0)[2] & 0xFFFFFF, 0u);
    EXPECT_EQ(mask.ScanLine(0)[1] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(mask.ScanLine(2)[4] & 0xFFFFFF, 0xFFFFFFu);
    DeleteObject(region);
}

TEST(DrawHelpers, PadSplitAndMaskedCopy)
{
    TBitmap picture(3, 2);
    const uint32_t pixels[2][3] = {{0x123456, 0xFF0000, 0x123456}, {0x00FF00, 0x123456, 0x0000FF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.ScanLine(y)[x] = pixels[y][x];
    // The added fourth column takes the colour of (0,0), 0x123456, in both rows rather than
    // copying each row's last pixel. Row 1 ends with 0x0000FF but is padded with 0x123456.
    PadToEvenWidth(picture);
    ASSERT_EQ(picture.GetWidth(), 4);
    EXPECT_EQ(picture.ScanLine(0)[3], 0x123456u);
    EXPECT_EQ(picture.ScanLine(1)[3], 0x123456u);
    EXPECT_EQ(picture.ScanLine(1)[2], 0x0000FFu);
    // A width that is already even is left as it is.
    PadToEvenWidth(picture);
    EXPECT_EQ(picture.GetWidth(), 4);

    TBitmap mask;
    // Pixels with the colour of (0,0) become white in the mask and black in the picture. Every
    // other pixel is black in the mask and keeps its colour in the picture, which is the pair
    // MaskedBlt combines below.
    SplitImageAndMask(picture, mask);
    EXPECT_EQ(mask.ScanLine(0)[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(mask.ScanLine(0)[1] & 0xFFFFFF, 0u);
    EXPECT_EQ(picture.ScanLine(0)[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(picture.ScanLine(0)[1] & 0xFFFFFF, 0xFF0000u);

    // Masked copy over a grey background: transparent pixels keep the background.
    TBitmap target(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            target.ScanLine(y)[x] = 0x808080;
    // Where the mask is white the grey target stays, and elsewhere the picture's colour lands. So
    // (1,0) becomes 0xFF0000 and (0,1) becomes 0x00FF00, while the padded column at (3,1) stays
    // grey.
    MaskedBlt(target.Canvas().Handle(), 0, 0, 4, 2, picture.Canvas().Handle(), mask.Canvas().Handle());
    // GDI may still hold the blit in its batch; flushing makes the result visible to the ScanLine
    // reads.
    GdiFlush();
    EXPECT_EQ(target.ScanLine(0)[0] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(target.ScanLine(0)[1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(target.ScanLine(1)[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(target.ScanLine(1)[3] & 0xFFFFFF, 0x808080u);

    TBitmap empty, empty_mask;
    // An empty picture yields an empty mask rather than an error.
    SplitImageAndMask(empty, empty_mask);
    EXPECT_TRUE(empty_mask.GetEmpty());
}

TEST(DrawHelpers, FontsAndText)
{
    struct Case {
        const char* word;
        int charset;
    };
    // Words that differ only in letter case give the same charset, and the empty word gets the
    // same value as "korea" and "japan".
    const Case cases[] = {{"hangeul", 129}, {"Hangeul", 129}, {"korea", 128}, {"usa", 0}, {"USA", 0}, {"japan", 128}, {"", 128}};
    for (const Case& c : cases) {
        TFont font;
        font.name = "Tahoma";
        font.height = -14;
        font.bold = true;
        // Besides returning the handle, the call writes the chosen charset into font and clears
        // font.bold. The handle's font keeps the height and face name but has weight 400.
        HFONT handle = FontForCharset(font, c.word).release();
        ASSERT_NE(handle, nullptr) << c.word;
        LOGFONTA lf;
        GetObjectA(handle, sizeof lf, &lf);
        EXPECT_EQ(lf.lfCharSet, c.charset) << c.word;
        EXPECT_EQ(lf.lfWeight, 400) << c.word;
        EXPECT_EQ(lf.lfHeight, -14) << c.word;
        EXPECT_STREQ(lf.lfFaceName, "Tahoma") << c.word;
        EXPECT_EQ(font.charset, c.charset) << c.word;
        EXPECT_FALSE(font.bold);
        DeleteObject(handle);
    }

    TBitmap bitmap(200, 40);
    HDC dc = bitmap.Canvas().Handle();
    const wchar_t text[] = L"abcd";
    SIZE three;
    GetTextExtentPoint32W(dc, text, 3, &three);
    // With a length of 7 the width equals that of the first three characters, and with a length of
    // 1 it is 0. The count is halved and rounded down, as for a byte count of wide text.
    EXPECT_EQ(WideTextWidth(text, 7, dc), three.cx);
    EXPECT_EQ(WideTextHeight(text, 7, dc), three.cy);
    EXPECT_EQ(WideTextWidth(text, 1, dc), 0);
    EXPECT_EQ(TextWidthA("abc", dc), three.cx);
    EXPECT_GT(TextHeightA("abc", dc), 0);
    // Text is drawn: black pixels appear on white.
    auto inked = [&](int top) {
        GdiFlush();
        for (int y = top; y < top + 20; ++y)
            for (int x = 0; x < 200; ++x)
                if ((bitmap.ScanLine(y)[x] & 0xFFFFFF) == 0)
                    return true;
        return false;
    };
    RECT all = {0, 0, 200, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // By the same halving, 8 draws all four characters. Nothing drawn at y 0 may reach row 20, or
    // the check of the UTF-8 line below would pass on its own.
    TextOutWide(dc, 0, 0, text, 8);
    EXPECT_TRUE(inked(0));
    EXPECT_FALSE(inked(20));
    TextOutUtf8(dc, 0, 20, "\xEF\xBB\xBFOK \xE3\x81\x82");
    EXPECT_TRUE(inked(20));

    EXPECT_FALSE(FontInstalled("No Such Font At All"));
    EXPECT_GT(ScreenColorDepth(), 8);
}

namespace {
// Copies the first face that the enumeration offers into the std::string behind data, then returns
// 0, which ends EnumFontFamiliesExA after that face.
int CALLBACK FirstFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data)
{
    *reinterpret_cast<std::string*>(data) = font->lfFaceName;
    return 0;
}
}  // namespace

TEST(DrawHelpers, FontInstalledFindsAListedFace)
{
    HDC dc = GetDC(nullptr);
    LOGFONTA query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    std::string face;
    EnumFontFamiliesExA(dc, &query, FirstFace, reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, dc);
    // The test needs at least one installed face to compare against.
    ASSERT_FALSE(face.empty());
    EXPECT_TRUE(FontInstalled(face));
    std::string other = face;
    other[0] = char(other[0] ^ 0x20);  // another case: not the same name
    EXPECT_FALSE(FontInstalled(other));
    // Neither a part of the name, nor more than the name, nor one longer than a face name holds.
    for (const std::string& name : {std::string(), face.substr(0, face.size() - 1), face + std::string(LF_FACESIZE, 'x'),
                                    face + std::string(LF_FACESIZE, ' '), face + " No Such Style"})
        EXPECT_FALSE(FontInstalled(name)) << name;
}

TEST(DrawHelpers, OutlineOfTooManyRunsGivesNoRegion)
{
    // 2050 × 1024 at 8 bits, every other pixel opaque: 1025 runs a row, past the limit.
    BmpRecipe s;
    s.width = 2050;
    s.height = 1024;
    s.bitcount = 8;
    s.clrused = 2;
    s.table = {0, 0xFFFFFF};
    // 2050 pixels at 8 bits pad to ((2050*8+31)/32)*4 = 2052 bytes a row.
    const size_t stride = 2052;
    s.bits.assign(stride * 1024, '\0');
    // Odd x from 1 to 2049 get index 1. That makes 1025 isolated opaque pixels per row, and
    // 1,049,600 runs over the 1024 rows.
    for (size_t y = 0; y < 1024; ++y)
        for (size_t x = 1; x < 2050; x += 2)
            s.bits[y * stride + x] = 1;
    tbitmapex b;
    TMemoryStream stream(MakeBmp(s));
    b.LoadFromStream(stream);
    // Past the limit the helper returns no region at all, not a partial one.
    EXPECT_FALSE(RegionFromDib(b));
}
