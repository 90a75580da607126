/*
 * Tests TBitmap and its canvas. Resizing keeps the overlapping pixels and clears the rest. A
 * 24-bit BMP made by Bmp24 loads through a memory stream and saves back to the same bytes. Each
 * broken BMP throws EInvalidGraphic. Pen, brush, text width and StretchDraw draw as expected.
 */
#include "classlib/bitmap.h"
#include "classlib/canvas.h"
#include "core/stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A BMP image built by hand: bottom-up, 24 bits, rows padded to four bytes.
std::string Bmp24(int w, int h, uint32_t colour)
{
    // Each row is rounded up to whole 32-bit words: for w = 3, (72 + 31) / 32 = 3 words, so 12
    // bytes hold 9 bytes of pixels and 3 of zero padding.
    const int stride = ((w * 24 + 31) / 32) * 4;
    // 54 bytes of file and info header come before the rows, so a 3 by 2 image takes 54 + 12 * 2 =
    // 78 bytes, all zero until written.
    std::string b(54 + static_cast<size_t>(stride) * h, '\0');
    // Writes v little-endian into the n bytes starting at position at.
    auto put = [&b](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The fields follow the BMP layout: file size at 2, pixel offset at 10, info header size 40 at
    // 14, width and height at 18 and 22, one plane, 24 bits, and the pixel byte count at 34. A
    // positive height means the rows run bottom-up.
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<uint32_t>(stride * h), 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(54 + static_cast<size_t>(y) * stride + 3 * x, colour, 3);
    return b;
}

}  // namespace

TEST(Bitmap, ResizeKeepsThePicture)
{
    TBitmap b(3, 2);
    b.Canvas().SetPixel(1, 1, RGB(10, 20, 30));
    b.SetSize(5, 4);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.Canvas().Pixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(b.Canvas().Pixel(4, 3), RGB(0, 0, 0));
    b.SetSize(1, 1);
    b.SetSize(2, 2);
    EXPECT_EQ(b.Canvas().Pixel(1, 1), RGB(0, 0, 0));  // cut away before
}

TEST(Bitmap, BmpRoundTripThroughStreams)
{
    TBitmap b;
    TMemoryStream in(Bmp24(3, 2, 0x112233));
    b.LoadFromStream(in);
    ASSERT_EQ(b.GetWidth(), 3);
    ASSERT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(b.Canvas().Pixel(2, 1), RGB(0x11, 0x22, 0x33));
    TMemoryStream out;
    b.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), Bmp24(3, 2, 0x112233));
}

TEST(Bitmap, MalformedBmpIsRefusedWithoutReadingPastTheData)
{
    const std::string good = Bmp24(4, 4, 0);
    struct tcase {
        const char* what;
        std::string bytes;
    };
    std::string hugewidth = good;
    // Byte 21 is the top byte of the width, so the header claims at least 0x7f000000 pixels per
    // row while the data holds only 4 by 4.
    hugewidth[21] = 0x7f;
    std::string badbits = good;
    badbits[28] = 7;
    std::string offset = good;
    // The pixel offset becomes 0xffff, far past the 102 bytes of a 4 by 4 image.
    offset[10] = static_cast<char>(0xff);
    offset[11] = static_cast<char>(0xff);
    const tcase cases[] = {
        {"empty", ""},
        {"no signature", "XX" + good.substr(2)},
        {"truncated bits", good.substr(0, good.size() - 1)},
        {"truncated header", good.substr(0, 20)},
        {"huge width", hugewidth},
        {"bit count", badbits},
        {"offset past end", offset},
    };
    for (const tcase& c : cases) {
        TBitmap b;
        TMemoryStream s(c.bytes);
        EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic) << c.what;
    }
}

TEST(Canvas, DrawsWithPenBrushAndText)
{
    TBitmap b(40, 20);
    TCanvas& c = b.Canvas();
    c.Brush().color = RGB(255, 0, 0);
    c.FillRect(RECT{0, 0, 40, 20});
    EXPECT_EQ(c.Pixel(39, 19), RGB(255, 0, 0));
    c.Pen().color = RGB(0, 0, 255);
    c.MoveTo(0, 5);
    c.LineTo(40, 5);
    EXPECT_EQ(c.Pixel(20, 5), RGB(0, 0, 255));
    c.Font().height = 12;
    EXPECT_GT(c.TextWidth("abcdef"), c.TextWidth("a"));
    EXPECT_EQ(c.TextWidth(""), 0);

    TBitmap dest(10, 10);
    // Target pixel (9,9) maps near the bottom right of the 40 by 20 source, which stays red
    // because the blue line lies on row 5.
    dest.Canvas().StretchDraw(RECT{0, 0, 10, 10}, b);
    EXPECT_EQ(dest.Canvas().Pixel(9, 9), RGB(255, 0, 0));
}
