/*
 * Reads a caller's memory block through the TStream interface. SetPointer aims the stream at the
 * block and rewinds it, Read copies from the current position and advances it, Seek moves that
 * position, and Write stores nothing.
 */
#include "foundation/tgmemorystream.h"

#include <cstdint>
#include <cstring>

void tgmemorystream::SetPointer(const void* block, size_t size)
{
    block_ = static_cast<const unsigned char*>(block);
    size_ = block ? size : 0;
    position_ = 0;
}

size_t tgmemorystream::Read(void* buffer, size_t count)
{
    if (position_ >= size_ || count == 0)
        return 0;
    const size_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, block_ + position_, n);
    position_ += n;
    return n;
}

size_t tgmemorystream::Write(const void*, size_t)
{
    return 0;
}

int64_t tgmemorystream::Seek(int64_t offset, Origin origin)
{
    int64_t base = 0;
    if (origin == FromCurrent)
        base = static_cast<int64_t>(position_);
    else if (origin == FromEnd)
        base = static_cast<int64_t>(size_);
    int64_t target = base + offset;
    // A position before the start becomes 0, but one past the end is kept, so Read returns 0
    // there.
    if (target < 0)
        target = 0;
    // Beyond the end reads nothing, as with the other memory streams.
    position_ = static_cast<uint64_t>(target) > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(target);
    return target;
}
