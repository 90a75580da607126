#include "host/windows/primaryform.h"

#include "classlib/application.h"
#include "tests/common/testfolder.h"
#include "core/messagebox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class tversion : public tversionsource {
public:
    std::string ApplicationTitle() const override { return "Oruvan"; }
    std::string VersionValue() const override { return "1.5"; }
    HICON SmallIcon() const override { return LoadIcon(nullptr, IDI_APPLICATION); }
};

tversion versioninfo;

class tmain : public tprimaryform {
public:
    explicit tmain(std::string name) : tprimaryform(std::move(name)) {}
    int firstboots = 0, doubleclicks = 0;
    std::function<void()> onmousedown;
    void FirstBoot() override { ++firstboots; }
    void TrayDoubleClick() override { ++doubleclicks; }
    void SetDefaultPosition() override
    {
        tprimaryform::SetDefaultPosition();
        versiondialogalias = &versioninfo;
    }

protected:
    void Layout() override
    {
        layout.style = WS_POPUP;
        layout.left = 10;
        layout.top = 10;
        layout.clientwidth = 100;
        layout.clientheight = 100;
    }
    void FormMouseDown(TMouseButton, TShiftState, int, int) override
    {
        if (onmousedown)
            onmousedown();
    }
};

class tother : public tadvancedform {
public:
    explicit tother(std::string name) : tadvancedform(std::move(name)) {}

protected:
    void Layout() override { layout.style = WS_POPUP; }
};

int boxesshown = 0;

int CountBox(const std::string&, const std::string&, unsigned)
{
    ++boxesshown;
    return IDOK;
}

class PrimaryFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        folder = tmp.Path() + "\\";
        SetWindowProfileFolder(folder);
        boxesshown = 0;
        SetMessageBoxHandler(CountBox);
    }
    void TearDown() override
    {
        Application().Reset();
        Application().OnException = nullptr;
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void WriteProfile(const std::string& name, const std::string& text) { tmp.Write(name + ".txt", text); }
    std::string ReadProfile(const std::string& name) { return tmp.Read(name + ".txt"); }
    testing_support::TestFolder tmp{"windows"};
    std::string folder;
};

bool Topmost(HWND h)
{
    return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

}  // namespace

TEST_F(PrimaryFormTest, LoadedTakesTitleAndSettingsFromTheProfile)
{
    WriteProfile("mainform", "stayontop,1\r\nalwaystrayiconinvisible,1\r\n");
    tmain& m = Application().CreateForm<tmain>("mainform");
    EXPECT_EQ(m.Caption(), "Oruvan");
    EXPECT_EQ(m.Tooltip(), "Oruvan 1.5");
    EXPECT_TRUE(m.stayontop());
    EXPECT_TRUE(m.alwaystrayiconinvisible);
    EXPECT_FALSE(m.taskbarvisible());
    EXPECT_FALSE(Application().ShowMainForm);
    EXPECT_TRUE(Topmost(m.Handle()));
    EXPECT_TRUE(GetWindowLongA(Application().Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST_F(PrimaryFormTest, FirstBootRunsOnceAndIsRemembered)
{
    {
        tmain& m = Application().CreateForm<tmain>("mainform");
        m.ProfileLoaded();
        EXPECT_EQ(m.firstboots, 1);
        Application().DestroyForms();
    }
    EXPECT_NE(ReadProfile("mainform").find("firstboot,0\r\n"), std::string::npos);
    tmain& again = Application().CreateForm<tmain>("mainform");
    again.ProfileLoaded();
    EXPECT_EQ(again.firstboots, 0);
}

TEST_F(PrimaryFormTest, SaveProfileWritesTheBaseKeysAndItsOwn)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.SetStayOnTop(true);
    m.SetTaskbarVisible(true);
    m.SetAlwaysTrayIconVisible(true);
    Application().DestroyForms();
    const std::string saved = ReadProfile("mainform");
    for (const char* line : {"left,10\r\n", "alpha,255\r\n", "stayontop,1\r\n", "taskbarvisible,1\r\n",
                             "alwaystrayiconvisible,1\r\n", "alwaystrayiconinvisible,0\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
}

TEST_F(PrimaryFormTest, StayOnTopPutsTheHostsWindowsIntoTheTopmostBand)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    tother& other = Application().CreateForm<tother>("other");
    m.Show();
    other.Show();
    EXPECT_FALSE(Topmost(other.Handle()));
    m.BringToFrontQuietly();  // lifts the windows without keeping them on top
    // wine's X11 driver may keep a window topmost once it was lifted through the topmost band,
    // so the lift is checked with the null graphics driver only (no DISPLAY).
    if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) {
        EXPECT_FALSE(Topmost(m.Handle()));
        EXPECT_FALSE(Topmost(other.Handle()));
    }
    m.SetStayOnTop(true);
    EXPECT_TRUE(Topmost(m.Handle()));
    EXPECT_TRUE(Topmost(other.Handle()));
    m.BringToFrontQuietly();
    EXPECT_TRUE(Topmost(m.Handle()));
    // Leaving the band is not checked here: wine 8 keeps an owned window topmost once it was,
    // whatever SetWindowPos is asked afterwards.
    m.SetStayOnTop(false);
    EXPECT_FALSE(m.stayontop());
}

TEST_F(PrimaryFormTest, WindowsMadeWhileStayOnTopIsOnEnterTheBandWhenShown)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.Show();
    m.SetStayOnTop(true);
    ASSERT_TRUE(Topmost(m.Handle()));  // the band as this window system shows it
    // Made after the setting, as the balloons and the second character are: shown normally, and
    // shown the way the status overlay shows itself (a position change that shows the window).
    tother& balloon = Application().CreateForm<tother>("balloon");
    tother& overlay = Application().CreateForm<tother>("overlay");
    balloon.Show();
    SetWindowPos(overlay.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(Topmost(balloon.Handle()));
    EXPECT_TRUE(Topmost(overlay.Handle()));

    // Made while the setting is off, a window stays out of the band.
    m.SetStayOnTop(false);
    tother& later = Application().CreateForm<tother>("later");
    later.Show();
    EXPECT_FALSE(Topmost(later.Handle()));
}

TEST_F(PrimaryFormTest, ALeftClickOnTheIconHandlesWaitingMessagesWhileTheHostIsEnabled)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.Show();
    m.Hide();
    ASSERT_TRUE(m.TrayIconShown());
    int clicks = 0;
    m.onmousedown = [&] { ++clicks; };
    PostMessageA(m.Handle(), WM_LBUTTONDOWN, 0, 0);
    SendMessageA(m.TrayIconWindow(), WM_USER, 0, WM_LBUTTONDOWN);
    EXPECT_EQ(clicks, 1);  // the waiting message was handled inside the click
    EXPECT_FALSE(Application().Terminated());

    // A disabled main window (a modal dialog is open) leaves everything as it is.
    m.SetEnabled(false);
    PostMessageA(m.Handle(), WM_LBUTTONDOWN, 0, 0);
    SendMessageA(m.TrayIconWindow(), WM_USER, 0, WM_LBUTTONDOWN);
    EXPECT_EQ(clicks, 1);
    m.SetEnabled(true);
    Application().ProcessMessages();
    EXPECT_EQ(clicks, 2);
}

TEST_F(PrimaryFormTest, TaskbarButtonFollowsTheSetting)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    HWND app = Application().Handle();
    m.SetTaskbarVisible(true);
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_FALSE(GetWindowLongA(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    m.SetTaskbarVisible(false);
    EXPECT_FALSE(IsWindowVisible(app));
    EXPECT_TRUE(GetWindowLongA(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST_F(PrimaryFormTest, NotificationIconWhileHidden)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.Show();
    EXPECT_FALSE(m.TrayIconShown());
    m.Hide();
    ASSERT_TRUE(m.TrayIconShown());
    const NOTIFYICONDATAA* record = m.TrayIconRecord();
    // The platform's size of the first record version for this build (88 bytes only on 32 bits).
    EXPECT_EQ(record->cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
    EXPECT_EQ(record->cbSize, static_cast<DWORD>(offsetof(NOTIFYICONDATAA, szTip) + 64));
    EXPECT_EQ(record->uCallbackMessage, static_cast<UINT>(WM_USER));
    EXPECT_EQ(record->uID, 0u);
    EXPECT_STREQ(record->szTip, "Oruvan");
    EXPECT_TRUE(Application().IsMinimized());
    m.Show();
    EXPECT_FALSE(m.TrayIconShown());
    EXPECT_FALSE(Application().IsMinimized());

    m.SetAlwaysTrayIconVisible(true);
    EXPECT_TRUE(m.TrayIconShown());
    m.SetAlwaysTrayIconVisible(false);  // removed while the window is visible
    EXPECT_FALSE(m.TrayIconShown());

    m.SetMinimized(true);
    EXPECT_TRUE(m.TrayIconShown());
    m.SetMinimized(false);
    EXPECT_FALSE(m.TrayIconShown());
}

TEST_F(PrimaryFormTest, AlwaysInvisibleIconNeverShows)
{
    WriteProfile("mainform", "alwaystrayiconinvisible,1\r\n");
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.Show();
    m.Hide();
    EXPECT_FALSE(m.TrayIconShown());
    m.SetMinimized(true);
    EXPECT_FALSE(m.TrayIconShown());
}

TEST_F(PrimaryFormTest, IconMessages)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    m.Hide();
    m.Show();
    m.Hide();
    ASSERT_TRUE(m.TrayIconShown());
    SendMessageA(m.TrayIconWindow(), WM_USER, 0, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m.doubleclicks, 1);
    SendMessageA(m.TrayIconWindow(), WM_USER, 0, WM_MOUSEMOVE);
    EXPECT_STREQ(m.TrayIconRecord()->szTip, "Oruvan 1.5");

    // A right click while a pop-up menu is open does nothing.
    TPopupMenu& menu = m.Own<TPopupMenu>("popupmenu0");
    m.SetPopupMenu(&menu);
    int popups = 0;
    menu.OnPopup = [&](TPopupMenu&) { ++popups; };
    HWND open = CreateWindowExA(WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(open, nullptr);
    SendMessageA(m.TrayIconWindow(), WM_USER, 0, WM_RBUTTONDOWN);
    DestroyWindow(open);
    EXPECT_EQ(popups, 0);
}

TEST_F(PrimaryFormTest, AnyErrorInAHandlerEndsTheProgramSilentlyAndSavesTheProfiles)
{
    tmain& m = Application().CreateForm<tmain>("mainform");
    tother& other = Application().CreateForm<tother>("other");
    other.SetMasterAlpha(77);
    m.onmousedown = [] { throw std::runtime_error("fault in a handler"); };
    PostMessageA(m.Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Application().RunProtected([] { Application().Run(); }), 0);
    EXPECT_EQ(boxesshown, 0);
    EXPECT_EQ(Application().FormCount(), 0u);
    EXPECT_NE(ReadProfile("other").find("alpha,77\r\n"), std::string::npos);
    EXPECT_NE(ReadProfile("mainform").find("stayontop,0\r\n"), std::string::npos);
}

TEST(TrayTip, CutAtSixtyThreeBytesWithoutSplittingACharacter)
{
    const std::string ascii(70, 'a');
    EXPECT_EQ(TrayTip(ascii), std::string(63, 'a'));
    EXPECT_EQ(TrayTip("short"), "short");
    // 62 single bytes then a double-byte character: it does not fit whole, so it is left out.
    const std::string mixed = std::string(62, 'a') + "\x82\xa0" + "b";
    if (IsDBCSLeadByte(0x82))
        EXPECT_EQ(TrayTip(mixed), std::string(62, 'a'));
    else
        EXPECT_EQ(TrayTip(mixed), std::string(62, 'a') + "\x82");
    // The cut follows the code page of the host's texts, not the system's: 0xB0 leads a character
    // in Korean (949), is a character of its own in Japanese (932) and in the US table (437).
    const std::string korean = std::string(62, 'a') + "\xb0\xa1";
    const struct {
        unsigned codepage;
        std::string tip;
    } cases[] = {
        {949, std::string(62, 'a')},
        {932, std::string(62, 'a') + "\xb0"},
        {437, std::string(62, 'a') + "\xb0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayTip(korean, c.codepage), c.tip) << c.codepage;
}
