#include "host/balloons/balloondescription.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/tprofiler.h"
#include "tests/common/testfolder.h"

using testing_support::TestFolder;

namespace {

const char* const kLanguageFont = "LangFont";

// The description read from the given "descript.txt" lines; fonts in `installed` exist.
tballoondescription Describe(const std::string& lines, int32_t languageheight = 12,
                             const std::set<std::string>& installed = {"LangFont", "Arial", "Other"})
{
    TestFolder folder("balloondescription");
    folder.Write("descript.txt", lines);
    tprofiler profile(folder.File("descript.txt"));
    return ReadBalloonDescription(profile, kLanguageFont, languageheight,
                                  [&](const std::string& name) { return installed.count(name) > 0; });
}

tballoonlayout Layout(const std::string& lines, int32_t width, int32_t height, bool second = false,
                      const tballoonlayout& previous = tballoonlayout(), const tballoonlayout* first = nullptr)
{
    TestFolder folder("balloonlayout");
    folder.Write("descript.txt", lines);
    tprofiler profile(folder.File("descript.txt"));
    return ReadBalloonLayout(profile, width, height, second, previous, first);
}

int32_t Rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

}  // namespace

TEST(BalloonDescription, KeysFallBackToTheirOtherSpellings)
{
    struct Case {
        const char* lines;
        int32_t languageheight;
        int32_t height;
        int32_t fontcolor;
        int32_t shadowcolor;
        int32_t sstpcolor;
    } cases[] = {
        // Nothing given: the language height, black, no shadow, the grey sender text.
        {"", 15, 15, 0, -1, Rgb(192, 192, 192)},
        // 12 reads "font.size"; 13 stays.
        {"font.height,12\r\nfont.size,14\r\n", 15, 14, 0, -1, Rgb(192, 192, 192)},
        {"font.height,13\r\nfont.size,14\r\n", 15, 13, 0, -1, Rgb(192, 192, 192)},
        {"font.height,12\r\n", 15, 12, 0, -1, Rgb(192, 192, 192)},
        // A component of 0 is read again as "font.color.*", one that is not 0 stays.
        {"fontcolor.r,0\r\nfont.color.r,200\r\nfontcolor.g,5\r\nfont.color.g,9\r\n", 12, 12, Rgb(200, 5, 0), -1,
         Rgb(192, 192, 192)},
        // A shadow component of -1 is read again; a component left at -1 is the byte 255.
        {"shadowcolor.r,-1\r\nfont.shadowcolor.r,10\r\n", 12, 12, 0, Rgb(10, 255, 255), Rgb(192, 192, 192)},
        {"shadowcolor.r,1\r\nshadowcolor.g,2\r\nshadowcolor.b,3\r\n", 12, 12, 0, Rgb(1, 2, 3), Rgb(192, 192, 192)},
        // The sender colour comes from "sstpmessagecolor.*" only when all three are -1.
        {"sstpmessagecolor.r,1\r\n", 12, 12, 0, -1, Rgb(1, 192, 192)},
        {"sstpmessage.font.color.r,5\r\nsstpmessagecolor.r,1\r\n", 12, 12, 0, -1, Rgb(5, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const tballoondescription d = Describe(c.lines, c.languageheight);
        EXPECT_EQ(d.fontheight, c.height);
        EXPECT_EQ(d.fontcolor, c.fontcolor);
        EXPECT_EQ(d.shadowcolor, c.shadowcolor);
        EXPECT_EQ(d.sstpcolor, c.sstpcolor);
    }
}

TEST(BalloonDescription, FontsFallBackToTheLanguageFont)
{
    EXPECT_EQ(Describe("").fontname, kLanguageFont);
    EXPECT_EQ(Describe("font.name,Other\r\n").fontname, "Other");
    EXPECT_EQ(Describe("font.name,Missing\r\n").fontname, kLanguageFont);
    // The language font's name reads "font.face" instead.
    EXPECT_EQ(Describe("font.name,LangFont\r\nfont.face,Other\r\n").fontname, "Other");
    EXPECT_EQ(Describe("").numberfontname, "Arial");
    EXPECT_EQ(Describe("", 12, {"LangFont"}).numberfontname, kLanguageFont);
    EXPECT_EQ(Describe("sstpmessage.font.name,LangFont\r\nsstpmessage.font.face,Other\r\n").sstpfontname, "Other");
    EXPECT_EQ(Describe("sstpmessage.font.height,7\r\nsstpmessage.font.size,9\r\n").sstpfontheight, 9);
    EXPECT_EQ(Describe("").maskcolor, Rgb(127, 127, 0));
    EXPECT_EQ(Describe("").cursor, "default");
}

TEST(BalloonDescription, SideValuesCountNegativeNumbersFromTheFarEdge)
{
    struct Case {
        const char* text;
        int32_t size;
        bool ok;
        int32_t value;
    } cases[] = {
        {"-20", 150, true, 130}, {"--5", 300, true, -5}, {"7", 100, true, 7},  {"0", 100, true, 0},
        {"abc", 100, false, 0},  {"--x", 100, false, 0}, {"", 100, false, 0}, {"-2147483648", 10, true, -2147483638},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        EXPECT_EQ(SideValue(c.text, c.size, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(BalloonDescription, LayoutKeysAndTheirDefaults)
{
    const tballoonlayout l = Layout("zeropoint.x,20\r\nzeropoint.y,10\r\nsstpmarker.y,-20\r\narrow0.x,--5\r\n"
                                    "onlinemarker.x,xyz\r\nvalidrect.top,-30\r\nvalidrect.right,0\r\n",
                                    317, 150);
    EXPECT_EQ(l.zeropointy + l.sstpmarkery, 140);
    EXPECT_EQ(l.zeropointx + l.arrow0x, 15);
    EXPECT_EQ(l.onlinemarkerx, 16);  // not a number: the key's default
    EXPECT_EQ(l.arrow1y, 150 - 18);
    EXPECT_EQ(l.validtop, 120);
    EXPECT_EQ(l.validright, 317);
    EXPECT_EQ(l.validbottom, 150);
    EXPECT_EQ(l.wordwrappointx, -36);
    EXPECT_EQ(l.numberxr, 317 - 42);

    // A description without an origin leaves it far outside the layer.
    const tballoonlayout none = Layout("", 100, 100);
    EXPECT_EQ(none.zeropointx, NoTextOrigin);
    EXPECT_EQ(SaturatedAdd(none.zeropointx, 14), NoTextOrigin);

    // The second balloon: text area defaulting to the client, arrows to the first balloon's texts.
    tballoonlayout first = Layout("arrow0.x,-30\r\narrow1.y,--4\r\n", 317, 150);
    const tballoonlayout second = Layout("", 200, 80, true, tballoonlayout(), &first);
    EXPECT_EQ(second.validright, 200);
    EXPECT_EQ(second.validbottom, 80);
    EXPECT_EQ(second.arrow0x, 170);
    EXPECT_EQ(second.arrow1y, -4);

    // "windowposition.x" "center": the first balloon keeps the vertical offset of the image before.
    tballoonlayout previous;
    previous.windowpositiony = 33;
    EXPECT_EQ(Layout("windowposition.x,center\r\nwindowposition.y,7\r\n", 10, 10, false, previous).windowpositiony, 33);
    EXPECT_EQ(Layout("windowposition.x,center\r\nwindowposition.y,7\r\n", 10, 10, true, previous).windowpositiony, 7);
    EXPECT_EQ(Layout("windowposition.x,4\r\nwindowposition.y,7\r\n", 10, 10, false, previous).windowpositiony, 7);
}

TEST(BalloonDescription, ImageNumbersAreClamped)
{
    const auto images01 = [](int n) { return n == 0 || n == 1; };
    struct Case {
        int n;
        bool second;
        int image;
    } cases[] = {
        {20, false, 0}, {21, false, 1}, {-1, false, 0}, {-7, false, 0}, {1, false, 1},
        {3, false, 0},  {3, true, 1},   {17, true, 1},  {0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ChooseBalloonImage(c.n, c.second, images01), c.image);
    }
    // With all sixteen images there, 15 is still an image of its own and 16 folds to 0.
    const auto images0to15 = [](int n) { return n >= 0 && n <= 15; };
    EXPECT_EQ(ChooseBalloonImage(15, false, images0to15), 15);
    EXPECT_EQ(ChooseBalloonImage(16, false, images0to15), 0);
    EXPECT_EQ(WrapLimit(-36, 200), 164);
    EXPECT_EQ(WrapLimit(150, 200), 150);
}
