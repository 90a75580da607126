#include "engine/savefile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "foundation/atomicfile.h"

namespace {

std::atomic<unsigned> saveCounter{0};

#ifdef _WIN32
unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }
int CreateNew(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int written = _write(fd, data, part);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
// FlushFileBuffers underneath: the bytes are on the disk when it returns.
bool ForceToDisk(int fd) { return _commit(fd) == 0; }
bool CloseFile(int fd) { return _close(fd) == 0; }
#else
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
int CreateNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666); }
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
bool ForceToDisk(int fd) { return fsync(fd) == 0; }
bool CloseFile(int fd) { return close(fd) == 0; }
#endif

// Creates a temporary file beside the target (the rename then stays on one
// volume) under a name no other save uses: the process id keeps processes
// apart, the counter the saves of one process, and the exclusive create
// steps past any file of that name already there.
int CreateTemporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.tmp~", ProcessId(), saveCounter.fetch_add(1) + 1);
        temp = path + suffix;
        const int fd = CreateNew(temp);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) == S_IFDIR) return false;
#ifdef _WIN32
    return (st.st_mode & _S_IWRITE) == 0;
#else
    // The mode bits, not access(): a program run by root must still leave such a file alone.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

bool WriteSaveFile(const std::string& path, const std::string& bytes) {
    // The rename would replace a read-only file on some systems: the user
    // marked it to be left alone, so it is.
    if (IsReadOnlyFile(path)) return false;
    std::string temp;
    const int fd = CreateTemporary(path, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = ok && ForceToDisk(fd);
    ok = CloseFile(fd) && ok;
    ok = ok && !IsReadOnlyFile(path) && RenameReplacing(temp, path);
    if (!ok) std::remove(temp.c_str());
    return ok;
}
