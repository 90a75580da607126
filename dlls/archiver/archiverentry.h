#pragma once
#include <functional>
#include <string>

#include "dlls/archiver/archivercommand.h"
#include "dlls/archiver/extractfolder.h"

// What the entries of both archiver libraries share: the failure report, the pass that writes
// the wanted members and the guard around a whole call.

// Copies `message` into the caller's output buffer and returns `result`.
int ReportFailure(int result, const std::string& message, char* output, unsigned long size);

// Writes the members the command wants, in archive order, after they were all checked. `next`
// moves to the next member and gives its name (null at the end); `extract` writes that member
// below the folder, giving an ArchiverResult and a message. The destination folder is made on
// the first wanted member; the first failure ends the pass. Returns the call's result with its
// message (empty on success) in the output buffer.
int ExtractWanted(const ArchiverCommand& command, const std::function<const std::string*()>& next,
                  const std::function<int(ExtractFolder& folder, std::string& error)>& extract,
                  char* output, unsigned long size);

// Runs one entry call; an exception never leaves the library but becomes kArchiverInternal.
int GuardedRun(int (*run)(const char* command_line, char* output, unsigned long size),
               const char* command_line, char* output, unsigned long size);
