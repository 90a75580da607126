// The one error a dictionary file raises: a malformed line. Its text is
// "error"; the file and line tell the user where.
#pragma once

#include <stdexcept>
#include <string>

class TVanethSyntaxError : public std::runtime_error {
public:
    TVanethSyntaxError(std::string file, size_t line)
        : std::runtime_error("error"), file(std::move(file)), line(line) {}

    // "error (file line n)", for the console.
    std::string Describe() const {
        return "error (" + file + " line " + std::to_string(line) + ")";
    }

    std::string file;
    size_t line;
};
