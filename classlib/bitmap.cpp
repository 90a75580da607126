/*
 * Keeps a 32-bit top-down device-independent section selected into its own memory canvas, so
 * drawing through Canvas and direct pixel access through ScanLine or Pixels touch the same memory.
 * SetSize builds a new section, copies the overlapping rows, then releases the old section and
 * selects the new one. Release undoes that selection before the handle is freed. Draw stretches or
 * transparently copies from that canvas. Loading hands the file's own header and bits to the
 * system, while saving always writes a bottom-up 24-bit BMP file.
 */
#include "bitmap.h"

#include "core/stream.h"

#include <cstring>
#include <string>
#include <vector>

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    Release();
}

void TBitmap::Release()
{
    // The previous object is selected back first, because a bitmap that is still selected into a
    // context cannot be deleted.
    if (bitmap_)
        SelectObject(canvas_.Handle(), oldbitmap_);
    bitmap_.reset();
    oldbitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

void TBitmap::SetSize(int width, int height)
{
    // Zero is allowed for either side and gives an empty bitmap; a negative side or one above
    // MaxSide throws.
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide)
        throw EInvalidGraphic("bitmap size out of range");
    // At the same size nothing changes and no Changed notification is sent.
    if (width == width_ && height == height_)
        return;
    tbitmaphandle fresh;
    void* bits = nullptr;
    // When either side is zero, no section is made, so fresh stays null and the bitmap is left
    // empty after Release.
    if (width > 0 && height > 0) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down, so row 0 of the bits is the top row, as
        // ScanLine promises.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        fresh.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!fresh)
            throw EInvalidGraphic("cannot create a bitmap of that size");
        // The whole new area is cleared to black first, so anything beyond the old size stays
        // black.
        std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        // Only the overlap is copied, row by row, because the row lengths differ: growing 10x4 to
        // 20x2 copies 2 rows of 10 pixels (40 bytes) each.
        const int keepw = width < width_ ? width : width_;
        const int keeph = height < height_ ? height : height_;
        for (int y = 0; y < keeph; ++y)
            std::memcpy(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * width,
                        bits_ + static_cast<size_t>(y) * width_, static_cast<size_t>(keepw) * 4);
    }
    // The old section is released only after the new one exists, so a failed creation throws and
    // leaves the bitmap as it was.
    Release();
    if (fresh) {
        bitmap_ = std::move(fresh);
        bits_ = static_cast<uint32_t*>(bits);
        width_ = width;
        height_ = height;
        // The object that the section displaces is remembered so Release can select it back.
        oldbitmap_ = SelectObject(canvas_.Handle(), bitmap_.get());
    }
    Changed();
}

uint32_t* TBitmap::ScanLine(int y)
{
    if (!bits_ || y < 0 || y >= height_)
        return nullptr;
    // Finishes the system's batched drawing into the section before the caller touches the memory
    // directly.
    GdiFlush();
    return bits_ + static_cast<size_t>(y) * width_;
}

void TBitmap::SetPalette(HPALETTE palette)
{
    tpalettehandle copy;
    if (palette) {
        // The first call only asks for the entry count. The copy is an independent palette owned
        // by palette_, and a null argument just drops the current one.
        const int count = GetPaletteEntries(palette, 0, 0, nullptr);
        // The buffer always holds room for at least one entry, so the LOGPALETTE record is
        // complete even with a zero count.
        std::vector<char> store(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count > 0 ? count : 1));
        LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(store.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = static_cast<WORD>(count);
        GetPaletteEntries(palette, 0, count, lp->palPalEntry);
        copy.reset(CreatePalette(lp));
    }
    palette_ = std::move(copy);
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const RECT& rect)
{
    if (GetEmpty())
        return;
    // Pending drawing into the section is flushed so the copy sees it.
    GdiFlush();
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (Transparent) {
        // With TransparentColor unset, the key is the pixel at column 0 of row height-1, the
        // bottom-left one.
        const COLORREF key = TransparentColor != clNone ? static_cast<COLORREF>(TransparentColor)
                                                        : GetPixel(canvas_.Handle(), 0, height_ - 1);
        TransparentBlt(canvas.Handle(), rect.left, rect.top, w, h, canvas_.Handle(), 0, 0, width_, height_, key);
        return;
    }
    // COLORONCOLOR drops rows when shrinking instead of blending them. The destination's previous
    // mode is restored afterwards, and the destination canvas's CopyMode picks the raster
    // operation.
    const int oldmode = SetStretchBltMode(canvas.Handle(), COLORONCOLOR);
    StretchBlt(canvas.Handle(), rect.left, rect.top, w, h, canvas_.Handle(), 0, 0, width_, height_,
               canvas.CopyMode());
    SetStretchBltMode(canvas.Handle(), oldmode);
}

void TBitmap::Assign(const TGraphic* source)
{
    const TBitmap* other = dynamic_cast<const TBitmap*>(source);
    if (other == this)
        return;
    if (!other) {
        TGraphic::Assign(source);
        return;
    }
    // Release empties the bitmap first, so SetSize cannot return early on equal sizes and always
    // makes a zero-filled section. Both sections then share width, height and the unpadded 4-byte
    // row, so one memcpy moves every pixel.
    Release();
    SetSize(other->width_, other->height_);
    if (bits_)
        std::memcpy(bits_, other->bits_, static_cast<size_t>(width_) * height_ * 4);
    SetPalette(other->palette_.get());
    Transparent = other->Transparent;
    TransparentColor = other->TransparentColor;
    Changed();
}

void TBitmap::AssignTo(TGraphic& dest) const
{
    // Another bitmap pulls the copy through its own Assign; any other graphic is left to the base
    // class.
    if (TBitmap* other = dynamic_cast<TBitmap*>(&dest)) {
        other->Assign(this);
        return;
    }
    TGraphic::AssignTo(dest);
}

namespace {

// Assembles a little-endian value byte by byte; the callers check the data length before reading.
uint32_t ReadLe32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t ReadLe16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

void TBitmap::LoadFromStream(TStream& stream)
{
    // The rest of the stream is parsed in memory. Twenty-six bytes is the 14-byte file header plus
    // the smallest, 12-byte, info header.
    const std::string b = stream.ReadRest();
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
        throw EInvalidGraphic("not a BMP image");
    const uint32_t offbits = ReadLe32(b, 10);
    const uint32_t headersize = ReadLe32(b, 14);
    // Headers of exactly 12 bytes or of 40 and more are accepted; longer headers are read only by
    // their first 40-byte fields.
    if (headersize != 12 && headersize < 40)
        throw EInvalidGraphic("unknown BMP header");
    if (14 + static_cast<uint64_t>(headersize) > b.size())
        throw EInvalidGraphic("truncated BMP header");
    int64_t width, height;
    uint32_t bitcount, compression = BI_RGB, colours = 0;
    // The 12-byte header holds 16-bit width, height and bit count with no compression or colour
    // count, which keep their defaults.
    if (headersize == 12) {
        width = ReadLe16(b, 18);
        height = static_cast<int16_t>(ReadLe16(b, 20));
        bitcount = ReadLe16(b, 24);
    } else {
        width = static_cast<int32_t>(ReadLe32(b, 18));
        height = static_cast<int32_t>(ReadLe32(b, 22));
        bitcount = ReadLe16(b, 28);
        compression = ReadLe32(b, 30);
        colours = ReadLe32(b, 46);
    }
    // A negative height marks top-down rows; only its magnitude is the picture's height.
    const int64_t absheight = height < 0 ? -height : height;
    if (width <= 0 || absheight == 0 || width > MaxSide || absheight > MaxSide)
        throw EInvalidGraphic("BMP size out of range");
    if (bitcount != 1 && bitcount != 4 && bitcount != 8 && bitcount != 16 && bitcount != 24 && bitcount != 32)
        throw EInvalidGraphic("unsupported BMP bit count");
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitcount == 16 || bitcount == 32)))
        throw EInvalidGraphic("unsupported BMP compression");
    // Rows are padded to a multiple of four bytes: width 3 at 24 bits gives (72+31)/32*4 = 12
    // bytes per row.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitcount + 31) / 32) * 4;
    const uint64_t bitssize = stride * static_cast<uint64_t>(absheight);
    // The bits must start after both headers and fit wholly in the data read; 64-bit sums keep
    // large values from wrapping.
    if (offbits < 14 + headersize || static_cast<uint64_t>(offbits) + bitssize > b.size())
        throw EInvalidGraphic("truncated BMP image");
    // The header with its colour table (or masks) is handed to the system as it stands; the table
    // must lie before the bits, which the offset check above guarantees for what the system reads.
    const uint64_t tableentries = bitcount <= 8 ? (colours ? colours : (1u << bitcount)) : 0;
    // Short headers use 3-byte table entries and others 4-byte ones. A 40-byte header with bit
    // fields adds three 4-byte masks. Example: 8 bits with colours 0 gives 256 entries, 1024
    // bytes.
    const uint64_t tablebytes = headersize == 12 ? tableentries * 3 : tableentries * 4 + (compression == BI_BITFIELDS && headersize == 40 ? 12 : 0);
    if (14 + headersize + tablebytes > offbits)
        throw EInvalidGraphic("BMP colour table overlaps the bits");
    // The copy runs from the info header up to the bits, so it carries the colour table or masks
    // along.
    std::vector<char> header(b.begin() + 14, b.begin() + offbits);
    SetSize(static_cast<int>(width), static_cast<int>(absheight));
    // Pending drawing is finished before the system writes into the section.
    GdiFlush();
    // The system converts the rows, at any accepted bit count and in the row order the header
    // gives, into the 32-bit section through its canvas, covering the whole new area.
    SetDIBitsToDevice(canvas_.Handle(), 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(absheight), 0, 0, 0,
                      static_cast<UINT>(absheight), b.data() + offbits,
                      reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS);
    Changed();
}

void TBitmap::SaveToStream(TStream& stream)
{
    // Always writes a 24-bit bottom-up file. A 2x2 bitmap has rows of 6 bytes padded to 8, 16
    // bytes of bits, and a file size of 70.
    const uint32_t stride = ((static_cast<uint32_t>(width_) * 24 + 31) / 32) * 4;
    const uint32_t bitssize = stride * static_cast<uint32_t>(height_);
    std::string out(54 + static_cast<size_t>(bitssize), '\0');
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The string starts zeroed, so the header fields not set here, among them compression and
    // colour count, stay zero.
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + bitssize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width_));
    put32(22, static_cast<uint32_t>(height_));
    out[26] = 1;
    out[28] = 24;
    put32(34, bitssize);
    GdiFlush();
    for (int y = 0; y < height_; ++y) {
        // Rows go out from the bottom of the picture first. Each pixel is written blue, green, red
        // from its 0x00RRGGBB value, dropping the top byte.
        const uint32_t* row = bits_ + static_cast<size_t>(height_ - 1 - y) * width_;
        char* dst = &out[54 + static_cast<size_t>(y) * stride];
        for (int x = 0; x < width_; ++x) {
            dst[3 * x] = static_cast<char>(row[x]);
            dst[3 * x + 1] = static_cast<char>(row[x] >> 8);
            dst[3 * x + 2] = static_cast<char>(row[x] >> 16);
        }
    }
    stream.WriteBuffer(out.data(), out.size());
}
