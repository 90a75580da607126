/*
 * Implements the "date" command. Call takes the format from its first argument, or defaults to
 * year/month/day hour:minute:second. FormatDate copies the format byte by byte and replaces each
 * "%" letter with a field of the given time, zero-padded by Number where the letter asks for a
 * width.
 */
#include "script/datecommand.h"

#include "script/vxshelptexts.h"

namespace {

std::string Number(int value, size_t width) {
    std::string digits = std::to_string(value);
    // Width 0 never pads, and a value already as wide as the width is left alone, so Number(7, 2)
    // gives "07" and Number(123, 2) gives "123".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

std::string FormatDate(const std::string& format, const TLocalTime& t) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A "%" as the last byte is copied as it is, so "%H%" ends with a literal "%".
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        std::string field;
        switch (format[i + 1]) {
            case 'y': case 'Y': field = Number(t.year, 0); break;
            case 'm': field = Number(t.month, 2); break;
            case 'n': field = Number(t.month, 0); break;
            case 'd': field = Number(t.day, 2); break;
            case 'e': field = Number(t.day, 0); break;
            case 'H': field = Number(t.hour, 2); break;
            case 'k': field = Number(t.hour, 0); break;
            case 'M': field = Number(t.minute, 2); break;
            case 'N': field = Number(t.minute, 0); break;
            case 'S': field = Number(t.second, 2); break;
            case 'r': field = Number(t.second, 0); break;
            // One is added to yearday, so a yearday of 0 prints as "001" here and "1" for "J".
            case 'j': field = Number(t.yearday + 1, 3); break;
            case 'J': field = Number(t.yearday + 1, 0); break;
            case 'w': field = Number(t.weekday, 0); break;
            case '%': field = "%"; break;
            default:
                // Not a letter of the format: the "%" stands alone and the
                // byte after it is read as an ordinary byte.
                out += '%';
                continue;
        }
        out += field;
        // This skips the letter just used. The default branch bypasses it, so "%q" comes out as
        // "%q".
        ++i;
    }
    return out;
}

bool VXS_date::Describe() { return DescribeFromHelpTexts(*this, "date"); }
std::string VXS_date::Call(const std::vector<std::string>& words) {
    const std::string format = words.size() >= 2 ? words[1] : std::string("%y/%m/%d %H:%M:%S");
    return FormatDate(format, owner->Clock().Now());
}
