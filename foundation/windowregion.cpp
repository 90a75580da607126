#include "foundation/windowregion.h"

#include <cstring>

#include "foundation/bmpformat.h"

static_assert(sizeof(RegionRun) == sizeof(RECT), "RegionRun must match RECT");

HRGN RegionFromRuns(const std::vector<RegionRun>& runs, int width, int height)
{
    if (runs.empty())
        return CreateRectRgn(0, 0, 0, 0);
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    RGNDATA* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = DWORD(runs.size());
    rd->rdh.nRgnSize = DWORD(runs.size() * sizeof(RECT));
    rd->rdh.rcBound = RECT{0, 0, width, height};
    std::memcpy(rd->Buffer, runs.data(), runs.size() * sizeof(RECT));
    HRGN region = ExtCreateRegion(nullptr, DWORD(data.size()), rd);
    if (region)
        return region;
    // Some systems refuse very long rectangle lists: build bands of rows and join them, still
    // far from one union per rectangle.
    const size_t chunk = 2000;
    region = CreateRectRgn(0, 0, 0, 0);
    for (size_t first = 0; region && first < runs.size(); first += chunk) {
        const size_t n = runs.size() - first < chunk ? runs.size() - first : chunk;
        std::vector<uint8_t> part(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
        RGNDATA* pd = reinterpret_cast<RGNDATA*>(part.data());
        pd->rdh = rd->rdh;
        pd->rdh.nCount = DWORD(n);
        pd->rdh.nRgnSize = DWORD(n * sizeof(RECT));
        std::memcpy(pd->Buffer, runs.data() + first, n * sizeof(RECT));
        HRGN band = ExtCreateRegion(nullptr, DWORD(part.size()), pd);
        if (!band || CombineRgn(region, region, band, RGN_OR) == ERROR) {
            if (band)
                DeleteObject(band);
            DeleteObject(region);
            return nullptr;
        }
        DeleteObject(band);
    }
    return region;
}

HRGN RegionFromDibBits(const BITMAPINFOHEADER& header, const void* bits)
{
    if (!bits || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > MaxDibSide || header.biHeight > MaxDibSide || header.biHeight < -MaxDibSide)
        return nullptr;
    const int bitcount = header.biBitCount;
    if (bitcount != 8 && bitcount != 24 && bitcount != 32)
        return nullptr;
    const int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const ptrdiff_t stride = ptrdiff_t(DibStride(header.biWidth, bitcount));
    PixelRows p;
    p.width = header.biWidth;
    p.height = rows;
    if (header.biHeight < 0) {
        p.top = static_cast<const uint8_t*>(bits);
        p.step = stride;
    } else {
        p.top = static_cast<const uint8_t*>(bits) + stride * (rows - 1);
        p.step = -stride;
    }
    std::vector<RegionRun> runs;
    ScanOpaqueRuns(p, bitcount, runs);
    return RegionFromRuns(runs, p.width, p.height);
}
