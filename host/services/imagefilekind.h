#pragma once
// The kind of a picture file, told by its first bytes and never by its name. No operating
// system needed.
#include <cstddef>
#include <string>

enum : int { imagenone = 0, imagebmp = 1, imagepng = 2, imagejpeg = 3, imagegif = 4 };

// The first bytes of a file: fewer than 16 is no picture. Tested in this order, a later match
// replacing an earlier one: "BM" at 0 (BMP), "NG" at 2 (PNG), "JFIF" at 6 (JPEG), "GIF" at 0.
int ImageKindOfBytes(const void* bytes, size_t size);
// The same for the file's first 16 bytes; a file that cannot be read is no picture.
int ImageFileKind(const std::string& path);
