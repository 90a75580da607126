#pragma once
#include <string>
#include <vector>


// What the module hosts read from a ghost's or shell's folders, in one place.

// The value of a key in a settings file of "key,value" lines (alias.txt, descript.txt) in the
// folder; the fallback when the file or the key is missing.
std::string FolderSettingValue(const std::string& folder, const std::string& file, const std::string& key,
                               const std::string& fallback);
// The full path of a module named by a ghost's files, resolved inside the folder (a subfolder is
// fine); false for a name that would leave the folder (".." parts, rooted, drive, UNC and device
// names, streams, trailing dots or blanks).
bool ModuleFileInFolder(const std::string& folder, const std::string& name, std::string& path);
// The name of the conversation module a master folder asks for: its "alias.txt" key "shiori",
// "shiori.dll" by default.
std::string ShioriModuleName(const std::string& masterfolder);
// The master folder's conversation module file is there, inside the folder, as its host looks
// for it.
bool HasShioriModule(const std::string& masterfolder);
// The visible subfolders of a folder (not hidden, not beginning with "."), each as folder + name
// + "\", in bytewise order of their names.
std::vector<std::string> VisibleSubfolders(const std::string& folder);
