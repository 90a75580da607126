// The store of one engine: entries (named lists of word ids) and words (code
// trees stored once and shared by every entry that holds them).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/vanethcode.h"
#include "engine/wordcollection.h"

class TNS_VanethDictionary {
public:
    TNS_VanethDictionary() = default;
    TNS_VanethDictionary(const TNS_VanethDictionary&) = delete;
    TNS_VanethDictionary& operator=(const TNS_VanethDictionary&) = delete;

    // The whole text as one word (blanks at both ends kept); null when it holds nothing.
    static TVanethCodePtr Compile(const std::string& text);

    unsigned CreateEntry(const std::string& name);
    // Takes the tree over; returns its word id, 0 for a null tree.
    unsigned InsertWord(unsigned entry, TVanethCodePtr tree);
    unsigned InsertWordText(unsigned entry, const std::string& text);
    unsigned AddWordId(unsigned entry, unsigned word);
    int ClearEntry(unsigned entry);
    unsigned SetWordText(unsigned entry, const std::string& text);
    unsigned GetFirstWordId(unsigned entry) const;
    unsigned GetEntryWords(unsigned entry, std::vector<unsigned>& out) const;
    // The entry's word list without a copy; null when it has none.
    const std::vector<unsigned>* EntryWordList(unsigned entry) const;
    unsigned CollectReachableWords(unsigned entry, std::set<unsigned>& out) const;
    unsigned CollectCommonWords(const std::vector<unsigned>& entries, std::set<unsigned>& out) const;

    unsigned FindEntry(const std::string& name) const { return entryNames.Find(name); }
    const std::string* EntryName(unsigned entry) const { return entryNames.Get(entry); }
    TVanethCode_base* GetWord(unsigned word) const { return words.Get(word); }

    // Entries that ever held a word (emptied ones included), and words that
    // were ever held: every stored word is, from the moment it is stored.
    unsigned EntryCount() const { return listCount; }
    unsigned WordCount() const { return static_cast<unsigned>(wordEntries.size()); }
    // The entries holding the word, one element per occurrence, ascending;
    // null for a word never stored.
    const std::vector<unsigned>* WordHolders(unsigned word) const;

    TWordPointerCollection<TVanethCode_base, TVanethCode_baseP_Less, TVanethCode_baseP_Hash> words;
    TWordCollection<std::string, std::less<std::string>> entryNames;
    std::map<unsigned, unsigned> callTargets;

private:
    // Both indexes are vectors by id (entryWords by entry id, wordEntries by
    // word id minus 1): ids are dense and given in order, so a slot costs a
    // vector and no tree node.
    // An entry's slot is a word list once hasList says so (an emptied entry
    // keeps its list); a word's slot lists its holders in ascending order,
    // a multiset in a vector.
    std::vector<std::vector<unsigned>> entryWords;
    std::vector<bool> hasList;
    unsigned listCount = 0;
    std::vector<std::vector<unsigned>> wordEntries;

    void Link(unsigned entry, unsigned word);
};
