/*
 * Checks, by exact text, how the host writes SHIORI requests and reads module answers. The request
 * builders are compared byte for byte with fixed texts, including the cleaning that drops CR, LF
 * and NUL from values so that no value can open a line of its own. CompleteRequest is checked for
 * adding Sender after the request line and Charset before the closing blank line, and only when
 * those header names are missing. RequiredVersion and VersionNumber turn version texts into
 * integers such as 22 for "2.2". The answer side checks the value taken and the status kept, the
 * fields ShioriAnswerFields carries from one answer to the next, the charset and escape decision,
 * and the final text in the host code page.
 */
#include <gtest/gtest.h>

#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"

namespace {

TEST(ShioriRequest, FixedRequestsLineByLine)
{
    // References with gaps: only the non-empty ones get a line, each under its own index, so the
    // communicate case below expects Reference0, Reference2 and Reference7 and nothing between
    // them.
    const std::string refs[8] = {"r0", "", "r2", "", "", "", "", "r7"};
    // Eight empty references, so the request gets no Reference line at all.
    const std::string none[8];
    // Header order is part of each form: MatchingWordRequest puts Sentence after Charset,
    // DmsWordRequest puts Type before it and WordByTypeRequest after it. OwnerGhostRequest depends
    // on the module version: 20 and 22 give a bare "NOTIFY SHIORI/2.0", while 23 adds the
    // OwnerGhostName command and "SHIORI/2.3". An empty sender in GhostCommunicateRequest falls
    // back to "velmor", and an empty surface leaves out the Surface line. DisplayChangeRequest
    // carries neither Sender nor Charset.
    const struct {
        std::string built, expected;
    } cases[] = {
        {VersionProbeRequest(), "GET Version SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n"},
        {StringRequest("sakura.recommendsites"),
         "GET String SHIORI/2.5\r\nSender: velmor\r\nID: sakura.recommendsites\r\nCharset: Shift_JIS\r\n\r\n"},
        {TestRequest(), "TEST SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n"},
        {OwnerGhostRequest("sakura", 20),
         "NOTIFY SHIORI/2.0\r\nSender: velmor\r\nGhost: sakura\r\nCharset: Shift_JIS\r\n\r\n"},
        {OwnerGhostRequest("sakura", 22),
         "NOTIFY SHIORI/2.0\r\nSender: velmor\r\nGhost: sakura\r\nCharset: Shift_JIS\r\n\r\n"},
        {OwnerGhostRequest("sakura", 23),
         "NOTIFY OwnerGhostName SHIORI/2.3\r\nSender: velmor\r\nGhost: sakura\r\nCharset: Shift_JIS\r\n\r\n"},
        {StatusRequest(), "GET Status SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n"},
        {MatchingWordRequest("abc"),
         "GET Word SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\nSentence: abc\r\n\r\n"},
        {DmsWordRequest(), "GET Word SHIORI/2.0\r\nSender: velmor\r\nType: \\dms\r\nCharset: Shift_JIS\r\n\r\n"},
        {WordByTypeRequest("\\ms"), "GET Word SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\nType: \\ms\r\n\r\n"},
        {RandomSentenceRequest(), "GET Sentence SHIORI/2.0\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n"},
        {GhostCommunicateRequest("kero", 3, "hi", "5", refs),
         "GET Sentence SHIORI/2.3\r\nSender: kero\r\nAge: 3\r\nSentence: hi\r\nSurface: 5\r\n"
         "Reference0: r0\r\nReference2: r2\r\nReference7: r7\r\nCharset: Shift_JIS\r\n\r\n"},
        {GhostCommunicateRequest("", 0, "hi", "", none),
         "GET Sentence SHIORI/2.3\r\nSender: velmor\r\nAge: 0\r\nSentence: hi\r\nCharset: Shift_JIS\r\n\r\n"},
        {UserCommunicateRequest("\x82\xa0"),
         "GET Sentence SHIORI/2.0\r\nSender: User\r\nSentence: \x82\xa0\r\nCharset: Shift_JIS\r\n\r\n"},
        {DisplayChangeRequest(32, 1024, 768),
         "GET Sentence SHIORI/2.2\r\nEvent: OnDisplayChange\r\nReference0: 32\r\nReference1: 1024\r\n"
         "Reference2: 768\r\n\r\n"},
    };
    // Each built text must match its expected text in full, not just contain it.
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

// Values are cleaned, not refused or escaped. CR, LF and NUL are dropped, so the sender
// "x\r\nEvent: OnBoot" turns into the one line "Sender: xEvent: OnBoot". The explicit length 4
// keeps the NUL inside "s\0t\n", which comes out as "st".
TEST(ShioriRequest, ValuesCannotBreakLines)
{
    const std::string refs[8] = {"a\r\nSecurityLevel: local", "", "", "", "", "", "", ""};
    const std::string built = GhostCommunicateRequest("x\r\nEvent: OnBoot", 1, std::string("s\0t\n", 4), "", refs);
    EXPECT_EQ(built,
              "GET Sentence SHIORI/2.3\r\nSender: xEvent: OnBoot\r\nAge: 1\r\nSentence: st\r\n"
              "Reference0: aSecurityLevel: local\r\nCharset: Shift_JIS\r\n\r\n");
    // The generic builder cleans values too, so even a lone CR is dropped from the Event value.
    EXPECT_EQ(ShioriRequest("GET Sentence SHIORI/2.2").Add("Event", "On\rX").Text(),
              "GET Sentence SHIORI/2.2\r\nEvent: OnX\r\n\r\n");
}

// Every event goes through the event builder: a script in a reference cannot end the request,
// add lines of its own or keep the host from adding its Sender line.
TEST(ShioriRequest, EventRequestsKeepScriptsInOneLine)
{
    // The script holds CR LF pairs, a blank line that would end the request early, and a lone LF.
    // All of them go, and the script stays one Reference0 value.
    const std::string script = "\\q0[a][A]Sender\r\n\r\nEvent: OnBoot\\e\nCharset: x\0";
    // The std::string script stops at the literal's \0, so size()+1 brings a NUL back in from
    // c_str(). That NUL is dropped like the line breaks.
    const std::string built = EventRequest("OnChoiceTimeout", {std::string(script.c_str(), script.size() + 1)});
    EXPECT_EQ(built, "GET Sentence SHIORI/2.2\r\nEvent: OnChoiceTimeout\r\n"
                     "Reference0: \\q0[a][A]SenderEvent: OnBoot\\eCharset: x\r\n\r\n");
    // Sender goes right after the request line and Charset just before the blank line. The words
    // "Sender" and "Charset" inside the reference are not header names, so they stop neither line.
    EXPECT_EQ(CompleteRequest(built), "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnChoiceTimeout\r\n"
                                      "Reference0: \\q0[a][A]SenderEvent: OnBoot\\eCharset: x\r\n"
                                      "Charset: Shift_JIS\r\n\r\n");
    // References passed as a list are numbered from 0 in their order.
    EXPECT_EQ(EventRequest("OnSurfaceChange", {"5", "10"}),
              "GET Sentence SHIORI/2.2\r\nEvent: OnSurfaceChange\r\nReference0: 5\r\nReference1: 10\r\n\r\n");
    // With no references there are no Reference lines, only the Event line.
    EXPECT_EQ(EventRequest("OnClose"), "GET Sentence SHIORI/2.2\r\nEvent: OnClose\r\n\r\n");
    // Named lines: headers before the event, references with numbers of their own, cleaned too.
    EXPECT_EQ(EventRequest(teventrequest("OnBIFFFailure").Reference(0, "kick").Reference(2, "mail\r\nhost")),
              "GET Sentence SHIORI/2.2\r\nEvent: OnBIFFFailure\r\nReference0: kick\r\nReference2: mailhost\r\n\r\n");
    // Header() lines come before the Event line, so the Sender given here is an existing Sender
    // that CompleteRequest would keep.
    EXPECT_EQ(EventRequest(teventrequest("OnTest").Header("Sender", "x (local)").Header("SecurityLevel", "local")),
              "GET Sentence SHIORI/2.2\r\nSender: x (local)\r\nSecurityLevel: local\r\nEvent: OnTest\r\n\r\n");
    // Every event text the builder makes is a 2.2 request, so the cleaned script text also reads
    // as 22.
    EXPECT_EQ(RequiredVersion(built), 22);
}

// An input without a closing blank line still gets its last line ended with CR LF before Charset
// and the blank line are added.
TEST(ShioriRequest, CompleteRequestAddsMissingHeaders)
{
    // The UTF-8 case shows each header is checked on its own: an existing Charset stops the host's
    // Charset line, but Sender is still added.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnBoot\r\nCharset: Shift_JIS\r\n\r\n"},
        // An existing Sender line stays. Only header names count: the words in a value (a script
        // in a reference) do not stop the host's own lines.
        {"GET Sentence SHIORI/2.2\r\nSender: other\r\n\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: other\r\nCharset: Shift_JIS\r\n\r\n"},
        {"GET Sentence SHIORI/2.2\r\nReference0: Sender Charset\r\n\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nReference0: Sender Charset\r\nCharset: Shift_JIS\r\n\r\n"},
        {"GET Sentence SHIORI/2.2\r\nCharset: UTF-8\r\n\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nCharset: UTF-8\r\n\r\n"},
        // A longer name that begins with one of the host's names is another header.
        {"GET Sentence SHIORI/2.2\r\nSenderX: a\r\nCharsetName: b\r\n\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nSenderX: a\r\nCharsetName: b\r\nCharset: Shift_JIS\r\n\r\n"},
        // A text without its closing empty line keeps its last line whole.
        {"GET Sentence SHIORI/2.2\r\nEvent: OnBoot",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: OnBoot\r\nCharset: Shift_JIS\r\n\r\n"},
        {"GET Sentence SHIORI/2.2\r\n",
         "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nCharset: Shift_JIS\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteRequest(c.in), c.out) << c.in;
}

// "Event" inside a value ("Sentence: Event: x") and a longer name that begins with Event
// ("Eventful") both leave the result at 20.
TEST(ShioriRequest, RequiredVersionAndVersionNumbers)
{
    // The loop after these checks holds CompleteRequestPieces to the same answers, including texts
    // cut off inside the Event line.
    EXPECT_EQ(RequiredVersion("GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n"), 22);
    EXPECT_EQ(RequiredVersion("GET Sentence SHIORI/2.0\r\n\r\n"), 20);
    EXPECT_EQ(RequiredVersion("GET Word SHIORI/2.0\r\nSentence: Event: x\r\n\r\n"), 20);
    EXPECT_EQ(RequiredVersion("GET Sentence SHIORI/2.0\r\nEventful: x\r\n\r\n"), 20);
    // The completion finds the same in its own walk over the text.
    for (const char* text : {"GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\n\r\n", "GET Sentence SHIORI/2.0\r\n\r\n",
                             "GET Word SHIORI/2.0\r\nSentence: Event: x\r\n\r\n", "GET Sentence SHIORI/2.2\r\nEvent:",
                             "GET Sentence SHIORI/2.2\r\nEvent", "GET Sentence SHIORI/2.2\r\nSender: x\r\nEvent: y\r\n"})
        EXPECT_EQ(CompleteRequestPieces(text).required_version, RequiredVersion(text)) << text;
    // The number is built from the digits after the one slash: "2.3" gives 23, "2.6.1" gives 261,
    // "0.5" gives 5 and "2" gives 2. Zero is the answer for any text it refuses: no slash, two
    // slashes, non-digits, a trailing blank, nothing after the slash, "0.0", and an eleven-digit
    // run.
    const struct {
        const char* text;
        int version;
    } cases[] = {
        {"SHIORI/2.3", 23}, {"SHIORI/2.0", 20}, {"SHIORI/1.1", 11}, {"PIRO/0.5", 5},   {"SHIORI/3.0", 30},
        {"SHIORI/2.6.1", 261}, {"x/2", 2},      {"SHIORI/x.y", 0},  {"SHIORI2.3", 0}, {"SHIORI/", 0},
        {"", 0},            {"SHIORI/2.3 ", 0}, {"SHIORI/0.0", 0},  {"a/1/2", 0},     {"SHIORI/99999999999", 0},
    };
    // Each failure message shows the version text that gave the wrong number.
    for (const auto& c : cases)
        EXPECT_EQ(VersionNumber(c.text), c.version) << c.text;
}

// Statuses 200, 310, 311 and 312 yield a value and are stored in fields.status. Statuses 204, 400
// and 501 yield an empty value and leave the status alone. With any other text, the whole answer
// comes back as the value. Among Sentence, Word, String, Status and Version, the last line present
// gives the value, so "Word: w" then "String: s" yields "s".
TEST(ShioriAnswer, ValuesAndStatusLines)
{
    const struct {
        const char* answer;
        const char* value;
        const char* status;  // after reading; "-" when untouched
    } cases[] = {
        {"SHIORI/2.0 200 OK\r\nSentence: \\0hi\\e\r\n\r\n", "\\0hi\\e", "200"},
        {"SHIORI/2.0 200 OK\r\nSentence: one\r\nSentence: two\r\n\r\n", "two", "200"},
        {"SHIORI/2.0 200 OK\r\nWord: w\r\nString: s\r\n\r\n", "s", "200"},
        {"SHIORI/2.0 200 OK\r\nStatus: 1,2\r\n\r\n", "1,2", "200"},
        {"SHIORI/2.0 200 OK\r\nVersion: 9\r\n\r\n", "9", "200"},
        {"SHIORI/2.5 311 Not Enough\r\nSentence: a\r\n\r\n", "a", "311"},
        {"SHIORI/2.5 310 Communicate\r\nSentence: a\r\n\r\n", "a", "310"},
        {"SHIORI/2.5 312 Advice\r\nSentence: a\r\n\r\n", "a", "312"},
        {"SHIORI/2.0 204 No Content\r\nSentence: a\r\n\r\n", "", "-"},
        {"SHIORI/2.0 400 Bad Request\r\n\r\n", "", "-"},
        {"SHIORI/2.0 501 Not Implemented\r\n\r\n", "", "-"},
        // 204 is looked for before 200.
        {"SHIORI/2.0 200 OK 204\r\nSentence: a\r\n\r\n", "", "-"},
        // No known status: the raw answer, untouched.
        {"SHIORI/2.0 500 Internal\r\nSentence: a\r\n\r\n", "SHIORI/2.0 500 Internal\r\nSentence: a\r\n\r\n", "-"},
        {"hello", "hello", "-"},
        {"", "", "-"},
        // Only complete lines count: a last line without CR LF is no line.
        {"SHIORI/2.0 200 OK\r\nSentence: a\r\nSentence: b", "a", "200"},
        // Prefixes are case-sensitive and need their blank.
        {"SHIORI/2.0 200 OK\r\nsentence: a\r\nSentence:b\r\n\r\n", "", "200"},
        {"SHIORI/2.0 200\r\nSentence: x\r\n\r\n", "x", "200"},
        // A lone CR is part of the value: only CR LF ends a line.
        {"SHIORI/2.0 200 OK\r\nSentence: a\rb\r\n\r\n", "a\rb", "200"},
    };
    // The status is set to "-" first, so a read that leaves the field alone can be told apart from
    // one that writes it.
    for (const auto& c : cases) {
        ShioriAnswerFields fields;
        fields.status = "-";
        EXPECT_EQ(ReadShioriAnswer(c.answer, fields).value, c.value) << c.answer;
        EXPECT_EQ(fields.status, c.status) << c.answer;
    }
}

// The fields persist across reads. A 200 answer sets To, TargetHWnd, Age, Sender and Reference0 to
// Reference7, while Reference8 and "Referencex" are ignored.
TEST(ShioriAnswer, KeptFields)
{
    ShioriAnswerFields fields;
    ReadShioriAnswer("SHIORI/2.2 200 OK\r\nSentence: s\r\nTo: kero\r\nTargetHWnd: 1234\r\nAge: 7\r\nSender: sakura\r\n"
                     "Reference0: a\r\nReference7: h\r\nReference8: no\r\nReferencex: no\r\n\r\n",
                     fields);
    EXPECT_EQ(fields.to, "kero");
    EXPECT_EQ(fields.target_hwnd, 1234);
    EXPECT_EQ(fields.age, 7);
    EXPECT_EQ(fields.sender, "sakura");
    EXPECT_EQ(fields.reference[0], "a");
    EXPECT_EQ(fields.reference[7], "h");
    for (int n = 1; n < 7; ++n)
        EXPECT_EQ(fields.reference[n], "");

    // 204 changes nothing: the last To stays.
    ReadShioriAnswer("SHIORI/2.2 204 No Content\r\nReference0: x\r\n\r\n", fields);
    EXPECT_EQ(fields.to, "kero");
    EXPECT_EQ(fields.reference[0], "a");

    // A full answer clears the references; lines it leaves out keep the other fields.
    ReadShioriAnswer("SHIORI/2.2 200 OK\r\nTargetHWnd: x1\r\nAge: 99999999999\r\n\r\n", fields);
    // The later 200 answer empties all eight references. The unreadable TargetHWnd "x1" and the
    // eleven-digit Age end up as 0, while To and Sender, which this answer lacks, keep their old
    // values.
    EXPECT_EQ(fields.reference[0], "");
    EXPECT_EQ(fields.to, "kero");
    EXPECT_EQ(fields.sender, "sakura");
    EXPECT_EQ(fields.target_hwnd, 0);
    EXPECT_EQ(fields.age, 0);
}

// In these cases escape_utf8 is true just when the charset is "UTF-8" in any letter case ("UTF8"
// is not), the value is a non-empty Sentence, and To is empty both in this answer and in the
// fields kept from before. Without a Charset line the charset is "Shift_JIS".
TEST(ShioriAnswer, CharsetAndEscapeDecision)
{
    const struct {
        const char* answer;
        const char* to_before;
        const char* charset;
        bool escape;
    } cases[] = {
        {"SHIORI/2.0 200 OK\r\nSentence: a\r\n\r\n", "", "Shift_JIS", false},
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nSentence: a\r\n\r\n", "", "UTF-8", true},
        {"SHIORI/2.0 200 OK\r\nSentence: a\r\nCharset: utf-8\r\n\r\n", "", "utf-8", true},
        // The last Charset line wins.
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nCharset: EUC-JP\r\nSentence: a\r\n\r\n", "", "EUC-JP", false},
        // Addressed to another ghost: converted, not escaped; also when To is kept from before.
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nSentence: a\r\nTo: kero\r\n\r\n", "", "UTF-8", false},
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nSentence: a\r\n\r\n", "kero", "UTF-8", false},
        // Not a sentence, or empty: converted.
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nWord: a\r\n\r\n", "", "UTF-8", false},
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nSentence: \r\n\r\n", "", "UTF-8", false},
        {"SHIORI/2.0 200 OK\r\nCharset: UTF8\r\nSentence: a\r\n\r\n", "", "UTF8", false},
    };
    for (const auto& c : cases) {
        ShioriAnswerFields fields;
        // A To already in the fields stands for one kept from an earlier answer, and it turns
        // escaping off as well.
        fields.to = c.to_before;
        const ShioriAnswer answer = ReadShioriAnswer(c.answer, fields);
        EXPECT_EQ(answer.charset, c.charset) << c.answer;
        EXPECT_EQ(answer.escape_utf8, c.escape) << c.answer;
    }
}

// ShioriAnswerText turns the value into code page 932. The EUC-JP and ISO-2022-JP values must come
// out as the same bytes as the plain Shift_JIS case. The UTF-8 sentence for this ghost keeps its
// non-ASCII character as a "\_u[0x...]" escape and is not converted.
TEST(ShioriAnswer, TextInTheHostCodePage)
{
    const struct {
        const char* answer;
        const char* text;
    } cases[] = {
        {"SHIORI/2.0 200 OK\r\nSentence: \x82\xa0\r\n\r\n", "\x82\xa0"},
        {"SHIORI/2.0 200 OK\r\nCharset: UTF-8\r\nSentence: a\xe3\x81\x82\r\n\r\n", "a\\_u[0x3042]"},
        {"SHIORI/2.0 200 OK\r\nCharset: EUC-JP\r\nSentence: \xa4\xa2\r\n\r\n", "\x82\xa0"},
        {"SHIORI/2.0 200 OK\r\nCharset: ISO-2022-JP\r\nString: \x1b$B$\"\x1b(B\r\n\r\n", "\x82\xa0"},
        // A raw answer is read as Shift_JIS.
        {"\x82\xa0", "\x82\xa0"},
    };
    for (const auto& c : cases) {
        ShioriAnswerFields fields;
        // Fresh fields leave To empty, so the UTF-8 sentence counts as addressed to this ghost and
        // is escaped.
        EXPECT_EQ(ShioriAnswerText(ReadShioriAnswer(c.answer, fields), 932), c.text) << c.answer;
    }
}

}  // namespace
