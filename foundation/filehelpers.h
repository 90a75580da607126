#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "foundation/tstringlistex.h"

class TStream;

// Folders, file tests and listings, and the text files the host writes.

std::string AppFolder();     // folder of the program file, with trailing "\"
std::string LogFolder();     // AppFolder + "log\"
std::string LowerExeName();  // program file name without folder and extension, lower case
// One trailing "\" dropped, unless it is the trail byte of a double-byte character.
std::string DropTrailingBackslash(const std::string& path);
bool FolderExists(const std::string& path);
// The path exists and its attributes are not exactly the directory attribute alone.
bool IsExistingFile(const std::string& path);
void ForceFolders(const std::string& path);
bool IsRegularFileEntry(const WIN32_FIND_DATAA& entry);
// Every regular file directly in the folder as folder + "\" + name, in the file system's order.
void ListFilesInFolder(const std::string& folder, tstringlistex& list);
int FileSizeOf(const std::string& path);
uint32_t FileWriteStamp(const std::string& path);
// The modification date as a packed DOS date-time; -1 when the file cannot be opened.
int32_t FileDateOf(const std::string& path);
void SetFileDateOf(const std::string& path, int32_t date);
// The title of an ID3v1 tag; "" when the file has none.
std::string ReadMp3Title(const std::string& path);

// Modes: "a" append text + CR LF, "an" truncate then text + CR LF, "b" append the text,
// "bn" truncate then the text; anything else acts as "b". Throws EInOutError on failure.
void WriteTextFile(const std::string& path, const std::string& text, const std::string& mode);
void WriteStreamToFile(const std::string& path, TStream& stream, const std::string& mode);
// Keeps the last n lines of a text file.
void KeepLastLines(const std::string& path, int n);
// Appends a line to "debug.log" in the program folder; an empty text empties the file.
void DebugLog(const std::string& text);
void InfoBox(const std::string& text);
// Some command-line parameter equals the text, ignoring case.
bool HasSwitch(const std::string& name);
