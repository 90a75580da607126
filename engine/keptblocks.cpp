#include "engine/keptblocks.h"

#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The most a process keeps: the word bytes and per-word pages of a 10 MB
// dictionary come to about this much.
constexpr size_t kMostKeptBytes = 32 * 1024 * 1024;

struct TKept {
    std::mutex lock;
    std::map<size_t, std::vector<void*>> bySize;
    size_t bytes = 0;

    void FreeAll() {
        for (auto& sized : bySize)
            for (void* block : sized.second) ::operator delete(block);
        bySize.clear();
        bytes = 0;
    }
};

// Never destroyed: a store that static objects hold (a module's engine) may
// let its blocks go after every static of this file is gone.
TKept& Kept() {
    static TKept* kept = new TKept;
    return *kept;
}

}  // namespace

void* TakeKeptBlock(size_t size) {
    TKept& kept = Kept();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        auto sized = kept.bySize.find(size);
        if (sized != kept.bySize.end() && !sized->second.empty()) {
            void* block = sized->second.back();
            sized->second.pop_back();
            kept.bytes -= size;
            return block;
        }
    }
    return ::operator new(size);
}

void KeepBlock(void* block, size_t size) {
    if (!block) return;
    TKept& kept = Kept();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.bytes + size <= kMostKeptBytes) {
            try {
                kept.bySize[size].push_back(block);
                kept.bytes += size;
                return;
            } catch (const std::bad_alloc&) {
                // Freed below instead.
            }
        }
    }
    ::operator delete(block);
}

void FreeKeptBlocks() {
    TKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.FreeAll();
}

size_t KeptBlockBytes() {
    TKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}
