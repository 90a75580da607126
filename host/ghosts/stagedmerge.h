#pragma once
#include <functional>
#include <string>
#include <vector>

// Puts an unpacked package in place so that a failure leaves the installed files as they were.
//
// A target folder that does not exist yet receives the staging folder by one rename. Into an
// existing one (an installed ghost, its shells, a plug-in) the staged files are moved one by
// one, because the folder also holds what the user made there (settings, saved words) and must
// keep it; each file that is replaced or removed goes to a backup folder first, and when any
// step fails every move is undone in reverse order and the folders made for the package are
// removed again. Only when all moved is the backup deleted.
//
// `remove` lists relative names of the target that must not survive the install (a stale
// "readme.txt" the package does not replace); they are backed up like replaced files.
// `root` bounds every deletion (the program folder).
//
// `alongside` (when given) places what belongs to the same package elsewhere (a balloon). It runs
// once every file is in place and before the backup is deleted; when it fails it leaves its own
// side as it was, and the merge is undone as for any other failing step.
bool MergeStagedTree(const std::string& staging, const std::string& target, const std::vector<std::string>& remove,
                     const std::string& backup, const std::string& root, std::string& error,
                     const std::function<bool(std::string& error)>& alongside = nullptr);
