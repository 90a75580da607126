// The kind of a picture file from its first 16 bytes, whatever its name.
#include "host/services/imagefilekind.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/testfolder.h"

namespace {

// Resizes the head to exactly size bytes, filling with zero bytes or cutting. Padded("BM", 15)
// gives a 15-byte head, and Padded("", 0) gives an empty string.
std::string Padded(std::string head, size_t size = 16)
{
    head.resize(size, '\0');
    return head;
}

// The cases show that a later signature in the head overrides an earlier one, with GIF checked
// last of all. "BMNG" expects PNG and "BM then JFIF" expects JPEG. A JPEG head without the JFIF
// marker expects imagenone.
TEST(ImageFileKind, FirstBytesDecideLaterMatchesWin)
{
    struct Case {
        std::string bytes;
        int kind;
        const char* what;
    } cases[] = {
        {Padded("BM"), imagebmp, "bitmap"},
        {Padded("\x89PNG\r\n\x1a\n"), imagepng, "PNG signature"},
        {Padded(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)), imagejpeg, "JFIF JPEG"},
        {Padded(std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00", 11)), imagenone, "Exif JPEG without JFIF"},
        {Padded("GIF89a"), imagegif, "GIF"},
        {Padded("BMNG"), imagepng, "BM then NG: the later match"},
        {Padded(std::string("BM\0\0\0\0JFIF", 10)), imagejpeg, "BM then JFIF"},
        {Padded(std::string("GIF\0\0\0JFIF", 10)), imagegif, "GIF last of all"},
        {Padded("BM", 15), imagenone, "15 bytes"},
        {Padded("", 0), imagenone, "empty"},
        {Padded("PK\x03\x04"), imagenone, "an archive"},
    };
    testing_support::TestFolder tmp{"imagefilekind"};
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(ImageKindOfBytes(c.bytes.data(), c.bytes.size()), c.kind) << c.what;
        // The name says nothing: every file is called ".bmp".
        const std::string name = "file" + std::to_string(n++) + ".bmp";
        // Each file gets a tail so only the head can decide its kind. A case shorter than 16 bytes
        // is rewritten without the tail, because the tail would make a 15-byte head long enough.
        tmp.Write(name, c.bytes + "more bytes after the head");
        if (c.bytes.size() < 16)
            tmp.Write(name, c.bytes);
        EXPECT_EQ(ImageFileKind(tmp.File(name)), c.kind) << c.what;
    }
    // A missing file and a folder both give imagenone instead of failing.
    EXPECT_EQ(ImageFileKind(tmp.File("missing.png")), imagenone);
    EXPECT_EQ(ImageFileKind(tmp.Path()), imagenone);
    // A null buffer gives imagenone even when its size claims 16 bytes.
    EXPECT_EQ(ImageKindOfBytes(nullptr, 16), imagenone);
}

}  // namespace
