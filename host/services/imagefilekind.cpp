/*
 * Tells a picture's kind from its first bytes: ImageFileKind reads at most 16 bytes of a file and
 * hands them, with the count actually read, to ImageKindOfBytes, which tests fixed signatures.
 */
#include "host/services/imagefilekind.h"

#include <cstring>
#include <fstream>

int ImageKindOfBytes(const void* bytes, size_t size)
{
    if (bytes == nullptr || size < 16)
        return imagenone;
    const auto* b = static_cast<const char*>(bytes);
    int kind = imagenone;
    if (std::memcmp(b, "BM", 2) == 0)
        kind = imagebmp;
    if (std::memcmp(b + 2, "NG", 2) == 0)
        kind = imagepng;
    if (std::memcmp(b + 6, "JFIF", 4) == 0)
        kind = imagejpeg;
    if (std::memcmp(b, "GIF", 3) == 0)
        kind = imagegif;
    return kind;
}

int ImageFileKind(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return imagenone;
    char head[16];
    file.read(head, sizeof head);
    // A short file stops the read early, and gcount still gives the bytes it got, so a 10-byte
    // file is passed as 10 and comes back imagenone.
    return ImageKindOfBytes(head, size_t(file.gcount()));
}
