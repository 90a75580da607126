#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tstringlistex.h"

// The language picker's logic, apart from its window: which language files there are, how each
// is shown, which one is selected, and the write of the choice into velmor's settings file.
//
// A language file is any file directly in the folder "language\" of the program folder: a
// settings file whose top-level key "name" is its display name, in the file's own code page
// (LanguageTextCodePage). The picker only
// reads language files: each is read as the very file listed, decoded by its own extension, so
// that listing deletes, renames or creates nothing (a settings store opened on it would remove a
// ".dft" file, rename a ".dat" one and read an ".txt" twin instead of the file shown).

// The key of "profile\mainform.txt" that names velmor's language file, and the file selected
// when the settings name none.
extern const char* const LanguageFileNameKey;  // "languagefilename"
extern const char* const DefaultLanguageFile;  // "japan.lcl"

// Byte order: 0 when equal, otherwise the difference of the first differing bytes as unsigned
// numbers; a text that ends first counts as having a zero byte there, so a proper prefix sorts
// first and upper-case names come before lower-case ones.
int CompareNamesOrdinal(const std::string& a, const std::string& b);

// File names equal with ASCII letters compared without case; a double-byte character (by the
// system's lead-byte rule) is compared as it stands, so its trail byte is never folded.
bool SameFileNameIgnoringCase(const std::string& a, const std::string& b);

// The display name of one language file: the value of its first "name" line; its file name when
// it has none, the value is empty, or the file cannot be read.
std::string LanguageDisplayName(const std::string& path);

// The code page of a language file's texts, by its base name as velmor picks its own: "japan"
// 932, "korea" 949, "usa" 437 (case-blind); Shift-JIS, the picker's own, for any other name.
unsigned LanguageTextCodePage(const std::string& filename);

// The language files in the order shown: file names without folder, their display names and the
// code page each display name is in (0, the system's, for a file name shown in place of a name),
// index for index.
struct tlanguagelist {
    tstringlistex filenames;
    tstringlistex displaynames;
    std::vector<unsigned> codepages;
};

// Sorts the paths by CompareNamesOrdinal and reads each file's display name.
tlanguagelist BuildLanguageList(const tstringlistex& paths);
// Every regular file directly in the folder (full paths, the file system's order); nothing when
// the folder is missing. One implementation per platform.
void ListLanguageFolder(const std::string& folder, tstringlistex& paths);
// ListLanguageFolder, then BuildLanguageList.
tlanguagelist ReadLanguageFolder(const std::string& folder);

// The index of the first file name equal to `current` (SameFileNameIgnoringCase); -1 when none.
int32_t FindLanguageSelection(const tstringlistex& filenames, const std::string& current);

// The current language file named by the settings file at `profilepath` (its variants found as
// velmor finds them); DefaultLanguageFile when the key is missing or the file cannot be read.
std::string ReadCurrentLanguage(const std::string& profilepath);

// Writes `filename` as the key's first line of the settings file, keeping its other lines and its
// stored form (a scrambled variant stays scrambled), creating the file and its folder when
// missing. The file is replaced in one step: on failure the old file is whole, the result is
// false and `error` says why.
bool WriteLanguageChoice(const std::string& profilepath, const std::string& filename, std::string& error);
