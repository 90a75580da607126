#include "foundation/globalblock.h"

#include <cstring>

HGLOBAL StringToGlobalBlock(const std::string& text)
{
    if (text.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, text.size());
    if (block)
        std::memcpy(block, text.data(), text.size());
    return block;
}

HGLOBAL StringToGlobalBlock(const std::string& text, long& length)
{
    HGLOBAL block = StringToGlobalBlock(text);
    length = block ? static_cast<long>(text.size()) : 0;
    return block;
}

std::string GlobalBlockToString(HGLOBAL block, long length)
{
    if (!block)
        return std::string();
    std::string text;
    if (length > 0) {
        // A module may report a length beyond its block: copy no more than the block holds.
        SIZE_T size = GlobalSize(block);
        SIZE_T n = static_cast<SIZE_T>(length);
        if (n > size)
            n = size;
        const void* p = GlobalLock(block);
        if (p) {
            text.assign(static_cast<const char*>(p), n);
            GlobalUnlock(block);
        }
    }
    GlobalFree(block);
    return text;
}
