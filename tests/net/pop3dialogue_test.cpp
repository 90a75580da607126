// The mail count dialogue line by line: what is sent at each step in both log-in modes, the
// STAT numbers, the result, the masking of secrets, and the APOP digest.
#include "net/pop3dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Pop3Dialogue, ApopDigestOfTheStandardExample)
{
    const std::string greeting = "+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>";
    EXPECT_EQ(ApopTimestamp(greeting), "<1896.697170952@dbc.mtview.ca.us>");
    EXPECT_EQ(ApopDigest(ApopTimestamp(greeting), "tanstaaf"), "c4c9334bac560ecc979e58001b3e22fb");
    EXPECT_EQ(ApopTimestamp("+OK ready"), "");
    EXPECT_EQ(ApopTimestamp("+OK <unclosed"), "");
    EXPECT_EQ(ApopTimestamp("+OK x> <a> <b>"), "<a>");
}

struct Exchange {
    std::string received;
    std::string sent;
};

void Converse(tpop3dialogue& d, const std::vector<Exchange>& rows)
{
    for (const Exchange& row : rows)
        EXPECT_EQ(d.Answer(row.received), row.sent) << row.received;
}

TEST(Pop3Dialogue, UserAndPassThenStatAndQuit)
{
    tpop3dialogue d;
    d.Reset(0, "mrose", "tanstaaf");
    Converse(d, {{"+OK ready <1.2@x>", "USER mrose"},
            {"+OK", "PASS tanstaaf"},
            {"+OK logged in", "STAT"},
            {"+OK 2 320", "QUIT"},
            {"+OK bye", ""}});
    EXPECT_TRUE(d.Succeeded());
    EXPECT_EQ(d.messagecount, 2);
    EXPECT_EQ(d.totalsize, 320);
    const std::vector<std::string> lines = {"+OK ready <1.2@x>", "USER mrose", "+OK", "PASS ********",
                                            "+OK logged in", "STAT", "+OK 2 320", "QUIT", "+OK bye"};
    EXPECT_EQ(d.Lines(), lines);
}

TEST(Pop3Dialogue, ApopSkipsUserAndMasksTheDigest)
{
    tpop3dialogue d;
    d.Reset(1, "mrose", "tanstaaf");
    Converse(d, {{"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>",
             "APOP mrose c4c9334bac560ecc979e58001b3e22fb"},
            {"+OK maildrop has 1 message (369 octets)", "STAT"},
            {"+OK 1 369", "QUIT"}});
    EXPECT_EQ(d.Lines()[1], "APOP mrose ********");
    EXPECT_TRUE(d.Succeeded());
    EXPECT_EQ(d.messagecount, 1);
    EXPECT_EQ(d.totalsize, 369);
}

TEST(Pop3Dialogue, FailuresAndOddAnswers)
{
    // A refused password still gets STAT and QUIT; the result is a failure.
    tpop3dialogue d;
    d.Reset(0, "u", "wrong");
    Converse(d, {{"+OK", "USER u"}, {"+OK", "PASS wrong"}, {"-ERR auth failed", "STAT"}, {"-ERR", "QUIT"}, {"+OK", ""}});
    EXPECT_FALSE(d.Succeeded());
    EXPECT_EQ(d.messagecount, -1);

    // APOP without the server's "<...>" sends no unsalted digest: it quits and fails.
    d.Reset(1, "u", "secret");
    Converse(d, {{"+OK no timestamp here", "QUIT"}, {"+OK", ""}, {"+OK", ""}, {"+OK", ""}, {"+OK", ""}});
    EXPECT_TRUE(d.refused);
    EXPECT_FALSE(d.Succeeded());
    for (const std::string& line : d.Lines())
        EXPECT_EQ(line.find("secret"), std::string::npos);

    // A server that closes right after PASS: four lines and no "-ERR" are still a failure.
    d.Reset(0, "u", "p");
    Converse(d, {{"+OK", "USER u"}, {"+OK", "PASS p"}});
    EXPECT_EQ(d.Lines().size(), 4u);
    EXPECT_FALSE(d.Succeeded());

    // STAT numbers that are not numbers.
    struct Stat {
        const char* line;
        int32_t count, size;
    } stats[] = {{"+OK 2 320", 2, 320}, {"+OK x 320", -1, 320}, {"+OK 2", -1, -1}, {"+OK 2 ", 2, -1},
                 {"+OK 99999999999 1", -1, 1}};
    for (const Stat& s : stats) {
        d.Reset(0, "u", "p");
        Converse(d, {{"+OK", "USER u"}, {"+OK", "PASS p"}, {"+OK", "STAT"}, {s.line, "QUIT"}});
        EXPECT_EQ(d.messagecount, s.count) << s.line;
        EXPECT_EQ(d.totalsize, s.size) << s.line;
    }

    // A user name cannot add a command line of its own.
    d.Reset(0, "u\r\nDELE 1", "p");
    EXPECT_EQ(d.Answer("+OK"), "USER u  DELE 1");
}

}  // namespace
