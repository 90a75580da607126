/*
 * Lists the full paths of the regular files directly in a folder (stat follows links); a folder
 * that cannot be opened leaves the list empty.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "langsetup/languagechoices.h"

void ListLanguageFolder(const std::string& folder, tstringlistex& paths)
{
    paths.Clear();
    std::string base = folder;
    // Trailing slashes go, so "/" becomes empty and lists nothing.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string path = base + "/" + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            paths.Add(path);
    }
    closedir(dir);
}
