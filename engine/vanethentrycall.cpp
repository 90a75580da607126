/*
 * Evaluates the three substitution nodes against the script engine's dictionary. An entry call
 * finds its entry by name and runs one word drawn at random from the entry's list. An and-call
 * draws from the words common to every named entry that exists. A temp call returns an earlier
 * result from the top context's history and runs nothing. The first two share RunPicked and return
 * "" when the depth guard refuses or nothing is found.
 */
#include "engine/vanethentrycall.h"
#include "engine/wordcollection.h"

#include "script/vxsengine.h"
#include "engine/numbertext.h"
#include "engine/vanethdictionary.h"

namespace {

// Used by GetSource and Dump: {"a","b"} gives "a&b", one name gives itself, and no names give "".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += '&';
        out += names[i];
    }
    return out;
}

// Runs a picked word above an empty slot, so that the word's own entry calls
// stay out of the caller's history, then records the result. The word is
// held while it runs: it may empty the entries that hold it.
std::string RunPicked(TVxsEngine* engine, unsigned word) {
    TNS_VanethDictionary& dictionary = *engine->dictionary;
    std::string result;
    {
        TWordHold hold(dictionary, word);
        const TVanethCode_base* tree = dictionary.GetWord(word);
        // An id with no stored tree returns here, so nothing is recorded for it.
        if (!tree) return std::string();
        TContextSlotGuard slot(*engine, false);
        result = tree->Run(engine);
    }
    engine->Record(result);
    return result;
}

}  // namespace

std::string TVanethCodeEntryCall::Run(TVxsEngine* engine) const {
    TRunDepthGuard depth(*engine);
    // When the guard refuses, the call returns "" with no lookup and no draw.
    if (!depth.Entered()) return std::string();
    const TNS_VanethDictionary& dictionary = *engine->dictionary;
    unsigned id = dictionary.FindEntry(name);
    if (id == 0) return std::string();
    const std::vector<unsigned>* list = dictionary.EntryWordList(id);
    if (!list || list->empty()) return std::string();
    // The draw is by list position, so a word listed twice in the entry has two chances.
    return RunPicked(engine, (*list)[engine->RandomIndex(static_cast<uint32_t>(list->size()))]);
}

void TVanethCodeEntryCall::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "EntryCall:" << name << "\n";
}

bool TVanethCodeEntryCall::Less(const TVanethCode_base& other) const {
    return name < static_cast<const TVanethCodeEntryCall&>(other).name;
}


std::string TVanethCodeAndEntryCall::Run(TVxsEngine* engine) const {
    TRunDepthGuard depth(*engine);
    if (!depth.Entered()) return std::string();
    const TNS_VanethDictionary& dictionary = *engine->dictionary;
    std::vector<unsigned> ids;
    for (const auto& n : names) {
        unsigned id = dictionary.FindEntry(n);
        // Unknown names are dropped rather than failing the call; "" follows only when none is
        // found or the found entries share no word.
        if (id) ids.push_back(id);
    }
    if (ids.empty()) return std::string();
    std::set<unsigned> common;
    dictionary.CollectCommonWords(ids, common);
    if (common.empty()) return std::string();
    auto it = common.begin();
    // The set holds each common word once, in ascending id order, so each has one chance; the walk
    // steps through it to the drawn position.
    std::advance(it, engine->RandomIndex(static_cast<uint32_t>(common.size())));
    return RunPicked(engine, *it);
}

std::string TVanethCodeAndEntryCall::GetSource() const { return "${" + JoinNames(names) + "}"; }

void TVanethCodeAndEntryCall::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "EntryName:" << JoinNames(names) << "\n";
}

bool TVanethCodeAndEntryCall::Less(const TVanethCode_base& other) const {
    const auto& o = static_cast<const TVanethCodeAndEntryCall&>(other).names;
    // Fewer names sort first, then equal counts compare name by name: {"z"} comes before
    // {"a","b"}.
    if (names.size() != o.size()) return names.size() < o.size();
    return names < o;
}


std::string TVanethCodeTempEntryCall::Run(TVxsEngine* engine) const {
    TVxsEngine::TContext* top = engine->Top();
    // A missing top context, an index past the history or exhausted output all give ""; ${0} reads
    // the first result recorded there.
    if (!top || index >= top->history.size() || engine->OutputExhausted()) return std::string();
    return top->history[index];
}

std::string TVanethCodeTempEntryCall::GetSource() const {
    return "${" + std::to_string(index) + "}";
}

void TVanethCodeTempEntryCall::Dump(std::ostream& out, unsigned level) const {
    DumpIndent(out, level);
    out << "TempEntryCall:" << std::to_string(index) << "\n";
}

bool TVanethCodeTempEntryCall::Less(const TVanethCode_base& other) const {
    return index < static_cast<const TVanethCodeTempEntryCall&>(other).index;
}

