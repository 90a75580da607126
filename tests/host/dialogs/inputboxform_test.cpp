// The input box on the real main window under Xvfb: skins made at build time by imagemagick, the
// logging test conversation module, keys sent to the edit field as window messages.
#include "net/sstpserver.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "classlib/application.h"
#include "classlib/editex.h"
#include "classlib/listbox.h"
#include "classlib/timer.h"
#include "core/messagebox.h"
#include "core/programend.h"
#include "foundation/filehelpers.h"
#include "host/mainform/_mainform.h"
#include "host/modules/tai.h"
#include "host/dialogs/sstpclientform.h"
#include "host/characters/surfacemodel.h"
#include "tests/common/imagelibrarytest.h"
#include "tests/common/testfolder.h"
#include "tests/modules/testmodules.h"

using testing_support::BinaryPath;

namespace {

// Stands in for the message box so any box answers OK at once and no modal window blocks the test.
int NoBox(const std::string&, const std::string&, unsigned)
{
    return IDOK;
}

// The pictures lie beside the test binary, under a folder name relative to it.
std::string Skin(const std::string& name)
{
    return BinaryPath("tests/host/inputboxpictures/" + name);
}

// The search starts again one character after each match, so overlapping matches are counted too.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One main window serves the whole suite (making and ending one costs seconds under wine); each
// test starts with the default skins only, no box, an empty module table and the window shown.
class InputBoxTest : public testing_support::ImageLibraryTest {
protected:
    // The folders, the profile folder and the message box handler must exist before the main form
    // is made. The ghost (master folder "master", balloon "fix") is set before LoadShiori, so the
    // test module copied into that folder is the one loaded. program ends in a backslash because
    // the later paths are appended to it.
    static void SetUpTestSuite()
    {
        ImageLibraryTest::SetUpTestSuite();
        Application().Reset();
        tmp = new testing_support::TestFolder("inputbox");
        program = tmp->Path() + "\\";
        master = tmp->File("ghost\\tovani\\ghost\\master");
        std::filesystem::create_directories(tmp->File("profile"));
        std::filesystem::create_directories(master);
        std::filesystem::create_directories(tmp->File("balloon\\default"));
        std::filesystem::create_directories(tmp->File("balloon\\fix"));
        SetWindowProfileFolder(program + "profile\\");
        SetMessageBoxHandler(NoBox);
        shiori = new testing_support::TestModule("testshiori", master, "shiori.dll");
        mainform = &Application().CreateForm<Tmainform>(program);
        tcurrentghost inuse = mainform->ghost();
        inuse.mastername = "master";
        inuse.sakuraname = "Sakura";
        inuse.balloonname = "fix";
        mainform->SetGhost(inuse);
        mainform->LoadShiori();
    }
    static void TearDownTestSuite()
    {
        // Reset frees every form, including the box and the main window, so those pointers are
        // only cleared. The module and the folder are deleted after the forms that use them.
        Application().Reset();
        sstpclientform = nullptr;
        mainform = nullptr;
        delete shiori;
        shiori = nullptr;
        delete tmp;
        tmp = nullptr;
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    void SetUp() override
    {
        // Each test starts from the same files: the three default skins copied again, and the
        // files that tests add (the fix balloon's own SEND skin, the description file and the
        // debug log) removed.
        CloseBox();
        for (const char* mode : {"0", "1", "2"})
            Copy(std::string("skin") + mode + ".png", "default", std::string("balloonc") + mode + ".png");
        DeleteFileA(tmp->File("balloon\\fix\\balloonc0.png").c_str());
        DeleteFileA(tmp->File("balloon\\default\\descript.txt").c_str());
        DeleteFileA(tmp->File("log\\debug.txt").c_str());
        shiori->SetTable("");
        shiori->ClearLogs();
        mainform->Show();
        // Showing the window may start a script, so it is played out before the test drives the
        // player.
        PlayOut(*mainform);
    }
    void TearDown() override { CloseBox(); }
    static void CloseBox()
    {
        // sstpclientform is the pointer through which the tests reach the box; it is cleared here,
        // and the pump lets the freeing's messages run.
        if (sstpclientform)
            Application().FreeForm(sstpclientform);
        sstpclientform = nullptr;
        Pump(5);
    }
    static void Copy(const std::string& picture, const std::string& balloon, const std::string& name)
    {
        const std::string to = tmp->File("balloon\\" + balloon + "\\" + name);
        // FALSE lets the copy overwrite a skin left by an earlier test.
        ASSERT_TRUE(CopyFileA(Skin(picture).c_str(), to.c_str(), FALSE)) << picture;
    }
    static Tmainform& Make() { return *mainform; }
    static void Pump(DWORD ms = 0)
    {
        // Runs the loop at least once, so Pump() with no argument is one pass. Unsigned
        // subtraction keeps the wait correct when the tick count wraps.
        const DWORD start = GetTickCount();
        do {
            Application().ProcessMessages();
            Sleep(1);
        } while (GetTickCount() - start < ms);
    }
    static Tsstpclientform& Box()
    {
        // EXPECT rather than ASSERT, because this function returns a reference.
        EXPECT_NE(sstpclientform, nullptr);
        return *sstpclientform;
    }
    static void Key(WORD key)
    {
        // SendMessageA is synchronous, so the key has been handled when Key returns. A WM_KEYDOWN
        // sent this way makes no WM_CHAR, so the character is sent by hand.
        HWND edit = Box().edit->Handle();
        SendMessageA(edit, WM_KEYDOWN, key, 1);
        // The character the key makes, as the message loop would post it.
        if (key == VK_RETURN)
            SendMessageA(edit, WM_CHAR, '\r', 1);
        // Escape may already have freed the box on WM_KEYDOWN, so its character is sent only while
        // the box still exists.
        if (key == VK_ESCAPE && sstpclientform && sstpclientform->edit)
            SendMessageA(edit, WM_CHAR, 0x1B, 1);
    }
    static void Type(const std::string& text)
    {
        // Enter on a filled field is how the box submits its text.
        Box().edit->SetText(text);
        Key(VK_RETURN);
    }
    // Plays the script in hand to its end.
    static void PlayOut(Tmainform& m)
    {
        const DWORD start = GetTickCount();
        // Stops at idle or after 10 seconds, so a script that never ends does not hang the suite.
        while (m.player().playerstate != tscriptplayer::idle && GetTickCount() - start < 10000)
            Pump();
    }
    // Keeps the box on the screen for a look (INPUTBOX_HOLD_MS milliseconds).
    static void Hold()
    {
        // Unset means no wait; a value that is not a number gives 0 from atoi.
        if (const char* hold = std::getenv("INPUTBOX_HOLD_MS"))
            Pump(static_cast<DWORD>(std::atoi(hold)));
    }

    // Static, because one folder, module and main window serve every test of the suite.
    static testing_support::TestFolder* tmp;
    static std::string program, master;
    static testing_support::TestModule* shiori;
    static Tmainform* mainform;
};

testing_support::TestFolder* InputBoxTest::tmp = nullptr;
std::string InputBoxTest::program, InputBoxTest::master;
testing_support::TestModule* InputBoxTest::shiori = nullptr;
Tmainform* InputBoxTest::mainform = nullptr;

TEST_F(InputBoxTest, SendPlaysTheTypedScriptWithoutQuitting)
{
    Tmainform& m = Make();
    // A SEND box is topmost and has neither a caption nor a sizing frame.
    m.sstpsendbuttonClick();
    Tsstpclientform& box = Box();
    EXPECT_EQ(box.Caption(), "SEND for Sakura");
    EXPECT_EQ(box.mode, inputsend);
    EXPECT_TRUE(box.Visible());
    EXPECT_TRUE(GetWindowLongA(box.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(box.Handle(), GWL_STYLE)) & (WS_CAPTION | WS_THICKFRAME), 0u);

    Type("\\0\\s[5]hi\\-\\e");
    // The quit tag is removed before playing, and the origin marks the script as typed in the box.
    EXPECT_EQ(m.player().pendingscript, "\\0\\s[5]hi\\e");
    EXPECT_EQ(m.player().origin, tscriptorigin::inputbox);
    // Played with the marker of a SEND without sender.
    EXPECT_EQ(m.player().transcript.rfind("nodescript\r\n", 0), 0u) << m.player().transcript;
    // The text stays; Enter put no line break into it.
    EXPECT_EQ(box.edit->Text(), "\\0\\s[5]hi\\-\\e");
    Hold();
    PlayOut(m);
    EXPECT_FALSE(m.player().closingflag);

    // Forms where removing the text leaves a quit tag behind; with the inputbox origin none may
    // close the player or start quitting.
    for (const char* hostile : {"[\\-", "\\\\--", "a\\-\\-b"}) {
        Type(hostile);
        PlayOut(m);
        EXPECT_FALSE(m.player().closingflag) << hostile;
        EXPECT_FALSE(m.quitstarted()) << hostile;
    }
}

TEST_F(InputBoxTest, TeachFollowsTheModulesAnswers)
{
    // The table answers OnTeachStart with a sentence and every TEACH request with 311.
    shiori->SetTable("[OnTeachStart]\nSHIORI/2.2 200 OK\nSentence: \\0teach me\\e\n"
                     "[TEACH SHIORI/2.4]\nSHIORI/2.4 311 Not Enough\n");
    Tmainform& m = Make();
    // The hot key twice: one "OnTeachStart", one box.
    m.WMHotKey(6, 0, 0);
    Tsstpclientform* first = sstpclientform;
    m.WMHotKey(6, 0, 0);
    EXPECT_EQ(sstpclientform, first);
    EXPECT_EQ(CountOf(shiori->Received(), "Event: OnTeachStart\r\n"), 1u);
    EXPECT_EQ(m.player().pendingscript, "\\0teach me\\e");
    Tsstpclientform& box = Box();
    EXPECT_EQ(box.Caption(), "Teach for Sakura");
    EXPECT_EQ(box.mode, inputteach);
    EXPECT_TRUE(GetWindowLongA(box.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    shiori->ClearLogs();
    // cat and animal get 311, each empties the box and continues the round. pet gets 200, which
    // ends the round with "thanks". dog starts a new round. bird gets 310, which ends the round
    // but keeps the text.
    Type("cat");
    EXPECT_EQ(box.edit->Text(), "");
    Type("animal");
    shiori->SetTable("[TEACH SHIORI/2.4]\nSHIORI/2.4 200 OK\nSentence: \\0thanks\\e\n");
    Type("pet");
    EXPECT_EQ(box.edit->Text(), "");
    EXPECT_EQ(m.player().pendingscript, "\\0thanks\\e");
    Type("dog");
    // A status the round does not know leaves the text in the box.
    shiori->SetTable("[TEACH SHIORI/2.4]\nSHIORI/2.4 310 Communicate\n");
    Type("bird");
    EXPECT_EQ(box.edit->Text(), "bird");

    const std::string log = shiori->Received();
    std::vector<std::string> requests;
    // Cuts the log at each request's first line; each piece runs up to the next request.
    for (size_t at = log.find("TEACH SHIORI/2.4\r\n"); at != std::string::npos;) {
        const size_t next = log.find("TEACH SHIORI/2.4\r\n", at + 1);
        requests.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(requests.size(), 5u);
    // Keeps only the Word and Reference lines, joined by "|", so other header lines in the request
    // do not affect the comparison.
    auto lines_of = [](const std::string& request) {
        std::string kept;
        for (const char* name : {"Word: ", "Reference0: ", "Reference1: ", "Reference2: "}) {
            const size_t at = request.find(std::string("\r\n") + name);
            if (at != std::string::npos)
                kept += request.substr(at + 2, request.find("\r\n", at + 2) - at - 2) + "|";
        }
        return kept;
    };
    EXPECT_EQ(lines_of(requests[0]), "Word: cat|");
    EXPECT_EQ(lines_of(requests[1]), "Word: cat|Reference0: animal|");
    EXPECT_EQ(lines_of(requests[2]), "Word: cat|Reference0: animal|Reference1: pet|");
    EXPECT_EQ(lines_of(requests[3]), "Word: dog|");
    EXPECT_EQ(lines_of(requests[4]), "Word: bird|");
    // Each request ends with its empty line.
    EXPECT_EQ(requests[0].substr(requests[0].size() - 4), "\r\n\r\n");
}

TEST_F(InputBoxTest, CommunicateEmptiesTheBoxAndSpeaksAsTheUser)
{
    shiori->SetTable("[*]\nSHIORI/2.2 200 OK\nSentence: \\0heard\\e\n");
    Tmainform& m = Make();
    // Setting the reply address lets the test check that sending clears it.
    m.sstp()->communicatereplyaddress = "127.0.0.1";
    m.sstpcommunicatebuttonClick();
    Tsstpclientform& box = Box();
    EXPECT_EQ(box.Caption(), "COMMUNICATE for Sakura");
    EXPECT_EQ(box.mode, inputcommunicate);
    // An open box keeps its mode.
    m.sstpsendbuttonClick();
    EXPECT_EQ(&Box(), &box);
    EXPECT_EQ(box.mode, inputcommunicate);

    shiori->ClearLogs();
    Type("hello");
    EXPECT_EQ(box.edit->Text(), "");
    EXPECT_EQ(m.sstp()->communicatereplyaddress, "");
    const std::string log = shiori->Received();
    // Typed text goes to the module with the user as sender, and the reply is queued to play.
    EXPECT_NE(log.find("Sender: User\r\nSentence: hello\r\n"), std::string::npos) << log;
    EXPECT_EQ(m.player().pendingscript, "\\0heard\\e");

    // Hidden main window: nothing goes out, but the box still empties.
    m.Hide();
    shiori->ClearLogs();
    Type("again");
    EXPECT_EQ(box.edit->Text(), "");
    EXPECT_EQ(shiori->Received(), "");
}

TEST_F(InputBoxTest, PastedLineBreaksLeaveOneLine)
{
    Tmainform& m = Make();
    m.sstpsendbuttonClick();
    HWND edit = Box().edit->Handle();
    int changes = 0;
    Box().edit->OnChange = [&changes](TEdit&) { ++changes; };
    // One EM_REPLACESEL with breaks gives one change event, and the caret ends after "ab", at 2.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a\r\nb"));
    EXPECT_EQ(Box().edit->Text(), "ab");
    EXPECT_EQ(changes, 1);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 2u);

    // The caret stays where it was, less the breaks before it.
    SendMessageA(edit, EM_SETSEL, 1, 1);
    // Inserting at 1 leaves "xyz", three characters, so the caret moves to 1 + 3 = 4.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x\r\ny\nz"));
    EXPECT_EQ(Box().edit->Text(), "axyzb");
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end, 4u);

    // Through the clipboard as the user pastes.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        const char text[] = "1\r\n2\r\n";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        memcpy(GlobalLock(block), text, sizeof text);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(Box().edit->Text(), "12");
    }
}

TEST_F(InputBoxTest, RegionIsEveryPixelUnlikeTheCorner)
{
    Tmainform& m = Make();
    m.sstpsendbuttonClick();
    Tsstpclientform& box = Box();
    TBitmap& skin = *box.skin->image;
    ASSERT_EQ(skin.GetWidth(), 425);
    ASSERT_EQ(skin.GetHeight(), 63);
    EXPECT_EQ(box.ClientWidth(), 425);
    EXPECT_EQ(box.ClientHeight(), 63);
    tregion region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(box.Handle(), region.get()), ERROR);
    // The top-left pixel gives the key colour (magenta here); the window region holds every pixel
    // whose colour differs from it, checked pixel by pixel.
    const uint32_t corner = skin.ScanLine(0)[0];
    EXPECT_EQ(corner & 0xFFFFFF, 0xFF00FFu);
    int inside = 0, outside = 0;
    for (int y = 0; y < skin.GetHeight(); ++y) {
        const uint32_t* row = skin.ScanLine(y);
        for (int x = 0; x < skin.GetWidth(); ++x) {
            const bool opaque = (row[x] & 0xFFFFFF) != (corner & 0xFFFFFF);
            ASSERT_EQ(PtInRegion(region.get(), x, y) != FALSE, opaque) << x << "," << y;
            (opaque ? inside : outside)++;
        }
    }
    EXPECT_GT(outside, 4);
    EXPECT_GT(inside, 20000);

    // The field shows the skin under it: its background is the skin's pixels at its place.
    teditex& edit = *box.edit;
    EXPECT_EQ(edit.Left(), 8);
    EXPECT_EQ(edit.Top(), 8);
    // 409 is the 425-pixel box less twice the left of 8.
    EXPECT_EQ(edit.Width(), 409);
    ASSERT_EQ(edit.Background().GetWidth(), edit.Width());
    // Pixel (5, 3) of the field's background is skin pixel (13, 11), i.e. offset by the field's
    // place.
    EXPECT_EQ(edit.Background().ScanLine(3)[5] & 0xFFFFFF, skin.ScanLine(8 + 3)[8 + 5] & 0xFFFFFF);
    // On the screen: a pixel of the field away from the text and caret is the skin's.
    edit.SetText("");
    UpdateWindow(box.Handle());
    UpdateWindow(edit.Handle());
    Pump(50);
    HDC dc = GetDC(edit.Handle());
    RECT client{};
    GetClientRect(edit.Handle(), &client);
    // Six pixels left of the right edge, half way down, is away from the text and the caret. The
    // point is mapped to box coordinates and compared with the skin pixel there, split into
    // 0xRRGGBB.
    const COLORREF shown = GetPixel(dc, client.right - 6, client.bottom / 2);
    ReleaseDC(edit.Handle(), dc);
    POINT p{client.right - 6, client.bottom / 2};
    MapWindowPoints(edit.Handle(), box.Handle(), &p, 1);
    const uint32_t want = skin.ScanLine(p.y)[p.x];
    EXPECT_EQ(shown, RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF));
}

TEST_F(InputBoxTest, SkinComesFromTheBalloonElseTheDefault)
{
    // The current balloon has its own SEND skin, not the COMMUNICATE one.
    Copy("wide.png", "fix", "balloonc0.png");
    Tmainform& m = Make();
    m.sstpsendbuttonClick();
    EXPECT_EQ(Box().skinfile, tmp->File("balloon\\fix\\balloonc0.png"));
    EXPECT_EQ(Box().ClientWidth(), 500);
    // Description keys beside the skin loaded, clamped to the box.
    Key(VK_ESCAPE);
    Pump(20);
    // An x of -40, a y of 900 and a width of 99999 are clamped to the 425 by 63 box: left 0, the
    // field's bottom on the box's bottom, and the full width.
    tmp->Write("balloon\\default\\descript.txt",
              "communicatebox.x,-40\r\ncommunicatebox.y,900\r\ncommunicatebox.width,99999\r\n");
    m.sstpcommunicatebuttonClick();
    EXPECT_EQ(Box().skinfile, tmp->File("balloon\\default\\balloonc1.png"));
    teditex& edit = *Box().edit;
    EXPECT_EQ(edit.Left(), 0);
    EXPECT_EQ(edit.Top(), 63 - edit.Height());
    EXPECT_EQ(edit.Width(), 425);
}

TEST_F(InputBoxTest, NoSkinEndsTheProgramWithItsCauseLogged)
{
    // Without the TEACH skin in the default balloon or the current one, opening the box throws
    // ProgramEnd and the debug log names the missing file.
    DeleteFileA(tmp->File("balloon\\default\\balloonc2.png").c_str());
    Tmainform& m = Make();
    EXPECT_THROW(m.teachbuttonClick(), ProgramEnd);
    const std::string log = testmodule::ReadBytes(tmp->File("log\\debug.txt"));
    EXPECT_NE(log.find("balloonc2.png"), std::string::npos) << log;
}

TEST_F(InputBoxTest, EscFreesTheBoxAndAnotherOpens)
{
    Tmainform& m = Make();
    const size_t forms = Application().FormCount();
    m.sstpsendbuttonClick();
    Tsstpclientform* first = sstpclientform;
    EXPECT_EQ(Application().FormCount(), forms + 1);
    // Escape clears the box pointer at once; the form itself is gone only after the messages are
    // pumped.
    Key(VK_ESCAPE);
    EXPECT_EQ(sstpclientform, nullptr);
    Pump(20);
    EXPECT_EQ(Application().FormCount(), forms);
    m.sstpsendbuttonClick();
    ASSERT_NE(sstpclientform, nullptr);
    EXPECT_TRUE(sstpclientform->Visible());
    (void)first;
    // The close hot key closes a shown box.
    m.WMHotKey(1, 0, 0);
    EXPECT_EQ(sstpclientform, nullptr);
    Pump(20);
    EXPECT_EQ(Application().FormCount(), forms);
}

TEST_F(InputBoxTest, CloseTimerAddsOneLinePerEnter)
{
    Tmainform& m = Make();
    m.sstpsendbuttonClick();
    Tsstpclientform& box = Box();
    EXPECT_FALSE(box.closetimer->Enabled());
    // Enter starts the close timer at 4000 ms. After two ticks it stops, and "Timeout." is the
    // only line of the list, which stays hidden.
    Type("\\0a\\e");
    EXPECT_TRUE(box.closetimer->Enabled());
    EXPECT_EQ(box.closetimer->Interval(), 4000u);
    box.closetimer->Tick();
    box.closetimer->Tick();
    EXPECT_FALSE(box.closetimer->Enabled());
    ASSERT_EQ(box.lb->Count(), 1);
    EXPECT_EQ(box.lb->Item(0), "Timeout.");
    EXPECT_FALSE(box.lb->Visible());
    // The next Enter empties the list first.
    Type("\\0b\\e");
    EXPECT_EQ(box.lb->Count(), 0);
}

TEST_F(InputBoxTest, ScriptTagsOpenTheBoxes)
{
    shiori->SetTable("[*]\nSHIORI/2.2 200 OK\nSentence: \\0ok\\e\n");
    Tmainform& m = Make();
    // The script commands open the boxes directly, without the buttons or the hot keys.
    m.player().Stage().commands.CommunicateBox();
    ASSERT_NE(sstpclientform, nullptr);
    EXPECT_EQ(Box().mode, inputcommunicate);
    Key(VK_ESCAPE);
    Pump(20);
    m.player().Stage().commands.TeachBox();
    ASSERT_NE(sstpclientform, nullptr);
    EXPECT_EQ(Box().mode, inputteach);
}

}  // namespace

namespace {

// A form with one field of each alignment.
class AlignForm : public TForm {
public:
    AlignForm() : TForm("alignform") {}
    teditex* fields[3] = {};

protected:
    // Three 200 by 20 fields, 24 pixels apart, with left, right and centre alignment.
    void Layout() override
    {
        layout.style = WS_POPUP;
        const teditex::talignment alignments[3] = {teditex::talignment::leftjustify, teditex::talignment::rightjustify,
                                                   teditex::talignment::center};
        for (int i = 0; i < 3; ++i) {
            fields[i] = &Own<teditex>("field" + std::to_string(i), 0, i * 24, 200, 20);
            fields[i]->AlignText = alignments[i];
        }
    }
};

TEST(EditEx, AlignmentAndOneLine)
{
    Application().Reset();
    AlignForm& form = Application().CreateForm<AlignForm>();
    const DWORD wanted[3] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    for (int i = 0; i < 3; ++i) {
        // Each field is a multi-line edit, and its alignment sets only ES_RIGHT or ES_CENTER
        // (ES_LEFT is zero).
        const DWORD style = static_cast<DWORD>(GetWindowLongA(form.fields[i]->Handle(), GWL_STYLE));
        EXPECT_TRUE(style & ES_MULTILINE) << i;
        EXPECT_EQ(style & (ES_RIGHT | ES_CENTER), wanted[i]) << i;
    }
    // Not transparent: line breaks still go, the field paints as the platform's.
    teditex& field = *form.fields[0];
    EXPECT_FALSE(field.Transparent());
    // Even without transparency the pasted line break is removed.
    SendMessageA(field.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x\r\ny"));
    EXPECT_EQ(field.Text(), "xy");
    // Keys the handler keeps do not reach the field.
    field.OnKeyDown = [](teditex&, WORD& key, TShiftState) {
        // Setting the key to 0 in OnKeyDown swallows it; the following '\r' character does not
        // reach the text either.
        if (key == VK_RETURN)
            key = 0;
    };
    SendMessageA(field.Handle(), WM_KEYDOWN, VK_RETURN, 1);
    SendMessageA(field.Handle(), WM_CHAR, '\r', 1);
    EXPECT_EQ(field.Text(), "xy");
    // Frees the form so the next test starts with no windows left from this one.
    Application().Reset();
}

}  // namespace
