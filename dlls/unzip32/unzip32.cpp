// "UnZip32.dll": extracts ZIP archives (stored and deflate members) with the unzip reader of
// minizip over zlib. Only the command line the host gives is read (see archivercommand.h);
// every member is checked before anything is written (see archivemembers.h).
#include <windows.h>

#include <string>
#include <vector>

#include "dlls/archiver/archivercommand.h"
#include "dlls/archiver/archiverentry.h"
#include "dlls/archiver/archivemembers.h"
#include "dlls/archiver/archiverresult.h"
#include "dlls/archiver/extractfolder.h"
#include "unzip.h"

namespace {

// A ZIP name flagged as UTF-8 (general purpose bit 11) in the code page the file system
// speaks; empty (and so refused) when a character has no exact form there.
std::string NameInCodePage(const std::string& raw, bool utf8)
{
    if (!utf8 || raw.empty())
        return raw;
    const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw.data(), int(raw.size()), nullptr, 0);
    if (wide_size <= 0)
        return std::string();
    std::wstring wide(size_t(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw.data(), int(raw.size()), &wide[0], wide_size);
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::string();
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, &out[0], size, nullptr, &lossy);
    return lossy ? std::string() : out;
}

bool EndsWithFolderSeparator(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.back() == '/')
        return true;
    // A final "\" may be the trail byte of a double-byte character.
    bool separator = false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(name[i])) && i + 1 < name.size()) {
            ++i;
            separator = false;
        } else {
            separator = name[i] == '\\';
        }
    }
    return separator;
}

struct ZipMember {
    ArchiveMember member;
    unz64_file_pos position{};
    uLong crc = 0;
    uLong dos_date = 0;
};

class ZipArchive {
public:
    explicit ZipArchive(const std::string& path) : file_(unzOpen64(path.c_str())) {}
    ~ZipArchive()
    {
        if (file_)
            unzClose(file_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

// The members as the central directory lists them, each classified; false when the directory
// cannot be read.
bool ListMembers(unzFile zip, std::vector<ZipMember>& members, const ExtractionLimits& limits)
{
    std::vector<char> name(65536);
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        if (members.size() > limits.max_members)
            return true;  // CheckMembers refuses the count
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        ZipMember z;
        z.member.index = members.size();
        z.member.name = NameInCodePage(std::string(name.data(), info.size_filename), (info.flag & 0x800) != 0);
        z.member.folder = EndsWithFolderSeparator(z.member.name);
        z.member.size = info.uncompressed_size;
        z.member.encrypted = (info.flag & 1) != 0;
        z.member.unsupported = info.compression_method != 0 && info.compression_method != Z_DEFLATED;
        const unsigned host = unsigned(info.version >> 8) & 0xFF;
        if (host == 3 || host == 19) {
            // Unix and macOS keep the file mode in the high half of the attributes.
            const unsigned long type = (info.external_fa >> 16) & 0170000;
            z.member.link = type == 0120000;
            z.member.device = type != 0 && type != 0100000 && type != 0040000 && type != 0120000;
        } else {
            z.member.link = (info.external_fa & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        }
        z.crc = info.crc;
        z.dos_date = info.dosDate;
        if (unzGetFilePos64(zip, &z.position) != UNZ_OK)
            return false;
        members.push_back(z);
        status = unzGoToNextFile(zip);
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

int ExtractMember(unzFile zip, const ZipMember& z, ExtractFolder& folder, std::vector<char>& buffer,
                  std::string& error)
{
    if (z.member.folder)
        return folder.MakeFolder(z.member.name, error) ? kArchiverOk : kArchiverWriteFailed;
    if (unzGoToFilePos64(zip, &z.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        error = "cannot read " + z.member.name;
        return kArchiverDamaged;
    }
    auto pending = folder.Begin(z.member.name, error);
    if (!pending) {
        unzCloseCurrentFile(zip);
        return kArchiverWriteFailed;
    }
    uint64_t total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n < 0) {
            unzCloseCurrentFile(zip);
            error = "damaged data in " + z.member.name;
            return kArchiverDamaged;
        }
        if (n == 0)
            break;
        if (!pending->Write(buffer.data(), size_t(n))) {
            unzCloseCurrentFile(zip);
            error = "cannot write " + z.member.name;
            return kArchiverWriteFailed;
        }
        total += unsigned(n);
    }
    // The reader compares the CRC when the whole member was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK || total != z.member.size) {
        error = "CRC or length mismatch in " + z.member.name;
        return kArchiverDamaged;
    }
    FILETIME time;
    if (FileTimeFromDos(z.dos_date, time))
        pending->SetTime(time);
    if (!pending->Commit()) {
        error = "cannot write " + z.member.name;
        return kArchiverWriteFailed;
    }
    return kArchiverOk;
}

int Run(const char* command_line, char* output, unsigned long size)
{
    ArchiverCommand command;
    std::string error;
    if (command_line == nullptr || !ParseUnzipCommand(command_line, command, error))
        return ReportFailure(kArchiverBadCommand, error, output, size);
    ZipArchive zip(command.archive);
    if (!zip.get())
        return ReportFailure(kArchiverCannotOpen, "cannot open " + command.archive, output, size);
    const ExtractionLimits limits;
    std::vector<ZipMember> members;
    if (!ListMembers(zip.get(), members, limits))
        return ReportFailure(kArchiverCannotOpen, "cannot read the directory of " + command.archive, output, size);
    std::vector<ArchiveMember> checked;
    checked.reserve(members.size());
    for (const ZipMember& z : members)
        checked.push_back(z.member);
    error = CheckMembers(checked, limits);
    if (!error.empty())
        return ReportFailure(kArchiverRefused, error, output, size);

    std::vector<char> buffer(256 * 1024);
    size_t index = 0;
    const auto next = [&]() -> const std::string* {
        return index < members.size() ? &members[index++].member.name : nullptr;
    };
    const auto extract = [&](ExtractFolder& folder, std::string& message) {
        return ExtractMember(zip.get(), members[index - 1], folder, buffer, message);
    };
    return ExtractWanted(command, next, extract, output, size);
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI UnZip(HWND, LPCSTR command_line, LPSTR output, DWORD size)
{
    return GuardedRun(Run, command_line, output, size);
}

// Neither mode changes anything: the library shows no window and never touches the cursor.
__declspec(dllexport) BOOL WINAPI UnZipSetBackGroundMode(BOOL)
{
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI UnZipSetCursorMode(BOOL)
{
    return TRUE;
}

}  // extern "C"
