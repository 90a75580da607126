// Choices played by the main window on real balloons: the captions' rectangles measured on the
// layer's own device context, the highlight and the clicks sent as window messages under Xvfb,
// and the requests the conversation test module logs byte for byte.
#include "host/mainform/_mainform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "foundation/imageloaders.h"
#include "foundation/systemhelpers.h"
#include "foundation/timerex.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "host/modules/tai.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>
#include <string>

using testing_support::BinaryPath;

namespace {

int NoBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

std::string Request(const std::string& event, const std::string& reference)
{
    return "GET Sentence SHIORI/2.2\r\nSender: velmor\r\nEvent: " + event + "\r\nReference0: " + reference +
           "\r\nCharset: Shift_JIS\r\n\r\n";
}

class ChoicesTest : public testing_support::ImageLibraryTest {
protected:
    void SetUp() override
    {
        Application().Reset();
        program = tmp.Path() + "\\";
        for (const char* folder : {"profile", "ghost\\tovani\\ghost\\master", "balloon\\fix"})
            std::filesystem::create_directories(tmp.File(folder));
        SetWindowProfileFolder(program + "profile\\");
        SetMessageBoxHandler(NoBox);
        shiori.reset(new testing_support::TestModule("testshiori", tmp.File("ghost\\tovani\\ghost\\master"), "shiori.dll"));
        tmp.Write("balloon\\fix\\descript.txt", "font.name,IPAGothic\r\nzeropoint.x,10\r\nzeropoint.y,10\r\n");
        for (const char* names : {"plain200.png balloons0.png", "plain200.png balloonk0.png", "arrow.png arrow0.png",
                                  "arrow.png arrow1.png"}) {
            const std::string pair = names;
            const std::string from = BinaryPath("tests/host/balloonpictures/" + pair.substr(0, pair.find(' ')));
            const std::string to = tmp.File("balloon\\fix\\" + pair.substr(pair.find(' ') + 1));
            ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;
        }
        m = &Application().CreateForm<Tmainform>(program);
        tcurrentghost inuse = m->ghost();
        inuse.mastername = "master";
        m->SetGhost(inuse);
        m->LoadShiori();
        first = &Application().CreateForm<Tmessageform>(m->balloontext());
        second = &Application().CreateForm<Tmessageformu>(m->balloontext(), *first);
        first->SetSecond(second);
        m->AttachBalloons(first, second);
        first->balloonname = "fix";
        first->LoadBalloon();
        ASSERT_TRUE(first->loaded && second->loaded);
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    // Plays the script (its answers are not translated) and pumps until it has ended.
    void Play(const std::string& script)
    {
        m->PlayScript(script, tscriptorigin::ghost, true);
        const DWORD start = GetTickCount();
        while (m->messagetimer2()->Running() && GetTickCount() - start < 10000) {
            Sleep(1);
            Application().ProcessMessages();
        }
        ASSERT_FALSE(m->messagetimer2()->Running()) << script;
    }
    const TChoiceEntry& Entry(int i) { return m->balloontext().choices[size_t(i)]; }
    SIZE Extent(const std::string& text)
    {
        SIZE size{0, 0};
        GetTextExtentPoint32A(m->balloontext().ColourLayer(0).Canvas().Handle(), text.data(), int(text.size()), &size);
        return size;
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
    static LPARAM Centre(const TChoiceEntry& e, int scroll = 0)
    {
        return At((e.left + e.right) / 2, (e.top + e.bottom) / 2 - scroll);
    }

    testing_support::TestFolder tmp{"choices"};
    std::string program;
    std::unique_ptr<testing_support::TestModule> shiori;
    Tmainform* m = nullptr;
    Tmessageform* first = nullptr;
    Tmessageformu* second = nullptr;
};

TEST_F(ChoicesTest, CaptionsStandOneLineApartAndAClickSelects)
{
    Play("\\q0[a][First]\\q1[b][Second]\\e");
    EXPECT_EQ(m->player().playerstate, tscriptplayer::choicewait);
    const TChoiceEntry& a = Entry(0);
    const TChoiceEntry& b = Entry(1);
    const SIZE first_size = Extent("First"), second_size = Extent("Second");
    EXPECT_EQ(a.left, 10);
    EXPECT_EQ(a.top, 10);
    EXPECT_EQ(a.right - a.left, first_size.cx);
    EXPECT_EQ(a.bottom - a.top, first_size.cy);
    EXPECT_EQ(b.left, a.left);
    EXPECT_EQ(b.top, a.top + m->player().lineheight + 2);
    EXPECT_EQ(b.right - b.left, second_size.cx);
    EXPECT_EQ(m->player().transcript, "First\r\nSecond\r\n");

    // Edges select nothing: the tests are strict.
    shiori->ClearLogs();
    for (LPARAM edge : {At(b.left, (b.top + b.bottom) / 2), At(b.right, (b.top + b.bottom) / 2), At(b.left + 2, b.bottom)})
        SendMessageA(first->Handle(), WM_LBUTTONUP, 0, edge);
    EXPECT_EQ(shiori->Received(), "");
    EXPECT_EQ(m->player().playerstate, tscriptplayer::choicewait);

    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, Centre(b));
    EXPECT_EQ(shiori->Received(), Request("OnChoiceSelect", "b"));
    EXPECT_EQ(m->player().playerstate, tscriptplayer::idle);
}

// Choices that run below the text area scroll into view as text does: after five lines of text,
// the fourth choice stands in the area at the end and a click there selects it.
TEST_F(ChoicesTest, ChoicesBelowTheTextAreaScrollIntoView)
{
    Play("1\\n2\\n3\\n4\\n5\\n\\q0[a][A]\\q1[b][B]\\q2[c][C]\\q3[d][D]\\e");
    ASSERT_EQ(m->player().playerstate, tscriptplayer::choicewait);
    EXPECT_TRUE(first->scrolled);
    const TChoiceEntry& d = Entry(3);
    // The area ends at row 100 of the 100-row balloon.
    EXPECT_LE(d.bottom - first->scrolloffset, 100);
    EXPECT_GE(d.top - first->scrolloffset, 0);
    shiori->ClearLogs();
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, Centre(d, first->scrolloffset));
    EXPECT_NE(shiori->Received().find(Request("OnChoiceSelect", "d")), std::string::npos) << shiori->Received();
}

// The user's scroll keeps the balloons open while the player is idle or a choice waits; during a
// click wait it does not arm the close, which would hide the balloon the click is waited on.
TEST_F(ChoicesTest, AScrollArmsTheCloseOnlyWhenIdleOrWaitingForAChoice)
{
    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "line\\n";
    const struct {
        const char* end;
        uint8_t state;
        bool armed;
    } cases[] = {
        {"end\\e", tscriptplayer::idle, true},
        {"\\q0[a][A]\\e", tscriptplayer::choicewait, true},
        // Last: a script played during a click wait goes on from where the old one stopped.
        {"wait\\x", tscriptplayer::clickwait, false},
    };
    for (const auto& c : cases) {
        Play(lines + c.end);
        ASSERT_EQ(m->player().playerstate, c.state) << c.end;
        ASSERT_TRUE(first->scrolled) << c.end;
        m->closemessageboxtimer()->SetEnabled(false);
        const int before = first->scrolloffset;
        SendMessageA(first->Handle(), WM_KEYDOWN, VK_PRIOR, 0);
        ASSERT_LT(first->scrolloffset, before) << c.end;
        EXPECT_EQ(m->closemessageboxtimer()->Enabled(), c.armed) << c.end;
    }
}

// A script that offers "\q1" alone shows one choice: entry 0 keeps what an earlier script left in
// it, in the place where "New" now stands, but neither the highlight nor a click finds it.
TEST_F(ChoicesTest, ALoneSecondChoiceLeavesTheFirstEntryDead)
{
    Play("\\q0[old][Old]\\q1[older][Older]\\e");
    Play("\\q1[new][New]\\e");
    EXPECT_EQ(m->player().choicecount, 2);
    EXPECT_EQ(Entry(0).id, "old");
    EXPECT_EQ(Entry(1).id, "new");
    EXPECT_EQ(Entry(1).top, 10);
    EXPECT_EQ(Entry(0).top, 10);
    SendMessageA(first->Handle(), WM_MOUSEMOVE, 0, Centre(Entry(1)));
    EXPECT_EQ(first->highlighted, 1);
    shiori->ClearLogs();
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, Centre(Entry(1)));
    EXPECT_EQ(shiori->Received(), Request("OnChoiceSelect", "new"));
}

TEST_F(ChoicesTest, AnEscapedCaptionIsDrawnAndMeasuredWide)
{
    Play("\\q0[u][\\_u[0x3042]\\_u[0x3044]]\\e");
    const TChoiceEntry& e = Entry(0);
    EXPECT_EQ(e.captionutf8, "\xe3\x81\x82\xe3\x81\x84");
    SIZE size{0, 0};
    GetTextExtentPoint32W(m->balloontext().ColourLayer(0).Canvas().Handle(), L"\x3042\x3044", 2, &size);
    EXPECT_EQ(e.right - e.left, size.cx);
    EXPECT_GT(size.cx, 0);
    // Something was drawn in the mask layer inside the rectangle.
    TBitmap& mask = m->balloontext().MaskLayer(0);
    bool inked = false;
    for (int y = e.top; y < e.bottom && !inked; ++y)
        for (int x = e.left; x < e.right && !inked; ++x)
            inked = (mask.ScanLine(y)[x] & 0xFFFFFF) == 0;
    EXPECT_TRUE(inked);
}

TEST_F(ChoicesTest, TheHighlightFollowsTheMouse)
{
    Play("\\q0[a][First]\\q1[b][Second]\\e");
    SendMessageA(first->Handle(), WM_MOUSEMOVE, 0, Centre(Entry(1)));
    EXPECT_EQ(first->highlighted, 1);
    SendMessageA(first->Handle(), WM_MOUSEMOVE, 0, Centre(Entry(0)));
    EXPECT_EQ(first->highlighted, 0);
    SendMessageA(first->Handle(), WM_MOUSEMOVE, 0, At(1, 90));
    EXPECT_EQ(first->highlighted, -1);
    // The second balloon has no choices: it highlights nothing.
    SendMessageA(second->Handle(), WM_MOUSEMOVE, 0, Centre(Entry(1)));
    EXPECT_EQ(second->highlighted, -1);
}

TEST_F(ChoicesTest, AScrolledSecondBalloonSelectsWhatItHighlights)
{
    std::string script = "\\1\\_q";
    for (int i = 0; i < 12; ++i)
        script += "a\\n";
    Play(script + "\\_q\\q0[x][Here]\\q1[y][There]\\e");
    ASSERT_TRUE(second->scrolled);
    const int scroll = second->scrolloffset;
    ASSERT_GT(scroll, 0);
    EXPECT_EQ(Entry(0).scope, 1);
    SendMessageA(second->Handle(), WM_MOUSEMOVE, 0, Centre(Entry(1), scroll));
    ASSERT_EQ(second->highlighted, 1);
    // The first balloon holds none of these: the same point there selects nothing.
    shiori->ClearLogs();
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, Centre(Entry(1), scroll));
    EXPECT_EQ(shiori->Received(), "");
    SendMessageA(second->Handle(), WM_LBUTTONUP, 0, Centre(Entry(1), scroll));
    EXPECT_EQ(shiori->Received(), Request("OnChoiceSelect", "y"));
}

TEST_F(ChoicesTest, TimeOutAndBreakTellTheModule)
{
    const std::string script = "\\q0[a][A]\\e";
    Play(script);
    shiori->ClearLogs();
    m->player().CloseMessageBoxTick();
    EXPECT_EQ(shiori->Received(), Request("OnChoiceTimeout", script));
    EXPECT_EQ(m->player().playerstate, tscriptplayer::idle);

    // A double click breaks only a script that came with a sender.
    Play(script);
    shiori->ClearLogs();
    SendMessageA(first->Handle(), WM_LBUTTONDBLCLK, 0, At(5, 5));
    EXPECT_EQ(shiori->Received(), "");
    m->player().sendermark = "from peer (127.0.0.1)";
    Play(script);
    shiori->ClearLogs();
    SendMessageA(first->Handle(), WM_LBUTTONDBLCLK, 0, At(5, 5));
    EXPECT_EQ(shiori->Received(), Request("OnSSTPBreak", script));
}

TEST_F(ChoicesTest, ALinkChoiceOpensThroughTheSeamAndTheTranscriptNamesIt)
{
    static std::vector<std::string> opened;
    opened.clear();
    ShellOpener previous = SetShellOpener([](HWND, const std::string& file, const std::string& parameters) {
        opened.push_back(file + "|" + parameters);
        return true;
    });
    Play("\\q0[file://tool.exe -x][Tool]\\e");
    EXPECT_EQ(m->player().transcript, "Tool ( file://tool.exe -x )\r\n");
    SendMessageA(first->Handle(), WM_LBUTTONUP, 0, Centre(Entry(0)));
    SetShellOpener(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{m->MasterDir() + "tool.exe|-x"}));
    EXPECT_EQ(m->player().playerstate, tscriptplayer::idle);
    EXPECT_FALSE(IsWindowVisible(first->Handle()));
}

TEST_F(ChoicesTest, TheClipboardGetsTheTranscript)
{
    Play("ab\\n\\l\\e");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string text;
    if (data) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(text, m->player().transcript);
    EXPECT_EQ(text.substr(0, 2), "ab");
}

}  // namespace
