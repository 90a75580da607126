// Reading and writing dictionary files.
#include <algorithm>
#include <fstream>
#include <memory>

#include "engine/dictionaryreader.h"
#include "engine/encipheredline.h"
#include "engine/savefile.h"
#include "foundation/safepath.h"
#include "engine/vanethani.h"
#include "engine/vanethdictionary.h"
#include "engine/vanethengine.h"
#include "engine/vanethlexer.h"
#include "engine/vanethmatch.h"
#include "engine/vanethpackedcode.h"
#include "engine/vanethsyntaxerror.h"

namespace {

const char kSaveHeader[] =
    "#\r\n# Vaneth\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\r\n#\r\n";

// A name written into a save file must read back as the same entry: one
// identifier, as the reader takes names, and on one line (the reader splits
// lines at LF only; a CR inside a line, even one that follows a lead byte,
// reads back as it was). Any other name (say "a:b", which would read back
// as the entry "a" with the word "b : ...") cannot be saved.
bool ReadsBackAsName(const std::string& name) {
    if (name.empty() || name.find('\n') != std::string::npos) return false;
    TVanethLexer lexer(name);
    return lexer.ScanIdentifier() == name.size();
}

// Files from this size on have their tables sized ahead.
constexpr size_t kReservedFileSize = 256 * 1024;
// Look-ups are asked for this many words or names ahead of their turn.
constexpr size_t kLookAhead = 8;
// A word's look-up, in three steps each a cache miss from the last: its
// table slot, the stored word the slot holds, that word's bytes, which a
// word met before (a third of a dictionary's) is compared with. Storing a
// word takes far less than a miss, so each step is asked for well ahead.
constexpr size_t kSlotAhead = 32;
constexpr size_t kStoredAhead = 16;
constexpr size_t kBytesAhead = 8;

}  // namespace

int TVanethEngine::LoadDictionary(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    in.seekg(0);
    // Words get their ids in the ordered step, a chunk or more ahead of the
    // entries below; both go in file order, so every id comes out as if each
    // line were read and stored in turn. A malformed line stops the load with
    // every line before it stored, and the words after it are not stored.
    TNS_VanethDictionary& store = *dictionary;
    // A large file's words and entries go into tables sized once for them
    // (dictionaries hold about one word in 60 bytes and one entry in 100; a
    // guess above the count costs eight bytes a word of table).
    if (size > static_cast<std::streamoff>(kReservedFileSize))
        store.Reserve(static_cast<size_t>(size / 48), static_cast<size_t>(size / 96));
    auto storeWords = [&store](TDictionaryChunk& chunk) {
        const size_t count = chunk.words.size();
        chunk.wordIds.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (i + kSlotAhead < count) store.PrefetchWord(chunk.words[i + kSlotAhead].hash);
            if (i + kStoredAhead < count) store.PrefetchStoredWord(chunk.words[i + kStoredAhead].hash);
            if (i + kBytesAhead < count) store.PrefetchStoredWordBytes(chunk.words[i + kBytesAhead].hash);
            chunk.wordIds[i] = store.StoreWord(chunk.Code(chunk.words[i]), chunk.words[i].hash);
        }
        return chunk.lines.empty() || chunk.lines.back().kind != TDictionaryChunk::TLine::Error;
    };
    const unsigned workers = loadWorkers >= 0 ? static_cast<unsigned>(loadWorkers)
                                              : TDictionaryReader::WorkersFor(size > 0 ? static_cast<uint64_t>(size) : 0);
    TDictionaryReader reader(in, workers, storeWords);
    std::vector<unsigned> others;
    while (const TDictionaryChunk* chunk = reader.Next()) {
        size_t name = 0, word = 0;
        for (const TDictionaryChunk::TLine& line : chunk->lines) {
            if (line.kind == TDictionaryChunk::TLine::Error) throw TVanethSyntaxError(fileName, line.number);
            unsigned firstEntry = 0;
            others.clear();
            if (line.kind == TDictionaryChunk::TLine::Match) {
                auto condition = std::make_unique<TVanethMatchFind>("system.Sentence");
                condition->terms.assign(chunk->names.begin() + static_cast<std::ptrdiff_t>(name),
                                        chunk->names.begin() + static_cast<std::ptrdiff_t>(line.namesEnd));
                firstEntry = matches->AddMatch(std::move(condition));
            } else {
                for (size_t k = name; k < line.namesEnd; ++k) {
                    if (k + kLookAhead < chunk->nameHashes.size() && chunk->nameHashes[k + kLookAhead] != 0)
                        store.PrefetchEntry(chunk->nameHashes[k + kLookAhead]);
                    const unsigned id = store.CreateEntry(chunk->names[k], chunk->nameHashes[k]);
                    if (k == name)
                        firstEntry = id;
                    else
                        others.push_back(id);
                }
            }
            name = line.namesEnd;
            for (; word < line.wordsEnd; ++word) {
                if (word + kLookAhead < chunk->wordIds.size()) store.PrefetchWordUse(chunk->wordIds[word + kLookAhead]);
                const std::string_view code = chunk->Code(chunk->words[word]);
                const unsigned id = chunk->wordIds[word];
                store.LinkWord(firstEntry, id, code);
                for (unsigned other : others) store.LinkWord(other, id, code);
            }
        }
    }
    return 1;
}

int TVanethEngine::SaveDictionary(const std::string& fileName, const std::vector<std::string>& names,
                                  bool encipher) {
    // Saves go below the data folder only: a name from a dictionary or a
    // script must not reach any other file of the user.
    const std::string dataPath = GetDataPath();
    if (fileName.compare(0, dataPath.size(), dataPath) != 0 ||
        !IsSafeRelativePath(fileName.substr(std::min(dataPath.size(), fileName.size()))))
        return 0;
    std::string content = kSaveHeader;
    // An entry whose name cannot be read back is left out, so that it cannot
    // change another entry when the file is loaded, and the save reports
    // failure; the other entries are still saved.
    bool whole = true;
    for (const auto& name : names) {
        if (!ReadsBackAsName(name)) {
            whole = false;
            continue;
        }
        content += "# Entry " + name + "\r\n";
        std::vector<unsigned> ids;
        dictionary->GetEntryWords(dictionary->FindEntry(name), ids);
        if (ids.empty()) continue;
        std::string line = name + " : ";
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) line += " , ";
            if (const TVanethCode_base* word = dictionary->GetWord(ids[i])) line += word->GetSource();
        }
        // A word holding a line feed (made by "chr 10", or read from an
        // enciphered line) would split a plain line in two, and the rest
        // would read back as other entries or a syntax error; such a line is
        // written enciphered, which carries every byte and reads back exactly.
        const bool mustEncipher = line.find('\n') != std::string::npos;
        content += (encipher || mustEncipher ? EncipherLine(line) : line) + "\r\n";
    }
    // Written beside the file and renamed over it: a failed save keeps the old one.
    if (!WriteSaveFile(fileName, content)) return 0;
    return whole ? 1 : 0;
}
