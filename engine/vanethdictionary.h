// The store of one engine: entries (named lists of word ids) and words (code
// trees stored once and shared by every entry that holds them).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/packedwordcollection.h"
#include "engine/vanethcode.h"
#include "engine/wordcollection.h"

class TVanethPackedCode;

// The entries that hold one word: ascending, one element per occurrence (a
// multiset). Most words have one holder, so up to two are kept in place and
// only more go to the heap.
class TWordHolders {
public:
    TWordHolders() : local{0, 0} {}
    TWordHolders(TWordHolders&& other) noexcept;
    TWordHolders(const TWordHolders&) = delete;
    TWordHolders& operator=(const TWordHolders&) = delete;
    TWordHolders& operator=(TWordHolders&&) = delete;
    ~TWordHolders() {
        if (OnHeap()) delete[] heap;
    }

    const unsigned* begin() const { return OnHeap() ? heap : local; }
    const unsigned* end() const { return begin() + count; }
    size_t size() const { return count; }
    void Insert(unsigned entry);
    // Removes one occurrence of the entry, if it holds the word.
    void EraseOne(unsigned entry);

private:
    static constexpr uint32_t kLocal = 2;
    uint32_t count = 0;
    uint32_t capacity = kLocal;
    union {
        unsigned local[kLocal];
        unsigned* heap;
    };

    bool OnHeap() const { return capacity > kLocal; }
    unsigned* Data() { return OnHeap() ? heap : local; }
};

// The store. A word that no entry holds any more is freed (a counter that
// sets a new value every second would otherwise grow the store by millions
// of words in a month); its id is never given again, so an id kept anywhere
// names that word or none. A word that is running, or that a walk over a
// list still needs, is held (Hold, TWordHold) and freed only when the last
// hold ends.
class TNS_VanethDictionary {
public:
    TNS_VanethDictionary() = default;
    TNS_VanethDictionary(const TNS_VanethDictionary&) = delete;
    TNS_VanethDictionary& operator=(const TNS_VanethDictionary&) = delete;

    // The whole text as one word (blanks at both ends kept); null when it holds nothing.
    static TVanethCodePtr Compile(const std::string& text);
    // The same with a buffer for the packed code that the caller keeps from
    // text to text (its contents do not matter and are left undefined).
    static TVanethCodePtr Compile(const std::string& text, std::string& scratch);
    // The largest such buffer that is kept for the next text.
    static constexpr size_t kKeptScratch = 4096;

    unsigned CreateEntry(const std::string& name);
    // The same with the name's EntryNameHash, computed ahead.
    unsigned CreateEntry(const std::string& name, uint32_t hash);
    static uint32_t EntryNameHash(const std::string& name) { return TEntryNames::HashOf(name); }
    // Takes the tree over; returns its word id, 0 for a null tree.
    unsigned InsertWord(unsigned entry, TVanethCodePtr tree);
    // The two halves of storing a word in packed form, wrapped in its
    // context, with its WordHash: StoreWord gives the code its word id (0 for
    // empty code) and touches nothing but the words; LinkWord adds a stored
    // word, with its code, to an entry and never reads the words. One load
    // may run the two on two threads at once, as long as each runs in order.
    unsigned StoreWord(std::string_view wrapped, uint32_t hash);
    void LinkWord(unsigned entry, unsigned word, std::string_view wrapped);
    // Keeps a stored word while it runs, though its entries let it go
    // meanwhile; every Hold is matched by one Release. Ids of no stored word
    // are ignored by both.
    void Hold(unsigned word);
    void Release(unsigned word);
    static uint32_t WordHash(std::string_view wrapped) { return TPackedWordCollection::HashOf(wrapped); }
    // Ahead of a large load: room for this many more words and entries.
    void Reserve(size_t moreWords, size_t moreEntries);
    // Bring the look-ups of the hashes (WordHash, EntryNameHash) towards the
    // processor ahead of a StoreWord or CreateEntry with them.
    void PrefetchWord(uint32_t hash) const { words.Prefetch(hash); }
    // The later steps ahead of a StoreWord of a word met before: the stored
    // word, then its bytes, which the store compares with it.
    void PrefetchStoredWord(uint32_t hash) const { words.PrefetchStored(hash); }
    void PrefetchStoredWordBytes(uint32_t hash) const { words.PrefetchStoredBytes(hash); }
    // Ahead of a LinkWord of the word: its count of uses.
    void PrefetchWordUse(unsigned word) const { uses.Prefetch(word); }
    void PrefetchEntry(uint32_t hash) const { entryNames.Prefetch(hash); }
    unsigned InsertWordText(unsigned entry, const std::string& text);
    unsigned AddWordId(unsigned entry, unsigned word);
    int ClearEntry(unsigned entry);
    unsigned SetWordText(unsigned entry, const std::string& text);
    unsigned GetFirstWordId(unsigned entry) const;
    unsigned GetEntryWords(unsigned entry, std::vector<unsigned>& out) const;
    // The entry's word list without a copy; null when it has none.
    const std::vector<unsigned>* EntryWordList(unsigned entry) const {
        if (entry >= hasList.size() || !hasList[entry]) return nullptr;
        return &entryWords[entry];
    }
    unsigned CollectReachableWords(unsigned entry, std::set<unsigned>& out) const;
    unsigned CollectCommonWords(const std::vector<unsigned>& entries, std::set<unsigned>& out) const;

    unsigned FindEntry(const std::string& name) const { return entryNames.Find(name); }
    const std::string* EntryName(unsigned entry) const { return entryNames.Get(entry); }
    TVanethCode_base* GetWord(unsigned word) const { return words.Get(word); }

    // Entries that ever held a word (emptied ones included), and words that
    // were ever held (freed ones included): every stored word is, from the
    // moment it is stored. LiveWordCount counts the words stored now.
    unsigned EntryCount() const { return listCount; }
    unsigned WordCount() const { return words.Count(); }
    unsigned LiveWordCount() const { return words.Live(); }
    // The entries holding the word, one element per occurrence, ascending;
    // null for a word not stored (never, or no longer).
    const TWordHolders* WordHolders(unsigned word) const;

    TPackedWordCollection words;
    using TEntryNames =
        TWordCollection<std::string, std::less<std::string>, TBytesHash, std::equal_to<std::string>>;
    TEntryNames entryNames;
    std::map<unsigned, unsigned> callTargets;

private:
    // entryWords is indexed by entry id: entry ids are dense and given in
    // order, and entries never go, so a slot costs no tree node. A deque
    // grows without moving what it holds, so a list handed out stays where
    // it is and growing never holds two copies at once.
    // An entry's slot is a word list once hasList says so (an emptied entry
    // keeps its list).
    std::deque<std::vector<unsigned>> entryWords;
    std::vector<bool> hasList;
    unsigned listCount = 0;
    // wordEntries is built from entryWords the first time it is read and
    // kept up to date from then on: loading a dictionary does not pay for it.
    mutable std::unordered_map<unsigned, TWordHolders> wordEntries;
    mutable bool holdersBuilt = false;
    // What keeps each stored word: the occurrences in entry lists and the
    // holds. A word goes when both are 0.
    struct TWordUse {
        uint32_t occurrences = 0;
        uint32_t holds = 0;
    };
    TIdPages<TWordUse> uses;

    void AddHolder(unsigned word, unsigned entry) const;
    // Stores packed code, wrapped in its context here, in the entry; 0 for empty code.
    unsigned InsertPackedWord(unsigned entry, TVanethPackedCode& code);
    // A word stored on its own (not from a dictionary file); 0 for empty code.
    unsigned StoreSingleWord(TVanethPackedCode& code);
    // One occurrence of the word left an entry list.
    void DropOccurrence(unsigned word);
    void FreeWord(unsigned word);
};

// Holds a word for the life of the object (TNS_VanethDictionary::Hold).
class TWordHold {
public:
    TWordHold(TNS_VanethDictionary& store, unsigned word) : store(store), word(word) { store.Hold(word); }
    ~TWordHold() { store.Release(word); }
    TWordHold(const TWordHold&) = delete;
    TWordHold& operator=(const TWordHold&) = delete;

private:
    TNS_VanethDictionary& store;
    unsigned word;
};
