// libFuzzer target: every decoder and converter of text codes over arbitrary bytes, as texts from
// other programs reach them. The sanitizers catch any read past the end; the checks below catch
// output that grows out of proportion or a UTF-8 round trip that changes the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/textcodes.h"
#include "foundation/unicodetext.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckGrowth(const std::string& in, const std::string& out)
{
    // The worst case is a half-width kana between ASCII bytes on the way to JIS: 1 byte -> 8.
    Check(out.size() <= 8 * in.size() + 8);
}

// What one pass through UTF-16 and back to UTF-8 keeps: the leading byte-order mark goes, and the
// yen sign and overline come back as the ASCII characters they stand for.
std::u16string Settled(std::u16string units)
{
    if (!units.empty() && (units[0] >> 8) >= 0xFE && (units[0] & 0xFF) >= 0xFE)
        units.erase(0, 1);
    for (char16_t& u : units) {
        if (u == 0xA5)
            u = u'\\';
        else if (u == 0x203E)
            u = u'~';
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const int code = DetectTextCode(text);
    Check(code >= 0 && code <= 6);
    for (int target : {TextCodeJis, TextCodeEuc, TextCodeSjis})
        CheckGrowth(text, ConvertTextCode(text, target));
    for (auto convert : {JisToSjis, JisToEuc, EucToSjis, EucToJis, SjisToJis, SjisToEuc})
        CheckGrowth(text, convert(text));
    for (const char* charset : {"ISO-2022-JP", "EUC-JP", "UTF-8"})
        CheckGrowth(text, DecodeCharset(text, charset, 932));

    const std::u16string units = Utf8ToUtf16NoBom(text);
    Check(units.size() <= text.size());
    Check(Utf8ToUtf16NoBom(Utf16ToUtf8(units)) == Settled(units));
    Utf16ToUtf8(data, size);
    Utf16ToCodePage(data, size, 932);
    const std::string escaped = Utf8ToEscapedText(text);
    Check(escaped.size() <= 11 * text.size());
    Check(EscapedTextToUtf16(text, 932).size() <= text.size());
    EscapedTextToUtf8(text, 932);
    char16_t unit;
    for (size_t pos = 0; pos <= text.size() + 1; ++pos)
        ReadCharacterEscape(text, pos, &unit);
    return 0;
}
