/*
 * Implements the shared DIB storage: header and 256-entry colour table held in the object, pixel
 * rows in an anonymous file mapping that MakeStorage replaces whole. Init, ReadBmp and
 * FromPackedDib each validate first, then install new rows, header and table and set
 * palettechanged; WriteBmp and ToPackedDib serialise the same three parts back out. width and
 * height mirror the header, height kept positive, with the sign of biHeight alone giving the row
 * order.
 */
#include "foundation/internaldib.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/bmpformat.h"
#include "core/programend.h"
#include "core/stream.h"
#include "foundation/tgmemorystream.h"

tinternaldib::tinternaldib()
{
    std::memset(&info, 0, sizeof info);
    // Calling Init here means even a fresh object owns a mapping and a valid header.
    Init(1, 1, 2, 8);
}

tinternaldib::~tinternaldib()
{
    FreeStorage();
}

void tinternaldib::FreeStorage()
{
    storage.reset();
    mapping.reset();
    bits = nullptr;
    bitssize = 0;
}

void tinternaldib::MakeStorage(uint64_t size)
{
    if (size == 0 || size > MaxDibBits)
        throw ProgramEnd("bitmap storage of that size cannot be made");
    tkernelhandle fresh(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), nullptr));
    if (!fresh)
        throw ProgramEnd("bitmap storage cannot be allocated");
    tfileview view(MapViewOfFile(fresh.get(), FILE_MAP_ALL_ACCESS, 0, 0, size_t(size)));
    if (!view)
        throw ProgramEnd("bitmap storage cannot be mapped");
    // The old rows are freed only after the new mapping and view both exist, so a failure leaves
    // the previous picture intact.
    FreeStorage();
    mapping = std::move(fresh);
    bits = static_cast<uint8_t*>(view.get());
    storage = std::move(view);
    bitssize = uint32_t(size);
}

size_t tinternaldib::Stride() const
{
    return size_t(DibStride(width, info.header.biBitCount));
}

uint8_t* tinternaldib::Row(int y) const
{
    const size_t stride = Stride();
    const bool topdown = info.header.biHeight < 0;
    // Bottom-up rows store the picture's last row first: with height 10, row 0 from the top is
    // stored row 9.
    return bits + stride * size_t(topdown ? y : height - 1 - y);
}

void tinternaldib::Init(int w, int h, int colours, int bitcount)
{
    if (w <= 0 || h == 0 || colours < 0 || colours > 256 ||
        (bitcount != 1 && bitcount != 4 && bitcount != 8 && bitcount != 24))
        throw ProgramEnd("invalid bitmap size or depth");
    // Negation is done in 64 bits so a height of INT32_MIN cannot overflow before the size check.
    const int64_t rows = h < 0 ? -int64_t(h) : int64_t(h);
    if (w > MaxDibSide || rows > MaxDibSide)
        throw ProgramEnd("bitmap too large");
    MakeStorage(DibStride(w, bitcount) * uint64_t(rows));
    width = w;
    height = int32_t(rows);
    // The header is rewritten only after MakeStorage succeeds, so a throw leaves header and rows
    // matching each other.
    std::memset(&info, 0, sizeof info);
    BITMAPINFOHEADER& hd = info.header;
    hd.biSize = sizeof(BITMAPINFOHEADER);
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(bitcount);
    hd.biCompression = BI_RGB;
    hd.biClrUsed = DWORD(colours);
    palettechanged = true;
}

void tinternaldib::Install(const BmpLayout& layout, const uint8_t* data)
{
    MakeStorage(layout.bits_size);
    DecodeBmpRows(data, layout, bits);
    std::memset(&info, 0, sizeof info);
    std::memcpy(&info.header, &layout.header, sizeof info.header);
    std::memcpy(info.table, layout.table, sizeof info.table);
    width = layout.header.width;
    height = layout.header.height < 0 ? -layout.header.height : layout.header.height;
    palettechanged = true;
}

void tinternaldib::ReadBmp(TStream& stream)
{
    const int64_t start = stream.Position();
    // Streams over memory are read in place; others are read out first.
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string copy;
    const int64_t total = stream.Size();
    // A position past the end is clamped to it, leaving zero bytes to read.
    const int64_t offset = start < total ? start : total;
    if (auto* block = dynamic_cast<tgmemorystream*>(&stream)) {
        data = static_cast<const uint8_t*>(block->Memory());
        // A null memory pointer stays null instead of becoming an offset from null.
        if (data)
            data += offset;
        size = size_t(total - offset);
    } else if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        data = reinterpret_cast<const uint8_t*>(memory->Bytes().data()) + offset;
        size = size_t(total - offset);
    } else {
        copy = stream.ReadRest();
        data = reinterpret_cast<const uint8_t*>(copy.data());
        size = copy.size();
    }
    BmpLayout layout;
    std::string reason;
    if (!ReadBmpLayout(data, size, layout, &reason))
        throw ProgramEnd("unreadable BMP image: " + reason);
    Install(layout, data);
    // The position moves only past what the layout consumed, so data after the image stays for the
    // next reader.
    stream.SetPosition(start + int64_t(layout.consumed));
}

void tinternaldib::WriteBmp(TStream& stream) const
{
    DibInfoHeader h;
    std::memcpy(static_cast<void*>(&h), &info.header, sizeof h);
    const std::string image = WriteBmpImage(h, uint32_t(Colours()), reinterpret_cast<const uint8_t*>(info.table), bits, bitssize);
    stream.WriteBuffer(image.data(), image.size());
}

void tinternaldib::FromPackedDib(HGLOBAL block)
{
    // A null block gives size 0.
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const tgloballock lock(block);
    const uint8_t* data = static_cast<const uint8_t*>(lock.get());
    if (!data)
        throw ProgramEnd("unreadable packed bitmap");
    BmpLayout layout;
    std::string reason;
    if (!ReadPackedDibLayout(data, size, layout, &reason))
        throw ProgramEnd("unreadable packed bitmap: " + reason);
    Install(layout, data);
}

tglobalblock tinternaldib::ToPackedDib() const
{
    // The packed form has no file header: 40-byte header, colours × 4 table bytes, then rows; 256
    // colours and 1000 row bytes make 40 + 1024 + 1000 = 2064.
    const size_t table = size_t(Colours()) * 4;
    const size_t total = sizeof(BITMAPINFOHEADER) + table + bitssize;
    tglobalblock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total));
    if (!block)
        return block;
    const tgloballock lock(block.get());
    uint8_t* p = static_cast<uint8_t*>(lock.get());
    if (!p)
        return tglobalblock();
    std::memcpy(p, &info.header, sizeof(BITMAPINFOHEADER));
    std::memcpy(p + sizeof(BITMAPINFOHEADER), info.table, table);
    std::memcpy(p + sizeof(BITMAPINFOHEADER) + table, bits, bitssize);
    return block;
}

tpalettehandle tinternaldib::MakePalette() const
{
    const int colours = Colours();
    if (colours == 0)
        return tpalettehandle();
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } lp = {};
    // 0x300 is the LOGPALETTE version CreatePalette expects; the local struct mirrors that layout
    // with room for all 256 entries.
    lp.version = 0x300;
    lp.count = WORD(colours);
    for (int i = 0; i < colours; ++i) {
        lp.entries[i].peRed = info.table[i].rgbRed;
        lp.entries[i].peGreen = info.table[i].rgbGreen;
        lp.entries[i].peBlue = info.table[i].rgbBlue;
        lp.entries[i].peFlags = 0;
    }
    tpalettehandle made(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp)));
    if (!made)
        throw ProgramEnd("palette cannot be made");
    return made;
}

tinternaldib* tinternaldib::Clone() const
{
    // The fresh object's default storage is replaced, and the copy is deleted if that throws so
    // the raw new does not leak. No palette handle is copied, hence palettechanged.
    tinternaldib* copy = new tinternaldib();
    try {
        copy->MakeStorage(bitssize);
    } catch (...) {
        delete copy;
        throw;
    }
    std::memcpy(copy->bits, bits, bitssize);
    std::memcpy(&copy->info, &info, sizeof info);
    copy->width = width;
    copy->height = height;
    copy->palettechanged = true;
    return copy;
}
