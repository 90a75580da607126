// libFuzzer target of what the archivers read from outside before writing anything: the raw LHA
// header walk, the member checks and the command-line reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dlls/archiver/archivercommand.h"
#include "dlls/archiver/archivemembers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path;
    if (LhaMemberPath(data, size, path)) {
        std::vector<ArchiveMember> members(1);
        members[0].name = path;
        CheckMembers(members, ExtractionLimits{});
        MemberWanted(path, {"install.txt"});
    }
    const std::string line(reinterpret_cast<const char*>(data), size);
    ArchiverCommand command;
    std::string error;
    ParseUnlhaCommand(line, command, error);
    ParseUnzipCommand(line, command, error);
    return 0;
}
