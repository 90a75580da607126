/*
 * Reads what a ghost's or shell's folders name: values from "key,value" settings files with a
 * fallback, module files resolved inside their folder, and the sorted visible subfolders. The
 * shiori checks chain them: the name comes from alias.txt, is resolved inside the master folder,
 * and is then checked for existence.
 */
#include "host/modules/ghostfiles.h"

#include <algorithm>

#include "core/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

std::string FolderSettingValue(const std::string& folder, const std::string& file, const std::string& key,
                               const std::string& fallback)
{
    // Only an input/output error gives the fallback; any other exception passes on to the caller.
    try {
        tprofiler store(folder + file);
        return store.ReadString(key, fallback);
    } catch (const EInOutError&) {
        // A ghost file that cannot be read names nothing: the caller's default applies.
        return fallback;
    }
}

bool ModuleFileInFolder(const std::string& folder, const std::string& name, std::string& path)
{
    return ResolveInsideRoot(folder, name, path);
}

std::string ShioriModuleName(const std::string& masterfolder)
{
    return FolderSettingValue(masterfolder, "alias.txt", "shiori", "shiori.dll");
}

bool HasShioriModule(const std::string& masterfolder)
{
    std::string path;
    // False for a name that would leave the folder, even when such a file exists.
    return ModuleFileInFolder(masterfolder, ShioriModuleName(masterfolder), path) && IsExistingFile(path);
}

std::vector<std::string> VisibleSubfolders(const std::string& folder)
{
    tstringlistex list;
    ListVisibleSubdirectories(folder, list);
    std::vector<std::string> folders;
    for (int32_t i = 0; i < list.Count(); ++i)
        folders.push_back(list[i] + "\\");
    // The file system's listing order is no order at all.
    std::sort(folders.begin(), folders.end());
    return folders;
}
