// The ghost manager, the second character's window and the fades, in process: ghosts written by
// the tests, the test conversation module logging what it is told, windows under Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/menu.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "foundation/imageloaders.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "foundation/tprofilerfmo.h"
#include "core/clock.h"
#include "core/handles.h"
#include "balloonscript/linkopen.h"
#include "balloonscript/scriptplayer.h"
#include "host/mainform/_mainform.h"
#include "host/ghosts/ghostfolders.h"
#include "host/mainform/ghostsite.h"
#include "host/mainform/keroform.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/shadowform.h"
#include "host/characters/surfacehost.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/kernelobjects.h"
#include "tests/common/minuteclock.h"
#include "tests/common/testfolder.h"
#include "tests/foundation/icobuilder.h"
#include "tests/host/mainform/ghostsitestandin.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::BinaryPath;
using testing_support::TestFolder;
using testing_support::TestModule;

const std::string kMaster = MasterShellDisplayName;

int QuietBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

std::string Picture(const std::string& name)
{
    return BinaryPath("tests/host/shellpictures/" + name);
}

// The live blocks of all the process's heaps that hold at least `least` bytes.
int LiveHeapBlocksOfAtLeast(size_t least)
{
    std::vector<HANDLE> heaps(512);
    const DWORD count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    int blocks = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData >= least)
                ++blocks;
        HeapUnlock(heaps[i]);
    }
    return blocks;
}

// ---- Conversion of the older layout (folders only) ----

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override { ghost = tmp.Path() + "\\g\\"; }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File("g\\" + name)).parent_path());
        tmp.Write("g\\" + name, bytes);
    }
    std::string Read(const std::string& name) { return tmp.Read("g\\" + name); }
    bool Exists(const std::string& name) { return tmp.Exists("g\\" + name); }
    bool HasLine(const std::string& file, const std::string& line)
    {
        return ("\r\n" + Read(file)).find("\r\n" + line + "\r\n") != std::string::npos;
    }

    TestFolder tmp{"conversion"};
    std::string ghost;
};

TEST_F(ConversionTest, SurfaceListNamesTheShellsWhichGetTheDescriptionAndTheirNames)
{
    Write("descript.txt", "name,Old\r\nsakura.name,Old\r\ncraftman,someone\r\n");
    Write("shiori.dll", "module");
    Write("dict.txt", "words");
    Write("surface.txt", "First,a\r\nSecond,b\r\n");
    Write("a\\surface0.png", "pic");
    Write("a\\descript.txt", "craftman,other\r\n");
    Write("b\\surface0.png", "pic");
    Write("talks\\more.txt", "more");
    ASSERT_TRUE(NeedsLayoutConversion(ghost));
    ConvertOldLayout(ghost);

    for (const char* moved : {"ghost\\master\\shiori.dll", "ghost\\master\\dict.txt", "ghost\\master\\talks\\more.txt",
                              "shell\\a\\surface0.png", "shell\\b\\surface0.png"})
        EXPECT_TRUE(Exists(moved)) << moved;
    for (const char* gone : {"shiori.dll", "surface.txt", "a", "b", "talks", "descript.txt"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(HasLine("ghost\\master\\descript.txt", "type,ghost"));
    EXPECT_TRUE(HasLine("shell\\a\\descript.txt", "name,First"));
    EXPECT_TRUE(HasLine("shell\\a\\descript.txt", "type,shell"));
    // Keys the shell had stay; the ghost's others are added.
    EXPECT_TRUE(HasLine("shell\\a\\descript.txt", "craftman,other"));
    EXPECT_FALSE(HasLine("shell\\a\\descript.txt", "craftman,someone"));
    EXPECT_TRUE(HasLine("shell\\a\\descript.txt", "sakura.name,Old"));
    EXPECT_TRUE(HasLine("shell\\b\\descript.txt", "name,Second"));
    EXPECT_TRUE(HasLine("shell\\b\\descript.txt", "craftman,someone"));
    EXPECT_TRUE(HasLine("profile.txt", "lastshell,surface"));
    // Converted once: the next load leaves it.
    EXPECT_FALSE(NeedsLayoutConversion(ghost));
}

TEST_F(ConversionTest, WithoutSurfaceListTheDefaultFolderBecomesTheMasterShell)
{
    Write("descript.txt", "seriko.defaultsurfacedirectoryname,pics\r\n");
    Write("pics\\surface0.png", "pic");
    ConvertOldLayout(ghost);
    EXPECT_TRUE(Exists("shell\\pics\\surface0.png"));
    EXPECT_TRUE(HasLine("shell\\pics\\descript.txt", "name," + kMaster));
    EXPECT_TRUE(HasLine("shell\\pics\\descript.txt", "seriko.defaultsurfacedirectoryname,pics"));
    EXPECT_TRUE(HasLine("profile.txt", "lastshell,pics"));
    EXPECT_EQ(StartingShellName(ghost, ghost + "ghost\\master\\"), "pics");
}

TEST_F(ConversionTest, HostileSurfaceLinesAreSkippedAndNothingLeavesTheGhost)
{
    std::filesystem::create_directories(tmp.File("outside"));
    tmp.Write("outside\\keep.txt", "mine");
    Write("surface.txt", "Up,..\\outside\r\nDrive,C:\\x\r\nDeep,a\\b\r\nGhost,ghost\r\nEmpty,\r\nNone\r\nGood,a\r\n");
    Write("a\\b\\surface0.png", "pic");
    ConvertOldLayout(ghost);
    EXPECT_EQ(tmp.Read("outside\\keep.txt"), "mine");
    EXPECT_FALSE(tmp.Exists("g\\shell\\outside"));
    EXPECT_TRUE(Exists("shell\\a\\b\\surface0.png"));
    EXPECT_TRUE(HasLine("shell\\a\\descript.txt", "name,Good"));
    EXPECT_FALSE(Exists("shell\\ghost"));
    EXPECT_FALSE(Exists("descript.txt"));
}

TEST_F(ConversionTest, ACurrentGhostWithOtherShellNamesIsLeftAlone)
{
    Write("ghost\\master\\descript.txt", "name,Now\r\n");
    Write("shell\\foo\\descript.txt", "name,Foo\r\n");
    Write("profile.txt", "lastshell,foo\r\n");
    Write("readme.txt", "stays");
    EXPECT_FALSE(NeedsLayoutConversion(ghost));
    EXPECT_EQ(StartingShellName(ghost, ghost + "ghost\\master\\"), "foo");
    EXPECT_EQ(Read("readme.txt"), "stays");
}

TEST_F(ConversionTest, LastShellMustBeOnePlainNameOfAShellFolder)
{
    Write("ghost\\master\\descript.txt", "name,Now\r\n");
    Write("shell\\master\\descript.txt", "name,M\r\n");
    Write("shell\\other\\descript.txt", "name,O\r\n");
    const std::string master = ghost + "ghost\\master\\";
    struct tcase {
        const char* stored;
        const char* shell;
    } cases[] = {
        {"other", "other"},   {"gone", "master"},      {"..\\..\\x", "master"}, {"", "master"},
        {"C:\\x", "master"},  {"other\\..", "master"}, {"oth*", "master"},
    };
    for (const tcase& c : cases) {
        Write("profile.txt", std::string("lastshell,") + c.stored + "\r\n");
        EXPECT_EQ(StartingShellName(ghost, master), c.shell) << c.stored;
    }
}

// ---- The main window's ghost manager ----

// The stand-ins of the start-up, the ghost menu and the random source.
struct tteststeps : testing_support::tghostsitestandin {
    std::vector<tghostmenuitem> menu;
    std::deque<int> randoms;
    int randomcalls = 0;
    std::vector<std::string> balloons, opened;
    std::vector<bool> timersduringchange;
    // A key of the shared memory looked up while the ghost starts again.
    std::string sharedkey;
    std::vector<std::string> sharedduringchange;

    std::vector<tghostmenuitem> GhostMenu(Tmainform& m) override
    {
        std::vector<tghostmenuitem> items = menu;
        for (tghostmenuitem& item : items)
            item.checked = item.folder == m.ghostname;
        return items;
    }
    void StartUp(Tmainform& m) override
    {
        timersduringchange.push_back(m.timer()->Enabled());
        if (!sharedkey.empty())
            sharedduringchange.push_back(tprofilerfmo("Sakura").GetString(sharedkey, "(none)"));
        m.LoadGhost();
        m.LoadShiori();
    }
    void LoadBalloon(const std::string& name) override
    {
        balloons.push_back(name);
        if (form)
            timersduringchange.push_back(form->timer()->Enabled());
    }
    void OpenAddress(const std::string& address) override { opened.push_back(address); }
    int RandomBelow(int n) override
    {
        ++randomcalls;
        if (randoms.empty())
            return 0;
        const int r = randoms.front();
        randoms.pop_front();
        return r < n ? r : 0;
    }
};

std::vector<std::string>& RunCommands()
{
    static std::vector<std::string> commands;
    return commands;
}

bool RecordRun(const std::string& command)
{
    RunCommands().push_back(command);
    return true;
}

// Another host's main window: counts the "Sakura" messages it is sent.
class tpeerform : public TForm {
public:
    tpeerform() : TForm("peer") {}
    std::vector<WPARAM> told;

protected:
    // A window of the hosts' class: only those are told.
    const char* WindowClassName() const override { return Tmainform::HostWindowClass; }
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == RegisterWindowMessageA("Sakura"))
            told.push_back(wparam);
        return TForm::WndProc(message, wparam, lparam);
    }
};

class GhostTest : public testing_support::ImageLibraryTest {
protected:
    void SetUp() override
    {
        Application().Reset();
        SetMessageBoxHandler(QuietBox);
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        SetWindowProfileFolder(program + "profile\\");
        RunCommands().clear();
        SetProgramRunner(RecordRun);
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
        SetProgramRunner(nullptr);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(name)).parent_path());
        tmp.Write(name, bytes);
    }
    bool HasLine(const std::string& file, const std::string& line)
    {
        return ("\r\n" + tmp.Read(file)).find("\r\n" + line + "\r\n") != std::string::npos;
    }
    // A ghost "ghost\<name>" with its conversation module and one shell per name given.
    TestModule& Ghost(const std::string& name, const std::string& descript, std::vector<std::string> shells)
    {
        const std::string g = "ghost\\" + name + "\\";
        Write(g + "ghost\\master\\descript.txt", descript);
        for (const std::string& shell : shells) {
            Write(g + "shell\\" + shell + "\\descript.txt", "name," + shell + "\r\n");
            CopyFileA(Picture("red.png").c_str(), tmp.File(g + "shell\\" + shell + "\\surface0.png").c_str(), FALSE);
            CopyFileA(Picture("blue.png").c_str(), tmp.File(g + "shell\\" + shell + "\\surface10.png").c_str(), FALSE);
        }
        modules.emplace_back(new TestModule("testshiori", tmp.File(g + "ghost\\master"), "shiori.dll"));
        steps.menu.push_back(tghostmenuitem{"ghost\\" + name, name});
        return *modules.back();
    }
    Tmainform& Make(const std::string& ghost)
    {
        tmp.Write("profile\\mainform.txt", "ghostname,ghost\\" + ghost + "\r\n");
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.SetGhostSite(&steps);
        steps.form = &m;
        return m;
    }
    // The events of ghost and shell changes, sites and the mouse the module saw, in order, each
    // with its references.
    static std::vector<std::string> Events(const TestModule& module)
    {
        std::vector<std::string> events;
        const std::string log = module.Received();
        size_t at = 0;
        while ((at = log.find("Event: ", at)) != std::string::npos) {
            const size_t end = log.find("\r\n\r\n", at);
            std::string text = log.substr(at + 7, end - at - 7);
            // Only the references: the lines the host adds itself are left out.
            std::string line, out;
            size_t p = 0;
            while (p <= text.size()) {
                size_t q = text.find("\r\n", p);
                if (q == std::string::npos)
                    q = text.size();
                line = text.substr(p, q - p);
                if (p == 0)
                    out = line;
                else if (line.rfind("Reference", 0) == 0)
                    out += "|" + line.substr(line.find(": ") + 2);
                p = q + 2;
            }
            for (const char* kind : {"OnShell", "OnGhost", "OnFirstBoot", "OnRecommend", "OnMouse"})
                if (out.rfind(kind, 0) == 0)
                    events.push_back(out);
            at = end;
        }
        return events;
    }

    TestFolder tmp{"ghosts"};
    std::string program;
    tteststeps steps;
    std::vector<std::unique_ptr<TestModule>> modules;
};

TEST_F(GhostTest, DescriptionsMergeWithTheShellWinning)
{
    struct tcase {
        const char* master;
        const char* shell;
        const char* sakura;
        const char* kero;
    } cases[] = {
        {"name,Ghost\r\n", "", "Ghost", "nobody"},
        {"name,Ghost\r\nkeroname,Kero\r\n", "name,Shell\r\n", "Shell", "Kero"},
        {"sakura.name,S\r\nname,Ghost\r\n", "name,Shell\r\n", "S", "nobody"},
        {"name,Ghost\r\n", "sakura.name,Sh\r\nname,Shell\r\nkero.name,K2\r\n", "Sh", "K2"},
        {"name,\\\\A\\%b\\x%y\r\n", "", "\\\\A\\%bxy", "nobody"},
        {"", "", "nobody", "nobody"},
    };
    Ghost("one", "", {"master"});
    Tmainform& m = Make("one");
    for (const tcase& c : cases) {
        tmp.Write("ghost\\one\\ghost\\master\\descript.txt", c.master);
        tmp.Write("ghost\\one\\shell\\master\\descript.txt", c.shell);
        m.LoadGhost();
        EXPECT_EQ(m.ghost().sakuraname, c.sakura) << c.master << c.shell;
        EXPECT_EQ(m.ghost().keroname, c.kero) << c.master << c.shell;
        EXPECT_EQ(m.Caption(), m.ghost().sakuraname);
    }
    tmp.Write("ghost\\one\\ghost\\master\\descript.txt", "id,abc\xe3x\r\nsakura.balloon.offsetx,12\r\nkero.balloon.offsety,-7\r\n"
                                                         "sstp.allowunspecifiedsend,0\r\n");
    m.LoadGhost();
    EXPECT_EQ(m.ghost().ghostid, "abc\xe3x");
    EXPECT_EQ(m.surfaces().characters[0].defaultballoonoffsetx, 12);
    EXPECT_EQ(m.surfaces().characters[1].defaultballoonoffsety, -7);
    EXPECT_FALSE(m.sstpallowunspecifiedsend());
}

TEST_F(GhostTest, UserNameFirstBootLeftAndIcon)
{
    Ghost("one", "name,One\r\nuser.defaultname,Friend\r\nicon,one.ico\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    testing_support::IcoImageRecipe big{32, 32, 8, 0, 3, false}, small{16, 16, 4, 16, 2, false};
    tmp.Write("ghost\\one\\ghost\\master\\one.ico", testing_support::MakeIco({big, small}));
    Write("ghost\\one\\ghost\\master\\profile\\mainform.txt", "username,\r\n");
    Write("ghost\\two\\ghost\\master\\profile\\mainform.txt", "username,Kei\r\nfirstboot,0\r\n");
    Write("ghost\\two\\shell\\master\\profile\\mainform.txt", "left,40\r\n");
    Tmainform& m = Make("one");
    m.LoadGhost();
    EXPECT_EQ(m.username(), "Friend");
    EXPECT_TRUE(m.ghost().firstboot);
    EXPECT_TRUE(HasLine("ghost\\one\\ghost\\master\\profile\\mainform.txt", "firstboot,0"));
    EXPECT_EQ(m.Left(), ScreenWidth() - m.ClientWidth());
    EXPECT_EQ(m.ghost().iconfile, program + "ghost\\one\\ghost\\master\\one.ico");
    EXPECT_EQ(GhostCharacterCursor(), nullptr);
    EXPECT_NE(SendMessageA(m.Handle(), WM_GETICON, ICON_BIG, 0), 0);
    m.LoadGhost();
    EXPECT_FALSE(m.ghost().firstboot);

    m.ghostname = "ghost\\two";
    m.LoadGhost();
    EXPECT_EQ(m.username(), "Kei");
    EXPECT_FALSE(m.ghost().firstboot);
    EXPECT_EQ(m.Left(), 40);
    EXPECT_EQ(m.ghost().iconfile, "");
    // The ghost's cursor (a cursor file is an icon file of type 2).
    std::string cursor = testing_support::MakeIco({small});
    cursor[2] = 2;
    tmp.Write("ghost\\two\\ghost\\master\\hand.cur", cursor);
    tmp.Write("ghost\\two\\ghost\\master\\descript.txt", "cursor,hand.cur\r\n");
    m.LoadGhost();
    EXPECT_NE(GhostCharacterCursor(), nullptr);
    // An icon or cursor name that leaves the ghost counts as missing.
    tmp.Write("ghost\\one\\ghost\\master\\hand.cur", cursor);
    tmp.Write("ghost\\two\\ghost\\master\\descript.txt", "cursor,..\\..\\one\\ghost\\master\\hand.cur\r\n");
    m.LoadGhost();
    EXPECT_EQ(GhostCharacterCursor(), nullptr);
    tmp.Write("ghost\\two\\ghost\\master\\descript.txt", "icon,..\\..\\one\\ghost\\master\\one.ico\r\n");
    m.LoadGhost();
    EXPECT_EQ(m.ghost().iconfile, "");
}

TEST_F(GhostTest, TheDefaultPackageLoads)
{
    std::filesystem::create_directories(tmp.File("ghost"));
    std::filesystem::copy(testing_support::PlatformPath(VELMOR_STAGE_DIR "/ghost/tovani"), tmp.File("ghost\\tovani"),
                          std::filesystem::copy_options::recursive);
    Tmainform& m = Make("tovani");
    m.CreateCharacterWindows();
    m.LoadGhost();
    EXPECT_EQ(m.ghost().mastername, "master");
    EXPECT_EQ(m.ghost().shellname, "master");
    EXPECT_NE(m.ghost().sakuraname, "nobody");
    EXPECT_NE(m.ghost().keroname, "nobody");
    EXPECT_EQ(m.keroform->Caption(), m.ghost().keroname);
    m.LoadShiori();
    EXPECT_TRUE(m.shiorihost()->Loaded());
    m.reloadsurfacebuttonClick();
    EXPECT_TRUE(m.surfaces().store.shellloaded);
    EXPECT_NE(m.surfaces().store.Get(0), nullptr);
    EXPECT_NE(m.surfaces().store.Get(10), nullptr);
}

TEST_F(GhostTest, SavesGoToTheGhostTheMasterAndTheShell)
{
    Ghost("one", "name,One\r\n", {"master"});
    Tmainform& m = Make("one");
    m.LoadGhost();
    m.SetUserName("Ann");
    m.surfaces().characters[0].bindgroups[3] = true;
    m.SetLeft(123);
    m.SaveGhostProfile();
    m.SaveShellLeft();
    EXPECT_TRUE(HasLine("ghost\\one\\ghost\\master\\profile\\mainform.txt", "username,Ann"));
    EXPECT_TRUE(HasLine("ghost\\one\\ghost\\master\\profile\\mainform.txt", "lastphase,67"));
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\bind.txt", "sakura.bindgroup3.valid,1"));
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\bind.txt", "sakura.bindgroup4.valid,0"));
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\mainform.txt", "left,123"));
    EXPECT_TRUE(HasLine("ghost\\one\\profile.txt", "lastshell,master"));
}

TEST_F(GhostTest, OldLayoutGhostLoadsConverted)
{
    Write("ghost\\old\\descript.txt", "name,Old\r\nsakura.name,Old\r\n");
    Write("ghost\\old\\surface\\descript.txt", "");
    CopyFileA(Picture("red.png").c_str(), tmp.File("ghost\\old\\surface\\surface0.png").c_str(), FALSE);
    modules.emplace_back(new TestModule("testshiori", tmp.File("ghost\\old"), "shiori.dll"));
    Tmainform& m = Make("old");
    m.LoadGhost();
    EXPECT_EQ(m.ghost().mastername, "master");
    EXPECT_EQ(m.ghost().shellname, "surface");
    EXPECT_EQ(m.ghost().sakuraname, "Old");
    EXPECT_TRUE(tmp.Exists("ghost\\old\\ghost\\master\\shiori.dll"));
    EXPECT_TRUE(HasLine("ghost\\old\\shell\\surface\\descript.txt", "name," + kMaster));
}

TEST_F(GhostTest, ShellChangeTellsTheModuleAndKeepsBindGroupsWithTheirShell)
{
    TestModule& module = Ghost("one", "name,One\r\n", {"master", "blue"});
    module.SetTable("[OnShellChanging]\nSHIORI/2.0 200 OK\nSentence: \\0\\s[0]bye\\e\n");
    Write("ghost\\one\\shell\\blue\\descript.txt", "name,Blue\r\nsakura.name,Navy\r\n");
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.LoadGhost();
    m.LoadShiori();
    m.reloadsurfacebuttonClick();
    m.timer()->SetEnabled(true);
    m.surfaces().characters[0].bindgroups[5] = true;
    m.surfaces().characters[1].bindgroups[6] = true;
    module.ClearLogs();

    m.ShellMenuClick(tghostmenuitem{"blue", "Blue"});
    EXPECT_EQ(Events(module), (std::vector<std::string>{"OnShellChanging|Blue", "OnShellChanged|Blue"}));
    EXPECT_EQ(m.ghost().shellname, "blue");
    EXPECT_EQ(m.ghost().sakuraname, "Navy");
    EXPECT_TRUE(m.ghost().shellchangedpending);
    EXPECT_EQ(m.ghost().newshellname, "Blue");
    EXPECT_TRUE(m.timer()->Enabled());
    ASSERT_FALSE(steps.timersduringchange.empty());
    EXPECT_FALSE(steps.timersduringchange.back());
    // The old shell keeps what was worn in it; the new one starts from its own.
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\bind.txt", "sakura.bindgroup5.valid,1"));
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\bind.txt", "kero.bindgroup6.valid,1"));
    EXPECT_FALSE(tmp.Exists("ghost\\one\\shell\\blue\\profile\\bind.txt"));
    EXPECT_FALSE(m.surfaces().characters[0].bindgroups[5]);
    EXPECT_TRUE(HasLine("ghost\\one\\profile.txt", "lastshell,blue"));
    EXPECT_TRUE(m.surfaces().store.shellloaded);
    EXPECT_EQ(m.player().playerstate, tscriptplayer::idle);

    // A shell that is no folder of the ghost is never taken.
    m.ShellMenuClick(tghostmenuitem{"..\\..\\two", "Two"});
    EXPECT_EQ(m.ghost().shellname, "blue");
}

TEST_F(GhostTest, TheClockChangesToTheNextGhostAsAnAutomaticChange)
{
    TestModule& one = Ghost("one", "name,One\r\nsakura.name,Uno\r\n", {"master"});
    Ghost("two", "name,Two\r\nsakura.name,Dos\r\n", {"master"});
    Write("ghost\\two\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.LoadGhost();
    m.LoadShiori();
    m.autochange = true;
    m.autochangeinterval = 2;
    tclockstate state = m.ClockState();
    state.minutecount = 1;
    state.lastminute = 0;
    m.SetClockState(state);
    testing_support::tminuteclock clock(12, 1);
    SetClock(&clock);
    m.timerTimer();
    SetClock(nullptr);
    // The second minute of the interval changes to the next ghost, told as automatic; the
    // change lowers the flag again.
    EXPECT_EQ(m.ghostname, "ghost\\two");
    EXPECT_FALSE(m.ClockState().autochangeflag);
    const std::vector<std::string> events = Events(one);
    EXPECT_NE(std::find(events.begin(), events.end(), "OnGhostChanging|Dos|automatic"), events.end());
}

TEST_F(GhostTest, GhostChangeEventsAutomaticManualScriptAndFirstBoot)
{
    TestModule& one = Ghost("one", "name,One\r\nsakura.name,Uno\r\n", {"master"});
    TestModule& two = Ghost("two", "name,Two\r\nsakura.name,Dos\r\n", {"master"});
    Write("ghost\\two\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.LoadGhost();
    m.LoadShiori();
    // The shared memory of the running ghosts names this one afresh.
    tkernelhandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sakura"));
    ASSERT_TRUE(mapping);
    {
        void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
        ASSERT_NE(view, nullptr);
        *static_cast<int32_t*>(view) = 65536;
        UnmapViewOfFile(view);
    }
    const std::string id = Md5Text(std::to_string(reinterpret_cast<uintptr_t>(m.Handle())));
    tprofilerfmo("Sakura").SetString(id + ".name", "Uno");
    steps.sharedkey = id + ".name";
    tpeerform& peer = Application().CreateForm<tpeerform>();
    tprofilerfmo("Sakura").SetString("peer.hwnd", std::to_string(reinterpret_cast<uintptr_t>(peer.Handle())));
    tprofilerfmo("Sakura").SetString("gone.hwnd", "12345");

    tclockstate state = m.ClockState();
    state.autochangeflag = true;
    m.SetClockState(state);
    m.ChangeGhost(false);
    EXPECT_EQ(m.ghostname, "ghost\\two");
    EXPECT_EQ(m.ghost().sakuraname, "Dos");
    EXPECT_FALSE(m.ClockState().autochangeflag);
    EXPECT_TRUE(m.ghost().ghostchangedpending);
    EXPECT_EQ(Events(one), (std::vector<std::string>{"OnGhostChanging|Dos|automatic"}));
    EXPECT_EQ(Events(two), (std::vector<std::string>{"OnGhostChanged|Uno"}));
    {
        tprofilerfmo shared("Sakura");
        EXPECT_EQ(shared.GetString(id + ".name", ""), "Dos");
        EXPECT_EQ(shared.GetString(id + ".keroname", ""), "nobody");
        EXPECT_EQ(shared.GetString(id + ".hwnd", ""), std::to_string(reinterpret_cast<uintptr_t>(m.Handle())));
    }
    EXPECT_EQ(steps.sharedduringchange, (std::vector<std::string>{"(none)"}));
    // The other running ghosts are told once; this host is not.
    EXPECT_EQ(peer.told, (std::vector<WPARAM>{4}));
    ASSERT_FALSE(steps.timersduringchange.empty());
    EXPECT_FALSE(steps.timersduringchange.front());
    EXPECT_TRUE(m.timer()->Enabled());

    // Back by hand: "manual"; the first ghost's first start is over, it is told of the change.
    two.ClearLogs();
    one.ClearLogs();
    m.ChangeGhost(false);
    EXPECT_EQ(m.ghostname, "ghost\\one");
    EXPECT_EQ(Events(two), (std::vector<std::string>{"OnGhostChanging|Uno|manual"}));
    EXPECT_EQ(Events(one), (std::vector<std::string>{"OnGhostChanged|Dos"}));

    // A script's change sends no "OnGhostChanging"; a ghost never started gets "OnFirstBoot".
    Ghost("three", "name,Three\r\n", {"master"});
    TestModule& three = *modules.back();
    one.ClearLogs();
    tcurrentghost inuse = m.ghost();
    inuse.scriptghostchange = true;
    m.SetGhost(inuse);
    m.GhostMenuClick(steps.menu[2]);
    EXPECT_TRUE(Events(one).empty());
    EXPECT_EQ(Events(three), (std::vector<std::string>{"OnFirstBoot"}));
}

TEST_F(GhostTest, ScriptChangeThroughTheStageClearsItsFlag)
{
    Ghost("one", "name,One\r\n", {"master"});
    Tmainform& m = Make("one");
    m.LoadGhost();
    EXPECT_FALSE(m.HasOtherGhosts());
    Ghost("two", "name,Two\r\n", {"master"});
    EXPECT_TRUE(m.HasOtherGhosts());
    m.player().Stage().commands.ChangeGhost(false);
    EXPECT_EQ(m.ghostname, "ghost\\two");
    EXPECT_FALSE(m.ghost().scriptghostchange);
    EXPECT_TRUE(Events(*modules[0]).empty());
    // An item that names no folder below the program folder changes nothing.
    modules[1]->ClearLogs();
    for (const char* folder : {"..\\elsewhere", "C:\\ghost", "ghost\\missing"}) {
        m.GhostMenuClick(tghostmenuitem{folder, "X"});
        EXPECT_EQ(m.ghostname, "ghost\\two") << folder;
    }
    EXPECT_TRUE(Events(*modules[1]).empty());
}

TEST_F(GhostTest, RandomChangeGivesUpAfterSixteenHitsOfTheCurrentGhost)
{
    Ghost("one", "name,One\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    Ghost("three", "name,Three\r\n", {"master"});
    Tmainform& m = Make("two");
    m.LoadGhost();
    steps.randoms.assign(16, 1);
    m.ChangeGhost(true);
    EXPECT_EQ(steps.randomcalls, 16);
    EXPECT_EQ(m.ghostname, "ghost\\two");
    steps.randoms.assign({1, 1, 2});
    m.ChangeGhost(true);
    EXPECT_EQ(m.ghostname, "ghost\\three");
    // The change in order wraps from the last to the first.
    m.ChangeGhost(false);
    EXPECT_EQ(m.ghostname, "ghost\\one");
}

TEST_F(GhostTest, SitesAreToldAndOpenedOnlyWhenTheyAreWebAddresses)
{
    TestModule& module = Ghost("one", "name,One\r\n", {"master"});
    Tmainform& m = Make("one");
    m.LoadGhost();
    m.LoadShiori();
    m.menus().recommendsites.Add("Home\x01http://example.test/a\x01");
    m.menus().recommendsites.Add("Bad\x01" "file:///c:/windows/x.exe\x01");
    m.menus().portalsites.Add("Portal\x01https://portal.test/\" -x\x01");
    m.menus().portalsites.Add("Good\x01https://portal.test/b\x01");
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 0, 0});
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 1, 0});
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 0, 1});
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 9, 1});
    m.browserfilename = "C:\\Program Files\\web.exe";
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 1, 1});
    EXPECT_EQ(Events(module), (std::vector<std::string>{"OnRecommendsiteChoice|Home|http://example.test/a",
                                                         "OnRecommendsiteChoice|Bad|file:///c:/windows/x.exe",
                                                         "OnRecommendsiteChoice|Portal|https://portal.test/\" -x",
                                                         "OnRecommendsiteChoice|Good|https://portal.test/b"}));
    EXPECT_EQ(steps.opened, (std::vector<std::string>{"http://example.test/a"}));
    EXPECT_EQ(RunCommands(), (std::vector<std::string>{"\"C:\\Program Files\\web.exe\" \"https://portal.test/b\""}));
}

TEST_F(GhostTest, SitesOpenAsScriptLinksDoWithABrowserAlreadyQuoted)
{
    Ghost("one", "name,One\r\n", {"master"});
    Tmainform& m = Make("one");
    m.LoadGhost();
    m.menus().recommendsites.Add("Home\x01http://example.test/a\x01");
    m.browserfilename = "\"C:\\Program Files\\web.exe\"";
    m.RecommendSiteClick(tghostmenuitem{"", "", false, 0, 0});
    const std::string planned = PlanLinkOpen("http://example.test/a", m.browserfilename).commandline;
    EXPECT_EQ(planned, "\"C:\\Program Files\\web.exe\" \"http://example.test/a\"");
    EXPECT_EQ(RunCommands(), (std::vector<std::string>{planned}));
    EXPECT_TRUE(steps.opened.empty());
}

TEST_F(GhostTest, BalloonChoiceGoesToTheBalloonWindow)
{
    Ghost("one", "name,One\r\n", {"master"});
    Write("ghost\\one\\ghost\\master\\profile\\mainform.txt", "balloonname,plain\r\n");
    Write("ghost\\one\\shell\\master\\profile\\mainform.txt", "balloonname,fancy\r\n");
    Tmainform& m = Make("one");
    m.LoadGhost();
    m.BalloonMenuClick(tghostmenuitem{"other", "Other"});
    m.BalloonMenuClick(tghostmenuitem{"..\\x", "X"});
    EXPECT_EQ(steps.balloons, (std::vector<std::string>{"fancy", "other"}));
}

// ---- The second character's window ----

class KeroTest : public GhostTest {
protected:
    Tmainform& Start(int fademethod = 0)
    {
        module = &Ghost("one", "name,One\r\nkeroname,Kero\r\n", {"master"});
        Write("ghost\\one\\shell\\master\\surface10s.txt", "collision0,2,2,12,12,Head\r\n");
        Tmainform& m = Make("one");
        m.fademethod = fademethod;
        m.CreateCharacterWindows();
        m.LoadGhost();
        m.LoadShiori();
        m.reloadsurfacebuttonClick();
        m.surfaces().ChangeSurface(0, 0, 4, -1);
        m.surfaces().ChangeSurface(10, 1, 4, -1);
        m.keroform->PlaceWindow();
        module->ClearLogs();
        return m;
    }
    TestModule* module = nullptr;
};

TEST_F(KeroTest, LeftOfMinusOneStandsBesideTheFirstCharacterOnTheBottomLine)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    EXPECT_EQ(k.Left(), ScreenWidth() - m.ClientWidth() - k.ClientWidth());
    EXPECT_EQ(k.Top() + k.ClientHeight(), WorkAreaBottomOf(k.Handle()));
    EXPECT_EQ(k.Caption(), "Kero");
    k.SetLeft(77);
    k.SaveLeft();
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\keroform.txt", "left,77"));
    k.SetLeft(5);
    k.PlaceWindow();
    EXPECT_EQ(k.Left(), 77);
}

// Start-up as program main runs it: the boot script may show the surface the second character
// already has, so the start-up itself sizes and shapes both characters, the first before the
// second is placed beside it.
TEST_F(GhostTest, StartUpShapesBothCharactersAndPlacesTheSecondByTheSizedFirst)
{
    Ghost("one", "name,One\r\nkeroname,Kero\r\n", {"master"});
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.ProfileLoaded();
    Tkeroform& k = *m.keroform;
    // red.png and blue.png are 20 x 20.
    EXPECT_EQ(m.ClientWidth(), 20);
    EXPECT_EQ(k.ClientWidth(), 20);
    EXPECT_EQ(k.ClientHeight(), 20);
    EXPECT_EQ(k.Left(), ScreenWidth() - m.ClientWidth() - k.ClientWidth());
    EXPECT_TRUE(k.Left() + k.ClientWidth() <= m.Left() || k.Left() >= m.Left() + m.ClientWidth());
    // A first character away from the right edge would be covered there: the second stands just
    // left of it.
    m.SetLeft(ScreenWidth() - 30);
    k.PlaceWindow();
    EXPECT_EQ(k.Left(), m.Left() - k.ClientWidth());
    for (HWND window : {m.Handle(), k.Handle()}) {
        const tregion shape(CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(GetWindowRgn(window, shape.get()), ERROR);
        RECT box{};
        EXPECT_NE(GetRgnBox(shape.get(), &box), NULLREGION);
        EXPECT_LE(box.right - box.left, 20);
        EXPECT_LE(box.bottom - box.top, 20);
    }
}

// The surface the first character shows when start-up begins (the one of the ghost before, on a
// change): kept when the shell has its picture, the default one when the surface has no picture
// or is no surface of the shell.
TEST_F(GhostTest, StartUpKeepsTheCurrentSurfaceOnlyWhenItHasAPicture)
{
    struct tcase {
        int before;
        bool picture10;
        int after;
    } const cases[] = {
        {10, true, 10},
        {10, false, 0},
        {7, true, 0},
        {0, true, 0},
    };
    for (const tcase& c : cases) {
        Application().Reset();
        Ghost("one", "name,One\r\nkeroname,Kero\r\n", {"master"});
        if (!c.picture10)
            DeleteFileA(tmp.File("ghost\\one\\shell\\master\\surface10.png").c_str());
        Tmainform& m = Make("one");
        m.CreateCharacterWindows();
        m.surfaces().characters[0].currentsurface = c.before;
        m.ProfileLoaded();
        const tcharacterstate& first = m.surfaces().characters[0];
        EXPECT_EQ(first.currentsurface, c.after) << c.before << " " << c.picture10;
        EXPECT_EQ(first.patternsurface, c.after) << c.before << " " << c.picture10;
        EXPECT_EQ(m.ClientWidth(), 20) << c.before << " " << c.picture10;
    }
}

TEST_F(KeroTest, PicturesArePaintedAndTheWindowTakesTheirShape)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    m.surfaces().BuildRegion(1, true);
    ShowWindow(k.Handle(), SW_SHOWNA);
    UpdateWindow(k.Handle());
    Application().ProcessMessages();
    EXPECT_EQ(k.ClientWidth(), 20);
    EXPECT_EQ(k.ClientHeight(), 20);
    // blue.png: a blue square 4..15 on white.
    HDC screen = GetDC(nullptr);
    POINT inside{8, 8};
    ClientToScreen(k.Handle(), &inside);
    const COLORREF colour = GetPixel(screen, inside.x, inside.y);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(colour, RGB(0, 0, 255));
}

TEST_F(KeroTest, MouseRequestsCarryTheSideAndWaitWhileAChoiceWaits)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    k.FormMouseMove(0, 5, 6);
    k.FormMouseDown(TMouseButton::left, ssLeft, 30, 40);
    k.FormDblClick();
    m.player().playerstate = tscriptplayer::choicewait;
    k.FormMouseMove(0, 1, 1);
    k.FormMouseDown(TMouseButton::left, ssLeft, 1, 1);
    POINT p{3, 4};
    ClientToScreen(k.Handle(), &p);
    k.MouseWheel(0, -120, p.x, p.y);
    m.player().playerstate = tscriptplayer::idle;
    m.player().modalbusy = true;
    k.FormMouseMove(0, 1, 1);
    m.player().modalbusy = false;
    const std::string log = module->Received();
    const auto request = [](const std::string& event, std::initializer_list<std::string> refs) {
        ShioriRequest r("GET Sentence SHIORI/2.2");
        r.Add("Event", event);
        int n = 0;
        for (const std::string& ref : refs)
            r.Add("Reference" + std::to_string(n++), ref);
        return CompleteRequest(r.Text());
    };
    EXPECT_EQ(log, request("OnMouseMove", {"5", "6", "0", "1", "Head"}) + request("OnMouseClick", {"30", "40", "0", "1"}) +
                       request("OnMouseDoubleClick", {"30", "40", "0", "1"}) +
                       request("OnMouseWheel", {"3", "4", "-120", "1", "Head"}));
}

TEST_F(KeroTest, SiteListFromTheModuleFillsTheMenuAndTheBannerQueue)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    module->SetTable("[kero.recommendsites]\nSHIORI/2.0 200 OK\nString: A\x01http://a.test/\x01http://b.test/pic.gif"
                     "\x02-\x01\x01\x02Own\x01https://c.test/\x01mine\x02Odd\x01http://d.test/\x01http://e.test/x.verylong\n");
    k.popupmenu2Popup();
    TMenuItem& root = *k.popupmenu2->Items().Find("recommandrootbutton");
    ASSERT_EQ(root.Count(), 4u);
    EXPECT_TRUE(root.Visible);
    EXPECT_EQ(root.Item(0).Caption, "A");
    EXPECT_TRUE(root.Item(1).IsSeparator());
    EXPECT_EQ(root.Item(2).Hint, m.MasterDir() + "banner\\mine.png");
    const std::string banner = m.ProgramFolder() + "data\\banner\\";
    EXPECT_EQ(root.Item(0).Hint, banner + Md5Text("http://b.test/pic.gif") + ".gif");
    EXPECT_EQ(root.Item(3).Hint, banner + Md5Text("http://e.test/x.verylong") + ".png");
    EXPECT_EQ(m.bannerqueue.Count(), 2);
    EXPECT_EQ(m.bannerqueue[0], "http://b.test/pic.gif\x01" + root.Item(0).Hint);

    // An empty answer keeps the list.
    module->SetTable("");
    k.popupmenu2Popup();
    EXPECT_EQ(root.Count(), 4u);
    EXPECT_EQ(m.menus().kerorecommendsites.Count(), 4);
    module->ClearLogs();
    k.RecommendSiteClick(2);
    EXPECT_EQ(steps.opened, (std::vector<std::string>{"https://c.test/"}));
    EXPECT_NE(module->Received().find("Reference0: Own\r\nReference1: https://c.test/\r\n"), std::string::npos);
}

TEST_F(KeroTest, DressUpMenuSeparatorsGroupsAndCategories)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    Write("ghost\\one\\shell\\master\\descript.txt",
          "kero.menuitem3,-\r\nkero.menuitem4,7\r\nkero.menuitem7,-\r\nkero.bindgroup7.name,hat,Cap,capthumb\r\n"
          "kero.bindgroup5.name,hat,Beret\r\nkero.bindgroup6.name,Scarf\r\nkero.menuitem9,300\r\n"
          "kero.bindgroup300.name,hat,Huge\r\n");
    m.surfaces().characters[1].bindgroups[4] = true;
    k.remakekisekaetreebuttonClick();
    TMenuItem& root = *k.popupmenu2->Items().Find("kisekaerootbutton");
    ASSERT_EQ(root.Count(), 6u);
    EXPECT_TRUE(root.Item(0).IsSeparator());
    EXPECT_EQ(root.Item(1).Caption, "Cap");
    EXPECT_TRUE(root.Item(1).Checked);  // position 4's flag
    EXPECT_EQ(root.Item(1).Hint, m.MasterDir() + "thumbnail\\capthumb.png");
    EXPECT_EQ(root.Item(2).Caption, "Beret");
    EXPECT_EQ(root.Item(3).Caption, "Scarf");
    EXPECT_TRUE(root.Item(4).IsSeparator());
    EXPECT_EQ(root.Item(5).Caption, "Huge");
    auto& groups = m.surfaces().characters[1].bindgroups;

    // Putting on the beret takes the cap (group 7) off; taking it off leaves the rest alone.
    groups[7] = true;
    groups[6] = true;
    k.DressUpClick(root.Item(2));
    EXPECT_TRUE(groups[5]);
    EXPECT_FALSE(groups[7]);
    EXPECT_FALSE(root.Item(1).Checked);
    EXPECT_TRUE(root.Item(2).Checked);
    k.DressUpClick(root.Item(2));
    EXPECT_FALSE(groups[5]);
    EXPECT_TRUE(groups[6]);
    // A group outside the table changes nothing but takes the others of its category off.
    groups[5] = true;
    k.DressUpClick(root.Item(5));
    EXPECT_FALSE(groups[5]);
    EXPECT_FALSE(root.Item(5).Checked);
}

struct tscrollsteps : tteststeps {
    std::vector<int> scrolled, wheeled;
    void SecondBalloonWheel(int, int delta, int, int) override { wheeled.push_back(delta); }
    void ScrollSecondBalloon(int lines) override { scrolled.push_back(lines); }
};

TEST_F(KeroTest, KeysAndTheWheelScrollTheSecondBalloon)
{
    Tmainform& m = Start();
    tscrollsteps scroll;
    scroll.menu = steps.menu;
    m.SetGhostSite(&scroll);
    for (WORD key : {WORD(VK_UP), WORD(VK_DOWN), WORD(VK_PRIOR), WORD(VK_NEXT), WORD('A')}) {
        WORD k = key;
        m.keroform->FormKeyDown(k, 0);
    }
    m.keroform->MouseWheel(0, 240, 0, 0);
    EXPECT_EQ(scroll.scrolled, (std::vector<int>{-4, 4, -64, 64}));
    EXPECT_EQ(scroll.wheeled, (std::vector<int>{240}));
    m.SetGhostSite(&steps);
}

// "\i[n]" starts an animation only when it has an interval, is not running and no exclusive
// animation of its surface runs; a running one goes on where it is.
TEST_F(KeroTest, TheAnimationTagStartsOnlyAnAnimationThatMayStart)
{
    Write("ghost\\one\\shell\\master\\surface0a.txt",
          "1interval,never\r\n1pattern0,0,50,overlay,0,0\r\n1pattern1,0,50,overlay,0,0\r\n1pattern2,0,50,overlay,0,0\r\n"
          "1pattern3,0,50,overlay,0,0\r\n"
          "2option,exclusive\r\n2interval,never\r\n2pattern0,0,50,overlay,0,0\r\n"
          "3interval,never\r\n3pattern0,0,50,overlay,0,0\r\n"
          "4option,exclusive\r\n4interval,never\r\n4pattern0,0,50,overlay,0,0\r\n"
          "5pattern0,0,50,overlay,0,0\r\n");
    Tmainform& m = Start();
    ASSERT_EQ(m.surfaces().characters[0].patternsurface, 0);
    tsurface& s = *m.surfaces().store.Get(0);
    auto play = [&](const std::string& script) {
        m.PlayScript(script, tscriptorigin::ghost, true);
        const DWORD start = GetTickCount();
        while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
            Sleep(1);
            Application().ProcessMessages();
        }
        ASSERT_EQ(m.player().playerstate, tscriptplayer::idle) << script;
    };
    auto running = [&] {
        std::string text;
        for (int k = 1; k <= 5; ++k)
            if (s.animations[size_t(k)].running)
                text += std::to_string(k);
        return text + (s.exclusiverunning ? " exclusive" : "");
    };
    play("\\i[1]\\e");
    ASSERT_EQ(running(), "1");
    EXPECT_EQ(s.animations[1].charactermarks, 1);
    // As if it had run for a while: a second "\i[1]" leaves it where it is.
    s.animations[1].patternindex = 3;
    s.animations[1].tickcount = 40;
    play("\\i[1]\\e");
    EXPECT_EQ(s.animations[1].patternindex, 3);
    EXPECT_EQ(s.animations[1].tickcount, 40u);
    const struct {
        const char* script;
        const char* after;
    } cases[] = {
        {"\\i[5]\\e", "1"},            // no interval: never starts
        {"\\i[2]\\e", "2 exclusive"},  // exclusive: the others stop
        {"\\i[3]\\e", "2 exclusive"},  // nothing starts beside an exclusive one
        {"\\i[4]\\e", "2 exclusive"},  // nor another exclusive one
        {"\\i[2]\\e", "2 exclusive"},
    };
    for (const auto& c : cases) {
        play(c.script);
        EXPECT_EQ(running(), c.after) << c.script;
    }
}

TEST_F(KeroTest, DisplayChangeBringsTheWindowBackAndQuitNeedsTheClosingFlag)
{
    Tmainform& m = Start();
    Tkeroform& k = *m.keroform;
    k.SetLeft(ScreenWidth() + 50);
    SendMessageA(k.Handle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(ScreenWidth(), ScreenHeight()));
    EXPECT_EQ(k.Left(), 0);
    EXPECT_EQ(k.Top() + k.ClientHeight(), WorkAreaBottomOf(k.Handle()));
    bool canclose = true;
    k.FormCloseQuery(canclose);
    EXPECT_FALSE(canclose);
}

// ---- Fades ----

BYTE Opacity(HWND window)
{
    BYTE alpha = 0;
    COLORREF key = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags))
        return 255;
    return alpha;
}

TEST_F(KeroTest, FadeStepsThroughTheTimerHandlers)
{
    Tmainform& m = Start(1);
    Tkeroform& k = *m.keroform;
    m.fades().ShowWithFade(m);
    EXPECT_TRUE(IsWindowVisible(m.Handle()));
    EXPECT_EQ(Opacity(m.Handle()), 0);
    EXPECT_TRUE(m.fades().fadeintimer->Enabled());
    m.fades().fadeintimer->SetEnabled(false);
    std::vector<int> steps_seen;
    for (int i = 0; i < 12 && m.alpha() < 255; ++i) {
        m.fades().fadeintimerTimer();
        steps_seen.push_back(m.alpha());
    }
    EXPECT_EQ(steps_seen.front(), 24);
    EXPECT_EQ(steps_seen.back(), 255);
    EXPECT_EQ(steps_seen.size(), 11u);
    EXPECT_FALSE(m.fades().fadeintimer->Enabled());

    k.ShowFaded();
    k.fadeintimer->SetEnabled(false);
    EXPECT_EQ(Opacity(k.Handle()), 0);
    k.fadeintimerTimer();
    EXPECT_EQ(Opacity(k.Handle()), 16);

    // The hide hands the picture to the shadow, which fades by 32 a tick and hides.
    k.SetAlpha(255);
    k.HideFaded();
    EXPECT_FALSE(IsWindowVisible(k.Handle()));
    Tshadowform& shadow = *m.fades().shadowforms[1];
    EXPECT_TRUE(IsWindowVisible(shadow.Handle()));
    EXPECT_EQ(Opacity(shadow.Handle()), 255);
    EXPECT_EQ(shadow.picture.GetWidth(), k.ClientWidth());
    shadow.fadeouttimer->SetEnabled(false);
    std::vector<int> fade;
    for (int i = 0; i < 10 && IsWindowVisible(shadow.Handle()); ++i) {
        shadow.fadeouttimerTimer();
        fade.push_back(Opacity(shadow.Handle()));
    }
    EXPECT_EQ(fade, (std::vector<int>{223, 191, 159, 127, 95, 63, 31, 0}));
    EXPECT_TRUE(shadow.picture.GetEmpty());
}

// This process's top-level windows from the top down, for a failed order check.
std::string OwnWindowOrder(HWND main, HWND shadow)
{
    std::string order;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != GetCurrentProcessId())
            continue;
        char name[64] = {};
        GetClassNameA(w, name, sizeof name - 1);
        order += std::string(name) + (IsWindowVisible(w) ? " shown" : " hidden") +
                 ((GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) ? " topmost" : "") +
                 (w == main ? " (main)" : w == shadow ? " (shadow)" : "") + "\n";
    }
    return order;
}

TEST_F(KeroTest, ShadowOrderFollowsTheFadeMethodAndTranslucentCharactersDoNotFade)
{
    for (int method : {0, 1, 2, 3}) {
        Application().Reset();
        modules.clear();
        steps.menu.clear();
        Tmainform& m = Start(method);
        // The shadow window is made at its first fade; here before the character is raised.
        Tshadowform& shadow = m.fades().ShadowWindow(0);
        ShowWindow(m.Handle(), SW_SHOWNA);
        ShowWindow(m.keroform->Handle(), SW_SHOWNA);
        // Wine's X11 driver only ever raises an X window to the top, never restacks it behind a
        // sibling: a character shown while windows of tests running beside this one cover it
        // keeps the X stacking of its creation, below the shadow created after it, and the
        // shadow's first expose then moves the shadow above it in the window list too. The
        // character comes to the front first, so that the order checked is the one placed here.
        // A stay-on-top character goes to the top of its band: wine puts an owned window asked
        // for the top just above its owner when that owner stays on top as well.
        const bool topmost = (GetWindowLongA(m.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        SetWindowPos(m.Handle(), topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Behind the window it stands for, or above everything.
        m.fades().ShadowFadeOut(0, 0);
        if (method == 1) {
            // Right behind it, also after another program took the focus and gave it back; only
            // windows of tests running beside this one may come between.
            for (bool active : {false, true, false}) {
                HWND below = GetWindow(m.Handle(), GW_HWNDNEXT);
                while (below && below != shadow.Handle()) {
                    DWORD process = 0;
                    GetWindowThreadProcessId(below, &process);
                    EXPECT_NE(process, GetCurrentProcessId());
                    below = GetWindow(below, GW_HWNDNEXT);
                }
                EXPECT_EQ(below, shadow.Handle()) << OwnWindowOrder(m.Handle(), shadow.Handle());
                Application().ActivateChanged(active);
            }
        }
        if (method == 2) {
            // First of the desktop's windows; tests running beside this one may have put windows
            // of their own above it since, so only those may stand before it.
            HWND above = GetWindow(m.Handle(), GW_HWNDFIRST);
            while (above && above != shadow.Handle()) {
                DWORD process = 0;
                GetWindowThreadProcessId(above, &process);
                EXPECT_NE(process, GetCurrentProcessId());
                above = GetWindow(above, GW_HWNDNEXT);
            }
            EXPECT_EQ(above, shadow.Handle());
            EXPECT_TRUE(GetWindowLongPtrA(shadow.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        }
        for (int i = 0; i < 400 && IsWindowVisible(shadow.Handle()); ++i) {
            Application().ProcessMessages();
            Sleep(5);
        }
        ShowWindow(m.Handle(), SW_SHOWNA);
        ShowWindow(m.keroform->Handle(), SW_SHOWNA);
        // The fade steps on a 25 ms timer, and on a loaded machine the message loops of the hide
        // itself may run it to its end: its first step tells what the hide showed.
        int steps_run = 0;
        bool shown_at_first_step = false;
        const std::function<void(TTimer&)> step = shadow.fadeouttimer->OnTimer;
        shadow.fadeouttimer->OnTimer = [&, step](TTimer& timer) {
            if (steps_run++ == 0)
                shown_at_first_step = IsWindowVisible(shadow.Handle()) != FALSE;
            step(timer);
        };
        m.fades().HideAll();
        EXPECT_FALSE(IsWindowVisible(m.Handle())) << method;
        EXPECT_FALSE(IsWindowVisible(m.keroform->Handle())) << method;
        const bool shown = steps_run > 0 ? shown_at_first_step : IsWindowVisible(shadow.Handle()) != FALSE;
        EXPECT_EQ(shown, method == 1 || method == 2) << method;
        EXPECT_EQ(shadow.fadeouttimer->Enabled() || steps_run > 0, method == 1 || method == 2 || method == 3) << method;
        m.fades().WaitAllHidden();
        EXPECT_FALSE(IsWindowVisible(shadow.Handle())) << method;
        shadow.fadeouttimer->OnTimer = step;
    }
    // A translucent character hides at once and its shadow stays hidden.
    Application().Reset();
    modules.clear();
    steps.menu.clear();
    Tmainform& m = Start(1);
    m.SetMasterAlpha(200);
    ShowWindow(m.Handle(), SW_SHOWNA);
    m.fades().HideSakura();
    EXPECT_FALSE(IsWindowVisible(m.Handle()));
    EXPECT_TRUE(!m.fades().shadowforms[0] || !IsWindowVisible(m.fades().shadowforms[0]->Handle()));
    m.fades().ShowWithFade(m);
    EXPECT_FALSE(m.fades().fadeintimer->Enabled());
}

TEST_F(KeroTest, ScriptSurfaceChangeFadesTheOldPictureAndHidesGoThroughTheFade)
{
    Tmainform& m = Start(1);
    ShowWindow(m.keroform->Handle(), SW_SHOWNA);
    m.player().Stage().characters.ChangeSurface(1, 10);
    EXPECT_TRUE(IsWindowVisible(m.fades().shadowforms[1]->Handle()));
    m.player().Stage().characters.HideCharacter(1);
    EXPECT_FALSE(IsWindowVisible(m.keroform->Handle()));
    m.player().Stage().characters.ShowScopeWindows(1);
    EXPECT_TRUE(IsWindowVisible(m.keroform->Handle()));
    EXPECT_TRUE(m.keroform->fadeintimer->Enabled());
}

TEST_F(KeroTest, FadeOutsEndAtZeroAndRestoreTheOpacity)
{
    Tmainform& m = Start(1);
    Tkeroform& k = *m.keroform;
    for (tadvancedform* w : {static_cast<tadvancedform*>(&m), static_cast<tadvancedform*>(&k)}) {
        ShowWindow(w->Handle(), SW_SHOWNA);
        w->SetAlpha(20);
        // 20 - 16 = 4, then below 0: hidden, opacity back to the window's own.
        if (w == &m)
            m.fades().fadeouttimerTimer();
        else
            k.fadeouttimerTimer();
        EXPECT_EQ(w->alpha(), 4);
        EXPECT_TRUE(IsWindowVisible(w->Handle()));
        if (w == &m)
            m.fades().fadeouttimerTimer();
        else
            k.fadeouttimerTimer();
        EXPECT_FALSE(IsWindowVisible(w->Handle()));
        EXPECT_EQ(w->alpha(), 255);
    }
}

// A balloon window of another part: its picture fades in shadow 2 when it is hidden.
struct tballoonsteps : tteststeps {
    HWND balloon = nullptr;
    HDC picture = nullptr;
    HWND BalloonWindow(int side) override { return side == 0 ? balloon : nullptr; }
    HDC BalloonPicture(int side) override { return side == 0 ? picture : nullptr; }
};

TEST_F(KeroTest, BalloonShadowsTakeTheBalloonsPictureAndTheWaitIsBounded)
{
    Tmainform& m = Start(1);
    tballoonsteps balloon;
    balloon.menu = steps.menu;
    m.SetGhostSite(&balloon);
    TForm& window = Application().CreateForm<TForm>("balloon");
    SetWindowPos(window.Handle(), nullptr, 100, 100, 60, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    TBitmap picture;
    picture.SetSize(window.ClientWidth(), window.ClientHeight());
    PatBlt(picture.Canvas().Handle(), 0, 0, picture.GetWidth(), picture.GetHeight(), WHITENESS);
    balloon.balloon = window.Handle();
    balloon.picture = picture.Canvas().Handle();
    ShowWindow(window.Handle(), SW_SHOWNA);
    m.fades().ShadowFadeOut(2, 0);
    Tshadowform& shadow = *m.fades().shadowforms[2];
    EXPECT_TRUE(IsWindowVisible(shadow.Handle()));
    EXPECT_EQ(shadow.picture.GetWidth(), window.ClientWidth());
    EXPECT_EQ(GetPixel(shadow.picture.Canvas().Handle(), 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(shadow.Left(), window.Left());
    // The balloon stays shown: the wait gives up after its bound, or at once when quitting.
    m.fades().WaitAllHidden();
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    EXPECT_FALSE(IsWindowVisible(shadow.Handle()));
    Application().Terminate();
    const DWORD start = GetTickCount();
    m.fades().WaitAllHidden();
    EXPECT_LT(GetTickCount() - start, 2000u);
    m.SetGhostSite(&steps);
}

TEST_F(KeroTest, ClosingSavesTheSecondCharactersGroupsAndPlace)
{
    Tmainform& m = Start();
    m.keroform->SetLeft(66);
    m.surfaces().characters[1].bindgroups[9] = true;
    Application().DestroyForms();
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\keroform.txt", "left,66"));
    EXPECT_TRUE(HasLine("ghost\\one\\shell\\master\\profile\\bind.txt", "kero.bindgroup9.valid,1"));
}

TEST_F(GhostTest, MenuSkinNeedsBothPicturesAndTakesTheGhostsColours)
{
    Ghost("one", "name,One\r\nmenu.background.font.color.r,10\r\nmenu.foreground.alignment,righttop\r\n"
                 "menu.sidebar.alignment,top\r\nmenu.sidebar.bitmap.filename,side.png\r\n", {"master"});
    const std::string master = "ghost\\one\\ghost\\master\\";
    CopyFileA(Picture("red.png").c_str(), tmp.File(master + "menu_background.png").c_str(), FALSE);
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.LoadGhost();
    EXPECT_FALSE(m.menuskin.enabled);
    EXPECT_FALSE(m.menus().skinnedmenu);
    CopyFileA(Picture("blue.png").c_str(), tmp.File(master + "menu_foreground.png").c_str(), FALSE);
    CopyFileA(Picture("blue.png").c_str(), tmp.File(master + "side1.png").c_str(), FALSE);
    m.LoadGhost();
    EXPECT_TRUE(m.menuskin.enabled);
    EXPECT_TRUE(m.menus().skinnedmenu);
    EXPECT_EQ(m.menuskin.background.GetWidth(), 20);
    EXPECT_TRUE(m.menuskin.sidebarpresent);
    EXPECT_TRUE(m.menuskin.sidebar[0].GetEmpty());
    EXPECT_FALSE(m.menuskin.sidebar[1].GetEmpty());
    EXPECT_EQ(m.menuskin.backgroundfontcolor, static_cast<TColor>(RGB(10, 0, 0)));
    EXPECT_EQ(m.menuskin.foregroundfontcolor, static_cast<TColor>(RGB(255, 255, 255)));
    EXPECT_EQ(m.menuskin.backgroundalign, 0);
    EXPECT_EQ(m.menuskin.foregroundalign, 1);
    EXPECT_EQ(m.menuskin.sidebaralign, 4);
    EXPECT_TRUE(m.keroform->menuskin.enabled);
    m.menus().ownerdrawmenu = false;
    m.LoadGhost();
    EXPECT_FALSE(m.menuskin.enabled);
}

// Each ghost change frees the old ghost's modules and loads the new ones. The C++ runtime linked
// into each module DLL the project builds sets aside a reserve of about 72 kB when the DLL is
// loaded, and the dictionary engine of the program's own conversation module keeps the blocks of
// a dictionary it let go: freeing the DLL gives both back, so changes back and forth through the
// real start-up leave no large block behind (before, every change kept one reserve per module it
// loaded and the blocks of the dictionary).
TEST_F(GhostTest, GhostChangesKeepNoLargeBlockOfTheModulesTheyFreed)
{
    Ghost("one", "name,One\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    std::vector<std::unique_ptr<TestModule>> pirs;
    for (const char* ghost : {"one", "two"}) {
        const std::string master = tmp.File(std::string("ghost\\") + ghost + "\\ghost\\master");
        pirs.emplace_back(new TestModule("testpiro", master, "piro.dll"));
        TestModule("testmakoto", master, "makoto.dll");
    }
    // The first ghost talks through the program's own conversation module and dictionary (the
    // dictionary's blocks are kept by the module for its next load).
    const std::string package = BinaryPath("stage/ghost/tovani/ghost/master/");
    for (const char* file : {"shiori.dll", "vaneth.ini", "tovani.txt"})
        ASSERT_TRUE(CopyFileA((package + file).c_str(), tmp.File(std::string("ghost\\one\\ghost\\master\\") + file).c_str(),
                              FALSE))
            << file;
    tmp.Write("profile\\mainform.txt", "ghostname,ghost\\one\r\nfademethod,0\r\n");
    // The program's own ghost site: the whole start-up runs at each change.
    Tmainform& m = Application().CreateForm<Tmainform>(program);
    m.fademethod = 0;
    m.CreateCharacterWindows();
    m.StartUp();
    auto change = [&] { m.GhostMenuClick(steps.menu[m.ghostname == "ghost\\one" ? 1 : 0]); };
    // What fills once (the first pictures, the system's own caches) fills here.
    change();
    change();
    ASSERT_EQ(m.ghostname, "ghost\\one");
    const int detached = pirs[0]->CountCalls("detach") + pirs[1]->CountCalls("detach");
    const int before = LiveHeapBlocksOfAtLeast(64 * 1024);
    for (int i = 0; i < 6; ++i)
        change();
    EXPECT_EQ(m.ghostname, "ghost\\one");
    // The modules were loaded and freed at every change.
    EXPECT_EQ(pirs[0]->CountCalls("detach") + pirs[1]->CountCalls("detach"), detached + 6);
    EXPECT_EQ(LiveHeapBlocksOfAtLeast(64 * 1024), before);
}

// Each module DLL carries its own copy of the runtime's thread library, which keeps a handle to
// every thread that called into it, an event, the semaphores of its key lock and a TLS index.
// Freeing the DLL gives them back, so ghost changes through the real start-up, each loading and
// freeing the conversation, PIRO and translator modules, leave the process's kernel handles and
// TLS indices where they were.
TEST_F(GhostTest, GhostChangesKeepNoKernelObjectOfTheModulesTheyFreed)
{
    Ghost("one", "name,One\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    for (const char* ghost : {"one", "two"}) {
        const std::string master = tmp.File(std::string("ghost\\") + ghost + "\\ghost\\master");
        TestModule("testpiro", master, "piro.dll");
        TestModule("testmakoto", master, "makoto.dll");
    }
    const std::string package = BinaryPath("stage/ghost/tovani/ghost/master/");
    for (const char* file : {"shiori.dll", "vaneth.ini", "tovani.txt"})
        ASSERT_TRUE(CopyFileA((package + file).c_str(), tmp.File(std::string("ghost\\one\\ghost\\master\\") + file).c_str(),
                              FALSE))
            << file;
    tmp.Write("profile\\mainform.txt", "ghostname,ghost\\one\r\nfademethod,0\r\n");
    Tmainform& m = Application().CreateForm<Tmainform>(program);
    m.fademethod = 0;
    m.CreateCharacterWindows();
    m.StartUp();
    auto change = [&] { m.GhostMenuClick(steps.menu[m.ghostname == "ghost\\one" ? 1 : 0]); };
    change();
    change();
    ASSERT_EQ(m.ghostname, "ghost\\one");
    // The picture decoders' workers come and go with their own handles: they are ended (with the
    // image libraries, bound again at once) before each count.
    auto quiet = [] {
        UnbindImageLibraries();
        BindPendraLibrary(BinaryPath("bin") + "\\");
        BindRuloLibrary(BinaryPath("bin") + "\\");
    };
    quiet();
    const long handles = testing_support::KernelHandles();
    ASSERT_GT(handles, 0);
    const DWORD index = testing_support::FirstFreeTlsIndex();
    const int changes = 12;
    for (int i = 0; i < changes; ++i)
        change();
    EXPECT_EQ(m.ghostname, "ghost\\one");
    quiet();
    // Flat but for the few the window system's own threads hold for a while; before, each of the
    // six loads of the program's own conversation module kept two handles and a TLS index.
    EXPECT_LE(testing_support::KernelHandles(), handles + 3);
    EXPECT_EQ(testing_support::FirstFreeTlsIndex(), index);
}

}  // namespace

// While an update or an install runs (or a dialog is open) no ghost change comes, from the clock,
// the menu or a script's tag: they work on the ghost they started with.
TEST_F(GhostTest, NoGhostChangeWhileAnUpdateOrAnInstallRuns)
{
    Ghost("one", "name,One\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    Tmainform& m = Make("one");
    m.LoadGhost();
    tscriptplayer& player = m.player();
    const struct {
        const char* what;
        bool network, install;
    } cases[] = {{"an update", true, false}, {"an install", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.SetNetworkBusy(c.network);
        if (c.install)
            player.OpenDialog();
        EXPECT_FALSE(player.Stage().commands.CanChangeGhost());
        m.ChangeGhost(false);
        m.GhostMenuClick(steps.menu[1]);
        EXPECT_EQ(m.ghostname, "ghost\\one");
        player.SetNetworkBusy(false);
        if (c.install)
            player.CloseDialog();
    }
    // A script's own busy section does not hold its "\+" back.
    player.SetModalBusy(true);
    EXPECT_TRUE(player.Stage().commands.CanChangeGhost());
    player.SetModalBusy(false);
    EXPECT_TRUE(player.Stage().commands.CanChangeGhost());
    m.ChangeGhost(false);
    EXPECT_EQ(m.ghostname, "ghost\\two");
}

// A ghost change asked while the host's menu is open (the clock, a module's "\+") ends the menu
// and runs once the menu has returned; a quit that came meanwhile drops it: the ending program
// keeps its ghost. The change and the quit come from a timer, which the menu's loop dispatches.
TEST_F(GhostTest, AChangeDeferredUnderTheMenuRunsAfterItUnlessTheProgramQuitsMeanwhile)
{
    Ghost("one", "name,One\r\n", {"master"});
    Ghost("two", "name,Two\r\n", {"master"});
    Write("ghost\\one\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
    Write("ghost\\two\\ghost\\master\\profile\\mainform.txt", "firstboot,0\r\n");
    Tmainform& m = Make("one");
    m.CreateCharacterWindows();
    m.LoadGhost();
    m.LoadShiori();
    const struct {
        const char* what;
        bool quit;
        const char* after;
    } rows[] = {
        {"no quit", false, "ghost\\two"},
        {"quit meanwhile", true, "ghost\\two"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bool undermenu = false;
        TTimer act("", 300, false);
        act.OnTimer = [&](TTimer& timer) {
            timer.SetEnabled(false);
            undermenu = m.menus().menuopen;
            m.ChangeGhost(false);
            if (row.quit)
                Application().Terminate();
        };
        act.SetEnabled(true);
        m.menus().OpenHostMenu(*m.popupmenu0(), m, 20, 20, false);
        ASSERT_TRUE(undermenu) << "the timer did not come inside the menu's loop";
        EXPECT_FALSE(m.menus().menuopen);
        EXPECT_EQ(m.ghostname, row.after);
    }
}
