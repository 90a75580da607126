#include "script/filecommands.h"

#include "engine/vanethengine.h"
#include "foundation/safepath.h"
#include "script/vxshelptexts.h"

// Dictionaries are shared and run their start-up entry on load, so a script
// never reaches a file outside the data folder.
bool ResolveDataFile(const std::string& dataPath, const std::string& name, std::string& path) {
    if (!IsSafeRelativePath(name)) return false;
    path = dataPath + name;
    return true;
}

bool VXS_save::Describe() { return DescribeFromHelpTexts(*this, "save"); }

std::string VXS_save::Call(const std::vector<std::string>& words) {
    SaveEntries(words, false);
    return std::string();
}

void VXS_save::SaveEntries(const std::vector<std::string>& words, bool encipher) {
    if (words.size() < 3) return;
    // The file always lies below the data folder: leading separators are
    // dropped rather than making the name absolute.
    std::string name = words[1];
    name.erase(0, name.find_first_not_of("\\/"));
    std::string path;
    if (!ResolveDataFile(owner->engine->GetDataPath(), name, path)) return;
    // The ini file is no dictionary: saved over, the user's list of dictionaries is gone.
    if (owner->engine->IsIniFile(path)) return;
    std::vector<std::string> entries(words.begin() + 2, words.end());
    owner->engine->SaveDictionary(path, entries, encipher);
}

bool VXS_savecrypt::Describe() { return DescribeFromHelpTexts(*this, "savecrypt"); }

std::string VXS_savecrypt::Call(const std::vector<std::string>& words) {
    SaveEntries(words, true);
    return std::string();
}

bool VXS_load::Describe() { return DescribeFromHelpTexts(*this, "load"); }

std::string VXS_load::Call(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    std::string path;
    if (ResolveDataFile(owner->engine->GetDataPath(), words[1], path))
        owner->engine->LoadDictionary(path);
    return std::string();
}
