// The balloon windows and the text in them, in-process: a fixture balloon folder made of
// solid-colour pictures, scripts played through the player with a fake clock, input sent as
// window messages under Xvfb, pixels read from the layers and the composed picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "core/messagebox.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/pictureprefetch.h"
#include "foundation/systemhelpers.h"
#include "foundation/tprofiler.h"
#include "host/mainform/_mainform.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/mainform/keroform.h"
#include "host/characters/surfacehost.h"
#include "balloonscript/scriptplayer.h"
#include "tests/foundation/icobuilder.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"
#include "tests/balloonscript/recordingstage.h"

using testing_support::BinaryPath;
using testing_support::PlatformPath;
using testing_support::TestFolder;

namespace {

// Two-byte characters of the code page the tests run under, as each comment shows. Scripts are
// built by joining them with escapes, so widths, wraps and talk counts below are measured per
// character rather than per byte.
const char* const kA = "\x82\xa0";      // "あ"
const char* const kI = "\x82\xa2";      // "い"
const char* const kU = "\x82\xa4";      // "う"
const char* const kE = "\x82\xa6";      // "え"
const char* const kO = "\x82\xa8";      // "お"
const char* const kComma = "\x81\x41";  // "、"
const char* const kPeriod = "\x81\x42"; // "。"
const char* const kBlock = "\x81\xa1";  // "■"
const char* const kColon = "\x81\x46";  // "："

// Fixture pictures live under the build's binary tree. Each test copies the ones it needs into its
// own temporary balloon folder.
std::string Picture(const std::string& name)
{
    return BinaryPath("tests/host/balloonpictures/" + name);
}

// The balloon's view of the rest of the program. `root` is the program folder with a trailing
// backslash, and `talks` records every StartTalk count in call order. `names` is read by scope 0
// or 1 and feeds the transcript's speaker headers.
class TestHost : public tballoonhost {
public:
    std::string root;
    std::vector<int32_t> talks;
    std::string names[2] = {"A\x82\xb3\x82\xad", "Kero"};

    std::string ProgramFolder() override { return root; }
    std::string MasterDir() override { return root + "master\\"; }
    // Every balloon gets the IPAGothic font at height 12. The descript.txt that Balloon writes
    // names the same face.
    tlanguagefonts LanguageFonts() override
    {
        tlanguagefonts fonts;
        fonts.balloonfontname = "IPAGothic";
        fonts.balloonfontheight = 12;
        return fonts;
    }
    // Public and mutable so a test can switch the code page that choice text is read in, case by
    // case.
    std::string language = "japan";
    std::string LanguageName() override { return language; }
    HWND CharacterWindow(int) override { return nullptr; }
    std::string CharacterName(int scope) override { return names[scope]; }
    void StartTalk(int, int32_t talkcount) override { talks.push_back(talkcount); }
    // No shadow windows here: the balloon just hides.
    void BalloonShadowFadeOut(int) override {}
};

class BalloonTest : public testing_support::ImageLibraryTest {
protected:
    // The order follows the dependencies. The text needs the host and the layers. The player needs
    // the text as its stage's balloon part, with the recording stage in every other slot. The text
    // then gets the player back. The second form is built from the first, and both are linked to
    // each other and to the text. Reset first drops any forms a previous test left behind.
    void SetUp() override
    {
        Application().Reset();
        SetWindowProfileFolder(tmp.Path() + "\\");
        host.root = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("balloon\\fix"));
        std::filesystem::create_directories(tmp.File("master"));
        text.reset(new tballoontext(host, layers));
        player.reset(new tscriptplayer(tscriptstage{rec, *text, rec, rec, rec, rec, rec, rec}));
        text->AttachPlayer(player.get());
        first = &Application().CreateForm<Tmessageform>(*text);
        second = &Application().CreateForm<Tmessageformu>(*text, *first);
        first->SetSecond(second);
        text->AttachForms(first, second);
    }
    // Reset destroys the forms, which hold a reference to `*text`, while the fixture's members are
    // still alive. Clearing the profile folder keeps later tests from writing into this test's
    // temporary folder.
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
    }

    // Ends in a backslash, so file names are appended directly.
    std::string Dir() const { return tmp.File("balloon\\fix") + "\\"; }
    void Copy(const std::string& picture, const std::string& name)
    {
        ASSERT_TRUE(CopyFileA(Picture(picture).c_str(), (Dir() + name).c_str(), FALSE)) << picture;
    }
    // The fixture balloon: image 0 of 200 x 100 (image 1 of 240 x 120), second balloon 200 x 100,
    // small blue arrows, and the description lines given.
    void Balloon(const std::string& descript)
    {
        // The zero point of 10, 10 is where text starts, which is why most pen positions below
        // begin at 10. The caller's lines are appended after these three.
        tmp.Write("balloon\\fix\\descript.txt", "font.name,IPAGothic\r\nzeropoint.x,10\r\nzeropoint.y,10\r\n" + descript);
        // balloons0 and balloonk0 are the first and second balloon's image 0, and balloons1 is the
        // first balloon's image 1. Both arrows are the same 10-pixel blue picture.
        Copy("plain200.png", "balloons0.png");
        Copy("plain240.png", "balloons1.png");
        Copy("plain200.png", "balloonk0.png");
        Copy("arrow.png", "arrow0.png");
        Copy("arrow.png", "arrow1.png");
        // Setting the name and then calling LoadBalloon loads both balloons. The second takes the
        // same name, as LoadsBothBalloons checks.
        first->balloonname = "fix";
        first->LoadBalloon();
    }
    int Run(const std::string& script) { return RunScript(*player, rec, script); }
    // Measures with whatever font is selected into colour layer 0's canvas. The test that relies
    // on it first asserts a positive width.
    int Width(const std::string& s)
    {
        SIZE size{0, 0};
        GetTextExtentPoint32A(text->ColourLayer(0).Canvas().Handle(), s.data(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
    // Some pixel of the layer (or picture) in the rectangle differs from `colour`.
    static bool Differs(TBitmap& b, int left, int top, int right, int bottom, uint32_t colour)
    {
        for (int y = std::max(0, top); y < std::min(bottom, b.GetHeight()); ++y)
            for (int x = std::max(0, left); x < std::min(right, b.GetWidth()); ++x)
                if ((b.ScanLine(y)[x] & 0xFFFFFF) != colour)
                    return true;
        return false;
    }
    // Searches the whole bitmap for one exact RGB value, again ignoring the top byte.
    static bool Holds(TBitmap& b, uint32_t colour)
    {
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x)
                if ((b.ScanLine(y)[x] & 0xFFFFFF) == colour)
                    return true;
        return false;
    }
    // The box starts at zeros, so a region that GetRgnBox cannot read reports an empty box.
    RECT RegionBox(HRGN region)
    {
        RECT box{0, 0, 0, 0};
        GetRgnBox(region, &box);
        return box;
    }
    // GetWindowRgn copies into an existing region, so a placeholder region is created and deleted
    // afterwards. A window without a region leaves it empty and gives a zero box.
    RECT WindowRegionBox(HWND window)
    {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(window, r);
        const RECT box = RegionBox(r);
        DeleteObject(r);
        return box;
    }

    // Members are destroyed in reverse order: player first, then text, then layers, rec and host.
    // The player holds the text and the recording stage, and the text holds the host and the
    // layers. Each is therefore gone before anything it refers to.
    TestFolder tmp{"balloons"};
    TestHost host;
    trecordingstage rec;
    // The four bitmaps handed to tballoontext. Tests read them back through ColourLayer and
    // MaskLayer.
    std::array<TBitmap, 4> layers;
    std::unique_ptr<tballoontext> text;
    std::unique_ptr<tscriptplayer> player;
    Tmessageform* first = nullptr;
    Tmessageformu* second = nullptr;
};

// ---- Loading ----

TEST_F(BalloonTest, LoadsBothBalloonsAndSizesTheirLayers)
{
    // Image 0 is 200 by 100, so the first balloon's layers are 5 × 100 = 500 rows. The second
    // balloon's mask layer is 3 × 100 = 300 rows.
    Balloon("");
    ASSERT_TRUE(first->loaded);
    ASSERT_TRUE(second->loaded);
    EXPECT_EQ(first->ClientWidth(), 200);
    EXPECT_EQ(first->ClientHeight(), 100);
    // Image 1 is registered because balloons1.png exists; no picture backs image 2.
    EXPECT_TRUE(first->Registered(1));
    EXPECT_FALSE(first->Registered(2));
    EXPECT_EQ(text->ColourLayer(0).GetWidth(), 200);
    EXPECT_EQ(text->ColourLayer(0).GetHeight(), 500);
    EXPECT_EQ(text->MaskLayer(1).GetHeight(), 300);
    EXPECT_EQ(second->balloonname, "fix");
    EXPECT_EQ(first->arrowimage[0].GetWidth(), 10);
    // The region cache is written.
    EXPECT_TRUE(IsExistingFile(Dir() + "region\\balloons0r.dat"));
    EXPECT_TRUE(IsExistingFile(Dir() + "region\\balloonk0r.dat"));
    EXPECT_TRUE(IsExistingFile(Dir() + "region\\surface.txt"));
}

TEST_F(BalloonTest, MissingOrUnsafeNamesFallBackToDefaultAndNoImageZeroLeavesItUnloaded)
{
    // Each case is tried in turn: a missing folder, a path climbing out of the balloon folder, an
    // absolute path and an empty name. Every one is replaced by "default". That folder is absent
    // here, so the unloaded form must also survive Repaint, an image change and a whole script.
    for (const char* name : {"nosuch", "..\\fix", "c:\\x", ""}) {
        first->balloonname = name;
        first->LoadBalloon();
        EXPECT_EQ(first->balloonname, "default") << name;
        // This program folder has no default balloon: nothing loads, nothing breaks.
        EXPECT_FALSE(first->loaded);
        first->Repaint();
        first->SelectBalloonImage(1);
        Run("abc\\n\\c");
    }
}

TEST_F(BalloonTest, TheProjectsDefaultBalloonLoads)
{
    // Uses the balloon staged with the build rather than the fixture pictures.
    const std::string stage = PlatformPath(VELMOR_STAGE_DIR) + "\\balloon\\default";
    std::filesystem::copy(stage, tmp.File("balloon\\default"), std::filesystem::copy_options::recursive);
    first->balloonname = "default";
    first->LoadBalloon();
    ASSERT_TRUE(first->loaded);
    ASSERT_TRUE(second->loaded);
    // The layer-height rule of five image-0 heights holds for whatever size the staged picture
    // has.
    EXPECT_EQ(text->ColourLayer(0).GetHeight(), 5 * first->Image0Height());
    EXPECT_LT(first->balloonlayout.zeropointx, 1000);
    // Writes in both scopes, so each balloon's mask layer must hold drawn (non-white) pixels.
    Run(std::string("\\0") + kA + kI + "\\1" + kU);
    EXPECT_TRUE(Differs(text->MaskLayer(0), 0, 0, 250, 150, 0xFFFFFF));
    EXPECT_TRUE(Differs(text->MaskLayer(1), 0, 0, 220, 120, 0xFFFFFF));
}

TEST_F(BalloonTest, PicturesDecodedAheadAreTheOnesTheFirstLoadReads)
{
    // Nothing is decoded ahead when the machine gets no prefetch workers, so the counts below
    // could not hold.
    if (tpictureprefetch::WorkersForMachine() == 0)
        GTEST_SKIP() << "one processor: nothing is decoded ahead";
    tmp.Write("balloon\\fix\\descript.txt", "font.name,IPAGothic\r\n");
    Copy("plain200.png", "balloons0.png");
    Copy("plain240.png", "balloons1.png");
    Copy("plain200.png", "balloonk0.png");
    Copy("arrow.png", "arrow0.png");
    Copy("arrow.png", "arrow1.png");
    {
        // Saves a window setting naming "fix", flushed before the block ends. PrefetchPictures
        // finds the balloon from these settings, without any form having loaded it.
        tprofiler profile(tmp.File("messageform.txt"), true);
        profile.WriteString("balloonname", "fix");
        profile.Flush();
    }
    // The balloon the window's settings name, found and decoded on a worker thread.
    Tmessageform::PrefetchPictures(host.root);
    WaitForPrefetches();
    EXPECT_EQ(PrefetchCounts().held, 4u);  // both arrows, both images 0; the other markers are missing
    // `taken` is read before the load so only this load's takes are counted.
    const size_t taken = PrefetchCounts().taken;
    first->balloonname = "fix";
    first->LoadBalloon();
    // The load takes every held picture, exactly four more, and leaves none held.
    EXPECT_EQ(PrefetchCounts().taken, taken + 4);
    EXPECT_EQ(PrefetchCounts().held, 0u);
    ASSERT_TRUE(first->loaded);
    ASSERT_TRUE(second->loaded);
    EXPECT_EQ(first->ClientWidth(), 200);
    EXPECT_EQ(first->arrowimage[1].GetWidth(), 10);
    // Empties the prefetch store, so pictures held here cannot be taken by a later load.
    DropPrefetchedPictures();
}

TEST_F(BalloonTest, RegionCacheIsReusedWhileTheStampHoldsAndRebuiltOtherwise)
{
    Balloon("");
    const std::string cache = Dir() + "region\\balloons0r.dat";
    // Built from the picture, the region spans the full 200-pixel width.
    EXPECT_EQ(RegionBox(first->Image(0)->Region()).right, 200);

    // A valid cache file of another shape is taken as it is: proof that it is read, not rebuilt.
    {
        // A 5 × 5 region saved over the cache. The next load reporting a right edge of 5 shows it
        // was read from the file.
        tregion small(CreateRectRgn(0, 0, 5, 5));
        SaveRegionToFile(small.get(), cache);
    }
    first->LoadBalloon();
    EXPECT_EQ(RegionBox(first->Image(0)->Region()).right, 5);

    // A damaged cache file is rebuilt from the picture.
    tmp.Write("balloon\\fix\\region\\balloons0r.dat", std::string(40, '\x7f'));
    first->LoadBalloon();
    EXPECT_EQ(RegionBox(first->Image(0)->Region()).right, 200);

    // A newer picture gets a new region even though the cache file is whole.
    {
        tregion small(CreateRectRgn(0, 0, 5, 5));
        SaveRegionToFile(small.get(), cache);
    }
    // Only the picture's last-write time changes; its pixels and the 5 × 5 cache stay as they are.
    // The load ignores the still-readable cache because the stamp no longer matches.
    HANDLE file = CreateFileA((Dir() + "balloons0.png").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME time{0x12345678u, 0x01d00000u};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    first->LoadBalloon();
    EXPECT_EQ(RegionBox(first->Image(0)->Region()).right, 200);
}

TEST_F(BalloonTest, WindowRegionFollowsTheImage)
{
    Balloon("");
    EXPECT_EQ(WindowRegionBox(first->Handle()).right, 200);
    // The window's region and client size follow the selected image: 240 by 120 for image 1.
    first->SelectBalloonImage(1);
    EXPECT_EQ(first->currentimage, 1);
    EXPECT_EQ(first->ClientWidth(), 240);
    EXPECT_EQ(WindowRegionBox(first->Handle()).right, 240);
    EXPECT_EQ(WindowRegionBox(first->Handle()).bottom, 120);
    // Neither 20 nor 21 is registered. 20 ends with image 0's 200-pixel region, and 21 ends on
    // image 1.
    first->SelectBalloonImage(20);
    EXPECT_EQ(WindowRegionBox(first->Handle()).right, 200);
    first->SelectBalloonImage(21);
    EXPECT_EQ(first->currentimage, 1);
    second->SelectBalloonImage(1);  // no image 1: the second balloon stays on image 0
    EXPECT_EQ(second->currentimage, 0);
}

// ---- Text layout ----

TEST_F(BalloonTest, WrapsPastTheLimitAndLetsCommaAndPeriodHang)
{
    // The limit is 200 − 36 = 164. The loop finds n, the first count whose right edge passes it.
    // With w = 12, 10 + 12·12 = 154 still fits and 10 + 13·12 = 166 does not, so n = 13 and twelve
    // characters fill the line.
    Balloon("wordwrappoint.x,-36\r\n");
    const int w = Width(kA);
    ASSERT_GT(w, 0);
    // The first character whose right edge passes 200 - 36 = 164 stays on the line and breaks it.
    int n = 1;
    while (10 + n * w <= 164)
        ++n;
    std::string line;
    for (int i = 0; i < n - 1; ++i)
        line += kA;
    Run(line);
    // With n − 1 characters the pen stays on the first line.
    EXPECT_EQ(text->peny[0], 10);
    Run(line + kA);
    EXPECT_EQ(text->penx[0], 10);
    EXPECT_EQ(text->peny[0], 24);
    EXPECT_TRUE(text->wrapped[0]);
    // The breaking character's pixels lie on the first line, and the second line (rows 24 to 39)
    // is still empty.
    EXPECT_TRUE(Differs(text->MaskLayer(0), 10 + (n - 1) * w, 10, 10 + n * w, 22, 0xFFFFFF));
    EXPECT_FALSE(Differs(text->MaskLayer(0), 0, 24, 200, 40, 0xFFFFFF));

    // "、" right after it hangs beyond the limit on the same line.
    Run(line + kA + kComma);
    // The comma lands past the nth character, beyond the limit, and still nothing reaches the
    // second line.
    EXPECT_TRUE(Differs(text->MaskLayer(0), 10 + n * w, 10, 10 + n * w + Width(kComma), 22, 0xFFFFFF));
    EXPECT_FALSE(Differs(text->MaskLayer(0), 0, 24, 200, 40, 0xFFFFFF));

    // "\n" right after the automatic break adds no empty line.
    Run(line + kA + "\\n" + kI);
    EXPECT_EQ(text->peny[0], 24);
    EXPECT_EQ(text->penx[0], 10 + Width(kI));
}

TEST_F(BalloonTest, LineFeedsAndPenMoves)
{
    Balloon("");
    // Lines are 14 rows apart, and "\n[half]" moves half of that. A bracket word it does not know
    // moves a full line, with nothing printed. For \_l, an x that is not a number keeps the pen's
    // x, and a y that is not a number keeps its y. A numeric value is added to the zero point. A
    // centred value is placed in the layer without the zero point: (100 − 40) / 2 = 30.
    struct Case {
        std::string script;
        int penx, peny;
    } cases[] = {
        {"a\\n\\nb", 10 + Width("b"), 10 + 28},
        {"a\\n[half]", 10, 10 + 7},
        {"a\\n[other]", 10, 10 + 14},
        {"\\_l[5,abc]", 15, 10},
        {"\\_l[x,20]", 10, 30},
        {"\\_l[centery,40]", 10, 30},
        {"\\_l[centerx,zz]", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Run(c.script);
        EXPECT_EQ(text->penx[0], c.penx);
        EXPECT_EQ(text->peny[0], c.peny);
    }
    // On a 240-pixel layer a 100-pixel width is centred at 70.
    text->SizeLayers(0, 240, 500);
    Run("\\_l[centerx,100]");
    EXPECT_EQ(text->penx[0], 70);
}

TEST_F(BalloonTest, WideCharactersDrawTheSameWithOrWithoutPrefixAndMalformedOnesDrawNothing)
{
    Balloon("");
    // The first 40 rows of mask layer 0, used to compare two drawings pixel for pixel.
    auto pixels = [&] {
        std::vector<uint32_t> all;
        TBitmap& m = text->MaskLayer(0);
        for (int y = 0; y < 40; ++y)
            all.insert(all.end(), m.ScanLine(y), m.ScanLine(y) + m.GetWidth());
        return all;
    };
    // The number is read as hexadecimal with or without the 0x prefix, so both forms draw the same
    // character with the same advance.
    Run("\\_u[3042]");
    const std::vector<uint32_t> plain = pixels();
    const int32_t advance = text->penx[0] - 10;
    Run("\\_u[0x3042]");
    EXPECT_EQ(pixels(), plain);
    EXPECT_EQ(text->penx[0] - 10, advance);
    EXPECT_GT(advance, 0);
    EXPECT_TRUE(Differs(text->MaskLayer(0), 0, 0, 200, 40, 0xFFFFFF));
    // A non-hex digit, or a value past the Unicode maximum 0x10FFFF, leaves the whole layer blank.
    Run("\\_u[30zz]\\_u[123456]");
    EXPECT_FALSE(Differs(text->MaskLayer(0), 0, 0, 200, 500, 0xFFFFFF));
    // Not part of the transcript.
    Run("a\\_u[3042]b");
    EXPECT_EQ(player->transcript, "ab");
}

// The bytes around the escapes of a choice are read in the host's language code page, whatever
// the system's is (Japanese under the tests).
TEST_F(BalloonTest, ChoiceEscapesAreReadInTheLanguagesCodePage)
{
    Balloon("");
    const struct {
        const char* language;
        const char* caption;  // a character of the language, then "\_u[0x3042]"
        const char* utf8;
    } cases[] = {
        {"japan", "\x82\xa0", "\xe3\x81\x82\xe3\x81\x82"},  // "あ" twice
        {"korea", "\xb0\xa1", "\xea\xb0\x80\xe3\x81\x82"},  // "가" (code page 949), "あ"
    };
    for (const auto& c : cases) {
        // Caption and id are the same text, so both UTF-8 fields must match. The expected bytes
        // only come out if the host's language, not the system's, picks the code page.
        host.language = c.language;
        Run(std::string("\\q0[") + c.caption + "\\_u[0x3042]][" + c.caption + "\\_u[0x3042]]\\e");
        EXPECT_EQ(text->choices[0].captionutf8, c.utf8) << c.language;
        EXPECT_EQ(text->choices[0].idutf8, c.utf8) << c.language;
    }
}

TEST_F(BalloonTest, ShadowIsDrawnOnePixelRightAndDown)
{
    // The box of the drawn pixels of a layer (non-black in the colour layer, black in the mask).
    auto box = [](TBitmap& b, uint32_t empty) {
        RECT r{10000, 10000, -1, -1};
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < b.GetWidth(); ++x)
                if ((b.ScanLine(y)[x] & 0xFFFFFF) != empty) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x);
                    r.bottom = std::max<LONG>(r.bottom, y);
                }
        return r;
    };
    // Red text with no shadow colour given: red pixels exist and no blue ones.
    Balloon("fontcolor.r,255\r\n");
    Run(kBlock);
    const RECT plain = box(text->ColourLayer(0), 0);
    const RECT plainmask = box(text->MaskLayer(0), 0xFFFFFF);
    ASSERT_GE(plain.right, plain.left);
    EXPECT_TRUE(Holds(text->ColourLayer(0), 0xFF0000));
    EXPECT_FALSE(Holds(text->ColourLayer(0), 0x0000FF));

    // With a blue shadow, the drawn box and the mask box grow by one pixel right and down only,
    // and both colours are present.
    Balloon("fontcolor.r,255\r\nshadowcolor.r,0\r\nshadowcolor.g,0\r\nshadowcolor.b,255\r\n");
    Run(kBlock);
    const RECT shadowed = box(text->ColourLayer(0), 0);
    const RECT shadowedmask = box(text->MaskLayer(0), 0xFFFFFF);
    EXPECT_EQ(shadowed.left, plain.left);
    EXPECT_EQ(shadowed.top, plain.top);
    EXPECT_EQ(shadowed.right, plain.right + 1);
    EXPECT_EQ(shadowed.bottom, plain.bottom + 1);
    EXPECT_EQ(shadowedmask.right, plainmask.right + 1);
    EXPECT_EQ(shadowedmask.bottom, plainmask.bottom + 1);
    EXPECT_TRUE(Holds(text->ColourLayer(0), 0x0000FF));
    EXPECT_TRUE(Holds(text->ColourLayer(0), 0xFF0000));
}

TEST_F(BalloonTest, TalkStartsCountEveryCharacterButSkipPunctuation)
{
    Balloon("");
    // By index: the three characters are 0 to 2, the period 3, the next two 4 and 5, the one after
    // the line feed 6, and the comma 7. Talks start at every index except 3 and 7. talkcount still
    // counts all eight characters, and the line feed is not one of them.
    Run(std::string(kA) + kI + kU + kPeriod + kE + kO + "\\n" + kA + kComma);
    EXPECT_EQ(host.talks, (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(player->talkcount, 8);
}

TEST_F(BalloonTest, TranscriptTakesTokensLineFeedsAndWholeCharacterNames)
{
    Balloon("");
    // Each change of speaker, including \_s, adds a header line: a blank line, then the name and a
    // colon. Under \_s the two names are joined with " & ". The expected text is built from
    // TestHost's names.
    Run(std::string("\\0") + kA + "\\n\\1" + kI + "\\_s" + "x\\_s");
    const std::string expected = std::string("\r\nA") + kColon + "\r\n" + kA + "\r\n" + "\r\nKe" + kColon + "\r\n" + kI +
                                 "\r\nA & Ke" + kColon + "\r\n" + "xx" + "\r\nA & Ke" + kColon + "\r\n";
    EXPECT_EQ(player->transcript, expected);
}

TEST_F(BalloonTest, TextShowsOnlyBetweenTheTextAreaRows)
{
    // Text shows only between rows 30 and 70. The blocks stand at 10 (the zero point), 40 and 72,
    // and the last one scrolls the balloon.
    Balloon("validrect.top,30\r\nvalidrect.bottom,70\r\n");
    Run(std::string("\\_l[0,0]") + kBlock + "\\_l[0,30]" + kBlock + "\\_l[0,62]" + kBlock);
    // The last line scrolled the balloon; back at the top the three lines stand at 10, 40 and 72.
    first->scrolloffset = 0;
    first->Compose();
    TBitmap& work = first->WorkBitmap();
    // The fixture picture's plain colour. Where only it appears, nothing was drawn through the
    // text area.
    const uint32_t paper = 0xE0E0E0;
    EXPECT_FALSE(Differs(work, 1, 1, 200, 30, paper));
    EXPECT_TRUE(Differs(work, 0, 40, 200, 52, paper));
    EXPECT_FALSE(Differs(work, 0, 70, 200, 100, paper));
    // The layer holds all three.
    EXPECT_TRUE(Differs(text->MaskLayer(0), 0, 10, 200, 22, 0xFFFFFF));
}

TEST_F(BalloonTest, PictureIsDrawnThroughItsMaskAndMustStayInTheMasterFolder)
{
    Balloon("");
    ASSERT_TRUE(CopyFileA(Picture("pic.png").c_str(), (host.MasterDir() + "pic.png").c_str(), FALSE));
    // The picture is read from the host's master folder and placed at 20, 30 in the balloon.
    Run("\\_b[pic.png,20,30]");
    ASSERT_TRUE(first->haspicture);
    EXPECT_EQ(first->picture.GetWidth(), 4);  // widened to even
    first->Compose();
    TBitmap& work = first->WorkBitmap();
    // Its corner pixel is masked out and shows the balloon's paper; the pixel beside it is drawn
    // green.
    EXPECT_EQ(work.ScanLine(30)[20] & 0xFFFFFF, 0xE0E0E0u);  // the transparent corner
    EXPECT_EQ(work.ScanLine(30)[21] & 0xFFFFFF, 0x00FF00u);
    // A path climbing out of the master folder is refused, and the earlier picture does not
    // remain.
    Run("\\_b[..\\master\\pic.png,centerx,centery]x");
    EXPECT_FALSE(first->haspicture);
}

// ---- Scrolling and input ----

TEST_F(BalloonTest, TextBelowTheAreaScrollsAndClearScrollsBack)
{
    Balloon("");
    std::string script;
    for (int i = 0; i < 12; ++i)
        script += "a\\n";
    // The last line starts at 10 + 12·14 = 178. The balloon scrolls by 178 − (100 − 12) = 90, so
    // that line's top sits at row 88 of the 100-row window.
    Run(script + "b");
    EXPECT_TRUE(first->scrolled);
    EXPECT_EQ(first->scrolloffset, 10 + 12 * 14 - (100 - 12));
    // Clearing the balloon mid-script drops the scrolled state and returns to offset 0.
    Run(script + "b\\cz");
    EXPECT_FALSE(first->scrolled);
    EXPECT_EQ(first->scrolloffset, 0);
}

TEST_F(BalloonTest, KeysWheelAndArrowsScrollOnlyAScrolledBalloon)
{
    Balloon("arrow1.x,150\r\narrow1.y,60\r\n");
    first->ShowBalloon();
    // Page Down, the wheel and a click on the down arrow (at 150, 60) do nothing while the balloon
    // is not scrolled.
    for (int i = 0; i < 3; ++i)
        SendMessageA(first->Handle(), WM_KEYDOWN, VK_NEXT, 0);
    SendMessageA(first->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(165, 75));
    EXPECT_EQ(first->scrolloffset, 0);

    // Forced into the scrolled state, Page Down steps 64 rows and stops at 300. Up then moves 4
    // rows, and one wheel notch up moves 32.
    first->scrolled = true;
    std::vector<int> offsets;
    for (int i = 0; i < 6; ++i) {
        SendMessageA(first->Handle(), WM_KEYDOWN, VK_NEXT, 0);
        offsets.push_back(first->scrolloffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{64, 128, 192, 256, 300, 300}));
    SendMessageA(first->Handle(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(first->scrolloffset, 296);
    SendMessageA(first->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(first->scrolloffset, 264);

    // The second balloon stops where its layer ends (3 x 100 less its own 100 rows).
    second->scrolled = true;
    for (int i = 0; i < 6; ++i)
        SendMessageA(second->Handle(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(second->scrolloffset, 200);
}

TEST_F(BalloonTest, ClicksActByThePlayersState)
{
    Balloon("arrow1.x,150\r\narrow1.y,60\r\n");
    first->ShowBalloon();
    second->ShowBalloon();

    // Idle while busy: nothing hides.
    player->modalbusy = true;
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    EXPECT_TRUE(first->Visible());
    // Idle: both hide.
    player->modalbusy = false;
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(second->Visible());
    // When the player is idle, a click hides both balloons and arms the recording stage's
    // face-restoring timer.
    EXPECT_TRUE(rec.restoreface_timer);

    // A click wait: the blinking marker's place scrolls, anywhere else resumes.
    first->ShowBalloon();
    player->playerstate = tscriptplayer::clickwait;
    first->scrolled = true;
    // In a click wait, a click on the down arrow's place scrolls one 64-row step and leaves the
    // wait in place. A click on the body resumes playing.
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(165, 75));
    EXPECT_EQ(first->scrolloffset, 64);
    EXPECT_EQ(player->playerstate, tscriptplayer::clickwait);
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(player->playerstate, tscriptplayer::playing);

    // A click in the second balloon resumes too.
    player->playerstate = tscriptplayer::clickwait;
    SendMessageA(second->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 30));
    EXPECT_EQ(player->playerstate, tscriptplayer::playing);
}

TEST_F(BalloonTest, AMissingOriginDrawsNothingAndNeverOverflows)
{
    // No zeropoint lines in the descript, and only image 0 for each balloon, with no arrows.
    tmp.Write("balloon\\fix\\descript.txt", "font.name,IPAGothic\r\n");
    Copy("plain200.png", "balloons0.png");
    Copy("plain200.png", "balloonk0.png");
    first->balloonname = "fix";
    first->LoadBalloon();
    std::string script;
    for (int i = 0; i < 50; ++i)
        script += "ab\\n\\_l[100,100]";
    Run(script);
    // With no origin, 50 lines of text draw nothing, and the pen's y rests at the largest int32_t
    // value instead of wrapping.
    EXPECT_FALSE(Differs(text->MaskLayer(0), 0, 0, 200, 500, 0xFFFFFF));
    EXPECT_EQ(text->peny[0], 2147483647);
    // Composing with the pen at that value must still complete.
    first->Compose();
}

TEST_F(BalloonTest, ArrowsShowWhileThereIsMoreToScrollTo)
{
    // The counter of the test display stands clear of the arrows.
    Balloon("arrow0.x,150\r\narrow0.y,0\r\narrow1.x,150\r\narrow1.y,60\r\nnumber.xr,60\r\nnumber.y,30\r\n");
    // The arrows' middles: up (165, 15), down (165, 75).
    auto arrows = [](tballoonform& form) {
        form.Compose();
        TBitmap& work = form.WorkBitmap();
        return std::make_pair((work.ScanLine(15)[165] & 0xFFFFFF) == 0x0000FF, (work.ScanLine(75)[165] & 0xFFFFFF) == 0x0000FF);
    };
    EXPECT_EQ(arrows(*first), std::make_pair(false, false));  // not scrolled: none
    // Scrolled at the top, only the down arrow shows. Both show at 289, and from 290 the down
    // arrow is gone because there is nothing further to scroll to.
    first->scrolled = true;
    EXPECT_EQ(arrows(*first), std::make_pair(false, true));
    first->scrolloffset = 289;
    EXPECT_EQ(arrows(*first), std::make_pair(true, true));
    first->scrolloffset = 290;
    EXPECT_EQ(arrows(*first), std::make_pair(true, false));
    // In the test display both show, scrolled or not.
    first->scrolled = false;
    first->scrolloffset = 0;
    // The test display shows both arrows, scrolled or not.
    first->testdisplay = true;
    EXPECT_EQ(arrows(*first), std::make_pair(true, true));
}

// The second balloon's down arrow stays while there is more to scroll to: its layer is three
// heights of its image 0, so its scrolling ends 200 rows down, and there the arrow goes.
TEST_F(BalloonTest, TheSecondBalloonsDownArrowGoesWhereItsScrollingEnds)
{
    Balloon("arrow0.x,150\r\narrow0.y,0\r\narrow1.x,150\r\narrow1.y,60\r\n");
    // Forty lines in the second balloon are far more than its 100 rows, so it scrolls.
    std::string script = "\\1";
    for (int i = 0; i < 40; ++i)
        script += "line" + std::to_string(i) + "\\n";
    Run(script + "last");
    ASSERT_TRUE(second->scrolled);
    auto arrows = [&] {
        second->Compose();
        TBitmap& work = second->WorkBitmap();
        return std::make_pair((work.ScanLine(15)[165] & 0xFFFFFF) == 0x0000FF, (work.ScanLine(75)[165] & 0xFFFFFF) == 0x0000FF);
    };
    // Six Page Ups (6 × 64 rows) bring it back to the top from wherever the script left it.
    for (int i = 0; i < 6; ++i)
        SendMessageA(second->Handle(), WM_KEYDOWN, VK_PRIOR, 0);
    ASSERT_EQ(second->scrolloffset, 0);
    EXPECT_EQ(arrows(), std::make_pair(false, true));
    std::vector<int> offsets;
    std::vector<bool> downarrows;
    // Each Page Down moves 64 rows until the 200-row end, where the down arrow disappears. The up
    // arrow still shows there.
    for (int i = 0; i < 5; ++i) {
        SendMessageA(second->Handle(), WM_KEYDOWN, VK_NEXT, 0);
        offsets.push_back(second->scrolloffset);
        downarrows.push_back(arrows().second);
    }
    EXPECT_EQ(offsets, (std::vector<int>{64, 128, 192, 200, 200}));
    EXPECT_EQ(downarrows, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(arrows().first);
}

TEST_F(BalloonTest, MarkerTextPrefersAHighlightedLinkThenTheSenderThenTheTestDisplay)
{
    Balloon("");
    // With no highlight, no sender text and no test display, the marker text is empty.
    EXPECT_EQ(first->MarkerText(), "");
    first->testdisplay = true;
    EXPECT_EQ(first->MarkerText(), "balloon test.");
    // "nodescript" does not displace the test display's text, but any other sender text does.
    first->markertext = "nodescript";
    EXPECT_EQ(first->MarkerText(), "balloon test.");
    first->markertext = "from peer (127.0.0.1)";
    EXPECT_EQ(first->MarkerText(), "from peer (127.0.0.1)");
    // A highlighted choice whose id starts with http takes precedence. One whose id is a file link
    // does not, and the sender text shows again.
    text->choices[2].id = "http://example.invalid/";
    first->highlighted = 2;
    EXPECT_EQ(first->MarkerText(), "http://example.invalid/");
    text->choices[2].id = "file://readme.txt";
    EXPECT_EQ(first->MarkerText(), "from peer (127.0.0.1)");

    // The counter and the markers draw over the image.
    first->testdisplay = false;
    first->markertext.clear();
    first->highlighted = -1;
    first->Compose();
    const std::vector<uint32_t> plain(first->WorkBitmap().ScanLine(0), first->WorkBitmap().ScanLine(0) + 200 * 100);
    // Setting a progress count must change the composed picture compared with the plain one.
    first->progresscurrent = 3;
    first->progresstotal = 10;
    first->Compose();
    const std::vector<uint32_t> counted(first->WorkBitmap().ScanLine(0), first->WorkBitmap().ScanLine(0) + 200 * 100);
    EXPECT_NE(plain, counted);
}

// A program folder in `tmp` with the staged default balloon, the window profiles kept there and
// the image libraries bound; returns the folder with its trailing "\\".
std::string ProgramWithDefaultBalloon(TestFolder& tmp)
{
    // Creates the profile, ghost and balloon folders, keeps window settings there and binds both
    // image libraries from the build's bin folder. Callers clear the profile folder and reset the
    // application afterwards.
    const std::string program = tmp.Path() + "\\";
    std::filesystem::create_directories(tmp.File("profile"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani"));
    std::filesystem::create_directories(tmp.File("balloon"));
    SetWindowProfileFolder(program + "profile\\");
    BindPendraLibrary(BinaryPath("bin") + "\\");
    BindRuloLibrary(BinaryPath("bin") + "\\");
    std::filesystem::copy(PlatformPath(VELMOR_STAGE_DIR) + "\\balloon\\default", tmp.File("balloon\\default"),
                          std::filesystem::copy_options::recursive);
    return program;
}

// The main window with both balloons attached: its scripts talk in them and it places the first.
TEST(MainformBalloons, ScriptsTalkInTheAttachedBalloonsAndTheFirstSitsBesideTheCharacter)
{
    Application().Reset();
    TestFolder tmp("mainformballoons");
    const std::string program = ProgramWithDefaultBalloon(tmp);
    {
        // The balloons draw through the main window's balloon text, so they are created after it
        // and attached to it.
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        Tmessageform& first = Application().CreateForm<Tmessageform>(m.balloontext());
        Tmessageformu& second = Application().CreateForm<Tmessageformu>(m.balloontext(), first);
        first.SetSecond(&second);
        m.AttachBalloons(&first, &second);
        first.LoadBalloon();
        ASSERT_TRUE(first.loaded);
        // Places the main window at 300, 300, left of the screen's middle, so PlaceBalloon puts
        // the balloon on its right.
        m.SetBounds(300, 300, m.Width(), m.Height());

        // The player runs through the message loop here, so messages are pumped until it is idle
        // or 10 seconds pass.
        m.PlayScript(std::string("\\0") + kA + kI + "\\1" + kU + "\\e");
        const DWORD start = GetTickCount();
        while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
            Sleep(1);
            Application().ProcessMessages();
        }
        EXPECT_TRUE(first.Visible());
        EXPECT_TRUE(second.Visible());
        EXPECT_NE(m.player().transcript.find(kA), std::string::npos);
        // A black pixel in a mask marks drawn text. Entries 1 and 3 of the main window's balloon
        // bitmaps are the two balloons' masks.
        const auto drawn = [](TBitmap& mask) {
            for (int y = 0; y < mask.GetHeight(); ++y)
                for (int x = 0; x < mask.GetWidth(); ++x)
                    if ((mask.ScanLine(y)[x] & 0xFFFFFF) == 0)
                        return true;
            return false;
        };
        EXPECT_TRUE(drawn(m.balloonbitmaps()[1]));
        EXPECT_TRUE(drawn(m.balloonbitmaps()[3]));

        // Left of the screen's middle the balloon goes right of the character, on an odd image.
        m.PlaceBalloon();
        EXPECT_EQ(first.currentimage % 2, 1);
        EXPECT_EQ(first.Left(), m.Left() + m.ClientWidth());
    }
    Application().Reset();
    SetWindowProfileFolder("");
}

// The ghost's icon goes to both balloons as to both characters' windows.
TEST(MainformBalloons, BothBalloonsTakeTheGhostsIcon)
{
    Application().Reset();
    TestFolder tmp("mainformballoonicon");
    const std::string program = ProgramWithDefaultBalloon(tmp);
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
    std::filesystem::create_directories(tmp.File("ghost\\tovani\\shell\\master"));
    // The ghost's descript names its own icon file, built by MakeIco with two images of different
    // sizes.
    tmp.Write("ghost\\tovani\\ghost\\master\\descript.txt", "name,Tovani\r\nkeroname,Pip\r\nicon,own.ico\r\n");
    testing_support::IcoImageRecipe big{32, 32, 8, 0, 3, false}, small{16, 16, 4, 16, 2, false};
    tmp.Write("ghost\\tovani\\ghost\\master\\own.ico", testing_support::MakeIco({big, small}));
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.CreateCharacterWindows();
        Tmessageform& first = Application().CreateForm<Tmessageform>(m.balloontext());
        Tmessageformu& second = Application().CreateForm<Tmessageformu>(m.balloontext(), first);
        first.SetSecond(&second);
        m.AttachBalloons(&first, &second);
        m.LoadGhost();
        ASSERT_EQ(m.ghost().iconfile, program + "ghost\\tovani\\ghost\\master\\own.ico");
        // The big icon of the main window must exist. The second character's window and both
        // balloons must return the same handle.
        const LRESULT icon = SendMessageA(m.Handle(), WM_GETICON, ICON_BIG, 0);
        EXPECT_NE(icon, 0);
        EXPECT_EQ(SendMessageA(m.keroform->Handle(), WM_GETICON, ICON_BIG, 0), icon);
        EXPECT_EQ(SendMessageA(first.Handle(), WM_GETICON, ICON_BIG, 0), icon);
        EXPECT_EQ(SendMessageA(second.Handle(), WM_GETICON, ICON_BIG, 0), icon);
    }
    Application().Reset();
    SetWindowProfileFolder("");
}

// The second balloon stands beside the second character when it shows and when the character
// moves, never at the screen's corner.
TEST(MainformBalloons, TheSecondBalloonSitsBesideTheSecondCharacterAndFollowsIt)
{
    Application().Reset();
    TestFolder tmp("mainformkeroballoon");
    const std::string program = ProgramWithDefaultBalloon(tmp);
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.CreateCharacterWindows();
        ASSERT_NE(m.keroform, nullptr);
        Tmessageform& first = Application().CreateForm<Tmessageform>(m.balloontext());
        Tmessageformu& second = Application().CreateForm<Tmessageformu>(m.balloontext(), first);
        first.SetSecond(&second);
        m.AttachBalloons(&first, &second);
        first.LoadBalloon();
        ASSERT_TRUE(second.loaded);
        Tkeroform& k = *m.keroform;
        // The second character's state supplies the balloon offset used in the expected position.
        const tcharacterstate& kero = m.surfaces().characters[1];
        // Left of the screen's middle the balloon goes right of the character, on an odd image.
        const auto expectbeside = [&](const char* when) {
            int32_t wx = 0;
            if (!ParseIntegerText(second.balloonlayout.windowpositionx, wx))
                wx = 0;
            EXPECT_EQ(second.currentimage % 2, 1) << when;
            EXPECT_EQ(second.Left(), k.Left() + k.ClientWidth() - kero.balloonoffsetx + wx) << when;
            EXPECT_GT(second.Top(), 0) << when;
        };
        // Puts the character on the left side, then plays a line in the second balloon and pumps
        // messages until the player is idle or 10 seconds pass.
        k.SetBounds(120, 300, k.Width(), k.Height());
        m.PlayScript(std::string("\\1") + kU + "\\e");
        const DWORD start = GetTickCount();
        while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
            Sleep(1);
            Application().ProcessMessages();
        }
        EXPECT_TRUE(second.Visible());
        expectbeside("shown");
        // Moving the character 40 pixels right must move the balloon with it.
        k.SetBounds(160, 300, k.Width(), k.Height());
        expectbeside("moved");
    }
    Application().Reset();
    SetWindowProfileFolder("");
}

}  // namespace
