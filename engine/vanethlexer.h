// Byte-level tokenizer of dictionary lines, words and inline scripts.
// It never fails: a malformed "$" sequence comes back as an end token that
// carries its raw bytes, which the compiler keeps as literal text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/numbertext.h"

// What each byte can be to the lexer, looked up once per byte.
enum TVanethByteClass : uint8_t {
    kVanethMark = 1,        // : ; , ] ( ! & | )
    kVanethBlank = 2,       // blank, tab
    kVanethStopper = 4,     // ends a plain text run: marks, blanks, "$" and the double quote
    kVanethLead = 8,        // a double-byte lead byte
    kVanethIdentifier = 16, // letters, digits and _ . @ -
    kVanethIdentifierFirst = 32,  // the same without "-"
};
struct TVanethByteClasses {
    uint8_t of[256];
    constexpr TVanethByteClasses() : of() {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            uint8_t k = 0;
            for (char mark : {':', ';', ',', ']', '(', '!', '&', '|', ')'})
                if (c == mark) k |= kVanethMark | kVanethStopper;
            if (c == ' ' || c == '\t') k |= kVanethBlank | kVanethStopper;
            if (c == '$' || c == '"') k |= kVanethStopper;
            if (IsVanethLeadByte(static_cast<unsigned char>(b))) k |= kVanethLead;
            if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.' || c == '@')
                k |= kVanethIdentifier | kVanethIdentifierFirst;
            if (c == '-') k |= kVanethIdentifier;
            of[b] = k;
        }
    }
};
inline constexpr TVanethByteClasses kVanethByteClasses{};
inline uint8_t VanethByteClass(char c) { return kVanethByteClasses.of[static_cast<unsigned char>(c)]; }

class TVanethLexer {
public:
    enum Kind { End = 0, Text = 1, EntryCallOpener = 2, ScriptOpener = 3, Mark = 4, Blanks = 5 };

    struct TToken {
        int kind = End;
        std::string text;
    };
    // Where the text of a token lies in the source: its bytes as they stand,
    // or a quoted string, quotes included, still to be unquoted.
    struct TSpan {
        size_t begin = 0;
        size_t end = 0;
        bool quoted = false;
    };

    explicit TVanethLexer(std::string source, size_t start = 0)
        : text(std::move(source)), position(start) {}

    bool AtEnd() const { return position >= text.size(); }

    // First position at or after the current one that is neither blank nor tab.
    size_t SkipBlanks() const {
        size_t p = position;
        while (p < text.size() && IsBlank(text[p])) ++p;
        return p;
    }
    // End of the quoted span that starts at the position (the position when none does).
    size_t ScanQuoted(char quote) const;
    // End of the identifier that starts at the position (the position when none does).
    size_t ScanIdentifier() const;
    // Identifiers separated by the separator, blanks or both; moves the position.
    size_t ReadIdentifierList(std::vector<std::string>& out, char separator);
    // The next identifier of such a list, past blanks and separators: its
    // span, or false with the position at the first byte that is neither.
    bool NextIdentifier(char separator, size_t& begin, size_t& end);
    TToken ReadToken();
    // The kind of the token at the position and where its text lies; moves
    // past it. Reads what ReadToken reads without copying it.
    int ReadTokenSpan(TSpan& span);
    // The text of the text token at the position (a plain run, or a quoted
    // string); moves past it.
    TSpan ReadTextSpan();
    // The text of a span read from this lexer, unquoted, appended to out.
    void AppendSpan(std::string& out, const TSpan& span) const;
    // The literal text at the position: text tokens (quoted strings unquoted)
    // and "]" marks, up to any other mark, a blank or a "$". Written to out,
    // which has room for the rest of the text (a literal is never longer than
    // the bytes it is read from); returns the bytes written and moves past it.
    // The compiler reads most of a word by it, in one pass (inline below).
    size_t ReadLiteralInto(char* out);
    // A phrase up to one of the delimiters or an entry-call opener; blanks at
    // both ends dropped, inner blanks kept, quoted strings unquoted.
    std::string ReadPhrase(const std::string& delimiters = ",");

    static bool IsMark(char c) { return (VanethByteClass(c) & kVanethMark) != 0; }
    static bool IsBlank(char c) { return (VanethByteClass(c) & kVanethBlank) != 0; }

    std::string text;
    size_t position;
    // How many "$(" the compiler is inside while it reads this text.
    unsigned scriptNesting = 0;
    // Where the compiler writes the code of a word before it copies it out;
    // kept with the text so that one buffer serves every word of a file.
    std::string workspace;
};

// The contents of a quoted string without its quotes; a backslash before the
// quote byte is dropped, every other backslash stays.
std::string Unquote(const std::string& quoted);
// The same for the quoted string of size bytes at data, appended to out.
void AppendUnquoted(std::string& out, const char* data, size_t size);
// The same for the quoted string at data, of at most size bytes, written to
// out, which has room for size bytes (the contents are never longer than the
// string); returns the bytes written and sets end to the length of the
// string, quotes included.
size_t UnquoteInto(char* out, const char* data, size_t size, size_t& end);

inline size_t TVanethLexer::ReadLiteralInto(char* out) {
    // The rules of ReadTextSpan, with the bytes copied as they are passed.
    const char* t = text.data();
    const size_t n = text.size();
    char* o = out;
    size_t p = position;
    while (p < n) {
        const char c = t[p];
        const uint8_t k = VanethByteClass(c);
        if (!(k & (kVanethStopper | kVanethLead))) {
            *o++ = c;
            ++p;
        } else if (k & kVanethLead) {
            // A lone lead byte at the very end is dropped.
            if (p + 1 < n) {
                o[0] = c;
                o[1] = t[p + 1];
                o += 2;
            }
            p += 2;
        } else if (c == '"') {
            size_t end = 0;
            o += UnquoteInto(o, t + p, n - p, end);
            p += end;
        } else if (c == ']') {
            *o++ = c;
            ++p;
        } else {
            break;
        }
    }
    position = p < n ? p : n;
    return static_cast<size_t>(o - out);
}
