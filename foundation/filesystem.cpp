/*
 * Walks, deletes and replaces folder trees, and waits while keeping the message loop running. The
 * listing functions share ForEachEntry, which skips "." and "..". The recursive ones list reparse
 * points (links) but never descend through them. DeleteDirectoryTree and MoveReplacing first use
 * IsStrictlyInside to require that the target lie strictly below a root with no link on the way.
 * MoveReplacing sets an existing target aside under a "."-prefixed name, moves the source in and
 * deletes the aside. An aside it cannot delete is left for RemoveLeftoverAsides on a later call.
 */
#include "foundation/filesystem.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <vector>

#include "classlib/application.h"
#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/texthelpers.h"

namespace {

bool IsDotName(const char* name)
{
    return std::string(name) == "." || std::string(name) == "..";
}

bool IsLink(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsLinkPath(const std::string& path)
{
    return IsLink(GetFileAttributesA(path.c_str()));
}

// Calls fn(entry) for each entry of the folder but "." and "..".
template <class Fn>
void ForEachEntry(const std::string& folder, Fn fn)
{
    WIN32_FIND_DATAA entry;
    const tfindhandle h(FindFirstFileA((folder + "\\*").c_str(), &entry));
    if (!h)
        return;
    do {
        if (!IsDotName(entry.cFileName))
            fn(entry);
    } while (FindNextFileA(h.get(), &entry));
}

bool IsFolderEntry(const WIN32_FIND_DATAA& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsHiddenEntry(const WIN32_FIND_DATAA& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::string FullPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    char buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // Zero means failure; a result of the buffer size or more is the length the buffer would need,
    // so the path did not fit.
    if (n == 0 || n >= sizeof buffer)
        return std::string();
    return DropTrailingBackslash(std::string(buffer, n));
}

bool IsDriveRoot(const std::string& full)
{
    // "C:" once the trailing "\" is gone, or a bare UNC share "\\server\share".
    if (full.size() <= 2)
        return true;
    if (full.compare(0, 2, "\\\\") == 0) {
        const size_t server_end = full.find('\\', 2);
        // "\\server\share" has no separator after the share name, so it counts as a root;
        // "\\server\share\x" does not.
        return server_end == std::string::npos || full.find('\\', server_end + 1) == std::string::npos;
    }
    return false;
}

}  // namespace

void ListSubdirectoriesRecursive(const std::string& folder, tstringlistex& list)
{
    const std::string start = DropTrailingBackslash(folder);
    list.Clear();
    if (IsLinkPath(start))
        return;
    // Breadth-first: pending grows while it is walked, so it is indexed instead of iterated. Each
    // parent is copied because push_back may move the vector's contents.
    std::vector<std::string> pending{start};
    for (size_t next = 0; next < pending.size(); ++next) {
        const std::string parent = pending[next];
        ForEachEntry(parent, [&](const WIN32_FIND_DATAA& entry) {
            // Hidden folders are neither listed nor entered.
            if (!IsFolderEntry(entry) || IsHiddenEntry(entry))
                return;
            const std::string path = parent + "\\" + entry.cFileName;
            list.Add(path);
            // A link is listed but not entered, so the walk stays within the tree and cannot loop.
            if (!IsLink(entry.dwFileAttributes))
                pending.push_back(path);
        });
    }
}

void ListSubdirectories(const std::string& folder, tstringlistex& list)
{
    const std::string parent = DropTrailingBackslash(folder);
    list.Clear();
    ForEachEntry(parent, [&](const WIN32_FIND_DATAA& entry) {
        if (IsFolderEntry(entry))
            list.Add(parent + "\\" + entry.cFileName);
    });
}

void ListVisibleSubdirectories(const std::string& folder, tstringlistex& list)
{
    const std::string parent = DropTrailingBackslash(folder);
    if (!FolderExists(parent))
        return;
    list.Clear();
    ForEachEntry(parent, [&](const WIN32_FIND_DATAA& entry) {
        // Names starting with "." are also left out, which keeps the set-aside folders of
        // MoveReplacing off the list.
        if (IsFolderEntry(entry) && !IsHiddenEntry(entry) && entry.cFileName[0] != '.')
            list.Add(parent + "\\" + entry.cFileName);
    });
}

void ListFilesRecursive(const std::string& folder, tstringlistex& list)
{
    const std::string start = DropTrailingBackslash(folder);
    list.Clear();
    if (IsLinkPath(start))
        return;
    tstringlistex folders;
    ListSubdirectoriesRecursive(start, folders);
    // The start folder is added last, so its own files follow those of its subfolders.
    folders.Add(start);
    tstringlistex files;
    for (int32_t i = 0; i < folders.Count(); ++i) {
        // The subfolder walk lists links; skipping them here keeps files outside the tree off the
        // list.
        if (IsLinkPath(folders[i]))
            continue;
        ListFilesInFolder(folders[i], files);
        list.AddStrings(files);
    }
}

void DeleteFilesInFolder(const std::string& folder)
{
    tstringlistex files;
    ListFilesInFolder(folder, files);
    for (int32_t i = 0; i < files.Count(); ++i)
        DeleteFileA(files[i].c_str());
}

bool IsStrictlyInside(const std::string& folder, const std::string& root)
{
    const std::string full = FullPath(folder);
    const std::string base = FullPath(root);
    if (full.empty() || base.empty() || IsDriveRoot(full))
        return false;
    // For root "C:\a", "C:\a\b" passes: it is longer than the root plus one, has '\' right after
    // it, and the prefix matches ignoring case. "C:\ab" and "C:\a" fail.
    if (full.size() <= base.size() + 1 || full[base.size()] != '\\')
        return false;
    if (LowerText(full.substr(0, base.size())) != LowerText(base))
        return false;
    // No link between the root and the folder: it would lead the operation elsewhere.
    for (size_t at = full.find('\\', base.size() + 1); at != std::string::npos; at = full.find('\\', at + 1))
        if (IsLinkPath(full.substr(0, at)))
            return false;
    // Reached only when no folder strictly between the root and this one is a link. A link at the
    // folder itself is handled by DeleteDirectoryTree.
    return true;
}

bool DeleteDirectoryTree(const std::string& folder, const std::string& root)
{
    if (!IsStrictlyInside(folder, root))
        return false;
    const std::string start = FullPath(folder);
    if (IsLinkPath(start))
        return RemoveDirectoryA(start.c_str()) != 0;
    tstringlistex files;
    ListFilesRecursive(start, files);
    for (int32_t i = 0; i < files.Count(); ++i)
        DeleteFileA(files[i].c_str());
    tstringlistex folders;
    ListSubdirectoriesRecursive(start, folders);
    // Parents come before children, so each pass removes at least the deepest empty folders.
    bool removed_any = true;
    // With a, a\b and a\b\c (parents first), pass one removes a\b\c, pass two a\b and pass three
    // a. A pass that removes nothing ends the loop, for example when a folder still holds a locked
    // file.
    while (folders.Count() > 0 && removed_any) {
        removed_any = false;
        int32_t i = 0;
        while (i < folders.Count()) {
            if (RemoveDirectoryA(folders[i].c_str())) {
                folders.Delete(i);
                removed_any = true;
            } else {
                ++i;
            }
        }
    }
    RemoveDirectoryA(start.c_str());
    // Success means the folder is gone, whatever the removals above reported.
    return GetFileAttributesA(start.c_str()) == INVALID_FILE_ATTRIBUTES;
}

namespace {

// The old target is set aside beside it as ".<name>.old<pid>-<n>": the leading "." keeps it out
// of the ghost and balloon menus (and hidden as well, should it stay).
std::string AsidePrefix(const std::string& destination)
{
    // For "C:\g\shell" the prefix is "C:\g\.shell.old", to which MoveReplacing adds "<pid>-<n>".
    return ExtractFolder(destination) + "." + ExtractFileName(destination) + ".old";
}

bool ProcessIsRunning(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return false;
    // A zero timeout only tests whether the process has ended; a process that cannot be opened
    // counts as not running.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Removes what earlier replacements of the target had to leave behind (a file still locked
// then): every set-aside folder of this process, or of one that has ended.
void RemoveLeftoverAsides(const std::string& destination, const std::string& root)
{
    const std::string prefix = AsidePrefix(destination);
    const std::string prefix_name = ExtractFileName(prefix);
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((prefix + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> leftovers;
    do {
        const std::string name = entry.cFileName;
        // FindFirstFileA matches without regard to case, so the prefix is compared again exactly,
        // and only folders count.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || name.compare(0, prefix_name.size(), prefix_name) != 0)
            continue;
        const std::string rest = name.substr(prefix_name.size());  // "<pid>-<n>"
        const size_t dash = rest.find('-');
        // For ".shell.old1234-0" the rest is "1234-0". A dash not at the start and nothing but
        // digits and dashes are required; 1234 is then the pid.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const DWORD pid = static_cast<DWORD>(std::strtoul(rest.substr(0, dash).c_str(), nullptr, 10));
        // Asides of another running process are left alone; this process's own are from earlier
        // replacements.
        if (pid == GetCurrentProcessId() || !ProcessIsRunning(pid))
            leftovers.push_back(ExtractFolder(prefix) + name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    for (const std::string& leftover : leftovers) {
        // The hidden attribute is cleared before deleting and put back if the tree cannot be
        // removed.
        SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteDirectoryTree(leftover, root))
            SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
}

}  // namespace

bool MoveReplacing(const std::string& source, const std::string& target, const std::string& root)
{
    if (!IsStrictlyInside(target, root))
        return false;
    const std::string destination = FullPath(target);
    RemoveLeftoverAsides(destination, root);
    if (!FolderExists(destination))
        return MoveFileA(source.c_str(), destination.c_str()) != 0;
    std::string aside;
    // The first unused name for n = 0 to 999 is taken; if all exist, the last name is kept and the
    // move below fails.
    for (int n = 0; n < 1000; ++n) {
        aside = AsidePrefix(destination) + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
        if (GetFileAttributesA(aside.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    if (!MoveFileA(destination.c_str(), aside.c_str()))
        return false;
    if (!MoveFileA(source.c_str(), destination.c_str())) {
        // The old folder is moved back so the target is not left missing.
        MoveFileA(aside.c_str(), destination.c_str());
        return false;
    }
    // Whatever cannot be deleted now stays hidden beside the target until a later
    // RemoveLeftoverAsides removes it.
    if (!DeleteDirectoryTree(aside, root))
        SetFileAttributesA(aside.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return true;
}

void PumpMessages()
{
    Application().ProcessMessages();
}

bool WaitPumpingMessages(uint32_t milliseconds)
{
    if (milliseconds == 0)
        return true;
    const DWORD start = timeGetTime();
    for (;;) {
        PumpMessages();
        // Returns false as soon as the application is terminating, so callers can stop waiting.
        if (Application().Terminated())
            return false;
        // Unsigned difference: right across the wrap of the clock as well.
        const DWORD elapsed = timeGetTime() - start;
        if (elapsed >= milliseconds)
            return true;
        const DWORD rest = milliseconds - elapsed;
        // Sleeps until input arrives or for at most 10 ms. For 25 ms the waits are 10, 10 and 5
        // before elapsed reaches 25.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, rest < 10 ? rest : 10, QS_ALLINPUT);
    }
}
