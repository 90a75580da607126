// Speed of window regions cut from pictures: RegionFromDib on 24-bit squares of 256, 512 and
// 1024 pixels with a ragged outline, against one plain pass over the same pixels (comparing each
// with pixel (0,0)) in the same run. Linear cost shows as a steady time per pixel. Beside it: the
// same runs handed over as one rectangle list (ExtCreateRegion) and the old way, one union per
// rectangle; both grow with the square of the runs under wine.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/bitmapex.h"
#include "foundation/bmpformat.h"
#include "foundation/drawhelpers.h"
#include "foundation/regionscan.h"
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
    std::printf("region from a picture (24 bits, ragged outline); best of several runs\n");
    std::printf("%6s %8s %10s %10s %7s %9s %12s %10s\n", "side", "rects", "plain ms", "region ms", "ratio",
                "ns/pixel", "rectlist ms", "union ms");
    volatile size_t sink = 0;
    for (int side : {256, 512, 1024}) {
        tbitmapex picture;
        MakePicture(picture, side);
        const int repeats = side >= 1024 ? 7 : 15;
        const double plain = Best(repeats, [&] { sink = sink + PlainPass(picture); });
        DWORD rects = 0;
        const double region = Best(repeats, [&] {
            HRGN r = RegionFromDib(picture).release();
            rects = GetRegionData(r, 0, nullptr);
            DeleteObject(r);
        });
        rects = (rects - sizeof(RGNDATAHEADER)) / sizeof(RECT);
        const double list = Best(1, [&] { DeleteObject(OneRectangleList(picture)); });
        const double old = Best(1, [&] { DeleteObject(UnionOneByOne(picture)); });
        std::printf("%6d %8lu %10.3f %10.3f %7.2f %9.2f %12.1f %10.1f\n", side, (unsigned long)rects, plain * 1e3,
                    region * 1e3, region / plain, region * 1e9 / (double(side) * side), list * 1e3, old * 1e3);
        std::fflush(stdout);
    }
    return sink == 0 ? 1 : 0;
}
