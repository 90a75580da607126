#pragma once
#include <stdexcept>

// Thrown where the program cannot go on. Only the top level turns it into the ordinary exit path:
// the windows are destroyed in order, profiles saved (unless the settings were never fully read)
// and the process ends with exit code 0. Unit tests catch it.
class ProgramEnd : public std::runtime_error {
public:
    explicit ProgramEnd(const std::string& reason = std::string()) : std::runtime_error(reason) {}
};
