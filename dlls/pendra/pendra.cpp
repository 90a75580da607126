// pendra.dll: PNG files as BMP images in global blocks, and window regions from BMP images.
#include <windows.h>

#include "dlls/imaging/bmpblock.h"
#include "foundation/windowregion.h"

extern "C" {

// A global block holding the BMP file image of a PNG file; null on failure. The block's size is
// the caller's to ask (GlobalSize).
__declspec(dllexport) HGLOBAL LoadPNGFile2(const char* path)
{
    return DecodePictureToBmpBlock(path, nullptr);
}

// The window region of the opaque part of a BMP image in memory (`header` is its information
// header, followed by its colour table and rows): every pixel whose colour differs from pixel
// (0,0). The caller owns it. Width and height must match the header's.
__declspec(dllexport) HRGN CreateDIBitmapRgn2(const BITMAPINFOHEADER* header, int, int, int width, int height)
{
    if (!header || header->biSize != sizeof(BITMAPINFOHEADER) || width != header->biWidth ||
        (height != header->biHeight && height != -header->biHeight))
        return nullptr;
    const DWORD colours = header->biBitCount <= 8 ? (header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount)) : header->biClrUsed;
    if (colours > 256)
        return nullptr;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize + colours * 4;
    return RegionFromDibBits(*header, bits).release();
}

// Older entries, looked up by the host but never called: they refuse.
__declspec(dllexport) HGLOBAL LoadPNGFile(const char*)
{
    return nullptr;
}

__declspec(dllexport) HRGN CreateDIBitmapRgn(const BITMAPINFOHEADER*, int, int, int, int)
{
    return nullptr;
}

}  // extern "C"
