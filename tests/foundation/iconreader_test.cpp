/*
 * Tests LoadIconFromFile. It writes ICO files into a test folder, loads each one for a wanted size
 * and colour count, and checks through GDI that the icon has the system icon size and, at its
 * centre, the colour of the image that should have been chosen. Missing, cut, empty and lying
 * files must give no icon.
 */
#include "foundation/iconreader.h"

#include <gtest/gtest.h>

#include "tests/common/testfolder.h"
#include "tests/foundation/icobuilder.h"

using testing_support::IcoImageRecipe;
using testing_support::MakeIco;
using testing_support::TestFolder;

namespace {

// The icon's size and the colour of its centre pixel.
void Inspect(HICON icon, SIZE& size, COLORREF& centre)
{
    // GetIconInfo gives the caller its own colour and mask bitmaps, so both are deleted at the
    // end. The colour bitmap is selected into a memory DC to read a pixel, and the old object is
    // put back before the DC is deleted.
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP shape = {};
    GetObject(info.hbmColor, sizeof shape, &shape);
    size = SIZE{shape.bmWidth, shape.bmHeight};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    centre = GetPixel(dc, shape.bmWidth / 2, shape.bmHeight / 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

}  // namespace

TEST(IconReader, BuildsTheSystemSizeFromTheChosenImage)
{
    TestFolder folder;
    // 16 × 16 at 4 bits filled with index 3 (0x2D2D2D); 32 × 32 at 24 bits, red.
    folder.Write("two.ico", MakeIco({IcoImageRecipe{16, 16, 4, 16, 3, false}, IcoImageRecipe{32, 32, 24, 0, 0xFF0000, false}}));
    folder.Write("big.ico", MakeIco({IcoImageRecipe{48, 48, 32, 0, 0x0000FF, false}}));
    // Every icon is expected at SM_CXICON × SM_CYICON whichever image was chosen, so a 16 × 16 or
    // 48 × 48 image is scaled to that size.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    struct Case {
        const char* file;
        int w, h, colours;
        COLORREF centre;
    };
    // The centre colour shows which image was used: grey from the 4-bit table or red from the
    // 24-bit image in two.ico, and blue for both requests on big.ico.
    const Case cases[] = {
        {"two.ico", 16, 16, 16, RGB(0x2D, 0x2D, 0x2D)},
        {"two.ico", 32, 32, 256, RGB(255, 0, 0)},
        {"big.ico", 32, 32, 256, RGB(0, 0, 255)},
        {"big.ico", 16, 16, 16, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // release takes the handle out of its owner, so the DestroyIcon below is what frees it.
        HICON icon = LoadIconFromFile(folder.File(c.file), c.w, c.h, c.colours).release();
        ASSERT_NE(icon, nullptr) << c.file << " " << c.w;
        SIZE size;
        COLORREF centre;
        Inspect(icon, size, centre);
        EXPECT_EQ(size.cx, cx);
        EXPECT_EQ(size.cy, cy);
        EXPECT_EQ(centre, c.centre) << c.file << " " << c.w;
        DestroyIcon(icon);
    }
}

TEST(IconReader, MissingOrMalformedGivesNoIcon)
{
    TestFolder folder;
    const std::string good = MakeIco({IcoImageRecipe{}});
    folder.Write("cut.ico", good.substr(0, good.size() - 10));
    folder.Write("empty.ico", "");
    std::string liar = good;
    // Byte 21 is the high byte of the directory's offset; 0x40 points the body far past the end of
    // the file.
    liar[21] = '\x40';
    folder.Write("liar.ico", liar);
    for (const char* name : {"missing.ico", "cut.ico", "empty.ico", "liar.ico"})
        EXPECT_EQ(LoadIconFromFile(folder.File(name), 16, 16, 16), nullptr) << name;
}
