#pragma once
#include <string>

// Writes a whole file so that a failure leaves the old file whole: the bytes go to a temporary
// name beside the target, are flushed, and the temporary file is renamed over the target.
// Returns false (and removes the temporary file) when any step fails.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

// Renames `from` over `to`, replacing an existing `to` in one step.
bool RenameReplacing(const std::string& from, const std::string& to);
