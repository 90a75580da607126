#include "foundation/filebytes.h"

#include <cerrno>
#include <cstdio>

FileRead ReadFileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        // A name no file can have ("?", "*", "<" on Windows) is as missing as a file that is not there.
        return errno == ENOENT || errno == EINVAL || errno == ENOTDIR ? FileRead::missing : FileRead::failed;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        bytes.clear();
        return FileRead::failed;
    }
    return FileRead::ok;
}
