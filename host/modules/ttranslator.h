#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/modules/modulelibrary.h"

class ModuleHostSite;

// The translator file names for a ghost and shell, in order: the shell's "alias.txt" value of
// "makoto" (names separated by ","), else the master folder's, else "makoto.dll". Both folders
// with their trailing "\".
std::vector<std::string> MakotoList(const std::string& shell_dir, const std::string& master_dir);
// The SHIORI module's file name as a ghost's files give it, read without loading the module.
// ghost_name is the setting "ghostname"; program_folder with its trailing "\".
std::string ShioriName(const std::string& ghost_name, const std::string& master_dir, const std::string& program_folder);

// One translator module of the chain.
class ttranslatorelement {
public:
    tmodulelibrary library;
    ModuleTextEntry execute = nullptr;
    ModuleLoadEntry load = nullptr;
    ModuleUnloadEntry unload = nullptr;
};

// The translator (MAKOTO) modules of the current ghost and shell: every script passes through
// each in turn before it is played, each working on the previous one's output.
class ttranslator {
public:
    // Loads the chain that MakotoList names: from the shell folder when the first name lies
    // there, else from the master folder. Names missing there, or naming a file outside it, are
    // skipped.
    ttranslator(const std::string& shell_dir, const std::string& master_dir, ModuleHostSite& site);
    ~ttranslator();
    ttranslator(const ttranslator&) = delete;
    ttranslator& operator=(const ttranslator&) = delete;

    // The script after the chain; unchanged without modules; the error script when a module
    // faults or lacks its execute entry.
    std::string Translate(const std::string& script);

    bool Active() const { return active_; }
    int Count() const { return static_cast<int>(elements_.size()); }
    // The script played when the chain fails.
    static const char* const ErrorScript;

private:
    ModuleHostSite& site_;
    bool active_ = false;
    std::vector<std::unique_ptr<ttranslatorelement>> elements_;
};
