#pragma once
#include <string>

// Writes a whole file so that a failure leaves the old file whole: the bytes go to a temporary
// name beside the target (unique across processes), are flushed, and the temporary file is
// renamed over the target, which keeps its attributes. When another program holds the target
// open (a virus scanner, a backup or sync tool) the rename is retried for a short while, and
// then the bytes are written into the target in place as a last resort. Returns false (and
// removes the temporary file) when the file could not be written.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

// Renames `from` over `to`, replacing an existing `to` in one step and keeping its attributes;
// retried for a short while when `to` is held open by another program.
bool RenameReplacing(const std::string& from, const std::string& to);

// Overwrites an existing file with the bytes (truncated to them); false when that fails.
bool WriteInPlace(const std::string& path, const std::string& bytes);

// The running process's id, which makes temporary names unique across processes.
unsigned long CurrentProcessNumber();
