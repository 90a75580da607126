/*
 * Works with paths and files through the Windows API and the C library. It finds the program's
 * folder; tests, creates and lists folders; reads file sizes, write stamps, DOS dates and ID3v1
 * titles; and writes or trims text files. The text and stream writers share WriteBytes. WriteBytes
 * sends a truncating mode ("an" or "bn") to WriteFileAtomic, so the old content is replaced whole,
 * and sends any other mode to AppendBytes; both paths throw EInOutError on failure.
 * DropTrailingBackslash runs before most folder operations so that joined paths get exactly one
 * separator.
 */
#include "foundation/filehelpers.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/atomicfile.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "core/messagebox.h"
#include "core/stream.h"
#include "foundation/texthelpers.h"

namespace {

std::string ProgramPath()
{
    char buffer[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A path that filled the whole buffer may be cut off, so it yields an empty text rather than a
    // wrong folder.
    return std::string(buffer, n < sizeof buffer ? n : 0);
}

bool Truncating(const std::string& mode)
{
    return mode == "an" || mode == "bn";
}

// Appends bytes to a file, creating it when missing.
void AppendBytes(const std::string& path, const std::string& bytes)
{
    // Empty data still creates a missing file as an empty one, but leaves an existing file
    // untouched.
    if (bytes.empty() && IsExistingFile(path))
        return;
    std::FILE* f = std::fopen(path.c_str(), IsExistingFile(path) ? "ab" : "wb");
    if (!f)
        throw EInOutError("cannot open " + path);
    bool ok = true;
    // Written in 64 KiB pieces; the loop stops at the first short write. The close result is also
    // checked, since buffered data is written then.
    for (size_t p = 0; p < bytes.size() && ok; p += 65536) {
        const size_t n = bytes.size() - p < 65536 ? bytes.size() - p : 65536;
        ok = std::fwrite(bytes.data() + p, 1, n, f) == n;
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        throw EInOutError("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::string& bytes, bool truncate)
{
    if (truncate) {
        // A new content replaces the old one whole or not at all.
        if (!WriteFileAtomic(path, bytes))
            throw EInOutError("cannot write " + path);
    } else {
        AppendBytes(path, bytes);
    }
}

}  // namespace

// The text is walked from its start, since the byte before a trail byte may itself look like a
// lead byte.
std::string DropTrailingBackslash(const std::string& path)
{
    bool ends_with_separator = false;
    for (size_t i = 0; i < path.size(); ++i) {
        // A lead byte with a following byte consumes both, so a trail byte equal to '\' never
        // counts as the separator. For "C:\x\" the last byte counts and "C:\x" is returned.
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
            ++i;
            ends_with_separator = false;
        } else {
            ends_with_separator = path[i] == '\\';
        }
    }
    return ends_with_separator ? path.substr(0, path.size() - 1) : path;
}

std::string AppFolder()
{
    return ExtractFolder(ProgramPath());
}

std::string LogFolder()
{
    return AppFolder() + "log\\";
}

std::string LowerExeName()
{
    std::string name = BareFileName(ProgramPath());
    // An empty name passes null instead of the address of a zero-length buffer.
    CharLowerBuffA(name.empty() ? nullptr : &name[0], static_cast<DWORD>(name.size()));
    return name;
}

bool FolderExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && a != FILE_ATTRIBUTE_DIRECTORY;
}

void ForceFolders(const std::string& path)
{
    const std::string p = DropTrailingBackslash(path);
    // A path of two characters or fewer, such as "C:", is a drive and is never created; an
    // existing folder ends the recursion.
    if (p.size() <= 2 || FolderExists(p))
        return;
    const std::string parent = DropTrailingBackslash(ExtractFolder(p));
    // Parents are created first and the deepest folder last; the inequality stops the recursion
    // when ExtractFolder makes no progress.
    if (parent != p && !parent.empty())
        ForceFolders(parent);
    CreateDirectoryA(p.c_str(), nullptr);
}

bool IsRegularFileEntry(const WIN32_FIND_DATAA& entry)
{
    const std::string name = entry.cFileName;
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name != "." && name != "..";
}

void ListFilesInFolder(const std::string& folder, tstringlistex& list)
{
    const std::string f = DropTrailingBackslash(folder);
    // The list is emptied even when the folder is missing or cannot be searched.
    list.Clear();
    if (!FolderExists(f))
        return;
    WIN32_FIND_DATAA entry;
    const tfindhandle h(FindFirstFileA((f + "\\*").c_str(), &entry));
    if (!h)
        return;
    do {
        if (IsRegularFileEntry(entry))
            list.Add(f + "\\" + entry.cFileName);
    } while (FindNextFileA(h.get(), &entry));
}

int FileSizeOf(const std::string& path)
{
    if (!IsExistingFile(path))
        return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<int>(data.nFileSizeLow);
}

uint32_t FileWriteStamp(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Only the low 32 bits of the last write time: enough to tell whether a file changed, not to
    // read as a time.
    return data.ftLastWriteTime.dwLowDateTime;
}

int32_t FileDateOf(const std::string& path)
{
    tfilehandle h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
    if (!h)
        return -1;
    FILETIME write, local;
    WORD date = 0, time = 0;
    const bool ok = GetFileTime(h.get(), nullptr, nullptr, &write) && FileTimeToLocalFileTime(&write, &local) &&
                    FileTimeToDosDateTime(&local, &date, &time);
    h.reset();
    if (!ok)
        return -1;
    // The DOS date goes in the high word and the DOS time in the low one, as SetFileDateOf unpacks
    // it; the handle is already closed above.
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

void SetFileDateOf(const std::string& path, int32_t date)
{
    // -1 is what FileDateOf gives for a file it cannot open, so the date is left alone.
    if (date == -1)
        return;
    const tfilehandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!h)
        return;
    FILETIME local, utc;
    const uint32_t packed = static_cast<uint32_t>(date);
    if (DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF), &local) &&
        LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(h.get(), nullptr, nullptr, &utc);
}

std::string ReadMp3Title(const std::string& path)
{
    // An ID3v1 tag is the last 128 bytes, starting "TAG", with the title at offset 3. A shorter
    // file or one without the tag has no title.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::string();
    char tag[128];
    bool ok = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) >= 128 && std::fseek(f, -128, SEEK_END) == 0 &&
              std::fread(tag, 1, sizeof tag, f) == sizeof tag;
    std::fclose(f);
    if (!ok || tag[0] != 'T' || tag[1] != 'A' || tag[2] != 'G')
        return std::string();
    std::string title(tag + 3, 30);
    size_t b = 0, e = title.size();
    // Title bytes are padded with zeros or spaces; both ends are trimmed of every byte up to and
    // including space.
    while (b < e && static_cast<unsigned char>(title[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(title[e - 1]) <= ' ')
        --e;
    return title.substr(b, e - b);
}

void WriteTextFile(const std::string& path, const std::string& text, const std::string& mode)
{
    // Only the file name goes through SafeFileName; the folder part is kept as given.
    const std::string target = ExtractFolder(path) + SafeFileName(ExtractFileName(path));
    const bool lines = mode == "a" || mode == "an";
    // Empty text empties the file in a truncating mode and does nothing at all in an appending
    // one, not even create the file.
    if (text.empty()) {
        if (Truncating(mode))
            WriteBytes(target, std::string(), true);
        return;
    }
    WriteBytes(target, lines ? text + "\r\n" : text, Truncating(mode));
}

void WriteStreamToFile(const std::string& path, TStream& stream, const std::string& mode)
{
    stream.SetPosition(0);
    // The stream is written from its start whatever its position, and no CR LF is added in any
    // mode.
    WriteBytes(path, stream.ReadRest(), Truncating(mode));
}

void KeepLastLines(const std::string& path, int n)
{
    if (!IsExistingFile(path))
        return;
    tstringlistex lines;
    lines.LoadFromFile(path);
    if (lines.Count() <= n)
        return;
    // Drop the head in one step instead of one line at a time.
    tstringlistex kept;
    for (int32_t i = lines.Count() - (n < 0 ? 0 : n); i < lines.Count(); ++i)
        kept.Add(lines[i]);
    kept.SaveToFile(path);
}

void DebugLog(const std::string& text)
{
    if (text.empty())
        WriteTextFile(AppFolder() + "debug.log", std::string(), "bn");
    else
        WriteTextFile(AppFolder() + "debug.log", text, "a");
}

void InfoBox(const std::string& text)
{
    ShowMessageBox(text, std::string(), MB_OK | MB_ICONINFORMATION);
}

bool HasSwitch(const std::string& name)
{
    const std::string wanted = LowerText(name);
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < __argc; ++i)
        if (__argv[i] && LowerText(__argv[i]) == wanted)
            return true;
    return false;
}
