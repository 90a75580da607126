// The input box's rules without a window: the SEND text and the quit guard, the TEACH dialogue,
// the edit field's place on the skin.
#include "host/dialogs/inputbox.h"

#include <gtest/gtest.h>

#include <climits>

#include "balloonscript/scriptinterpreter.h"
#include "tests/balloonscript/recordingstage.h"

namespace {

using V = std::vector<std::string>;

struct tplayed {
    V effects;
    bool closing = false;
};

tplayed PlayTyped(const std::string& typed)
{
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, InputBoxSendScript(typed), tscriptorigin::inputbox);
    return {stage.effects, player.closingflag};
}

TEST(InputBox, SendPlaysTheTextWithoutTheQuitTag)
{
    EXPECT_EQ(InputBoxSendScript("\\0\\s[5]hi\\-\\e"), "\\0\\s[5]hi\\e");
    const tplayed played = PlayTyped("\\0\\s[5]hi\\-\\e");
    EXPECT_EQ(played.effects, (V{"clear", "hideballoon1", "surface0:5", "event:OnSurfaceChange", "0:h", "0:i", "end"}));
    EXPECT_FALSE(played.closing);
}

TEST(InputBox, NoFormOfTheQuitTagQuitsFromTheBox)
{
    // The text removal skips brackets and does not look again at what it joined: these keep a
    // quit tag after it, which the interpreter then refuses for the box.
    EXPECT_EQ(InputBoxSendScript("[\\-"), "[\\-");
    EXPECT_EQ(InputBoxSendScript("\\\\--"), "\\-");
    for (const char* typed : {"[\\-", "\\\\--", "\\-", "a\\-b", "\\q0[x][\\-]\\-", "\\_q\\-\\_q"}) {
        const tplayed played = PlayTyped(typed);
        EXPECT_FALSE(played.closing) << typed;
        for (const std::string& e : played.effects)
            EXPECT_NE(e, "quit") << typed;
    }
    // The same text from the local machine still quits: the guard is the origin's.
    trecordingstage stage;
    tscriptplayer player(stage);
    RunScript(player, stage, InputBoxSendScript("\\\\--"), tscriptorigin::localsstp);
    EXPECT_TRUE(player.closingflag);
}

TEST(InputBox, TeachRoundFollowsTheModulesStatus)
{
    tteachsequence teach;
    EXPECT_EQ(teach.Request("cat"), "TEACH SHIORI/2.4\r\nWord: cat\r\n\r\n");
    EXPECT_TRUE(teach.Answered("311"));
    EXPECT_EQ(teach.Request("animal"), "TEACH SHIORI/2.4\r\nWord: cat\r\nReference0: animal\r\n\r\n");
    EXPECT_TRUE(teach.Answered("311"));
    EXPECT_EQ(teach.Request("pet"), "TEACH SHIORI/2.4\r\nWord: cat\r\nReference0: animal\r\nReference1: pet\r\n\r\n");
    EXPECT_TRUE(teach.Answered("200"));
    EXPECT_EQ(teach.Count(), 0);
    EXPECT_EQ(teach.Request("dog"), "TEACH SHIORI/2.4\r\nWord: dog\r\n\r\n");

    // Another status leaves the round: the same word is asked again; "312" empties the box only.
    tteachsequence other;
    other.Request("x");
    EXPECT_FALSE(other.Answered("204"));
    EXPECT_FALSE(other.Answered(""));
    EXPECT_EQ(other.Request("y"), "TEACH SHIORI/2.4\r\nWord: y\r\n\r\n");
    EXPECT_TRUE(other.Answered("311"));
    EXPECT_TRUE(other.Answered("312"));
    EXPECT_EQ(other.Count(), 1);

    // Typed text cannot end a line or add one of its own.
    tteachsequence hostile;
    EXPECT_EQ(hostile.Request(std::string("a\r\nSender: x\nb\0c", 16)), "TEACH SHIORI/2.4\r\nWord: aSender: xbc\r\n\r\n");
}

TEST(InputBox, FieldStaysInsideTheBox)
{
    struct Case {
        int32_t bw, bh, x, y;
        bool haswidth;
        int32_t width;
        tinputfield want;
    };
    const Case cases[] = {
        {425, 63, 8, 8, false, 0, {8, 8, 409}},  // the default: the box less twice the left
        {425, 63, 8, 8, true, 401, {8, 8, 401}},
        {425, 63, 20, 30, false, 0, {20, 30, 385}},
        {425, 63, -5, -7, false, 0, {0, 0, 425}},
        {425, 63, 500, 100, false, 0, {424, 43, 1}},
        {425, 63, 8, 8, true, 0, {8, 8, 1}},
        {425, 63, 8, 8, true, -30, {8, 8, 1}},
        {425, 63, 8, 8, true, 100000, {8, 8, 417}},
        {425, 63, 300, 8, false, 0, {300, 8, 1}},  // 425 - 600 is below 1
        {425, 63, INT32_MAX, INT32_MIN, false, 0, {424, 0, 1}},
        {425, 63, INT32_MIN, 8, true, INT32_MAX, {0, 8, 425}},
        {10, 10, 8, 8, false, 0, {8, 0, 1}},  // a box lower than the field: its top at 0
        {1, 1, 0, 0, false, 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const tinputfield f = PlaceInputField(c.bw, c.bh, 20, c.x, c.y, c.haswidth, c.width);
        EXPECT_EQ(f.left, c.want.left) << c.x << "," << c.y << "," << c.width;
        EXPECT_EQ(f.top, c.want.top) << c.x << "," << c.y << "," << c.width;
        EXPECT_EQ(f.width, c.want.width) << c.x << "," << c.y << "," << c.width;
    }
}

TEST(InputBox, SkinOfEachMode)
{
    EXPECT_EQ(InputBoxSkinName(inputsend), "balloonc0.png");
    EXPECT_EQ(InputBoxSkinName(inputcommunicate), "balloonc1.png");
    EXPECT_EQ(InputBoxSkinName(inputteach), "balloonc2.png");
    EXPECT_EQ(InputBoxSkinName(7), "balloonc0.png");
}

}  // namespace
