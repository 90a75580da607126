#pragma once
// The directory and images of an ".ico" file, checked without the operating system: which image
// serves a wanted size and colour count, and where its header, table, colour rows and mask rows
// lie inside the file.
#include <cstddef>
#include <cstdint>

#include "foundation/bmpformat.h"

struct IconImage {
    DibInfoHeader header;     // as stored; its height is twice the icon's
    int32_t width = 0;        // of the icon
    int32_t height = 0;
    size_t header_offset = 0;  // in the file
    uint32_t table_entries = 0;
    size_t colour_offset = 0;  // colour (XOR) rows
    size_t colour_size = 0;
    size_t mask_offset = 0;    // 1-bit mask (AND) rows
    size_t mask_size = 0;
};

// Chooses the entry: the first whose colour field, width and height equal the wanted ones; else
// the first with more than 255 colours and that size; else the first of that size; else the
// first entry. False when the file is malformed, holds no image, or the chosen image is not an
// uncompressed bitmap lying wholly inside its entry and the file.
bool ChooseIconImage(const uint8_t* data, size_t size, int width, int height, int colours, IconImage& image);
