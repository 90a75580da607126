// The characters' surfaces: the shell loader on written shell folders, the pictures and their
// region cache, compositions on the back buffer, surface changes, the animation engine driven
// tick by tick, and the main window showing a surface under the display.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/timer.h"
#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/pictureprefetch.h"
#include "core/messagebox.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "host/balloons/balloonform.h"
#include "host/mainform/_mainform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "tests/host/characters/surfacesitestandin.h"
#include "host/characters/surfacehost.h"
#include "host/characters/composition.h"
#include "tests/common/testfolder.h"
#include "tests/host/modules/modulehosttesting.h"
#include "tests/modules/testmodules.h"

using testing_support::BinaryPath;
using testing_support::TestFolder;

namespace {

std::vector<std::string> boxes;

int RecordBox(const std::string& text, const std::string&, unsigned)
{
    boxes.push_back(text);
    return IDOK;
}

int buildercalls = 0;

HRGN CountingBuilder(const void* image, size_t size)
{
    ++buildercalls;
    return RegionFromBmpImage(image, size).release();
}

std::string Picture(const std::string& name)
{
    return BinaryPath("tests/host/shellpictures/" + name);
}

class TestSite : public testing_support::tsurfacesitestandin {
public:
    HWND window[2] = {nullptr, nullptr};
    std::vector<std::string> status, debug, requests, played;
    std::deque<int> randoms;  // given in turn; then 1
    bool failrandom = false;
    bool againstmove = false;
    bool held = false;
    int desktopbottom = 0;
    int banners = 0;
    int placed[2] = {0, 0};
    int workareaasks = 0;
    HWND balloon = nullptr;
    int balloonpaints = 0;

    HWND CharacterWindow(int c) override { return window[c]; }
    void PlaceBalloon(int c) override { ++placed[c]; }
    void AddStatusLine(const std::string& text) override { status.push_back(text); }
    void ReplaceStatusLine(const std::string& text) override
    {
        if (!status.empty())
            status.pop_back();
        status.push_back(text);
    }
    void DebugLine(const std::string& text) override { debug.push_back(text); }
    int RandomBelow(int n) override
    {
        if (failrandom)
            throw std::runtime_error("random source failed");
        if (randoms.empty())
            return n > 1 ? 1 : 0;
        const int r = randoms.front();
        randoms.pop_front();
        return r;
    }
    int DesktopBottom() override { return desktopbottom; }
    bool AgainstMove() override { return againstmove; }
    int ScreenArea() override { return 1000 * 1000; }
    int WorkAreaBottomOf(HWND) override
    {
        ++workareaasks;
        return 700;
    }
    bool PaintBalloonWindow(HWND w) override
    {
        if (w != balloon)
            return false;
        ++balloonpaints;
        return true;
    }
    void DownloadBanners() override { ++banners; }
    bool RestoreFaceHeld() override { return held; }
    std::string RaiseEvent(const std::string& event, const std::vector<std::string>& references) override
    {
        requests.push_back(EventRequest(event, references));
        return "\\0\\s[0]\\e";
    }
    void PlayScript(const std::string& script) override { played.push_back(script); }

    bool Logged(const std::string& prefix) const
    {
        for (const std::string& d : debug)
            if (d.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// A ghost with one shell, written by the test: ghost\g\ghost\master\ and ghost\g\shell\master\.
class ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BindPendraLibrary(BinaryPath("bin") + "\\");
        BindRuloLibrary(BinaryPath("bin") + "\\");
    }
    void SetUp() override
    {
        Tmainform::TakeHotKeys = false;
        boxes.clear();
        SetMessageBoxHandler(RecordBox);
        buildercalls = 0;
        root = tmp.Path() + "\\";
        for (const char* f : {"ghost\\g\\ghost\\master\\profile", "ghost\\g\\shell\\master\\profile"})
            std::filesystem::create_directories(tmp.File(f));
        host.folders = tshellfolders{root + "ghost\\g\\", root + "ghost\\g\\ghost\\master\\", root + "ghost\\g\\shell\\master\\"};
        host.regionbuilder = CountingBuilder;
    }
    void TearDown() override { SetMessageBoxHandler(nullptr); }

    void Shell(const std::string& name, const std::string& bytes) { tmp.Write("ghost\\g\\shell\\master\\" + name, bytes); }
    void Master(const std::string& name, const std::string& bytes) { tmp.Write("ghost\\g\\ghost\\master\\" + name, bytes); }
    void ShellPicture(const std::string& name, const std::string& picture)
    {
        CopyFileA(Picture(picture).c_str(), (host.folders.shell + name).c_str(), FALSE);
    }
    std::string ShellFile(const std::string& name) const { return host.folders.shell + name; }
    tsurface& S(int n)
    {
        tsurface* s = host.store.Get(n);
        if (!s)
            throw std::runtime_error("no surface " + std::to_string(n));
        return *s;
    }

    TestFolder tmp{"surfaces"};
    std::string root;
    TestSite site;
    tsurfacehost host{site};
};

// ---- Shell loader ----

TEST_F(ShellTest, FilesBecomeSurfacesByKeyOrByValueAndBadNamesAreSkipped)
{
    ShellPicture("surface0.png", "ragged.png");
    for (const char* name : {"body.png", "Surface7.PNG", "surfaceabc.png", "surface-4.png", "surface9000.png", "notes.txt"})
        Shell(name, "not read at load");
    Shell("alias.txt", "surface3,body\r\n");
    host.ReloadShell();

    EXPECT_EQ(S(3).imagepath, ShellFile("body.png"));
    EXPECT_EQ(host.store.surfacefilenames[3], "body");
    EXPECT_EQ(host.store.surfacefilenames[4], "surface4");
    EXPECT_EQ(S(7).imagepath, ShellFile("surface7.png"));
    EXPECT_TRUE(S(7).hasimage);
    EXPECT_FALSE(S(7).loaded);  // pictures load on first use
    EXPECT_TRUE(S(0).loaded);
    EXPECT_NE(host.store.Get(10), nullptr);  // made empty for the default load
    EXPECT_FALSE(host.store.Get(10)->hasimage);
    std::vector<std::string> numbers;
    for (int i = 0; i < host.store.surfacenumbers.Count(); ++i)
        numbers.push_back(host.store.surfacenumbers[i]);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"-1", "-4", "0", "3", "7", "9000"}));
    // Over 8191: told, that file skipped, the rest loaded; the program goes on.
    EXPECT_EQ(boxes, std::vector<std::string>{"over 8191"});
    EXPECT_TRUE(site.Logged("surface file surface9000.png skipped"));
    EXPECT_TRUE(host.store.shellloaded);

    ASSERT_EQ(site.status.size(), 2u);
    EXPECT_EQ(site.status[0].rfind("loading SHELL elements - ", 0), 0u) << site.status[0];
    EXPECT_EQ(site.status[0].substr(site.status[0].size() - 4), " ms.");
    // 300 x 400 of 1000 x 1000.
    EXPECT_EQ(site.status[1], "[ 6 surfaces / 0 masks / use 12.00% of desktop area ]");
    EXPECT_TRUE(site.Logged("reload surface/reload profiles: "));
    EXPECT_TRUE(site.Logged("reload surface 0: "));
}

TEST_F(ShellTest, TheFirstSurfacesDecodedAheadAreTheOnesTheLoadReads)
{
    if (tpictureprefetch::WorkersForMachine() == 0)
        GTEST_SKIP() << "one processor: nothing is decoded ahead";
    ShellPicture("surface0.png", "ragged.png");
    ShellPicture("kero.png", "odd.png");
    ShellPicture("surface1.png", "odd.png");
    Shell("alias.txt", "surface10,kero\r\n");
    tsurfacehost::PrefetchFirstPictures(host.folders);
    WaitForPrefetches();
    EXPECT_EQ(PrefetchCounts().held, 2u);
    const size_t taken = PrefetchCounts().taken;
    host.ReloadShell();
    EXPECT_EQ(PrefetchCounts().taken, taken + 2);
    EXPECT_EQ(PrefetchCounts().held, 0u);
    EXPECT_TRUE(S(0).loaded);
    EXPECT_TRUE(S(10).loaded);
    EXPECT_EQ(S(10).imagepath, ShellFile("kero.png"));
    EXPECT_EQ(S(10).ImageWidth(), host.store.Get(1)->ImageWidth());
    DropPrefetchedPictures();
}

// "alias.txt" may name a file for the first surfaces anywhere: only names inside the shell folder
// are decoded ahead.
TEST_F(ShellTest, OnlyPicturesInsideTheShellAreDecodedAhead)
{
    if (tpictureprefetch::WorkersForMachine() == 0)
        GTEST_SKIP() << "one processor: nothing is decoded ahead";
    DropPrefetchedPictures();
    ShellPicture("surface0.png", "ragged.png");
    CopyFileA(Picture("odd.png").c_str(), (host.folders.ghost + "outside.png").c_str(), FALSE);
    CopyFileA(Picture("odd.png").c_str(), (host.folders.shell + "inside.png").c_str(), FALSE);
    const struct {
        const char* alias;
        size_t held;
    } cases[] = {{"surface10,..\\..\\outside\r\n", 1}, {"surface10,inside\r\n", 2}};
    for (const auto& c : cases) {
        Shell("alias.txt", c.alias);
        tsurfacehost::PrefetchFirstPictures(host.folders);
        WaitForPrefetches();
        EXPECT_EQ(PrefetchCounts().held, c.held) << c.alias;
        DropPrefetchedPictures();
    }
}

TEST_F(ShellTest, IntervalWords)
{
    const struct {
        const char* word;
        uint8_t interval;
        int16_t random, talk;
    } cases[] = {
        {"always", 1, 0, 1},     {"runonce", 2, 0, 1},  {"never", 3, 0, 1},      {"bind", 4, 0, 1},
        {"talk", 5, 0, 1},       {"talk,3", 5, 0, 3},   {"talk,0", 5, 0, 1},     {"talk,x", 5, 0, 1},
        {"yen-e", 6, 0, 1},      {"sometimes", 7, 2, 1}, {"rarely", 7, 4, 1},    {"random", 7, 2, 1},
        {"random,5", 7, 5, 1},   {"random,x", 7, 2, 1}, {"sometimes,3", 0, 0, 1}, {"soon", 0, 0, 1},
        {"", 0, 0, 1},
    };
    for (const auto& c : cases) {
        uint8_t interval = 99;
        int16_t random = 0, talk = 1;
        ParseInterval(c.word, interval, random, talk);
        EXPECT_EQ(interval, c.interval) << c.word;
        EXPECT_EQ(random, c.random) << c.word;
        EXPECT_EQ(talk, c.talk) << c.word;
    }
}

TEST_F(ShellTest, AnimationFilesAreNormalisedAndFillTheMaskList)
{
    ShellPicture("surface0.png", "ragged.png");
    Shell("surface1.png", "x");
    Shell("surface2.png", "x");
    Shell("surface3.png", "x");
    Shell("surface0a.txt",
          "0interval,Bind\r\n0pattern0,5,,bind,10,20\r\n0pattern1,6,x,Bind\r\n"
          "1interval,always\r\n1pattern0,7,1,overlay,0,0\r\n1pattern2,8,1,overlay,0,0\r\n"
          "2interval,talk,3\r\n2patturn0,-1,3,overlay,0,0\r\n2pattern0,9,3,overlay,0,0\r\n2pattern1,05,2,reduce,1,1\r\n"
          "3option,EXCLUSIVE\r\n3interval,runonce\r\n3pattern0,1,4,overlayfast,0,0\r\n");
    Shell("surface1a.txt", "redirect,anim.txt\r\n0interval,never\r\n");
    Shell("anim.txt", "0interval,always\r\n0pattern0,4,5,base\r\n");
    Shell("surface2a.txt", "redirect,..\\master\\anim.txt\r\n0interval,never\r\n");
    Shell("surface3a.txt", "redirect,missing.txt\r\n0interval,rarely\r\n");
    host.ReloadShell();

    const tanimation* a = S(0).animations.data();
    EXPECT_EQ(a[0].interval, intervalbind);
    ASSERT_EQ(a[0].patterncount, 2);
    EXPECT_EQ(a[0].patterns[0], "5,5,add,10,20");
    EXPECT_EQ(a[0].patterns[1], "6,5,Bind,,");  // only the exact word becomes "add"
    EXPECT_EQ(a[1].patterncount, 1);            // step 1 missing ends the list
    EXPECT_EQ(a[1].patterns[0], "7,1,overlay,0,0");
    EXPECT_EQ(a[2].interval, intervaltalk);
    EXPECT_EQ(a[2].talkperiod, 3);
    ASSERT_EQ(a[2].patterncount, 2);
    EXPECT_EQ(a[2].patterns[0], "-1,3,overlay,0,0");  // "patturn" wins over "pattern"
    EXPECT_EQ(a[2].patterns[1], "05,2,reduce,1,1");
    EXPECT_TRUE(a[3].exclusive);
    EXPECT_FALSE(a[2].exclusive);
    // The mask list: duplicates kept, "-1" left out, the surface field as written.
    std::vector<std::string> masks;
    for (int i = 0; i < host.store.masklist.Count(); ++i)
        masks.push_back(host.store.masklist[i]);
    EXPECT_EQ(masks, (std::vector<std::string>{"5", "7", "05", "1"}));

    EXPECT_EQ(S(1).animations[0].interval, intervalalways);  // read from anim.txt
    EXPECT_EQ(S(1).animations[0].patterns[0], "4,5,base,,");
    // A redirect out of the shell folder, or to nothing, is ignored: the file itself is read.
    EXPECT_EQ(S(2).animations[0].interval, intervalnever);
    EXPECT_TRUE(site.Logged(ShellFile("surface2a.txt") + ": redirect ignored"));
    EXPECT_EQ(S(3).animations[0].interval, intervalrandom);
    EXPECT_EQ(S(3).animations[0].randomperiod, 4);
}

// A collision line that is not numbers is logged at every load: a line of any length is logged
// cut, with its length.
TEST_F(ShellTest, ABadCollisionLineIsLoggedCut)
{
    ShellPicture("surface0.png", "ragged.png");
    const std::string line = "abc" + std::string(100000, '9') + ",0,10,10,Long";
    Shell("surface0s.txt", "collision0," + line + "\r\n");
    host.ReloadShell();
    const std::string prefix = ShellFile("surface0s.txt") + ": collision0 has a field that is not a number: abc999";
    ASSERT_TRUE(site.Logged(prefix));
    for (const std::string& d : site.debug)
        if (d.rfind(prefix, 0) == 0) {
            EXPECT_LT(d.size(), prefix.size() + 300);
            EXPECT_NE(d.find("(" + std::to_string(line.size()) + " bytes)"), std::string::npos) << d.substr(0, 400);
        }
}

TEST_F(ShellTest, DescriptionsGiveCollisionsPointsAndOffsets)
{
    ShellPicture("surface0.png", "ragged.png");
    Shell("surface1.png", "x");
    Shell("surface2.png", "x");
    Shell("surface0s.txt",
          "collision0,10,20,30,40,Face0\r\ncollision.head,1,2,3,4,Ignored\r\ncollision1,1,1,9,9,\r\n"
          "collision.face,5,6,7,8,whatever\r\ncollision5,a,50,60,70,Hand\r\npoint.centerx,12\r\npoint.kinoko.centery,-3\r\n"
          "sakura.balloon.offsetx,-20\r\nkero.balloon.offsety,15\r\n");
    Shell("surface1s.txt", "collision3,0,0,10,10,\r\n");
    host.ReloadShell();

    const tsurface& s = S(0);
    EXPECT_EQ(s.collisions[0].name, "Face0");
    EXPECT_EQ(s.collisions[0].rect.right, 30);
    // An older key fills an entry whose name is empty, with its own fixed name.
    EXPECT_EQ(s.collisions[1].name, "Face");
    EXPECT_EQ(s.collisions[1].rect.left, 5);
    EXPECT_EQ(s.collisions[2].name, "Bust");
    EXPECT_EQ(s.collisions[2].rect.right, 0);
    // A field that is not a number reads as 0 and is logged.
    EXPECT_EQ(s.collisions[5].rect.left, 0);
    EXPECT_EQ(s.collisions[5].rect.right, 60);
    EXPECT_EQ(s.collisions[5].name, "Hand");
    EXPECT_TRUE(site.Logged(ShellFile("surface0s.txt") + ": collision5 has a field that is not a number"));
    EXPECT_EQ(s.centerx, 12);
    EXPECT_EQ(s.kinokocentery, -3);
    EXPECT_EQ(s.sakuraballoonx, -20);
    EXPECT_EQ(s.sakuraballoony, NoBalloonOffset);
    EXPECT_EQ(s.keroballoony, 15);
    EXPECT_EQ(S(2).collisions[0].name, "");  // no description: free entries
    EXPECT_EQ(S(2).sakuraballoonx, NoBalloonOffset);

    const struct {
        int x, y;
        bool hit;
        const char* name;
    } points[] = {{20, 30, true, "Face0"}, {10, 30, false, ""}, {29, 39, true, "Face0"}, {30, 30, false, ""},
                  {6, 7, true, "Face"},   {0, 0, false, ""},   {15, 55, true, "Hand"}};
    for (const auto& p : points) {
        std::string name = "?";
        EXPECT_EQ(S(0).HitTest(p.x, p.y, name), p.hit) << p.x << "," << p.y;
        if (p.hit) {
            EXPECT_EQ(name, p.name);
        }
    }
    std::string name;
    EXPECT_TRUE(S(1).HitTest(5, 5, name));  // the first holding entry, with its empty name
    EXPECT_EQ(name, "");
}

TEST_F(ShellTest, AliasBlocksBuiltInsAndBindGroups)
{
    ShellPicture("surface0.png", "ragged.png");
    std::string block = "sakura.surface.alias\r\n{\r\nsmile2,[5,6]\r\n42\r\n\r\ntwice,1\r\n";
    for (int i = 4; i < 118; ++i)
        block += "a" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
    block += "}\r\nkero.surface.alias\r\n{\r\nkwink,[13]\r\n}\r\n";
    Master("alias.txt", block + "surface5,face\r\n");
    Shell("alias.txt", "surface5,Shellface\r\n");  // the shell's lines win
    Shell("descript.txt", "sakura.bindgroup3.default,1\r\nkero.bindgroup4.default,1\r\nsakura.bindgroup9.default,1\r\n");
    Shell("profile\\bind.txt", "sakura.bindgroup9.valid,0\r\nkero.bindgroup2.valid,1\r\n");
    host.ReloadShell();

    const tsurfacestore& st = host.store;
    EXPECT_EQ(st.surfacefilenames[5], "shellface");
    EXPECT_EQ(st.surfacealiases[0].name, "smile2");
    EXPECT_EQ(st.surfacealiases[0].numbers.GetCommaText(), "5,6");
    EXPECT_EQ(st.surfacealiases[1].name, "");  // a line without "," is numbers only
    EXPECT_EQ(st.surfacealiases[1].numbers[0], "42");
    EXPECT_EQ(st.surfacealiases[2].numbers.Count(), 0);  // an empty line leaves its slot free
    EXPECT_EQ(st.surfacealiases[116].name, "a116");
    EXPECT_EQ(st.surfacealiases[117].name, "sing");  // line 117 is ignored; the built-ins stand
    EXPECT_EQ(st.surfacealiases[117].numbers[0], "25");
    EXPECT_EQ(st.surfacealiases[127].name, "normal");
    EXPECT_EQ(st.surfacealiases[128].name, "kwink");
    EXPECT_EQ(st.surfacealiases[128].numbers[0], "13");
    EXPECT_EQ(st.surfacealiases[254].name, "eyes");
    EXPECT_EQ(st.FindAlias(1, "normal")->numbers[0], "10");
    EXPECT_EQ(st.FindAlias(0, "Normal"), nullptr);  // exact
    EXPECT_EQ(st.FindAlias(0, "kwink"), nullptr);   // the other character's
    EXPECT_TRUE(host.characters[0].bindgroups[3]);
    EXPECT_FALSE(host.characters[0].bindgroups[9]);
    EXPECT_TRUE(host.characters[1].bindgroups[4]);
    EXPECT_TRUE(host.characters[1].bindgroups[2]);
    EXPECT_FALSE(host.characters[1].bindgroups[3]);
}

TEST_F(ShellTest, OverrideShellListsInsideTheFolder)
{
    // The listing comes from "shell\master", the pictures from the current shell.
    Master("descript.txt", "type,override shell\r\n");
    std::filesystem::create_directories(tmp.File("ghost\\g\\shell\\other"));
    host.folders.shell = host.folders.ghost + "shell\\other\\";
    tmp.Write("ghost\\g\\shell\\master\\surface4.png", "x");
    EXPECT_EQ(host.OverrideShellFolder(), host.folders.ghost + "shell\\master");
    host.ReloadShell();
    ASSERT_NE(host.store.Get(4), nullptr);
    EXPECT_EQ(host.store.surfacenumbers.GetCommaText(), "4");
    EXPECT_EQ(S(4).imagepath, host.folders.ghost + "shell\\other\\surface4.png");
    std::filesystem::remove_all(tmp.File("ghost\\g\\shell\\master"));
    EXPECT_EQ(host.OverrideShellFolder(), host.folders.ghost + "shell\\surface");
}

// ---- Pictures and the region cache ----

TEST_F(ShellTest, RegionMatchesThePictureAndIsCachedUntilThePictureChanges)
{
    ShellPicture("surface0.png", "ragged.png");
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 1);
    HRGN r = S(0).Region();
    ASSERT_NE(r, nullptr);
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 50);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 250);
    EXPECT_EQ(box.bottom, 400);
    EXPECT_TRUE(PtInRegion(r, 150, 60));  // the head
    EXPECT_TRUE(PtInRegion(r, 50, 399));
    EXPECT_FALSE(PtInRegion(r, 60, 50));
    EXPECT_FALSE(PtInRegion(r, 0, 0));
    EXPECT_TRUE(tmp.Exists("ghost\\g\\shell\\master\\region\\surface0r.dat"));
    const std::string stamps = tmp.Read("ghost\\g\\shell\\master\\region\\surface.txt");
    EXPECT_NE(stamps.find("surface0," + std::to_string(FileWriteStamp(ShellFile("surface0.png"))) + "\r\n"),
              std::string::npos);

    HRGN first = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(first, r, nullptr, RGN_COPY);
    host.ReloadShell();  // warm: read from the cache
    EXPECT_EQ(buildercalls, 1);
    EXPECT_TRUE(EqualRgn(S(0).Region(), first));
    DeleteObject(first);

    // A new write time: rebuilt and stored again.
    HANDLE f = CreateFileA(ShellFile("surface0.png").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME t{0x12345678u, 0x01D00000u};
    SetFileTime(f, nullptr, nullptr, &t);
    CloseHandle(f);
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 2);
    EXPECT_NE(tmp.Read("ghost\\g\\shell\\master\\region\\surface.txt").find("surface0," + std::to_string(0x12345678u)),
              std::string::npos);

    // A damaged file, and one whose region leaves the picture: rebuilt.
    tmp.Write("ghost\\g\\shell\\master\\region\\surface0r.dat", std::string(40, '\x7f'));
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 3);
    HRGN wide = CreateRectRgn(0, 0, 500, 20);
    SaveRegionToFile(wide, ShellFile("region\\surface0r.dat"));
    DeleteObject(wide);
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 4);
    GetRgnBox(S(0).Region(), &box);
    EXPECT_EQ(box.right, 250);

    // Another phase of the program empties the cache.
    Master("profile\\mainform.txt", "lastphase,66\r\n");
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 5);
    Master("profile\\mainform.txt", "lastphase,67\r\n");
    host.ReloadShell();
    EXPECT_EQ(buildercalls, 5);
    tmp.Write("ghost\\g\\shell\\master\\region\\stray.dat", "x");
    Master("profile\\mainform.txt", "lastphase,66\r\n");
    host.ReloadShell();
    EXPECT_FALSE(tmp.Exists("ghost\\g\\shell\\master\\region\\stray.dat"));
}

TEST_F(ShellTest, CacheNamesFromAliasesStayInTheFolderAndAnUnwritableCacheIsSkipped)
{
    ShellPicture("surface0.png", "ragged.png");
    ShellPicture("surface10.png", "odd.png");
    Shell("alias.txt", "surface0,..\\..\\evil\r\nsurface10,Kero\r\n");
    host.ReloadShell();
    EXPECT_TRUE(tmp.Exists("ghost\\g\\shell\\master\\region\\surface0r.dat"));
    EXPECT_TRUE(tmp.Exists("ghost\\g\\shell\\master\\region\\kero" "r.dat"));
    EXPECT_FALSE(tmp.Exists("ghost\\g\\evilr.dat"));

    // "region" is a file: nothing can be written, and the shell still loads.
    std::filesystem::remove_all(tmp.File("ghost\\g\\shell\\master\\region"));
    tmp.Write("ghost\\g\\shell\\master\\region", "in the way");
    buildercalls = 0;
    ASSERT_NO_THROW(host.ReloadShell());
    EXPECT_EQ(buildercalls, 2);
    EXPECT_TRUE(S(0).loaded);
    EXPECT_TRUE(PtInRegion(S(0).Region(), 150, 60));
    EXPECT_TRUE(site.Logged("region cache"));
}

TEST_F(ShellTest, OddWidthsArePaddedAndMasksFollowTheListByText)
{
    ShellPicture("surface0.png", "odd.png");
    ShellPicture("surface5.png", "red.png");
    ShellPicture("surface6.png", "blue.png");
    Shell("surface0a.txt", "0interval,never\r\n0pattern0,05,5,overlay,0,0\r\n0pattern1,6,5,overlay,0,0\r\n");
    Shell("surface1.png", "not a picture");
    host.ReloadShell();
    tsurface& s = S(0);
    EXPECT_EQ(s.ImageWidth(), 102);
    EXPECT_EQ(s.ImageHeight(), 40);
    EXPECT_EQ(s.image->ScanLine(7)[101], 0x00FF00u);
    EXPECT_EQ(s.image->ScanLine(7)[100], 0x00FF00u);
    // "05" is no match for 5: no mask; 6 gets one, and its transparent part turns black.
    S(5).Region();
    S(6).Region();
    EXPECT_TRUE(S(5).mask->GetEmpty());
    EXPECT_FALSE(S(6).mask->GetEmpty());
    EXPECT_EQ(S(6).image->ScanLine(0)[0], 0u);
    EXPECT_EQ(S(6).image->ScanLine(5)[5], 0x0000FFu);
    EXPECT_EQ(S(6).mask->ScanLine(0)[0], 0xFFFFFFu);
    EXPECT_EQ(S(6).mask->ScanLine(5)[5], 0u);
    // A picture that cannot be read: no path, no region, zero sizes; not retried.
    EXPECT_EQ(S(1).Region(), nullptr);
    EXPECT_EQ(S(1).ImageWidth(), 0);
    EXPECT_EQ(S(1).ImageDC(), nullptr);
    EXPECT_TRUE(S(1).imagepath.empty());
    EXPECT_FALSE(S(1).hasimage);
}

// ---- Compositions, regions and changes on hand-made surfaces ----

class ComposeTest : public ::testing::Test {
protected:
    // A surface of one colour, opaque inside `opaque` (picture coordinates), transparent (black
    // in the picture, white in the mask) elsewhere.
    tsurface& Make(int n, int w, int h, uint32_t colour, RECT opaque)
    {
        auto s = std::make_unique<tsurface>(0, nullptr);
        s->number = static_cast<int16_t>(n);
        s->image->SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s->image->ScanLine(y)[x] =
                    x >= opaque.left && x < opaque.right && y >= opaque.top && y < opaque.bottom ? colour : 0;
        s->region.reset(CreateRectRgn(opaque.left, opaque.top, opaque.right, opaque.bottom));
        MaskFromRegion(*s->mask, s->region.get(), w, h);
        s->imagepath = "made";
        s->hasimage = true;
        s->loaded = true;
        tsurface& ref = *s;
        host.store.surfaces[size_t(n)] = std::move(s);
        return ref;
    }
    void SetUp() override
    {
        Make(0, 40, 30, 0xFFFFFF, RECT{0, 0, 40, 30});
        Make(1, 10, 10, 0xFF0000, RECT{0, 0, 10, 10});
        Make(2, 10, 10, 0x0000FF, RECT{0, 0, 10, 10});
        Make(3, 10, 10, 0x00FF00, RECT{0, 0, 10, 10});
        Make(4, 60, 50, 0x808080, RECT{10, 0, 50, 50});
        host.store.shellloaded = true;
    }
    tanimation& Anim(int slot, uint8_t interval, std::initializer_list<const char*> lines, int surface = 0)
    {
        tanimation& a = host.store.Get(surface)->animations[size_t(slot)];
        a.interval = interval;
        a.patterns.Clear();
        for (const char* l : lines)
            a.patterns.Add(l);
        a.patterncount = static_cast<int16_t>(a.patterns.Count());
        return a;
    }
    uint32_t Pixel(int x, int y) { return host.characters[0].backbuffer.ScanLine(y)[x]; }

    TestSite site;
    tsurfacehost host{site};
};

TEST_F(ComposeTest, OverlaysAndWornPartsAreDrawnPixelExact)
{
    host.characters[0].overlays[0] = 1;
    host.store.Get(0)->animations[0].x = 5;
    host.store.Get(0)->animations[0].y = 6;
    Anim(1, intervalbind, {"2,5,add,20,0"});
    host.characters[0].bindgroups[1] = true;
    Anim(2, intervalbind, {"3,5,add,30,20"});  // not worn
    host.Compose(0);
    EXPECT_EQ(Pixel(5, 6), 0xFF0000u);
    EXPECT_EQ(Pixel(14, 15), 0xFF0000u);
    EXPECT_EQ(Pixel(4, 6), 0xFFFFFFu);
    EXPECT_EQ(Pixel(15, 16), 0xFFFFFFu);
    EXPECT_EQ(Pixel(20, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(35, 25), 0xFFFFFFu);
    EXPECT_EQ(host.store.Get(2)->bindx, 20);

    // A part with a transparent edge leaves the base showing there.
    host.characters[0].overlays[0] = 4;
    host.store.Get(0)->animations[0].x = 0;
    host.store.Get(0)->animations[0].y = 0;
    host.Compose(0);
    EXPECT_EQ(Pixel(9, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10, 10), 0x808080u);

    // Collision frames: one black pixel wide, free entries draw nothing.
    host.characters[0].overlays[0] = -1;
    host.characters[0].bindgroups[1] = false;
    host.store.Get(0)->collisions[3].rect = RECT{2, 2, 12, 12};
    host.collisionvisible = true;
    host.Compose(0);
    EXPECT_EQ(Pixel(2, 5), 0u);
    EXPECT_EQ(Pixel(11, 5), 0u);
    EXPECT_EQ(Pixel(3, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
}

TEST_F(ComposeTest, WornPartsOverlappingWithTransparentEdgesStayExactAcrossFaces)
{
    Make(5, 40, 30, 0x000080, RECT{0, 0, 40, 30});
    tcharacterstate& ch = host.characters[0];
    ch.bindgroups[1] = true;
    Anim(1, intervalbind, {"1,5,add,0,0", "4,5,add,-5,0", "2,5,add,30,20"});
    struct tcase {
        int x, y;
        uint32_t colour;
    };
    auto check = [&](uint32_t base) {
        const tcase cases[] = {
            {2, 2, 0xFF0000},    // the first part, where the second is transparent
            {6, 2, 0x808080},    // the second part over the first
            {35, 25, 0x0000FF},  // the third part over the second
            {3, 15, base},       // the second part's transparent edge: the face shows
            {39, 0, 0x808080},
        };
        for (const tcase& k : cases)
            EXPECT_EQ(Pixel(k.x, k.y) & 0xFFFFFFu, k.colour) << k.x << "," << k.y << " on " << std::hex << base;
    };
    for (int round = 0; round < 2; ++round) {
        ch.currentsurface = 0;
        host.Compose(0);
        check(0xFFFFFF);
        ch.currentsurface = 5;
        host.Compose(0);
        check(0x000080);
    }
    // An overlay of a later slot put over them redraws only its place, the parts around it as
    // they were.
    ch.overlays[2] = 3;
    host.Paint(0, host.characters[0].backbuffer.Canvas().Handle());
    EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(Pixel(35, 25) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(ComposeTest, InsertsDrawAnotherSlotInPlaceAndChainsEnd)
{
    tcharacterstate& ch = host.characters[0];
    for (int i : {1, 3, 5, 7, 8})
        ch.bindgroups[size_t(i)] = true;
    // Slot 1: red, then slot 5 in place; slot 3 green; slot 5 blue, all at (0,0).
    Anim(1, intervalbind, {"1,5,add,0,0", "0,5,insert,5,0"});
    Anim(3, intervalbind, {"3,5,add,0,0"});
    Anim(5, intervalbind, {"2,5,add,0,0"});
    host.Compose(0);
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);  // blue drew at the insert, not again after green

    // Inserting a slot drawn earlier draws it twice.
    Anim(5, intervalbind, {"2,5,add,0,0", "0,5,insert,3,0"});
    Anim(1, intervalbind, {"1,5,add,0,0"});
    host.Compose(0);
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);

    // A slot inserting itself, or two inserting each other: each drawn once, and the paint ends.
    Anim(5, intervalbind, {});
    Anim(3, intervalbind, {});
    Anim(7, intervalbind, {"1,5,add,0,0", "0,5,insert,7,0", "0,5,insert,8,0"});
    Anim(8, intervalbind, {"0,5,insert,7,0", "2,5,add,0,0"});
    host.Compose(0);
    // Slot 8 puts slot 7 back on top at its own turn; what counts is that the paint ends.
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
}

TEST_F(ComposeTest, TheRegionUnitesOverlaysAndWornPartsAndReducesByParts)
{
    tcharacterstate& ch = host.characters[0];
    ch.overlays[0] = 1;
    host.store.Get(0)->animations[0].x = 35;
    host.store.Get(0)->animations[0].y = 25;
    HRGN r = host.ComposeRegion(0);
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(box.right, 45);
    EXPECT_EQ(box.bottom, 35);
    DeleteObject(r);

    ch.overlays[0] = -1;
    ch.bindgroups[2] = true;
    Anim(2, intervalbind, {"4,5,reduce,0,0", "9999,5,reduce,0,0", "77,5,add,0,0"});
    r = host.ComposeRegion(0);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 10);  // only what lies inside the part stays
    EXPECT_EQ(box.right, 40);
    DeleteObject(r);

    // A part whose picture failed counts as empty.
    host.store.Get(4)->ResetPicture();
    host.store.Get(4)->imagepath.clear();
    r = host.ComposeRegion(0);
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    DeleteObject(r);
}

TEST_F(ComposeTest, TheOutlineFollowsWornPartsThatMoveOrLoadTheirPictureAgain)
{
    host.characters[0].bindgroups[1] = true;
    Anim(1, intervalbind, {"2,5,add,35,25", "3,5,add,0,0"});
    auto box = [&] {
        const tregion r = host.ComposedRegion(0);
        RECT b{};
        GetRgnBox(r.get(), &b);
        return std::make_pair(b.right, b.bottom);
    };
    EXPECT_EQ(box(), std::make_pair(45L, 35L));
    Anim(1, intervalbind, {"2,5,add,38,22", "3,5,add,0,0"});
    EXPECT_EQ(box(), std::make_pair(48L, 32L));
    // The part's picture is read again and fails: it adds nothing any more.
    host.LoadSurfaceImage(2);
    EXPECT_EQ(box(), std::make_pair(40L, 30L));
}

TEST_F(ComposeTest, ChangesByKind)
{
    tcharacterstate& ch = host.characters[0];
    Anim(0, intervalrunonce, {"1,0,overlay,3,4", "2,7,Move,0,0", "3,1,jump,0,0", "70000,99999,base,0,0"});
    host.store.Get(0)->animations[0].hasrun = true;
    ch.overlays[9] = 2;

    // Kind 4 recompiles the surface shown.
    EXPECT_FALSE(host.ChangeSurface(0, 0, 4, -1));
    EXPECT_EQ(ch.overlays[9], -1);
    EXPECT_FALSE(host.store.Get(0)->animations[0].hasrun);
    const TSurfacePatternRecord r0 = ch.Record(0, 0), r1 = ch.Record(0, 1), r2 = ch.Record(0, 2), r3 = ch.Record(0, 3);
    EXPECT_EQ(r0.method, methodoverlay);
    EXPECT_EQ(r0.surface, 1);
    EXPECT_EQ(r0.x, 3);
    EXPECT_EQ(r0.y, 4);
    EXPECT_EQ(r1.method, methodmove);
    EXPECT_EQ(r1.wait, 7);
    EXPECT_EQ(r2.method, methodnone);  // an unknown word does nothing
    EXPECT_EQ(r3.surface, -1);         // beyond 16 bits: no surface
    EXPECT_EQ(r3.wait, 32767);

    // Kinds 2 and 3 to the surface shown change nothing; an invalid one falls back to 0 / 10.
    ch.overlays[9] = 2;
    host.ChangeSurface(0, 0, 3, -1);
    EXPECT_EQ(ch.overlays[9], 2);
    host.ChangeSurface(4, 0, 2, -1);
    EXPECT_EQ(ch.currentsurface, 4);
    EXPECT_EQ(ch.patternsurface, 0);  // no compile for kind 2
    host.ChangeSurface(8191, 0, 3, -1);
    EXPECT_EQ(ch.currentsurface, 0);
    host.ChangeSurface(12, 1, 3, -1);
    EXPECT_EQ(host.characters[1].currentsurface, 10);

    // Overlays: invalid numbers become -1; kind 1 reports the change.
    EXPECT_FALSE(host.ChangeSurface(2, 0, 0, 5));
    EXPECT_EQ(ch.overlays[5], 2);
    EXPECT_TRUE(host.ChangeSurface(9000, 0, 1, 5));
    EXPECT_EQ(ch.overlays[5], -1);
    EXPECT_FALSE(host.ChangeSurface(2, 0, 1, 128));

    // -2 stops the animations and clears the overlays.
    ch.overlays[1] = 3;
    host.StartAnimation(0, 0, 0);
    host.ChangeSurface(-2, 0, 0, 0);
    EXPECT_FALSE(host.store.Get(0)->animations[0].running);
    EXPECT_EQ(ch.overlays[1], -1);

    // A surface without a picture compiles 0; a line without numbers abandons the compile.
    host.store.Get(4)->hasimage = false;
    Anim(1, intervalalways, {"1,0,overlay,0,0"}, 4);
    host.ChangeSurface(4, 0, 3, -1);
    EXPECT_EQ(ch.currentsurface, 4);
    EXPECT_EQ(ch.patternsurface, 0);
    host.store.Get(4)->hasimage = true;
    // A step without its numbers is logged and does nothing; the change is made whole.
    Anim(0, intervalalways, {"x,0,overlay,0,0", "2,3,overlay,0,0"}, 3);
    host.ChangeSurface(3, 0, 3, -1);
    EXPECT_EQ(ch.currentsurface, 3);
    EXPECT_EQ(ch.patternsurface, 3);
    EXPECT_EQ(ch.Record(0, 0).method, methodnone);
    EXPECT_EQ(ch.Record(0, 0).surface, -1);
    EXPECT_EQ(ch.Record(0, 1).surface, 2);
    EXPECT_EQ(ch.Record(0, 1).wait, 3);
    EXPECT_TRUE(site.Logged("surface 3 animation 0 step 0 skipped, not a number: x,0,overlay,0,0"));
}

TEST_F(ComposeTest, ASurfaceShownAgainReadsItsStepsAsTheyAreNow)
{
    tcharacterstate& ch = host.characters[0];
    Anim(0, intervalalways, {"1,5,overlay,2,3", "2,6,overlay,0,0"}, 3);
    host.ChangeSurface(3, 0, 3, -1);
    host.ChangeSurface(0, 0, 3, -1);
    host.ChangeSurface(3, 0, 3, -1);
    EXPECT_EQ(ch.Record(0, 0).surface, 1);
    EXPECT_EQ(ch.Record(0, 1).wait, 6);
    // The lines change (a shell loaded again): the next change reads the new ones.
    Anim(0, intervalalways, {"2,7,move,4,5", "3,8,overlay,0,0"}, 3);
    host.ChangeSurface(0, 0, 3, -1);
    host.ChangeSurface(3, 0, 3, -1);
    EXPECT_EQ(ch.Record(0, 0).surface, 2);
    EXPECT_EQ(ch.Record(0, 0).method, methodmove);
    EXPECT_EQ(ch.Record(0, 0).x, 4);
    EXPECT_EQ(ch.Record(0, 1).wait, 8);
}

// A character window and a window that stands for a balloon, both shown, under the display.
class WindowComposeTest : public ComposeTest {
protected:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_WINDOWPOSCHANGING && (reinterpret_cast<WINDOWPOS*>(lparam)->flags & SWP_FRAMECHANGED))
            ++framechanges;
        return DefWindowProcA(w, message, wparam, lparam);
    }
    static HWND Window(int x, int y, int w, int h)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "surfacestestwindow";
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, "", WS_POPUP, x, y, w, h,
                                      nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOWNA);
        return window;
    }
    void SetUp() override
    {
        ComposeTest::SetUp();
        framechanges = 0;
        site.window[0] = Window(100, 100, 40, 30);
    }
    void TearDown() override
    {
        DestroyWindow(site.window[0]);
        if (site.balloon)
            DestroyWindow(site.balloon);
    }
    // What the window shows at (x, y) of its client area.
    COLORREF Shown(int x, int y)
    {
        HDC dc = GetDC(site.window[0]);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(site.window[0], dc);
        return c;
    }
    std::vector<uint32_t> Buffer()
    {
        TBitmap& b = host.characters[0].backbuffer;
        std::vector<uint32_t> pixels;
        for (int y = 0; y < b.GetHeight(); ++y)
            pixels.insert(pixels.end(), b.ScanLine(y), b.ScanLine(y) + b.GetWidth());
        return pixels;
    }
    static int framechanges;
};

int WindowComposeTest::framechanges = 0;

TEST_F(WindowComposeTest, TheWindowRegionIsSetOnlyWhenTheOutlineChanges)
{
    host.ChangeSurface(0, 0, 4, -1);
    EXPECT_EQ(framechanges, 1);
    const tregion region = host.WindowRegion(0);
    EXPECT_TRUE(EqualRgn(region.get(), host.store.Get(0)->Region()));

    // Forced rebuilds of the same outline report the change but leave the window as it is.
    host.ChangeSurface(0, 0, 4, -1);
    EXPECT_TRUE(host.BuildRegion(0, true));
    EXPECT_FALSE(host.BuildRegion(0, false));
    EXPECT_EQ(framechanges, 1);

    // An overlay inside the outline keeps it; one reaching out of it widens it.
    host.ChangeSurface(1, 0, 0, 0);
    EXPECT_EQ(framechanges, 1);
    host.store.Get(0)->animations[3].x = 35;
    host.store.Get(0)->animations[3].y = 25;
    host.ChangeSurface(2, 0, 0, 3);
    EXPECT_EQ(framechanges, 2);
    RECT box{};
    GetRgnBox(host.WindowRegion(0).get(), &box);
    EXPECT_EQ(box.right, 45);
    EXPECT_EQ(box.bottom, 35);
}

TEST_F(WindowComposeTest, AWindowMadeAgainTakesTheOutlineItsPredecessorHad)
{
    host.ChangeSurface(0, 0, 4, -1);
    // The character's window is made anew (no region yet); the outline stays the same.
    DestroyWindow(site.window[0]);
    site.window[0] = Window(100, 100, 40, 30);
    host.ChangeSurface(0, 0, 4, -1);
    const tregion shown(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(site.window[0], shown.get()), ERROR);
    EXPECT_TRUE(EqualRgn(shown.get(), host.store.Get(0)->Region()));
}

TEST_F(WindowComposeTest, OverlayChangesDrawWhereTheyChangeWhatAWholePaintDraws)
{
    // A worn part under the overlays, so that a redrawn place has layers to keep in order.
    Anim(2, intervalbind, {"3,5,add,5,5", "0,5,insert,6,0"});
    Anim(6, intervalbind, {"2,5,add,12,2"});
    host.characters[0].bindgroups[2] = true;
    host.characters[0].bindgroups[6] = true;
    host.ChangeSurface(0, 0, 4, -1);
    struct step {
        int surface, slot, x, y, kind;
    };
    const step steps[] = {
        {1, 1, 0, 0, 1},  {2, 1, 8, 8, 1},  {2, 4, 9, 0, 1},   {1, 1, 30, 20, 1}, {-1, 4, 0, 0, 1},
        {3, 1, 3, 4, 0},  {1, 6, 11, 3, 1}, {-1, 6, 0, 0, 1},  {2, 9, -5, -5, 1}, {9000, 1, 0, 0, 1},
    };
    for (const step& t : steps) {
        SCOPED_TRACE(std::to_string(t.surface) + " in slot " + std::to_string(t.slot));
        host.store.Get(0)->animations[size_t(t.slot)].x = static_cast<int16_t>(t.x);
        host.store.Get(0)->animations[size_t(t.slot)].y = static_cast<int16_t>(t.y);
        host.ChangeSurface(t.surface, 0, t.kind, t.slot);
        const std::vector<uint32_t> drawn = Buffer();
        host.Compose(0);  // everything drawn afresh
        EXPECT_EQ(drawn, Buffer());
    }

    // Once the window shows the picture, a change draws its own place only: what was put on the
    // window elsewhere stays until the window is painted whole.
    host.Paint(0);
    HDC dc = GetDC(site.window[0]);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(site.window[0], dc);
    ASSERT_EQ(Shown(35, 5), RGB(0, 0, 0));
    host.store.Get(0)->animations[7].x = 20;
    host.store.Get(0)->animations[7].y = 10;
    EXPECT_TRUE(host.ChangeSurface(1, 0, 1, 7));
    EXPECT_EQ(Shown(25, 15), RGB(0xFF, 0, 0));
    EXPECT_EQ(Shown(35, 5), RGB(0, 0, 0));
    host.Paint(0);
    EXPECT_EQ(Shown(35, 5), RGB(0xFF, 0xFF, 0xFF));

    // Collision frames come and go with the switch, whatever the copies did.
    host.store.Get(0)->collisions[0].rect = RECT{31, 2, 38, 9};
    host.collisionvisible = true;
    host.Paint(0);
    EXPECT_EQ(Pixel(31, 5), 0u);
    host.collisionvisible = false;
    host.Paint(0);
    EXPECT_EQ(Pixel(31, 5), 0xFFFFFFu);
}

TEST_F(WindowComposeTest, TheWorkAreaIsAskedAgainOnlyInANewPlaceOrAfterTheScreenChanged)
{
    host.ChangeSurface(0, 0, 4, -1);  // moves the window onto the bottom line
    host.ChangeSurface(0, 0, 4, -1);
    const int asked = site.workareaasks;
    host.ChangeSurface(0, 0, 4, -1);
    host.ChangeSurface(1, 0, 3, -1);
    EXPECT_EQ(site.workareaasks, asked);
    host.DisplayChanged();
    host.ChangeSurface(0, 0, 3, -1);
    EXPECT_EQ(site.workareaasks, asked + 1);
    SetWindowPos(site.window[0], nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    host.ChangeSurface(0, 0, 4, -1);
    EXPECT_EQ(site.workareaasks, asked + 2);
}

TEST_F(WindowComposeTest, OnlyAnUncoveringChangeRedrawsTheWindowsBelow)
{
    host.ChangeSurface(0, 0, 4, -1);
    RECT r{};
    GetWindowRect(site.window[0], &r);
    site.balloon = Window(r.left + 20, r.top + 10, 60, 60);
    SetWindowPos(site.window[0], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    host.store.Get(0)->animations[3].x = 35;
    host.store.Get(0)->animations[3].y = 25;
    host.ChangeSurface(2, 0, 0, 3);  // grows: nothing uncovered
    EXPECT_EQ(site.balloonpaints, 0);
    host.ChangeSurface(-1, 0, 0, 3);  // shrinks back
    EXPECT_EQ(site.balloonpaints, 1);
}

TEST(Anchoring, BottomLineAndCentring)
{
    EXPECT_EQ(BottomLineOf(740, 0), 740);
    EXPECT_EQ(BottomLineOf(740, 700), 700);
    EXPECT_EQ(BottomLineOf(740, -50), 690);
    EXPECT_EQ(BottomLineOf(740, 700) - 300, 400);
    EXPECT_EQ(CentredLeft(100, 280, 300), 110);  // 20 narrower: 10 to the right
    EXPECT_EQ(CentredLeft(100, 303, 300), 99);   // 3 wider: 1 to the left
    EXPECT_EQ(CentredLeft(100, 297, 300), 101);
}

// ---- The animation engine ----

class EngineTest : public ComposeTest {
protected:
    void Compile() { host.ChangeSurface(0, 0, 4, -1); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            host.AnimationStep();
    }
};

TEST_F(EngineTest, StepsFireWhenTheTickCountIsAMultipleOfTheirWait)
{
    Anim(0, intervalnever, {"1,8,overlay,0,0", "2,5,overlay,0,0", "3,0,overlay,0,0"});
    Anim(1, intervalalways, {"3,1,overlay,2,2"});
    Compile();
    host.StartAnimation(0, 0, 0);
    std::vector<int> seen;
    for (int t = 1; t <= 11; ++t) {
        host.AnimationStep();
        seen.push_back(host.characters[0].overlays[0]);
    }
    // Fired at 8; the wait of 5 then fires at 10 (the next multiple), the wait of 0 at 11.
    EXPECT_EQ(seen, (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, 1, 1, 2, 3}));
    EXPECT_FALSE(host.store.Get(0)->animations[0].running);
    // The one-step "always" animation fires every tick and never stops.
    EXPECT_TRUE(host.store.Get(0)->animations[1].running);
    EXPECT_EQ(host.characters[0].overlays[1], 3);
    EXPECT_EQ(host.store.Get(0)->animations[1].x, 2);
    EXPECT_EQ(host.store.Get(0)->animations[1].tickcount, 10u);  // started at the end of tick 1
}

TEST_F(EngineTest, OneBaseStepPerCharacterAndTickAndStartRestarts)
{
    Anim(0, intervalnever, {"4,0,base,0,0"});
    Anim(1, intervalnever, {"3,0,base,0,0"});
    Anim(2, intervalnever, {"1,0,overlay,0,0", "1,0,overlay,0,0", "1,0,overlay,0,0", "1,0,overlay,0,0"});
    Anim(3, intervalnever, {"0,3,start,2,0", "0,1,alternativestart,[9.2.9],0"});
    Compile();
    host.StartAnimation(0, 0, 0);
    host.StartAnimation(0, 1, 0);
    EXPECT_TRUE(host.AnimationStep());
    EXPECT_EQ(host.characters[0].currentsurface, 4);
    EXPECT_EQ(host.characters[0].patternsurface, 0);

    host.StartAnimation(0, 2, 0);
    host.StartAnimation(0, 3, 0);
    Ticks(3);  // slot 2 at index 3; slot 3's "start" fires on its third tick
    tanimation& a2 = host.store.Get(0)->animations[2];
    EXPECT_EQ(a2.patternindex, 0);
    EXPECT_EQ(a2.tickcount, 0u);
    EXPECT_TRUE(a2.running);
    a2.patternindex = 2;
    site.randoms = {1};  // picks "2" of "9.2.9"
    host.AnimationStep();
    EXPECT_EQ(a2.patternindex, 0);
    EXPECT_TRUE(a2.hasrun);
    EXPECT_EQ(PickAlternative("[4.5.6]", [](int n) { return n - 1; }), "6");
    EXPECT_EQ(PickAlternative("[]", [](int) { return 0; }), "");
}

TEST_F(EngineTest, MovesFollowTheBasePositionUnlessAgainstMove)
{
    Anim(0, intervalnever, {"0,0,move,7,-3"});
    Compile();
    host.StartAnimation(0, 0, 0);
    site.againstmove = true;
    host.AnimationStep();
    EXPECT_EQ(host.store.Get(0)->animations[0].x, 0);
    site.againstmove = false;
    host.StartAnimation(0, 0, 0);
    host.AnimationStep();
    EXPECT_EQ(host.store.Get(0)->animations[0].x, 7);
    EXPECT_EQ(host.store.Get(0)->animations[0].y, -3);
}

TEST_F(EngineTest, ExclusiveStartsStopTheOthersAndHoldRandomStarts)
{
    Anim(0, intervalrandom, {"1,0,overlay,0,0"});
    host.store.Get(0)->animations[0].randomperiod = 2;
    tanimation& ex = Anim(1, intervalnever, {"2,0,overlay,0,0", "2,0,overlay,0,0", "2,0,overlay,0,0"});
    ex.exclusive = true;
    Anim(2, intervalalways, {"3,1,overlay,0,0"});
    Compile();
    Ticks(1);
    EXPECT_TRUE(host.store.Get(0)->animations[2].running);
    host.characters[0].overlays[7] = 3;
    host.characters[1].overlays[7] = 3;
    host.characters[1].patternsurface = 0;  // both characters run surface 0 here
    host.StartAnimation(0, 1, 1);
    EXPECT_FALSE(host.store.Get(0)->animations[2].running);
    EXPECT_EQ(host.characters[1].overlays[7], -1);
    EXPECT_EQ(host.characters[0].overlays[7], 3);  // the other character's stay
    EXPECT_TRUE(host.store.Get(0)->exclusiverunning);
    // Tick 25 would try the random animation; nothing starts while the exclusive one runs.
    host.animationticks = 24;
    site.randoms = {0, 0, 0, 0};
    Ticks(1);
    EXPECT_FALSE(host.store.Get(0)->animations[0].running);
    EXPECT_FALSE(host.store.Get(0)->animations[2].running);
    Ticks(2);  // the exclusive one ends on the second character's pass
    EXPECT_FALSE(host.store.Get(0)->animations[1].running);
    EXPECT_FALSE(host.store.Get(0)->exclusiverunning);
}

TEST_F(EngineTest, RandomStartsAreTriedEveryTwentyFifthTick)
{
    Anim(0, intervalrandom, {"1,1,overlay,0,0", "1,1,overlay,0,0", "1,1,overlay,0,0"});
    host.store.Get(0)->animations[0].randomperiod = 2;
    Compile();
    site.randoms = {0};
    Ticks(24);
    EXPECT_FALSE(host.store.Get(0)->animations[0].running);
    EXPECT_EQ(site.randoms.size(), 1u);  // not asked yet
    Ticks(1);
    EXPECT_TRUE(host.store.Get(0)->animations[0].running);
    // The chance asked for is 1 in 4 x the period.
    host.store.Get(0)->animations[0].running = false;
    struct Capture : TestSite {
        int asked = 0;
        int RandomBelow(int n) override { asked = n; return 1; }
    };
    Capture capture;
    tsurfacehost other(capture);
    other.store.surfaces[0] = std::move(host.store.surfaces[0]);
    other.animationticks = 49;
    other.AnimationStep();
    EXPECT_EQ(capture.asked, 8);
}

TEST_F(EngineTest, RunOnceAfterEachCompileAndBothCharactersAdvanceOncePerTick)
{
    Anim(0, intervalrunonce, {"1,0,overlay,0,0"});
    Compile();
    Ticks(3);
    EXPECT_TRUE(host.store.Get(0)->animations[0].hasrun);
    EXPECT_FALSE(host.store.Get(0)->animations[0].running);
    int started = 0;
    for (int i = 0; i < 3; ++i) {
        host.AnimationStep();
        started += host.store.Get(0)->animations[0].running;
    }
    EXPECT_EQ(started, 0);
    Compile();
    Ticks(1);
    EXPECT_TRUE(host.store.Get(0)->animations[0].running);

    // Run by both characters: one step per tick, on the second character's pass.
    Anim(1, intervalnever, {"1,0,overlay,0,0", "2,0,overlay,0,0", "3,0,overlay,0,0", "3,0,overlay,0,0"});
    host.characters[1].patternsurface = 0;
    host.ChangeSurface(0, 0, 4, -1);
    host.StartAnimation(0, 1, 0);
    host.StartAnimation(0, 1, 1);
    host.AnimationStep();
    EXPECT_EQ(host.store.Get(0)->animations[1].patternindex, 1);
    host.AnimationStep();
    EXPECT_EQ(host.store.Get(0)->animations[1].patternindex, 2);
    Ticks(2);
    // The second character's pass stopped it and cleared its own mark only.
    EXPECT_FALSE(host.store.Get(0)->animations[1].running);
    EXPECT_EQ(host.store.Get(0)->animations[1].charactermarks, 1);
}

TEST_F(EngineTest, LongAnimationsWrapAtTheCompiledStepsAndErrorsEndOnlyTheTick)
{
    std::vector<std::string> lines;
    tanimation& a = Anim(0, intervalalways, {});
    for (int i = 0; i < 200; ++i)
        a.patterns.Add(std::to_string(1 + i % 3) + ",0,overlay,0,0");
    a.patterncount = 200;
    Compile();
    for (int t = 0; t < 300; ++t) {
        host.AnimationStep();
        ASSERT_LT(a.patternindex, 128);
    }
    // Started at the end of tick 1, it fired 299 times: the last at step 298 mod 128.
    EXPECT_EQ(host.characters[0].overlays[0], 1 + (298 % 128) % 3);
    // Ticks wrap without harm.
    a.tickcount = 0xFFFFFFFFu;
    host.AnimationStep();
    EXPECT_EQ(a.tickcount, 0u);

    // A failing random source ends the tick; the next one runs.
    Anim(1, intervalrandom, {"2,0,overlay,0,0"});
    host.store.Get(0)->animations[1].randomperiod = 2;
    host.animationticks = 49;
    site.failrandom = true;
    host.AnimationStep();
    EXPECT_FALSE(host.store.Get(0)->animations[1].running);
    site.failrandom = false;
    EXPECT_TRUE(host.AnimationStep());
}

TEST_F(EngineTest, TalkAndYenEStartsLeaveHasRun)
{
    tanimation& talk = Anim(0, intervaltalk, {"1,0,overlay,0,0"});
    talk.talkperiod = 3;
    Anim(1, intervalyene, {"2,0,overlay,0,0"});
    Compile();
    host.StartAnimationsOf(0, intervaltalk, 4);
    EXPECT_FALSE(talk.running);
    host.StartAnimationsOf(0, intervaltalk, 6);
    EXPECT_TRUE(talk.running);
    EXPECT_FALSE(talk.hasrun);
    host.StartAnimationsOf(0, intervalyene);
    EXPECT_TRUE(host.store.Get(0)->animations[1].running);
    EXPECT_FALSE(host.store.Get(0)->animations[1].hasrun);
    EXPECT_EQ(host.store.Get(0)->animations[1].charactermarks, 1);
}

TEST_F(EngineTest, RestoreFaceLoadsOneMorePictureAndTellsTheModule)
{
    host.store.surfaces[7] = std::make_unique<tsurface>(0, &host);
    host.store.surfaces[7]->loaded = true;
    host.store.surfacenumbers.SetCommaText("-1,7,9,12");
    site.randoms = {1};
    host.RestoreFaceTick();
    EXPECT_EQ(host.store.surfacenumbers.GetCommaText(), "12");
    EXPECT_NE(host.store.Get(9), nullptr);  // made empty: its picture could not load
    EXPECT_TRUE(site.requests.empty());     // no window shown

    site.randoms = {0};
    host.RestoreFaceTick();
    EXPECT_EQ(site.banners, 1);
    EXPECT_EQ(host.store.surfacenumbers.GetCommaText(), "12");
}

// ---- The main window ----

class MainWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Application().Reset();
        std::filesystem::create_directories(tmp.File("profile"));
        SetWindowProfileFolder(root + "profile\\");
        tmp.Write("profile\\mainform.txt", "ghostname,ghost\\g\r\n");
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        ShellTest::TearDown();
    }
    Tmainform& Make()
    {
        Tmainform& m = Application().CreateForm<Tmainform>(root);
        tcurrentghost inuse = m.ghost();
        inuse.mastername = "master";
        inuse.shellname = "master";
        m.SetGhost(inuse);
        return m;
    }
    static void Pump(int ms)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < DWORD(ms)) {
            Application().ProcessMessages();
            Sleep(1);
        }
    }
    // Pictures for surfaces 0 and 5, and the main window talking to a module of the ghost that
    // answers "OnSurfaceRestore" with face 0 (`restoring`).
    Tmainform& MakeWithRestoringModule()
    {
        ShellPicture("surface0.png", "ragged.png");
        ShellPicture("surface5.png", "other.png");
        const std::string master = host.folders.master;
        restoring.reset(
            new testing_support::TestModule("testshiori", master.substr(0, master.size() - 1), "shiori.dll"));
        restoring->SetTable("[OnSurfaceRestore]\n\\0\\s[0]\\e\n");
        Tmainform& m = Make();
        m.SetShioriHost(std::unique_ptr<tai>(new tai(master, "sakura", modulesite)));
        return m;
    }
    std::unique_ptr<testing_support::TestModule> restoring;
    modulehost_testing::RecordingSite modulesite;
};

TEST_F(MainWindowTest, ShowsSurfaceZeroAnchoredWithItsRegionAndSurfaceFiveByScript)
{
    ShellPicture("surface0.png", "ragged.png");
    ShellPicture("surface5.png", "other.png");
    Tmainform& m = Make();
    m.reloadsurfacebuttonClick();
    tsurfacehost& h = m.surfaces();
    h.ChangeSurface(0, 0, 4, -1);  // the dress-up rebuild after a load
    HWND w = m.Handle();
    ShowWindow(w, SW_SHOWNA);  // as the start-up shows it
    EXPECT_TRUE(IsWindowVisible(w));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(w, region), ERROR);
    EXPECT_TRUE(EqualRgn(region, h.store.Get(0)->Region()));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom, WorkAreaBottomOf(w));
    EXPECT_EQ(h.characters[0].basetop, r.top);

    // Moved by someone else: kept on the bottom line, the sideways move becomes the base.
    SetWindowPos(w, nullptr, 123, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 123);
    EXPECT_EQ(r.bottom, WorkAreaBottomOf(w));
    EXPECT_EQ(h.characters[0].baseleft, 123);

    // Painted: the back buffer on the window.
    Pump(100);
    HDC dc = GetDC(w);
    const COLORREF body = GetPixel(dc, 150, 300);
    ReleaseDC(w, dc);
    EXPECT_EQ(body, RGB(0x20, 0x40, 0xC0));

    m.PlayScript("\\0\\s[5]\\e");
    const DWORD start = GetTickCount();
    while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000)
        Pump(5);
    EXPECT_EQ(h.characters[0].currentsurface, 5);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 280);
    EXPECT_EQ(r.left, 133);  // 20 narrower: 10 to the right
    EXPECT_EQ(r.bottom, WorkAreaBottomOf(w));
    Pump(100);
    dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 100, 300), RGB(0x20, 0x80, 0x20));
    ReleaseDC(w, dc);
    ASSERT_NE(GetWindowRgn(w, region), ERROR);
    EXPECT_TRUE(EqualRgn(region, h.store.Get(5)->Region()));
    DeleteObject(region);

    // "\s[-1]" hides the character.
    m.PlayScript("\\0\\s[-1]\\e");
    while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 20000)
        Pump(5);
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(MainWindowTest, AnimationTicksLowerTheirGuardAndAtMostOneWaits)
{
    ShellPicture("surface0.png", "ragged.png");
    Tmainform& m = Make();
    m.reloadsurfacebuttonClick();
    m.surfaces().ChangeSurface(0, 0, 4, -1);
    m.animationtimer()->Stop();
    MSG msg;
    while (PeekMessageA(&msg, m.Handle(), Tmainform::AnimationMessageId, Tmainform::AnimationMessageId, PM_REMOVE)) {
    }
    m.player().animationposted = 0;
    m.player().AnimationTimerTick(true);
    m.player().AnimationTimerTick(true);
    int waiting = 0;
    while (PeekMessageA(&msg, m.Handle(), Tmainform::AnimationMessageId, Tmainform::AnimationMessageId, PM_REMOVE)) {
        ++waiting;
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(m.player().animationposted.load(), 0);
    const uint32_t ticks = m.surfaces().animationticks;
    m.player().animationposted = 1;
    SendMessageA(m.Handle(), Tmainform::AnimationMessageId, 0, 0);
    EXPECT_EQ(m.player().animationposted.load(), 0);
    EXPECT_EQ(m.surfaces().animationticks, ticks + 1);
}

// A pattern line whose surface is not a number (the shell is downloaded) leaves no change half
// made: the window takes the new picture's size and the new surface's animations run; the line
// is logged, cut to a sane length.
TEST_F(MainWindowTest, ABadPatternLineIsSkippedAndTheSurfaceChangeIsWhole)
{
    ShellPicture("surface0.png", "ragged.png");
    ShellPicture("surface6.png", "other.png");
    const std::string longline = "0pattern1,abc" + std::string(100000, '9') + ",5,overlay,0,0";
    Shell("surface0a.txt", "0interval,always\r\n0pattern0,5,5,overlay,0,0\r\n");
    Shell("surface6a.txt", "0interval,always\r\n0pattern0,abc,5,overlay,0,0\r\n" + longline + "\r\n0pattern2,6,5,overlay,0,0\r\n");
    std::filesystem::create_directories(tmp.File("log"));
    Tmainform& m = Make();
    m.reloadsurfacebuttonClick();
    tsurfacehost& h = m.surfaces();
    h.ChangeSurface(0, 0, 4, -1);
    ShowWindow(m.Handle(), SW_SHOWNA);
    m.PlayScript("\\0\\s[6]\\e");
    const DWORD start = GetTickCount();
    while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000)
        Pump(5);
    EXPECT_EQ(h.characters[0].currentsurface, 6);
    EXPECT_EQ(h.characters[0].patternsurface, 6);
    RECT r{};
    GetWindowRect(m.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 280);
    EXPECT_EQ(r.bottom - r.top, 420);
    EXPECT_EQ(h.characters[0].Record(0, 0).method, methodnone);
    EXPECT_EQ(h.characters[0].Record(0, 2).surface, 6);
    EXPECT_FALSE(h.store.Get(0)->animations[0].running);  // the old surface's animation stopped
    const std::string log = tmp.Read("log\\debug.txt");
    EXPECT_NE(log.find("surface 6 animation 0 step 0 skipped, not a number: abc,5,overlay,0,0"), std::string::npos) << log;
    EXPECT_NE(log.find("surface 6 animation 0 step 1 skipped"), std::string::npos) << log;
    EXPECT_LT(log.size(), 4000u);
}

// The face is not restored under a balloon the user still reads: while either balloon is shown,
// "OnSurfaceRestore" waits.
TEST_F(MainWindowTest, OnSurfaceRestoreWaitsWhileABalloonIsShown)
{
    Tmainform& m = MakeWithRestoringModule();
    ASSERT_TRUE(m.shiorihost()->Loaded());
    Tmessageform& first = Application().CreateForm<Tmessageform>(m.balloontext());
    Tmessageformu& second = Application().CreateForm<Tmessageformu>(m.balloontext(), first);
    first.SetSecond(&second);
    m.AttachBalloons(&first, &second);
    m.reloadsurfacebuttonClick();
    m.surfaces().ChangeSurface(5, 0, 4, -1);
    ShowWindow(m.Handle(), SW_SHOWNA);
    const struct {
        bool first, second, told;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        ShowWindow(first.Handle(), c.first ? SW_SHOWNA : SW_HIDE);
        ShowWindow(second.Handle(), c.second ? SW_SHOWNA : SW_HIDE);
        restoring->ClearLogs();
        m.restorefacetimer()->SetEnabled(true);
        m.restorefacetimer()->OnTimer(*m.restorefacetimer());
        EXPECT_EQ(restoring->Received().find("Event: OnSurfaceRestore\r\n") != std::string::npos, c.told)
            << "first balloon shown " << c.first << ", second " << c.second;
    }
    m.SetShioriHost(nullptr);
}

TEST_F(MainWindowTest, OnSurfaceRestoreGoesToTheModuleWithBothSurfaces)
{
    Tmainform& m = MakeWithRestoringModule();
    ASSERT_TRUE(m.shiorihost()->Loaded());
    m.reloadsurfacebuttonClick();
    m.surfaces().ChangeSurface(0, 0, 4, -1);
    ShowWindow(m.Handle(), SW_SHOWNA);
    // Both defaults shown: nothing is said.
    restoring->ClearLogs();
    m.restorefacetimer()->SetEnabled(true);
    m.restorefacetimer()->OnTimer(*m.restorefacetimer());
    EXPECT_FALSE(m.restorefacetimer()->Enabled());
    EXPECT_EQ(restoring->Received().find("OnSurfaceRestore"), std::string::npos);

    m.surfaces().ChangeSurface(5, 0, 3, -1);
    m.restorefacetimer()->OnTimer(*m.restorefacetimer());
    const std::string got = restoring->Received();
    EXPECT_NE(got.find("GET Sentence SHIORI/2.2\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("Event: OnSurfaceRestore\r\nReference0: 5\r\nReference1: 10\r\n"), std::string::npos) << got;
    m.SetShioriHost(nullptr);
}

// A surface whose picture is read again is drawn afresh wherever a composition drew it, as an
// overlay as well as the base: the composer's comparison of the copies knows a picture by its
// handle only, and a picture read again into the same bitmap keeps that handle.
TEST_F(ComposeTest, AnOverlaysPictureReadAgainIsDrawnAfresh)
{
    tcomposer composer(host.store, host.characters);
    host.characters[0].currentsurface = 0;
    host.characters[0].overlays[1] = 2;
    host.store.Get(0)->animations[1].x = 5;
    host.store.Get(0)->animations[1].y = 6;
    composer.ComposeChanges(0, false);
    ASSERT_EQ(Pixel(5, 6), 0x0000FFu);
    // The overlay's picture changes in its bitmap: the same handle, other pixels.
    tsurface& overlay = *host.store.Get(2);
    for (int y = 0; y < overlay.image->GetHeight(); ++y)
        std::fill(overlay.image->ScanLine(y), overlay.image->ScanLine(y) + overlay.image->GetWidth(), 0x00FF00u);
    composer.ForgetSurface(&overlay);
    composer.ComposeChanges(0, false);
    EXPECT_EQ(Pixel(5, 6), 0x00FF00u);
    EXPECT_EQ(Pixel(14, 15), 0x00FF00u);
    EXPECT_EQ(Pixel(4, 6), 0xFFFFFFu);
}

}  // namespace
