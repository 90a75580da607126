#include "host/modules/shioriserve.h"

#include "host/modules/shiorirequest.h"

namespace {

const char kVersion[] = "SHIORI/2.5";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "SHIORI/" followed by digits, a point and digits.
bool IsProtocolVersion(const std::string& text)
{
    const std::string prefix = "SHIORI/";
    if (text.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t i = prefix.size();
    const size_t major = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == major || i == text.size() || text[i] != '.')
        return false;
    const size_t minor = ++i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i > minor && i == text.size();
}

bool IsToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ')
            return false;
    return true;
}

bool ReadFirstLine(const std::string& line, ShioriIncomingRequest& out)
{
    std::vector<std::string> parts;
    size_t p = 0;
    while (p <= line.size()) {
        size_t q = line.find(' ', p);
        if (q == std::string::npos)
            q = line.size();
        parts.push_back(line.substr(p, q - p));
        p = q + 1;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const std::string& part : parts)
        if (!IsToken(part))
            return false;
    if (!IsProtocolVersion(parts.back()))
        return false;
    out.method = parts[0];
    out.command = parts.size() == 3 ? parts[1] : std::string();
    out.version = parts.back();
    return true;
}

std::string Answer(const std::string& status, const std::string& lines)
{
    return std::string(kVersion) + " " + status + "\r\n" + lines + "\r\n";
}

}  // namespace

std::string ShioriIncomingRequest::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return header.second;
    return std::string();
}

bool ShioriIncomingRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return true;
    return false;
}

bool ReadShioriRequest(const std::string& text, ShioriIncomingRequest& out)
{
    out = ShioriIncomingRequest();
    if (text.empty())
        return false;
    size_t p = 0;
    bool first = true;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        if (end > p && text[end - 1] == '\r')
            --end;
        const std::string line = text.substr(p, end - p);
        p = next;
        if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos)
            return false;
        if (first) {
            if (!ReadFirstLine(line, out))
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            break;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || colon == 0)
            return false;
        out.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return !first;
}

std::string ShioriValueAnswer(const std::string& name, const std::string& value)
{
    return Answer("200 OK", "Charset: Shift_JIS\r\n" + RequestLineValue(name) + ": " + RequestLineValue(value) + "\r\n");
}

std::string ShioriOkAnswer() { return Answer("200 OK", "Charset: Shift_JIS\r\n"); }

std::string ShioriNoContentAnswer() { return Answer("204 No Content", std::string()); }

std::string ShioriBadRequestAnswer() { return Answer("400 Bad Request", std::string()); }
