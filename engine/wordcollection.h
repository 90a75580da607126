// Id-giving collections: each distinct item gets an id counted from 1 in order
// of insertion; an item equivalent to a stored one is never stored twice.
#pragma once

#include <map>
#include <vector>

template <typename T, typename Less>
class TWordCollection {
public:
    // Id of the stored item equivalent to item; 0 when none.
    unsigned Find(const T& item) const {
        auto it = ids.find(item);
        return it == ids.end() ? 0u : it->second;
    }

    // The stored item, or null for 0 or an id above the count. The address is
    // only good until the next Insert.
    const T* Get(unsigned id) const {
        if (id == 0 || id > items.size()) return nullptr;
        return &items[id - 1];
    }

    // True when the item was new; *id receives the new or existing id.
    bool Insert(const T& item, unsigned* id = nullptr) {
        auto it = ids.find(item);
        if (it != ids.end()) {
            if (id) *id = it->second;
            return false;
        }
        items.push_back(item);
        unsigned newId = static_cast<unsigned>(items.size());
        ids.emplace(item, newId);
        if (id) *id = newId;
        return true;
    }

    unsigned Count() const { return static_cast<unsigned>(items.size()); }

protected:
    std::vector<T> items;
    std::map<T, unsigned, Less> ids;
};

// The same for items held by pointer; the collection owns the stored objects
// (T needs a virtual destructor).
template <typename T, typename Less>
class TWordPointerCollection : public TWordCollection<T*, Less> {
public:
    TWordPointerCollection() = default;
    TWordPointerCollection(const TWordPointerCollection&) = delete;
    TWordPointerCollection& operator=(const TWordPointerCollection&) = delete;
    ~TWordPointerCollection() {
        for (T* p : this->items) delete p;
    }

    T* Get(unsigned id) const {
        T* const* slot = TWordCollection<T*, Less>::Get(id);
        return slot ? *slot : nullptr;
    }
};
