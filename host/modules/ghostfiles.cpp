#include "host/modules/ghostfiles.h"

#include <windows.h>

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"

std::string FolderSettingValue(const std::string& folder, const std::string& file, const std::string& key,
                               const std::string& fallback)
{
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

// STOPGAPS: the folder listing and the text-code conversion are being built in foundation;
// these stand in until they land.

std::vector<std::string> VisibleSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) &&
            entry.cFileName[0] != '.')
            names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());
    for (std::string& n : names)
        n = folder + n + "\\";
    return names;
}

std::string AnswerInCodePage(const ShioriAnswer& answer, int)
{
    return answer.value;
}
