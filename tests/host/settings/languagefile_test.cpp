#include "host/settings/languagefile.h"

#include <gtest/gtest.h>

#include "tests/common/testfolder.h"

namespace {

using testing_support::TestFolder;

TEST(LanguageFile, DefaultByUserLanguage)
{
    EXPECT_EQ(DefaultLanguageFileName(0x409), "usa.lcl");
    EXPECT_EQ(DefaultLanguageFileName(0x411), "japan.lcl");
    EXPECT_EQ(DefaultLanguageFileName(0x412), "korea.lcl");
    EXPECT_EQ(DefaultLanguageFileName(0x407), "japan.lcl");
    EXPECT_EQ(DefaultLanguageFileName(0), "japan.lcl");
}

TEST(LanguageFile, CodePageByBaseName)
{
    struct Case { const char* name; int codepage; };
    const Case cases[] = {
        {"japan.lcl", 932}, {"JAPAN.LCL", 932}, {"Japan", 932}, {"korea.lcl", 949}, {"KoReA.txt", 949},
        {"usa.lcl", 437}, {"french.lcl", 0}, {"japanese.lcl", 0}, {"", 0}, {"japan.old.lcl", 0},
        {"\x93\xfa\x96\x7b.lcl", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFileCodePage(c.name), c.codepage) << c.name;
    // The korean default of a first start selects its code page.
    EXPECT_EQ(LanguageFileCodePage(DefaultLanguageFileName(0x412)), 949);
}

TEST(LanguageFile, CaptionsAndFontsInShiftJis)
{
    TestFolder dir;
    // "終了(&Q)" and "設定(&P)" in Shift-JIS; a "\" trail byte (0x5C in "表") in a value.
    dir.Write("japan.lcl",
              "name,\x93\xfa\x96\x7b\x8c\xea\r\n"
              "popupmenu.strings\r\n{\r\n"
              "quitbutton.caption,\x8f\x49\x97\xb9(&Q)\r\n"
              "hidebutton.caption,\x95\x5c\x8e\xa6\r\n"
              "}\r\n"
              "configform.strings\r\n{\r\nform.caption,\x90\xdd\x92\xe8(&P)\r\n}\r\n"
              "system.properties\r\n{\r\n"
              "balloon.font.name,\x82\x6c\x82\x72 \x96\xbe\x92\xa9\r\n"
              "balloon.font.height,14\r\n"
              "system.font.height,0\r\n"
              "system.font.charset,default\r\n"
              "}\r\n");
    tlanguagefile file(dir.File("japan.lcl"));
    EXPECT_EQ(file.Caption("popupmenu.strings", "quitbutton", "x"), "\x8f\x49\x97\xb9(&Q)");
    EXPECT_EQ(file.Caption("popupmenu.strings", "hidebutton", "x"), "\x95\x5c\x8e\xa6");
    EXPECT_EQ(file.Caption("popupmenu.strings", "biffbutton", "keep"), "keep");
    EXPECT_EQ(file.Caption("configform.strings", "form", "x"), "\x90\xdd\x92\xe8(&P)");
    // A key of another section is not a caption here.
    EXPECT_EQ(file.Caption("preferenceform.strings", "form", "pref"), "pref");
    const tlanguagefonts fonts = file.Fonts();
    EXPECT_EQ(fonts.balloonfontname, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");
    EXPECT_EQ(fonts.balloonfontheight, 14);
    EXPECT_EQ(fonts.systemfontname, DefaultWindowFontName);
    EXPECT_EQ(fonts.systemfontheight, 12);  // a height no font can have keeps the default
    EXPECT_EQ(fonts.systemfontcharset, "default");
}

TEST(LanguageFile, MissingFileKeepsDefaults)
{
    TestFolder dir;
    tlanguagefile file(dir.File("none.lcl"));
    EXPECT_EQ(file.Caption("popupmenu.strings", "quitbutton", "Quit"), "Quit");
    const tlanguagefonts fonts = file.Fonts();
    EXPECT_EQ(fonts.balloonfontname, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
    EXPECT_EQ(fonts.balloonfontheight, 12);
    EXPECT_EQ(fonts.systemfontcharset, "shift_jis");
    EXPECT_FALSE(dir.Exists("none.lcl"));
}

// Whether the file has a caption, apart from its text: an empty caption is one, a key of another
// section or a missing file is none (and leaves the text as it was).
TEST(LanguageFile, FindCaptionTellsAKeyTheFileLacks)
{
    TestFolder dir;
    dir.Write("korea.lcl", "configform.strings\r\n{\r\nform.caption,\xb1\xe2\xc3\xca\r\nsstpportlabel.caption,\r\n}\r\n"
                           "preferenceform.strings\r\n{\r\nuitab.caption,UI\r\n}\r\n");
    tlanguagefile file(dir.File("korea.lcl"));
    tlanguagefile none(dir.File("none.lcl"));
    struct tcase {
        tlanguagefile& file;
        const char* component;
        bool found;
        const char* text;
    } cases[] = {
        {file, "form", true, "\xb1\xe2\xc3\xca"},
        {file, "sstpportlabel", true, ""},
        {file, "uitab", false, "before"},
        {file, "browsertab", false, "before"},
        {none, "form", false, "before"},
    };
    for (const tcase& c : cases) {
        std::string text = "before";
        EXPECT_EQ(c.file.FindCaption("configform.strings", c.component, text), c.found) << c.component;
        EXPECT_EQ(text, c.text) << c.component;
    }
}

}  // namespace
