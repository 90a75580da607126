/*
 * Detects which Japanese text code a byte string uses and converts between JIS, EUC-JP and
 * Shift_JIS. DetectTextCode scans byte ranges until one decides the code, and ConvertTextCode uses
 * that answer to pick one of six byte walks. Two-byte characters pass between codes as JIS row and
 * cell pairs: EUC sets the high bit of each byte, Shift_JIS goes through JisPairToSjis and
 * SjisPairToJis, and half-width katakana go through a table, merged with any sound mark that
 * follows. JisWriter inserts the mode escapes for walks that produce JIS, and FromJis is the one
 * JIS reader for both other targets.
 */
#include "foundation/textcodes.h"

#include "foundation/unicodetext.h"

namespace {

constexpr char kEsc = 0x1B;
// Written by JisWriter at each change of mode; the reader only checks the second byte of an
// escape.
const char kEnterTwoByte[] = "\x1b$B";
const char kLeaveTwoByte[] = "\x1b(J";

// Reads the byte as unsigned, so comparisons against 0x80 and above work even where char is
// signed.
inline uint8_t Byte(const std::string& text, size_t i)
{
    return static_cast<uint8_t>(text[i]);
}

inline bool In(unsigned c, unsigned low, unsigned high)
{
    return c >= low && c <= high;
}

bool IsJisByte(unsigned c) { return In(c, 0x21, 0x7E); }
bool IsEucByte(unsigned c) { return In(c, 0xA1, 0xFE); }
bool IsHalfWidthKana(unsigned c) { return In(c, 0xA1, 0xDF); }
// A Shift_JIS lead skips 0xA0-0xDF, the range that Shift_JIS gives to single half-width kana
// bytes.
bool IsSjisLead(unsigned c) { return In(c, 0x81, 0x9F) || In(c, 0xE0, 0xFC); }
bool IsSjisTrail(unsigned c) { return In(c, 0x40, 0x7E) || In(c, 0x80, 0xFC); }

// Folds only ASCII A-Z and is true only when both strings end together: "utf-8" matches "UTF-8",
// but "UTF-8x" does not.
bool EqualNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

// Full-width counterparts of the half-width katakana 0xA1-0xDF (JIS X 0201 to JIS X 0208).
const uint16_t kHalfToFull[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126,                                  // A1-A5 punctuation
    0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567,  // A6-AE wo, small a..yo
    0x2543, 0x213C,                                                          // AF small tsu, B0 long mark
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A,                                  // B1-B5 a..o
    0x252B, 0x252D, 0x252F, 0x2531, 0x2533,                                  // B6-BA ka..ko
    0x2535, 0x2537, 0x2539, 0x253B, 0x253D,                                  // BB-BF sa..so
    0x253F, 0x2541, 0x2544, 0x2546, 0x2548,                                  // C0-C4 ta..to
    0x254A, 0x254B, 0x254C, 0x254D, 0x254E,                                  // C5-C9 na..no
    0x254F, 0x2552, 0x2555, 0x2558, 0x255B,                                  // CA-CE ha..ho
    0x255E, 0x255F, 0x2560, 0x2561, 0x2562,                                  // CF-D3 ma..mo
    0x2564, 0x2566, 0x2568,                                                  // D4-D6 ya, yu, yo
    0x2569, 0x256A, 0x256B, 0x256C, 0x256D,                                  // D7-DB ra..ro
    0x256F, 0x2573,                                                          // DC wa, DD n
    0x212B, 0x212C,                                                          // DE, DF sound marks
};

// A half-width kana and the sound mark that may follow it, merged into one full-width character.
BytePair MergedKana(uint8_t kana, int mark)
{
    BytePair p = HalfWidthKanaToJis(kana);
    // A voiced mark (0xDE) moves the katakana at 0xB6-0xC4 and 0xCA-0xCE one cell on, and 0xB3
    // gets cell 0x74. A semi-voiced mark (0xDF) moves 0xCA-0xCE two cells on. For example, 0xB6
    // maps to 0x252B, and with 0xDE it becomes 0x252C.
    if (mark == 0xDE && (kana == 0xB3 || In(kana, 0xB6, 0xC4) || In(kana, 0xCA, 0xCE)))
        p.second = kana == 0xB3 ? 0x74 : static_cast<uint8_t>(p.second + 1);
    else if (mark == 0xDF && In(kana, 0xCA, 0xCE))
        p.second = static_cast<uint8_t>(p.second + 2);
    return p;
}

bool MergesWith(uint8_t kana, int mark)
{
    // Must test the same cases as MergedKana, because callers consume the mark byte only when this
    // is true; a mark of -1 never merges.
    return (mark == 0xDE && (kana == 0xB3 || In(kana, 0xB6, 0xC4) || In(kana, 0xCA, 0xCE))) ||
           (mark == 0xDF && In(kana, 0xCA, 0xCE));
}

// Output side of the walks to JIS: tracks the two-byte mode.
class JisWriter {
public:
    // The extra room covers the escapes added at each mode change.
    explicit JisWriter(size_t hint) { out_.reserve(hint + hint / 2 + 8); }
    void Single(char c)
    {
        // Each escape is written only on an actual change of mode, so runs of characters of one
        // kind share a single escape.
        if (two_byte_) {
            out_ += kLeaveTwoByte;
            two_byte_ = false;
        }
        out_ += c;
    }
    void Pair(BytePair p)
    {
        if (!two_byte_) {
            out_ += kEnterTwoByte;
            two_byte_ = true;
        }
        out_ += static_cast<char>(p.first);
        out_ += static_cast<char>(p.second);
    }
    // A text that ends in two-byte mode is left open: readers of these texts end the mode with
    // the text.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
    bool two_byte_ = false;
};

// The walk over a JIS text shared by both targets; `pair` writes one converted pair.
template <typename PairWriter>
std::string FromJis(const std::string& text, PairWriter pair)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    bool two_byte = false;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = Byte(text, i);
        if (c == kEsc) {
            // An escape takes three bytes. With fewer than three left, the walk stops and drops
            // the rest.
            if (i + 2 >= n)
                break;  // an escape cut short by the end
            // Only the second byte decides, so ESC "$@" (old JIS) enters two-byte mode just as ESC
            // "$B" does; the third byte is skipped unread.
            const char kind = text[i + 1];
            if (kind == '$')
                two_byte = true;
            else if (kind == '(')
                two_byte = false;
            i += 3;
            continue;
        }
        // Outside two-byte mode every byte, kana or high byte included, is copied as it is.
        if (!two_byte) {
            out += static_cast<char>(c);
            ++i;
        } else if (IsJisByte(c)) {
            // Both bytes must lie in 0x21-0x7E to form a pair; otherwise only the first is dropped
            // and the second is tried next.
            if (i + 1 < n && IsJisByte(Byte(text, i + 1))) {
                pair(out, c, Byte(text, i + 1));
                i += 2;
            } else {
                ++i;  // half a pair
            }
        } else if (c < 0x21) {
            out += static_cast<char>(c);  // line ends and controls pass through
            ++i;
        } else {
            ++i;  // a byte that no JIS text holds
        }
    }
    return out;
}

}  // namespace

BytePair JisPairToSjis(uint8_t row, uint8_t cell)
{
    BytePair p;
    // Two JIS rows share one lead byte. Rows above 0x5E jump past 0xA0-0xDF. Row 0x21 with cell
    // 0x21 gives 0x81 0x40, row 0x30 with cell 0x21 gives 0x88 0x9F, and row 0x5F starts at lead
    // 0xE0.
    p.first = static_cast<uint8_t>((row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0));
    if (row % 2 == 0)
        p.second = static_cast<uint8_t>(cell + 0x7E);
    else
        p.second = static_cast<uint8_t>(cell < 0x60 ? cell + 0x1F : cell + 0x20);
    return p;
}

BytePair SjisPairToJis(uint8_t lead, uint8_t trail)
{
    // This inverts JisPairToSjis. For 0x88 0x9F, base is 0x18; a trail above 0x9E means the even
    // row, so the pair is 0x30 0x21.
    const int base = lead >= 0xA0 ? lead - 0xB0 : lead - 0x70;
    BytePair p;
    if (trail <= 0x9E) {
        p.first = static_cast<uint8_t>(2 * base - 1);
        p.second = static_cast<uint8_t>(trail < 0x80 ? trail - 0x1F : trail - 0x20);
    } else {
        p.first = static_cast<uint8_t>(2 * base);
        p.second = static_cast<uint8_t>(trail - 0x7E);
    }
    return p;
}

BytePair HalfWidthKanaToJis(uint8_t kana)
{
    if (!IsHalfWidthKana(kana))
        return BytePair{0x21, 0x29};  // not a kana: the full-width question mark
    // The table's 63 entries cover 0xA1-0xDF in order; each entry packs the row in the high byte
    // and the cell in the low byte.
    const uint16_t v = kHalfToFull[kana - 0xA1];
    return BytePair{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
}

int DetectTextCode(const std::string& text)
{
    const size_t length = text.size();
    // Positions count from 1; a byte past the end reads as zero.
    auto at = [&](size_t i) -> unsigned { return i >= 1 && i <= length ? Byte(text, i - 1) : 0u; };

    // The first pass looks at up to 512 positions and calls the text binary at the first control
    // byte 0x00-0x07 or 0xFF.
    for (size_t i = 1; i <= 512 && i < length; ++i) {
        const unsigned c = at(i);
        if (c <= 0x07 || c == 0xFF)
            return TextCodeBinary;
    }

    int r = TextCodeNone;
    size_t i = 1;
    // The loop ends as soon as a deciding code is set; only the undecided results keep it running.
    while ((r == TextCodeNone || r == TextCodeEucOrSjis) && i < length) {
        const unsigned c = at(i);
        // ESC "$B" gives JIS and ESC "$@" gives old JIS; any other escape is stepped over.
        if (c == 0x1B) {
            ++i;
            if (at(i) == '$') {
                ++i;
                if (at(i) == 'B')
                    r = TextCodeJis;
                else if (at(i) == 0x40)
                    r = TextCodeOldJis;
            }
        } else if (c <= 0x07 || c == 0xFF) {
            r = TextCodeBinary;
        } else if (c < 0x80) {
        } else if (In(c, 0x81, 0x8D) || In(c, 0x8F, 0x9F)) {
            r = TextCodeSjis;
        } else if (c == 0x8E) {
            // After 0x8E, a kana-range second byte fits both EUC half-width kana and Shift_JIS, so
            // it is left undecided.
            const unsigned d = at(++i);
            if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0) || In(d, 0xE0, 0xFC))
                r = TextCodeSjis;
            else if (In(d, 0xA1, 0xDF))
                r = TextCodeEucOrSjis;
        } else if (In(c, 0xA1, 0xDF)) {
            const unsigned d = at(++i);
            // For a first byte 0xA1-0xDF, the second byte decides: F0-FE gives EUC, A1-DF is
            // undecided, E0-EF starts a forward scan, and 9F or below gives Shift_JIS.
            if (In(d, 0xF0, 0xFE)) {
                r = TextCodeEuc;
            } else if (In(d, 0xA1, 0xDF)) {
                r = TextCodeEucOrSjis;
            } else if (In(d, 0xE0, 0xEF)) {
                r = TextCodeEucOrSjis;
                // The scan keeps reading bytes of 0x40 and above until one decides: 0x81-0x8D or
                // 0x8F-0x9C gives Shift_JIS, and 0xFD-0xFE gives EUC.
                while (at(i) >= 0x40 && i <= length && r == TextCodeEucOrSjis) {
                    const unsigned b = at(i);
                    if (In(b, 0x81, 0x8D) || In(b, 0x8F, 0x9C))
                        r = TextCodeSjis;
                    else if (In(b, 0xFD, 0xFE))
                        r = TextCodeEuc;
                    ++i;
                }
            } else if (d <= 0x9F) {
                r = TextCodeSjis;
            }
        } else if (In(c, 0xF0, 0xFE)) {
            r = TextCodeEuc;
        } else if (In(c, 0xE0, 0xEF)) {
            const unsigned d = at(++i);
            if (In(d, 0x40, 0x7E) || In(d, 0x80, 0xA0))
                r = TextCodeSjis;
            else if (In(d, 0xFD, 0xFE))
                r = TextCodeEuc;
            else if (In(d, 0xA1, 0xFC))
                r = TextCodeEucOrSjis;
        }
        // Branches that looked at a second byte have already moved i onto it, so this step passes
        // the whole unit.
        ++i;
    }
    return r;
}

std::string JisToSjis(const std::string& text)
{
    return FromJis(text, [](std::string& out, uint8_t row, uint8_t cell) {
        const BytePair p = JisPairToSjis(row, cell);
        out += static_cast<char>(p.first);
        out += static_cast<char>(p.second);
    });
}

std::string JisToEuc(const std::string& text)
{
    return FromJis(text, [](std::string& out, uint8_t row, uint8_t cell) {
        // The EUC bytes are the JIS row and cell with the high bit set: 0x30 0x21 becomes 0xB0
        // 0xA1.
        out += static_cast<char>(row | 0x80);
        out += static_cast<char>(cell | 0x80);
    });
}

std::string EucToSjis(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = Byte(text, i);
        // ASCII, 0x80 and 0xFF are copied unchanged.
        if (c <= 0x80 || c == 0xFF) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == 0x8E) {
            // A half-width katakana is the same byte in Shift_JIS.
            if (i + 1 < n && IsHalfWidthKana(Byte(text, i + 1))) {
                out += text[i + 1];
                i += 2;
            } else {
                ++i;
            }
        } else if (c == 0x8F) {
            // A JIS X 0212 character has no Shift_JIS form.
            i += (i + 2 < n && IsEucByte(Byte(text, i + 1)) && IsEucByte(Byte(text, i + 2))) ? 3 : 1;
        } else if (IsEucByte(c) && i + 1 < n && IsEucByte(Byte(text, i + 1))) {
            // Clearing the high bits gives back the JIS pair, so 0xB0 0xA1 becomes 0x30 0x21 and
            // then Shift_JIS 0x88 0x9F.
            const BytePair p = JisPairToSjis(c & 0x7F, Byte(text, i + 1) & 0x7F);
            out += static_cast<char>(p.first);
            out += static_cast<char>(p.second);
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

std::string EucToJis(const std::string& text)
{
    JisWriter out(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = Byte(text, i);
        if (c < 0x80) {
            out.Single(static_cast<char>(c));
            ++i;
        } else if (c == 0x8E) {
            if (i + 1 < n && IsHalfWidthKana(Byte(text, i + 1))) {
                const uint8_t kana = Byte(text, i + 1);
                // The sound mark after a kana comes with its own 0x8E.
                const int mark = i + 3 < n && Byte(text, i + 2) == 0x8E ? Byte(text, i + 3) : -1;
                if (MergesWith(kana, mark)) {
                    out.Pair(MergedKana(kana, mark));
                    // Consumes both 0x8E units, the kana and its mark.
                    i += 4;
                } else {
                    out.Pair(HalfWidthKanaToJis(kana));
                    i += 2;
                }
            } else {
                ++i;
            }
        } else if (c == 0x8F) {
            i += (i + 2 < n && IsEucByte(Byte(text, i + 1)) && IsEucByte(Byte(text, i + 2))) ? 3 : 1;
        } else if (IsEucByte(c) && i + 1 < n && IsEucByte(Byte(text, i + 1))) {
            out.Pair(BytePair{static_cast<uint8_t>(c & 0x7F), static_cast<uint8_t>(Byte(text, i + 1) & 0x7F)});
            i += 2;
        } else {
            ++i;
        }
    }
    return out.Take();
}

std::string SjisToJis(const std::string& text)
{
    JisWriter out(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = Byte(text, i);
        if (c < 0x80) {
            out.Single(static_cast<char>(c));
            ++i;
        } else if (IsHalfWidthKana(c)) {
            // Any following byte is passed as the candidate mark; MergesWith accepts only 0xDE and
            // 0xDF, so other bytes are left for the next step.
            const int mark = i + 1 < n ? Byte(text, i + 1) : -1;
            if (MergesWith(c, mark)) {
                out.Pair(MergedKana(c, mark));
                i += 2;
            } else {
                out.Pair(HalfWidthKanaToJis(c));
                ++i;
            }
        } else if (IsSjisLead(c) && i + 1 < n && IsSjisTrail(Byte(text, i + 1))) {
            out.Pair(SjisPairToJis(c, Byte(text, i + 1)));
            i += 2;
        } else {
            ++i;
        }
    }
    return out.Take();
}

std::string SjisToEuc(const std::string& text)
{
    std::string out;
    // Half-width kana grow from one byte to two, so extra room is reserved.
    out.reserve(text.size() + text.size() / 2);
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t c = Byte(text, i);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (IsHalfWidthKana(c)) {
            // EUC marks a half-width kana with a 0x8E prefix in front of the unchanged Shift_JIS
            // byte.
            out += '\x8e';
            out += static_cast<char>(c);
            ++i;
        } else if (IsSjisLead(c) && i + 1 < n && IsSjisTrail(Byte(text, i + 1))) {
            const BytePair p = SjisPairToJis(c, Byte(text, i + 1));
            out += static_cast<char>(p.first | 0x80);
            out += static_cast<char>(p.second | 0x80);
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

std::string ConvertTextCode(const std::string& text, int target)
{
    const int code = DetectTextCode(text);
    // Texts that cannot or need not be converted come back as they were.
    if (code == TextCodeNone || code == TextCodeBinary || code == TextCodeEucOrSjis || code == target)
        return text;
    // JIS and old JIS share the FromJis walks. An old-JIS text with target JIS matches no case
    // below and is returned unchanged.
    const bool from_jis = code == TextCodeJis || code == TextCodeOldJis;
    switch (target) {
    case TextCodeJis:
        if (code == TextCodeEuc)
            return EucToJis(text);
        if (code == TextCodeSjis)
            return SjisToJis(text);
        break;
    case TextCodeEuc:
        if (from_jis)
            return JisToEuc(text);
        if (code == TextCodeSjis)
            return SjisToEuc(text);
        break;
    case TextCodeSjis:
        if (from_jis)
            return JisToSjis(text);
        if (code == TextCodeEuc)
            return EucToSjis(text);
        break;
    default:
        break;
    }
    return text;
}

std::string DecodeCharset(const std::string& text, const std::string& charset, unsigned code_page)
{
    if (EqualNoCase(charset, "ISO-2022-JP"))
        return JisToSjis(text);
    if (EqualNoCase(charset, "EUC-JP"))
        return EucToSjis(text);
    if (EqualNoCase(charset, "UTF-8"))
        return Utf8ToCodePage(text, code_page);
    return text;
}

bool CharsetIsDecoded(const std::string& charset)
{
    return EqualNoCase(charset, "ISO-2022-JP") || EqualNoCase(charset, "EUC-JP") || EqualNoCase(charset, "UTF-8");
}

unsigned CodePageOfLocale(const std::string& word)
{
    if (EqualNoCase(word, "japan"))
        return 932;
    if (EqualNoCase(word, "korea"))
        return 949;
    if (EqualNoCase(word, "usa"))
        return 437;
    return 0;
}
