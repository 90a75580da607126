#pragma once
#include <cstdint>
#include <string>

// The few file-system operations the data-file codec and the profile files need, one file per
// platform. Dates are packed DOS date-times in local time (-1 = none), the form the rest of the
// host keeps file dates in.

bool DataFileExists(const std::string& path);           // a file (not a folder) of that name
bool DeleteDataFile(const std::string& path);           // true when no such file is left
// The file exists and is marked read-only: the user asked for it to be left alone, and it is,
// even where the platform would let a rename replace it.
bool DataFileReadOnly(const std::string& path);
bool RenameDataFile(const std::string& from, const std::string& to);  // fails when `to` exists
int32_t DataFileDate(const std::string& path);
void SetDataFileDate(const std::string& path, int32_t date);
// Creates the folder and its missing parents.
void MakeDataFolders(const std::string& folder);
// Serialises the changes of a ".det" key registry between processes and threads: a named lock
// derived from the registry's full path, held for the object's life. Locked() is false when
// the bounded wait (a few seconds) ran out.
class DataFileRegistryLock {
public:
    explicit DataFileRegistryLock(const std::string& registry_path);
    ~DataFileRegistryLock();
    DataFileRegistryLock(const DataFileRegistryLock&) = delete;
    DataFileRegistryLock& operator=(const DataFileRegistryLock&) = delete;
    bool Locked() const { return locked_; }

private:
    void* handle_ = nullptr;
    bool locked_ = false;
};

// A store released without a save that could be made: a line in "log\debug.txt" (stderr
// natively) and a notice for the exit of the windowed programs. Never throws.
void ReportLostSave(const std::string& path);
// The whole file; throws EInOutError when it cannot be opened or read.
std::string ReadDataFileBytes(const std::string& path);
