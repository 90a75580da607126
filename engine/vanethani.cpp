/*
 * Loads the engine from an ini file. Load seeds the random source from the clock, reads the ini
 * lines (and depth-limited includes) that set the security level, seed, words, log and dictionary
 * list, loads each listed dictionary, runs "system.OnLoad", and below level 3 protects
 * "resource.homeurl". Dictionaries beginning with "[SAKURA]" go to the older-format reader, others
 * to the engine. The engine pointer must be set before Load.
 */
#include "engine/vanethani.h"

#include <ctime>
#include <iterator>

#include "engine/numbertext.h"
#include "engine/vanethengine.h"

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The lines of a file split at LF; a last line without line end counts.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // getline drops the LF; a trailing CR stays in the line until TrimLine removes it.
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return true;
}

// The first blank or tab splits "entry word text"; false when there is none.
bool SplitNameAndWord(const std::string& value, std::string& name, std::string& word) {
    // Example: "greeting hello world" gives name "greeting" and word "hello world".
    size_t split = value.find_first_of(" \t");
    if (split == std::string::npos) return false;
    name = TrimLine(value.substr(0, split));
    word = TrimLine(value.substr(split + 1));
    return true;
}

}  // namespace

std::string TrimLine(const std::string& text) {
    std::string out;
    TrimLineInto(text, out);
    return out;
}

void TrimLineInto(const std::string& text, std::string& out) { TrimLineInto(text.data(), text.size(), out); }

void TrimLineInto(const char* text, size_t size, std::string& out) {
    size_t begin = 0, end = size;
    while (begin < end && IsTrimmed(text[begin])) ++begin;
    while (end > begin && IsTrimmed(text[end - 1])) --end;
    out.assign(text + begin, end - begin);
}

TNS_VanethANI::~TNS_VanethANI() {
    WriteLog("delete object.");
}

void TNS_VanethANI::WriteLog(const std::string& line) {
    if (!log) return;
    // The log is a Windows text file whatever the build.
    *log << line << "\r\n";
    log->flush();
}

int TNS_VanethANI::Load(const std::string& dataPath, const std::string& iniPath) {
    engine->SetDataPath(dataPath);
    // Only a TVanethEngine has a random source to seed; a "randomseed" line in the ini, read next,
    // replaces this clock seed.
    if (auto* vaneth = dynamic_cast<TVanethEngine*>(engine))
        vaneth->SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
    std::vector<std::string> dictionaries;
    ReadIniFile(iniPath, dataPath, dictionaries);
    // The protection of the level holds even when a dictionary stops the
    // loading with a syntax error.
    try {
        for (const auto& name : dictionaries) LoadDictionaryFile(dataPath + name, "dict");
        std::string result = RunEntry("system.OnLoad");
        WriteLog(result);
    } catch (...) {
        if (SecurityLevel < 3) engine->ProtectEntry("resource.homeurl");
        throw;
    }
    if (SecurityLevel < 3) engine->ProtectEntry("resource.homeurl");
    return 1;
}

bool TNS_VanethANI::ReadIniFile(const std::string& path, const std::string& dataPath,
                                std::vector<std::string>& dictionaries) {
    // The top file starts at depth 0; each include adds one.
    return ReadIniFileAt(path, dataPath, dictionaries, 0);
}

bool TNS_VanethANI::ReadIniFileAt(const std::string& path, const std::string& dataPath,
                                  std::vector<std::string>& dictionaries, unsigned depth) {
    // Also when it is missing: a save must not make one where the next start looks.
    engine->AddIniFile(path);
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return false;
    for (const auto& raw : lines) {
        std::string line = TrimLine(raw);
        if (line.empty() || line[0] == '#') continue;
        // Example: "dict : a.dic" gives key "dict" and value "a.dic"; a line without a colon
        // becomes the key, with an empty value.
        size_t colon = line.find(':');
        std::string key = TrimLine(line.substr(0, colon));
        std::string value = colon == std::string::npos ? std::string() : TrimLine(line.substr(colon + 1));
        ApplyIniLine(key, value, dataPath, dictionaries, depth);
    }
    return true;
}

void TNS_VanethANI::ApplyIniLine(const std::string& key, const std::string& value,
                                 const std::string& dataPath, std::vector<std::string>& dictionaries,
                                 unsigned depth) {
    if (key == "security") {
        int32_t level = DecimalValue(value);
        // A value outside 0 to 4 keeps the current level, which is logged either way.
        if (level >= 0 && level <= 4) SecurityLevel = static_cast<unsigned>(level);
        WriteLog("SecurityLevel " + IntToString(static_cast<int32_t>(SecurityLevel)));
    } else if (key == "randomseed") {
        if (auto* vaneth = dynamic_cast<TVanethEngine*>(engine))
            vaneth->SeedRandom(static_cast<uint32_t>(DecimalValue(value)));
    } else if (key == "dict") {
        dictionaries.push_back(value);
    } else if (key == "adddict" || key == "set") {
        std::string name, word;
        if (!SplitNameAndWord(value, name, word)) return;
        if (key == "set")
            engine->SetWord(name, word);
        else
            engine->AddWord(name, word);
    } else if (key == "include") {
        // With kMaxIncludeDepth 16, the top file and up to 16 nested levels are read; include
        // paths are taken relative to dataPath.
        if (depth + 1 > kMaxIncludeDepth) return;
        ReadIniFileAt(dataPath + value, dataPath, dictionaries, depth + 1);
    } else if (key == "debug") {
        if (value == "log") {
            // A second "debug: log" keeps the open log instead of truncating the file again.
            if (log) return;
            auto file = std::make_unique<std::ofstream>(dataPath + "vaneth.log",
                                                        std::ios::binary | std::ios::trunc);
            // If the file cannot be opened, log stays empty and WriteLog writes nothing.
            if (*file) log = std::move(file);
        } else if (value == "debugger") {
            WriteLog("Debugger Enable");
            engine->AddWord("event.ShioriEcho", "${system.Reference0}\\e");
            engine->AddWord("event.VanethCommand", "$(echo \"$(\"${system.Reference0}\")\" )\\e");
        }
    }
}

int TNS_VanethANI::LoadDictionaryFile(const std::string& path, const std::string& kind) {
    std::string first;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return 0;
        std::getline(in, first);
    }
    // Only the first line decides the format; it is trimmed so that files with CR LF line ends
    // match too.
    if (TrimLine(first) == "[SAKURA]") return LoadSakuraDictionary(path, kind);
    return engine->LoadDictionary(path);
}

int TNS_VanethANI::LoadSakuraDictionary(const std::string& path, const std::string& kind) {
    if (kind != "dict") return 0;
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) return 0;
    std::string section, saved;
    bool numbered = false;
    for (const auto& raw : lines) {
        std::string line = TrimLine(raw);
        if (line.empty()) continue;
        if (line[0] == '#') {
            // In numbered mode, a header equal to the saved one plus one trailing character
            // returns to the saved section: with saved "#greet", the line "#greet2" gives
            // "#greet".
            if (numbered && line.substr(0, line.size() - 1) == saved) {
                section = saved;
            } else {
                section = line;
                numbered = false;
            }
        } else if (section.empty()) {
            continue;
        } else if (line.compare(0, 5, "count") == 0) {
            // A line starting with "count" after a header turns on numbered mode for that header.
            numbered = true;
            saved = section;
        } else {
            // Only the first content line after a header becomes a word; clearing the section
            // makes the lines after it wait for the next header.
            engine->AddWord("piro." + engine->EncodeEntryName(section), line);
            section.clear();
        }
    }
    return 1;
}

std::string TNS_VanethANI::RunEntry(const std::string& name) {
    return engine->RunEntry(name);
}

int TNS_VanethANI::Unload() {
    // The result of "system.OnUnload" goes only to the log, not to the caller.
    std::string result = RunEntry("system.OnUnload");
    WriteLog(result);
    WriteLog("Unload:");
    return 1;
}
