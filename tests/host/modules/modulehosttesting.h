#pragma once
// Shared by the module host tests: a site that records what the hosts report and a ghost tree
// in a fresh folder.
#include <windows.h>

#include <string>
#include <vector>

#include "host/modules/modulesite.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

namespace modulehost_testing {

// A folder path without its trailing separator.
inline std::string NoSlash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

// The module hosts' site for the tests: records the status and trace lines, gives a fixed screen
// and code page.
class RecordingSite : public ModuleHostSite {
public:
    void AddStatusLine(const std::string& text) override { status.push_back(text); }
    void ReplaceStatusLine(const std::string& text) override
    {
        if (!status.empty())
            status.pop_back();
        status.push_back(text);
    }
    void DebugLine(const std::string& text) override { debug.push_back(text); }
    unsigned CodePage() const override { return 932; }
    int BitsPerPixel() const override { return 32; }
    int ScreenWidth() const override { return 1024; }
    int ScreenHeight() const override { return 768; }
    std::string ProgramFolder() const override { return program_folder; }
    double WorkingSetBytes() const override { return 0; }

    std::vector<std::string> status;
    std::vector<std::string> debug;
    std::string program_folder;

    bool Logged(const std::string& line) const
    {
        for (const std::string& d : debug)
            if (d == line)
                return true;
        return false;
    }
};

// A folder with "ghost\" holding the ghost folders; paths with "\" and a trailing "\".
class GhostTree {
public:
    GhostTree() : root_(dir_.Path() + "\\") { CreateDirectoryA((root_ + "ghost").c_str(), nullptr); }

    const std::string& Root() const { return root_; }
    std::string GhostDir() const { return root_ + "ghost\\"; }
    // Makes ghost\<name>\ (and each folder on the way); gives it with its trailing "\".
    std::string Folder(const std::string& relative) const
    {
        std::string path = root_;
        size_t p = 0;
        while (p <= relative.size()) {
            size_t q = relative.find('\\', p);
            if (q == std::string::npos)
                q = relative.size();
            path += relative.substr(p, q - p) + "\\";
            CreateDirectoryA(path.c_str(), nullptr);
            p = q + 1;
        }
        return path;
    }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        testing_support::TestModule::WriteAll(root_ + relative, bytes);
    }

private:
    testing_support::TestFolder dir_{"modules"};
    std::string root_;
};

}  // namespace modulehost_testing
