#pragma once
#include <cstdint>
#include <string>

#include "foundation/tstringlistex.h"

// Settings and description files are read through LoadDataFile and written through SaveDataFile.
// A file named by its base path may exist in one of several variants differing only in extension:
// plain text (".txt", ".aix", ".txx", the base itself) or scrambled (".thl", ".dft" with a key made
// from the file name, ".det" with a per-file key kept in the key registry "selvin.thl" of the
// current folder, and the legacy ".ddt" and ".dat" forms, which are converted to ".dft" on load).
// The scrambling is obfuscation, not protection: nothing secret belongs in these files.

// Fills `lines` from the first existing variant of `base` (".txt", ".aix", ".txx", ".thl", ".det",
// ".dft", ".ddt", ".dat", then the base itself) and returns the file it read (the base when none
// exists, the list then being empty). A ".det" file is re-keyed as it is read when the registry
// holds its entry; one without (read with the default key) is left as it is. Throws EInOutError
// when an existing file cannot be read or a conversion cannot be written, and ProgramEnd when a
// ".det" file cannot be re-keyed.
std::string LoadDataFile(tstringlistex& lines, const std::string& base);

// Writes the lines to `path`, scrambled as its extension (case-sensitive) asks: ".thl" and ".dft"
// with the name key, ".det" with a new registry key; anything else plain. A file that is replaced
// keeps its date. The write goes through a temporary file, so a failure (EInOutError, or
// ProgramEnd for ".det") leaves the old file whole. An existing ".det" file without an entry in
// the registry is never written over (ProgramEnd): its key may be another folder's.
void SaveDataFile(const tstringlistex& lines, const std::string& path);
// False for an existing ".det" file whose bytes have no entry in the key registry (it was read
// with the default key, and SaveDataFile refuses to write over it); true otherwise, also when
// the registry is busy (the save then reports that itself).
bool DetFileKeyed(const std::string& path);
// SaveDataFile, then the given date (nothing for -1).
void SaveDataFileKeepDate(const tstringlistex& lines, const std::string& path, int32_t date);
// Drops a first line that is exactly "[SAKURA]".
void StripSakuraHeader(tstringlistex& lines);
// Reseeds the codec's random source from the clock, unless a scramble is running.
void RandomizeUnlessScrambling();

// The file name of the key registry, opened in the process's current folder.
extern const char* const DataFileKeyRegistryName;
