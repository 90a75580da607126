/*
 * Moves text between strings and fixed global memory blocks exchanged with outside modules. The
 * builders allocate exactly the text's bytes, with no terminator, and report that length. The
 * reader copies back at most what the block holds. Empty text gives no block, and a length
 * out-parameter is 0 whenever no block results.
 */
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
    // A failed allocation also gives 0, so the caller never pairs a null block with the text's
    // size.
    length = block ? static_cast<long>(text.size()) : 0;
    return block;
}

tglobalblock PiecesToGlobalBlock(const std::string_view* pieces, size_t count, long& length)
{
    length = 0;
    size_t size = 0;
    for (size_t i = 0; i < count; ++i)
        size += pieces[i].size();
    // Length was already zeroed, so empty pieces or a failed allocation leave it 0.
    if (size == 0)
        return nullptr;
    // Every byte is written below: the block needs no zero fill first.
    tglobalblock block(GlobalAlloc(GMEM_FIXED, size));
    if (!block)
        return block;
    char* at = static_cast<char*>(static_cast<void*>(block.get()));
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(at, pieces[i].data(), pieces[i].size());
        at += pieces[i].size();
    }
    length = static_cast<long>(size);
    return block;
}

std::string GlobalBlockToString(tglobalblock block, long length)
{
    std::string text;
    GlobalBlockToString(std::move(block), length, text);
    return text;
}

void GlobalBlockToString(tglobalblock block, long length, std::string& out)
{
    out.clear();
    if (!block || length <= 0)
        return;
    // A module may report a length beyond its block: copy no more than the block holds.
    SIZE_T size = GlobalSize(block.get());
    SIZE_T n = static_cast<SIZE_T>(length);
    // For example, a reported length of 10 with a block of 8 bytes copies 8.
    if (n > size)
        n = size;
    const tgloballock lock(block.get());
    if (lock)
        out.assign(static_cast<const char*>(lock.get()), n);
}
