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
// Before the first move the whole plan is written to a journal beside the backup folder (its
// name + ".journal", written under a temporary name, flushed and renamed): a host that ends in
// the middle (a crash, a power cut, the process ended from outside) leaves the journal, and the
// next start undoes the merge from it (UndoInterruptedMerges). Once every move is done the
// journal is renamed to ".kept" in one step: from then on the merge stands, and a start that
// finds a ".kept" only deletes the backup.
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

// Undoes every merge whose journal lies in `temp` (the program's "temp" folder): what was moved in
// goes, every file moved aside is put back, the folders made for it are removed, and then the
// backup and the journal go; a merge that was already kept only has its backup deleted. Safe to
// run again after being cut short itself, since each step is judged from the files as they are.
// A journal that cannot be read whole, or that names a place outside `root`, is left alone with
// its backup; so is a merge whose old file cannot be put back (it is tried again next time).
void UndoInterruptedMerges(const std::string& temp, const std::string& root);
