// The main window's life in one process: the start-up's lines, the way out (hidden, with an
// empty goodbye, the log-off wait), the old folder layout, and the "Sakura" message with
// arguments and slots no host would send.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "host/dialogs/versiondialogs.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "host/windows/stateform.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"
#include "net/sstpserver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using testing_support::TestModule;

int NoBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

class MainformLifeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tmainform::TakeHotKeys = false;
        Application().Reset();
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\master"));
        std::filesystem::create_directories(tmp.File("ghost\\tovani\\shell\\master"));
        tmp.Write("ghost\\tovani\\ghost\\master\\descript.txt", "sakura.name,First\r\nkero.name,Second\r\n");
        SetWindowProfileFolder(program + "profile\\");
        SetMessageBoxHandler(NoBox);
        shiori.reset(new TestModule("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll"));
        std::memset(MessageSlot(-1), 0, 9 * MessageSlotStride);
    }
    void TearDown() override
    {
        Application().Reset();
        Application().OnException = nullptr;
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
        Tmainform::QuitWaitLimitMs = 10000;
    }
    // The window with its overlay, started as program main starts it.
    Tmainform& Start()
    {
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        state = &Application().CreateForm<Tstateform>();
        m.AttachStateForm(state);
        m.ProfileLoaded();
        return m;
    }
    void Pump(DWORD ms)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            Sleep(1);
            Application().ProcessMessages();
        }
    }

    testing_support::TestFolder tmp{"mainformlife"};
    std::string program;
    std::unique_ptr<TestModule> shiori;
    Tstateform* state = nullptr;
};

TEST_F(MainformLifeTest, StartUpStagesPrintTheirLinesInOrderAndStartTheClock)
{
    Tmainform& m = Start();
    const tstringlistex& lines = state->Lines();
    std::vector<std::string> stages;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = lines[i];
        const size_t dash = line.find(" - ");
        if (dash != std::string::npos && line.size() > 4 && line.compare(line.size() - 4, 4, " ms.") == 0)
            line = line.substr(0, dash) + " - N ms.";
        stages.push_back(line);
    }
    const std::vector<std::string> expected = {
        "VELMOR assigned [ " + m.sstp()->LocalAddress() + " ]", "loading headlinesensor plugins - N ms.", "loading SHIORI subsystem - N ms.",
        "loading PIRO subsystem - N ms.", "loading MAKOTO subsystem - N ms.", "remaking menu - N ms.", "Materialize.",
    };
    // The module host may add lines of its own (its size) between the stages.
    size_t next = 0;
    for (const std::string& line : stages)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << lines.GetText();
    // The address looked up on the server's own thread is the one a lookup here finds.
    EXPECT_EQ(m.sstp()->LocalAddress(), m.sstp()->listener().LocalAddress());
    EXPECT_EQ(m.ghost().sakuraname, "First");
    EXPECT_EQ(m.ghost().keroname, "Second");
    EXPECT_EQ(m.ghost().mastername, "master");
    EXPECT_TRUE(m.timer()->Enabled());
    EXPECT_TRUE(m.shiorihost() && m.shiorihost()->Loaded());
}

// Minimised, the notification-area icon carries the program's small icon and, once the mouse is
// over it, the tip of the product and the ghost's first character.
TEST_F(MainformLifeTest, TheTrayIconCarriesTheProgramsIconAndTheGhostsTip)
{
    Tmainform& m = Start();
    m.hidebuttonClick();
    ASSERT_TRUE(m.TrayIconShown());
    const NOTIFYICONDATAA* icon = m.TrayIconRecord();
    ASSERT_TRUE(icon);
    EXPECT_NE(icon->hIcon, nullptr);
    m.TrayMessage(WM_MOUSEMOVE);
    EXPECT_STREQ(m.TrayIconRecord()->szTip, (m.versiondialog().ApplicationTitle() + " " + m.versiondialog().VersionValue() + " - First").c_str());
    m.hidebuttonClick();
}

// Wherever no picture covers the window (here: before a shell is loaded) it shows the colour the
// desktop had when the window was made.
TEST_F(MainformLifeTest, WhatNoPictureCoversShowsTheDesktopColour)
{
    const int element = COLOR_DESKTOP;
    const COLORREF old = GetSysColor(COLOR_DESKTOP);
    const COLORREF colour = RGB(10, 120, 200);
    ASSERT_TRUE(SetSysColors(1, &element, &colour));
    Tmainform& m = Application().CreateForm<Tmainform>(program);
    SetSysColors(1, &element, &old);
    ShowWindow(m.Handle(), SW_SHOWNA);
    RedrawWindow(m.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const HDC dc = GetDC(m.Handle());
    const COLORREF corner = GetPixel(dc, 2, 2), middle = GetPixel(dc, m.ClientWidth() / 2, m.ClientHeight() / 2);
    ReleaseDC(m.Handle(), dc);
    EXPECT_EQ(corner, colour);
    EXPECT_EQ(middle, colour);
}

TEST_F(MainformLifeTest, BootTellsFirstBootOnceThenBootWithTheCrashMarker)
{
    {
        Tmainform& m = Start();
        m.RaiseBoot();
        Application().DestroyForms();
    }
    {
        // An unclean end: the next start reads the marker of the default ghost.
        tmp.Write("profile\\mainform.txt", "ghostname,ghost\\tovani\r\nlastletter,1\r\n");
        Application().Reset();
        Tmainform& m = Start();
        m.RaiseBoot();
    }
    const std::string log = shiori->Received();
    EXPECT_NE(log.find("Event: OnFirstBoot\r\n"), std::string::npos);
    EXPECT_NE(log.find("Event: OnBoot\r\nReference0: lastletter\r\n"), std::string::npos) << log;
}

TEST_F(MainformLifeTest, QuittingWhileHiddenClosesAtOnceWithoutTheGoodbye)
{
    Tmainform& m = Start();
    ASSERT_FALSE(m.Visible());
    shiori->ClearLogs();
    m.closebuttonClick();
    EXPECT_TRUE(m.player().closingflag);
    EXPECT_EQ(shiori->Received().find("OnClose"), std::string::npos);
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
}

TEST_F(MainformLifeTest, AnEmptyGoodbyeKeepsTheHostRunningAndTheLogOffWaitEnds)
{
    Tmainform& m = Start();
    m.Show();
    shiori->ClearLogs();
    m.closebuttonClick();
    EXPECT_NE(shiori->Received().find("Event: OnClose\r\n"), std::string::npos);
    EXPECT_FALSE(m.player().closingflag);
    Pump(100);
    EXPECT_FALSE(Application().Terminated());
    EXPECT_TRUE(m.Visible());

    // The system's log-off: the goodbye never comes, the wait gives up after its limit.
    Tmainform::QuitWaitLimitMs = 300;
    const DWORD start = GetTickCount();
    EXPECT_EQ(m.Perform(WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_GE(GetTickCount() - start, 250u);
    EXPECT_FALSE(m.Visible());
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
}

TEST_F(MainformLifeTest, TheGoodbyeEndsTheLogOffOnceEvenWhenItComesDuringTheWait)
{
    shiori->SetTable("[OnClose]\nSHIORI/2.5 200 OK\nSentence: \\0bye\\-\n");
    Tmainform& m = Start();
    m.Show();
    // The goodbye's "\-" hands WM_QUERYENDSESSION in again while the outer call waits; the
    // goodbye is asked for once and the window closes.
    Tmainform::QuitWaitLimitMs = 5000;
    const DWORD start = GetTickCount();
    EXPECT_EQ(m.Perform(WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_LT(GetTickCount() - start, 4000u);
    EXPECT_TRUE(m.player().closingflag);
    EXPECT_FALSE(m.Visible());
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(shiori->CountCalls("request") > 0, true);
    const std::string log = shiori->Received();
    EXPECT_EQ(log.find("Event: OnClose"), log.rfind("Event: OnClose"));  // asked once
    EXPECT_EQ(state->Lines().GetText().find("entering terminate session."),
              state->Lines().GetText().rfind("entering terminate session."));
}

// A goodbye that ends without "\-" cancels the Quit: once it has played, a later script is the
// ghost's ordinary talk, which a peer may replace, not a goodbye that holds peers off as busy.
TEST_F(MainformLifeTest, AGoodbyeWithoutItsEndIsNotBusyForLaterScripts)
{
    shiori->SetTable("[OnClose]\nSHIORI/2.5 200 OK\nSentence: \\0not yet\\e\n");
    Tmainform& m = Start();
    m.Show();
    m.closebuttonClick();
    EXPECT_TRUE(m.GoodbyePlaying());
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000 && (m.player().playerstate != tscriptplayer::idle || m.quitstarted()))
        Pump(20);
    ASSERT_EQ(m.player().playerstate, tscriptplayer::idle);
    EXPECT_FALSE(m.player().closingflag);

    m.PlayAnswer("\\0talk\\_w[3000]\\e");
    Pump(200);
    ASSERT_NE(m.player().playerstate, tscriptplayer::idle);
    EXPECT_FALSE(m.GoodbyePlaying());
    EXPECT_FALSE(m.SstpBusy());
    EXPECT_FALSE(m.sstp()->busy);
    EXPECT_FALSE(Application().Terminated());
}

TEST_F(MainformLifeTest, OldLayoutShellsMoveUnderTheOldGhostAndOnlyMovedFilesGo)
{
    std::filesystem::create_directories(tmp.File("shell\\a\\surface\\region"));
    std::filesystem::create_directories(tmp.File("shell\\a\\surface\\profile"));
    tmp.Write("shell\\a\\surface\\surface0.png", "picture");
    tmp.Write("shell\\a\\surface\\region\\surface0r.dat", "region");
    tmp.Write("shell\\a\\surface\\profile\\surface.txt", "left,1\r\n");
    // A clash: the shell already holds a file of that name, so it cannot move up.
    tmp.Write("shell\\a\\surface\\descript.txt", "kept\r\n");
    tmp.Write("shell\\a\\descript.txt", "name,a\r\n");
    Application().CreateForm<Tmainform>(program);
    const std::string moved = "ghost\\sakura\\shell\\a\\";
    EXPECT_EQ(tmp.Read(moved + "surface0.png"), "picture");
    EXPECT_EQ(tmp.Read(moved + "region\\surface0r.dat"), "region");
    EXPECT_EQ(tmp.Read(moved + "profile\\surface.txt"), "left,1\r\n");
    EXPECT_NE(tmp.Read(moved + "descript.txt").find("type,shell"), std::string::npos);
    // What could not be moved was not deleted.
    EXPECT_EQ(tmp.Read(moved + "surface\\descript.txt"), "kept\r\n");
    EXPECT_FALSE(tmp.Exists("shell"));
}

TEST_F(MainformLifeTest, HostileSakuraMessagesAnswerZeroAndSlotsStayInside)
{
    Tmainform& m = Start();
    // No surface loaded yet: every surface question answers 0.
    m.surfaces().store.surfaces.clear();
    m.surfaces().store.surfaces.resize(8192);
    for (WPARAM w = 128; w <= 137; ++w)
        for (LPARAM l : {0, 1, 2, 3, 4, -1})
            EXPECT_EQ(m.SakuraMessageReceived(w, l), 0) << w << " " << l;
    struct trow {
        WPARAM w;
        LPARAM l;
        LRESULT answer;
    };
    const trow rows[] = {
        {139, 8, 0},
        {139, -2, 0},
        {139, 0x7fffffff, 0},
        {139, -1, reinterpret_cast<LRESULT>(MessageSlot(-1))},
        {139, 7, reinterpret_cast<LRESULT>(MessageSlot(7))},
        {138, 0, static_cast<LRESULT>(GetCurrentProcessId())},
        {140, 0, 0},
        {5, 0, 0},
        {257, 0, 0},
    };
    for (const trow& row : rows)
        EXPECT_EQ(m.SakuraMessageReceived(row.w, row.l), row.answer) << row.w << " " << row.l;
    EXPECT_EQ(MessageSlot(0) - MessageSlot(-1), 8196);

    // An event with references that try to add headers, and one slot filled to the brim.
    shiori->ClearLogs();
    std::strcpy(MessageSlot(-1), "OnHostile\r\nEvent: OnOther");
    std::strcpy(MessageSlot(0), "a\rb\nc");
    std::memset(MessageSlot(5), 'q', MessageSlotSize);
    EXPECT_EQ(m.SakuraMessageReceived(256, 0), 0);
    const std::string log = shiori->Received();
    EXPECT_NE(log.find("\r\nEvent: OnHostileEvent: OnOther\r\nReference0: abc\r\nReference5: " + std::string(MessageSlotSize, 'q') + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(std::string(MessageSlot(5), 1), std::string(1, '\0'));
    // 140 while a dialog is open.
    m.player().modalbusy = true;
    EXPECT_EQ(m.SakuraMessageReceived(140, 0), 2);
    m.player().modalbusy = false;
}

// The mouse over the first character and the display mode become events; the same pixel twice
// sends one move, and nothing is sent while a choice waits.
TEST_F(MainformLifeTest, MouseAndDisplayEventsReachTheModule)
{
    Tmainform& m = Start();
    shiori->ClearLogs();
    SendMessageA(m.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    SendMessageA(m.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    SendMessageA(m.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    SendMessageA(m.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    SendMessageA(m.Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    m.player().playerstate = tscriptplayer::choicewait;
    SendMessageA(m.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(11, 21));
    m.player().playerstate = tscriptplayer::idle;
    const std::string log = shiori->Received();
    const std::string move = "Event: OnMouseMove\r\nReference0: 10\r\nReference1: 20\r\nReference2: 0\r\nReference3: 0\r\n";
    EXPECT_NE(log.find(move), std::string::npos) << log;
    EXPECT_EQ(log.find(move), log.rfind(move));
    EXPECT_EQ(log.find("Reference0: 11"), std::string::npos);
    EXPECT_NE(log.find("Event: OnMouseClick\r\nReference0: 30\r\nReference1: 40\r\nReference2: 0\r\nReference3: 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("Event: OnDisplayChange\r\nReference0: 32\r\nReference1: 1024\r\nReference2: 768\r\n"), std::string::npos);
}

}  // namespace
