/*
 * Gives each test its own empty folder under the build's testtmp folder, which is deleted with
 * everything in it when the TestFolder ends, and turns build- and source-relative paths into the
 * form the platform's file API expects. PlatformPath does that conversion. BinaryPath and
 * SourcePath put the folder named by a compile-time macro in front, or return the relative path
 * unchanged when that macro is not defined. A folder's name joins the given name, the process id
 * and a counter shared by every TestFolder in the process, so two processes running tests side by
 * side do not clash.
 */
#pragma once
// A fresh, empty folder per test under the build folder, removed when the test ends; and the
// build's paths in the form the platform's file API expects.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// "/work/x/y" becomes "Z:\work\x\y" on Windows (wine maps the Unix root to Z:).
inline std::string PlatformPath(const std::string& unix_path)
{
#ifdef _WIN32
    std::string p = unix_path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // Only a path that starts at the root gets the drive prefix; a relative "a/b" just becomes
    // "a\b".
    if (!p.empty() && p[0] == '\\')
        p = "Z:" + p;
    return p;
#else
    return unix_path;
#endif
}

inline std::string BinaryPath(const std::string& relative)
{
#ifdef VELMOR_BINARY_DIR
    return PlatformPath(std::string(VELMOR_BINARY_DIR) + "/" + relative);
#else
    return relative;
#endif
}

inline std::string SourcePath(const std::string& relative)
{
#ifdef VELMOR_SOURCE_DIR
    return PlatformPath(std::string(VELMOR_SOURCE_DIR) + "/" + relative);
#else
    return relative;
#endif
}

class TestFolder {
public:
    explicit TestFolder(const std::string& name = "t")
    {
        // The atomic increment keeps two threads from taking the same number for their folders.
        static std::atomic<int> counter{0};
        const std::string base = BinaryPath("testtmp");
        std::filesystem::create_directories(base);
        for (;;) {
            path_ = base + Sep() + name + "-" + std::to_string(Pid()) + "-" + std::to_string(counter++);
            // create_directory returns false when the folder already exists, for example one left
            // by an earlier run that had the same process id, so the loop tries the next counter
            // value until it creates a new folder.
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TestFolder()
    {
        std::error_code ec;
        // Owner permissions are added back on the folder first so that remove_all can still empty
        // it; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, without trailing separator.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + Sep() + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(File(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    static std::string Sep()
    {
#ifdef _WIN32
        return "\\";
#else
        return "/";
#endif
    }

private:
    static long Pid();
    std::string path_;
};

}  // namespace testing_support

#ifdef _WIN32
#include <process.h>
inline long testing_support::TestFolder::Pid() { return _getpid(); }
#else
#include <unistd.h>
inline long testing_support::TestFolder::Pid() { return getpid(); }
#endif
