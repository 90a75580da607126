#include "host/modules/shiorirequest.h"

namespace {

const char kCrlf[] = "\r\n";

// A line after the first begins with `name` + ":".
bool HasHeader(const std::string& text, const std::string& name)
{
    const std::string key = std::string(kCrlf) + name + ":";
    return text.find(key) != std::string::npos;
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
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            out.append(value.data() + run, i - run);
            run = i + 1;
        }
    }
    out.append(value.data() + run, value.size() - run);
}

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
    return text_ + kCrlf;
}

std::string EventRequest(const std::string& event, std::initializer_list<std::string> references)
{
    ShioriRequest request("GET Sentence SHIORI/2.2");
    request.Add("Event", event);
    int n = 0;
    for (const std::string& reference : references)
        request.Add("Reference" + std::to_string(n++), reference);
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
    return EventRequest("OnDisplayChange",
                        {std::to_string(bits_per_pixel), std::to_string(width), std::to_string(height)});
}

std::string CompleteRequest(const std::string& text)
{
    std::string out = text;
    if (!HasHeader(out, "Sender")) {
        const size_t end_of_first = out.find(kCrlf);
        if (end_of_first == std::string::npos)
            out += std::string(kCrlf) + "Sender: velmor" + kCrlf;
        else
            out.insert(end_of_first + 2, std::string("Sender: velmor") + kCrlf);
    }
    if (!HasHeader(out, "Charset")) {
        // Only line ends are taken off before the header goes on: a text that lacks its closing
        // empty line keeps every byte of its last line.
        size_t end = out.size();
        while (end > 0 && (out[end - 1] == '\r' || out[end - 1] == '\n'))
            --end;
        out.resize(end);
        out += std::string(kCrlf) + "Charset: Shift_JIS" + kCrlf + kCrlf;
    }
    return out;
}

int RequiredVersion(const std::string& text)
{
    return HasHeader(text, "Event") ? 22 : 20;
}

int VersionNumber(const std::string& version_text)
{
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
