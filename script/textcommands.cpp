/*
 * Commands that build texts. escape puts a backslash before backslashes and percent signs outside
 * double-byte characters. help lists or describes commands through the owner's registry, and ver
 * returns a fixed text. urllist joins word triples with the bytes 0x01 and 0x02, and chr turns a
 * number into one or two bytes.
 */
#include "script/textcommands.h"

#include "engine/numbertext.h"
#include "script/vxshelptexts.h"

bool VXS_escape::Describe() { return DescribeFromHelpTexts(*this, "escape"); }

std::string VXS_escape::Call(const std::vector<std::string>& words) {
    std::string out;
    // The words are joined with single spaces, so the words "a%" and "b" give the text a\% b.
    for (size_t w = 1; w < words.size(); ++w) {
        if (w > 1) out += ' ';
        const std::string& word = words[w];
        for (size_t i = 0; i < word.size(); ++i) {
            const char c = word[i];
            if (IsVanethLeadByte(c)) {
                out += c;  // its trail byte may be 0x5C and is not examined
                if (i + 1 < word.size()) out += word[++i];
            } else {
                if (c == '\\' || c == '%') out += '\\';
                out += c;
            }
        }
    }
    return out;
}

bool VXS_help::Describe() { return DescribeFromHelpTexts(*this, "help"); }

std::string VXS_help::Call(const std::vector<std::string>& words) {
    if (words.empty()) return std::string();
    // With only the command word, the list follows registration order, since Functions returns the
    // registry's owning vector.
    if (words.size() == 1) {
        std::string out = "\x83R\x83}\x83\x93\x83h\x88\xea\x97\x97 :";  // command list
        for (const auto& function : owner->Functions()) {
            out += "\n\t";
            out += function->name;
        }
        return out;
    }
    const TVxsFunction_base* function = owner->FindFunction(words[1]);
    if (!function) return "\x83R\x83}\x83\x93\x83h " + words[1] +
                          " \x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1";
    std::string out = function->name;
    out += "\n\x8f\x91\x8e\xae : ";  // format
    out += function->format;
    out += "\n\x96\xdf\x92l : ";  // result
    out += function->result;
    out += "\n\x89\xf0\x90\xe0 : ";  // explanation
    out += function->explanation;
    return out;
}

bool VXS_ver::Describe() { return DescribeFromHelpTexts(*this, "ver"); }

std::string VXS_ver::Call(const std::vector<std::string>&) { return "VANETH/7.0.0"; }

bool VXS_urllist::Describe() { return DescribeFromHelpTexts(*this, "urllist"); }

std::string VXS_urllist::Call(const std::vector<std::string>& words) {
    // Needs at least one full triple after the command word and no partial one: 4, 7 or 10 words
    // pass, while 5 or 6 words give "".
    if (words.size() < 4 || words.size() % 3 != 1) return std::string();
    std::string out;
    for (size_t i = 1; i + 2 < words.size(); i += 3) {
        // A "-" in first place is written alone as "-" and 0x02, and the other two words of its
        // triple are dropped.
        if (words[i] == "-") {
            out += "-\x02";
        } else {
            out += words[i] + '\x01' + words[i + 1] + '\x01' + words[i + 2] + '\x02';
        }
    }
    return out;
}

bool VXS_chr::Describe() { return DescribeFromHelpTexts(*this, "chr"); }

std::string VXS_chr::Call(const std::vector<std::string>& words) {
    if (words.size() != 2) return std::string();
    // Above 255 the high byte comes first, then the low byte, so 33088 (0x8140) gives 0x81 0x40.
    // Only the low 16 bits count, and a negative value, cast to a large unsigned, also takes this
    // path.
    const uint32_t code = static_cast<uint32_t>(DecimalValue(words[1]));
    if (code <= 255) return std::string(1, static_cast<char>(code));
    std::string out;
    out += static_cast<char>((code >> 8) & 0xFF);
    out += static_cast<char>(code & 0xFF);
    return out;
}
