/*
 * Shared entry work of both archiver libraries. ExtractWanted pulls member names through the
 * caller's `next` callback, filters them with MemberWanted and passes each wanted one to `extract`
 * with a single ExtractFolder. ReportFailure and GuardedRun put every outcome's message into the
 * caller's output buffer.
 */
#include "dlls/archiver/archiverentry.h"

#include <new>

#include "dlls/archiver/archivemembers.h"
#include "dlls/archiver/archiverresult.h"

int ReportFailure(int result, const std::string& message, char* output, unsigned long size)
{
    WriteOutputText(output, size, message);
    return result;
}

int ExtractWanted(const ArchiverCommand& command, const std::function<const std::string*()>& next,
                  const std::function<int(ExtractFolder& folder, std::string& error)>& extract,
                  char* output, unsigned long size)
{
    ExtractFolder folder(command.folder);
    std::string error;
    bool any = false;
    while (const std::string* name = next()) {
        if (!MemberWanted(*name, command.names))
            continue;
        // The destination is created only when the first wanted member appears, so a call whose
        // names match nothing creates no folder.
        if (!any && !folder.Prepare(error))
            return ReportFailure(kArchiverWriteFailed, error, output, size);
        any = true;
        const int result = extract(folder, error);
        if (result != kArchiverOk)
            return ReportFailure(result, error, output, size);
    }
    // With no names given, an archive without members still succeeds; with names given, no match
    // at all is a failure.
    if (!any && !command.names.empty())
        return ReportFailure(kArchiverNothingMatched, "no member matched", output, size);
    // Success still writes an empty text, which replaces whatever the buffer held.
    WriteOutputText(output, size, "");
    return kArchiverOk;
}

int GuardedRun(int (*run)(const char* command_line, char* output, unsigned long size),
               const char* command_line, char* output, unsigned long size)
{
    try {
        return run(command_line, output, size);
    } catch (const std::bad_alloc&) {
        return ReportFailure(kArchiverInternal, "out of memory", output, size);
    } catch (...) {
        return ReportFailure(kArchiverInternal, "internal error", output, size);
    }
}
