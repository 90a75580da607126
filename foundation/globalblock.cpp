#include "foundation/globalblock.h"

#include <cstring>

tglobalblock StringToGlobalBlock(const std::string& text)
{
    if (text.empty())
        return nullptr;
    tglobalblock block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, text.size()));
    if (block)
        std::memcpy(block.get(), text.data(), text.size());
    return block;
}

tglobalblock StringToGlobalBlock(const std::string& text, long& length)
{
    tglobalblock block = StringToGlobalBlock(text);
    length = block ? static_cast<long>(text.size()) : 0;
    return block;
}

std::string GlobalBlockToString(tglobalblock block, long length)
{
    if (!block)
        return std::string();
    std::string text;
    if (length > 0) {
        // A module may report a length beyond its block: copy no more than the block holds.
        SIZE_T size = GlobalSize(block.get());
        SIZE_T n = static_cast<SIZE_T>(length);
        if (n > size)
            n = size;
        const tgloballock lock(block.get());
        if (lock)
            text.assign(static_cast<const char*>(lock.get()), n);
    }
    return text;
}
