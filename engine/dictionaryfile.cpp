// Reading and writing dictionary files.
#include <algorithm>
#include <fstream>
#include <memory>

#include "engine/encipheredline.h"
#include "foundation/atomicfile.h"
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

// A name written into a save file must stay on its line: the reader splits
// lines at LF only (a CR inside a line, even one that follows a lead byte,
// reads back as it was).
bool FitsOnLine(const std::string& name) { return name.find('\n') == std::string::npos; }

}  // namespace

int TVanethEngine::LoadDictionary(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return 0;
    std::string raw;
    size_t lineNumber = 0;
    // One lexer, name list and code buffer for the whole file: their storage
    // is reused from line to line and word to word.
    TVanethLexer lexer("");
    std::vector<std::string> names;
    std::vector<unsigned> others;
    TVanethPackedCode code;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string& line = lexer.text;
        TrimLineInto(raw, line);
        if (!line.empty() && line[0] == '!')
            line = IsEncipheredLine(line) ? TrimLine(DecipherLine(line)) : std::string();
        if (line.empty() || line[0] == '#' || line[0] == ':') continue;

        lexer.position = 0;
        const std::string& text = lexer.text;
        auto fail = [&]() { throw TVanethSyntaxError(fileName, lineNumber); };

        unsigned firstEntry = 0;
        others.clear();
        if (text[0] == '[') {
            lexer.position = 1;
            auto condition = std::make_unique<TVanethMatchFind>("system.Sentence");
            while (lexer.position < text.size()) {
                std::string term = lexer.ReadPhrase(",&]");
                if (!term.empty()) condition->terms.push_back(term);
                lexer.position = lexer.SkipBlanks();
                if (lexer.position >= text.size()) fail();
                char c = text[lexer.position];
                ++lexer.position;
                if (c == ']') break;
                if (c != ',' && c != '&') fail();
            }
            lexer.position = lexer.SkipBlanks();
            if (lexer.position >= text.size() || text[lexer.position] != ':') fail();
            ++lexer.position;
            firstEntry = matches->AddMatch(std::move(condition));
        } else {
            names.clear();
            lexer.ReadIdentifierList(names, ',');
            if (names.empty()) continue;
            if (lexer.position >= text.size() || text[lexer.position] != ':') fail();
            ++lexer.position;
            for (size_t k = 0; k < names.size(); ++k) {
                unsigned id = dictionary->CreateEntry(names[k]);
                if (k == 0)
                    firstEntry = id;
                else
                    others.push_back(id);
            }
        }
        while (lexer.position < text.size()) {
            size_t before = lexer.position;
            code.Clear();
            if (!CompilePackedWord(lexer, code)) {
                if (lexer.position == before) break;
                continue;
            }
            unsigned w = dictionary->InsertPackedWord(firstEntry, code);
            for (unsigned id : others) dictionary->AddWordId(id, w);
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
    for (const auto& name : names) {
        if (!FitsOnLine(name)) return 0;
        content += "# Entry " + name + "\r\n";
        std::vector<unsigned> ids;
        dictionary->GetEntryWords(dictionary->FindEntry(name), ids);
        if (ids.empty()) continue;
        std::string line = name + " : ";
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) line += " , ";
            if (const TVanethCode_base* word = dictionary->GetWord(ids[i])) line += word->GetSource();
        }
        content += (encipher ? EncipherLine(line) : line) + "\r\n";
    }
    // Written beside the file and renamed over it: a failed save keeps the old one.
    return WriteFileAtomic(fileName, content) ? 1 : 0;
}
