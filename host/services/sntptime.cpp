#include "host/services/sntptime.h"

#include <cstring>

namespace {

// The decimal number in text[from, from + count), byte positions from 0, leading blanks allowed
// (the C library pads the day with one); missing bytes or another byte give 0 rather than a guess.
int32_t Digits(const std::string& text, size_t from, size_t count)
{
    if (from > text.size() || text.size() - from < count)
        return 0;
    int32_t value = 0;
    size_t i = from;
    while (i < from + count - 1 && text[i] == ' ')
        ++i;
    for (; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

void ParseTimeText(const std::string& text, TSntpTime& record)
{
    record.year = text.size() >= 4 ? Digits(text, text.size() - 4, 4) : 0;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() >= 7) {
        for (int m = 0; m < 12; ++m)
            if (std::memcmp(text.data() + 4, months[m], 3) == 0)
                record.month = m + 1;
    }
    record.day = Digits(text, 8, 2);
    record.hour = Digits(text, 11, 2);
    record.minute = Digits(text, 14, 2);
    record.second = Digits(text, 17, 2);
}

TSntpTime ParseTimeText(const std::string& text)
{
    TSntpTime record;
    ParseTimeText(text, record);
    return record;
}

std::string FormatTimeRecord(const TSntpTime& r)
{
    std::string out;
    for (int32_t v : {r.year, r.month, r.day, r.hour, r.minute, r.second}) {
        out += std::to_string(v);
        out += ',';
    }
    return out;
}
