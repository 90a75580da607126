/*
 * Parses BMP files and packed DIBs into a BmpLayout and writes BMP files. ReadBmpLayout and
 * ReadPackedDibLayout check their prefix and hand over to ReadLayout, which checks the information
 * header, colour table and pixel extent against the buffer size and records where the rows start.
 * The layout's header already describes the stored form, in which 16- and 32-bit sources become
 * 24-bit BI_RGB. DecodeBmpRows then copies or converts the rows into a buffer of bits_size bytes,
 * and WriteBmpImage turns a header, a table and rows back into a file.
 */
#include "foundation/bmpformat.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Records the reason when the caller asked for one and gives the false to return.
bool Fail(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

// Shift that puts the highest set bit of the mask on bit 7: positive = right shift.
int MaskShift(uint32_t mask)
{
    // Needs a nonzero mask, which ReadLayout ensures. Mask 0x7C00 has its top bit at 14, a shift
    // of 7 to the right; 0x001F has it at 4, a shift of -3, which is a left shift by 3.
    int high = 31;
    while (!(mask & (uint32_t(1) << high)))
        --high;
    return high - 7;
}

uint8_t Component(uint32_t pixel, uint32_t mask, int shift)
{
    const uint32_t v = pixel & mask;
    // With 0x7C00 fully set, 0x7C00 >> 7 gives 0xF8; the low bits of short masks stay zero.
    return uint8_t(shift >= 0 ? (v >> shift) : (v << -shift));
}

// Reads everything after the file header. `start` is where the information header begins,
// `file_size` the file header's size field (0 for packed DIBs), `bits_field` its bits offset
// (0 when none).
bool ReadLayout(const uint8_t* data, size_t size, size_t start, uint32_t file_size, uint32_t bits_field,
                bool packed, BmpLayout& layout, std::string* reason)
{
    layout = BmpLayout();
    if (size < start + 4)
        return Fail(reason, "truncated header");
    const uint32_t header_size = U32(data + start);
    DibInfoHeader& h = layout.header;
    size_t pos = start;
    uint32_t table_entries = 0;  // entries stored in the file
    int entry_bytes = 4;
    // A 40-byte information header; its colour table has 4-byte entries.
    if (header_size == 40) {
        if (size < start + 40)
            return Fail(reason, "truncated header");
        const uint8_t* p = data + start;
        h.width = I32(p + 4);
        h.height = I32(p + 8);
        h.planes = U16(p + 12);
        h.bitcount = U16(p + 14);
        h.compression = U32(p + 16);
        h.sizeimage = U32(p + 20);
        h.xpelspermeter = I32(p + 24);
        h.ypelspermeter = I32(p + 28);
        h.clrused = U32(p + 32);
        h.clrimportant = U32(p + 36);
        switch (h.bitcount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return Fail(reason, "unsupported bit count");
        }
        // A zero clrused means the full table for the depth; 16, 24 and 32 bits get none by
        // default.
        table_entries = h.clrused ? h.clrused : DefaultColourCount(h.bitcount);
        pos += 40;
    } else if (header_size == 12) {
        if (size < start + 12)
            return Fail(reason, "truncated header");
        const uint8_t* p = data + start;
        h.width = U16(p + 4);
        h.height = U16(p + 6);  // unsigned in this header: always bottom-up
        h.planes = U16(p + 8);
        h.bitcount = U16(p + 10);
        switch (h.bitcount) {
        case 1: case 4: case 8: case 24: break;
        default: return Fail(reason, "unsupported bit count");
        }
        h.compression = DibRgb;
        table_entries = DefaultColourCount(h.bitcount);
        entry_bytes = 3;
        pos += 12;
    } else {
        return Fail(reason, "unsupported header size");
    }
    if (h.width < 1 || h.height == 0)
        return Fail(reason, "zero width or height");
    if (h.width > MaxDibSide || h.height > MaxDibSide || h.height < -MaxDibSide)
        return Fail(reason, "picture too large");
    const int32_t rows = h.height < 0 ? -h.height : h.height;

    // Compression must fit the depth; anything else cannot be drawn or addressed.
    const bool converted = h.bitcount == 16 || h.bitcount == 32;
    switch (h.compression) {
    case DibRgb: break;
    case DibRle8: if (h.bitcount != 8 || h.height < 0) return Fail(reason, "bad compression"); break;
    case DibRle4: if (h.bitcount != 4 || h.height < 0) return Fail(reason, "bad compression"); break;
    case DibBitFields: if (!converted) return Fail(reason, "bad compression"); break;
    default: return Fail(reason, "bad compression");
    }

    // The source depth is kept because the header may be rewritten to 24 bits below; DecodeBmpRows
    // reads it to choose between copying and converting.
    layout.source_bitcount = h.bitcount;
    if (converted) {
        if (h.compression == DibBitFields) {
            if (size < pos + 12)
                return Fail(reason, "truncated masks");
            layout.masks[0] = U32(data + pos);
            layout.masks[1] = U32(data + pos + 4);
            layout.masks[2] = U32(data + pos + 8);
            pos += 12;
        } else if (h.bitcount == 16) {
            // Default masks when no fields are given: 5-5-5 for 16 bits and 8-8-8 for 32.
            layout.masks[0] = 0x7C00; layout.masks[1] = 0x03E0; layout.masks[2] = 0x001F;
        } else {
            layout.masks[0] = 0xFF0000; layout.masks[1] = 0xFF00; layout.masks[2] = 0xFF;
        }
        // MaskShift needs a set bit in every mask.
        if (!layout.masks[0] || !layout.masks[1] || !layout.masks[2])
            return Fail(reason, "zero colour mask");
    }

    // The colour table: at most 256 entries kept, a longer one skipped.
    const uint64_t table_bytes = uint64_t(table_entries) * uint64_t(entry_bytes);
    // Computed in 64 bits, since clrused is taken from the file and multiplying it by 4 could
    // overflow 32 bits.
    if (uint64_t(size) < uint64_t(pos) + table_bytes)
        return Fail(reason, "truncated colour table");
    layout.colours = std::min<uint32_t>(table_entries, 256);
    for (uint32_t i = 0; i < layout.colours; ++i) {
        const uint8_t* e = data + pos + size_t(i) * size_t(entry_bytes);
        // Both entry sizes are kept as blue, green, red and a zero fourth byte.
        layout.table[4 * i] = e[0];
        layout.table[4 * i + 1] = e[1];
        layout.table[4 * i + 2] = e[2];
        layout.table[4 * i + 3] = 0;
    }
    pos += size_t(table_bytes);

    const uint64_t source_stride = DibStride(h.width, h.bitcount);
    // Converted rows are stored as 24-bit rows, so the stored stride differs from the source
    // stride.
    const uint64_t stored_stride = DibStride(h.width, converted ? 24 : h.bitcount);
    if (h.compression == DibRle8 || h.compression == DibRle4) {
        // Run-length data is kept as stored; its length comes from the header or the file size.
        uint64_t want = h.sizeimage;
        // Without sizeimage, a file takes the rest up to its declared size, and a packed DIB takes
        // the rest of the buffer.
        if (!want && !packed && file_size > pos)
            want = file_size - pos;
        if (packed && !want)
            want = size - pos;
        // A bits offset that lies inside the buffer and past the table wins over the position
        // right after the table.
        if (bits_field >= pos && bits_field < size)
            pos = bits_field;
        // Never past the end of the buffer; a zero result fails below.
        want = std::min<uint64_t>(want, size - pos);
        if (want == 0)
            return Fail(reason, "no pixel data");
        if (want > MaxDibBits)
            return Fail(reason, "picture too large");
        layout.bits_offset = pos;
        layout.source_size = size_t(want);
        layout.bits_size = size_t(want);
        h.sizeimage = uint32_t(want);
    } else {
        // need is what the source rows occupy and stored is what the converted rows will occupy;
        // they differ only for 16- and 32-bit sources.
        const uint64_t need = source_stride * uint64_t(rows);
        const uint64_t stored = stored_stride * uint64_t(rows);
        if (need > MaxDibBits || stored > MaxDibBits)
            return Fail(reason, "picture too large");
        // Valid files may pad between the table and the rows: honour the bits offset when it
        // leaves room for the rows, else the rows follow the table.
        if (bits_field >= pos && uint64_t(bits_field) + need <= size)
            pos = bits_field;
        if (uint64_t(pos) + need > size)
            return Fail(reason, "data shorter than the header says");
        layout.bits_offset = pos;
        layout.source_size = size_t(need);
        layout.bits_size = size_t(stored);
        if (converted) {
            // The header now describes the stored 24-bit rows; sizeimage 0 is allowed for BI_RGB.
            h.bitcount = 24;
            h.compression = DibRgb;
            h.sizeimage = 0;
        }
    }
    h.size = 40;
    h.clrused = layout.colours;
    // A clrimportant beyond the kept table would point past it, so 0, meaning all colours,
    // replaces it.
    if (h.clrimportant > layout.colours)
        h.clrimportant = 0;
    layout.consumed = layout.bits_offset + layout.source_size;
    return true;
}

}  // namespace

uint32_t DefaultColourCount(int bitcount)
{
    switch (bitcount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// The 14-byte file header holds the file size at offset 2 and the bits offset at offset 10.
bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout, std::string* reason)
{
    layout = BmpLayout();
    if (!data || size < 14)
        return Fail(reason, "truncated file header");
    if (data[0] != 'B' || data[1] != 'M')
        return Fail(reason, "not a BMP image");
    return ReadLayout(data, size, 14, U32(data + 2), U32(data + 10), false, layout, reason);
}

// A packed DIB starts straight with the information header and carries no offset, so the rows are
// looked for right after the table.
bool ReadPackedDibLayout(const uint8_t* data, size_t size, BmpLayout& layout, std::string* reason)
{
    layout = BmpLayout();
    if (!data)
        return Fail(reason, "no data");
    return ReadLayout(data, size, 0, 0, 0, true, layout, reason);
}

// data must be the buffer the layout was read from, and bits must hold bits_size bytes.
void DecodeBmpRows(const uint8_t* data, const BmpLayout& layout, uint8_t* bits)
{
    const uint8_t* src = data + layout.bits_offset;
    if (layout.source_bitcount != 16 && layout.source_bitcount != 32) {
        std::memcpy(bits, src, layout.bits_size);
        return;
    }
    const int32_t width = layout.header.width;
    const int32_t rows = layout.header.height < 0 ? -layout.header.height : layout.header.height;
    const size_t source_stride = size_t(DibStride(width, layout.source_bitcount));
    const size_t stored_stride = size_t(DibStride(width, 24));
    // masks[0] is red, [1] green and [2] blue; the output bytes go blue, green, red.
    const int sr = MaskShift(layout.masks[0]), sg = MaskShift(layout.masks[1]), sb = MaskShift(layout.masks[2]);
    const int bytes = layout.source_bitcount / 8;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + size_t(y) * source_stride;
        uint8_t* d = bits + size_t(y) * stored_stride;
        for (int32_t x = 0; x < width; ++x, s += bytes, d += 3) {
            const uint32_t pixel = bytes == 2 ? U16(s) : U32(s);
            d[0] = Component(pixel, layout.masks[2], sb);
            d[1] = Component(pixel, layout.masks[1], sg);
            d[2] = Component(pixel, layout.masks[0], sr);
        }
        // d now sits at the end of the pixels; the rest of the stored row is padding and is
        // zeroed.
        std::memset(d, 0, stored_stride - size_t(width) * 3);
    }
}

std::string WriteBmpImage(const DibInfoHeader& header, uint32_t colours, const uint8_t* table,
                          const uint8_t* bits, size_t bits_size)
{
    // The 14-byte file header plus the 40-byte information header plus the table: 256 colours give
    // 1078.
    const uint32_t offset = 54 + 4 * colours;
    std::string out;
    out.reserve(offset + bits_size);
    out += "BM";
    PutU32(out, uint32_t(offset + bits_size));
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, 40);
    PutU32(out, uint32_t(header.width));
    // A negative height is written as its two's complement, so top-down rows stay top-down.
    PutU32(out, uint32_t(header.height));
    PutU16(out, header.planes);
    PutU16(out, header.bitcount);
    PutU32(out, header.compression);
    PutU32(out, header.sizeimage);
    PutU32(out, uint32_t(header.xpelspermeter));
    PutU32(out, uint32_t(header.ypelspermeter));
    PutU32(out, colours);
    PutU32(out, header.clrimportant);
    if (colours)
        out.append(reinterpret_cast<const char*>(table), size_t(colours) * 4);
    if (bits_size)
        out.append(reinterpret_cast<const char*>(bits), bits_size);
    return out;
}
