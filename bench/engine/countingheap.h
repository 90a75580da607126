#pragma once
// Heap bytes in use and their peak, counted by a replaced operator new. Include it in exactly
// one source file of a benchmark program: it defines the program's operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> heapNow{0};
std::atomic<size_t> heapPeak{0};

void* Allocate(size_t size) {
    // The size is kept before the block so that delete can count it back.
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    size_t now = heapNow += size;
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}

void Release(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - 16;
    heapNow -= *static_cast<size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
