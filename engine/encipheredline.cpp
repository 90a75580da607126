/*
 * Converts dictionary lines to a prefixed text form and back. EncipherLine XORs each byte with
 * kLineConstant, Base64-encodes the result and puts kMagic in front. DecipherLine strips the
 * prefix, decodes and XORs again, since a second XOR with the same byte restores the original.
 * IsEncipheredLine tests only the prefix.
 */
#include "engine/encipheredline.h"

#include <cstdint>

namespace {

const char kMagic[] = "!VANE0000";
// sizeof counts the terminating zero, so one is subtracted to leave the prefix length alone.
constexpr size_t kMagicSize = sizeof kMagic - 1;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Combine(std::string bytes) {
    // Going through unsigned char keeps sign extension out of the XOR where char is signed.
    for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ kLineConstant);
    return bytes;
}

// The 6-bit value of a Base64 character; -1 for "=", -2 for anything else.
int SextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return -1;
    return -2;
}

}  // namespace

bool IsEncipheredLine(const std::string& line) {
    return line.size() >= kMagicSize && line.compare(0, kMagicSize, kMagic) == 0;
}

std::string EncipherLine(const std::string& plain) {
    return kMagic + EncodeBase64(Combine(plain));
}

std::string DecipherLine(const std::string& line) {
    // A line that is only the prefix, or shorter, gives an empty text.
    if (line.size() <= kMagicSize) return std::string();
    return Combine(DecodeBase64(line.substr(kMagicSize)));
}

std::string EncodeBase64(const std::string& bytes) {
    std::string out;
    // Reserves four characters for each started group of three bytes: 4 bytes give (4+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and one "=".
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string DecodeBase64(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    size_t padding = 0;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            int s = SextetOf(static_cast<unsigned char>(text[i + k]));
            if (s == -1) ++padding;
            v = v << 6 | static_cast<uint32_t>(s < 0 ? 0 : s);
        }
        out += static_cast<char>(v >> 16 & 0xFF);
        out += static_cast<char>(v >> 8 & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
    // Drops one trailing byte for each "=" seen anywhere in the text. The clamp keeps resize from
    // wrapping when more "=" were counted than bytes exist: "====" decodes to 3 bytes with padding
    // 4, and the result is empty.
    out.resize(out.size() - (padding < out.size() ? padding : out.size()));
    return out;
}
