// rulo.dll: ".pnr" and ".png" files (".pnr" is PNG data under another name) as BMP images in
// global blocks.
#include <windows.h>

#include <cstdint>

#include "core/handles.h"
#include "dlls/imaging/bmpblock.h"

extern "C" {

// Stores the block and its size in bytes; the fourth value is not used. Returns 1 on success,
// 0 (block null, size 0) on failure.
__declspec(dllexport) int32_t load2(const char* path, HGLOBAL* block, int32_t* size, int32_t*)
{
    size_t bytes = 0;
    tglobalblock made(DecodePictureToBmpBlock(path, &bytes));
    if (size)
        *size = made ? int32_t(bytes) : 0;
    const int32_t loaded = made && block ? 1 : 0;
    if (block)
        *block = made.release();  // the caller takes the block over
    return loaded;
}

// Older entries, looked up by the host but never called: they refuse.
__declspec(dllexport) int32_t load(const char*, HGLOBAL* block, int32_t* size)
{
    if (block)
        *block = nullptr;
    if (size)
        *size = 0;
    return 0;
}

__declspec(dllexport) int32_t release(HGLOBAL)
{
    return 0;
}

__declspec(dllexport) int32_t save(const char*, HGLOBAL, int32_t)
{
    return 0;
}

}  // extern "C"
