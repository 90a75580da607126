#pragma once
#include <string>
#include <utility>
#include <vector>

// The module side of the conversation protocol: reading a request as a module receives it and
// writing the answer it gives. The host side is in shiorirequest.h and shioriresponse.h.

struct ShioriIncomingRequest {
    std::string method;   // "GET", "NOTIFY", "TEST", ...
    std::string command;  // "Sentence", "String", "OwnerGhostName" ...; empty for "TEST SHIORI/2.0"
    std::string version;  // "SHIORI/2.2"
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header line of that name (case matters); empty when there is none.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// Reads a request: a first line "<method> [<command> ]SHIORI/<major>.<minor>", then header lines
// "<name>: <value>" ended by CR LF (a lone LF is taken too) up to an empty line or the end; what
// follows the empty line is not read. False for anything else: an empty text, a first line of
// another form, a NUL byte or a lone CR in a line, a header line without ": " or with an empty
// name.
bool ReadShioriRequest(const std::string& text, ShioriIncomingRequest& out);

// The answers of a module of protocol 2.5, closed by an empty line.
// "SHIORI/2.5 200 OK", "Charset: Shift_JIS" and "<name>: <value>"; the value goes through
// RequestLineValue, so no CR, LF or NUL of it reaches the answer.
std::string ShioriValueAnswer(const std::string& name, const std::string& value);
// "SHIORI/2.5 200 OK" with only the charset line.
std::string ShioriOkAnswer();
std::string ShioriNoContentAnswer();
std::string ShioriBadRequestAnswer();
