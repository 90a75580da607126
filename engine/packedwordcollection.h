// The words of a dictionary in packed form (vanethpackedcode.h), each stored
// once and given an id counted from 1 in order of insertion. Equal bytes are
// one word, which is the same as equivalent trees.
//
// The bytes live in large blocks that never move, so storing a word costs no
// allocation of its own. The tree of a word is built the first time it is
// asked for and kept until the collection goes: most words of a large
// dictionary are never run, and those that are run are built once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vanethcode.h"
#include "engine/wordcollection.h"

class TPackedWordCollection {
public:
    TPackedWordCollection() = default;
    TPackedWordCollection(const TPackedWordCollection&) = delete;
    TPackedWordCollection& operator=(const TPackedWordCollection&) = delete;

    // Id of the word with this packed form; 0 when none.
    unsigned Find(std::string_view packed) const { return ids.Find(packed); }
    // True when the word was new; *id receives the new or existing id.
    bool Insert(std::string_view packed, unsigned* id = nullptr) { return Insert(packed, HashOf(packed), id); }
    // The same with the code's HashOf, computed ahead.
    bool Insert(std::string_view packed, uint32_t hash, unsigned* id);
    static uint32_t HashOf(std::string_view packed) { return TIds::HashOf(packed); }
    // Gives a new word its tree, already built by the caller (an equivalent
    // of its packed form), so that it is not built again.
    void KeepTree(unsigned id, TVanethCodePtr tree);

    // The packed form of a word; empty for 0 or an unknown id.
    std::string_view Packed(unsigned id) const;
    // The tree of a word, built on first use; null for 0 or an unknown id.
    // The tree stays where it is for the life of the collection.
    TVanethCode_base* Get(unsigned id) const;
    unsigned Count() const { return ids.Count(); }

private:
    using TIds = TWordCollection<std::string_view, std::less<std::string_view>, std::hash<std::string_view>,
                                 std::equal_to<std::string_view>>;
    TIds ids;
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t blockLeft = 0;
    char* blockNext = nullptr;
    // By id minus 1, as far as any tree was asked for.
    mutable std::vector<TVanethCodePtr> trees;

    std::string_view Keep(std::string_view packed);
};
