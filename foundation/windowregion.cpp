#include "foundation/windowregion.h"

#include <cstring>
#include <utility>

#include "foundation/bmpformat.h"

static_assert(sizeof(RegionRun) == sizeof(RECT), "RegionRun must match RECT");

namespace {

// One call with the whole rectangle list; some systems refuse very long lists, so the fallback
// joins bands of a few thousand rectangles.
tregion RegionFromRectangleList(const std::vector<RegionRun>& runs, int width, int height)
{
    const size_t chunk = 2000;
    tregion region;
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
        tregion band(ExtCreateRegion(nullptr, DWORD(data.size()), rd));
        if (!band)
            return tregion();
        if (!region) {
            region = std::move(band);
            continue;
        }
        if (CombineRgn(region.get(), region.get(), band.get(), RGN_OR) == ERROR)
            return tregion();
    }
    return region;
}

}  // namespace

tregion RegionFromRuns(const std::vector<RegionRun>& runs, int width, int height)
{
    if (runs.empty())
        return tregion(CreateRectRgn(0, 0, 0, 0));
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
    tregion region(CreatePolyPolygonRgn(corners.data(), counts.data(), int(counts.size()), ALTERNATE));
    if (region)
        return region;
    return RegionFromRectangleList(runs, width, height);
}

tregion RegionFromDibBits(const BITMAPINFOHEADER& header, const void* bits)
{
    if (!bits || header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > MaxDibSide || header.biHeight > MaxDibSide || header.biHeight < -MaxDibSide)
        return tregion();
    const int bitcount = header.biBitCount;
    if (bitcount != 8 && bitcount != 24 && bitcount != 32)
        return tregion();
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
        return tregion();
    return RegionFromRuns(runs, p.width, p.height);
}
