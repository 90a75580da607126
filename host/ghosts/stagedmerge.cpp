#include "host/ghosts/stagedmerge.h"

#include <windows.h>

#include <cstdio>
#include <set>

#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/leadbyte.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"

namespace {

const char kJournalHeader[] = "velmor staged merge 1";
const char kJournalEnd[] = "end";
const char kJournalSuffix[] = ".journal";
const char kKeptSuffix[] = ".kept";
const char kTemporarySuffix[] = ".tmp~";
const char kBackupPrefix[] = "install-backup-";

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

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One step of a merge, in the order it is done. Every path is full.
struct Move {
    enum Kind { folder, add, replace, remove } kind = add;
    std::string staged;  // where the new file comes from (add, replace)
    std::string target;  // the installed file, or the folder made for the package (folder)
    std::string backup;  // where the old file goes (replace, remove)
};

const char* const kKindNames[] = {"folder", "add", "replace", "remove"};

// The path relative to `root` (a full path with a trailing "\"), as the journal keeps it; false
// for a path outside the root or one a journal line cannot carry.
bool RelativeTo(const std::string& root, const std::string& path, std::string& relative)
{
    if (path.size() <= root.size() || LowerText(path.substr(0, root.size())) != LowerText(root))
        return false;
    relative = path.substr(root.size());
    for (const char c : relative)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return IsSafeRelativePath(relative);
}

// The journal's text: a header, one line per step (the kind, then its paths relative to the root,
// separated by tabs) and an end line, so that a cut-off file is never taken for a whole plan.
bool JournalText(const std::vector<Move>& moves, const std::string& root, std::string& text, std::string& error)
{
    text = std::string(kJournalHeader) + "\r\n";
    for (const Move& move : moves) {
        text += kKindNames[move.kind];
        for (const std::string* path : {&move.staged, &move.target, &move.backup}) {
            if (path->empty())
                continue;
            std::string relative;
            if (!RelativeTo(root, *path, relative)) {
                error = "cannot keep a journal for " + *path;
                return false;
            }
            text += "\t" + relative;
        }
        text += "\r\n";
    }
    text += std::string(kJournalEnd) + "\r\n";
    return true;
}

// Written under a temporary name, flushed to the disk and renamed: the journal is either whole or
// not there (the temporary file a cut-short write leaves is deleted at the next start).
bool WriteJournal(const std::string& path, const std::string& text)
{
    const std::string temporary = path + kTemporarySuffix;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    ok = ok && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(temporary.c_str());
    return ok;
}

bool ReadJournal(const std::string& path, const std::string& root, std::vector<Move>& moves)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    std::fclose(f);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;  // every line of a whole journal ends
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != kJournalEnd)
        return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t tab = lines[i].find('\t', start);
            fields.push_back(lines[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        Move move;
        size_t expected = 0;
        if (fields[0] == "folder") {
            move.kind = Move::folder;
            expected = 2;
        } else if (fields[0] == "add") {
            move.kind = Move::add;
            expected = 3;
        } else if (fields[0] == "replace") {
            move.kind = Move::replace;
            expected = 4;
        } else if (fields[0] == "remove") {
            move.kind = Move::remove;
            expected = 3;
        }
        if (expected == 0 || fields.size() != expected)
            return false;
        std::vector<std::string*> paths;
        if (move.kind == Move::add || move.kind == Move::replace)
            paths.push_back(&move.staged);
        paths.push_back(&move.target);
        if (move.kind == Move::replace || move.kind == Move::remove)
            paths.push_back(&move.backup);
        for (size_t k = 0; k < paths.size(); ++k)
            if (!ResolveInsideRoot(root, fields[k + 1], *paths[k]))
                return false;
        moves.push_back(move);
    }
    return true;
}

// Puts the target back as it was before the merge, judging each step from the files as they are,
// so that it may run any number of times, on a merge cut short anywhere (or on its own cut-short
// run). False when an old file could not be put back (it then stays in the backup folder).
bool UndoMoves(const std::vector<Move>& moves)
{
    bool restored = true;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        const Move& move = *it;
        switch (move.kind) {
        case Move::folder:
            // Only an empty folder goes: what else came to lie there stays.
            RemoveDirectoryA(move.target.c_str());
            break;
        case Move::add:
            // No file stood there before the merge: one there now whose staged file is gone is
            // the package's.
            if (Exists(move.target) && !Exists(move.staged) && !DeleteFileA(move.target.c_str()))
                restored = false;
            break;
        case Move::replace:
        case Move::remove:
            // The old file was never moved aside, or is back already, unless it is in the backup.
            if (!Exists(move.backup))
                break;
            // Whatever stands at the target then came with the package.
            if (Exists(move.target) && !DeleteFileA(move.target.c_str())) {
                restored = false;
                break;
            }
            if (!MoveFileA(move.backup.c_str(), move.target.c_str()))
                restored = false;
            break;
        }
    }
    return restored;
}

// The folders below the target root that the file's place still lacks, the outermost first.
void PlanFolders(const std::string& target_root, const std::string& folder, std::set<std::string>& planned,
                 std::vector<Move>& moves)
{
    if (folder.size() <= target_root.size() || FolderExists(folder) || planned.count(LowerText(folder)))
        return;
    PlanFolders(target_root, ParentOf(folder), planned, moves);
    planned.insert(LowerText(folder));
    Move move;
    move.kind = Move::folder;
    move.target = folder;
    moves.push_back(move);
}

// What is at the target's place must be a plain file, or nothing.
bool PlanBackUp(Move& move, const std::string& backup_path, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(move.target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = "a folder stands where a file goes: " + move.target;
        return false;
    }
    move.backup = backup_path;
    return true;
}

bool DoMove(const Move& move, std::string& error)
{
    switch (move.kind) {
    case Move::folder:
        if (CreateDirectoryA(move.target.c_str(), nullptr) || FolderExists(move.target))
            return true;
        error = "cannot create the folder " + move.target;
        return false;
    case Move::replace:
    case Move::remove:
        ForceFolders(ParentOf(move.backup));
        if (!MoveFileA(move.target.c_str(), move.backup.c_str())) {
            error = "cannot move aside " + move.target;
            return false;
        }
        if (move.kind == Move::remove)
            return true;
        break;
    case Move::add:
        break;
    }
    if (MoveFileA(move.staged.c_str(), move.target.c_str()))
        return true;
    error = "cannot move into place: " + move.target;
    return false;
}

// Undoes the merge and, when every old file is back, deletes the backup and then the journal;
// else both stay for the next start to try again.
void UndoAndForget(const std::vector<Move>& moves, const std::string& backup, const std::string& journal,
                   const std::string& root)
{
    if (!UndoMoves(moves))
        return;
    if (!FolderExists(backup) || DeleteDirectoryTree(backup, root))
        DeleteFileA(journal.c_str());
}

}  // namespace

bool MergeStagedTree(const std::string& staging, const std::string& target, const std::vector<std::string>& remove,
                     const std::string& backup, const std::string& root, std::string& error,
                     const std::function<bool(std::string& error)>& alongside)
{
    const std::string from = WithSeparator(staging);
    const std::string to = WithSeparator(target);
    if (!FolderExists(to)) {
        // One rename: the folder is there whole or not at all, whenever the host ends.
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
    const std::string target_root = DropTrailingBackslash(to);

    // The whole plan first: nothing is moved before every place was checked and the journal is on
    // the disk.
    std::vector<Move> moves;
    std::set<std::string> planned;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string relative = files[i].substr(from.size());
        Move move;
        move.staged = files[i];
        move.target = to + relative;
        PlanFolders(target_root, ParentOf(move.target), planned, moves);
        if (!PlanBackUp(move, aside + relative, error))
            return false;
        move.kind = move.backup.empty() ? Move::add : Move::replace;
        moves.push_back(move);
    }
    for (const std::string& name : remove) {
        Move move;
        move.kind = Move::remove;
        move.target = to + name;
        if (!PlanBackUp(move, aside + "removed\\" + name, error))
            return false;
        if (!move.backup.empty())
            moves.push_back(move);
    }
    const std::string rootfolder = WithSeparator(root);
    const std::string journal = DropTrailingBackslash(backup) + kJournalSuffix;
    const std::string kept = DropTrailingBackslash(backup) + kKeptSuffix;
    std::string text;
    if (!JournalText(moves, rootfolder, text, error))
        return false;
    if (!WriteJournal(journal, text)) {
        error = "cannot write the journal " + journal;
        return false;
    }

    bool ok = true;
    for (size_t i = 0; ok && i < moves.size(); ++i)
        ok = DoMove(moves[i], error);
    if (ok && alongside)
        ok = alongside(error);
    // The merge stands from the moment the journal says so.
    if (ok && !MoveFileExA(journal.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) &&
        !DeleteFileA(journal.c_str())) {
        error = "cannot close the journal " + journal;
        ok = false;
    }
    if (!ok) {
        // A file that could not be put back is kept in the backup rather than lost.
        UndoAndForget(moves, DropTrailingBackslash(aside), journal, root);
        return false;
    }
    if (!FolderExists(DropTrailingBackslash(aside)) || DeleteDirectoryTree(DropTrailingBackslash(aside), root))
        DeleteFileA(kept.c_str());
    return true;
}

void UndoInterruptedMerges(const std::string& temp, const std::string& root)
{
    tstringlistex files;
    ListFilesInFolder(temp, files);
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files[i];
        const std::string name = LowerText(ExtractFileName(path));
        if (name.compare(0, sizeof kBackupPrefix - 1, kBackupPrefix) != 0)
            continue;
        if (EndsWith(name, std::string(kJournalSuffix) + kTemporarySuffix)) {
            // A journal cut short while it was written: nothing was moved yet.
            DeleteFileA(path.c_str());
        } else if (EndsWith(name, kJournalSuffix)) {
            std::vector<Move> moves;
            if (ReadJournal(path, WithSeparator(root), moves))
                UndoAndForget(moves, path.substr(0, path.size() - (sizeof kJournalSuffix - 1)), path, root);
        } else if (EndsWith(name, kKeptSuffix)) {
            const std::string backup = path.substr(0, path.size() - (sizeof kKeptSuffix - 1));
            if (!FolderExists(backup) || DeleteDirectoryTree(backup, root))
                DeleteFileA(path.c_str());
        }
    }
}
