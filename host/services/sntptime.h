#pragma once
// The time texts the time-server query returns, read into numbers, and the numbers as the text the
// ghost receives. No operating system needed.
#include <cstdint>
#include <string>

struct TSntpTime {
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

// Reads "Www Mmm dd hh:mm:ss yyyy" by fixed positions into `record`: the year from the last four
// bytes, the month from bytes 5-7 ("Jan".."Dec"; another name leaves `record.month` as it was),
// day, hour, minute, second from their two-digit places. Line feeds are the caller's to remove.
// A field whose bytes are missing or not digits reads as 0.
void ParseTimeText(const std::string& text, TSntpTime& record);
TSntpTime ParseTimeText(const std::string& text);

// "year,month,day,hour,minute,second," in decimal.
std::string FormatTimeRecord(const TSntpTime& record);
