#pragma once
#include <cstdint>
#include <string>

#include "foundation/tstringlistex.h"

// Folder-tree operations for package installation, network update and the ghost and balloon
// menus. Lists hold full paths; "." and ".." are never listed. Where a folder argument may end
// in "\", one trailing "\" is dropped first.
//
// Links (junctions and symbolic links, which the file system marks as reparse points) are
// listed where folders are listed but never entered: a listing or a deletion stays inside the
// tree it was given, and deleting a tree removes a link itself, never what it points to.

// Breadth first: every subfolder that is not hidden, as parent + "\" + name; a hidden folder is
// neither listed nor searched.
void ListSubdirectoriesRecursive(const std::string& folder, tstringlistex& list);
// Every immediate subfolder, hidden ones included, as folder + "\" + name.
void ListSubdirectories(const std::string& folder, tstringlistex& list);
// Only when the folder exists (else the list is left alone): every immediate subfolder that is
// not hidden and whose name does not begin with ".", as folder + "\" + name.
void ListVisibleSubdirectories(const std::string& folder, tstringlistex& list);
// The files of each folder of ListSubdirectoriesRecursive in its order, then the folder's own
// (hidden files included; files behind links are not listed).
void ListFilesRecursive(const std::string& folder, tstringlistex& list);
// Deletes every file directly in the folder.
void DeleteFilesInFolder(const std::string& folder);

// The folder lies strictly below the root once both are made full paths (".." resolved), and no
// folder between them is a link. An empty path, a drive root or the root itself is not.
bool IsStrictlyInside(const std::string& folder, const std::string& root);

// Deletes the folder's files and then its folders in passes (parents listed before children)
// until a pass removes none, then the folder itself. Refuses (false, nothing touched) a folder
// that is not strictly inside `root`. Files inside hidden folders and anything locked stay.
// True when the folder is gone.
bool DeleteDirectoryTree(const std::string& folder, const std::string& root);

// Moves the source folder or file to the target, replacing an existing target folder. The old
// target is first renamed aside and deleted only after the move succeeded; when the move fails
// (another volume, a locked file) it is put back. The target must be strictly inside `root`.
// True when the source is in place.
bool MoveReplacing(const std::string& source, const std::string& target, const std::string& root);

// Handles the application's pending messages until that many milliseconds passed on the
// multimedia clock, resting between rounds until a message comes. False when the wait ended
// early because the program is quitting. 0 returns at once without handling messages.
bool WaitPumpingMessages(uint32_t milliseconds);
// Handles the application's pending messages once.
void PumpMessages();
