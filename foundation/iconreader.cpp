/*
 * Builds an icon handle from an icon file without the system's icon loader. The file is read
 * whole, one image is chosen and located, and its colour rows and 1-bit mask rows become bitmaps.
 * Both are stretched to the system icon size. Their raw bits then feed CreateIcon, together with
 * the colour bitmap's planes and depth; that bitmap is made compatible with the screen so its bits
 * match them.
 */
#include "foundation/iconreader.h"

#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "foundation/icofile.h"
#include "core/stream.h"

namespace {

// A header followed by a full 256-entry colour table, laid out so a pointer to it serves as a
// BITMAPINFO.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
};

// Stretches `source` (w × h) into a new bitmap `target` of the icon size.
bool Stretch(HBITMAP source, int w, int h, HBITMAP target, int cx, int cy)
{
    const tmemorydc from(CreateCompatibleDC(nullptr)), to(CreateCompatibleDC(nullptr));
    if (!from || !to)
        return false;
    const tselection selected_from(from.get(), source);
    const tselection selected_to(to.get(), target);
    // COLORONCOLOR drops eliminated rows and columns instead of blending them, so pixels keep
    // their exact values rather than mixed ones.
    SetStretchBltMode(to.get(), COLORONCOLOR);
    return StretchBlt(to.get(), 0, 0, cx, cy, from.get(), 0, 0, w, h, SRCCOPY) != FALSE;
}

std::vector<uint8_t> BitsOf(HBITMAP bitmap, BITMAP& shape)
{
    std::vector<uint8_t> bits;
    if (!GetObject(bitmap, sizeof shape, &shape))
        return bits;
    bits.resize(size_t(shape.bmWidthBytes) * size_t(shape.bmHeight));
    // A failed read leaves the vector empty, which callers treat as failure.
    if (GetBitmapBits(bitmap, LONG(bits.size()), bits.data()) == 0)
        bits.clear();
    return bits;
}

}  // namespace

ticonhandle LoadIconFromFile(const std::string& path, int width, int height, int colours)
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
    // The stored height counts colour and mask rows together; the icon's own height makes the
    // colour bitmap read only the colour rows.
    info.header.biHeight = image.height;
    info.header.biSizeImage = DWORD(image.colour_size);
    info.header.biClrUsed = image.table_entries;
    info.header.biClrImportant = 0;

    tbitmaphandle colour, scaled_colour;
    {
        const twindowdc screen;
        colour.reset(CreateDIBitmap(screen.get(), &info.header, CBM_INIT, data + image.colour_offset,
                                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
        scaled_colour.reset(CreateCompatibleBitmap(screen.get(), cx, cy));
    }

    // The mask: the same header at 1 bit with black and white.
    info.header.biBitCount = 1;
    info.header.biClrUsed = 2;
    info.header.biSizeImage = DWORD(image.mask_size);
    info.table[0] = RGBQUAD{0, 0, 0, 0};
    info.table[1] = RGBQUAD{255, 255, 255, 0};
    const tbitmaphandle mask(CreateBitmap(image.width, image.height, 1, 1, nullptr));
    const tbitmaphandle scaled_mask(CreateBitmap(cx, cy, 1, 1, nullptr));
    if (!colour || !scaled_colour || !mask || !scaled_mask)
        return nullptr;
    {
        const tmemorydc dc(CreateCompatibleDC(nullptr));
        if (!SetDIBits(dc.get(), mask.get(), 0, UINT(image.height), data + image.mask_offset,
                       reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS))
            return nullptr;
    }
    // Both are stretched from the icon's own size to the system icon size, so colour and mask keep
    // matching pixel for pixel.
    if (!Stretch(colour.get(), image.width, image.height, scaled_colour.get(), cx, cy) ||
        !Stretch(mask.get(), image.width, image.height, scaled_mask.get(), cx, cy))
        return nullptr;

    BITMAP colour_shape = {}, mask_shape = {};
    const std::vector<uint8_t> colour_bits = BitsOf(scaled_colour.get(), colour_shape);
    const std::vector<uint8_t> mask_bits = BitsOf(scaled_mask.get(), mask_shape);
    if (colour_bits.empty() || mask_bits.empty())
        return nullptr;
    return ticonhandle(CreateIcon(GetModuleHandleA(nullptr), cx, cy, BYTE(colour_shape.bmPlanes),
                                  BYTE(colour_shape.bmBitsPixel), mask_bits.data(), colour_bits.data()));
}
