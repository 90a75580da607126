/*
 * Builds request texts for conversation modules and completes texts written elsewhere.
 * ShioriRequest appends cleaned lines to one string, and each fixed or event request is a chain of
 * its Add calls closed by Text. CompleteRequestPieces walks a finished text once for its header
 * names, then lays out views of it and of constant lines, so the Sender and Charset lines it lacks
 * go in without a copy; CompleteRequest joins those views.
 */
#include "host/modules/shiorirequest.h"

#include <cstdint>
#include <cstring>

namespace {

const char kCrlf[] = "\r\n";

// The bytes at `at` are `name` followed by ":", and the colon lies inside the text.
bool NameAt(std::string_view text, size_t at, std::string_view name)
{
    // The bound check comes first: with at + size below the text's size, the colon index and the
    // compared bytes lie inside the text, so a name cut off at the text's end never matches.
    return at + name.size() < text.size() && text[at + name.size()] == ':' &&
           std::memcmp(text.data() + at, name.data(), name.size()) == 0;
}

// Which of the names the host looks for begin a line after the first ("\r\n" + name + ":"),
// found in one walk over the line ends.
struct HeaderNames {
    bool sender = false;
    bool charset = false;
    bool event = false;
};

// Only names right after a CR LF are seen, so the request line never counts, and a CR without LF
// is passed over. FindCr gives the text's size when no CR is left, which ends the walk. Example:
// "GET Version SHIORI/2.0\r\nSender: x\r\n\r\n" sets only sender.
HeaderNames FindHeaderNames(std::string_view text)
{
    HeaderNames found;
    for (size_t i = FindCr(text, 0); i + 1 < text.size(); i = FindCr(text, i + 1)) {
        if (text[i + 1] != '\n')
            continue;
        const size_t at = i + 2;
        found.sender = found.sender || NameAt(text, at, "Sender");
        found.charset = found.charset || NameAt(text, at, "Charset");
        found.event = found.event || NameAt(text, at, "Event");
    }
    return found;
}

}  // namespace

std::string RequestLineValue(const std::string& value)
{
    std::string out;
    AppendRequestLineValue(value, out);
    return out;
}

void AppendRequestLineValue(std::string_view value, std::string& out)
{
    // Runs of clean bytes go on whole: values seldom hold a line break at all.
    out.reserve(out.size() + value.size());
    size_t run = 0;
    // Each CR, LF or NUL at i closes a run: the run before it is copied and the byte itself
    // dropped, so "a\r\nb" gives "ab".
    for (size_t i = FindLineBreakOrNul(value); i != std::string_view::npos; i = FindLineBreakOrNul(value, run)) {
        out.append(value.data() + run, i - run);
        run = i + 1;
    }
    out.append(value.data() + run, value.size() - run);
}

// The request line is cleaned too, so it stays one line.
ShioriRequest::ShioriRequest(const std::string& request_line) : text_(RequestLineValue(request_line) + kCrlf) {}

ShioriRequest& ShioriRequest::Add(const std::string& name, const std::string& value)
{
    text_ += RequestLineValue(name);
    text_ += ": ";
    text_ += RequestLineValue(value);
    text_ += kCrlf;
    return *this;
}

std::string ShioriRequest::Text() const
{
    // The closing empty line goes onto a copy: text_ stays open, so more lines may still be added
    // and Text called again.
    return text_ + kCrlf;
}

std::string EventRequest(const std::string& event, std::initializer_list<std::string> references)
{
    return EventRequest(event, std::vector<std::string>(references));
}

std::string EventRequest(const std::string& event, const std::vector<std::string>& references)
{
    ShioriRequest request("GET Sentence SHIORI/2.2");
    request.Add("Event", event);
    int n = 0;
    for (const std::string& reference : references)
        request.Add("Reference" + std::to_string(n++), reference);
    return request.Text();
}

teventrequest& teventrequest::Header(const std::string& name, const std::string& value)
{
    headers.emplace_back(name, value);
    return *this;
}

teventrequest& teventrequest::Reference(int number, const std::string& value)
{
    references.emplace_back(number, value);
    return *this;
}

std::string EventRequest(const teventrequest& event)
{
    ShioriRequest request("GET Sentence SHIORI/2.2");
    for (const auto& [name, value] : event.headers)
        request.Add(name, value);
    request.Add("Event", event.event);
    for (const auto& [number, value] : event.references)
        request.Add("Reference" + std::to_string(number), value);
    return request.Text();
}

std::string VersionProbeRequest()
{
    return ShioriRequest("GET Version SHIORI/2.0").Add("Sender", "velmor").Add("Charset", "Shift_JIS").Text();
}

std::string StringRequest(const std::string& id)
{
    return ShioriRequest("GET String SHIORI/2.5")
        .Add("Sender", "velmor")
        .Add("ID", id)
        .Add("Charset", "Shift_JIS")
        .Text();
}

std::string TestRequest()
{
    return ShioriRequest("TEST SHIORI/2.0").Add("Sender", "velmor").Add("Charset", "Shift_JIS").Text();
}

std::string OwnerGhostRequest(const std::string& ghost_name, int version)
{
    // The version is the number VersionNumber makes: "SHIORI/2.3" gives 23 and the named NOTIFY
    // form, while 22 or 0 gives the plain "NOTIFY SHIORI/2.0".
    const char* line = version >= 23 ? "NOTIFY OwnerGhostName SHIORI/2.3" : "NOTIFY SHIORI/2.0";
    return ShioriRequest(line).Add("Sender", "velmor").Add("Ghost", ghost_name).Add("Charset", "Shift_JIS").Text();
}

std::string StatusRequest()
{
    return ShioriRequest("GET Status SHIORI/2.0").Add("Sender", "velmor").Add("Charset", "Shift_JIS").Text();
}

std::string MatchingWordRequest(const std::string& sentence)
{
    return ShioriRequest("GET Word SHIORI/2.0")
        .Add("Sender", "velmor")
        .Add("Charset", "Shift_JIS")
        .Add("Sentence", sentence)
        .Text();
}

std::string DmsWordRequest()
{
    return ShioriRequest("GET Word SHIORI/2.0")
        .Add("Sender", "velmor")
        .Add("Type", "\\dms")
        .Add("Charset", "Shift_JIS")
        .Text();
}

std::string WordByTypeRequest(const std::string& type)
{
    return ShioriRequest("GET Word SHIORI/2.0")
        .Add("Sender", "velmor")
        .Add("Charset", "Shift_JIS")
        .Add("Type", type)
        .Text();
}

std::string RandomSentenceRequest()
{
    return ShioriRequest("GET Sentence SHIORI/2.0").Add("Sender", "velmor").Add("Charset", "Shift_JIS").Text();
}

std::string GhostCommunicateRequest(const std::string& sender, int age, const std::string& sentence,
                                    const std::string& surface, const std::string (&references)[8])
{
    ShioriRequest request("GET Sentence SHIORI/2.3");
    request.Add("Sender", sender.empty() ? std::string("velmor") : sender)
        .Add("Age", std::to_string(age))
        .Add("Sentence", sentence);
    if (!surface.empty())
        request.Add("Surface", surface);
    // Only slots 0 to 7 exist; an empty one is skipped while the others keep their slot numbers,
    // so Reference0 and Reference3 may appear with nothing between them.
    for (int n = 0; n < 8; ++n)
        if (!references[n].empty())
            request.Add("Reference" + std::to_string(n), references[n]);
    return request.Add("Charset", "Shift_JIS").Text();
}

std::string UserCommunicateRequest(const std::string& sentence)
{
    return ShioriRequest("GET Sentence SHIORI/2.0")
        .Add("Sender", "User")
        .Add("Sentence", sentence)
        .Add("Charset", "Shift_JIS")
        .Text();
}

std::string DisplayChangeRequest(int bits_per_pixel, int width, int height)
{
    // Written as Reference0, Reference1 and Reference2 in that order: bits per pixel, width,
    // height.
    return EventRequest("OnDisplayChange",
                        {std::to_string(bits_per_pixel), std::to_string(width), std::to_string(height)});
}

size_t CompletedRequestPieces::Size() const
{
    size_t size = 0;
    for (size_t i = 0; i < count; ++i)
        size += piece[i].size();
    return size;
}

// Example with neither name: "GET Sentence SHIORI/2.2\r\nEvent: X\r\n\r\n" becomes the request
// line with its CR LF, the Sender line, then "Event: X" once the trim has cut its line ends, then
// the Charset lines with the closing empty line. At most four of the five slots are used.
CompletedRequestPieces CompleteRequestPieces(const std::string& text)
{
    const HeaderNames names = FindHeaderNames(text);
    const bool add_sender = !names.sender;
    // The Sender line never makes or hides a Charset line: the text's own lines decide.
    const bool add_charset = !names.charset;
    static const char kSenderLine[] = "Sender: velmor\r\n";
    static const char kCharsetLines[] = "\r\nCharset: Shift_JIS\r\n\r\n";
    CompletedRequestPieces out;
    out.required_version = names.event ? 22 : 20;
    auto add = [&out](std::string_view piece) { out.piece[out.count++] = piece; };
    const std::string_view all = text;
    const size_t end_of_first = add_sender ? all.find(kCrlf) : std::string_view::npos;
    if (!add_sender) {
        add(all);
    } else if (end_of_first == std::string_view::npos) {
        // A text without any CR LF is taken whole as the request line and closed here, before the
        // Sender line.
        add(all);
        add(kCrlf);
        add(kSenderLine);
    } else {
        // The split falls after the first CR LF, so the Sender line becomes the first header.
        add(all.substr(0, end_of_first + 2));
        add(kSenderLine);
        add(all.substr(end_of_first + 2));
    }
    if (add_charset) {
        // Only line ends are taken off before the header goes on: a text that lacks its closing
        // empty line keeps every byte of its last line. They may reach back over several pieces.
        while (out.count > 0) {
            // A piece trimmed to nothing is dropped and the one before it trimmed in turn:
            // "GET\r\n" with neither name keeps "GET\r\n", the Sender line without its CR LF, then
            // the Charset lines.
            std::string_view& last = out.piece[out.count - 1];
            while (!last.empty() && (last.back() == '\r' || last.back() == '\n'))
                last.remove_suffix(1);
            if (!last.empty())
                break;
            --out.count;
        }
        add(kCharsetLines);
    }
    return out;
}

std::string CompleteRequest(const std::string& text)
{
    const CompletedRequestPieces pieces = CompleteRequestPieces(text);
    std::string out;
    // Reserved from the summed piece sizes so the appends below never grow the string again.
    out.reserve(pieces.Size());
    for (size_t i = 0; i < pieces.count; ++i)
        out.append(pieces.piece[i]);
    return out;
}

int RequiredVersion(const std::string& text)
{
    return FindHeaderNames(text).event ? 22 : 20;
}

int VersionNumber(const std::string& version_text)
{
    // Digits are taken after the first slash with every point left out; a later slash or any other
    // byte makes it 0, and "SHIORI/2.10" gives 210.
    const size_t slash = version_text.find('/');
    if (slash == std::string::npos)
        return 0;
    std::string digits;
    for (size_t i = slash + 1; i < version_text.size(); ++i)
        if (version_text[i] != '.')
            digits += version_text[i];
    // Nine digits at most keep the number inside 32 bits; a longer one is no version.
    if (digits.empty() || digits.size() > 9)
        return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}
