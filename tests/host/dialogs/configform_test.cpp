// The settings dialog as a window: over windows of the test's own, and once from the main
// window's menu command.
#include "host/dialogs/configform.h"

#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/opendialog.h"
#include "classlib/pagecontrol.h"
#include "classlib/trackbar.h"
#include "core/codepage.h"
#include "foundation/timerex.h"
#include "foundation/tprofiler.h"
#include "host/mainform/_mainform.h"
#include "host/settings/passwordprotector.h"
#include "host/windows/advancedform.h"
#include "net/sstpgrammar.h"
#include "tests/common/testfolder.h"
#include "tests/host/mainform/mainformtesting.h"
#include "tests/net/sstpgrammarstandin.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using testing_support::TestFolder;

// A named window of the class the dialog acts on; the tests hand it in as a character and as a
// balloon and read back its alpha, its layered flag and its top.
class twindow : public tadvancedform {
public:
    explicit twindow(std::string name) : tadvancedform(std::move(name)) {}
};

// A plain form named "status" that is handed in as the status window, so a test can see it hidden
// and shown.
class tstatus : public TForm {
public:
    tstatus() : TForm("status") {}
};

// Seals by reversing and marking: a sealed value never holds the plain text in order.
class markingprotector : public tpasswordprotector {
public:
    // Example: "abc" seals to "#cba", so a saved file never holds the plain text in its first
    // order.
    bool Protect(const std::string& plain, std::string& sealed) override
    {
        sealed = "#" + std::string(plain.rbegin(), plain.rend());
        return true;
    }
    bool Unprotect(const std::string& sealed, std::string& plain) override
    {
        // An empty value or one without the leading marker is refused, so only values this class
        // sealed open again.
        if (sealed.empty() || sealed[0] != '#')
            return false;
        // Walking back from the end and stopping one short of the start reverses the text and
        // drops the marker: "#cba" gives "abc".
        plain.assign(sealed.rbegin(), sealed.rend() - 1);
        return true;
    }
};

// Reads the caption as UTF-16, so a test can compare it with the text a user reads whatever code
// page built it; text past 511 characters is cut off.
std::wstring WideText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Reads one combo box entry as narrow text by index.
std::string ListItem(TComboBox& list, int index)
{
    char text[512] = {};
    SendMessageA(list.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// What the user does: the control's own messages, its report travelling up through its page.
void Type(TEdit& edit, const std::string& text)
{
    // Selecting everything first makes the replace swap the whole text, so each call leaves
    // exactly the given text and the edit reports a change as if the user had typed it.
    SendMessageA(edit.Handle(), EM_SETSEL, 0, -1);
    SendMessageA(edit.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The window and every window holding it up to its dialog carry the visible style.
bool Shown(HWND window)
{
    // The walk stops at the first popup window, the dialog, so the dialog's own visibility is
    // never checked; Open never shows it, and only the page and its controls count.
    for (HWND w = window; w && !(GetWindowLongA(w, GWL_STYLE) & WS_POPUP); w = GetParent(w))
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE))
            return false;
    return true;
}

// The user leaves a field: the keyboard focus goes from it to another control.
void Leave(TEdit& edit, TControl& next)
{
    // The focus is put into the field first, so moving it away makes the field itself lose the
    // focus and report it, even when it did not hold the focus before.
    SetFocus(edit.Handle());
    SetFocus(next.Handle());
}

void Click(TControl& control)
{
    SendMessageA(control.Handle(), BM_CLICK, 0, 0);
}

void Choose(TComboBox& list, int index)
{
    // Setting the selection by message sends no selection change of its own, so the change notice
    // is sent to the list's parent by hand, with control id 0 and the list's handle.
    SendMessageA(list.Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(GetParent(list.Handle()), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list.Handle()));
}

void PressKey(TTrackBar& bar, WORD key)
{
    // A key down and up, as a user's press: the trackbar moves by its own step and tells its
    // parent, which reaches the dialog's handler.
    SendMessageA(bar.Handle(), WM_KEYDOWN, key, 0);
    SendMessageA(bar.Handle(), WM_KEYUP, key, 0);
}

class ConfigformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the forms of any earlier test, so every test starts with only the windows made
        // here.
        Application().Reset();
        // Window profiles go into this test's temporary folder; TearDown points them back to an
        // empty folder.
        SetWindowProfileFolder(tmp.Path() + "\\");
        first = &Application().CreateForm<twindow>("first");
        second = &Application().CreateForm<twindow>("second");
        balloon0 = &Application().CreateForm<twindow>("balloon0");
        balloon1 = &Application().CreateForm<twindow>("balloon1");
        status = &Application().CreateForm<tstatus>();
        // A running timer with a handler that does nothing and a delay of 50, so a test can see a
        // new delay applied and the timer still running afterwards.
        timer.OnTimer = [](ttimerex&) {};
        timer.SetDelay(50);
        timer.Start();
        // Every account gets values carrying its own number, so a test can tell which account's
        // fields a control shows; proxy 1 alone has no host, so its list entry shows the numbered
        // name instead.
        for (int n = 0; n < tmainformsettings::AccountCount; ++n) {
            const std::string k = std::to_string(n);
            settings.mailhost[n] = "pop" + k + ".example";
            settings.mailusername[n] = "user" + k;
            settings.mailpassword[n] = "mailsecret" + k;
            settings.proxyhost[n] = n == 1 ? std::string() : "proxy" + k + ":8080";
            settings.proxyusername[n] = "puser" + k;
            settings.proxypassword[n] = "proxysecret" + k;
        }
        // Account 3 and proxy 1 are current, so the dialog must open on those entries, not on
        // entry 0.
        settings.currentmailid = 3;
        settings.currentproxyid = 1;
        targets.settings = &settings;
        targets.server = &server;
        targets.messagetimer = &timer;
        targets.characters = {first, second};
        targets.balloons = {balloon0, balloon1};
        targets.statuswindow = status;
        targets.alwaystrayiconinvisible = &trayinvisible;
        // With layered windows available the alpha and layered controls stay enabled; the disabled
        // case sets this to false.
        targets.layeredavailable = true;
    }
    void TearDown() override
    {
        // The timer is stopped before the forms are reset, and the open dialog runner is cleared,
        // so nothing set here reaches the next test.
        timer.Stop();
        Application().Reset();
        SetWindowProfileFolder("");
        SetOpenDialogRunner(nullptr);
    }
    // Not shown: a window's first showing costs seconds under the test display, and the
    // controls work the same.
    Tconfigform& Open() { return Application().CreateForm<Tconfigform>(targets); }

    // The folder is named after the suite; every file a test writes or reads lives in it.
    TestFolder tmp{"configform"};
    twindow *first = nullptr, *second = nullptr, *balloon0 = nullptr, *balloon1 = nullptr;
    tstatus* status = nullptr;
    ttimerex timer;
    tmainformsettings settings;
    testing_support::tsstpgrammarstandin server;
    bool trayinvisible = false;
    tconfigtargets targets;
};

TEST_F(ConfigformTest, OpensOnTheFirstPageWithTheSettingsAndTheLayoutsTexts)
{
    settings.headlineautocheckinterval = 45;
    settings.autochange = false;
    server.loglimit = 77;
    Tconfigform& d = Open();
    // The caption is the built-in text because the targets hold no language file.
    EXPECT_EQ(WideText(d.Handle()), L"\u57fa\u790e\u8a2d\u5b9a") << "the built-in caption, without a language file";
    RECT client;
    GetClientRect(d.Handle(), &client);
    // The client size comes from the dialog's layout: 361 by 393.
    EXPECT_EQ(client.right, 361);
    EXPECT_EQ(client.bottom, 393);
    // Nine pages, and the first one, the UI page, is active and shown while the others stay
    // hidden.
    EXPECT_EQ(d.pagecontrol->PageCount(), 9);
    EXPECT_EQ(d.pagecontrol->ActivePage(), d.uitab);
    EXPECT_TRUE(Shown(d.uitab->Handle()));
    EXPECT_FALSE(Shown(d.gfxtab->Handle()));
    EXPECT_EQ(GetParent(d.autoclosecbox->Handle()), d.uitab->Handle());
    EXPECT_EQ(d.headlinecheckintervaledit->Text(), "45");
    EXPECT_EQ(d.serverloglimitedit->Text(), "77");
    // The first entries and the middle speed of 50 are the values a fresh settings object gives
    // these controls.
    EXPECT_EQ(d.sstpportcbox->ItemIndex(), 0);
    EXPECT_EQ(d.messagespeedbar->Position(), 50);
    EXPECT_EQ(d.fademethodcbox->ItemIndex(), 1);
    // The interval of the automatic change shows only while its box is checked.
    EXPECT_FALSE(d.autochangeintervaledit->Visible());
    // Checking the box shows the interval field at once, before OK.
    Click(*d.autochangecbox);
    EXPECT_TRUE(d.autochangeintervaledit->Visible());
    EXPECT_TRUE(Shown(d.autochangeintervaledit->Handle()));
    // The accounts: the current ones selected, their fields filled.
    EXPECT_EQ(d.mailsbox->ItemIndex(), 3);
    EXPECT_EQ(d.popserveredit->Text(), "pop3.example");
    EXPECT_EQ(d.proxysbox->ItemIndex(), 1);
    EXPECT_EQ(ListItem(*d.proxysbox, 1), "Proxy 1.");
    EXPECT_EQ(d.proxyusernameedit->Text(), "puser1");
    // A tab click shows its page.
    TabCtrl_SetCurSel(d.pagecontrol->Handle(), 5);
    NMHDR header = {d.pagecontrol->Handle(), 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(d.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(d.pagecontrol->ActivePage(), d.mailtab);
    EXPECT_TRUE(Shown(d.popserveredit->Handle()));
    EXPECT_FALSE(Shown(d.autoclosecbox->Handle()));
}

TEST_F(ConfigformTest, TypedNumbersAreStoredOnOkAsTheNextStartReadsThem)
{
    struct tcase {
        const char* headline;
        int32_t expected;
    };
    // "abc" is not a number and 3 is too small, so both store 60, while 5 is stored as typed.
    for (const tcase& c : {tcase{"abc", 60}, tcase{"3", 60}, tcase{"5", 5}}) {
        // The settings object outlives every pass of the loop, so the interval is set back to 60
        // before each dialog opens.
        settings.autochangeinterval = 60;
        Tconfigform& d = Open();
        Type(*d.headlinecheckintervaledit, c.headline);
        // Each unusable text falls back on OK: "x" stores -1, an empty mail interval 19, "many" a
        // log limit of 512, an empty time host the default host.
        Type(*d.autochangeintervaledit, "x");
        Type(*d.mailautocheckintervaledit, "");
        Type(*d.serverloglimitedit, "many");
        Type(*d.sntphostedit, "");
        // Nothing is stored before OK.
        EXPECT_EQ(settings.autochangeinterval, 60);
        Click(*d.okbutton);
        EXPECT_TRUE(d.OkPressed());
        EXPECT_EQ(settings.headlineautocheckinterval, c.expected) << c.headline;
        EXPECT_EQ(settings.autochangeinterval, -1);
        EXPECT_EQ(settings.mailautocheckinterval, 19);
        EXPECT_EQ(server.loglimit, 512);
        EXPECT_EQ(settings.sntphost, tmainformsettings::DefaultSntpHost);
        // Freed so the next pass opens a new dialog filled from the settings as they now stand.
        Application().FreeForm(&d);
    }
}

TEST_F(ConfigformTest, AccountEditsWriteAtOnceAndTheListShowsHostsOnly)
{
    Tconfigform& d = Open();
    d.pagecontrol->SetActivePage(d.mailtab);
    // Clearing the host of account 3: its entry becomes the numbered name, the rest is kept.
    Type(*d.popserveredit, "");
    EXPECT_EQ(settings.mailhost[3], "");
    EXPECT_EQ(ListItem(*d.mailsbox, 3), "Account 3.");
    EXPECT_EQ(d.mailsbox->ItemIndex(), 3);
    EXPECT_EQ(settings.mailusername[3], "user3");
    EXPECT_EQ(settings.mailpassword[3], "mailsecret3");
    // APOP for this account only.
    Click(*d.apopcbox);
    for (int n = 0; n < tmainformsettings::AccountCount; ++n)
        EXPECT_EQ(settings.mailservermode[n], n == 3 ? 1 : 0) << n;
    // Another account: its fields and its own mode.
    Choose(*d.mailsbox, 2);
    EXPECT_EQ(settings.currentmailid, 2);
    EXPECT_EQ(d.popserveredit->Text(), "pop2.example");
    EXPECT_EQ(d.popserverpasswordedit->Text(), "mailsecret2");
    EXPECT_FALSE(d.apopcbox->Checked());
    EXPECT_EQ(settings.mailhost[2], "pop2.example") << "filling the fields stores nothing";
    Type(*d.popserverpasswordedit, "typed-secret");
    EXPECT_EQ(settings.mailpassword[2], "typed-secret");

    d.pagecontrol->SetActivePage(d.proxytab);
    // Proxy 1 is current, so the typed host goes to it and its list entry becomes the host.
    Type(*d.proxyedit, "gate.example:3128");
    EXPECT_EQ(settings.proxyhost[1], "gate.example:3128");
    EXPECT_EQ(ListItem(*d.proxysbox, 1), "gate.example:3128");
    Choose(*d.proxysbox, 4);
    EXPECT_EQ(settings.currentproxyid, 4);
    EXPECT_EQ(d.proxypasswordedit->Text(), "proxysecret4");

    // The password fields are masked; no list entry shows a password.
    for (TEdit* edit : {d.proxypasswordedit, d.popserverpasswordedit}) {
        EXPECT_TRUE(GetWindowLongA(edit->Handle(), GWL_STYLE) & ES_PASSWORD);
        EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    }
    for (TComboBox* list : {d.proxysbox, d.mailsbox})
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ListItem(*list, i).find("secret"), std::string::npos) << ListItem(*list, i);
}

TEST_F(ConfigformTest, ChangesMarkedAtOnceReachTheTimerAndTheWindowsWithoutOk)
{
    // Different tops, so moving both windows to the bottom line shows as a change.
    first->SetTop(200);
    second->SetTop(150);
    Tconfigform& d = Open();
    // One step right raises the delay from 50 to 51 and the timer keeps running.
    PressKey(*d.messagespeedbar, VK_RIGHT);
    EXPECT_EQ(timer.Delay(), 51u);
    EXPECT_TRUE(timer.Running());

    d.pagecontrol->SetActivePage(d.gfxtab);
    EXPECT_EQ(d.alphabar0->Position(), 255);
    // The first bar acts only on the characters: 255 goes to 254 there while the balloons stay at
    // 255.
    PressKey(*d.alphabar0, VK_LEFT);
    EXPECT_EQ(first->masteralpha(), 254);
    EXPECT_EQ(second->masteralpha(), 254);
    EXPECT_EQ(balloon0->masteralpha(), 255);
    // Home puts the second bar at its lowest position, and both balloons get an alpha of 16.
    PressKey(*d.alphabar1, VK_HOME);
    EXPECT_EQ(balloon0->masteralpha(), 16);
    EXPECT_EQ(balloon1->masteralpha(), 16);
    Click(*d.alwayslayeredcbox);
    for (twindow* w : {first, second, balloon0, balloon1})
        EXPECT_TRUE(w->alwayslayered()) << w->Name();

    // The bottom line is applied when the field is left: it is stored as 30 and both windows end
    // at a top of 0.
    Type(*d.desktopbottomedit, "30");
    Leave(*d.desktopbottomedit, *d.fademethodcbox);
    EXPECT_EQ(settings.desktopbottom, 30);
    EXPECT_EQ(first->Top(), 0);
    EXPECT_EQ(second->Top(), 0);

    // The status window is shown first, so the first click hides it.
    status->Show();
    d.pagecontrol->SetActivePage(d.developtab);
    // The window follows each click at once; the setting is stored only on OK. After three clicks
    // the box is unchecked, so OK stores false.
    Click(*d.statevisiblecbox);
    EXPECT_FALSE(status->Visible());
    Click(*d.statevisiblecbox);
    EXPECT_TRUE(status->Visible());
    EXPECT_TRUE(settings.statevisible);
    Click(*d.statevisiblecbox);
    EXPECT_TRUE(settings.statevisible) << "the setting itself waits for OK";
    Click(*d.okbutton);
    EXPECT_FALSE(settings.statevisible);
}

TEST_F(ConfigformTest, TheBottomLineActsWhenItsFieldIsLeftOrOkIsPressedNotPerKeystroke)
{
    struct tcase {
        const char* why;
        const char* typed;  // typed a character at a time; null: nothing typed
        bool leave;
        bool ok;
        int32_t stored;
        bool moved;
    };
    // Each case types its text one character at a time, then leaves the field or presses OK or
    // both, and gives the stored bottom line and whether the windows moved.
    const tcase cases[] = {
        {"typing alone changes nothing", "700", false, false, 12, false},
        {"leaving the field applies the whole number", "700", true, false, 700, true},
        {"Enter presses OK in the field: OK applies it", "-50", false, true, -50, true},
        {"passing through the field without typing moves nothing", nullptr, true, true, 12, false},
        {"a text that is not a number is 0", "ab", true, false, 0, true},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.why);
        // Reset on each pass, because the settings and windows outlive the loop.
        settings.desktopbottom = 12;
        first->SetTop(200);
        second->SetTop(150);
        Tconfigform& d = Open();
        d.pagecontrol->SetActivePage(d.gfxtab);
        EXPECT_EQ(d.desktopbottomedit->Text(), "12");
        if (c.typed) {
            const std::string typed = c.typed;
            // For "700" the field holds "7", "70", then "700", and after each step nothing is
            // stored or moved.
            for (size_t n = 1; n <= typed.size(); ++n) {
                Type(*d.desktopbottomedit, typed.substr(0, n));
                EXPECT_EQ(settings.desktopbottom, 12);
                EXPECT_EQ(first->Top(), 200);
                EXPECT_EQ(second->Top(), 150);
            }
        }
        if (c.leave)
            Leave(*d.desktopbottomedit, *d.fademethodcbox);
        if (c.ok)
            Click(*d.okbutton);
        EXPECT_EQ(settings.desktopbottom, c.stored);
        EXPECT_EQ(first->Top(), c.moved ? 0 : 200);
        EXPECT_EQ(second->Top(), c.moved ? 0 : 150);
        Application().FreeForm(&d);
    }
}

TEST_F(ConfigformTest, WithoutLayeredWindowsOrStatusWindowTheirControlsAreDisabled)
{
    // No layered windows and no status window: the alpha bars, their labels, the layered box and
    // the status box are disabled, while a control tied to neither stays enabled.
    targets.layeredavailable = false;
    targets.statuswindow = nullptr;
    Tconfigform& d = Open();
    for (TControl* c : std::initializer_list<TControl*>{d.alphabar0, d.alphabar1, d.alphabar0label,
                                                         d.alphabar1label, d.alwayslayeredcbox, d.statevisiblecbox})
        EXPECT_FALSE(IsWindowEnabled(c->Handle())) << c->Name();
    EXPECT_TRUE(IsWindowEnabled(d.developuicbox->Handle()));
}

TEST_F(ConfigformTest, TheCloseBoxAloneDoesNothingAndEscPressesOk)
{
    Tconfigform& d = Open();
    // The close box first, then Esc in a field of a page. Had the close box ended the dialog,
    // its result would be the cancel result and nothing stored.
    settings.developui = false;
    d.developuicbox->SetChecked(true);
    // Both messages are posted, so the modal loop in ShowModal handles the close box first and
    // then Esc in a proxy field; OK as the result and the stored check show that the close box
    // ended nothing.
    PostMessageA(d.Handle(), WM_CLOSE, 0, 0);
    PostMessageA(d.proxyedit->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_TRUE(d.OkPressed());
    EXPECT_TRUE(settings.developui);
}

TEST_F(ConfigformTest, TheBrowserButtonPutsTheChosenFileIntoTheField)
{
    Tconfigform& d = Open();
    std::string title, filter;
    // The runner stands in for the open dialog: it records the title and filter, checks that the
    // dialog is the owner and chooses a file.
    SetOpenDialogRunner([&](TOpenDialog& dialog, HWND owner) {
        title = dialog.Title;
        filter = dialog.Filter;
        EXPECT_EQ(owner, d.Handle());
        dialog.FileName = "C:\\Programs\\browser.exe";
        return true;
    });
    d.pagecontrol->SetActivePage(d.browsertab);
    Click(*d.browserbrowsebutton);
    EXPECT_EQ(d.browseredit->Text(), "C:\\Programs\\browser.exe");
    // The title is the built-in text in the built-in code page.
    EXPECT_EQ(title, "\x83u\x83\x89\x83" "E\x83U\x82\xb3\x82\xaa\x82\xb5");
    EXPECT_EQ(filter, "EXE (*.exe) | *.exe");
    // A runner that returns false is a cancelled choice: the field keeps the file chosen before.
    SetOpenDialogRunner([](TOpenDialog&, HWND) { return false; });
    Click(*d.browserbrowsebutton);
    EXPECT_EQ(d.browseredit->Text(), "C:\\Programs\\browser.exe") << "a cancelled choice changes nothing";
    // The chosen file is only in the field until OK stores it.
    EXPECT_TRUE(settings.browserfilename.empty());
    Click(*d.okbutton);
    EXPECT_EQ(settings.browserfilename, "C:\\Programs\\browser.exe");
}

TEST_F(ConfigformTest, CaptionsAndFontComeFromAShiftJisLanguageFile)
{
    // "テスト" and "自動" in Shift-JIS.
    const std::string test = "\x83" "e\x83X\x83g";
    const std::string automatic = "\x8e\xa9\x93\xae";
    // The strings section gives the dialog caption, the UI tab, the auto close box and the first
    // fade entry; the properties section gives the font face, height and character set.
    tmp.Write("japan.lcl", "name,x\r\nconfigform.strings\r\n{\r\nform.caption," + test + "\r\nuitab.caption," +
                               automatic + "\r\nautoclosecbox.caption," + test + automatic +
                               "\r\nfademethodcbox.none.caption," + automatic + "\r\n}\r\nsystem.properties\r\n{\r\n"
                               "system.font.name,TestFace\r\nsystem.font.height,15\r\nsystem.font.charset,hangeul\r\n}\r\n");
    tlanguagefile language(tmp.File("japan.lcl"));
    targets.language = &language;
    // Code page 932 is Shift-JIS, the code page the file's bytes are written in.
    targets.codepage = 932;
    targets.fonts = language.Fonts();
    Tconfigform& d = Open();
    EXPECT_EQ(WideText(d.Handle()), L"\u30c6\u30b9\u30c8");
    EXPECT_EQ(WideText(d.autoclosecbox->Handle()), L"\u30c6\u30b9\u30c8\u81ea\u52d5");
    wchar_t tab[64] = {};
    // The tab control fills the caller's buffer with the text of the tab at the given index.
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = tab;
    item.cchTextMax = 64;
    SendMessageW(d.pagecontrol->Handle(), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(tab), L"\u81ea\u52d5");
    SendMessageW(d.pagecontrol->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    // The file has no caption for tab 1, so it keeps the layout's text.
    EXPECT_EQ(std::wstring(tab), L"GFX") << "a caption the file does not give keeps the layout's";
    wchar_t fade[64] = {};
    SendMessageW(d.fademethodcbox->Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(fade));
    EXPECT_EQ(std::wstring(fade), L"\u81ea\u52d5");
    LOGFONTA font = {};
    // The font is read from a control, which shows that the file's font reaches the pages'
    // controls.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.autoclosecbox->Handle(), WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, "TestFace");
    EXPECT_EQ(font.lfHeight, 15);
    // The file names the hangeul character set, whose Windows value is 129.
    EXPECT_EQ(font.lfCharSet, 129);
}

// A language file of another code page that lacks keys: what it gives reads in its own code page,
// what it lacks shows the built-in Japanese text converted from the built-in code page (never its
// bytes read in the language's); the file dialog's built-in title reads right as well.
TEST_F(ConfigformTest, CaptionsTheLanguageFileLacksShowTheBuiltInTexts)
{
    struct tcase {
        const char* file;
        unsigned codepage;
        const char* title;         // form.caption in the file's code page
        const wchar_t* titleread;  // as the user reads it
    } cases[] = {
        // "기초 설정" in code page 949.
        {"korea.lcl", 949, "\xb1\xe2\xc3\xca \xbc\xb3\xc1\xa4", L"\uae30\ucd08 \uc124\uc815"},
        {"usa.lcl", 437, "Settings", L"Settings"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.file);
        // The tab "browsertab" and the label "browserlabel" are missing.
        tmp.Write(c.file, std::string("name,x\r\nconfigform.strings\r\n{\r\nform.caption,") + c.title +
                              "\r\nuitab.caption,UI\r\n}\r\n");
        tlanguagefile language(tmp.File(c.file));
        targets.language = &language;
        targets.codepage = c.codepage;
        targets.fonts = language.Fonts();
        Tconfigform& d = Open();
        EXPECT_EQ(WideText(d.Handle()), c.titleread);
        wchar_t tab[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = tab;
        item.cchTextMax = 64;
        SendMessageW(d.pagecontrol->Handle(), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(tab), L"UI");
        // Tab 4 is the browser page, whose caption this file does not give.
        SendMessageW(d.pagecontrol->Handle(), TCM_GETITEMW, 4, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::wstring(tab), L"\u30d6\u30e9\u30a6\u30b6");  // "ブラウザ"
        // The label is looked up by name and must be a label; the assert ends this case if it is
        // not.
        auto* label = dynamic_cast<TLabel*>(d.FindComponent("browserlabel"));
        ASSERT_NE(label, nullptr);
        // "サイトを開くプログラム"
        EXPECT_EQ(WideText(label->Handle()), L"\u30b5\u30a4\u30c8\u3092\u958b\u304f\u30d7\u30ed\u30b0\u30e9\u30e0");
        std::u16string dialogtitle;
        SetOpenDialogRunner([&](TOpenDialog& dialog, HWND) {
            // The title is converted with the code page the dialog carries, so the check passes
            // only when the title's bytes and that code page match.
            dialogtitle = CodePageToWide(dialog.Title, dialog.TitleCodePage);
            return false;
        });
        Click(*d.browserbrowsebutton);
        // "ブラウザさがし"
        EXPECT_EQ(std::wstring(dialogtitle.begin(), dialogtitle.end()), L"\u30d6\u30e9\u30a6\u30b6\u3055\u304c\u3057");
    }
}

// The main window's menu command: the server busy while the dialog is open, the settings saved
// after it with the passwords protected.
Tmainform* opened = nullptr;
// Set by the timer callback while the dialog runs, read by the test after the dialog closes.
bool busyseen = false;

// Runs inside the dialog's modal loop; the timer is killed first so it acts only once.
void CALLBACK TypeAndPressOk(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    for (size_t i = 0; i < Application().FormCount(); ++i) {
        auto* d = dynamic_cast<Tconfigform*>(Application().Form(i));
        if (!d)
            continue;
        // Records whether the main window's player is busy while the dialog is open.
        busyseen = opened->player().modalbusy;
        Type(*d->popserverpasswordedit, "plain-hunter2");
        Type(*d->headlinecheckintervaledit, "3");
        // Esc is posted so the modal loop handles it after this callback returns; Esc presses OK,
        // which closes the dialog and stores the typed values.
        PostMessageA(d->okbutton->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

TEST(ConfigformMainform, TheMenuCommandOpensTheDialogBusyAndSavesProtectedPasswordsAfter)
{
    Tmainform::TakeHotKeys = false;
    // Reset before the main window is made, so it starts with no leftover forms.
    Application().Reset();
    TestFolder tmp{"configmain"};
    // The protector is declared outside the block, so it outlives the main window that holds a
    // pointer to it.
    markingprotector protector;
    {
        std::unique_ptr<testing_support::TestModule> shiori;
        Tmainform& m = testing_support::CreateMainformWithTestModule(tmp, shiori);
        m.SetPasswordProtector(&protector);
        // Set to 90 so that storing 60 afterwards shows the dialog's value was saved.
        m.headlineautocheckinterval = 90;
        // The dialog works on this window's settings, step timer and windows.
        const tconfigtargets targets = m.ConfigTargets();
        EXPECT_EQ(targets.settings, static_cast<tmainformsettings*>(&m));
        EXPECT_EQ(targets.messagetimer, m.messagetimer2());
        EXPECT_EQ(targets.characters[0], &m);
        EXPECT_EQ(targets.alwaystrayiconinvisible, &m.alwaystrayiconinvisible);
        EXPECT_EQ(targets.language, m.language());
        // The callback reaches the main window only through this global.
        opened = &m;
        busyseen = false;
        // A thread timer with no window, due in 20 ms, so it fires inside the modal loop started
        // by the next line.
        SetTimer(nullptr, 0, 20, TypeAndPressOk);
        // Blocks until the dialog closes.
        m.configurationinternalbuttonClick();
        EXPECT_TRUE(busyseen);
        EXPECT_FALSE(m.player().modalbusy);
        // In memory the password stays as typed; only the saved file holds its sealed form.
        EXPECT_EQ(m.mailpassword[0], "plain-hunter2");
        // The typed 3 is too small, so 60 is stored, as in the typed numbers test.
        EXPECT_EQ(m.headlineautocheckinterval, 60);
        for (size_t i = 0; i < Application().FormCount(); ++i)
            EXPECT_EQ(dynamic_cast<Tconfigform*>(Application().Form(i)), nullptr) << "the dialog is gone";
        // Saved at once, the password only in its protected form.
        const std::string saved = tmp.Read("profile\\mainform.txt");
        EXPECT_NE(saved.find("headlineautocheckinterval,60\r\n"), std::string::npos);
        EXPECT_EQ(saved.find("hunter2"), std::string::npos);
        // The marking protector turns "plain-hunter2" into "#2retnuh-nialp", and the saved line
        // holds that value as SealedPasswordText writes it.
        EXPECT_NE(saved.find("mailpassword0," + SealedPasswordText("#2retnuh-nialp") + "\r\n"), std::string::npos);
        // The forms are destroyed inside the block, before the test module goes out of scope.
        Application().DestroyForms();
    }
    // The global pointer, the forms and the profile folder are reset, so nothing from this test
    // reaches another.
    opened = nullptr;
    Application().Reset();
    SetWindowProfileFolder("");
}

}  // namespace
