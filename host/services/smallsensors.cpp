// The two small sensors of the headline family: the screen-edge test and the music player's
// title format.
#include "host/services/smallsensors.h"

#include <shellapi.h>

#include "core/handles.h"
#include "foundation/filehelpers.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "host/services/headlinetext.h"

bool OffScreenSideways(const RECT& rect)
{
    return OffScreenSidewaysOf(rect.left, rect.right, WorkAreaRight());
}

std::string PlayerTitleFormat(const std::string& tempfolder, const tfindexecutable& findexecutable)
{
    // The lookup needs a file of the type; it is made in the temporary folder, which the host
    // may always write, and removed at once.
    ForceFolders(tempfolder);
    const std::string dummy = tempfolder + "dummy.mp3";
    {
        // Only made, and closed again before the lookup opens it.
        const tfilehandle file(
            CreateFileA(dummy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    const std::string program = findexecutable ? findexecutable(dummy) : FindAssociatedProgram(dummy);
    DeleteFileA(dummy.c_str());
    if (program.empty())
        return std::string();
    const std::string ini = ExtractFolder(program) + BareFileName(program) + ".ini";
    if (!IsExistingFile(ini))
        return std::string();
    auto read = [&ini](const char* section, const char* key) {
        char buffer[4096] = {};
        GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, ini.c_str());
        return std::string(buffer);
    };
    std::string format = read("Nullsoft MPEG Decoder", "id3_format_string");
    if (format.empty())
        format = read("Nitrane MPEG Decoder", "Id3FormatString");
    if (format.empty())
        format = "%1 - %2";
    return format;
}

std::string FindAssociatedProgram(const std::string& file)
{
    char program[MAX_PATH + 1] = {};
    const HINSTANCE result = FindExecutableA(file.c_str(), nullptr, program);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        return std::string();
    return program;
}
