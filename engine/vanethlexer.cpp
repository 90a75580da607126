/*
 * Reads a dictionary or script text from position, which each reading call moves forward, while
 * the Scan methods only report where a scan would end. Tokens are the "${" and "$(" openers,
 * single marks, blank runs, and text spans that are quoted strings or runs up to a stopper byte.
 * Spans keep offsets, and AppendSpan copies them, unquoting quoted ones. A lead byte and the byte
 * after it are stepped over together.
 */
#include "engine/vanethlexer.h"

#include <algorithm>

// Returns the index just past the closing quote, the text's end when nothing closes it, or
// position itself when no quote stands there.
size_t TVanethLexer::ScanQuoted(char quote) const {
    size_t p = position;
    if (p >= text.size() || text[p] != quote) return p;
    size_t i = p + 1;
    while (i < text.size()) {
        if (text[i] == quote) return i + 1;
        // The escaped byte is stepped over whatever it is, so an escaped quote does not close the
        // string.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        if (IsVanethLeadByte(text[i]) && i + 1 < text.size())
            i += 2;
        else
            i += 1;
    }
    return i;
}

size_t TVanethLexer::ScanIdentifier() const {
    const char* t = text.data();
    const size_t n = text.size();
    size_t i = position;
    // The first byte may be anything the rest may be but "-".
    uint8_t allowed = kVanethIdentifierFirst;
    while (i < n) {
        const uint8_t k = VanethByteClass(t[i]);
        if (k & allowed)
            i += 1;
        else if ((k & kVanethLead) && i + 1 < n)
            i += 2;
        else
            break;
        allowed = kVanethIdentifier;
    }
    return i;
}

// Blanks and separators between identifiers are both skipped, so "a, b,,c d" yields a, b, c and d;
// reading stops at the first other byte, with position past any blanks before it.
size_t TVanethLexer::ReadIdentifierList(std::vector<std::string>& out, char separator) {
    size_t b = 0, e = 0;
    while (NextIdentifier(separator, b, e)) out.emplace_back(text, b, e - b);
    position = SkipBlanks();
    return position;
}

bool TVanethLexer::NextIdentifier(char separator, size_t& begin, size_t& end) {
    while (position < text.size()) {
        begin = position = SkipBlanks();
        end = position = ScanIdentifier();
        if (begin != end) return true;
        if (position < text.size() && text[position] == separator) {
            ++position;
            continue;
        }
        break;
    }
    return false;
}

TVanethLexer::TToken TVanethLexer::ReadToken() {
    TToken token;
    TSpan span;
    token.kind = ReadTokenSpan(span);
    AppendSpan(token.text, span);
    return token;
}

int TVanethLexer::ReadTokenSpan(TSpan& span) {
    span = TSpan();
    span.begin = span.end = position;
    if (position >= text.size()) return End;
    const char c = text[position];
    if (c == '$') {
        // "${" and "$(" open only with something after them; otherwise the
        // "$" and the byte after it are a malformed sequence kept as it stands.
        int kind = End;
        // At least one byte must follow the opener: "${" at the very end of the text comes back as
        // End, its two bytes still consumed.
        if (position + 2 < text.size() && (text[position + 1] == '{' || text[position + 1] == '('))
            kind = text[position + 1] == '{' ? EntryCallOpener : ScriptOpener;
        // The min keeps a lone "$" at the end from moving position past the text.
        span.end = position = std::min(position + 2, text.size());
        return kind;
    }
    if (IsMark(c)) {
        span.end = ++position;
        return Mark;
    }
    if (IsBlank(c)) {
        span.end = position = SkipBlanks();
        return Blanks;
    }
    span = ReadTextSpan();
    return Text;
}

TVanethLexer::TSpan TVanethLexer::ReadTextSpan() {
    TSpan span;
    span.begin = position;
    if (position < text.size() && text[position] == '"') {
        span.end = position = ScanQuoted('"');
        span.quoted = true;
        return span;
    }
    const char* t = text.data();
    const size_t n = text.size();
    size_t p = position;
    while (p < n) {
        const uint8_t k = VanethByteClass(t[p]);
        if (!(k & (kVanethStopper | kVanethLead))) {
            ++p;
        } else if (k & kVanethStopper) {
            break;
        } else if (p + 1 < n) {
            p += 2;
        } else {
            // A lone lead byte at the very end is dropped.
            span.end = p;
            position = n;
            return span;
        }
    }
    span.end = position = p;
    return span;
}

void TVanethLexer::AppendSpan(std::string& out, const TSpan& span) const {
    if (span.quoted)
        AppendUnquoted(out, text.data() + span.begin, span.end - span.begin);
    else
        out.append(text, span.begin, span.end - span.begin);
}

std::string TVanethLexer::ReadPhrase(const std::string& delimiters) {
    position = SkipBlanks();
    std::string result, pending;
    while (position < text.size()) {
        size_t at = position;
        TToken token = ReadToken();
        if ((token.kind == Mark && delimiters.find(token.text[0]) != std::string::npos) ||
            token.kind == EntryCallOpener) {
            // The stopping token is left unread, with position back at its start, for the caller
            // to take.
            position = at;
            break;
        }
        // A blank run is written only before a later token, so trailing blanks are dropped and
        // inner runs kept: "  a  b ," with delimiter "," gives "a  b".
        if (token.kind == Blanks) {
            pending = token.text;
        } else {
            result += pending;
            pending.clear();
            result += token.text;
        }
    }
    return result;
}

std::string Unquote(const std::string& t) {
    std::string out;
    AppendUnquoted(out, t.data(), t.size());
    return out;
}

void AppendUnquoted(std::string& out, const char* t, size_t size) {
    const size_t before = out.size();
    size_t end = 0;
    out.resize(before + size);
    // Unquoting never lengthens the text, because the opening quote is dropped, so the buffer
    // grows to the input size and is cut back to what was written.
    out.resize(before + UnquoteInto(&out[before], t, size, end));
}

size_t UnquoteInto(char* out, const char* t, size_t size, size_t& end) {
    end = size;
    if (size == 0) return 0;
    char* o = out;
    // The first byte is the quote whatever it is; end lands past the closing quote, or at size
    // when none closes. Quoted with ", a\"b\nc gives a"b\nc, keeping the second backslash.
    const char q = t[0];
    for (size_t i = 1; i < size; ++i) {
        char c = t[i];
        if (c == q) {
            end = i + 1;
            break;
        }
        if (c == '\\' && i + 1 < size) {
            // A backslash keeps the character after it from ending the string;
            // it is dropped only before the quote itself.
            if (t[i + 1] != q) *o++ = '\\';
            c = t[++i];
        }
        *o++ = c;
        // The trail byte of a double-byte character is copied with it, even
        // when it equals the quote or a backslash.
        if ((VanethByteClass(c) & kVanethLead) && i + 1 < size) *o++ = t[++i];
    }
    return static_cast<size_t>(o - out);
}
