// pendra.dll, rulo.dll and selvin.dll called as the host calls them, and the host's loaders.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "classlib/bitmap.h"
#include "dlls/selvin/selvin.h"
#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/drawhelpers.h"
#include "foundation/imageloaders.h"
#include "core/programend.h"
#include "core/stream.h"
#include "tests/common/testfolder.h"
#include "tests/foundation/bmpbuilder.h"

using testing_support::BinaryPath;
using testing_support::BmpRecipe;
using testing_support::MakeBmp;
using testing_support::TestFolder;

namespace {

// Resolves a picture name against the test pictures folder under the binary path; every fixture in
// these tests is read through it.
std::string Picture(const std::string& name)
{
    return BinaryPath("tests/dlls/pictures/" + name);
}

// The fixed picture, top row first, 0x00RRGGBB.
const uint32_t Ragged[4][5] = {
    {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
    {0xFFFFFF, 0x0A141E, 0xFFFFFF, 0xC86432, 0x010203},
    {0x000000, 0xFFFFFF, 0xFFFFFF, 0x808080, 0xFFFFFF},
    {0xFFFFFF, 0xFFFFFF, 0x3C4650, 0xFFFFFF, 0xFFFFFF},
};

// A BMP image held in a global block, read back through the layout reader.
struct Image {
    // The first `size` bytes copied out of the global block, so the block can be freed while the
    // image is still inspected.
    std::string bytes;
    // Parsed from `bytes` by ReadBmpLayout; the tests use its header's width, height and bit
    // count, `bits_size` and `consumed`.
    BmpLayout layout;
    // The decoded rows, `bits_size` bytes long, which Pixel indexes into.
    std::string bits;

    // Returns false for a null block or for bytes the layout reader rejects; otherwise it copies,
    // parses and decodes. The EXPECT_LE flags a reported size larger than the block before `size`
    // bytes are read from it.
    bool Read(HGLOBAL block, size_t size)
    {
        // A failed load hands out a null block, so it reads as a failed image rather than a crash.
        if (!block)
            return false;
        EXPECT_LE(size, GlobalSize(block));
        const char* p = static_cast<const char*>(GlobalLock(block));
        // The copy is taken while locked and the block is unlocked at once, so the caller can free
        // it right after Read returns.
        bytes.assign(p, size);
        GlobalUnlock(block);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (!ReadBmpLayout(data, bytes.size(), layout))
            return false;
        // The buffer is sized from the layout first because DecodeBmpRows writes into it.
        bits.assign(layout.bits_size, '\0');
        DecodeBmpRows(data, layout, reinterpret_cast<uint8_t*>(&bits[0]));
        return true;
    }
    // 0x00RRGGBB of pixel (x, y), y = 0 the top row (24-bit bottom-up images).
    uint32_t Pixel(int x, int y) const
    {
        const size_t stride = size_t(DibStride(layout.header.width, 24));
        // Rows are stored bottom-up, so row y counted from the top sits at stored row height-1-y:
        // with height 4, y = 0 reads stored row 3. Each pixel takes three bytes, hence 3 * x.
        const auto* p = reinterpret_cast<const uint8_t*>(bits.data()) + stride * size_t(layout.header.height - 1 - y) + 3 * size_t(x);
        // Bytes are stored blue, green, red; they are reassembled so red lands in bits 16 to 23,
        // the same form as Ragged.
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
};

// Owns a module loaded by name through the normal DLL search and frees it on destruction; `module`
// stays null when loading fails, which the tests assert on.
struct Library {
    HMODULE module;
    explicit Library(const char* name) : module(LoadLibraryA(name)) {}
    ~Library()
    {
        if (module)
            FreeLibrary(module);
    }
    // Looks up an export and casts it through void* to the requested function pointer type, giving
    // null for a missing export. The cast checks nothing, so the caller must name the type the
    // export really has.
    template <class Fn>
    Fn Get(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

using LoadPngFn = HGLOBAL(__cdecl*)(const char*);
using RegionFn = HRGN(__cdecl*)(const BITMAPINFOHEADER*, int, int, int, int);
using Load2Fn = int32_t(__cdecl*)(const char*, HGLOBAL*, int32_t*, int32_t*);

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting from all ones and inverted at
// the end, as PNG chunk checksums use. `0u - (crc & 1)` is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in only then.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Four bytes, most significant first, the order PNG uses for lengths and dimensions.
std::string BigEndian(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    // The length counts only the data, while the CRC covers type and data: for IEND the data is
    // empty, so the length is 0 and the CRC is over "IEND" alone.
    return BigEndian(uint32_t(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A well-formed PNG header claiming 100000 × 100000 pixels, with no pixel data.
std::string HugePng()
{
    // Width and height are each 100000; the five bytes that follow complete the 13-byte header.
    std::string ihdr = BigEndian(100000) + BigEndian(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    // Signature, header chunk and end chunk only, with no pixel data, so a decoder that trusted
    // the dimensions would have to allocate for 100000 × 100000 pixels.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IEND", "");
}

// Returns an empty string when the file cannot be opened; otherwise the result is trimmed to the
// bytes actually read, so a short read never leaves a zero-filled tail.
std::string ReadWhole(const std::string& path)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::string();
    std::string out(GetFileSize(f, nullptr), '\0');
    DWORD got = 0;
    ReadFile(f, &out[0], DWORD(out.size()), &got, nullptr);
    CloseHandle(f);
    out.resize(got);
    return out;
}

// The size checks are ASSERTs so that a wrong size stops before Pixel reads past the decoded rows.
// Grey mode only requires red, green and blue to be equal, because a grey source cannot reproduce
// Ragged's colours.
void ExpectRagged(const Image& image, const char* name, bool grey = false)
{
    ASSERT_EQ(image.layout.header.width, 5) << name;
    ASSERT_EQ(image.layout.header.height, 4) << name;
    EXPECT_EQ(image.layout.header.bitcount, 24) << name;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t p = image.Pixel(x, y);
            if (grey)
                EXPECT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == (p >> 16)) << name << " " << x << "," << y;
            else
                EXPECT_EQ(p, Ragged[y][x]) << name << " " << x << "," << y;
        }
}

}  // namespace

// For each picture, including the "photo.pnr" name, LoadPNGFile2 must hand out a global block
// holding a whole BMP image of the fixed picture. The other two exports only have to exist.
TEST(ImageLibraries, PendraDecodesPngsPixelExact)
{
    Library pendra("pendra.dll");
    ASSERT_NE(pendra.module, nullptr);
    auto load = pendra.Get<LoadPngFn>("LoadPNGFile2");
    ASSERT_NE(load, nullptr);
    EXPECT_NE(pendra.Get<LoadPngFn>("LoadPNGFile"), nullptr);
    EXPECT_NE(pendra.Get<RegionFn>("CreateDIBitmapRgn"), nullptr);
    for (const char* name : {"rgb.png", "pal.png", "alpha.png", "gray16.png", "photo.pnr"}) {
        HGLOBAL block = load(Picture(name).c_str());
        ASSERT_NE(block, nullptr) << name;
        Image image;
        ASSERT_TRUE(image.Read(block, GlobalSize(block))) << name;
        ExpectRagged(image, name, std::strcmp(name, "gray16.png") == 0);
        // GlobalFree returns null on success, so this checks that the handed-out block can be
        // freed by the caller.
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(ImageLibraries, RuloAndSelvinHandOutSizedBlocks)
{
    Library rulo("rulo.dll");
    auto load2 = rulo.Get<Load2Fn>("load2");
    ASSERT_NE(load2, nullptr);
    // These exports are only looked up and never called, so the function type they are cast to
    // does not matter.
    for (const char* stub : {"load", "release", "save"})
        EXPECT_NE(rulo.Get<Load2Fn>(stub), nullptr) << stub;
    HGLOBAL block = nullptr;
    // `value` is seeded with 77 so the test can check that load2 leaves it untouched.
    int32_t size = 0, value = 77;
    EXPECT_EQ(load2(Picture("photo.pnr").c_str(), &block, &size, &value), 1);
    EXPECT_EQ(value, 77);
    Image image;
    ASSERT_TRUE(image.Read(block, size_t(size)));
    // The size load2 reports must be exactly what the layout reader consumes, with no extra bytes
    // and none missing.
    EXPECT_EQ(size_t(size), image.layout.consumed);
    ExpectRagged(image, "photo.pnr");
    GlobalFree(block);

    size = 0;
    // The flat-colour JPEG is sampled at nine points; a tolerance of 6 per channel allows for
    // lossy coding.
    block = loadselvinplain(Picture("photo.jpg").c_str(), &size);
    Image jpeg;
    ASSERT_TRUE(jpeg.Read(block, size_t(size)));
    EXPECT_EQ(jpeg.layout.header.width, 16);
    for (int y : {0, 8, 15})
        for (int x : {0, 7, 15}) {
            const uint32_t p = jpeg.Pixel(x, y);
            EXPECT_NEAR(int(p >> 16), 0x33, 6);
            EXPECT_NEAR(int((p >> 8) & 0xFF), 0x66, 6);
            EXPECT_NEAR(int(p & 0xFF), 0xCC, 6);
        }
    GlobalFree(block);
}

// Truncated, header-only, non-picture, empty, oversized, missing and cut JPEG files are fed to all
// three loaders. Only "cut" names may produce a block, and it must still read as a whole image.
// When load2 fails it must clear both outputs, and a failed selvin load must report size 0.
TEST(ImageLibraries, MalformedPicturesGiveNoBlock)
{
    TestFolder folder;
    const std::string png = ReadWhole(Picture("rgb.png"));
    // 33 bytes are the 8-byte signature plus the 25-byte header chunk (4 length, 4 type, 13 data,
    // 4 CRC), so header.png holds a valid header and nothing more.
    ASSERT_GT(png.size(), 60u);
    const std::string jpg = ReadWhole(Picture("photo.jpg"));
    folder.Write("cut.png", png.substr(0, png.size() / 2));
    folder.Write("header.png", png.substr(0, 33));
    folder.Write("text.png", "this is no picture at all");
    folder.Write("empty.png", "");
    folder.Write("huge.png", HugePng());
    folder.Write("cut.jpg", jpg.substr(0, 200));
    Library pendra("pendra.dll"), rulo("rulo.dll");
    auto load = pendra.Get<LoadPngFn>("LoadPNGFile2");
    auto load2 = rulo.Get<Load2Fn>("load2");
    for (const char* name : {"cut.png", "header.png", "text.png", "empty.png", "huge.png", "missing.png", "cut.jpg"}) {
        const std::string path = folder.File(name);
        HGLOBAL block = load(path.c_str());
        if (block) {
            // A decoder may fill a cut picture's missing rows; what it hands out must still be a
            // whole, readable image.
            Image image;
            EXPECT_TRUE(image.Read(block, GlobalSize(block))) << name;
            GlobalFree(block);
            EXPECT_TRUE(std::strncmp(name, "cut", 3) == 0) << name;
        }
        // The outputs are seeded with a non-null handle and -1 so that a failure that leaves them
        // untouched is caught.
        HGLOBAL other = reinterpret_cast<HGLOBAL>(1);
        int32_t size = -1;
        // The fourth pointer is null here, so load2 must accept a null value pointer.
        if (load2(path.c_str(), &other, &size, nullptr) == 0) {
            EXPECT_EQ(other, nullptr) << name;
            EXPECT_EQ(size, 0) << name;
        } else {
            GlobalFree(other);
            EXPECT_TRUE(std::strncmp(name, "cut", 3) == 0) << name;
        }
        int32_t jsize = -1;
        HGLOBAL j = loadselvinplain(path.c_str(), &jsize);
        if (j)
            GlobalFree(j);
        else
            EXPECT_EQ(jsize, 0) << name;
    }
    // A null path must give a null block rather than a fault.
    EXPECT_EQ(load(nullptr), nullptr);
}

// CreateDIBitmapRgn2 must cover exactly the non-white pixels, and it must refuse a rectangle wider
// than the image or a null header. The host's RegionFromBmpImage must agree with it, must refuse
// truncated or too-short-header input without reading past the buffer, and must match the host's
// own RegionFromDib.
TEST(ImageLibraries, RegionEntryGivesTheOpaquePart)
{
    Library pendra("pendra.dll");
    auto load = pendra.Get<LoadPngFn>("LoadPNGFile2");
    auto region2 = pendra.Get<RegionFn>("CreateDIBitmapRgn2");
    HGLOBAL block = load(Picture("rgb.png").c_str());
    ASSERT_NE(block, nullptr);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    // The info header follows the 14-byte BITMAPFILEHEADER.
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + 14);
    HRGN region = region2(header, 0, 0, header->biWidth, header->biHeight);
    ASSERT_NE(region, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PtInRegion(region, x, y) != FALSE, Ragged[y][x] != 0xFFFFFF) << x << "," << y;
    // A rectangle one column wider than the image gives no region.
    EXPECT_EQ(region2(header, 0, 0, header->biWidth + 1, header->biHeight), nullptr);
    EXPECT_EQ(region2(nullptr, 0, 0, 5, 4), nullptr);
    GlobalUnlock(block);

    // The host's path to it checks the image first, and agrees with the host's own region.
    ASSERT_NO_THROW(BindPendraLibrary(BinaryPath("bin") + "\\"));
    // Copied into a string so the host calls read ordinary memory instead of the locked block.
    const std::string image(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    HRGN through = RegionFromBmpImage(image.data(), image.size()).release();
    ASSERT_NE(through, nullptr);
    EXPECT_TRUE(EqualRgn(through, region));
    // Sixty bytes cannot hold the whole image, so the result must be null.
    EXPECT_EQ(RegionFromBmpImage(image.data(), 60), nullptr);
    {
        // A 1 x 1 image with the 12-byte core header is 30 bytes: placed at the end of a page, a
        // read of the longer header's fields would fault.
        const unsigned char core[30] = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,
                                        12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 255, 0};
        // Two pages are committed and the second is made inaccessible, so any read past the 30
        // bytes faults.
        auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(pages, nullptr);
        DWORD old_protection = 0;
        ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old_protection));
        unsigned char* at_end = pages + 4096 - sizeof core;
        std::memcpy(at_end, core, sizeof core);
        // The test expects null here, not an access violation.
        EXPECT_EQ(RegionFromBmpImage(at_end, sizeof core), nullptr);
        VirtualFree(pages, 0, MEM_RELEASE);
    }
    tbitmapex dib;
    TMemoryStream stream(image);
    dib.LoadFromStream(stream);
    HRGN own = RegionFromDib(dib).release();
    EXPECT_TRUE(EqualRgn(own, region));
    DeleteObject(own);
    DeleteObject(through);
    DeleteObject(region);
    GlobalFree(block);
}

// Unbinding first keeps an earlier binding from satisfying the calls; binding from a folder
// without the libraries must throw ProgramEnd.
TEST(ImageLoaders, MissingLibraryEndsTheProgram)
{
    TestFolder empty;
    UnbindImageLibraries();
    EXPECT_THROW(BindRuloLibrary(empty.Path() + "\\"), ProgramEnd);
    EXPECT_THROW(BindPendraLibrary(empty.Path() + "\\"), ProgramEnd);
}

// LoadImageFile prefers the .pnr file over the .png one: menu.png yields menu.pnr, which is 7
// wide. A .bmp name falls back to the .png file. A missing file clears `used` and leaves the
// bitmap as it was, so it stays 5 wide.
TEST(ImageLoaders, FilesThroughTheLibraries)
{
    const std::string bin = BinaryPath("bin") + "\\";
    BindRuloLibrary(bin);
    BindPendraLibrary(bin);
    TestFolder folder;
    const std::string rgb = ReadWhole(Picture("rgb.png"));
    const std::string wide = ReadWhole(Picture("wide.png"));
    folder.Write("menu.png", rgb);
    folder.Write("menu.pnr", wide);
    folder.Write("only.png", rgb);
    folder.Write("broken.png", rgb.substr(0, 40));

    TBitmap bitmap;
    std::string used;
    LoadImageFile(bitmap, folder.File("menu.png"), used);
    EXPECT_EQ(used, folder.File("menu.pnr"));
    EXPECT_EQ(bitmap.GetWidth(), 7);

    LoadImageFile(bitmap, folder.File("only.bmp"), used);
    EXPECT_EQ(used, folder.File("only.png"));
    EXPECT_EQ(bitmap.GetWidth(), 5);
    // Row 1, column 3 of Ragged, with the top byte masked off.
    EXPECT_EQ(bitmap.ScanLine(1)[3] & 0xFFFFFF, 0xC86432u);

    LoadImageFile(bitmap, folder.File("none.png"), used);
    EXPECT_EQ(used, "");
    EXPECT_EQ(bitmap.GetWidth(), 5);

    tbitmapex dib;
    HGLOBAL block = LoadPngImage(dib, folder.File("only.png")).release();
    ASSERT_NE(block, nullptr);
    // 0xC86432 comes back as 0x3264C8 because GetPixel puts red in the low byte.
    EXPECT_EQ(dib.GetPixel(3, 1), 0x3264C8u);  // red in the low byte
    HRGN region = RegionFromBmpImage(GlobalLock(block), GlobalSize(block)).release();
    GlobalUnlock(block);
    EXPECT_TRUE(PtInRegion(region, 1, 0));
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    DeleteObject(region);
    GlobalFree(block);

    // The 40-byte PNG gives no block and leaves the bitmap empty.
    EXPECT_EQ(LoadPngImage(bitmap, folder.File("broken.png")), nullptr);
    EXPECT_TRUE(bitmap.GetEmpty());
    EXPECT_EQ(LoadPngImage(bitmap, folder.File("none.png")), nullptr);

    LoadJpegFile(bitmap, Picture("photo.jpg"));
    EXPECT_EQ(bitmap.GetWidth(), 16);
    // LoadJpegFile throws on a missing file, whereas LoadPngImage returns null.
    EXPECT_THROW(LoadJpegFile(bitmap, folder.File("none.jpg")), Exception);
    int32_t value = 0;
    EXPECT_THROW(LoadImageThroughRulo(bitmap, folder.File("broken.png"), &value), Exception);
    // A name without an extension still reaches the 7-wide picture stored as menu.pnr.
    EXPECT_TRUE(LoadImageThroughRulo(bitmap, folder.File("menu"), &value));
    EXPECT_EQ(bitmap.GetWidth(), 7);
}

// With libraries that fault, every entry must turn the fault into an ordinary failure: a null
// block, an empty bitmap, an Exception or a null region. Unbinding at the end makes later tests
// bind again.
TEST(ImageLoaders, FaultsInsideTheLibrariesAreFailures)
{
    UnbindImageLibraries();
    const std::string faulty = BinaryPath("bin/faulty") + "\\";
    BindRuloLibrary(faulty);
    BindPendraLibrary(faulty);
    TBitmap bitmap(3, 3);
    EXPECT_EQ(LoadPngImage(bitmap, Picture("rgb.png")), nullptr);
    EXPECT_TRUE(bitmap.GetEmpty());
    int32_t value = 0;
    EXPECT_THROW(LoadImageThroughRulo(bitmap, Picture("rgb.png"), &value), Exception);
    tbitmapex dib;
    ASSERT_EQ(LoadPngImage(dib, Picture("rgb.png")), nullptr);
    BmpRecipe s;
    s.width = 2;
    s.bits = std::string(8, '\x01');
    // A 2-pixel-wide BMP whose bits are all 1; a region request for it through the faulting
    // library must give null.
    const std::string bmp = MakeBmp(s);
    EXPECT_EQ(RegionFromBmpImage(bmp.data(), bmp.size()), nullptr);
    UnbindImageLibraries();
}
