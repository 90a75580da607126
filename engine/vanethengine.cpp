#include "engine/vanethengine.h"

#include "foundation/leadbyte.h"
#include "script/vxsengine.h"
#include "engine/numbertext.h"
#include "engine/vanethcompiler.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethlexer.h"
#include "engine/vanethmatch.h"
#include "engine/vanethpackedcode.h"

namespace {

// A file name's parts as the file system reads them: split at "\\" and "/" (a
// double-byte character's trail byte is none), empty and "." parts dropped, ASCII
// letters folded to upper case. A rooted name keeps an empty first part.
std::vector<std::string> FileNameParts(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    const auto close = [&] {
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
    };
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) parts.emplace_back();
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < name.size()) {
            part += c;
            part += name[++i];
        } else if (c == '\\' || c == '/') {
            close();
        } else {
            part += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    close();
    return parts;
}

}  // namespace

bool TNS_Engine_base::IsIniFile(const std::string& path) const {
    const std::vector<std::string> parts = FileNameParts(path);
    for (const auto& ini : iniFiles)
        if (FileNameParts(ini) == parts) return true;
    return false;
}

TVanethEngine::TVanethEngine()
    : dictionary(new TNS_VanethDictionary),
      vxs(new TVxsEngine(dictionary.get(), this)),
      matches(new TNS_VanethMatchDictionary(dictionary.get(), this)) {}

// Members go in reverse order: matches, the script engine, then the store
// with every stored tree.
TVanethEngine::~TVanethEngine() = default;

unsigned TVanethEngine::WordCount() { return static_cast<unsigned>(dictionary->WordCount()); }

unsigned TVanethEngine::EntryCount() { return static_cast<unsigned>(dictionary->EntryCount()); }

unsigned TVanethEngine::MatchCount() { return matches->Count(); }

std::string TVanethEngine::EncodeEntryName(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsVanethLeadByte(c)) {
            if (i + 1 >= text.size()) break;
            out += c;
            out += text[++i];
        } else if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            out += c;
        } else {
            out += '.';
        }
    }
    return out;
}

int TVanethEngine::ClearEntry(const std::string& name) {
    unsigned id = dictionary->FindEntry(name);
    if (id == 0) return 0;
    if (IsProtected(id)) return 1;
    return dictionary->ClearEntry(id);
}

unsigned TVanethEngine::AddWord(const std::string& name, const std::string& word) {
    unsigned id = dictionary->CreateEntry(name);
    if (IsProtected(id)) return 1;
    return dictionary->InsertWordText(id, word);
}

unsigned TVanethEngine::SetWord(const std::string& name, const std::string& word) {
    unsigned id = dictionary->CreateEntry(name);
    if (IsProtected(id)) return 1;
    return dictionary->SetWordText(id, word);
}

bool TVanethEngine::ProtectEntry(const std::string& name) {
    return protectedEntries.insert(dictionary->CreateEntry(name)).second;
}

std::string TVanethEngine::RunStoredWord(unsigned word) {
    // A word may empty its own entry as it runs ("$(set x ...)" in x): the
    // hold keeps its tree until the run is over.
    TWordHold hold(*dictionary, word);
    const TVanethCode_base* tree = dictionary->GetWord(word);
    return tree ? tree->Run(vxs.get()) : std::string();
}

std::string TVanethEngine::RunFirstWord(const std::string& name) {
    return RunFirstWordId(dictionary->FindEntry(name));
}

std::string TVanethEngine::RunFirstWordId(unsigned entry) {
    return RunStoredWord(dictionary->GetFirstWordId(entry));
}

std::string TVanethEngine::RunEntryId(unsigned entry) {
    // Pick the position first and read one id: the same draw as copying the
    // list, without the copy.
    const std::vector<unsigned>* list = dictionary->EntryWordList(entry);
    if (!list || list->empty()) return std::string();
    return RunStoredWord((*list)[vxs->RandomIndex(static_cast<uint32_t>(list->size()))]);
}

std::string TVanethEngine::RunEntry(const std::string& name) {
    return RunEntryId(dictionary->FindEntry(name));
}

std::string TVanethEngine::RunMatchingEntry() {
    std::vector<unsigned> ids;
    if (matches->CollectMatchingEntries(ids) == 0) return std::string();
    return RunEntryId(ids[vxs->RandomIndex(static_cast<uint32_t>(ids.size()))]);
}

std::vector<unsigned> TVanethEngine::EntryWords(const std::string& name) {
    std::vector<unsigned> ids;
    dictionary->GetEntryWords(dictionary->FindEntry(name), ids);
    return ids;
}

size_t TVanethEngine::EntryWordCount(const std::string& name) {
    const std::vector<unsigned>* list = dictionary->EntryWordList(dictionary->FindEntry(name));
    return list ? list->size() : 0;
}

std::string TVanethEngine::WordSource(unsigned word) {
    const TVanethCode_base* tree = dictionary->GetWord(word);
    return tree ? tree->GetSource() : std::string();
}

std::string TVanethEngine::RunWord(unsigned word) { return RunStoredWord(word); }

void TVanethEngine::HoldWord(unsigned word) { dictionary->Hold(word); }

void TVanethEngine::ReleaseWord(unsigned word) { dictionary->Release(word); }

std::string TVanethEngine::RunScript(const std::string& text) {
    // A script that runs a script compiles it only after its own compile is
    // done, so one buffer serves them all.
    TVanethCodePtr tree = TNS_VanethDictionary::Compile(text, scriptScratch);
    if (!tree) return std::string();
    TVanethCode_base* raw = tree.release();
    TVanethCodePtr top(raw->WrapInContext());
    return top->Run(vxs.get());
}

TVanethCodePtr TVanethEngine::CompileWord(TVanethLexer& lexer) {
    TVanethPackedCode code;
    CompilePackedWord(lexer, code);
    return UnpackCode(code.bytes);
}

bool TVanethEngine::CompilePackedWord(TVanethLexer& lexer, TVanethPackedCode& out) {
    lexer.position = lexer.SkipBlanks();
    return CompileWordCode(out, lexer, ',');
}

void TVanethEngine::SeedRandom(uint32_t seed) { vxs->SeedRandom(seed); }
