#include "foundation/windowregion.h"

#include <cstring>

#include "foundation/bmpformat.h"

static_assert(sizeof(RegionRun) == sizeof(RECT), "RegionRun must match RECT");

namespace {

// One call with the whole rectangle list; some systems refuse very long lists, so the fallback
// joins bands of a few thousand rectangles.
HRGN RegionFromRectangleList(const std::vector<RegionRun>& runs, int width, int height)
{
    const size_t chunk = 2000;
    HRGN region = nullptr;
    for (size_t first = 0; first < runs.size(); first += chunk) {
        const size_t n = runs.size() - first < chunk ? runs.size() - first : chunk;
        std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
        RGNDATA* rd = reinterpret_cast<RGNDATA*>(data.data());
        rd->rdh.dwSize = sizeof(RGNDATAHEADER);
        rd->rdh.iType = RDH_RECTANGLES;
        rd->rdh.nCount = DWORD(n);
        rd->rdh.nRgnSize = DWORD(n * sizeof(RECT));
        rd->rdh.rcBound = RECT{0, 0, width, height};
        std::memcpy(rd->Buffer, runs.data() + first, n * sizeof(RECT));
        HRGN band = ExtCreateRegion(nullptr, DWORD(data.size()), rd);
        if (!band) {
            if (region)
                DeleteObject(region);
            return nullptr;
        }
        if (!region) {
            region = band;
            continue;
        }
        const int joined = CombineRgn(region, region, band, RGN_OR);
        DeleteObject(band);
        if (joined == ERROR) {
            DeleteObject(region);
            return nullptr;
        }
    }
    return region;
}

}  // namespace

HRGN RegionFromRuns(const std::vector<RegionRun>& runs, int width, int height)
{
    if (runs.empty())
        return CreateRectRgn(0, 0, 0, 0);
    // Every run as a four-cornered polygon in one call. The system scan-converts polygons row by
    // row in linear time, where a rectangle list may be united one rectangle at a time (wine does
    // that: quadratic in the number of runs). The runs go in from the last to the first, so that
    // each edge is inserted at the head of the sorted edge table. Runs of a row never touch, so
    // the even-odd rule gives exactly the runs.
    std::vector<POINT> corners(runs.size() * 4);
    std::vector<INT> counts(runs.size(), 4);
    POINT* p = corners.data();
    for (size_t i = runs.size(); i-- > 0; p += 4) {
        const RegionRun& r = runs[i];
        p[0] = POINT{r.left, r.top};
        p[1] = POINT{r.left, r.bottom};
        p[2] = POINT{r.right, r.bottom};
        p[3] = POINT{r.right, r.top};
    }
    HRGN region = CreatePolyPolygonRgn(corners.data(), counts.data(), int(counts.size()), ALTERNATE);
    if (region)
        return region;
    return RegionFromRectangleList(runs, width, height);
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
    if (!ScanOpaqueRuns(p, bitcount, runs))
        return nullptr;
    return RegionFromRuns(runs, p.width, p.height);
}
