#pragma once
#include <stdexcept>
#include <string>

// The generic error of the class library: index and size errors of lists and similar misuse.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message = std::string()) : std::runtime_error(message) {}
};

// A file that cannot be opened, read, created or written.
class EInOutError : public Exception {
public:
    explicit EInOutError(const std::string& message) : Exception(message) {}
};
