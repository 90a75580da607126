/*
 * Instantiates Scan for each pixel width; ScanOpaqueRuns picks the width from the bit depth.
 */
#include "foundation/regionscan.h"

namespace {

// Bytes of one pixel compared as a 32-bit key (the fourth byte of 32-bit pixels ignored).
template <int Bytes>
inline uint32_t Key(const uint8_t* p)
{
    if (Bytes == 1)
        return p[0];
    // For four-byte pixels, the fourth byte is never read.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

template <int Bytes>
bool Scan(const PixelRows& rows, std::vector<RegionRun>& runs, size_t limit)
{
    const uint32_t transparent = Key<Bytes>(rows.Row(0));
    const int32_t width = rows.width;
    for (int32_t y = 0; y < rows.height; ++y) {
        const uint8_t* p = rows.Row(y);
        int32_t x = 0;
        while (x < width) {
            // The offset is computed in size_t, so x times Bytes cannot overflow int.
            while (x < width && Key<Bytes>(p + size_t(x) * Bytes) == transparent)
                ++x;
            if (x == width)
                break;
            const int32_t start = x;
            while (x < width && Key<Bytes>(p + size_t(x) * Bytes) != transparent)
                ++x;
            // The limit is checked before appending, so exactly `limit` runs still succeed. Runs
            // appended before a failure stay in the vector.
            if (runs.size() >= limit)
                return false;
            // Example: row 2 reading T A A T B gives {1,2,3,3} and {4,2,5,3}.
            runs.push_back(RegionRun{start, y, x, y + 1});
        }
    }
    return true;
}

}  // namespace

bool ScanOpaqueRuns(const PixelRows& rows, int bitcount, std::vector<RegionRun>& runs, size_t limit)
{
    // An empty picture adds no runs and still succeeds for a supported depth.
    if (!rows.top || rows.width <= 0 || rows.height <= 0)
        return bitcount == 8 || bitcount == 24 || bitcount == 32;
    switch (bitcount) {
    case 8: return Scan<1>(rows, runs, limit);
    case 24: return Scan<3>(rows, runs, limit);
    case 32: return Scan<4>(rows, runs, limit);
    default: return false;
    }
}
