// "save", "savecrypt" and "load": dictionary files inside the data folder.
#pragma once

#include "script/vxsengine.h"

class VXS_save : public TVxsFunction_base {
public:
    using TVxsFunction_base::TVxsFunction_base;
    bool Describe() override;
    std::string Call(const std::vector<std::string>& words) override;
    // Writes entries words[2] onwards to the file words[1] below the data folder.
    virtual void SaveEntries(const std::vector<std::string>& words, bool encipher);
};

// The same with the entry lines obscured (not encryption: anyone can read
// them back).
class VXS_savecrypt : public VXS_save {
public:
    using VXS_save::VXS_save;
    bool Describe() override;
    std::string Call(const std::vector<std::string>& words) override;
};

VXS_DECLARE_COMMAND(VXS_load);

// The file a script names, below the data folder: false for a name that
// would leave it (absolute, drive or UNC paths, "..", streams, device names).
bool ResolveDataFile(const std::string& dataPath, const std::string& name, std::string& path);
