/*
 * Implements the data-file operations over Win32 and the host's file helpers. The registry lock is
 * a named mutex, so separate processes that open the same registry path wait on one object, for up
 * to five seconds.
 */
#include "foundation/datafileio.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "foundation/filehelpers.h"
#include "core/messagebox.h"
#include "foundation/texthelpers.h"
#include "foundation/timehelpers.h"

bool DataFileExists(const std::string& path)
{
    return IsExistingFile(path);
}

bool DeleteDataFile(const std::string& path)
{
    // True also when the deletion failed but no file of that name remains.
    return DeleteFileA(path.c_str()) || !IsExistingFile(path);
}

bool DataFileReadOnly(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0 && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool RenameDataFile(const std::string& from, const std::string& to)
{
    // MoveFileA without flags fails when `to` already exists, as the POSIX version does.
    return MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

int32_t DataFileDate(const std::string& path)
{
    return FileDateOf(path);
}

void SetDataFileDate(const std::string& path, int32_t date)
{
    SetFileDateOf(path, date);
}

void MakeDataFolders(const std::string& folder)
{
    ForceFolders(folder);
}

void ReportLostSave(const std::string& path)
{
    const std::string text = "cannot save " + path + ": the last changes to it are lost";
    // Only the log write is guarded; the exit notice is added whatever happens to the log.
    try {
        ForceFolders(LogFolder());
        WriteTextFile(LogFolder() + "debug.txt", TimeStampText() + " " + text, "a");
    } catch (...) {
        // The log itself cannot be written; the notice below still tells.
    }
    AddExitNotice(text);
}

namespace {

constexpr DWORD kRegistryLockWaitMs = 5000;

}  // namespace

DataFileRegistryLock::DataFileRegistryLock(const std::string& registry_path)
{
    char buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(registry_path.c_str(), sizeof buffer, buffer, nullptr);
    // The path is lower-cased so that spellings differing only in case share one mutex; when the
    // full path cannot be had or does not fit the buffer, the path as given is used.
    const std::string full = LowerText(n > 0 && n < sizeof buffer ? std::string(buffer, n) : registry_path);
    // Names of mutexes cannot hold "\" and are bounded: the path's FNV-1a hash stands for it.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : full)
        hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "velmor.keyregistry.%016llx", static_cast<unsigned long long>(hash));
    handle_ = CreateMutexA(nullptr, FALSE, name);
    // Without a handle, locked_ stays false and the caller sees a busy registry.
    if (!handle_)
        return;
    const DWORD r = WaitForSingleObject(handle_, kRegistryLockWaitMs);
    // An owner that ended without releasing it left the registry whole (it is written by rename).
    locked_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

DataFileRegistryLock::~DataFileRegistryLock()
{
    // The mutex is released only when the wait succeeded, and the handle is closed whenever one
    // was created or opened.
    if (locked_)
        ReleaseMutex(handle_);
    if (handle_)
        CloseHandle(handle_);
}
