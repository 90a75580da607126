/*
 * Encodes protected password bytes as the marker followed by two upper-case hexadecimal digits per
 * byte, and parses that text back. Any other text is rejected, so it is not taken as protected.
 */
#include "host/settings/passwordprotector.h"

namespace {

const char kMarker[] = "protected:";
const size_t kMarkerLength = sizeof(kMarker) - 1;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string SealedPasswordText(const std::string& sealed)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(kMarker);
    // For example, bytes 0x0A 0xFF give the marker followed by "0AFF".
    text.reserve(kMarkerLength + 2 * sealed.size());
    for (unsigned char byte : sealed) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool ParseSealedPasswordText(const std::string& text, std::string& sealed)
{
    if (text.compare(0, kMarkerLength, kMarker) != 0)
        return false;
    const size_t count = text.size() - kMarkerLength;
    // A bare marker or an odd digit count is not this form. Digits are accepted in either case.
    if (count == 0 || count % 2 != 0)
        return false;
    std::string bytes(count / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(text[kMarkerLength + 2 * i]);
        const int low = HexDigit(text[kMarkerLength + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    // sealed changes only on success; a failed parse leaves it as it was.
    sealed.swap(bytes);
    return true;
}
