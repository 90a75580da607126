#include "engine/packedwordcollection.h"

#include <cstring>

#include "engine/vanethpackedcode.h"

namespace {

// Words share blocks of this size; a word of more than a quarter of it gets
// a block of its own, so at most a quarter of a block is ever left unused.
constexpr size_t kBlockSize = 256 * 1024;

}  // namespace

bool TPackedWordCollection::Insert(std::string_view packed, uint32_t hash, unsigned* id) {
    return ids.InsertHashed(packed, hash, id, [this](std::string_view item) { return Keep(item); });
}

std::string_view TPackedWordCollection::Keep(std::string_view packed) {
    char* at;
    if (packed.size() > kBlockSize / 4) {
        blocks.emplace_back(new char[packed.size()]);
        at = blocks.back().get();
    } else {
        if (packed.size() > blockLeft) {
            blocks.emplace_back(new char[kBlockSize]);
            blockNext = blocks.back().get();
            blockLeft = kBlockSize;
        }
        at = blockNext;
        blockNext += packed.size();
        blockLeft -= packed.size();
    }
    if (!packed.empty()) std::memcpy(at, packed.data(), packed.size());
    return std::string_view(at, packed.size());
}

std::string_view TPackedWordCollection::Packed(unsigned id) const {
    const std::string_view* item = ids.Get(id);
    return item ? *item : std::string_view();
}

void TPackedWordCollection::KeepTree(unsigned id, TVanethCodePtr tree) {
    if (id == 0 || id > Count()) return;
    if (trees.size() < id) trees.resize(id);
    trees[id - 1] = std::move(tree);
}

TVanethCode_base* TPackedWordCollection::Get(unsigned id) const {
    if (id == 0 || id > Count()) return nullptr;
    if (trees.size() < id) trees.resize(id);
    TVanethCodePtr& tree = trees[id - 1];
    if (!tree) {
        const std::string_view packed = Packed(id);
        tree = UnpackCode(packed.data(), packed.size());
    }
    return tree.get();
}
