#include "foundation/atomicfile.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<unsigned> temp_counter{0};

std::string TemporaryNameFor(const std::string& path)
{
    // Beside the target, so that the rename stays on one volume.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp~", CurrentProcessNumber(), temp_counter.fetch_add(1) + 1);
    return path + suffix;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes)
{
    const std::string temp = TemporaryNameFor(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    bool written = false;
    bool renamed = false;
    if (ok) {
        renamed = written = RenameReplacing(temp, path);
        // Held open elsewhere all along: writing into the file is better than losing the change.
        if (!written)
            written = WriteInPlace(path, bytes);
    }
    // The temporary file stays only as the file itself: after the in-place write it is removed too.
    if (!renamed)
        std::remove(temp.c_str());
    return written;
}
