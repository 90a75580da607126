#pragma once
// Shared by the test modules (conversation, translator and PIRO test DLLs): where a module's
// files lie, its table, its logs and the block hand-over. Each module reads its table afresh on
// every call, so a test can change what it answers between two calls.
//
// Files beside the DLL, named after the DLL file without its extension (so "shiori.dll" uses
// "shiori.table", "shiori.log" and "shiori.calls"):
//   .table  what to answer; lines "!name value" are settings (for example "!version SHIORI/2.3",
//           "!fault request"), a line "[key]" starts an answer whose lines follow up to the next
//           "[" line.
//   .log    every text the module receives, byte for byte, one after the other.
//   .calls  one line per call ("attach", "load <text>", "request", "unload", "detach" ...); CR and
//           LF in a logged argument are written as "<CR>" and "<LF>".
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace testmodule {

inline HMODULE& Self()
{
    static HMODULE self = nullptr;
    return self;
}

// The DLL's path without its extension.
inline std::string BasePath()
{
    char path[MAX_PATH * 2] = {};
    GetModuleFileNameA(Self(), path, sizeof path - 1);
    std::string p(path);
    const size_t dot = p.rfind('.');
    const size_t slash = p.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        p.resize(dot);
    return p;
}

inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

inline void AppendBytes(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

inline void LogText(const std::string& text)
{
    AppendBytes(BasePath() + ".log", text);
}

inline void LogCall(const std::string& name, const std::string& argument = std::string(), bool with_argument = false)
{
    std::string line = name;
    if (with_argument) {
        line += ' ';
        for (char c : argument) {
            if (c == '\r')
                line += "<CR>";
            else if (c == '\n')
                line += "<LF>";
            else
                line += c;
        }
    }
    AppendBytes(BasePath() + ".calls", line + "\n");
}

struct Table {
    std::multimap<std::string, std::string> settings;
    std::map<std::string, std::vector<std::string>> answers;

    bool Has(const std::string& name, const std::string& value) const
    {
        auto range = settings.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == value)
                return true;
        return false;
    }
    std::string Setting(const std::string& name, const std::string& fallback) const
    {
        auto it = settings.find(name);
        return it == settings.end() ? fallback : it->second;
    }
    bool HasAnswer(const std::string& key) const { return answers.count(key) != 0; }
    // The answer's lines joined by CR LF, trailing empty lines left out.
    std::string Answer(const std::string& key) const
    {
        auto it = answers.find(key);
        if (it == answers.end())
            return std::string();
        std::vector<std::string> lines = it->second;
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += "\r\n";
            text += lines[i];
        }
        return text;
    }
};

inline Table ReadTable()
{
    Table table;
    const std::string bytes = ReadBytes(BasePath() + ".table");
    std::vector<std::string>* block = nullptr;
    size_t p = 0;
    while (p < bytes.size()) {
        size_t q = bytes.find('\n', p);
        if (q == std::string::npos)
            q = bytes.size();
        std::string line = bytes.substr(p, q - p);
        p = q + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[' && line.back() == ']') {
            block = &table.answers[line.substr(1, line.size() - 2)];
        } else if (block) {
            block->push_back(line);
        } else if (!line.empty() && line[0] == '!') {
            const size_t blank = line.find(' ');
            if (blank == std::string::npos)
                table.settings.emplace(line.substr(1), std::string());
            else
                table.settings.emplace(line.substr(1, blank - 1), line.substr(blank + 1));
        }
    }
    return table;
}

// A real access violation, the way a broken module fails.
inline void Fault()
{
    static volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

inline void FaultIf(const Table& table, const std::string& what)
{
    if (table.Has("fault", what)) {
        LogCall("fault", what, true);
        Fault();
    }
}

// Takes over a block the host handed in.
inline std::string TakeBlock(HGLOBAL block, long length)
{
    std::string text;
    if (block) {
        if (length > 0)
            text.assign(static_cast<const char*>(GlobalLock(block)), static_cast<size_t>(length));
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return text;
}

// A block for the host, which copies and frees it.
inline HGLOBAL GiveBlock(const std::string& text, long* length)
{
    *length = static_cast<long>(text.size());
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.empty() ? 1 : text.size());
    if (block && !text.empty())
        memcpy(block, text.data(), text.size());
    return block;
}

}  // namespace testmodule

// Every test module records its attach and detach, so that tests see a library freed exactly once.
#define TESTMODULE_DLLMAIN                                                     \
    extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)   \
    {                                                                          \
        if (reason == DLL_PROCESS_ATTACH) {                                    \
            testmodule::Self() = instance;                                     \
            testmodule::LogCall("attach");                                     \
        } else if (reason == DLL_PROCESS_DETACH) {                             \
            testmodule::LogCall("detach");                                     \
        }                                                                      \
        return TRUE;                                                           \
    }
