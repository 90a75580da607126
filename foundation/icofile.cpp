/*
 * Picks one image from an icon file's directory and locates its header, colour table, colour rows
 * and mask rows, reading every field byte by byte as little-endian. Each region is checked against
 * the entry and the file before a caller may read there.
 */
#include "foundation/icofile.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

bool ChooseIconImage(const uint8_t* data, size_t size, int width, int height, int colours, IconImage& image)
{
    image = IconImage();
    if (!data || size < 6)
        return false;
    const uint32_t count = U16(data + 4);
    // The directory is a 6-byte header plus 16 bytes per entry, so 2 entries need at least 38
    // bytes; the 64-bit product keeps the test from wrapping.
    if (count == 0 || uint64_t(size) < 6 + uint64_t(count) * 16)
        return false;
    auto entry = [&](uint32_t i) { return data + 6 + size_t(i) * 16; };
    auto sized = [&](const uint8_t* e) { return e[0] == width && e[1] == height; };
    int chosen = -1;
    for (uint32_t i = 0; i < count && chosen < 0; ++i)
        if (U16(entry(i) + 2) == colours && sized(entry(i)))
            chosen = int(i);
    for (uint32_t i = 0; i < count && chosen < 0; ++i)
        if (U16(entry(i) + 2) > 255 && sized(entry(i)))
            chosen = int(i);
    for (uint32_t i = 0; i < count && chosen < 0; ++i)
        if (sized(entry(i)))
            chosen = int(i);
    if (chosen < 0)
        chosen = 0;

    const uint8_t* e = entry(uint32_t(chosen));
    const uint64_t image_size = U32(e + 8);
    const uint64_t offset = U32(e + 12);
    if (offset + image_size > size || image_size < 40)
        return false;
    const uint8_t* p = data + offset;
    DibInfoHeader& h = image.header;
    h.size = U32(p);
    h.width = int32_t(U32(p + 4));
    h.height = int32_t(U32(p + 8));
    h.planes = U16(p + 12);
    h.bitcount = U16(p + 14);
    h.compression = U32(p + 16);
    h.clrused = U32(p + 32);
    // Newer icons may hold PNG data here; only uncompressed bitmaps are read.
    if (h.size != 40 || h.compression != DibRgb)
        return false;
    switch (h.bitcount) {
    case 1: case 4: case 8: case 24: case 32: break;
    default: return false;
    }
    // The stored height covers colour and mask rows stacked, so it must be even and is halved
    // below.
    if (h.width < 1 || h.width > 256 || h.height < 2 || h.height > 512 || h.height % 2)
        return false;
    const uint32_t deflt = DefaultColourCount(h.bitcount);
    image.table_entries = h.clrused && h.clrused <= deflt ? h.clrused : deflt;
    if (h.clrused > deflt)
        return false;
    image.width = h.width;
    image.height = h.height / 2;
    image.header_offset = size_t(offset);
    // Colour rows follow the 40-byte header and the 4-byte table entries: offset 22 with 16
    // entries puts them at 22 + 40 + 64 = 126.
    image.colour_offset = size_t(offset) + 40 + size_t(image.table_entries) * 4;
    image.colour_size = size_t(DibStride(image.width, h.bitcount)) * size_t(image.height);
    image.mask_offset = image.colour_offset + image.colour_size;
    image.mask_size = size_t(DibStride(image.width, 1)) * size_t(image.height);
    // Mask rows come last, so this one test keeps header, table, colour and mask inside the entry,
    // which was already checked to lie inside the file.
    if (uint64_t(image.mask_offset) + image.mask_size > offset + image_size)
        return false;
    return true;
}
