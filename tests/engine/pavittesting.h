// Small helpers of the pavit tests: the words of an entry as their source forms.
#pragma once

#include <string>
#include <vector>

#include "engine/vanethcode.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "script/vxsengine.h"

// The source forms of an entry's words joined by " , "; "-" when there is no
// such entry.
inline std::string EntrySources(TVanethEngine& engine, const std::string& name) {
    TNS_VanethDictionary& store = engine.Dictionary();
    unsigned id = store.FindEntry(name);
    if (id == 0) return "-";
    std::vector<unsigned> ids;
    store.GetEntryWords(id, ids);
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += " , ";
        out += store.GetWord(ids[i])->GetSource();
    }
    return out;
}

// The result of each word of an entry, each run once in a fresh context.
inline std::vector<std::string> EntryResults(TVanethEngine& engine, const std::string& name) {
    TNS_VanethDictionary& store = engine.Dictionary();
    std::vector<unsigned> ids;
    store.GetEntryWords(store.FindEntry(name), ids);
    std::vector<std::string> out;
    for (unsigned id : ids) {
        TContextSlotGuard context(engine.Vxs(), true);
        out.push_back(store.GetWord(id)->Run(&engine.Vxs()));
    }
    return out;
}
