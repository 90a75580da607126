/*
 * Assembles a whole ICO file in memory from a list of recipes. Each recipe becomes a body made of
 * a 40-byte bitmap header with doubled height, a grey-ramp colour table for depths up to 8 bits,
 * colour rows of one fill value and then an AND mask. The bodies are built first, so the directory
 * written ahead of them can record each body's size and offset.
 */
#pragma once
// Builds ".ico" files for the tests: each image an uncompressed bitmap with its mask.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/foundation/bmpbuilder.h"

namespace testing_support {

// One image of the file. The defaults give a 16 × 16, 4-bit image whose directory entry claims 16
// colours.
struct IcoImageRecipe {
    int width = 16, height = 16;
    uint16_t bitcount = 4;
    // Written as two little-endian bytes, so a value of 300 (0x12C) puts 0x2C in the colour byte
    // and 1 in the reserved byte.
    uint16_t colour_field = 16;  // the directory's colour byte and reserved byte
    uint32_t fill = 0;           // colour index or 0x00RRGGBB of every pixel
    bool mask_set = false;       // every mask bit set (transparent)
};

inline std::string MakeIco(const std::vector<IcoImageRecipe>& images)
{
    std::vector<std::string> bodies;
    for (const auto& im : images) {
        std::string b;
        PutLE(b, 40, 4);
        PutLE(b, uint32_t(im.width), 4);
        // The height covers both the colour rows and the mask rows, so it is twice the image
        // height; readers refuse a height that is not doubled.
        PutLE(b, uint32_t(im.height * 2), 4);
        PutLE(b, 1, 2);
        PutLE(b, im.bitcount, 2);
        for (int i = 0; i < 6; ++i)
            PutLE(b, 0, 4);
        // Depths of 8 bits or less get 2^bitcount entries (16 for 4 bits), each i × 0x0F0F0F, so
        // index 3 is grey 0x2D2D2D. Depths of 24 and 32 bits get no table.
        const int entries = im.bitcount <= 8 ? (1 << im.bitcount) : 0;
        for (int i = 0; i < entries; ++i)
            PutLE(b, uint32_t(i * 0x0F0F0F) & 0xFFFFFF, 4);
        // Rows are padded to a multiple of four bytes: 16 pixels at 4 bits are 64 bits, giving 8
        // bytes; 3 pixels at 24 bits are 72 bits, giving (72+31)/32×4 = 12 bytes.
        const size_t stride = ((size_t(im.width) * im.bitcount + 31) / 32) * 4;
        for (int y = 0; y < im.height; ++y) {
            std::string row;
            for (int x = 0; x < im.width; ++x) {
                if (im.bitcount == 24) {
                    PutLE(row, im.fill, 3);
                } else if (im.bitcount == 32) {
                    PutLE(row, im.fill | 0xFF000000u, 4);
                } else if (im.bitcount == 8) {
                    row.push_back(char(im.fill));
                }
            }
            // At 4 bits two pixels share a byte, so the fill goes into both nibbles; a fill of 16
            // or more would spill into the high nibble.
            if (im.bitcount == 4)
                row.assign(size_t(im.width + 1) / 2, char((im.fill << 4) | im.fill));
            // At 1 bit every pixel is set when the fill is nonzero and clear otherwise.
            if (im.bitcount == 1)
                row.assign(size_t(im.width + 7) / 8, im.fill ? '\xFF' : '\0');
            row.resize(stride, 0);
            b += row;
        }
        // The mask has one bit per pixel with the same four-byte padding: 16 or 32 pixels wide
        // both give 4 bytes per row.
        const size_t mstride = ((size_t(im.width) + 31) / 32) * 4;
        b += std::string(mstride * im.height, im.mask_set ? '\xFF' : '\0');
        bodies.push_back(b);
    }
    std::string out;
    PutLE(out, 0, 2);
    PutLE(out, 1, 2);
    PutLE(out, images.size(), 2);
    // The first body starts after the 6-byte header and one 16-byte directory entry per image.
    size_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        // Only the low byte of width and height fits the directory, so 256 is written as 0.
        out.push_back(char(images[i].width & 0xFF));
        out.push_back(char(images[i].height & 0xFF));
        PutLE(out, images[i].colour_field, 2);
        PutLE(out, 1, 2);
        PutLE(out, images[i].bitcount, 2);
        PutLE(out, bodies[i].size(), 4);
        PutLE(out, offset, 4);
        offset += bodies[i].size();
    }
    for (const auto& b : bodies)
        out += b;
    return out;
}

}  // namespace testing_support
