#pragma once
#include <cstddef>
#include <cstdint>

#include "core/stream.h"

// A read-only stream over a memory block that someone else owns (a BMP image an outside library
// returned): no copy is made and the block is never freed here. Writes fail.
class tgmemorystream : public TStream {
public:
    tgmemorystream() = default;
    void SetPointer(const void* block, size_t size);

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, Origin origin) override;

    const void* Memory() const { return block_; }

private:
    const unsigned char* block_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};
