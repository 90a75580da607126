#pragma once
// The image libraries' common work: decode a picture file with the platform's imaging component
// (WIC) and hand it out as a global block holding a 24-bit BMP file image.
#include <windows.h>

#include <cstddef>

// Largest picture decoded: a file claiming more is refused before any pixel memory is taken.
constexpr unsigned MaxPictureSide = 16384;
constexpr unsigned long long MaxPicturePixels = 16ull << 20;

// A fixed global block holding the BMP file image of the picture at `path` (ANSI path), the
// picture's format found from its content; *size receives the image's size in bytes. Null (and
// *size 0) when the file cannot be opened or decoded or is too large.
HGLOBAL DecodePictureToBmpBlock(const char* path, size_t* size);
