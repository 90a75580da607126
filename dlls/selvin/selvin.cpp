/*
 * Defining SELVIN_BUILD makes the header export loadselvinplain, which decodes the file through
 * the shared BMP-block decoder and reports the block's size.
 */
#define SELVIN_BUILD
#include "dlls/selvin/selvin.h"

#include "dlls/imaging/bmpblock.h"

extern "C" HGLOBAL loadselvinplain(const char* path, int32_t* size)
{
    size_t bytes = 0;
    HGLOBAL block = DecodePictureToBmpBlock(path, &bytes);
    // A null size pointer is skipped; on failure the size is set to 0.
    if (size)
        *size = block ? int32_t(bytes) : 0;
    return block;
}
