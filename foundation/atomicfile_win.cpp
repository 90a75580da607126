/*
 * Windows versions of the atomic-write helpers. RenameReplacing moves the temporary file over the
 * target with MoveFileEx, retrying while another program holds the target, and then restores the
 * target's kept attributes. WriteInPlace is the fallback: it overwrites the existing file through
 * a handle that lets others keep theirs open.
 */
#include "foundation/atomicfile.h"

#include <windows.h>

namespace {

// A target held open without delete sharing refuses the rename; such holds are short.
constexpr int kHeldRetries = 20;
constexpr DWORD kHeldRetryMs = 25;

bool Held(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

bool RenameReplacing(const std::string& from, const std::string& to)
{
    // The new file takes the old one's attributes (a hidden settings file stays hidden).
    const DWORD attributes = GetFileAttributesA(to.c_str());
    // Only these bits are carried over from the old target to the new file.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Attempts run from 0 to 20: at most 21 tries and 20 pauses of 25 ms, about half a second in
    // all.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // The attributes were read before the move, so they describe the old target. They are
            // set only when the kept bits differ, and FILE_ATTRIBUTE_NORMAL stands in when none
            // are kept because that value is valid only on its own.
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                (attributes & kept) != (GetFileAttributesA(to.c_str()) & kept))
                SetFileAttributesA(to.c_str(), (attributes & kept) ? (attributes & kept) : FILE_ATTRIBUTE_NORMAL);
            return true;
        }
        // Only an existing plain file can be held; a read-only one refuses for good.
        if (attempt >= kHeldRetries || !Held(GetLastError()) || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            return false;
        Sleep(kHeldRetryMs);
    }
}

bool WriteInPlace(const std::string& path, const std::string& bytes)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // Each call writes at most 0x10000000 bytes, so the count fits the DWORD parameter.
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done < 0x10000000 ? bytes.size() - done : 0x10000000);
        DWORD written = 0;
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // Ending the file at the write position drops any old tail longer than the new bytes.
    ok = ok && SetEndOfFile(file) && FlushFileBuffers(file);
    CloseHandle(file);
    return ok;
}

unsigned long CurrentProcessNumber()
{
    return GetCurrentProcessId();
}
