/*
 * Checks the "date" command against a fixed clock injected into the script engine, then against
 * the system clock. NewYearSunday builds the fixed local time. The table maps format texts to
 * output, covering each percent code, unknown codes, a trailing percent and multibyte bytes, which
 * pass through untouched.
 */
#include "script/datecommand.h"
#include "tests/script/vxsfixture.h"


namespace {

// Fields are zero-based where noted: yearday 0 prints as 001 under %j, and weekday 0 prints under
// %w.
TLocalTime NewYearSunday() {
    TLocalTime t;
    t.year = 2023;
    t.month = 1;
    t.day = 1;
    t.hour = 9;
    t.minute = 5;
    t.second = 7;
    t.weekday = 0;
    t.yearday = 0;
    return t;
}

}  // namespace

using DateCommand = VxsTest;

TEST_F(DateCommand, FormatsTheInjectedClock) {
    // Replaces the clock source, so every "date" call below formats this same instant.
    engine.Vxs().SetClock(std::unique_ptr<TClockSource>(new TFixedClock(NewYearSunday())));
    // With no format word, the default "yyyy/mm/dd hh:mm:ss" shape is used. An empty format word
    // gives empty text, and words after the format are ignored.
    const struct { std::vector<std::string> words; std::string result; } cases[] = {
        {{"date"}, "2023/01/01 09:05:07"},
        {{"date", ""}, ""},
        {{"date", "%y|%Y|%m|%n|%d|%e|%H|%k|%M|%N|%S|%r|%j|%J|%w", "ignored"},
         "2023|2023|01|1|01|1|09|9|05|5|07|7|001|1|0"},
        {{"date", "%"}, "%"},
        {{"date", "%%"}, "%"},
        {{"date", "%q"}, "%q"},
        {{"date", "%%y"}, "%y"},
        {{"date", "%%%y"}, "%2023"},
        {{"date", "a%"}, "a%"},
        {{"date", "%\x82\xa0"}, "%\x82\xa0"},
        {{"date", "\x8d\xa1\x93\xfa\x82\xcd%n\x8c\x8e%e\x93\xfa"}, "\x8d\xa1\x93\xfa\x82\xcd" "1\x8c\x8e" "1\x93\xfa"},
    };
    // The last word, usually the format, labels a failure.
    for (const auto& c : cases) EXPECT_EQ(engine.Vxs().CallFunction(c.words), c.result) << c.words.back();
    TLocalTime late = NewYearSunday();
    late.yearday = 364;
    late.hour = 23;
    late.weekday = 6;
    // At yearday 364, %j and %J both print yearday + 1 = 365. %k and %H agree at 23 because two
    // digits need no padding.
    EXPECT_EQ(FormatDate("%j %J %k %H %w", late), "365 365 23 23 6");
    // "" in a script vanishes, so the default format applies; a substitution gives "".
    EXPECT_EQ(Run("$(date \"\")"), "2023/01/01 09:05:07");
    EXPECT_EQ(Run("$(date ${none})"), "");
}

// Only the shape is checked, since the real time varies from run to run.
TEST_F(DateCommand, SystemClockGivesTheDefaultShape) {
    std::string now = Call({"date"});
    // "yyyy/mm/dd hh:mm:ss": digits everywhere but the separators.
    const std::string shape = "dddd/dd/dd dd:dd:dd";
    ASSERT_EQ(now.size(), shape.size()) << now;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd')
            EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
        else
            EXPECT_EQ(now[i], shape[i]) << now;
    }
}
