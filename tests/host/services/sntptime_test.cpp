#include "host/services/sntptime.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    const char* formatted;  // with the month 99 before reading, to show an unknown name keeps it
};

TEST(SntpTime, ParseThenFormat)
{
    const Case cases[] = {
        {"Sat Oct 20 12:34:56 2001", "2001,10,20,12,34,56,"},
        {"Thu Jan 01 00:00:00 1970", "1970,1,1,0,0,0,"},
        {"Fri Dec 31 23:59:59 9999", "9999,12,31,23,59,59,"},
        {"Mon Feb  5 07:08:09 2024", "2024,2,5,7,8,9,"},         // the C library's blank-padded day
        {"Tue Xyz 03 04:05:06 2010", "2010,99,3,4,5,6,"},        // unknown month: left as it was
        {"Tue oct 03 04:05:06 2010", "2010,99,3,4,5,6,"},        // names are compared exactly
        {"Wed Mar 1x 2?:05:06 2010", "2010,3,0,0,5,6,"},         // a damaged field reads 0
        {"Sun Apr 07 10:11:12 12345", "2345,4,7,10,11,12,"},     // the year is the last four bytes
        {"Sun Apr", "0,4,0,0,0,0,"},                             // a short text: missing fields 0
        {"", "0,99,0,0,0,0,"},
    };
    for (const auto& c : cases) {
        TSntpTime record;
        record.month = 99;
        ParseTimeText(c.text, record);
        EXPECT_EQ(FormatTimeRecord(record), c.formatted) << c.text;
    }
}

TEST(SntpTime, FormatWritesSignedNumbersEachWithAComma)
{
    TSntpTime r;
    EXPECT_EQ(FormatTimeRecord(r), "0,0,0,0,0,0,");
    r.year = -1;
    r.second = 2147483647;
    EXPECT_EQ(FormatTimeRecord(r), "-1,0,0,0,0,2147483647,");
    EXPECT_EQ(FormatTimeRecord(ParseTimeText("Sat Oct 20 12:34:56 2001")), "2001,10,20,12,34,56,");
}

}  // namespace
