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

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <memory>
#include <new>
#include <vector>

#include "engine/keptblocks.h"

// Mixes a value into a running hash (the 64-bit form of the usual combine).
inline size_t HashCombine(size_t seed, size_t value) {
    return seed ^ (value + static_cast<size_t>(0x9e3779b97f4a7c15ull) + (seed << 6) + (seed >> 2));
}

// A hash of byte strings for the tables below (words in packed form, entry
// names). A large dictionary hashes every word and name it loads once, on the
// loader's workers; std::hash mixes eight bytes at a time through a chain of
// three multiplications, this takes sixteen at a time in two independent
// lanes of one each, which costs about half as much on keys of 20 to 120
// bytes. TWordCollection spreads the result again, so the bits need not
// be mixed to the end here. The value is the same for the same bytes on one
// machine; it is never stored.
struct TBytesHash {
    size_t operator()(std::string_view s) const noexcept {
        return static_cast<size_t>(Of(s.data(), s.size()));
    }
    static uint64_t Of(const char* p, size_t n) {
        constexpr uint64_t k = 0x9ddfea08eb382d69ull;
        uint64_t a = static_cast<uint64_t>(n) * k, b = 0x9e3779b97f4a7c15ull;
        while (n > 16) {
            a = Rotate((a ^ Load8(p)) * k);
            b = Rotate((b ^ Load8(p + 8)) * k);
            p += 16;
            n -= 16;
        }
        // The last 1 to 16 bytes, in loads that may overlap.
        uint64_t x = 0, y = 0;
        if (n >= 8) {
            x = Load8(p);
            y = Load8(p + n - 8);
        } else if (n >= 4) {
            x = Load4(p);
            y = Load4(p + n - 4);
        } else if (n > 0) {
            x = static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
        }
        a = Rotate((a ^ x) * k);
        b = Rotate((b ^ y) * k);
        uint64_t h = (a ^ (b << 32 | b >> 32)) * k;
        return h ^ (h >> 29);
    }

private:
    static uint64_t Load8(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static uint64_t Load4(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static uint64_t Rotate(uint64_t v) { return v << 31 | v >> 33; }
};

// Items by id, counted from 1, in pages of kPage ids. Ids are never given
// twice, so a page whose items are all erased stays empty for good and is
// let go: a collection whose items come and go holds the pages of the items
// still there and one pointer per kPage ids ever given.
template <typename T>
class TIdPages {
public:
    static constexpr unsigned kPageBits = 10;
    static constexpr unsigned kPage = 1u << kPageBits;

    // The id's item, default-made with its page when that is missing.
    T& Make(unsigned id) {
        const size_t p = (id - 1) >> kPageBits;
        if (p >= pages.size()) pages.resize(p + 1);
        if (!pages[p]) pages[p].reset(new (TakeKeptBlock(sizeof(TPage))) TPage);
        return pages[p]->items[(id - 1) & (kPage - 1)];
    }
    // The id's item: null for 0, an id beyond every page made, or one erased.
    T* Find(unsigned id) const {
        if (id == 0) return nullptr;
        const size_t p = (id - 1) >> kPageBits;
        if (p >= pages.size() || !pages[p]) return nullptr;
        const unsigned at = (id - 1) & (kPage - 1);
        return pages[p]->gone[at] ? nullptr : &pages[p]->items[at];
    }
    // Brings the id's item towards the processor, when its page is made.
    void Prefetch(unsigned id) const {
        const size_t p = (id - 1) >> kPageBits;
        if (id != 0 && p < pages.size() && pages[p]) __builtin_prefetch(&pages[p]->items[(id - 1) & (kPage - 1)]);
    }
    // An item known to be there.
    T& At(unsigned id) const { return pages[(id - 1) >> kPageBits]->items[(id - 1) & (kPage - 1)]; }
    // Destroys the item (it is reset to T()); its page goes with its last item.
    void Erase(unsigned id) {
        if (!Find(id)) return;
        auto& page = pages[(id - 1) >> kPageBits];
        const unsigned at = (id - 1) & (kPage - 1);
        page->items[at] = T();
        page->gone[at] = true;
        if (++page->goneCount == kPage) {
            // Freed, not kept: a store that lives on has no load to come
            // that could take it again.
            TPage* gone = page.release();
            gone->~TPage();
            ::operator delete(gone);
        }
    }
    // Calls f(id, item) for every slot of the pages made that was not erased,
    // in id order: the ones never made too, as T().
    template <typename F>
    void ForEach(F f) const {
        for (size_t p = 0; p < pages.size(); ++p)
            if (pages[p])
                for (unsigned at = 0; at < kPage; ++at)
                    if (!pages[p]->gone[at]) f(static_cast<unsigned>(p * kPage + at + 1), pages[p]->items[at]);
    }

private:
    struct TPage {
        mutable T items[kPage]{};
        std::bitset<kPage> gone;
        unsigned goneCount = 0;
    };
    // Pages are made in kept blocks (engine/keptblocks.h), and kept when the
    // whole store goes: the next load would take them fresh again otherwise.
    struct TPageRelease {
        void operator()(TPage* page) const {
            page->~TPage();
            KeepBlock(page, sizeof(TPage));
        }
    };
    std::vector<std::unique_ptr<TPage, TPageRelease>> pages;
};

// Equivalence under Less, the default test of two items with equal hashes.
template <typename T, typename Less>
struct TEquivalentUnder {
    bool operator()(const T& a, const T& b) const {
        Less less;
        return !less(a, b) && !less(b, a);
    }
};

// Equal, when given, must agree with that equivalence; it saves the second
// comparison where items can be compared for equality in one. An item can be
// erased; its id is never given again.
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
        if (id == 0 || id > given) return nullptr;
        return items.Find(id);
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
        if ((live + 1) * 4 > slots.size() * 3) Grow();
        TSlot& slot = slots[Probe(item, hash)];
        if (slot.id != 0) {
            if (id) *id = slot.id;
            return false;
        }
        items.Make(given + 1) = keep(item);
        ++given;
        ++live;
        slot.hash = hash;
        slot.id = given;
        if (id) *id = slot.id;
        return true;
    }

    // Removes the item; false when there is none with that id. Its id stays
    // spent: Get and Find never give it again, and a new equivalent item gets
    // a new id.
    bool Erase(unsigned id) {
        const T* item = Get(id);
        if (!item) return false;
        const size_t mask = slots.size() - 1;
        size_t i = HashOf(*item) & mask;
        while (slots[i].id != id) i = (i + 1) & mask;
        // Backward shift: the slots after the hole that probing would no
        // longer reach move up, so that no probe chain is cut.
        for (size_t j = (i + 1) & mask; slots[j].id != 0; j = (j + 1) & mask) {
            const size_t home = slots[j].hash & mask;
            const bool reached = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!reached) {
                slots[i] = slots[j];
                i = j;
            }
        }
        slots[i] = TSlot();
        items.Erase(id);
        --live;
        return true;
    }

    // Ids given so far (the highest id), and items still stored.
    unsigned Count() const { return given; }
    unsigned Live() const { return live; }

    // Makes room for `items` stored items in all, so that storing that many
    // grows the table once instead of doubling it again and again.
    void Reserve(size_t items) {
        size_t size = slots.empty() ? 16 : slots.size();
        while (items * 4 > size * 3) size *= 2;
        if (size > slots.size()) Resize(size);
    }

    // Brings the table's slot for a hash towards the processor ahead of an
    // InsertHashed with it: a large table misses the caches on nearly every
    // probe, and a few probes asked for ahead overlap their waits.
    void Prefetch(uint32_t hash) const {
        if (!slots.empty()) __builtin_prefetch(&slots[hash & (slots.size() - 1)]);
    }
    // The next step ahead, once the slot is near: the stored item with the
    // same hash, if there is one, which the Insert compares (null when there
    // is none).
    const T* PeekSameHash(uint32_t hash) const {
        if (slots.empty()) return nullptr;
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot& slot = slots[i];
            if (slot.id == 0) return nullptr;
            if (slot.hash == hash) return &items.At(slot.id);
        }
    }

protected:
    TIdPages<T> items;
    unsigned given = 0;
    unsigned live = 0;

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
            if (slot.hash == hash && Equal()(items.At(slot.id), item)) return i;
        }
    }

    void Grow() { Resize(slots.empty() ? 16 : slots.size() * 2); }

    void Resize(size_t size) {
        std::vector<TSlot> old;
        old.swap(slots);
        slots.resize(size);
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
        this->items.ForEach([](unsigned, T* p) { delete p; });
    }

    T* Get(unsigned id) const {
        T* const* slot = TWordCollection<T*, Less, Hash>::Get(id);
        return slot ? *slot : nullptr;
    }
};
