// Byte-level tokenizer of dictionary lines, words and inline scripts.
// It never fails: a malformed "$" sequence comes back as an end token that
// carries its raw bytes, which the compiler keeps as literal text.
#pragma once

#include <string>
#include <vector>

class TVanethLexer {
public:
    enum Kind { End = 0, Text = 1, EntryCallOpener = 2, ScriptOpener = 3, Mark = 4, Blanks = 5 };

    struct TToken {
        int kind = End;
        std::string text;
    };

    explicit TVanethLexer(std::string source, size_t start = 0)
        : text(std::move(source)), position(start) {}

    bool AtEnd() const { return position >= text.size(); }

    // First position at or after the current one that is neither blank nor tab.
    size_t SkipBlanks() const;
    // End of the quoted span that starts at the position (the position when none does).
    size_t ScanQuoted(char quote) const;
    // End of the identifier that starts at the position (the position when none does).
    size_t ScanIdentifier() const;
    // Identifiers separated by the separator, blanks or both; moves the position.
    size_t ReadIdentifierList(std::vector<std::string>& out, char separator);
    TToken ReadToken();
    // A phrase up to one of the delimiters or an entry-call opener; blanks at
    // both ends dropped, inner blanks kept, quoted strings unquoted.
    std::string ReadPhrase(const std::string& delimiters = ",");

    static bool IsMark(char c);
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static bool IsWordStopper(char c);

    std::string text;
    size_t position;
    // How many "$(" the compiler is inside while it reads this text.
    unsigned scriptNesting = 0;
};

// The contents of a quoted string without its quotes; a backslash before the
// quote byte is dropped, every other backslash stays.
std::string Unquote(const std::string& quoted);
