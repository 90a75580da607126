// The words of a dictionary in packed form (vanethpackedcode.h), each stored
// once and given an id counted from 1 in order of insertion. Equal bytes are
// one word, which is the same as equivalent trees.
//
// The bytes of the words a dictionary file brings live in large blocks, so
// that storing one costs no allocation of its own; a word stored alone (by a
// script, one at a time) gets an allocation of its own, which goes with it.
// A block goes when the last word in it is erased. The tree of a word is
// built the first time it is asked for and kept until the word goes: most
// words of a large dictionary are never run, and those that are run are
// built once.
//
// A word can be erased; its id is never given again, so an id held anywhere
// names that word or none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vanethcode.h"
#include "engine/wordcollection.h"

class TPackedWordCollection {
public:
    // Where a new word's bytes go: into the shared blocks (words that come
    // many at a time and mostly stay) or into an allocation of their own.
    enum TPlacement { InBlock, Alone };

    TPackedWordCollection() = default;
    ~TPackedWordCollection();
    TPackedWordCollection(const TPackedWordCollection&) = delete;
    TPackedWordCollection& operator=(const TPackedWordCollection&) = delete;

    // Id of the word with this packed form; 0 when none.
    unsigned Find(std::string_view packed) const { return ids.Find(packed); }
    // True when the word was new; *id receives the new or existing id.
    bool Insert(std::string_view packed, unsigned* id = nullptr, TPlacement placement = Alone) {
        return Insert(packed, HashOf(packed), id, placement);
    }
    // The same with the code's HashOf, computed ahead.
    bool Insert(std::string_view packed, uint32_t hash, unsigned* id, TPlacement placement = InBlock);
    static uint32_t HashOf(std::string_view packed) { return TIds::HashOf(packed); }
    // Gives a new word its tree, already built by the caller (an equivalent
    // of its packed form), so that it is not built again.
    void KeepTree(unsigned id, TVanethCodePtr tree);
    // Destroys the word, its bytes and its tree; its id stays spent.
    void Erase(unsigned id);

    bool Has(unsigned id) const { return ids.Get(id) != nullptr; }
    // The packed form of a word; empty for 0, an unknown id or an erased one.
    std::string_view Packed(unsigned id) const;
    // The tree of a word, built on first use; null for 0, an unknown id or
    // an erased one. The tree stays where it is until the word is erased.
    TVanethCode_base* Get(unsigned id) const;
    // Room for this many words in all without growing the look-up table.
    void Reserve(size_t words) { ids.Reserve(words); }
    // Brings the look-up of the hash towards the processor ahead of an Insert.
    void Prefetch(uint32_t hash) const { ids.Prefetch(hash); }
    // Later steps ahead of the Insert, the slot near by then: the stored
    // word with the same hash, if any, then its bytes.
    void PrefetchStored(uint32_t hash) const {
        if (const std::string_view* item = ids.PeekSameHash(hash)) __builtin_prefetch(item);
    }
    void PrefetchStoredBytes(uint32_t hash) const {
        if (const std::string_view* item = ids.PeekSameHash(hash)) {
            __builtin_prefetch(item->data());
            if (item->size() > 64) __builtin_prefetch(item->data() + 64);
        }
    }
    // Ids given so far (the highest id), and words still stored.
    unsigned Count() const { return ids.Count(); }
    unsigned Live() const { return ids.Live(); }
    // Blocks of shared bytes held now.
    size_t BlockCount() const;

private:
    using TIds = TWordCollection<std::string_view, std::less<std::string_view>, TBytesHash,
                                 std::equal_to<std::string_view>>;
    TIds ids;
    struct TWordExtra {
        TVanethCodePtr tree;  // built on first use
        uint32_t block = 0;   // 1 + the index of the block holding the bytes; 0: their own allocation
    };
    TIdPages<TWordExtra> extras;
    // Blocks are kept for the next load when they go (engine/keptblocks.h).
    struct TBlockRelease {
        void operator()(char* block) const;
    };
    std::vector<std::unique_ptr<char[], TBlockRelease>> blocks;
    std::vector<uint32_t> blockWords;  // words still stored in each block
    size_t blockLeft = 0;
    char* blockNext = nullptr;
    uint32_t keptBlock = 0;  // the block the last Keep used

    std::string_view Keep(std::string_view packed, TPlacement placement);
};
