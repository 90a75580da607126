/*
 * Implements find conditions and the dictionary that gives each distinct condition an entry.
 * AddMatch files a condition in a collection that stores one copy of each equivalent condition,
 * and binds the condition's id to an entry named "system.match" plus that id.
 * CollectMatchingEntries then runs every stored condition against the engine and returns the
 * entries of those that hold. Less and Hash must agree, because the collection finds equivalent
 * conditions by hash and settles them by Less.
 */
#include "engine/vanethmatch.h"

#include "engine/numbertext.h"
#include "engine/vanethcode.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"

bool TVanethMatchFind::Match(TNS_Engine_base* engine) const {
    std::string text = engine->RunFirstWord(entryName);
    for (const auto& term : terms)
        if (text.find(term) == std::string::npos) return false;
    return true;
}

std::ostream& TVanethMatchFind::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "Find:" << entryName << " , ";
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i) out << '&';
        out << terms[i];
    }
    return out << "\n";
}

bool TVanethMatchFind::Less(const TVanethMatch_base& other) const {
    // The cast holds because TVanethMatch_baseP_Less compares kinds first, so other is a find
    // condition whenever this is reached.
    const auto& o = static_cast<const TVanethMatchFind&>(other);
    if (entryName != o.entryName) return entryName < o.entryName;
    if (terms.size() != o.terms.size()) return terms.size() < o.terms.size();
    return terms < o.terms;
}

size_t TVanethMatchFind::Hash() const {
    std::hash<std::string> hash;
    size_t h = HashCombine(hash(entryName), terms.size());
    for (const auto& term : terms) h = HashCombine(h, hash(term));
    return h;
}

unsigned TNS_VanethMatchDictionary::AddMatch(std::unique_ptr<TVanethMatch_base> condition) {
    if (!condition) return 0;
    unsigned id = 0;
    // For an equivalent condition already stored, Insert returns false and gives the old id; the
    // new condition then dies with the unique_ptr.
    if (conditions.Insert(condition.get(), &id)) condition.release();
    unsigned entry = dictionary->CreateEntry("system.match" + IntToString(static_cast<int32_t>(id)));
    matchEntries[id] = entry;
    return entry;
}

unsigned TNS_VanethMatchDictionary::CollectMatchingEntries(std::vector<unsigned>& out) const {
    out.clear();
    // Ids run from 1 in insertion order, so entries come out in the order their conditions were
    // first added.
    for (unsigned id = 1; id <= conditions.Count(); ++id)
        if (conditions.Get(id)->Match(engine)) out.push_back(matchEntries.at(id));
    return static_cast<unsigned>(out.size());
}
