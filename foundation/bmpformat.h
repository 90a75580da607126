#pragma once
// BMP file images and packed DIBs, read and written without the operating system, so that the
// parsing of pictures from outside (character packages, downloads) runs under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string>

// The 40-byte information header, laid out as the system's BITMAPINFOHEADER.
struct DibInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative for top-down rows
    uint16_t planes = 1;
    uint16_t bitcount = 0;
    uint32_t compression = 0;
    uint32_t sizeimage = 0;
    int32_t xpelspermeter = 0;
    int32_t ypelspermeter = 0;
    uint32_t clrused = 0;
    uint32_t clrimportant = 0;
};
static_assert(sizeof(DibInfoHeader) == 40, "DibInfoHeader must match BITMAPINFOHEADER");

constexpr uint32_t DibRgb = 0;
constexpr uint32_t DibRle8 = 1;
constexpr uint32_t DibRle4 = 2;
constexpr uint32_t DibBitFields = 3;

// Limits for pictures from outside: no side above 32768 pixels, no pixel data above 256 MiB, so
// that a header that lies about its sizes cannot make an absurd allocation.
constexpr int32_t MaxDibSide = 32768;
constexpr uint64_t MaxDibBits = uint64_t(256) << 20;

// Bytes of one pixel row, padded to 4 bytes; computed in 64 bits.
inline uint64_t DibStride(int64_t width, int bitcount)
{
    return ((uint64_t(width) * uint64_t(bitcount) + 31) / 32) * 4;
}

// Table entries a depth has when the header gives none: 2, 16, 256, else 0.
uint32_t DefaultColourCount(int bitcount);

// What reading a BMP image gives: the header as stored in memory (16- and 32-bit pictures are
// turned into 24 bits, compression 0), the colour table, and where the source rows lie.
struct BmpLayout {
    DibInfoHeader header;
    uint32_t colours = 0;       // valid table entries, at most 256
    uint8_t table[256 * 4] = {};  // blue, green, red, 0
    size_t bits_offset = 0;     // start of the source rows in the data
    size_t source_size = 0;     // bytes of source rows used from there
    size_t bits_size = 0;       // bytes of the stored rows
    size_t consumed = 0;        // bytes of the data the image takes (its end)
    uint16_t source_bitcount = 0;  // 16 or 32 when the rows are converted, else the stored depth
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue of a converted picture
};

// Reads the headers of a BMP file image ("BM" file header first). The pixel rows are taken from
// the file's bits offset when that lies after the colour table, else right after the table; an
// uncompressed picture needs stride × height bytes there (the file-size field is not trusted).
// Returns false with a reason for anything it cannot read safely.
bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout, std::string* reason = nullptr);
// The same for a packed DIB (information header, masks, table, rows; the clipboard's form).
bool ReadPackedDibLayout(const uint8_t* data, size_t size, BmpLayout& layout, std::string* reason = nullptr);

// Writes the stored rows (layout.bits_size bytes) from the source rows of `data`.
void DecodeBmpRows(const uint8_t* data, const BmpLayout& layout, uint8_t* bits);

// A BMP file image: file header (file size = 54 + 4 × colours + bits size, bits offset
// 54 + 4 × colours), the header with clrused = colours, the table and the rows.
std::string WriteBmpImage(const DibInfoHeader& header, uint32_t colours, const uint8_t* table,
                          const uint8_t* bits, size_t bits_size);
