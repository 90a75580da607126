// Writing a dictionary save file so that a failure leaves the old file whole.
#pragma once

#include <string>

// Writes the bytes to a temporary file beside the target, forces them to the
// disk and renames the temporary file over the target. A target marked
// read-only is left alone. The temporary file is created new (never an
// existing file opened), under a name made of the process id and a counter,
// so that two processes saving into one folder never share it. False, with
// the temporary file removed and the target untouched, when any step fails.
bool WriteSaveFile(const std::string& path, const std::string& bytes);

// The file exists, is not a folder, and is marked read-only.
bool IsReadOnlyFile(const std::string& path);
