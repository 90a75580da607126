// Id-giving collections: each distinct item gets an id counted from 1 in order
// of insertion; an item equivalent to a stored one is never stored twice.
//
// Equivalent means that neither item orders before the other under Less. The
// look-up goes through a hash table of ids, so Hash must give equal values for
// equivalent items; Less only settles the items whose hashes meet. A dictionary
// holds hundreds of thousands of words: a hash probe with one comparison costs
// far less than the twenty-odd structural comparisons of an ordered tree, and
// the table holds eight bytes per item instead of a tree node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Mixes a value into a running hash (the 64-bit form of the usual combine).
inline size_t HashCombine(size_t seed, size_t value) {
    return seed ^ (value + static_cast<size_t>(0x9e3779b97f4a7c15ull) + (seed << 6) + (seed >> 2));
}

// Equivalence under Less, the default test of two items with equal hashes.
template <typename T, typename Less>
struct TEquivalentUnder {
    bool operator()(const T& a, const T& b) const {
        Less less;
        return !less(a, b) && !less(b, a);
    }
};

// Equal, when given, must agree with that equivalence; it saves the second
// comparison where items can be compared for equality in one.
template <typename T, typename Less, typename Hash = std::hash<T>, typename Equal = TEquivalentUnder<T, Less>>
class TWordCollection {
public:
    // Id of the stored item equivalent to item; 0 when none.
    unsigned Find(const T& item) const {
        if (slots.empty()) return 0;
        return slots[Probe(item, HashOf(item))].id;
    }

    // The stored item, or null for 0 or an id above the count. The address is
    // only good until the next Insert.
    const T* Get(unsigned id) const {
        if (id == 0 || id > items.size()) return nullptr;
        return &items[id - 1];
    }

    // True when the item was new; *id receives the new or existing id.
    bool Insert(const T& item, unsigned* id = nullptr) { return InsertHashed(item, HashOf(item), id); }

    // The hash an item is filed under; it can be computed ahead, on any
    // thread, and handed to InsertHashed.
    static uint32_t HashOf(const T& item) { return Spread(Hash()(item)); }

    // Insert with the item's HashOf, computed ahead.
    bool InsertHashed(const T& item, uint32_t hash, unsigned* id) {
        return InsertHashed(item, hash, id, [](const T& same) -> const T& { return same; });
    }
    // The same, but a new item is stored as keep(item) gives it: an
    // equivalent item that may outlive the one looked up.
    template <typename Keep>
    bool InsertHashed(const T& item, uint32_t hash, unsigned* id, Keep keep) {
        // Grown before the probe, so that the probed slot stays the one to fill.
        if ((items.size() + 1) * 4 > slots.size() * 3) Grow();
        TSlot& slot = slots[Probe(item, hash)];
        if (slot.id != 0) {
            if (id) *id = slot.id;
            return false;
        }
        items.push_back(keep(item));
        slot.hash = hash;
        slot.id = static_cast<unsigned>(items.size());
        if (id) *id = slot.id;
        return true;
    }

    unsigned Count() const { return static_cast<unsigned>(items.size()); }

protected:
    std::vector<T> items;

private:
    // id 0 marks an empty slot; the hash is kept so that a probe compares
    // items only when their hashes are equal, and growing needs no rehash.
    struct TSlot {
        uint32_t hash = 0;
        unsigned id = 0;
    };
    std::vector<TSlot> slots;  // a power of two in size, at most three quarters full

    static uint32_t Spread(size_t h) {
        uint64_t x = static_cast<uint64_t>(h);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<uint32_t>(x);
    }

    // The slot that holds the item's id, or the empty slot where it belongs.
    size_t Probe(const T& item, uint32_t hash) const {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot& slot = slots[i];
            if (slot.id == 0) return i;
            if (slot.hash == hash && Equal()(items[slot.id - 1], item)) return i;
        }
    }

    void Grow() {
        std::vector<TSlot> old;
        old.swap(slots);
        slots.resize(old.empty() ? 16 : old.size() * 2);
        const size_t mask = slots.size() - 1;
        for (const TSlot& s : old) {
            if (s.id == 0) continue;
            size_t i = s.hash & mask;
            while (slots[i].id != 0) i = (i + 1) & mask;
            slots[i] = s;
        }
    }
};

// The same for items held by pointer; the collection owns the stored objects
// (T needs a virtual destructor). Less and Hash work on the pointed-to objects.
template <typename T, typename Less, typename Hash>
class TWordPointerCollection : public TWordCollection<T*, Less, Hash> {
public:
    TWordPointerCollection() = default;
    TWordPointerCollection(const TWordPointerCollection&) = delete;
    TWordPointerCollection& operator=(const TWordPointerCollection&) = delete;
    ~TWordPointerCollection() {
        for (T* p : this->items) delete p;
    }

    T* Get(unsigned id) const {
        T* const* slot = TWordCollection<T*, Less, Hash>::Get(id);
        return slot ? *slot : nullptr;
    }
};
