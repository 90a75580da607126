#pragma once
// Reading what a program under test left on disk, through the platform's own file API (the
// paths may hold code-page bytes that the C++ library would not take as they are).
#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// The whole file, or "<missing>" when it cannot be opened.
inline std::string ReadWholeFile(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(h);
    return bytes;
}

// Whether a file or folder of that name exists.
inline bool PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Calls `visit` for every file and folder below `folder` with its path relative to it ("\\"
// between the parts; `prefix` in front), a folder before what it holds.
inline void WalkTree(const std::string& folder, const std::function<void(const std::string& relative, bool is_folder)>& visit,
                     const std::string& prefix = std::string())
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const bool is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        visit(prefix + name, is_folder);
        if (is_folder)
            WalkTree(folder + "\\" + name, visit, prefix + name + "\\");
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

}  // namespace testing_support
