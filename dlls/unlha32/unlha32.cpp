// "unlha32.dll": extracts LHA archives (methods -lh0- to -lh7-, header levels 0 to 2) with the
// reader of lhasa. Only the command line the host gives is read (see archivercommand.h); every
// member is checked before anything is written (see archivemembers.h). Member paths are taken
// from the raw header bytes, not from lhasa's cleaned-up names: lhasa folds all-capital names
// to lower case and turns every 0x5C byte into a separator, which would break Shift-JIS names
// and hide what the archive really says from the safe-path check.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include "crc16.h"
}
#include "dlls/archiver/archivercommand.h"
#include "dlls/archiver/archiverentry.h"
#include "dlls/archiver/archivemembers.h"
#include "dlls/archiver/archiverresult.h"
#include "dlls/archiver/extractfolder.h"
#include "lha_reader.h"

namespace {

// One pass over the archive: lhasa's reader on a file of our own, directories as they come.
class LhaPass {
public:
    explicit LhaPass(const std::string& path)
    {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_)
            return;
        stream_ = lha_input_stream_from_FILE(file_);
        if (stream_)
            reader_ = lha_reader_new(stream_);
        if (reader_)
            lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
    }
    ~LhaPass()
    {
        if (reader_)
            lha_reader_free(reader_);
        if (stream_)
            lha_input_stream_free(stream_);
        if (file_)
            std::fclose(file_);
    }
    LhaPass(const LhaPass&) = delete;
    LhaPass& operator=(const LhaPass&) = delete;

    bool ok() const { return reader_ != nullptr; }
    // The next member as stored (lhasa's made-up directory entries skipped); null at the end.
    LHAFileHeader* Next()
    {
        for (;;) {
            LHAFileHeader* header = lha_reader_next_file(reader_);
            if (header == nullptr || !lha_reader_current_is_fake(reader_))
                return header;
        }
    }
    LHAReader* reader() const { return reader_; }
    long long FileSize() const
    {
        if (!file_ || _fseeki64(file_, 0, SEEK_END) != 0)
            return -1;
        return _ftelli64(file_);
    }

private:
    FILE* file_ = nullptr;
    LHAInputStream* stream_ = nullptr;
    LHAReader* reader_ = nullptr;
};

bool IsLhMethod(const char* method)
{
    return std::strlen(method) == 5 && std::memcmp(method, "-lh", 3) == 0 && method[3] >= '0' &&
           method[3] <= '7' && method[4] == '-';
}

bool IsFolderMethod(const char* method)
{
    return std::strcmp(method, LHA_COMPRESS_TYPE_DIR) == 0;
}

ArchiveMember Classify(LHAFileHeader* header, size_t index)
{
    ArchiveMember m;
    m.index = index;
    if (!LhaMemberPath(header->raw_data, header->raw_data_len, m.name))
        m.name.clear();  // refused as an empty name
    m.folder = IsFolderMethod(header->compress_method);
    m.size = header->length;
    m.link = header->symlink_target != nullptr;
    if (header->extra_flags & LHA_FILE_UNIX_PERMS) {
        const unsigned type = header->unix_perms & 0170000;
        m.link = m.link || type == 0120000;
        m.device = type != 0 && type != 0100000 && type != 0040000 && type != 0120000;
    }
    // -lh2- and -lh3- have no decoder in lhasa; other families (-lzs-, -pm?-) are refused.
    m.unsupported = !m.folder && (!IsLhMethod(header->compress_method) ||
                                  lha_decoder_for_name(header->compress_method) == nullptr);
    return m;
}

int ExtractMember(LHAReader* reader, LHAFileHeader* header, const ArchiveMember& m, ExtractFolder& folder,
                  std::vector<uint8_t>& buffer, std::string& error)
{
    if (m.folder)
        return folder.MakeFolder(m.name, error) ? kArchiverOk : kArchiverWriteFailed;
    auto pending = folder.Begin(m.name, error);
    if (!pending)
        return kArchiverWriteFailed;
    uint16_t crc = 0;
    uint64_t total = 0;
    for (;;) {
        const size_t n = lha_reader_read(reader, buffer.data(), buffer.size());
        if (n == 0)
            break;
        lha_crc16_buf(&crc, buffer.data(), n);
        if (!pending->Write(buffer.data(), n)) {
            error = "cannot write " + m.name;
            return kArchiverWriteFailed;
        }
        total += n;
    }
    if (total != m.size || crc != header->crc) {
        error = "CRC or length mismatch in " + m.name;
        return kArchiverDamaged;
    }
    if (header->timestamp != 0)
        pending->SetTime(FileTimeFromUnix(header->timestamp));
    if (!pending->Commit()) {
        error = "cannot write " + m.name;
        return kArchiverWriteFailed;
    }
    return kArchiverOk;
}

int Run(const char* command_line, char* output, unsigned long size)
{
    ArchiverCommand command;
    std::string error;
    if (command_line == nullptr || !ParseUnlhaCommand(command_line, command, error))
        return ReportFailure(kArchiverBadCommand, error, output, size);

    // First pass: every header, classified, before anything is written.
    const ExtractionLimits limits;
    std::vector<ArchiveMember> members;
    {
        LhaPass pass(command.archive);
        if (!pass.ok())
            return ReportFailure(kArchiverCannotOpen, "cannot open " + command.archive, output, size);
        unsigned long long end = 0;
        while (LHAFileHeader* header = pass.Next()) {
            if (members.size() > limits.max_members)
                break;  // CheckMembers refuses the count
            members.push_back(Classify(header, members.size()));
            end += header->raw_data_len + header->compressed_length;
        }
        // The headers and data must account for the whole file, but for the final zero byte:
        // a header that cannot be read ends lhasa's list early, and data cut short ends it late.
        const long long file_size = pass.FileSize();
        if (members.empty() || file_size < 0 || static_cast<unsigned long long>(file_size) < end ||
            static_cast<unsigned long long>(file_size) > end + 1)
            return ReportFailure(kArchiverCannotOpen, "not a whole LHA archive: " + command.archive, output, size);
    }
    error = CheckMembers(members, limits);
    if (!error.empty())
        return ReportFailure(kArchiverRefused, error, output, size);

    // Second pass: the wanted members, in the same order.
    LhaPass pass(command.archive);
    if (!pass.ok())
        return ReportFailure(kArchiverCannotOpen, "cannot open " + command.archive, output, size);
    std::vector<uint8_t> buffer(256 * 1024);
    LHAFileHeader* header = nullptr;
    size_t index = 0;
    const auto next = [&]() -> const std::string* {
        header = pass.Next();
        if (!header || index >= members.size())
            return nullptr;
        return &members[index++].name;
    };
    const auto extract = [&](ExtractFolder& folder, std::string& message) {
        return ExtractMember(pass.reader(), header, members[index - 1], folder, buffer, message);
    };
    return ExtractWanted(command, next, extract, output, size);
}

}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI Unlha(HWND, LPCSTR command_line, LPSTR output, DWORD size)
{
    return GuardedRun(Run, command_line, output, size);
}

// Neither mode changes anything: the library shows no window and never touches the cursor.
__declspec(dllexport) BOOL WINAPI UnlhaSetBackGroundMode(BOOL)
{
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI UnlhaSetCursorMode(BOOL)
{
    return TRUE;
}

}  // extern "C"
