/*
 * Covers escape, chr, urllist, ver and help through the VxsTest fixture, comparing multibyte texts
 * as raw bytes. Bare help lists all 25 registered commands, in the order given here, under a
 * heading. "help name" builds format, result and explanation lines from the entry FindHelpText
 * returns for that name.
 */
#include "script/textcommands.h"
#include "script/vxshelptexts.h"
#include "tests/script/vxsfixture.h"

using TextCommands = VxsTest;

TEST_F(TextCommands, Escape) {
    EXPECT_EQ(Call({"escape"}), "");
    // A backslash or percent sign gains a preceding backslash, and words are joined with one
    // space.
    EXPECT_EQ(Call({"escape", "a\\b"}), "a\\\\b");
    EXPECT_EQ(Call({"escape", "50%"}), "50\\%");
    EXPECT_EQ(Call({"escape", "a", "b"}), "a b");
    EXPECT_EQ(Call({"escape", "\x95\x5c\\"}), "\x95\x5c\\\\");  // the trail byte 0x5C stays
    // A lone lead byte at the end is copied unchanged.
    EXPECT_EQ(Call({"escape", "x\x82"}), "x\x82");
}

TEST_F(TextCommands, Chr) {
    // 0 through 255 give one byte. Other values give two bytes, the low 16 bits high byte first:
    // 256 gives 0x01 0x00, -1 gives 0xFF 0xFF, and 65536 gives two zero bytes. Any count but one
    // number gives "".
    EXPECT_EQ(Call({"chr", "65"}), "A");
    EXPECT_EQ(Call({"chr", "0"}), std::string(1, '\0'));
    EXPECT_EQ(Call({"chr", "256"}), std::string("\x01\x00", 2));
    EXPECT_EQ(Call({"chr", "33440"}), "\x82\xa0");
    EXPECT_EQ(Call({"chr", "-1"}), "\xff\xff");
    EXPECT_EQ(Call({"chr", "65536"}), std::string("\x00\x00", 2));
    EXPECT_EQ(Call({"chr"}), "");
    EXPECT_EQ(Call({"chr", "65", "66"}), "");
    EXPECT_EQ(Call({"chr", "65", "66", "67"}), "");
}

TEST_F(TextCommands, UrlList) {
    // Words are taken in groups of three, joined by \x01 and ending with \x02. A group starting
    // with "-" keeps only the "-". Counts that are not a multiple of three, including zero, give
    // "".
    EXPECT_EQ(Call({"urllist", "a", "b", "c"}), "a\x01" "b\x01" "c\x02");
    EXPECT_EQ(Call({"urllist", "-", "x", "y", "a", "b", "c"}), "-\x02" "a\x01" "b\x01" "c\x02");
    EXPECT_EQ(Call({"urllist", "a", "b", "c", "d"}), "");
    EXPECT_EQ(Call({"urllist", "a", "b", "c", "d", "e"}), "");
    EXPECT_EQ(Call({"urllist"}), "");
}

TEST_F(TextCommands, Version) {
    EXPECT_EQ(Call({"ver"}), "VANETH/7.0.0");
    // Words after "ver" are ignored.
    EXPECT_EQ(Call({"ver", "a", "b"}), "VANETH/7.0.0");
}

TEST_F(TextCommands, HelpListsEveryCommandInOrder) {
    const char* const names[] = {
        "echo", "set", "adddict", "clear", "enumerate", "eval", "entry", "get", "size",
        "test", "[", "date", "inc", "dec", "pirocall", "expr", "rand", "save", "savecrypt",
        "load", "escape", "help", "ver", "urllist", "chr",
    };
    // The heading bytes are followed by a newline and a tab before each name.
    std::string expected = "\x83R\x83}\x83\x93\x83h\x88\xea\x97\x97 :";
    for (const char* name : names) expected += std::string("\n\t") + name;
    EXPECT_EQ(Call({"help"}), expected);
    // The function table holds exactly as many commands as the names listed, so none is missing
    // from the list.
    ASSERT_EQ(engine.Vxs().Functions().size(), 25u);
    for (const char* name : names) {
        const TVxsHelpText* text = FindHelpText(name);
        ASSERT_NE(text, nullptr) << name;
        // Words after the name are ignored.
        EXPECT_EQ(Call({"help", name, "ignored"}),
                  std::string(name) + "\n\x8f\x91\x8e\xae : " + text->format + "\n\x96\xdf\x92l : " +
                      text->result + "\n\x89\xf0\x90\xe0 : " + text->explanation)
            << name;
    }
}

TEST_F(TextCommands, HelpTextsAreTheSystemsBytes) {
    // "help ver": the Shift-JIS bytes of the version command's texts.
    EXPECT_EQ(Call({"help", "ver"}),
              "ver\n\x8f\x91\x8e\xae : ver\n\x96\xdf\x92l : \x83o\x81[\x83W\x83\x87\x83\x93\x8f\xee\x95\xf1\n"
              "\x89\xf0\x90\xe0 : Vaneth\x82\xcc\x83o\x81[\x83W\x83\x87\x83\x93\x8f\xee\x95\xf1\x82\xf0"
              "\x81u\x8a\xee\x96{\x96\xbc\x8f\xcc.\x95\xe2\x8f\x95\x96\xbc\x8f\xcc/\x83o\x81[\x83W\x83\x87"
              "\x83\x93\x94\xd4\x8d\x86\x81v\x82\xc5\x95\xd4\x82\xb7");
    EXPECT_STREQ(FindHelpText("test")->result, "\"true\" or \"false\"");
    EXPECT_STREQ(FindHelpText("escape")->explanation,
                 "\x88\xf8\x90\x94\x82\xcc\\\x82\xf0\\\\\x82\xc9\x92u\x82\xab\x8a\xb7\x82\xa6\x82\xe9");
    EXPECT_STREQ(FindHelpText("rand")->format, "rand MAX");
}

TEST_F(TextCommands, HelpForAnUnknownWord) {
    // Names are matched case-sensitively. An unknown one yields a fixed message with the name set
    // inside it.
    EXPECT_EQ(Call({"help", "Echo"}),
              "\x83R\x83}\x83\x93\x83h Echo \x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1");
}
