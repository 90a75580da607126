#include "foundation/iconreader.h"

#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "foundation/icofile.h"
#include "core/stream.h"

namespace {

struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
};

// Owns a GDI object or device context for the length of one icon build.
struct Gdi {
    HGDIOBJ object = nullptr;
    ~Gdi()
    {
        if (object)
            DeleteObject(object);
    }
};

struct MemoryDc {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc()
    {
        if (dc)
            DeleteDC(dc);
    }
};

// Stretches `source` (w × h) into a new bitmap `target` of the icon size.
bool Stretch(HBITMAP source, int w, int h, HBITMAP target, int cx, int cy)
{
    MemoryDc from, to;
    if (!from.dc || !to.dc)
        return false;
    HGDIOBJ old_from = SelectObject(from.dc, source);
    HGDIOBJ old_to = SelectObject(to.dc, target);
    SetStretchBltMode(to.dc, COLORONCOLOR);
    const BOOL ok = StretchBlt(to.dc, 0, 0, cx, cy, from.dc, 0, 0, w, h, SRCCOPY);
    SelectObject(from.dc, old_from);
    SelectObject(to.dc, old_to);
    return ok != FALSE;
}

std::vector<uint8_t> BitsOf(HBITMAP bitmap, BITMAP& shape)
{
    std::vector<uint8_t> bits;
    if (!GetObject(bitmap, sizeof shape, &shape))
        return bits;
    bits.resize(size_t(shape.bmWidthBytes) * size_t(shape.bmHeight));
    if (GetBitmapBits(bitmap, LONG(bits.size()), bits.data()) == 0)
        bits.clear();
    return bits;
}

}  // namespace

HICON LoadIconFromFile(const std::string& path, int width, int height, int colours)
{
    std::string file;
    try {
        TFileStream stream(path, TFileStream::OpenRead);
        file = stream.ReadRest();
    } catch (const EInOutError&) {
        return nullptr;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(file.data());
    IconImage image;
    if (!ChooseIconImage(data, file.size(), width, height, colours, image))
        return nullptr;

    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    Info info = {};
    std::memcpy(&info.header, data + image.header_offset, sizeof info.header);
    std::memcpy(info.table, data + image.header_offset + 40, size_t(image.table_entries) * 4);
    info.header.biHeight = image.height;
    info.header.biSizeImage = DWORD(image.colour_size);
    info.header.biClrUsed = image.table_entries;
    info.header.biClrImportant = 0;

    HDC screen = GetDC(nullptr);
    Gdi colour, scaled_colour, mask, scaled_mask;
    colour.object = CreateDIBitmap(screen, &info.header, CBM_INIT, data + image.colour_offset,
                                   reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    scaled_colour.object = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);

    // The mask: the same header at 1 bit with black and white.
    info.header.biBitCount = 1;
    info.header.biClrUsed = 2;
    info.header.biSizeImage = DWORD(image.mask_size);
    info.table[0] = RGBQUAD{0, 0, 0, 0};
    info.table[1] = RGBQUAD{255, 255, 255, 0};
    mask.object = CreateBitmap(image.width, image.height, 1, 1, nullptr);
    scaled_mask.object = CreateBitmap(cx, cy, 1, 1, nullptr);
    if (!colour.object || !scaled_colour.object || !mask.object || !scaled_mask.object)
        return nullptr;
    {
        MemoryDc dc;
        if (!SetDIBits(dc.dc, static_cast<HBITMAP>(mask.object), 0, UINT(image.height), data + image.mask_offset,
                       reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS))
            return nullptr;
    }
    if (!Stretch(static_cast<HBITMAP>(colour.object), image.width, image.height,
                 static_cast<HBITMAP>(scaled_colour.object), cx, cy) ||
        !Stretch(static_cast<HBITMAP>(mask.object), image.width, image.height,
                 static_cast<HBITMAP>(scaled_mask.object), cx, cy))
        return nullptr;

    BITMAP colour_shape = {}, mask_shape = {};
    const std::vector<uint8_t> colour_bits = BitsOf(static_cast<HBITMAP>(scaled_colour.object), colour_shape);
    const std::vector<uint8_t> mask_bits = BitsOf(static_cast<HBITMAP>(scaled_mask.object), mask_shape);
    if (colour_bits.empty() || mask_bits.empty())
        return nullptr;
    return CreateIcon(GetModuleHandleA(nullptr), cx, cy, BYTE(colour_shape.bmPlanes), BYTE(colour_shape.bmBitsPixel),
                      mask_bits.data(), colour_bits.data());
}
