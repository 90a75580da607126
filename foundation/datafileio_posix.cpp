/*
 * Implements the data-file operations with POSIX calls: stat for existence, type, mode and time,
 * and remove, rename, utime and mkdir for changes. Dates pass between time_t and the packed form
 * through local time, and the seconds lose their odd bit. The registry lock is one process-wide
 * recursive timed mutex, so it keeps threads apart but not processes.
 */
#include "foundation/datafileio.h"

#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <ctime>

bool DataFileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteDataFile(const std::string& path)
{
    // True also when the removal failed but nothing of that name is left, so a missing file counts
    // as deleted.
    return std::remove(path.c_str()) == 0 || !DataFileExists(path);
}

bool DataFileReadOnly(const std::string& path)
{
    // The mode bits, not access(): a program run by root must still leave such a file alone.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool RenameDataFile(const std::string& from, const std::string& to)
{
    struct stat st;
    // Any existing entry at `to`, a folder included, makes the rename fail instead of being
    // replaced.
    if (stat(to.c_str(), &st) == 0)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int32_t DataFileDate(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    struct tm t;
    const time_t when = st.st_mtime;
    if (!localtime_r(&when, &t) || t.tm_year < 80)
        return -1;
    // The high half holds the year minus 80 in 7 bits, the month in 4 and the day in 5; the low
    // half holds the hour in 5 bits, the minute in 6 and the halved seconds in 5.
    const uint32_t date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // For 13:45:37 this is 13 << 11 | 45 << 5 | 18, which reads back as 13:45:36.
    const uint32_t time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return static_cast<int32_t>((date << 16) | time);
}

void SetDataFileDate(const std::string& path, int32_t date)
{
    if (date == -1)
        return;
    const uint32_t packed = static_cast<uint32_t>(date);
    struct tm t = {};
    t.tm_year = static_cast<int>(((packed >> 25) & 0x7F) + 80);
    t.tm_mon = static_cast<int>(((packed >> 21) & 0x0F) - 1);
    t.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
    t.tm_min = static_cast<int>((packed >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((packed & 0x1F) * 2);
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    if (when == static_cast<time_t>(-1))
        return;
    struct utimbuf times;
    times.actime = when;
    times.modtime = when;
    utime(path.c_str(), &times);
}

void MakeDataFolders(const std::string& folder)
{
    std::string p = folder;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty())
        return;
    struct stat st;
    if (stat(p.c_str(), &st) == 0)
        return;
    const size_t slash = p.find_last_of('/');
    // Parents are made first; slash > 0 stops the recursion at a path such as "/a", whose parent
    // is the root.
    if (slash != std::string::npos && slash > 0)
        MakeDataFolders(p.substr(0, slash));
    mkdir(p.c_str(), 0777);
}

void ReportLostSave(const std::string& path)
{
    std::fprintf(stderr, "cannot save %s: the last changes to it are lost\n", path.c_str());
}

namespace {

// One process here (the native build has no host): threads are what must be kept apart.
std::recursive_timed_mutex& RegistryLock()
{
    static std::recursive_timed_mutex lock;
    return lock;
}

}  // namespace

DataFileRegistryLock::DataFileRegistryLock(const std::string&)
{
    // One lock for the whole process here: there is no handle to keep.
    handle_ = nullptr;
    // The path is ignored: every registry shares one mutex, and a thread that already holds it
    // takes it again without waiting.
    locked_ = RegistryLock().try_lock_for(std::chrono::seconds(5));
}

DataFileRegistryLock::~DataFileRegistryLock()
{
    if (locked_)
        RegistryLock().unlock();
}
