#include "foundation/filebytes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// A file that another program is replacing at this moment (renaming a new one over it) refuses
// to open for a moment; so does one a virus scanner holds. Such holds are short.
constexpr int kBusyRetries = 20;
constexpr int kBusyRetryMs = 10;

}  // namespace

FileRead ReadFileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int attempt = 0; !f && errno == EACCES && attempt < kBusyRetries; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
        f = std::fopen(path.c_str(), "rb");
    }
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
