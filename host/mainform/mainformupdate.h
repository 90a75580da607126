#pragma once
// The file-list side of the network update that other parts of the host call too.
#include <string>
#include <vector>

// The list path (with "\") belongs to the shell: it holds "shell\", or its bare file name is
// one of the current shell's surface names (`surfacenames`, lower case), or its file name is such
// a name + "s.txt" or + "a.txt".
bool IsShellFile(const std::string& path, const std::vector<std::string>& surfacenames);
// When folder + "updates2.bak" exists, it becomes folder + "updates2.dau" (folder with its "\").
void RestoreUpdateList(const std::string& folder);
// Writes folder + "\updates2.dau": a line for every file below the folder (subfolders first)
// but the lists ("updates2.dau" there and in any folder below). False when the list could not
// be written (the old one stays whole).
bool WriteUpdateList(const std::string& folder);
