// The script tags that reach outside the host, played by the main window: links and files through
// the program-runner and shell-open seams (nothing is ever started), the talk to another ghost by
// WM_COPYDATA, the walks of two character windows and the clipboard.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "core/messagebox.h"
#include "foundation/systemhelpers.h"
#include "host/characters/characterwindows.h"
#include "host/mainform/mainformpeers.h"
#include "host/modules/shiorirequest.h"
#include "host/modules/tai.h"
#include "host/characters/surfacehost.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every call the two fakes receive, in order; both use this one list because the seams take plain
// function pointers with no context. It is cleared in SetUp and before each case, so a comparison
// sees only what one script caused.
std::vector<std::string> opened;

// Records "run " and the whole command line, then reports success so the host goes on as if a
// program had started, while nothing is started.
bool FakeRunner(const std::string& command_line)
{
    opened.push_back("run " + command_line);
    return true;
}

// Records "open " with the file and the parameters joined by a bar, so a case can tell which part
// of a link became the file and which the parameters; the window handle is ignored.
bool FakeOpener(HWND, const std::string& file, const std::string& parameters)
{
    opened.push_back("open " + file + "|" + parameters);
    return true;
}

// Answers every message box with IDOK at once, so no modal box stops a test.
int NoBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

// Each test gets a freshly reset application and a program folder of its own, whose ghost "tovani"
// has the master folder "my master" with a blank in its name.
class MainformTagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        program = tmp.Path() + "\\";
        std::filesystem::create_directories(tmp.File("profile"));
        std::filesystem::create_directories(tmp.File("ghost\\tovani\\ghost\\my master"));
        SetWindowProfileFolder(program + "profile\\");
        SetMessageBoxHandler(NoBox);
        // SetProgramRunner and SetShellOpener hand back the seams that were in place before. They
        // are kept so TearDown can put them back; otherwise later tests in the process would still
        // record into opened.
        previous_runner = SetProgramRunner(FakeRunner);
        previous_opener = SetShellOpener(FakeOpener);
        opened.clear();
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
        // The saved seams are restored rather than nullptr, so whatever was installed before this
        // fixture is in force again.
        SetProgramRunner(previous_runner);
        SetShellOpener(previous_opener);
    }
    Tmainform& Make()
    {
        // The form is created over the fixture's folder. Its ghost record is then copied, given
        // the master name and handed back through SetGhost, so the other fields keep what the form
        // chose.
        Tmainform& m = Application().CreateForm<Tmainform>(program);
        tcurrentghost inuse = m.ghost();
        inuse.mastername = "my master";
        m.SetGhost(inuse);
        return m;
    }
    // Plays the script and pumps until the player is idle again.
    static void Play(Tmainform& m, const std::string& script, tscriptorigin origin = tscriptorigin::ghost)
    {
        m.PlayScript(script, origin, true);
        // DWORD subtraction wraps, so the elapsed time stays right even if the tick count rolls
        // over during the wait.
        const DWORD start = GetTickCount();
        // Messages are pumped once a millisecond so whatever the player waits for gets dispatched;
        // after 10000 ms the loop gives up and the assertion below reports the script.
        while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000) {
            Sleep(1);
            Application().ProcessMessages();
        }
        // An ASSERT in a helper returns only from the helper, so the calling test goes on to its
        // next expectation after a stuck script.
        ASSERT_EQ(m.player().playerstate, tscriptplayer::idle) << script;
    }

    testing_support::TestFolder tmp{"mainformtags"};
    std::string program;
    ProgramRunner previous_runner = nullptr;
    ShellOpener previous_opener = nullptr;
};

TEST_F(MainformTagsTest, LinksAndFilesOpenThroughTheSeams)
{
    Tmainform& m = Make();
    // The master folder has a blank in its name: the file is never split there.
    const std::string master = m.MasterDir();
    ASSERT_NE(master.find(' '), std::string::npos);
    struct Case { std::string script; std::string browser; tscriptorigin origin; std::vector<std::string> opened; };
    // From the top: a relative file opens below the master folder with no parameters, and text
    // after a blank becomes the parameters. An absolute path from local SSTP keeps only its file
    // name, and "../../" climbs no higher than the master folder. ".." and an empty file open
    // nothing. A link opens through the shell when no browser is set, and runs the quoted browser
    // with the quoted link when one is. A link with a blank or a quote runs nothing, and from
    // remote SSTP neither links nor files open.
    const std::vector<Case> cases = {
        {"\\j[file://readme.txt]", "", tscriptorigin::ghost, {"open " + master + "readme.txt|"}},
        {"\\j[file://tool.exe -x]", "", tscriptorigin::ghost, {"open " + master + "tool.exe|-x"}},
        {"\\j[file://C:\\other\\tool.exe]", "", tscriptorigin::localsstp, {"open " + master + "tool.exe|"}},
        {"\\j[file://../../x.exe]", "", tscriptorigin::ghost, {"open " + master + "x.exe|"}},
        {"\\j[file://..]\\j[file://]", "", tscriptorigin::ghost, {}},
        {"\\j[http://example.org/]", "", tscriptorigin::ghost, {"open http://example.org/|"}},
        {"\\j[http://example.org/]", "C:\\Program Files\\b\\b.exe", tscriptorigin::ghost,
         {"run \"C:\\Program Files\\b\\b.exe\" \"http://example.org/\""}},
        {"\\j[http://example.org/ --evil]\\j[http://x/\"y]", "b.exe", tscriptorigin::ghost, {}},
        {"\\j[http://example.org/]\\j[file://tool.exe]", "", tscriptorigin::remotesstp, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        // The form is reused across cases, so the browser is set every time; a browser left from
        // the previous case would turn a shell open into a run.
        m.browserfilename = c.browser;
        Play(m, c.script, c.origin);
        // Whole vectors are compared, so the order shows, as does any extra or missing call.
        EXPECT_EQ(opened, c.opened) << c.script;
    }
}

// A window that records the texts WM_COPYDATA 9801 brings.
struct tpeerwindow {
    // A function-local static that the static window procedure can reach, since it has no pointer
    // to its object; every peer window shares it.
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            // Only tag 9801 is recorded, as exactly cbData bytes, so a terminating NUL that the
            // sender counts stays in the string.
            if (data->dwData == 9801)
                Texts().emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            // Every WM_COPYDATA, recorded or not, is answered 1.
            return 1;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    tpeerwindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "velmortagspeer";
        // On a second construction RegisterClassA fails, since the class stays registered for the
        // process; CreateWindowExA then uses the existing class.
        RegisterClassA(&wc);
        // A hidden popup with no parent: it only needs a handle that can receive messages.
        window = CreateWindowExA(0, "velmortagspeer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        // Emptied on construction, so each test's peer starts with no texts.
        Texts().clear();
    }
    ~tpeerwindow() { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(MainformTagsTest, AnAnswerToAnotherGhostIsToldWithItsOwnScript)
{
    const std::string masterfolder = tmp.File("ghost\\tovani\\ghost\\my master");
    testing_support::TestModule shiori("testshiori", masterfolder, "shiori.dll");
    // The OnTalk answer carries a "To" naming "other", an age of 3 and references 0 and 3 with
    // none between. All of them reappear in the message the peer receives.
    shiori.SetTable("[OnTalk]\nSHIORI/2.2 200 OK\nSentence: \\0hello\\e\nTo: other\nAge: 3\nReference0: r0\nReference3: r3\n");
    Tmainform& m = Make();
    tcurrentghost inuse = m.ghost();
    // The sakura name is set before the module loads; it becomes the Sender and the second field
    // of the Sentence below.
    inuse.sakuraname = "Sakura";
    m.SetGhost(inuse);
    // Loaded after SetGhost, so the module is looked for in the master folder where the test
    // module was placed.
    m.LoadShiori();
    tpeerwindow peer;

    // Raised directly, not through a script, so the host holds the answer's fields (checked next)
    // without anything having been played.
    const std::string answer = m.player().Stage().modules.RaiseEvent("OnTalk", {});
    ASSERT_EQ(answer, "\\0hello\\e");
    ASSERT_EQ(m.shiorihost()->Fields().to, "other");
    // The other ghost does not run yet: nothing is sent, and the talk waits with its script.
    Play(m, answer);
    EXPECT_TRUE(tpeerwindow::Texts().empty());
    EXPECT_TRUE(m.shiorihost()->Fields().to.empty());

    // A later script's end finds it running and tells it the script that had the "To".
    m.peers().peerlist.Add("other," + std::to_string(reinterpret_cast<intptr_t>(peer.window)));
    Play(m, "\\0later\\e");
    // Read after the play, because the Surface line carries the surfaces of characters 0 and 1 at
    // the time of sending.
    const std::string surface0 = std::to_string(m.surfaces().characters[0].currentsurface);
    const std::string surface1 = std::to_string(m.surfaces().characters[1].currentsurface);
    ASSERT_EQ(tpeerwindow::Texts().size(), 1u);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // "\x013" would be one character. The final NUL is part of what the peer recorded.
    EXPECT_EQ(tpeerwindow::Texts()[0], std::string("COMMUNICATE SSTP/1.2\r\n"
                                                   "Sender: Sakura\r\n"
                                                   "Sentence: \\0hello\\e\x01Sakura\x01" "3\r\n"
                                                   "Surface: ") + surface0 + "\x01" + surface1 + "\r\n"
                                           "Reference0: r0\r\nReference3: r3\r\n"
                                           "HWnd: " + std::to_string(reinterpret_cast<intptr_t>(m.Handle())) +
                                           "\r\n\r\n" + std::string(1, '\0'));
    // Sending clears the held age and sender, and the held talk goes with them, so the next
    // script's end has nothing to send.
    EXPECT_EQ(m.shiorihost()->Fields().age, 0);
    EXPECT_EQ(m.shiorihost()->Fields().sender, "");
    // Told once: the next script's end sends nothing.
    Play(m, "\\0again\\e");
    EXPECT_EQ(tpeerwindow::Texts().size(), 1u);
}

// A plain window of a given client size that counts its paints.
struct tcharacterwindow {
    // Each WM_PAINT validates the region with BeginPaint and EndPaint, so it is not sent again at
    // once. It also adds one to the int whose address the window keeps in GWLP_USERDATA.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    tcharacterwindow(int left, int top, int width, int height)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "velmortagscharacter";
        RegisterClassA(&wc);
        // A borderless popup has a client area the size of the window, so width and height are
        // also its client size.
        window = CreateWindowExA(WS_EX_TOOLWINDOW, "velmortagscharacter", "", WS_POPUP, left, top, width, height, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        // Set before the window is shown and updated, because UpdateWindow sends WM_PAINT straight
        // to Proc, which follows this pointer. The pointer ties the window to this object, so the
        // object must not be copied.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&paints));
        // SW_SHOWNA shows the window without activating it.
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
    }
    ~tcharacterwindow() { DestroyWindow(window); }
    int Left() const
    {
        RECT r;
        GetWindowRect(window, &r);
        return r.left;
    }
    HWND window = nullptr;
    int paints = 0;
};

TEST(CharacterWindowWalk, WalkUpAndStepAwayBetweenTwoWindows300PixelsApart)
{
    // first spans 100 to 300 and second 600 to 800, 300 pixels apart; balloon and hidden go in the
    // list of windows the walk is given.
    tcharacterwindow first(100, 100, 200, 300), second(600, 100, 200, 300), balloon(0, 0, 50, 50), hidden(0, 60, 50, 50);
    ShowWindow(hidden.window, SW_HIDE);
    // Creating and updating already painted each window once, so the counts restart here.
    first.paints = second.paints = 0;
    WalkCharacterWindow(first.window, second.window, true, true, {balloon.window, hidden.window});
    // The right edge is then 400 + 200 = 600, the second window's left.
    EXPECT_EQ(first.Left(), 400);  // the edges touch
    EXPECT_EQ(second.Left(), 600);
    // Each of the 75 moves repainted both windows.
    EXPECT_GE(first.paints, 75);
    EXPECT_GE(second.paints, 75);
    // The balloon that showed shows again; the hidden one stays hidden.
    EXPECT_TRUE(IsWindowVisible(balloon.window));
    EXPECT_FALSE(IsWindowVisible(hidden.window));

    WalkCharacterWindow(first.window, second.window, false, true, {});
    // From 400 back by its width 200, so the first window now spans 200 to 400.
    EXPECT_EQ(first.Left(), 200);  // away by its width
    // The second character steps away to the right of the first.
    WalkCharacterWindow(second.window, first.window, false, false, {});
    // The second window moves from 600 by its own width 200 to 800.
    EXPECT_EQ(second.Left(), 800);
    // Without a second window nothing moves.
    WalkCharacterWindow(first.window, nullptr, true, true, {});
    EXPECT_EQ(first.Left(), 200);
}

TEST(Clipboard, TextIsPutAsBytes)
{
    tcharacterwindow owner(0, 0, 10, 10);
    // Bytes above 0x7F and a CR LF pair, all of which must come back unchanged.
    const std::string text = "\x82\xa0\x82\xa2\r\nline";
    ASSERT_TRUE(SetClipboardText(owner.window, text));
    ASSERT_TRUE(OpenClipboard(owner.window));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    // The std::string stops at the first NUL, which CF_TEXT data ends with; the text holds none
    // before it.
    const std::string got(static_cast<const char*>(GlobalLock(data)));
    GlobalUnlock(data);
    // Closed so other windows and later tests can open the clipboard.
    CloseClipboard();
    EXPECT_EQ(got, text);
}

}  // namespace
