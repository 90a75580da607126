#include "host/ghosts/stagedmerge.h"

#include <windows.h>

#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/leadbyte.h"

namespace {

std::string WithSeparator(const std::string& folder)
{
    return DropTrailingBackslash(folder) + "\\";
}

// The folder part of a path (without its final separator), double-byte aware.
std::string ParentOf(const std::string& path)
{
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
            ++i;
        else if (path[i] == '\\')
            last = i;
    }
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

struct Move {
    std::string staged;   // where the new file came from ("" for a removal)
    std::string target;
    std::string backup;   // where the old file went ("" when there was none)
    bool placed = false;  // the new file is at `target`
};

class Journal {
public:
    explicit Journal(std::string target) : target_root_(std::move(target)) {}

    // Creates the folders from the target root down to `folder`, remembering the new ones.
    bool MakeFolders(const std::string& folder)
    {
        if (folder.size() <= target_root_.size() || FolderExists(folder))
            return FolderExists(folder);
        if (!MakeFolders(ParentOf(folder)))
            return false;
        if (!CreateDirectoryA(folder.c_str(), nullptr))
            return false;
        created_.push_back(folder);
        return true;
    }
    bool MakeBackupFolders(const std::string& folder)
    {
        ForceFolders(folder);
        return FolderExists(folder);
    }

    std::vector<Move> moves;

    // False when an old file could not be put back (it then stays in the backup folder).
    bool Undo()
    {
        bool restored = true;
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            if (it->placed && !MoveFileA(it->target.c_str(), it->staged.c_str()))
                DeleteFileA(it->target.c_str());
            if (!it->backup.empty() && !MoveFileA(it->backup.c_str(), it->target.c_str()))
                restored = false;
        }
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            RemoveDirectoryA(it->c_str());
        return restored;
    }

private:
    std::string target_root_;
    std::vector<std::string> created_;
};

bool BackUp(Journal& journal, Move& move, const std::string& backup_path, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(move.target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = "a folder stands where a file goes: " + move.target;
        return false;
    }
    if (!journal.MakeBackupFolders(ParentOf(backup_path)) ||
        !MoveFileA(move.target.c_str(), backup_path.c_str())) {
        error = "cannot move aside " + move.target;
        return false;
    }
    move.backup = backup_path;
    return true;
}

}  // namespace

bool MergeStagedTree(const std::string& staging, const std::string& target, const std::vector<std::string>& remove,
                     const std::string& backup, const std::string& root, std::string& error,
                     const std::function<bool(std::string& error)>& alongside)
{
    const std::string from = WithSeparator(staging);
    const std::string to = WithSeparator(target);
    if (!FolderExists(to)) {
        ForceFolders(ParentOf(DropTrailingBackslash(to)));
        if (!MoveFileA(DropTrailingBackslash(from).c_str(), DropTrailingBackslash(to).c_str())) {
            error = "cannot move the package to " + to;
            return false;
        }
        if (!alongside || alongside(error))
            return true;
        // The folder holds nothing but the package: it goes back, or away.
        if (!MoveFileA(DropTrailingBackslash(to).c_str(), DropTrailingBackslash(from).c_str()))
            DeleteDirectoryTree(DropTrailingBackslash(to), root);
        return false;
    }
    tstringlistex files;
    ListFilesRecursive(DropTrailingBackslash(from), files);
    const std::string aside = WithSeparator(backup);
    Journal journal(DropTrailingBackslash(to));
    bool ok = true;
    for (int i = 0; ok && i < files.Count(); ++i) {
        const std::string relative = files[i].substr(from.size());
        Move move;
        move.staged = files[i];
        move.target = to + relative;
        ok = journal.MakeFolders(ParentOf(move.target));
        if (!ok)
            error = "cannot create the folder for " + move.target;
        ok = ok && BackUp(journal, move, aside + relative, error);
        if (ok) {
            if (MoveFileA(move.staged.c_str(), move.target.c_str())) {
                move.placed = true;
            } else {
                error = "cannot move into place: " + move.target;
                ok = false;
            }
        }
        journal.moves.push_back(move);
    }
    for (size_t i = 0; ok && i < remove.size(); ++i) {
        Move move;
        move.target = to + remove[i];
        ok = BackUp(journal, move, aside + "removed\\" + remove[i], error);
        journal.moves.push_back(move);
    }
    if (ok && alongside)
        ok = alongside(error);
    if (!ok) {
        // A file that could not be put back is kept in the backup rather than lost.
        if (journal.Undo())
            DeleteDirectoryTree(DropTrailingBackslash(aside), root);
        return false;
    }
    DeleteDirectoryTree(DropTrailingBackslash(aside), root);
    return true;
}
