#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The module side of the conversation protocol: reading a request as a module receives it and
// writing the answer it gives. The host side is in shiorirequest.h and shioriresponse.h.

// A request as read. The parts are views into `text`, the request's own copy of the bytes, so
// that reading the next request into the same object reuses its storage: a module that keeps
// one of these answers a request without allocating for it. Not copyable (the views would point
// into the other object's text).
struct ShioriIncomingRequest {
    ShioriIncomingRequest() = default;
    ShioriIncomingRequest(const ShioriIncomingRequest&) = delete;
    ShioriIncomingRequest& operator=(const ShioriIncomingRequest&) = delete;

    std::string_view method;   // "GET", "NOTIFY", "TEST", ...
    std::string_view command;  // "Sentence", "String", "OwnerGhostName" ...; empty for "TEST SHIORI/2.0"
    std::string_view version;  // "SHIORI/2.2"
    std::vector<std::pair<std::string_view, std::string_view>> headers;
    std::string text;

    // The value of the first header line of that name (case matters); empty when there is none.
    std::string_view Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

// Reads a request: a first line "<method> [<command> ]SHIORI/<major>.<minor>", then header lines
// "<name>: <value>" ended by CR LF (a lone LF is taken too) up to an empty line or the end; what
// follows the empty line is not read. False for anything else: an empty text, a first line of
// another form, a NUL byte or a lone CR in a line, a header line without ": " or with an empty
// name. A value read holds no CR, LF or NUL.
bool ReadShioriRequest(std::string_view text, ShioriIncomingRequest& out);
// The same without the copy: the parts are views into `text` itself (`out.text` is left as it
// is), for a caller that is done with them before the text goes.
bool ReadShioriRequestInPlace(std::string_view text, ShioriIncomingRequest& out);

// The answers of a module of protocol 2.5, closed by an empty line.
// "SHIORI/2.5 200 OK", "Charset: Shift_JIS" and "<name>: <value>"; the value goes through
// RequestLineValue, so no CR, LF or NUL of it reaches the answer.
std::string ShioriValueAnswer(const std::string& name, const std::string& value);
// The same written into `out`, whose storage is reused.
void WriteShioriValueAnswer(std::string_view name, std::string_view value, std::string& out);
// The same in two steps around a value the caller appends itself (cleaned as RequestLineValue
// does): the lines up to the value ("...<name>: "), then the line's end and the closing empty line.
void BeginShioriValueAnswer(std::string_view name, std::string& out);
void EndShioriValueAnswer(std::string& out);
// "SHIORI/2.5 200 OK" with only the charset line.
const std::string& ShioriOkAnswer();
const std::string& ShioriNoContentAnswer();
const std::string& ShioriBadRequestAnswer();
