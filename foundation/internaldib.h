#pragma once
// The shared storage of a device-independent bitmap: header, colour table and pixel rows, the
// rows in a page-file-backed mapping so that many large pictures do not fragment the heap.
// Reference-counted by the tbitmapex objects that share it.
#include <windows.h>

#include <cstdint>

#include "core/handles.h"

class TStream;
struct BmpLayout;

class tinternaldib {
public:
    // Reference count 1, a 1 × 1 picture of 8 bits with 2 colours.
    tinternaldib();
    ~tinternaldib();
    tinternaldib(const tinternaldib&) = delete;
    tinternaldib& operator=(const tinternaldib&) = delete;

    // Width above 0, height not 0 (negative: top-down rows), colours 0..256, bit count 1, 4, 8 or
    // 24, and pixel data within the size limit; anything else ends the program (ProgramEnd).
    // Zero-filled rows, zero-filled table.
    void Init(int width, int height, int colours, int bitcount);
    // Reads a BMP image from the stream's position; an unreadable one ends the program.
    void ReadBmp(TStream& stream);
    void WriteBmp(TStream& stream) const;
    // The clipboard's form: information header, table and rows in a global block.
    void FromPackedDib(HGLOBAL block);
    tglobalblock ToPackedDib() const;
    // None when there are no colours; ends the program when the system cannot make it.
    tpalettehandle MakePalette() const;

    // A new storage with the same header and table and a copy of the rows (count 1).
    tinternaldib* Clone() const;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
    int Colours() const { return int(info.header.biClrUsed); }
    size_t Stride() const;
    // Row y counted from the top.
    uint8_t* Row(int y) const;

    int32_t refcount = 1;
    int32_t width = 0;
    int32_t height = 0;  // always positive
    tpalettehandle palette;
    uint32_t bitssize = 0;
    tkernelhandle mapping;
    // The rows: the view of `mapping` that `storage` owns.
    tfileview storage;
    uint8_t* bits = nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[256];
    } info;
    bool palettechanged = true;

private:
    // Replaces the rows with a fresh zero-filled mapping of `size` bytes (ends the program when
    // the mapping cannot be made).
    void MakeStorage(uint64_t size);
    void FreeStorage();
    void Install(const BmpLayout& layout, const uint8_t* data);
};
