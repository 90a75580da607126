#include "foundation/datafileio.h"

#include <windows.h>

#include "foundation/filehelpers.h"

bool DataFileExists(const std::string& path)
{
    return IsExistingFile(path);
}

bool DeleteDataFile(const std::string& path)
{
    return DeleteFileA(path.c_str()) || !IsExistingFile(path);
}

bool DataFileReadOnly(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0 && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool RenameDataFile(const std::string& from, const std::string& to)
{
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
