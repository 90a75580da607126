// The module side of the protocol: reading requests as the host writes them, writing answers
// the host reads back.
#include <gtest/gtest.h>

#include "host/modules/shiorirequest.h"
#include "host/modules/shioriresponse.h"
#include "host/modules/shioriserve.h"

// A request built by the host's own builder and completed by CompleteRequest must parse back into
// its method, command, version and headers. A value holding ": " keeps everything after the first
// separator, and an empty value still counts as a header that is present.
TEST(ShioriServe, ReadsWhatTheHostWrites)
{
    ShioriIncomingRequest r;
    ASSERT_TRUE(ReadShioriRequest(CompleteRequest(ShioriRequest("GET Sentence SHIORI/2.2")
                                                      .Add("Event", "OnBoot")
                                                      .Add("Reference0", "a: b")
                                                      .Add("Reference1", "")
                                                      .Text()),
                                  r));
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.command, "Sentence");
    EXPECT_EQ(r.version, "SHIORI/2.2");
    EXPECT_EQ(r.Header("Sender"), "velmor");
    EXPECT_EQ(r.Header("Event"), "OnBoot");
    EXPECT_EQ(r.Header("Reference0"), "a: b");
    EXPECT_TRUE(r.HasHeader("Reference1"));
    EXPECT_FALSE(r.HasHeader("Reference2"));
    // The Sender and Charset that CompleteRequest added are read back like any other header.
    EXPECT_EQ(r.Header("Charset"), "Shift_JIS");

    // A two-word request line such as "TEST SHIORI/2.0" leaves the command empty.
    ASSERT_TRUE(ReadShioriRequest(TestRequest(), r));
    EXPECT_EQ(r.method, "TEST");
    EXPECT_EQ(r.command, "");
    // At version 25 the owner notification takes the OwnerGhostName command form.
    ASSERT_TRUE(ReadShioriRequest(OwnerGhostRequest("Other", 25), r));
    EXPECT_EQ(r.command, "OwnerGhostName");
    EXPECT_EQ(r.Header("Ghost"), "Other");
    // Lines after the closing empty line are no part of the request.
    ASSERT_TRUE(ReadShioriRequest("GET String SHIORI/2.5\r\nID: a\r\n\r\nID: b\r\n", r));
    // Only "ID: a" is counted, since the blank line ends the request.
    EXPECT_EQ(r.headers.size(), 1u);
}

// The in-place reader gives views into the text, so they are valid only while that text lives. Its
// results must equal the copying reader's field by field.
TEST(ShioriServe, ReadsInPlace)
{
    const std::string text = "GET Sentence SHIORI/2.2\r\nEvent: OnBoot\r\nReference0: a: b\r\n\r\nID: x\r\n";
    ShioriIncomingRequest copied, in_place;
    ASSERT_TRUE(ReadShioriRequest(text, copied));
    ASSERT_TRUE(ReadShioriRequestInPlace(text, in_place));
    EXPECT_EQ(in_place.method, copied.method);
    EXPECT_EQ(in_place.command, copied.command);
    EXPECT_EQ(in_place.version, copied.version);
    EXPECT_EQ(in_place.headers, copied.headers);
    // The parts are the text's own bytes, not a copy's.
    ASSERT_EQ(in_place.headers.size(), 2u);
    EXPECT_EQ(in_place.headers[1].second.data(), text.data() + text.find("a: b"));
    EXPECT_EQ(in_place.method.data(), text.data());
    // What the copying reader refuses, this one refuses too.
    EXPECT_FALSE(ReadShioriRequestInPlace("GET Sentence SHIORI/2.2\r\nEvent OnBoot\r\n\r\n", in_place));
    // The explicit length keeps the NUL, so a NUL inside a header value is refused.
    EXPECT_FALSE(ReadShioriRequestInPlace(std::string("GET Sentence SHIORI/2.2\r\nEvent: a\0b\r\n\r\n", 40), in_place));
    EXPECT_FALSE(ReadShioriRequestInPlace("", in_place));
}

// Begin replaces what out held ("left over" is gone) with the status line and the start of the
// value line. The caller then appends the value, and End closes the answer. The result must equal
// the one-call form exactly.
TEST(ShioriServe, ValueAnswerInTwoSteps)
{
    std::string out = "left over";
    BeginShioriValueAnswer("Sentence", out);
    out += "\\h\\s[0]hi\\e";
    EndShioriValueAnswer(out);
    EXPECT_EQ(out, ShioriValueAnswer("Sentence", "\\h\\s[0]hi\\e"));
}

// The literal is passed as a C string, so it ends at its \0 and "x\e" never gets in. The CR LF is
// dropped from the value, so "Evil: 1" stays inside the Sentence value and does not become a
// header.
TEST(ShioriServe, AnswersReadBackByTheHost)
{
    ShioriAnswerFields fields;
    ShioriAnswer answer = ReadShioriAnswer(ShioriValueAnswer("Sentence", "\\h\\s[0]hi\r\nEvil: 1\0x\\e"), fields);
    EXPECT_EQ(answer.value, "\\h\\s[0]hiEvil: 1");
    // With an explicit length of 7 the NUL, the lone CR and the lone LF all reach the writer, and
    // each of them is dropped.
    answer = ReadShioriAnswer(ShioriValueAnswer("Sentence", std::string("a\0b\rc\nd", 7)), fields);
    EXPECT_EQ(answer.value, "abcd");
    EXPECT_EQ(fields.status, "200");
    // Each fixed answer uses SHIORI/2.5, and only the OK answer carries a Charset line.
    EXPECT_EQ(ShioriNoContentAnswer(), "SHIORI/2.5 204 No Content\r\n\r\n");
    EXPECT_EQ(ReadShioriAnswer(ShioriNoContentAnswer(), fields).value, "");
    EXPECT_EQ(ShioriBadRequestAnswer(), "SHIORI/2.5 400 Bad Request\r\n\r\n");
    EXPECT_EQ(ReadShioriAnswer(ShioriBadRequestAnswer(), fields).value, "");
    EXPECT_EQ(ShioriOkAnswer(), "SHIORI/2.5 200 OK\r\nCharset: Shift_JIS\r\n\r\n");
}
