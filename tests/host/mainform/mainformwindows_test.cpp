// The main window's tool windows in process under Xvfb: the inspector and the collision display,
// the AI state window over the test conversation module, the banner of the menu hints and the
// load overlay joined to the status overlay.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/listbox.h"
#include "classlib/pagecontrol.h"
#include "core/messagebox.h"
#include "foundation/olvar.h"
#include "host/mainform/_mainform.h"
#include "host/mainform/keroform.h"
#include "host/characters/surfacehost.h"
#include "host/dialogs/_realizeform.h"
#include "host/dialogs/configform.h"
#include "host/windows/aistateform.h"
#include "host/windows/bannerform.h"
#include "host/windows/cpuloadform.h"
#include "host/windows/inspectorform.h"
#include "host/windows/stateform.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

namespace {

using testing_support::BinaryPath;
using testing_support::TestFolder;
using testing_support::TestModule;

int QuietBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

std::string Picture(const std::string& name)
{
    return BinaryPath("tests/host/" + name);
}

class ToolWindowTest : public testing_support::ImageLibraryTest {
protected:
    void SetUp() override
    {
        Tmainform::TakeHotKeys = false;
        Application().Reset();
        SetMessageBoxHandler(QuietBox);
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        SetWindowProfileFolder(program + "profile\\");
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(name)).parent_path());
        tmp.Write(name, bytes);
    }
    void Copy(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp.File(to)).parent_path());
        ASSERT_TRUE(CopyFileA(Picture(from).c_str(), tmp.File(to).c_str(), FALSE)) << from;
    }
    // The ghost "one" with the shell "master" (a red and a blue picture, a collision area on the
    // first), its module loaded and both characters shown.
    Tmainform& Start()
    {
        Write("ghost\\one\\ghost\\master\\descript.txt", "name,One\r\nkeroname,Kero\r\n");
        Write("ghost\\one\\shell\\master\\descript.txt", "name,master\r\n");
        Copy("shellpictures/red.png", "ghost\\one\\shell\\master\\surface0.png");
        Copy("shellpictures/blue.png", "ghost\\one\\shell\\master\\surface10.png");
        Write("ghost\\one\\shell\\master\\surface0s.txt", "collision0,2,2,12,12,Head\r\n");
        module.reset(new TestModule("testshiori", tmp.File("ghost\\one\\ghost\\master"), "shiori.dll"));
        tmp.Write("profile\\mainform.txt", "ghostname,ghost\\one\r\n");
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        m.CreateCharacterWindows();
        m.LoadGhost();
        m.LoadShiori();
        m.reloadsurfacebuttonClick();
        m.surfaces().ChangeSurface(0, 0, 4, -1);
        m.surfaces().ChangeSurface(10, 1, 4, -1);
        module->ClearLogs();
        return m;
    }
    int Count(const std::string& text) const
    {
        const std::string log = module->Received();
        int n = 0;
        for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size())
            ++n;
        return n;
    }
    static std::string Items(TListBox& lb)
    {
        std::string all;
        for (int i = 0; i < lb.Count(); ++i)
            all += lb.Item(i) + ";";
        return all;
    }

    TestFolder tmp{"toolwindows"};
    std::string program;
    std::unique_ptr<TestModule> module;
};

// ---- Inspector ----

TEST_F(ToolWindowTest, TheInspectorItemOpensAndClosesAndEscClosesItToo)
{
    Tmainform& m = Start();
    const size_t forms = Application().FormCount();
    m.debugwindowbuttonClick();
    ASSERT_NE(m.toolwindows().inspector, nullptr);
    Tinspectorform& form = *m.toolwindows().inspector;
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ClientWidth(), 257);
    EXPECT_EQ(form.ClientHeight(), 195);
    const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_DLGFRAME);
    EXPECT_EQ(Application().FormCount(), forms + 1);
    m.debugwindowbuttonClick();
    EXPECT_EQ(m.toolwindows().inspector, nullptr);
    EXPECT_EQ(Application().FormCount(), forms);

    // Esc on the window, then Esc in its edit box (the dialog keys' cancel): each closes it.
    m.debugwindowbuttonClick();
    ASSERT_NE(m.toolwindows().inspector, nullptr);
    m.toolwindows().inspector->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();
    EXPECT_EQ(m.toolwindows().inspector, nullptr);
    EXPECT_EQ(Application().FormCount(), forms);
    m.debugwindowbuttonClick();
    ASSERT_NE(m.toolwindows().inspector, nullptr);
    m.toolwindows().inspector->Perform(WM_COMMAND, IDCANCEL, 0);
    Application().ProcessMessages();
    EXPECT_EQ(m.toolwindows().inspector, nullptr);
    // And it opens again.
    m.debugwindowbuttonClick();
    EXPECT_NE(m.toolwindows().inspector, nullptr);
}

TEST_F(ToolWindowTest, TheMouseHandlersFeedTheInspectorOnlyWhileItExists)
{
    Tmainform& m = Start();
    // Closed: the events still go to the module, nothing else happens.
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    m.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    EXPECT_EQ(Count("Event: OnMouseMove\r\n"), 1);
    EXPECT_EQ(Count("Event: OnMouseClick\r\n"), 1);

    m.debugwindowbuttonClick();
    ASSERT_NE(m.toolwindows().inspector, nullptr);
    Tinspectorform& form = *m.toolwindows().inspector;
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    EXPECT_EQ(form.posedit().Text(), "7,8");
    EXPECT_EQ(Items(form.lb()), "OnMouseMove;");
    EXPECT_EQ(form.lb().ItemIndex(), 0);
    m.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    m.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7, 8));
    EXPECT_EQ(Items(form.lb()), "OnMouseMove;OnMouseClick;OnMouseDoubleClick;OnMouseClick;");
    EXPECT_EQ(form.lb().ItemIndex(), 3);
    EXPECT_EQ(Count("Event: OnMouseDoubleClick\r\n"), 1);
    // The same place again is no move.
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    EXPECT_EQ(form.lb().Count(), 4);
    // A move with a key held is listed but not sent.
    m.Perform(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(9, 3));
    EXPECT_EQ(form.posedit().Text(), "9,3");
    EXPECT_EQ(form.lb().Count(), 5);
    EXPECT_EQ(Count("Event: OnMouseMove\r\n"), 2);

    // The second character writes its position (also with a key held) but lists nothing.
    m.keroform->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(11, 12));
    EXPECT_EQ(form.posedit().Text(), "11,12");
    m.keroform->Perform(WM_MOUSEMOVE, MK_CONTROL, MAKELPARAM(13, 14));
    EXPECT_EQ(form.posedit().Text(), "13,14");
    EXPECT_EQ(form.lb().Count(), 5);

    // Busy: ignored, nothing written.
    m.player().modalbusy = true;
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    m.keroform->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(form.posedit().Text(), "13,14");
    EXPECT_EQ(form.lb().Count(), 5);
    m.player().modalbusy = false;

    // Closed again: the handlers go on without it.
    m.debugwindowbuttonClick();
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    m.keroform->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(m.toolwindows().inspector, nullptr);
}

TEST_F(ToolWindowTest, CollisionFramesFollowTheSwitchAcrossAShellReload)
{
    Tmainform& m = Start();
    TBitmap& back = m.surfaces().characters[0].backbuffer;
    m.surfaces().Paint(0);
    // red.png: a red square from 2 to 17; the collision area 2,2-12,12 is framed in black.
    EXPECT_EQ(back.Canvas().Pixel(2, 5), RGB(255, 0, 0));
    m.collisionvisiblebuttonClick();
    EXPECT_TRUE(m.surfaces().collisionvisible);
    EXPECT_EQ(back.Canvas().Pixel(2, 5), RGB(0, 0, 0));
    EXPECT_EQ(back.Canvas().Pixel(6, 6), RGB(255, 0, 0));

    m.reloadsurfacebuttonClick();
    m.surfaces().ChangeSurface(0, 0, 4, -1);
    m.surfaces().Paint(0);
    EXPECT_TRUE(m.surfaces().collisionvisible);
    EXPECT_EQ(m.surfaces().characters[0].backbuffer.Canvas().Pixel(2, 5), RGB(0, 0, 0));

    m.collisionvisiblebuttonClick();
    EXPECT_FALSE(m.surfaces().collisionvisible);
    EXPECT_EQ(m.surfaces().characters[0].backbuffer.Canvas().Pixel(2, 5), RGB(255, 0, 0));
}

// ---- AI state ----

class AiStateTest : public ToolWindowTest {
protected:
    void Status(const std::string& fields)
    {
        module->SetTable("[GET Status SHIORI/2.0]\nSHIORI/2.0 200 OK\nStatus: " + fields + "\n");
    }
    static size_t CountWindows()
    {
        size_t n = 0;
        for (size_t i = 0; i < Application().FormCount(); ++i)
            if (dynamic_cast<Taistateform*>(Application().Form(i)))
                ++n;
        return n;
    }
};

TEST_F(AiStateTest, AStatusIsChartedAfterGrowingAndASecondClickOpensNothing)
{
    Tmainform& m = Start();
    Status("600,600,600,600,600,600,1500,1500,1500,1500,1500,1500");
    m.recentwords.Add("apple");
    m.aigraphbuttonClick();
    ASSERT_TRUE(m.toolwindows().aistateopen);
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    Taistateform& form = *m.toolwindows().aistateform;
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(form.Died());
    EXPECT_TRUE(form.MayClose());
    EXPECT_FLOAT_EQ(form.Zoom(), 1.0f);
    // 1500 div 5 = 300 steps, capped at 100 after the first, each drawn at once.
    EXPECT_GE(form.Draws(), AiGrowthStepLimit + 1);
    EXPECT_EQ(form.Status().total[0], 1500);
    EXPECT_EQ(form.Caption(), "- Unknown -");
    EXPECT_EQ(form.ClientWidth(), 288);
    EXPECT_EQ(form.ClientHeight(), 288);
    EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_DLGFRAME);
    EXPECT_FALSE((GetWindowLongA(form.Handle(), GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
    EXPECT_NE(Count("GET Status SHIORI/2.0\r\n"), 0);

    // The chart: the current polygon in black, the total one in red with its dark red copy.
    form.DrawChart();
    TCanvas& c = form.Chart().Canvas();
    int black = 0, red = 0, darkred = 0;
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 288; ++x) {
            const COLORREF p = c.Pixel(x, y);
            black += p == RGB(0, 0, 0);
            red += p == RGB(255, 0, 0);
            darkred += p == RGB(128, 0, 0);
        }
    EXPECT_GT(black, 50);
    EXPECT_GT(red, 20);
    EXPECT_GT(darkred, 20);
    // The axes of draw method 1.
    EXPECT_EQ(c.Pixel(20, 144), RGB(192, 192, 192));

    const size_t forms = Application().FormCount();
    m.aigraphbuttonClick();
    EXPECT_EQ(Application().FormCount(), forms);
    EXPECT_EQ(m.toolwindows().aistateform, &form);

    // Grown: Esc closes it and the item opens a new one.
    form.Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();
    EXPECT_FALSE(m.toolwindows().aistateopen);
    EXPECT_EQ(m.toolwindows().aistateform, nullptr);
    EXPECT_EQ(CountWindows(), 0u);
    m.aigraphbuttonClick();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    m.toolwindows().aistateform->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    Application().ProcessMessages();
    EXPECT_FALSE(m.toolwindows().aistateopen);
}

TEST_F(AiStateTest, NoAnswerIsDiedAndNeedsNoGrowth)
{
    Tmainform& m = Start();
    m.aigraphbuttonClick();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    Taistateform& form = *m.toolwindows().aistateform;
    EXPECT_TRUE(form.Died());
    EXPECT_TRUE(form.MayClose());
    EXPECT_EQ(form.Draws() <= 2, true);
    // "Died" in black near the bottom-left; no chart.
    form.DrawChart();
    TCanvas& c = form.Chart().Canvas();
    int black = 0, other = 0;
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 288; ++x) {
            const COLORREF p = c.Pixel(x, y);
            if (p == RGB(0, 0, 0))
                (y > 250 && x < 60 ? black : other) += 1;
        }
    EXPECT_GT(black, 0);
    EXPECT_EQ(other, 0);
    EXPECT_NE(c.Pixel(144, 144), RGB(192, 192, 192));
}

// What a thread timer saw and did while the AI state window was growing.
struct Growth {
    Tmainform* main = nullptr;
    int seen = 0;
    bool refused = false, second = false;
} growth;

void CALLBACK DuringGrowth(HWND, UINT, UINT_PTR, DWORD)
{
    Taistateform* form = nullptr;
    for (size_t i = 0; i < Application().FormCount(); ++i)
        if (auto* f = dynamic_cast<Taistateform*>(Application().Form(i)))
            form = f;
    if (!form || form->MayClose() || growth.seen > 0)
        return;
    ++growth.seen;
    form->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    form->Perform(WM_CLOSE, 0, 0);
    growth.refused = form->Visible() && !form->Destroying();
    const size_t before = Application().FormCount();
    growth.main->aigraphbuttonClick();
    growth.second = Application().FormCount() != before;
}

TEST_F(AiStateTest, HugeValuesGrowInAtMostAHundredStepsAndClosingWaitsForTheGrowth)
{
    Tmainform& m = Start();
    Status("2147483647,5,5,5,5,5");
    // During the growth: Esc and the system close are refused, and the item opens no second
    // window. A thread timer runs while the growth handles messages.
    growth = Growth();
    growth.main = &m;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, DuringGrowth);
    m.aigraphbuttonClick();
    KillTimer(nullptr, timer);
    Application().ProcessMessages();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    EXPECT_EQ(growth.seen, 1);
    EXPECT_TRUE(growth.refused);
    EXPECT_FALSE(growth.second);
    EXPECT_EQ(CountWindows(), 1u);
    EXPECT_GE(m.toolwindows().aistateform->Draws(), AiGrowthStepLimit + 1);
    EXPECT_LE(m.toolwindows().aistateform->Draws(), AiGrowthStepLimit + 20);
    // Grown: the system close now closes it.
    m.toolwindows().aistateform->Perform(WM_CLOSE, 0, 0);
    Application().ProcessMessages();
    EXPECT_FALSE(m.toolwindows().aistateopen);
}

TEST_F(AiStateTest, LogosComeFromInsideTheGhostAndTheShellWins)
{
    Tmainform& m = Start();
    Status("1,0,0,0,0,0");
    Copy("windows/bannerpictures/plain.png", "ghost\\one\\ghost\\master\\logo.png");
    Copy("windows/bannerpictures/site0.png", "ghost\\one\\shell\\master\\shelllogo.png");
    Copy("windows/bannerpictures/plain.png", "outside.png");
    const std::string master = "ghost\\one\\ghost\\master\\descript.txt";
    const std::string shell = "ghost\\one\\shell\\master\\descript.txt";

    Write(master, "shiori.name,Brain\r\nshiori.logo.filename,logo.png\r\nshiori.logo.x,30\r\nshiori.logo.y,40\r\n");
    m.aigraphbuttonClick();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    EXPECT_EQ(m.toolwindows().aistateform->Caption(), "Brain");
    EXPECT_EQ(m.toolwindows().aistateform->Logo().GetWidth(), 50);
    EXPECT_EQ(m.toolwindows().aistateform->LogoX(), 30);
    EXPECT_EQ(m.toolwindows().aistateform->LogoY(), 40);
    m.toolwindows().aistateform->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();

    // Bottom-left: the logo stands on a 288 square of its corner's colour.
    Write(master, "shiori.logo.filename,logo.png\r\nshiori.logo.alignment,leftbottom\r\nshiori.logo.drawmethod,0\r\n");
    m.aigraphbuttonClick();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    EXPECT_EQ(m.toolwindows().aistateform->LogoCorner(), 2);
    EXPECT_EQ(m.toolwindows().aistateform->DrawMethod(), 0);
    EXPECT_EQ(m.toolwindows().aistateform->Logo().GetWidth(), 288);
    EXPECT_EQ(m.toolwindows().aistateform->Logo().Canvas().Pixel(200, 10), RGB(0xF0, 0xC0, 0x20));
    m.toolwindows().aistateform->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();

    // A name leading out of the ghost gives no logo.
    for (const char* name : {"..\\..\\..\\..\\outside.png", "c:\\outside.png", "\\outside.png"}) {
        Write(master, std::string("shiori.logo.filename,") + name + "\r\n");
        m.aigraphbuttonClick();
        ASSERT_NE(m.toolwindows().aistateform, nullptr);
        EXPECT_TRUE(m.toolwindows().aistateform->Logo().GetEmpty()) << name;
        m.toolwindows().aistateform->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
        Application().ProcessMessages();
    }

    // The shell's logo and position win.
    Write(master, "shiori.logo.filename,logo.png\r\nshiori.logo.x,30\r\n");
    Write(shell, "name,master\r\nshiori.logo.filename,shelllogo.png\r\nshiori.logo.x,5\r\n");
    m.aigraphbuttonClick();
    ASSERT_NE(m.toolwindows().aistateform, nullptr);
    EXPECT_EQ(m.toolwindows().aistateform->Logo().GetWidth(), 40);
    EXPECT_EQ(m.toolwindows().aistateform->LogoX(), 5);
    EXPECT_EQ(m.toolwindows().aistateform->LogoY(), 0);
}

// ---- Banner and load overlay on the main window ----

TEST_F(ToolWindowTest, TheMenuHintShowsItsPictureUntilItGoesEmpty)
{
    Tmainform& m = Start();
    Copy("windows/bannerpictures/plain.png", "thumb.png");
    Application().SetHint(tmp.File("thumb.png"));
    ASSERT_NE(m.toolwindows().bannerform, nullptr);
    EXPECT_TRUE(m.toolwindows().bannerform->Visible());
    EXPECT_EQ(m.toolwindows().bannerform->Width(), 50);
    Application().SetHint("");
    EXPECT_EQ(m.toolwindows().bannerform, nullptr);
    // A hint naming no picture: the window is there but hidden.
    Application().SetHint(tmp.File("none.png"));
    ASSERT_NE(m.toolwindows().bannerform, nullptr);
    EXPECT_FALSE(m.toolwindows().bannerform->Visible());
}

TEST_F(ToolWindowTest, TheLoadOverlayRepaintsWithTheStatusOverlay)
{
    Tmainform& m = Start();
    Tstateform& state = Application().CreateForm<Tstateform>();
    m.AttachStateForm(&state);
    tloadsources sources = m.toolwindows().LoadSources();
    m.toolwindows().pdhavailable = true;
    sources.own = [] { return 3.2; };
    sources.idle = [] { return 90.0; };
    sources.workingset = [] { return 12345678.0; };
    sources.randombelow = [](int) { return 50; };
    Tcpuloadform& load = Application().CreateForm<Tcpuloadform>(sources);
    m.toolwindows().AttachLoadForm(&load);
    EXPECT_EQ(m.toolwindows().cpuloadform, &load);
    EXPECT_TRUE(load.Visible());
    state.AddLine("Materialize.");
    state.Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(load.Lines()[0], "3.2%");
    EXPECT_EQ(load.Lines()[1], "10.0%");
    EXPECT_EQ(load.Lines()[2], "12,056KB");
    Application().FreeForm(&load);
    EXPECT_EQ(m.toolwindows().cpuloadform, nullptr);
    state.AddLine("again.");
    state.Perform(WM_PAINT, 0, 0);
}

// ---- Keys as the user gives them ----

// The thread's Ctrl key, held or let go, as the keyboard leaves it for the key messages.
void HoldCtrl(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// A key pressed and let go: to the window with the keyboard focus, through the message loop.
void PressKey(WORD key, bool ctrl)
{
    const HWND focus = GetFocus();
    HoldCtrl(ctrl);
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    Application().ProcessMessages();
    PostMessageA(focus, WM_KEYUP, key, LPARAM(0xC0000001));
    Application().ProcessMessages();
    HoldCtrl(false);
}

bool HasFocus(HWND window)
{
    const HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

trealizeform* OpenRealizeForm()
{
    for (size_t i = 0; i < Application().FormCount(); ++i)
        if (auto* form = dynamic_cast<trealizeform*>(Application().Form(i)))
            if (!form->Destroying())
                return form;
    return nullptr;
}

// Ctrl+Q and Ctrl+I, shown in the menus, act on the keys of the character windows: Ctrl+Q on
// either character starts the quit (the goodbye asked of the module), Ctrl+I on the first
// character opens the inspector.
TEST_F(ToolWindowTest, TheMenuShortcutsActOnTheCharactersKeys)
{
    Tmainform& m = Start();
    m.Show();
    m.keroform->Show();
    struct {
        const char* what;
        HWND window;
        WORD key;
        std::function<bool()> acted;
    } cases[] = {
        {"Ctrl+Q on the first character", m.Handle(), 'Q', [&] { return Count("Event: OnClose\r\n") == 1; }},
        {"Ctrl+Q on the second character", m.keroform->Handle(), 'Q', [&] { return Count("Event: OnClose\r\n") == 2; }},
        {"Ctrl+I on the first character", m.Handle(), 'I', [&] { return m.toolwindows().inspector && m.toolwindows().inspector->Visible(); }},
    };
    for (const auto& c : cases) {
        SetForegroundWindow(c.window);
        ASSERT_TRUE(HasFocus(c.window)) << c.what;
        ASSERT_FALSE(c.acted()) << c.what;
        PressKey(c.key, true);
        EXPECT_TRUE(c.acted()) << c.what;
    }
    // Without Ctrl the letter is no command.
    m.ClickMenuItem("debugwindowbutton");
    ASSERT_EQ(m.toolwindows().inspector, nullptr);
    SetForegroundWindow(m.Handle());
    ASSERT_TRUE(HasFocus(m.Handle()));
    PressKey('I', false);
    EXPECT_EQ(m.toolwindows().inspector, nullptr);
}

// The inspector, the AI state window and the usage-rate window take the keys when they open:
// Esc pressed right after closes them (and no menu of the main window opens). The inspector's
// item is checked while it is open.
TEST_F(AiStateTest, WindowsTheUserOpensTakeTheKeysAndEscClosesThem)
{
    Tmainform& m = Start();
    Status("10,10,10,10,10,10,20,20,20,20,20,20");
    m.Show();
    struct {
        const char* item;
        std::function<HWND()> opened;
        std::function<bool()> gone;
    } cases[] = {
        {"debugwindowbutton", [&] { return m.toolwindows().inspector ? m.toolwindows().inspector->Handle() : HWND(nullptr); },
         [&] { return m.toolwindows().inspector == nullptr; }},
        {"aigraphbutton", [&] { return m.toolwindows().aistateform ? m.toolwindows().aistateform->Handle() : HWND(nullptr); },
         [&] { return m.toolwindows().aistateform == nullptr && !m.toolwindows().aistateopen; }},
        {"realizeratesinglebutton", [] { return OpenRealizeForm() ? OpenRealizeForm()->Handle() : HWND(nullptr); },
         [&] { return OpenRealizeForm() == nullptr && !m.toolwindows().realizeformopen; }},
    };
    for (const auto& c : cases) {
        SetForegroundWindow(m.Handle());
        ASSERT_TRUE(HasFocus(m.Handle())) << c.item;
        ASSERT_TRUE(m.ClickMenuItem(c.item));
        const HWND window = c.opened();
        ASSERT_NE(window, nullptr) << c.item;
        EXPECT_TRUE(IsWindowVisible(window)) << c.item;
        // Had the keys stayed with the main window, its Esc would open the menu.
        ASSERT_EQ(GetForegroundWindow(), window) << c.item << " did not become the active window";
        ASSERT_TRUE(HasFocus(window)) << c.item << " does not have the keys";
        if (std::string(c.item) == "debugwindowbutton") {
            m.popupmenu0Popup();
            EXPECT_TRUE(m.MenuItem("debugwindowbutton")->Checked);
        }
        PressKey(VK_ESCAPE, false);
        Application().ProcessMessages();
        EXPECT_TRUE(c.gone()) << c.item << " stayed open after Esc";
        EXPECT_FALSE(IsWindow(window) && IsWindowVisible(window)) << c.item;
    }
    m.popupmenu0Popup();
    EXPECT_FALSE(m.MenuItem("debugwindowbutton")->Checked);
}

// The settings dialog's switch of the status window shows and hides the load overlay with it.
Tmainform* configuring = nullptr;
std::vector<bool> loadshown;

void CALLBACK SwitchStatusWindowTwiceAndPressOk(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    for (size_t i = 0; i < Application().FormCount(); ++i) {
        auto* d = dynamic_cast<Tconfigform*>(Application().Form(i));
        if (!d)
            continue;
        d->pagecontrol->SetActivePage(d->developtab);
        for (int k = 0; k < 3; ++k) {
            SendMessageA(d->statevisiblecbox->Handle(), BM_CLICK, 0, 0);
            loadshown.push_back(configuring->toolwindows().cpuloadform && configuring->toolwindows().cpuloadform->Visible());
        }
        PostMessageA(d->okbutton->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

TEST_F(ToolWindowTest, TheStatusWindowSwitchShowsAndHidesTheLoadOverlay)
{
    Tmainform& m = Start();
    Tstateform& state = Application().CreateForm<Tstateform>();
    m.AttachStateForm(&state);
    state.Show();
    Tcpuloadform& load = Application().CreateForm<Tcpuloadform>(m.toolwindows().LoadSources());
    m.toolwindows().AttachLoadForm(&load);
    ASSERT_TRUE(m.statevisible);
    ASSERT_TRUE(load.Visible());
    configuring = &m;
    loadshown.clear();
    SetTimer(nullptr, 0, 20, SwitchStatusWindowTwiceAndPressOk);
    m.ClickMenuItem("configurationinternalbutton");
    configuring = nullptr;
    EXPECT_EQ(loadshown, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(m.statevisible);
    EXPECT_FALSE(load.Visible());
    EXPECT_FALSE(state.Visible());
}

}  // namespace
