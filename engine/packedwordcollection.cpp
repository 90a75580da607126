#include "engine/packedwordcollection.h"

#include <cstring>

#include "engine/keptblocks.h"
#include "engine/vanethpackedcode.h"

namespace {

// Words share blocks of this size; a word of more than a quarter of it gets
// an allocation of its own, so at most a quarter of a block is ever left
// unused. Blocks stay below the size from which allocators map fresh pages
// from the system for every block (128 KB for glibc's malloc, which then
// faults in every page of every block again); smaller ones come from memory
// the process already has once a load or anything else has freed some.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

void TPackedWordCollection::TBlockRelease::operator()(char* block) const { KeepBlock(block, kBlockSize); }

TPackedWordCollection::~TPackedWordCollection() {
    // Pages hold slots for ids not given yet, which Get does not know.
    extras.ForEach([this](unsigned id, TWordExtra& extra) {
        const std::string_view* item = extra.block == 0 ? ids.Get(id) : nullptr;
        if (item) delete[] item->data();
    });
}

bool TPackedWordCollection::Insert(std::string_view packed, uint32_t hash, unsigned* id, TPlacement placement) {
    unsigned got = 0;
    const bool added =
        ids.InsertHashed(packed, hash, &got, [this, placement](std::string_view item) { return Keep(item, placement); });
    if (added) extras.Make(got).block = keptBlock;
    if (id) *id = got;
    return added;
}

std::string_view TPackedWordCollection::Keep(std::string_view packed, TPlacement placement) {
    char* at;
    if (placement == Alone || packed.size() > kBlockSize / 4) {
        at = new char[packed.size() + 1];
        keptBlock = 0;
    } else {
        if (packed.size() > blockLeft || blocks.empty() || !blocks.back()) {
            // The block being filled goes now if its words went meanwhile.
            if (!blocks.empty() && blocks.back() && blockWords.back() == 0) blocks.back().reset();
            std::unique_ptr<char[], TBlockRelease> block(static_cast<char*>(TakeKeptBlock(kBlockSize)));
            blocks.push_back(std::move(block));
            blockWords.push_back(0);
            blockNext = blocks.back().get();
            blockLeft = kBlockSize;
        }
        at = blockNext;
        blockNext += packed.size();
        blockLeft -= packed.size();
        ++blockWords.back();
        keptBlock = static_cast<uint32_t>(blocks.size());
    }
    if (!packed.empty()) std::memcpy(at, packed.data(), packed.size());
    return std::string_view(at, packed.size());
}

void TPackedWordCollection::Erase(unsigned id) {
    const std::string_view* item = ids.Get(id);
    if (!item) return;
    const char* bytes = item->data();
    const uint32_t block = extras.At(id).block;
    ids.Erase(id);
    extras.Erase(id);
    if (block == 0) {
        delete[] bytes;
    } else if (--blockWords[block - 1] == 0 && block < blocks.size()) {
        // The last block stays while it is filled.
        blocks[block - 1].reset();
    }
}

size_t TPackedWordCollection::BlockCount() const {
    size_t n = 0;
    for (const auto& b : blocks) n += b ? 1 : 0;
    return n;
}

std::string_view TPackedWordCollection::Packed(unsigned id) const {
    const std::string_view* item = ids.Get(id);
    return item ? *item : std::string_view();
}

void TPackedWordCollection::KeepTree(unsigned id, TVanethCodePtr tree) {
    if (!Has(id)) return;
    extras.At(id).tree = std::move(tree);
}

TVanethCode_base* TPackedWordCollection::Get(unsigned id) const {
    if (!Has(id)) return nullptr;
    TVanethCodePtr& tree = extras.At(id).tree;
    if (!tree) {
        const std::string_view packed = Packed(id);
        tree = UnpackCode(packed.data(), packed.size());
    }
    return tree.get();
}
