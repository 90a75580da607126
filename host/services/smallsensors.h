#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Two small sensors of the headline family: whether a window strays off the screen sideways,
// and the title format of the music player that opens ".mp3" files.

// More than a third of the rectangle's width lies left of x = 0 or right of the work area's
// right edge.
bool OffScreenSideways(const RECT& rect);

// The program the system opens the file with ("" when none).
std::string FindAssociatedProgram(const std::string& file);
using tfindexecutable = std::function<std::string(const std::string& file)>;
// The player's "id3_format_string" of section "Nullsoft MPEG Decoder", else "Id3FormatString" of
// "Nitrane MPEG Decoder", else "%1 - %2", read from the player's own ini file (its path with
// ".ini"); "" without a player or ini file. The lookup uses an empty "dummy.mp3" made in
// `tempfolder` (with its trailing "\") and deleted again; `findexecutable` replaces the system's
// lookup (tests).
std::string PlayerTitleFormat(const std::string& tempfolder, const tfindexecutable& findexecutable = nullptr);
