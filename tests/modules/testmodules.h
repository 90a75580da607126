#pragma once
// The host side of the test modules: copy a built test module into a folder a test made, under
// the name the host will look for, then set its table and read what it recorded. See
// moduletable.h for the table's lines and what each module records.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/testfolder.h"
#include "tests/modules/moduletable.h"

namespace testing_support {

class TestModule {
public:
    // Copies bin\<built>.dll to <folder>\<name> (folder without trailing separator).
    TestModule(const std::string& built, const std::string& folder, const std::string& name)
        : path_(folder + "\\" + name)
    {
        const std::string from = BinaryPath("bin/" + built + ".dll");
        CopyFileA(from.c_str(), path_.c_str(), FALSE);
        base_ = path_.substr(0, path_.rfind('.'));
    }

    const std::string& Path() const { return path_; }

    // Replaces the table: "!name value" settings and "[key]" answer blocks, lines split at "\n".
    void SetTable(const std::string& table) const { WriteAll(base_ + ".table", table); }
    // Every text the module received, byte for byte.
    std::string Received() const { return testmodule::ReadBytes(base_ + ".log"); }
    // The calls it saw, one per entry ("attach", "load <folder>", "request", "unload", "detach").
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        const std::string text = testmodule::ReadBytes(base_ + ".calls");
        size_t p = 0;
        while (p < text.size()) {
            size_t q = text.find('\n', p);
            if (q == std::string::npos)
                q = text.size();
            lines.push_back(text.substr(p, q - p));
            p = q + 1;
        }
        return lines;
    }
    int CountCalls(const std::string& call) const
    {
        int n = 0;
        for (const std::string& line : Calls())
            if (line == call || line.rfind(call + " ", 0) == 0)
                ++n;
        return n;
    }
    // When each request came (the system's tick count in ms) and its key (its "Event" value, else
    // its "ID" value, else its request line); the conversation test module writes these.
    struct Stamp {
        unsigned long long ms;
        std::string key;
    };
    std::vector<Stamp> Times() const
    {
        std::vector<Stamp> stamps;
        const std::string text = testmodule::ReadBytes(base_ + ".times");
        size_t p = 0;
        while (p < text.size()) {
            size_t q = text.find('\n', p);
            if (q == std::string::npos)
                break;
            const std::string line = text.substr(p, q - p);
            const size_t blank = line.find(' ');
            if (blank != std::string::npos)
                stamps.push_back({std::strtoull(line.c_str(), nullptr, 10), line.substr(blank + 1)});
            p = q + 1;
        }
        return stamps;
    }
    void ClearLogs() const
    {
        DeleteFileA((base_ + ".log").c_str());
        DeleteFileA((base_ + ".calls").c_str());
        DeleteFileA((base_ + ".times").c_str());
    }

    static void WriteAll(const std::string& path, const std::string& bytes)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }

private:
    std::string path_;
    std::string base_;
};

}  // namespace testing_support
