// Speed of window regions cut from pictures: RegionFromDib on 24-bit squares of 256, 512 and
// 1024 pixels with a ragged outline, against one plain pass over the same pixels (comparing each
// with pixel (0,0)) in the same run. Linear cost shows as a steady time per pixel. Beside it: the
// same runs handed over as one rectangle list (ExtCreateRegion) and the old way, one union per
// rectangle; both grow with the square of the runs under wine.
//
// The floor beside each figure is what the window system's own call costs: the same runs, found
// beforehand, handed to CreatePolyPolygonRgn as RegionFromDib hands them, plus the plain pass
// that finding them needs at least. The baseline, the region and the floor take turns, the best
// turn of each kept, so that a busy moment of the machine falls on all of them alike.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/benchcores.h"
#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/drawhelpers.h"
#include "foundation/regionscan.h"
#include "foundation/windowregion.h"
#include "core/stream.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A disc whose edge moves by a few pixels from row to row, with scattered holes inside.
void MakePicture(tbitmapex& picture, int side)
{
    DibInfoHeader h;
    h.width = side;
    h.height = side;
    h.bitcount = 24;
    const size_t stride = size_t(DibStride(side, 24));
    std::vector<uint8_t> bits(stride * size_t(side), 0);
    std::mt19937 random(12345);
    const int centre = side / 2;
    for (int y = 0; y < side; ++y) {
        const int dy = y - centre;
        const int radius = side * 2 / 5 + int(random() % 9) - 4;
        uint8_t* row = bits.data() + stride * size_t(y);
        for (int x = 0; x < side; ++x) {
            const int dx = x - centre;
            const bool inside = dx * dx + dy * dy < radius * radius && random() % 97 != 0;
            uint8_t* p = row + size_t(x) * 3;
            p[0] = inside ? uint8_t(40 + x % 50) : 255;
            p[1] = inside ? uint8_t(90 + y % 60) : 0;
            p[2] = 255;
        }
    }
    TMemoryStream stream(WriteBmpImage(h, 0, nullptr, bits.data(), bits.size()));
    picture.LoadFromStream(stream);
}

// The baseline: one pass over the pixels, each compared with pixel (0,0).
size_t PlainPass(const tbitmapex& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const uint8_t* first = picture.ConstScanLine(0);
    size_t count = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = picture.ConstScanLine(y);
        for (int x = 0; x < w; ++x, p += 3)
            count += (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]);
    }
    return count;
}

// One region per rectangle united into the result: what a region built run by run costs.
HRGN UnionOneByOne(const tbitmapex& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const uint8_t* first = picture.ConstScanLine(0);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.ConstScanLine(y);
        int x = 0;
        while (x < w) {
            while (x < w && std::memcmp(row + 3 * x, first, 3) == 0)
                ++x;
            if (x == w)
                break;
            const int start = x;
            while (x < w && std::memcmp(row + 3 * x, first, 3) != 0)
                ++x;
            HRGN run = CreateRectRgn(start, y, x, y + 1);
            CombineRgn(region, region, run, RGN_OR);
            DeleteObject(run);
        }
    }
    return region;
}

// The same runs as one rectangle list in one ExtCreateRegion call.
HRGN OneRectangleList(const tbitmapex& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    PixelRows rows;
    rows.top = picture.ConstScanLine(0);
    rows.step = h > 1 ? picture.ConstScanLine(1) - rows.top : 0;
    rows.width = w;
    rows.height = h;
    std::vector<RegionRun> runs;
    ScanOpaqueRuns(rows, 24, runs);
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    RGNDATA* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = DWORD(runs.size());
    rd->rdh.nRgnSize = DWORD(runs.size() * sizeof(RECT));
    rd->rdh.rcBound = RECT{0, 0, w, h};
    std::memcpy(rd->Buffer, runs.data(), runs.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(data.size()), rd);
}

// The runs of the picture, found once: what the system call is handed.
std::vector<RegionRun> Runs(const tbitmapex& picture)
{
    PixelRows rows;
    rows.top = picture.ConstScanLine(0);
    rows.step = picture.GetHeight() > 1 ? picture.ConstScanLine(1) - rows.top : 0;
    rows.width = picture.GetWidth();
    rows.height = picture.GetHeight();
    std::vector<RegionRun> runs;
    ScanOpaqueRuns(rows, 24, runs);
    return runs;
}

// The system's call alone, on corners laid out beforehand as RegionFromRuns lays them out.
struct tpolygons {
    std::vector<POINT> corners;
    std::vector<INT> counts;
    explicit tpolygons(const std::vector<RegionRun>& runs) : corners(runs.size() * 4), counts(runs.size(), 4)
    {
        POINT* p = corners.data();
        for (size_t i = runs.size(); i-- > 0; p += 4) {
            const RegionRun& r = runs[i];
            p[0] = POINT{r.left, r.top};
            p[1] = POINT{r.left, r.bottom};
            p[2] = POINT{r.right, r.bottom};
            p[3] = POINT{r.right, r.top};
        }
    }
    void Call() const
    {
        DeleteObject(CreatePolyPolygonRgn(corners.data(), counts.data(), int(counts.size()), ALTERNATE));
    }
};

template <class F>
double Best(int repeats, F f)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main()
{
    PrintBenchCores();
    std::printf("region from a picture (24 bits, ragged outline); best of several turns\n");
    std::printf("%6s %8s %10s %10s %7s %9s %10s %12s %10s\n", "side", "rects", "plain ms", "region ms", "ratio",
                "ns/pixel", "system ms", "rectlist ms", "union ms");
    volatile size_t sink = 0;
    const int sides[] = {256, 512, 1024};
    double ratio[3] = {}, floorratio[3] = {}, perpixel[3] = {}, systemperpixel[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int side = sides[k];
        tbitmapex picture;
        MakePicture(picture, side);
        const int turns = side >= 1024 ? 7 : 15;
        const tpolygons polygons(Runs(picture));
        double plain = 1e30, region = 1e30, system = 1e30;
        DWORD rects = 0;
        for (int turn = 0; turn < turns; ++turn) {
            plain = std::min(plain, Best(1, [&] { sink = sink + PlainPass(picture); }));
            region = std::min(region, Best(1, [&] {
                HRGN r = RegionFromDib(picture).release();
                rects = GetRegionData(r, 0, nullptr);
                DeleteObject(r);
            }));
            system = std::min(system, Best(1, [&] { polygons.Call(); }));
        }
        rects = (rects - sizeof(RGNDATAHEADER)) / sizeof(RECT);
        const double list = Best(1, [&] { DeleteObject(OneRectangleList(picture)); });
        const double old = Best(1, [&] { DeleteObject(UnionOneByOne(picture)); });
        const double pixels = double(side) * side;
        ratio[k] = region / plain;
        floorratio[k] = (plain + system) / plain;
        perpixel[k] = region / pixels;
        systemperpixel[k] = system / pixels;
        std::printf("%6d %8lu %10.3f %10.3f %7.2f %9.2f %10.3f %12.1f %10.1f\n", side, (unsigned long)rects,
                    plain * 1e3, region * 1e3, region / plain, region * 1e9 / pixels, system * 1e3, list * 1e3,
                    old * 1e3);
        std::fflush(stdout);
    }
    std::printf("time per pixel, 1024 against 512: region %.2f, plain pass %.2f, the system call alone %.2f\n",
                perpixel[2] / perpixel[1], (perpixel[2] / ratio[2]) / (perpixel[1] / ratio[1]),
                systemperpixel[2] / systemperpixel[1]);
    std::printf("figure: region_from_1024_picture %.2f (target 3)\n", ratio[2]);
    std::printf("figure: region_from_1024_picture_system_floor %.2f (the plain pass and CreatePolyPolygonRgn alone)\n",
                floorratio[2]);
    // Against the plain pass over the same pixels: how the time per pixel grows with the side.
    std::printf("figure: region_per_pixel_1024_vs_512 %.2f (target 1.5)\n", ratio[2] / ratio[1]);
    std::printf("figure: region_per_pixel_1024_vs_512_system_floor %.2f (the plain pass and CreatePolyPolygonRgn "
                "alone)\n",
                floorratio[2] / floorratio[1]);
    std::fflush(stdout);
    return sink == 0 ? 1 : 0;
}
