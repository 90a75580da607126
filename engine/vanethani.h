// The loader of the in-process engine: the ini file (with its includes), the
// dictionary files it names, "system.OnLoad" and "system.OnUnload", the
// security level and the optional log "vaneth.log".
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

class TNS_Engine_base;

class TNS_VanethANI {
public:
    // Includes nested deeper than this are skipped, so that an ini file that
    // includes itself ends.
    static constexpr unsigned kMaxIncludeDepth = 16;

    TNS_VanethANI() = default;
    ~TNS_VanethANI();
    TNS_VanethANI(const TNS_VanethANI&) = delete;
    TNS_VanethANI& operator=(const TNS_VanethANI&) = delete;

    // The whole loading; a dictionary syntax error ("error") passes out after
    // the write protection of the level has been set.
    int Load(const std::string& dataPath, const std::string& iniPath);
    bool ReadIniFile(const std::string& path, const std::string& dataPath,
                     std::vector<std::string>& dictionaries);
    int LoadDictionaryFile(const std::string& path, const std::string& kind);
    // The older dictionary format that begins with the line "[SAKURA]".
    int LoadSakuraDictionary(const std::string& path, const std::string& kind);
    std::string RunEntry(const std::string& name);
    int Unload();

    bool LogOpen() const { return log != nullptr; }

    TNS_Engine_base* engine = nullptr;
    std::unique_ptr<std::ofstream> log;
    unsigned SecurityLevel = 2;

private:
    bool ReadIniFileAt(const std::string& path, const std::string& dataPath,
                       std::vector<std::string>& dictionaries, unsigned depth);
    void ApplyIniLine(const std::string& key, const std::string& value, const std::string& dataPath,
                      std::vector<std::string>& dictionaries, unsigned depth);
    void WriteLog(const std::string& line);
};

// Trims blanks, tabs, CR and LF at both ends.
std::string TrimLine(const std::string& text);
// The same into out, whose storage is reused.
void TrimLineInto(const std::string& text, std::string& out);
void TrimLineInto(const char* text, size_t size, std::string& out);
