#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Request texts for conversation modules. A request is lines ended by CR LF and closed by an
// empty line. Every value the host places into a line goes through RequestLineValue, so that
// nothing taken from outside can end a line early or add a header of its own.

// The value without CR, LF and NUL bytes.
std::string RequestLineValue(const std::string& value);
// The same appended to `out`.
void AppendRequestLineValue(std::string_view value, std::string& out);
// Texts are searched eight bytes at a time: a word is read whole and its bytes equal to one
// value flagged together. Of the flags the lowest is the first such byte: a false flag only ever
// follows a true one.
namespace shioritext {
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
// A nonzero value when one of the word's bytes is zero.
inline uint64_t ZeroByteIn(uint64_t v) { return (v - kOnes) & ~v & kHighs; }
inline uint64_t Word(std::string_view text, size_t at)
{
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    return word;
}
inline size_t FirstFlagged(uint64_t flags) { return static_cast<size_t>(__builtin_ctzll(flags) / 8); }
}  // namespace shioritext

// Where the first CR, LF or NUL byte of the text lies, from `from` on; npos when there is none.
// Inline: readers of requests ask it once per line.
inline size_t FindLineBreakOrNul(std::string_view text, size_t from = 0)
{
    using namespace shioritext;
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        const uint64_t word = Word(text, i);
        if (const uint64_t found =
                ZeroByteIn(word) | ZeroByteIn(word ^ (kOnes * '\r')) | ZeroByteIn(word ^ (kOnes * '\n')))
            return i + FirstFlagged(found);
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\0')
            return i;
    }
    return std::string_view::npos;
}

// Where the next CR lies, from `from` on; the text's size when there is none.
inline size_t FindCr(std::string_view text, size_t from)
{
    using namespace shioritext;
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8)
        if (const uint64_t found = ZeroByteIn(Word(text, i) ^ (kOnes * '\r')))
            return i + FirstFlagged(found);
    while (i < text.size() && text[i] != '\r')
        ++i;
    return i;
}

// Where the next CR LF starts, from `from` on; npos when there is none.
inline size_t FindCrLf(std::string_view text, size_t from = 0)
{
    for (size_t i = FindCr(text, from); i + 1 < text.size(); i = FindCr(text, i + 1))
        if (text[i + 1] == '\n')
            return i;
    return std::string_view::npos;
}

// Builds a request line by line.
class ShioriRequest {
public:
    explicit ShioriRequest(const std::string& request_line);
    // Adds "name: value"; the value is cleaned by RequestLineValue.
    ShioriRequest& Add(const std::string& name, const std::string& value);
    // The lines and the closing empty line.
    std::string Text() const;

private:
    std::string text_;
};

// An event with its references: "GET Sentence SHIORI/2.2", "Event: " + event, then "Reference" +
// n + ": " + value for every reference in order (empty ones included, so the numbers stay), and
// the closing empty line. Every event the host tells the module is built here.
std::string EventRequest(const std::string& event, std::initializer_list<std::string> references = {});
std::string EventRequest(const std::string& event, const std::vector<std::string>& references);
// An event whose request names its lines one by one: header lines that go before the "Event" line
// (who sends it), then references that carry numbers of their own, written in the order given.
// Numbers may be skipped: only the references given are written.
struct teventrequest {
    explicit teventrequest(const std::string& name) : event(name) {}
    teventrequest& Header(const std::string& name, const std::string& value);
    teventrequest& Reference(int number, const std::string& value);

    std::string event;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<int, std::string>> references;
};
std::string EventRequest(const teventrequest& event);

// The fixed requests the module host sends itself.
std::string VersionProbeRequest();
std::string StringRequest(const std::string& id);
std::string TestRequest();
// The owner notification in the form for the module's protocol version (version x 10).
std::string OwnerGhostRequest(const std::string& ghost_name, int version);
std::string StatusRequest();
std::string MatchingWordRequest(const std::string& sentence);
std::string DmsWordRequest();
std::string WordByTypeRequest(const std::string& type);
std::string RandomSentenceRequest();
// COMMUNICATE from another ghost; an empty sender becomes "velmor", empty references are left out.
std::string GhostCommunicateRequest(const std::string& sender, int age, const std::string& sentence,
                                    const std::string& surface, const std::string (&references)[8]);
// COMMUNICATE typed by the user.
std::string UserCommunicateRequest(const std::string& sentence);
std::string DisplayChangeRequest(int bits_per_pixel, int width, int height);

// Adds "Sender: velmor" after the request line when no header line is named "Sender", and
// "Charset: Shift_JIS" before the closing empty line when none is named "Charset". Only header
// names count: a value that holds the word (a script in a reference) changes nothing.
std::string CompleteRequest(const std::string& text);
// The same bytes as pieces of the text and of constant lines, in order, so that a caller can
// write them straight where they go (the block handed to a module) without joining them first.
// The pieces point into the text, which must outlive them.
struct CompletedRequestPieces {
    std::string_view piece[5];
    size_t count = 0;
    // RequiredVersion of the text, found in the same walk.
    int required_version = 20;
    size_t Size() const;
};
CompletedRequestPieces CompleteRequestPieces(const std::string& text);
// The protocol version (x 10) a module needs for the request: 22 for events (a header line named
// "Event"), else 20.
int RequiredVersion(const std::string& text);
// The number of a version text: everything after the first "/" with the points removed, when
// that is a decimal number ("SHIORI/2.3" gives 23); 0 otherwise.
int VersionNumber(const std::string& version_text);
