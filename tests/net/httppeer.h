#pragma once
// The Python HTTP peer that http_test.sh starts on 127.0.0.1 names its ports and its folder in
// the environment; the tests that talk to it read them here.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/testfolder.h"

namespace httppeer {

// The variable's value, empty when it is not set.
inline std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The peer's port, its second port (the proxy), a port where nothing listens, and its folder
// as a path the program under test takes (no trailing "\").
inline std::string Port() { return Env("VELMOR_HTTP_PORT"); }
inline std::string Port2() { return Env("VELMOR_HTTP_PORT2"); }
inline std::string ClosedPort() { return Env("VELMOR_HTTP_CLOSED"); }
inline std::string Folder() { return testing_support::PlatformPath(Env("VELMOR_HTTP_DIR")); }

// The whole file, empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a file where the peer serves it, below its folder "www".
inline void WriteServed(const std::string& path, const std::string& bytes)
{
    const std::string full = Folder() + "\\www\\" + path;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Where the peer writes every request it receives, one after another.
inline std::string RequestLog() { return Folder() + "\\requests.log"; }

// The requests in the log, in order, each with the blank line that ends it.
inline std::vector<std::string> Requests()
{
    std::vector<std::string> out;
    const std::string all = ReadFile(RequestLog());
    size_t p = 0;
    while (p < all.size()) {
        const size_t q = all.find("\r\n\r\n", p);
        const size_t end = q == std::string::npos ? all.size() : q + 4;
        out.push_back(all.substr(p, end - p));
        p = end;
    }
    return out;
}

}  // namespace httppeer
