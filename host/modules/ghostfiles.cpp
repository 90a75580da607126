#include "host/modules/ghostfiles.h"

#include <windows.h>

#include <algorithm>

#include "foundation/filehelpers.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"

// STOPGAPS: the profile store, the folder listing and the text-code
// conversion are being built in foundation; these stand in until they land.

std::string FolderSettingValue(const std::string& folder, const std::string& file, const std::string& key,
                               const std::string& fallback)
{
    const std::string path = folder + file;
    if (!IsExistingFile(path))
        return fallback;
    tstringlistex lines;
    try {
        lines.LoadFromFile(path);
    } catch (...) {
        return fallback;
    }
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const size_t comma = line.find(',');
        if (comma != std::string::npos && line.substr(0, comma) == key)
            return line.substr(comma + 1);
    }
    return fallback;
}

bool ModuleFileInFolder(const std::string& folder, const std::string& name, std::string& path)
{
    return ResolveInsideRoot(folder, name, path);
}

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
