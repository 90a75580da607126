// Match entries: conditions whose generated entries ("system.match" + id)
// count as matching while the condition holds.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/wordcollection.h"

class TNS_Engine_base;
class TNS_VanethDictionary;

class TVanethMatch_base {
public:
    enum Kind { KindFind = 0 };

    TVanethMatch_base() = default;
    TVanethMatch_base(const TVanethMatch_base&) = delete;
    TVanethMatch_base& operator=(const TVanethMatch_base&) = delete;

    virtual bool Match(TNS_Engine_base* engine) const = 0;
    virtual std::ostream& Dump(std::ostream& out, unsigned level) const = 0;
    virtual bool Less(const TVanethMatch_base& other) const = 0;
    // Equal for conditions that neither order before the other.
    virtual size_t Hash() const = 0;
    virtual ~TVanethMatch_base() = default;

    virtual Kind GetKind() const = 0;
};

struct TVanethMatch_baseP_Less {
    bool operator()(const TVanethMatch_base* a, const TVanethMatch_base* b) const {
        if (a->GetKind() != b->GetKind()) return a->GetKind() < b->GetKind();
        return a->Less(*b);
    }
};

struct TVanethMatch_baseP_Hash {
    size_t operator()(const TVanethMatch_base* m) const {
        return HashCombine(static_cast<size_t>(m->GetKind()), m->Hash());
    }
};

// Holds when every term occurs, as bytes, in the first word of the entry, run now.
class TVanethMatchFind : public TVanethMatch_base {
public:
    TVanethMatchFind(std::string entry, std::vector<std::string> terms = {})
        : entryName(std::move(entry)), terms(std::move(terms)) {}
    bool Match(TNS_Engine_base* engine) const override;
    std::ostream& Dump(std::ostream& out, unsigned level) const override;
    bool Less(const TVanethMatch_base& other) const override;
    size_t Hash() const override;
    Kind GetKind() const override { return KindFind; }

    std::string entryName;
    std::vector<std::string> terms;
};

class TNS_VanethMatchDictionary {
public:
    TNS_VanethMatchDictionary(TNS_VanethDictionary* dictionary, TNS_Engine_base* engine)
        : dictionary(dictionary), engine(engine) {}
    TNS_VanethMatchDictionary(const TNS_VanethMatchDictionary&) = delete;
    TNS_VanethMatchDictionary& operator=(const TNS_VanethMatchDictionary&) = delete;

    // Takes the condition over; the entry id of its generated entry, 0 for null.
    unsigned AddMatch(std::unique_ptr<TVanethMatch_base> condition);
    unsigned CollectMatchingEntries(std::vector<unsigned>& out) const;
    unsigned Count() const { return conditions.Count(); }

    TWordPointerCollection<TVanethMatch_base, TVanethMatch_baseP_Less, TVanethMatch_baseP_Hash> conditions;
    std::map<unsigned, unsigned> matchEntries;
    TNS_VanethDictionary* dictionary;
    TNS_Engine_base* engine;
};
