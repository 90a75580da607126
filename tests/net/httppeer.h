#pragma once
// The Python HTTP peer that http_test.sh starts on 127.0.0.1 names its ports and its folder in
// the environment; the tests that talk to it read them here.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace httppeer
