/*
 * Writes members below a destination root. Prepare makes the root and its parents. MakeFolder
 * makes member folders. Begin resolves a member's path with ResolveInsideRoot, makes the folders
 * above it and opens a uniquely named temporary file in the same folder. The returned PendingFile
 * takes Write and SetTime, and Commit closes it and renames it over the target; destroying it
 * uncommitted deletes the temporary. Separators are found lead-byte aware, so a trail byte equal
 * to "\" inside a double-byte character is never taken for one.
 */
#include "dlls/archiver/extractfolder.h"

#include <cstring>
#include <utility>

#include "foundation/leadbyte.h"
#include "foundation/safepath.h"

namespace {

// Positions of the separators of a path, double-byte aware.
template <class Visit>
void ForEachSeparator(const std::string& path, Visit visit)
{
    for (size_t i = 0; i < path.size(); ++i) {
        // A lead byte skips the byte after it, whose value may equal "\" or "/". A lead byte in
        // the last position is read as an ordinary byte.
        if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size())
            ++i;
        else if (path[i] == '\\' || path[i] == '/')
            visit(i);
    }
}

// Creates one folder; an existing folder is fine unless it is a link.
bool CreateOneFolder(const std::string& folder, bool refuse_links, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "a file stands where a folder is needed: " + folder;
            return false;
        }
        // Only calls below the root refuse links. Prepare passes false, so a destination that is
        // itself a junction is still accepted.
        if (refuse_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            error = "a link stands where a folder is needed: " + folder;
            return false;
        }
        return true;
    }
    // ERROR_ALREADY_EXISTS covers a folder made by someone else between the attribute check and
    // this call.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = "cannot create the folder " + folder;
        return false;
    }
    return true;
}

}  // namespace

ExtractFolder::ExtractFolder(std::string root) : root_(std::move(root))
{
    // One trailing separator is dropped (double-byte aware), so that joins do not double it.
    size_t last = std::string::npos;
    ForEachSeparator(root_, [&](size_t i) { last = i; });
    // `root_.size() > 3` keeps the separator of a drive root such as `C:\`, whose meaning changes
    // without it.
    if (last != std::string::npos && last + 1 == root_.size() && root_.size() > 3)
        root_.pop_back();
}

bool ExtractFolder::Prepare(std::string& error)
{
    // The caller's own folder: its parents are created as they come (a drive root or a share
    // already exists and fails harmlessly).
    bool ok = true;
    ForEachSeparator(root_, [&](size_t i) {
        // Index 0 is skipped because its prefix would be empty. Failures here are ignored; the
        // final CreateOneFolder reports what matters.
        if (!ok || i == 0)
            return;
        const std::string prefix = root_.substr(0, i);
        if (GetFileAttributesA(prefix.c_str()) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(prefix.c_str(), nullptr);
    });
    return CreateOneFolder(root_, false, error);
}

bool ExtractFolder::MakeParents(const std::string& full, std::string& error)
{
    // Only the part below the destination is created here, each level checked for links.
    bool ok = true;
    ForEachSeparator(full, [&](size_t i) {
        // Only separators past the root's length count, so nothing at or above the root is touched
        // here. With root `D:\out` and full `D:\out\a\b.txt`, only `D:\out\a` is made.
        if (ok && i > root_.size())
            ok = CreateOneFolder(full.substr(0, i), true, error);
    });
    return ok;
}

bool ExtractFolder::MakeFolder(const std::string& relative, std::string& error)
{
    std::string full;
    if (!ResolveInsideRoot(root_, relative, full)) {
        error = "refused name: " + relative;
        return false;
    }
    return MakeParents(full, error) && CreateOneFolder(full, true, error);
}

std::unique_ptr<ExtractFolder::PendingFile> ExtractFolder::Begin(const std::string& relative, std::string& error)
{
    std::string full;
    if (!ResolveInsideRoot(root_, relative, full)) {
        error = "refused name: " + relative;
        return nullptr;
    }
    if (!MakeParents(full, error))
        return nullptr;
    // An existing plain file is allowed, and Commit later replaces it; a folder or link at the
    // target is refused.
    const DWORD existing = GetFileAttributesA(full.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        error = "a folder or link stands where a file is needed: " + full;
        return nullptr;
    }
    size_t slash = 0;
    ForEachSeparator(full, [&](size_t i) { slash = i; });
    auto pending = std::unique_ptr<PendingFile>(new PendingFile);
    // CREATE_NEW fails when the name exists, so a leftover temporary makes the loop try the next
    // counter value, up to 100 tries. Keeping the temporary in the target's folder lets Commit
    // finish with a rename within that folder.
    for (int attempt = 0; attempt < 100 && !pending->file_; ++attempt) {
        pending->temporary_ = full.substr(0, slash + 1) + "~unpack" + std::to_string(GetCurrentProcessId()) +
                              "_" + std::to_string(++counter_) + ".tmp";
        pending->file_ = tfilehandle(CreateFileA(pending->temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    }
    if (!pending->file_) {
        pending->temporary_.clear();
        error = "cannot write beside " + full;
        return nullptr;
    }
    pending->target_ = full;
    return pending;
}

ExtractFolder::PendingFile::~PendingFile()
{
    // The handle is closed first, because the file was opened with share mode 0 and DeleteFileA
    // cannot remove it while it is open.
    file_.reset();
    if (!committed_ && !temporary_.empty())
        DeleteFileA(temporary_.c_str());
}

bool ExtractFolder::PendingFile::Write(const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        // WriteFile takes a DWORD count, so large buffers go out in pieces of 1 GiB. A short write
        // counts as a failure.
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file_.get(), p, chunk, &written, nullptr) || written != chunk)
            return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

void ExtractFolder::PendingFile::SetTime(const FILETIME& time)
{
    if (file_)
        SetFileTime(file_.get(), nullptr, nullptr, &time);
}

FILETIME FileTimeFromUnix(uint64_t seconds)
{
    // 11644473600 is the number of seconds from 1601, FILETIME's origin, to 1970, and a tick is
    // 100 ns. For example, Unix second 0 gives 116444736000000000 ticks.
    const uint64_t ticks = (seconds + 11644473600ull) * 10000000ull;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

bool FileTimeFromDos(unsigned long dos, FILETIME& time)
{
    FILETIME local;
    // The date is taken from the high word and the time from the low word. It is read as local
    // time and converted to UTC.
    return DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos & 0xFFFF), &local) &&
           LocalFileTimeToFileTime(&local, &time);
}

bool ExtractFolder::PendingFile::Commit()
{
    if (!file_)
        return false;
    // The handle is released before closing, so a failed close leaves `file_` empty. `committed_`
    // then stays false, and the destructor deletes the temporary.
    const HANDLE handle = file_.release();
    if (!CloseHandle(handle))
        return false;
    // MOVEFILE_REPLACE_EXISTING lets the rename replace an older file of the same name in one
    // step.
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    committed_ = true;
    return true;
}

void WriteOutputText(char* output, unsigned long size, const std::string& text)
{
    if (output == nullptr || size == 0)
        return;
    // One byte is kept for the terminator: with size 8, a 20-byte message keeps its first 7 bytes.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(output, text.data(), n);
    output[n] = '\0';
}
