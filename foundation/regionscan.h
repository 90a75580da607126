#pragma once
// The opaque runs of a picture, found in one pass over its pixel rows: the rectangles a window
// region is built from in one call. No operating system needed.
#include <cstddef>
#include <cstdint>
#include <vector>

// More runs than this give no region: a million rectangles already outline a noisy 2048-pixel
// square; beyond that only memory would be lost.
constexpr size_t MaxRegionRuns = size_t(1) << 20;

// One rectangle, laid out as the system's RECT (right and bottom exclusive).
struct RegionRun {
    int32_t left, top, right, bottom;
};

// Pixel rows of a picture: `top` is row 0 (the top row), `step` the byte distance from one row to
// the next below it (negative for bottom-up storage).
struct PixelRows {
    const uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* Row(int32_t y) const { return top + step * y; }
};

// Appends, row by row from the top and left to right, one rectangle one pixel high per run of
// pixels whose value differs from pixel (0,0): 8 bits compare the byte, 24 bits the three colour
// bytes, 32 bits the three colour bytes of each four. Returns false for another depth, and when
// more than `limit` runs would be needed (the scan then stops: a picture like that makes no
// sensible window outline).
bool ScanOpaqueRuns(const PixelRows& rows, int bitcount, std::vector<RegionRun>& runs,
                    size_t limit = MaxRegionRuns);
