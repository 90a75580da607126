/*
 * Reads a request that comes in to the host into views of its method, command, version and header
 * lines, and builds the answers sent back, each headed "SHIORI/2.5". ReadShioriRequest copies the
 * text into the request first, so its views point into that copy; ReadShioriRequestInPlace points
 * them into the caller's text, which must outlive them. Value answers are written into a caller's
 * string, whole or between BeginShioriValueAnswer and EndShioriValueAnswer.
 */
#include "host/modules/shioriserve.h"

#include "host/modules/shiorirequest.h"

namespace {

constexpr std::string_view kVersion = "SHIORI/2.5";
// The lines of a value answer before its value line.
constexpr std::string_view kValueAnswerHead = "SHIORI/2.5 200 OK\r\nCharset: Shift_JIS\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "SHIORI/" followed by digits, a point and digits.
bool IsProtocolVersion(std::string_view text)
{
    // "SHIORI/2.5" passes; "SHIORI/2.", "SHIORI/.5" and "SHIORI/2.5x" fail, since each part needs
    // a digit and nothing may follow.
    constexpr std::string_view prefix = "SHIORI/";
    if (text.substr(0, prefix.size()) != prefix)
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

bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    // Blanks and control bytes are refused; any byte above the blank passes.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ')
            return false;
    return true;
}

// Two or three tokens split by single blanks, the last a protocol version.
bool ReadFirstLine(std::string_view line, ShioriIncomingRequest& out)
{
    std::string_view parts[3];
    size_t count = 0;
    size_t p = 0;
    // Splits at every blank: two blanks in a row or a blank at either end leave an empty part that
    // IsToken refuses. After the last part p runs one past the end. "TEST SHIORI/2.0" gives method
    // TEST and no command.
    while (p <= line.size()) {
        size_t q = p;
        while (q < line.size() && line[q] != ' ')
            ++q;
        // Checked before storing, so a fourth part is refused without writing past the three
        // slots.
        if (count == 3)
            return false;
        parts[count++] = line.substr(p, q - p);
        p = q + 1;
    }
    if (count < 2)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!IsToken(parts[i]))
            return false;
    if (!IsProtocolVersion(parts[count - 1]))
        return false;
    out.method = parts[0];
    out.command = count == 3 ? parts[1] : std::string_view();
    out.version = parts[count - 1];
    return true;
}

std::string Answer(std::string_view status, std::string_view lines)
{
    std::string out;
    // The 5 covers the blank and two CR LF; lines must bring their own line ends, so "204 No
    // Content" with none gives "SHIORI/2.5 204 No Content\r\n\r\n".
    out.reserve(kVersion.size() + status.size() + lines.size() + 5);
    out.append(kVersion).append(" ").append(status).append("\r\n").append(lines).append("\r\n");
    return out;
}

}  // namespace

std::string_view ShioriIncomingRequest::Header(std::string_view name) const
{
    // The first line of that name wins; a missing one gives an empty view, the same as an empty
    // value, which HasHeader tells apart.
    for (const auto& header : headers)
        if (header.first == name)
            return header.second;
    return std::string_view();
}

bool ShioriIncomingRequest::HasHeader(std::string_view name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return true;
    return false;
}

namespace {

// The request's lines read into views of `all`.
bool ReadRequestLines(std::string_view all, ShioriIncomingRequest& out)
{
    // Cleared first so a failed read leaves no views of an earlier text.
    out.method = out.command = out.version = std::string_view();
    out.headers.clear();
    if (all.empty())
        return false;
    size_t p = 0;
    bool first = true;
    while (p < all.size()) {
        // A line ends at LF, at CR LF, or at a CR that is the text's last byte; any other CR
        // and every NUL make the request unreadable.
        size_t end = FindLineBreakOrNul(all, p);
        size_t next = all.size();
        if (end == std::string_view::npos) {
            end = all.size();
        } else if (all[end] == '\n') {
            next = end + 1;
        } else if (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') {
            next = end + 2;
        } else if (all[end] != '\r' || end + 1 != all.size()) {
            return false;
        }
        const std::string_view line = all.substr(p, end - p);
        p = next;
        if (first) {
            if (!ReadFirstLine(line, out))
                return false;
            first = false;
            continue;
        }
        // The empty line ends the headers; anything after it is not read.
        if (line.empty())
            break;
        // The name ends at the first ": " (a plain walk: names are short).
        size_t colon = 0;
        while (colon + 1 < line.size() && (line[colon] != ':' || line[colon + 1] != ' '))
            ++colon;
        // "Sender:x" has no ": " and ": x" has an empty name, so both fail; "A: " gives the name A
        // and an empty value.
        if (colon + 1 >= line.size() || colon == 0)
            return false;
        // Filled in place: a pair built first and copied in would be stored and read back whole.
        auto& header = out.headers.emplace_back();
        header.first = std::string_view(line.data(), colon);
        header.second = std::string_view(line.data() + colon + 2, line.size() - colon - 2);
    }
    return !first;
}

}  // namespace

bool ReadShioriRequest(std::string_view text, ShioriIncomingRequest& out)
{
    // The copy is what the views point into, so the caller's text may go away afterwards.
    out.text.assign(text.data(), text.size());
    return ReadRequestLines(out.text, out);
}

bool ReadShioriRequestInPlace(std::string_view text, ShioriIncomingRequest& out)
{
    return ReadRequestLines(text, out);
}

std::string ShioriValueAnswer(const std::string& name, const std::string& value)
{
    std::string out;
    WriteShioriValueAnswer(name, value, out);
    return out;
}

void WriteShioriValueAnswer(std::string_view name, std::string_view value, std::string& out)
{
    // Example: name "Sentence" and value "hi" give "SHIORI/2.5 200 OK\r\nCharset:
    // Shift_JIS\r\nSentence: hi\r\n\r\n"; the 6 reserved covers ": " and the closing two CR LF.
    out.clear();
    out.reserve(kValueAnswerHead.size() + name.size() + value.size() + 6);
    BeginShioriValueAnswer(name, out);
    AppendRequestLineValue(value, out);
    EndShioriValueAnswer(out);
}

void BeginShioriValueAnswer(std::string_view name, std::string& out)
{
    out.clear();
    out.append(kValueAnswerHead);
    AppendRequestLineValue(name, out);
    out.append(": ");
}

void EndShioriValueAnswer(std::string& out)
{
    out.append("\r\n\r\n");
}

const std::string& ShioriOkAnswer()
{
    static const std::string answer = Answer("200 OK", "Charset: Shift_JIS\r\n");
    return answer;
}

const std::string& ShioriNoContentAnswer()
{
    static const std::string answer = Answer("204 No Content", std::string_view());
    return answer;
}

const std::string& ShioriBadRequestAnswer()
{
    static const std::string answer = Answer("400 Bad Request", std::string_view());
    return answer;
}
