// Pictures from outside through every reader that takes them without the operating system: the
// BMP and packed-DIB readers with the row decoding, the icon directory, and the run scan over the
// decoded rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bmpformat.h"
#include "foundation/icofile.h"
#include "foundation/regionscan.h"

namespace {

void Decode(const uint8_t* data, size_t size, const BmpLayout& layout)
{
    std::vector<uint8_t> bits(layout.bits_size);
    DecodeBmpRows(data, layout, bits.data());
    const DibInfoHeader& h = layout.header;
    if (h.compression != DibRgb || (h.bitcount != 8 && h.bitcount != 24))
        return;
    const int32_t rows = h.height < 0 ? -h.height : h.height;
    const ptrdiff_t stride = ptrdiff_t(DibStride(h.width, h.bitcount));
    PixelRows p;
    p.width = h.width;
    p.height = rows;
    p.top = h.height < 0 ? bits.data() : bits.data() + stride * (rows - 1);
    p.step = h.height < 0 ? stride : -stride;
    std::vector<RegionRun> runs;
    ScanOpaqueRuns(p, h.bitcount, runs);
    (void)size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpLayout layout;
    if (ReadBmpLayout(data, size, layout))
        Decode(data, size, layout);
    if (ReadPackedDibLayout(data, size, layout))
        Decode(data, size, layout);
    IconImage icon;
    for (int wanted : {16, 32})
        ChooseIconImage(data, size, wanted, wanted, wanted == 16 ? 16 : 256, icon);
    return 0;
}
