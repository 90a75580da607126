/*
 * Compiles texts into packed words and stores each distinct word once in `words`, while entries
 * keep per-entry lists of word ids. LinkWord ties a stored word to an entry and counts the
 * occurrence in `uses`. Hold and Release add a second count, and when both counts reach zero
 * FreeWord removes the word from every map. The per-word holder lists in `wordEntries` are built
 * on the first WordHolders call and kept in step by LinkWord and ClearEntry from then on. Words
 * that are bare entry calls are recorded in `callTargets`, which CollectReachableWords follows to
 * reach the called entries.
 */
#include "engine/vanethdictionary.h"

#include <algorithm>
#include <iterator>

#include "engine/vanethcompiler.h"
#include "engine/vanethentrycall.h"
#include "engine/vanethlexer.h"
#include "engine/vanethpackedcode.h"

namespace {

// The packed code of the whole text as one word (blanks at both ends kept).
void CompileText(const std::string& text, TVanethPackedCode& out) {
    TVanethLexer lexer(text);
    // The returned flag is dropped; callers such as StoreSingleWord test the code's size instead.
    CompileWordCode(out, lexer, 0);
}

}  // namespace


// The heap array is taken over and the source is reset to local capacity with count 0, so its
// destructor does not delete the array a second time.
TWordHolders::TWordHolders(TWordHolders&& other) noexcept : count(other.count), capacity(other.capacity) {
    if (other.OnHeap()) {
        heap = other.heap;
        other.capacity = kLocal;
        other.count = 0;
    } else {
        std::copy(other.local, other.local + kLocal, local);
    }
}

// Keeps the array ascending with duplicates; capacity doubles from 2 to 4 to 8. Example: [3,7]
// plus 5 grows to 4 slots, upper_bound points at 7, 7 shifts up, giving [3,5,7].
void TWordHolders::Insert(unsigned entry) {
    if (count == capacity) {
        const uint32_t bigger = capacity * 2;
        unsigned* grown = new unsigned[bigger];
        std::copy(Data(), Data() + count, grown);
        // The local slots are part of the object and must not be deleted.
        if (OnHeap()) delete[] heap;
        heap = grown;
        capacity = bigger;
    }
    unsigned* data = Data();
    // Entries mostly come in ascending order, so this is nearly always an append.
    if (count == 0 || data[count - 1] <= entry) {
        data[count++] = entry;
        return;
    }
    unsigned* at = std::upper_bound(data, data + count, entry);
    std::copy_backward(at, data + count, data + count + 1);
    *at = entry;
    ++count;
}

// lower_bound finds the first equal element, so exactly one duplicate goes; an absent entry
// changes nothing. The array never moves back to the local slots.
void TWordHolders::EraseOne(unsigned entry) {
    unsigned* data = Data();
    unsigned* at = std::lower_bound(data, data + count, entry);
    if (at == data + count || *at != entry) return;
    std::copy(at + 1, data + count, at);
    --count;
}

// Uses a new buffer on every call, so each call allocates one.
TVanethCodePtr TNS_VanethDictionary::Compile(const std::string& text) {
    std::string scratch;
    return Compile(text, scratch);
}

TVanethCodePtr TNS_VanethDictionary::Compile(const std::string& text, std::string& scratch) {
    // The tree is read straight from the buffer the compiler wrote the word
    // in; the buffer is the caller's, so that a text compiled often (a
    // script run again and again) neither allocates nor zero-fills it anew.
    TVanethLexer lexer(text);
    size_t end = 0;
    CompileWordAt(scratch, end, lexer, 0);
    TVanethCodePtr tree = UnpackCode(scratch.data(), end);
    // A buffer that one long text made large is not kept for the next.
    if (scratch.size() > kKeptScratch) std::string().swap(scratch);
    return tree;
}

void TNS_VanethDictionary::Reserve(size_t moreWords, size_t moreEntries) {
    // Reserve takes a total, so the current live counts are added.
    words.Reserve(words.Live() + moreWords);
    entryNames.Reserve(entryNames.Live() + moreEntries);
}

unsigned TNS_VanethDictionary::CreateEntry(const std::string& name) {
    return CreateEntry(name, EntryNameHash(name));
}

unsigned TNS_VanethDictionary::CreateEntry(const std::string& name, uint32_t hash) {
    unsigned id = 0;
    entryNames.InsertHashed(name, hash, &id);
    return id;
}

void TNS_VanethDictionary::LinkWord(unsigned entry, unsigned word, std::string_view packed) {
    // The first byte of packed code is its kind. A word that is a bare entry call gets its target
    // entry created from the name after the header, so reachability walks can follow it.
    if (static_cast<unsigned char>(packed[0]) == TVanethCode_base::KindEntryCall) {
        // The kind, the name's length, the name.
        unsigned target = CreateEntry(std::string(packed.substr(TVanethPackedCode::kHeaderSize)));
        callTargets[word] = target;
    }
    // Entry ids can arrive beyond the current size; both arrays grow together so they stay
    // indexable by the same id.
    if (entry >= entryWords.size()) {
        entryWords.resize(entry + 1);
        hasList.resize(entry + 1);
    }
    if (!hasList[entry]) {
        hasList[entry] = true;
        ++listCount;
        // Room for a few words at once: most entries hold a handful.
        entryWords[entry].reserve(4);
    }
    // The same word may appear in a list more than once; each push counts as one occurrence.
    entryWords[entry].push_back(word);
    ++uses.Make(word).occurrences;
    // Before the first WordHolders call there is nothing to update; the lazy build will pick this
    // link up.
    if (holdersBuilt) AddHolder(word, entry);
}

void TNS_VanethDictionary::AddHolder(unsigned word, unsigned entry) const {
    wordEntries[word].Insert(entry);
}

const TWordHolders* TNS_VanethDictionary::WordHolders(unsigned word) const {
    if (!words.Has(word)) return nullptr;
    // Entries are visited in ascending order, so every Insert here takes the append branch.
    if (!holdersBuilt) {
        // Entries in ascending order: each word's holders come out sorted.
        for (unsigned entry = 0; entry < entryWords.size(); ++entry)
            for (unsigned w : entryWords[entry]) AddHolder(w, entry);
        holdersBuilt = true;
    }
    return &wordEntries[word];
}

void TNS_VanethDictionary::Hold(unsigned word) {
    if (words.Has(word)) ++uses.Make(word).holds;
}

void TNS_VanethDictionary::Release(unsigned word) {
    TWordUse* use = uses.Find(word);
    // A Release with no matching Hold is ignored rather than wrapping the counter.
    if (!use || use->holds == 0) return;
    if (--use->holds == 0 && use->occurrences == 0) FreeWord(word);
}

void TNS_VanethDictionary::DropOccurrence(unsigned word) {
    TWordUse* use = uses.Find(word);
    if (!use || use->occurrences == 0) return;
    if (--use->occurrences == 0 && use->holds == 0) FreeWord(word);
}

void TNS_VanethDictionary::FreeWord(unsigned word) {
    callTargets.erase(word);
    if (holdersBuilt) wordEntries.erase(word);
    uses.Erase(word);
    words.Erase(word);
}

unsigned TNS_VanethDictionary::InsertWord(unsigned entry, TVanethCodePtr tree) {
    if (!tree) return 0;
    TVanethCode_base* raw = tree.release();
    // WrapInContext returns either raw itself or a new node that owns raw, so `wrapped` becomes
    // the only owner in both cases.
    TVanethCodePtr wrapped(raw->WrapInContext());
    TVanethPackedCode code;
    PackCode(*wrapped, code);
    unsigned id = 0;
    if (words.Insert(code.bytes, &id)) words.KeepTree(id, std::move(wrapped));
    // else: an equivalent word is stored; the new tree goes with `wrapped`.
    LinkWord(entry, id, code.bytes);
    return id;
}

unsigned TNS_VanethDictionary::StoreSingleWord(TVanethPackedCode& code) {
    if (code.Size() == 0) return 0;
    code.WrapInContext();
    unsigned id = 0;
    words.Insert(code.bytes, WordHash(code.bytes), &id, TPackedWordCollection::Alone);
    return id;
}

unsigned TNS_VanethDictionary::InsertPackedWord(unsigned entry, TVanethPackedCode& code) {
    const unsigned word = StoreSingleWord(code);
    if (word) LinkWord(entry, word, code.bytes);
    return word;
}

unsigned TNS_VanethDictionary::StoreWord(std::string_view wrapped, uint32_t hash) {
    if (wrapped.empty()) return 0;
    unsigned id = 0;
    words.Insert(wrapped, hash, &id);
    return id;
}

unsigned TNS_VanethDictionary::InsertWordText(unsigned entry, const std::string& text) {
    TVanethPackedCode code;
    CompileText(text, code);
    return InsertPackedWord(entry, code);
}

unsigned TNS_VanethDictionary::AddWordId(unsigned entry, unsigned word) {
    if (!words.Has(word)) return 0;
    LinkWord(entry, word, words.Packed(word));
    return word;
}

// Returns 1 for an entry that has a list, even an empty one. The slot and its hasList flag stay,
// so EntryCount does not drop.
int TNS_VanethDictionary::ClearEntry(unsigned entry) {
    if (entry >= hasList.size() || !hasList[entry]) return 0;
    std::vector<unsigned>& list = entryWords[entry];
    for (unsigned word : list) {  // one per listed occurrence
        if (holdersBuilt) wordEntries[word].EraseOne(entry);
        // This may free the word; the loop reads only the list, so that does no harm.
        DropOccurrence(word);
    }
    list.clear();
    return 1;
}

unsigned TNS_VanethDictionary::SetWordText(unsigned entry, const std::string& text) {
    TVanethPackedCode code;
    CompileText(text, code);
    // The new word is held while the old ones go, so that setting the value
    // an entry already holds keeps its word and id.
    const unsigned word = StoreSingleWord(code);
    // Without this hold, when the text compiles to the entry's current word, ClearEntry would drop
    // its last occurrence and free it, and LinkWord would then link a freed id.
    TWordHold hold(*this, word);
    ClearEntry(entry);
    if (word) LinkWord(entry, word, code.bytes);
    return word;
}

unsigned TNS_VanethDictionary::GetFirstWordId(unsigned entry) const {
    const std::vector<unsigned>* list = EntryWordList(entry);
    return list && !list->empty() ? list->front() : 0;
}

unsigned TNS_VanethDictionary::GetEntryWords(unsigned entry, std::vector<unsigned>& out) const {
    const std::vector<unsigned>* list = EntryWordList(entry);
    if (!list) return 0;
    out.insert(out.end(), list->begin(), list->end());
    return static_cast<unsigned>(list->size());
}

// Walks the entry-call graph depth-first. A word with a call target is replaced by its target
// entry, and `visited` ends cycles such as A calling B calling A. The count includes anything
// `out` already held; an entry with no list returns 0 and leaves `out` untouched.
unsigned TNS_VanethDictionary::CollectReachableWords(unsigned entry, std::set<unsigned>& out) const {
    if (!EntryWordList(entry)) return 0;
    std::set<unsigned> visited;
    std::vector<unsigned> stack{entry};
    while (!stack.empty()) {
        unsigned e = stack.back();
        stack.pop_back();
        if (!visited.insert(e).second) continue;
        const std::vector<unsigned>* list = EntryWordList(e);
        if (!list) continue;
        for (unsigned word : *list) {
            auto target = callTargets.find(word);
            if (target == callTargets.end())
                out.insert(word);
            else if (visited.count(target->second) == 0)
                stack.push_back(target->second);
        }
    }
    return static_cast<unsigned>(out.size());
}

unsigned TNS_VanethDictionary::CollectCommonWords(const std::vector<unsigned>& entries,
                                                  std::set<unsigned>& out) const {
    if (entries.empty()) return 0;
    // With a single entry the words are added to `out`; with several, `out` is replaced by the
    // intersection. Example: {1,2,5} and {2,5,8} give {2,5}.
    if (entries.size() == 1) return CollectReachableWords(entries[0], out);
    std::set<unsigned> result;
    CollectReachableWords(entries[0], result);
    for (size_t k = 1; k < entries.size(); ++k) {
        std::set<unsigned> next;
        CollectReachableWords(entries[k], next);
        std::set<unsigned> both;
        std::set_intersection(result.begin(), result.end(), next.begin(), next.end(),
                              std::inserter(both, both.end()));
        result.swap(both);
    }
    out.swap(result);
    return static_cast<unsigned>(out.size());
}
