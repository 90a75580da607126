/*
 * POSIX versions of the atomic-write helpers: rename() replaces the target in one step and
 * getpid() numbers the process.
 */
#include "foundation/atomicfile.h"

#include <unistd.h>

#include <cstdio>

bool RenameReplacing(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool WriteInPlace(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");  // only an existing file
    if (!f)
        return false;
    // Emptied first, so a shorter new content leaves none of the old tail behind.
    bool ok = ftruncate(fileno(f), 0) == 0;
    ok = ok && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

unsigned long CurrentProcessNumber()
{
    return static_cast<unsigned long>(getpid());
}
