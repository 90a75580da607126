// The preference dialog over fixture package folders, the about box, and the main window's items
// that open them (with the usage window's items).
#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/mainmenu.h"
#include "classlib/memo.h"
#include "core/messagebox.h"
#include "host/dialogs/_preferenceform.h"
#include "host/dialogs/_realizeform.h"
#include "host/dialogs/_versionforms.h"
#include "foundation/imageloaders.h"
#include "host/mainform/ghostsite.h"
#include "host/windows/bannerform.h"
#include "tests/host/mainform/mainformtesting.h"
#include "host/dialogs/versiondialogs.h"
#include "tests/common/testfolder.h"
#include "tests/host/dialogs/dialogtesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::FindOwnWindow;
using testing_support::RunLater;
using testing_support::TestFolder;

namespace {

// ---- Preference dialog ----

// A window that counts the "Sakura" messages with wParam 0 it gets.
int sakurazeros = 0;
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // RegisterWindowMessageA returns the same id for the same name throughout a session, so
    // looking it up on each message matches whatever id the dialog sends under "Sakura". Every
    // other message, and this one too, still goes to DefWindowProcA.
    if (message == RegisterWindowMessageA("Sakura") && wparam == 0)
        ++sakurazeros;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The class is registered only once per process, because the static flag outlives each fixture.
// Every later SetUp just creates another window of that class.
HWND MakeRecorder()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "preferencerecorder";
        RegisterClassExA(&wc);
        registered = true;
    }
    // A 1x1 popup that is never shown. It only has to receive the messages sent to the site's main
    // window, and TearDown destroys it.
    return CreateWindowExA(0, "preferencerecorder", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

bool Hidden(const std::string& folder)
{
    const DWORD a = GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the hidden bit included, so without the first
    // test a deleted folder would count as hidden.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
}

std::vector<std::string> Captions(const TMenuItem& root)
{
    // The captions are kept in menu order, so the tests can compare them against the expected sort
    // order.
    std::vector<std::string> captions;
    for (size_t i = 0; i < root.Count(); ++i)
        captions.push_back(root.Item(i).Caption);
    return captions;
}

// This returns the first item with that caption. The static_cast requires the dialog to fill its
// roots with tmenuitemex items.
Tpreferenceform::tmenuitemex& ItemOf(TMenuItem& root, const std::string& caption)
{
    for (size_t i = 0; i < root.Count(); ++i)
        if (root.Item(i).Caption == caption)
            return static_cast<Tpreferenceform::tmenuitemex&>(root.Item(i));
    // Throwing makes gtest fail the test at once, instead of letting it go on with no item.
    throw std::runtime_error("no item " + caption);
}

// Packages: ghosts with their names in the top "descript.txt", only in "ghost\master\", in
// neither; balloons and plug-ins; a language file in Shift-JIS.
void MakePackages(const TestFolder& tmp)
{
    namespace fs = std::filesystem;
    // The layout puts "zed" with a top descript.txt, "mas" named only under ghost\master, "plain"
    // with no name file, and "kana" with a Shift-JIS name. "b2" and "plugin\p1"'s banner get no
    // files of their own.
    for (const char* folder : {"ghost\\zed", "ghost\\mas\\ghost\\master", "ghost\\plain", "ghost\\kana",
                               "balloon\\b1", "balloon\\b2", "plugin\\p1", "language"})
        fs::create_directories(tmp.File(folder));
    tmp.Write("ghost\\zed\\descript.txt", "name,Zed\r\n");
    // The thumbnail is empty; only its existence matters, as the file the ghost's hint names.
    tmp.Write("ghost\\zed\\thumbnail.png", "");
    tmp.Write("ghost\\mas\\ghost\\master\\descript.txt", "name,Master name\r\n");
    // "さくら": its first byte 0x82 sorts after every ASCII caption.
    tmp.Write("ghost\\kana\\descript.txt", "name,\x82\xb3\x82\xad\x82\xe7\r\n");
    // "b2" gets no descript.txt, so its menu caption falls back to the folder name "b2".
    tmp.Write("balloon\\b1\\descript.txt", "name,Balloon one\r\n");
    tmp.Write("plugin\\p1\\descript.txt", "name,Plug\r\n");
    // "設定画面" as the caption, a font of its own.
    tmp.Write("language\\japan.lcl",
              "name,Japanese\r\npreferenceform.strings\r\n{\r\nform.caption,\x90\xdd\x92\xe8\x89\xe6\x96\xca\r\n}\r\n"
              "system.properties\r\n{\r\nsystem.font.name,Arial\r\nsystem.font.height,14\r\n}\r\n");
}

class PreferenceFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        MakePackages(tmp);
        recorder = MakeRecorder();
        sakurazeros = 0;
        // The site's folders end in a backslash, while the files are built with tmp.File.
        site.programfolder = tmp.Path() + "\\";
        site.languagefile = tmp.File("language\\japan.lcl");
        site.shellfolder = tmp.File("ghost\\zed\\shell\\master\\");
        site.masterfolder = tmp.File("ghost\\zed\\ghost\\master\\");
        // Whatever the dialog sends to its main window reaches RecorderProc, which counts the
        // zero-wParam "Sakura" messages.
        site.mainwindow = recorder;
    }
    void TearDown() override
    {
        // Pending RunLater callbacks are cleared first, so none of them can run against forms that
        // Reset frees.
        testing_support::ClearLater();
        Application().Reset();
        DestroyWindow(recorder);
        // ShowHint is static, and a test's lambda captures locals by reference. Leaving it set
        // would let the next test call into a dead frame.
        Tpreferenceform::ShowHint = nullptr;
    }
    TestFolder tmp{"preference"};
    tpreferencesite site;
    HWND recorder = nullptr;
};

TEST_F(PreferenceFormTest, ItemsTakeTheirNamesWithFallbacksInFirstByteOrder)
{
    Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
    // The caption is the language file's bytes unchanged, compared byte for byte.
    EXPECT_EQ(form.Caption(), "\x90\xdd\x92\xe8\x89\xe6\x96\xca");
    EXPECT_EQ(form.ClientWidth(), 446);
    EXPECT_EQ(form.ClientHeight(), 200);
    ASSERT_NE(GetMenu(form.Handle()), nullptr);
    // The menu bar holds three menus.
    EXPECT_EQ(GetMenuItemCount(GetMenu(form.Handle())), 3);
    const std::vector<std::string> ghosts = Captions(*form.ghostroot);
    ASSERT_EQ(ghosts.size(), 4u);
    // "Master name" and "Zed" by their first bytes, "plain" (the folder's name) after the capitals,
    // the Shift-JIS name last.
    EXPECT_EQ(ghosts, (std::vector<std::string>{"Master name", "Zed", "plain", "\x82\xb3\x82\xad\x82\xe7"}));
    EXPECT_EQ(Captions(*form.balloonroot), (std::vector<std::string>{"Balloon one", "b2"}));
    EXPECT_EQ(Captions(*form.hsroot), (std::vector<std::string>{"Plug"}));
    // Hints: the ghost's own thumbnail, else its master's; a plug-in's banner.
    EXPECT_EQ(ItemOf(*form.ghostroot, "Zed").Hint, tmp.File("ghost\\zed\\thumbnail.png"));
    // "plain" has no thumbnail, so its hint is the master folder's thumbnail path, even though
    // that file was never written.
    EXPECT_EQ(ItemOf(*form.ghostroot, "plain").Hint, tmp.File("ghost\\plain\\ghost\\master\\thumbnail.png"));
    EXPECT_EQ(ItemOf(*form.balloonroot, "b2").Hint, tmp.File("balloon\\b2\\thumbnail.png"));
    EXPECT_EQ(ItemOf(*form.hsroot, "Plug").Hint, tmp.File("plugin\\p1\\banner.png"));
    EXPECT_EQ(ItemOf(*form.hsroot, "Plug").path, tmp.File("plugin\\p1"));
    // Without the caption key the caption is empty.
    Application().Reset();
    tmp.Write("language\\japan.lcl", "name,Japanese\r\n");
    Tpreferenceform& bare = Application().CreateForm<Tpreferenceform>(site);
    EXPECT_EQ(bare.Caption(), "");
    // Without a language file the built-in title reads right in a language of another code page.
    Application().Reset();
    site.languagefile.clear();
    site.codepage = 949;
    Tpreferenceform& builtin = Application().CreateForm<Tpreferenceform>(site);
    wchar_t title[32] = {};
    // The title is read with the wide API, so a built-in title that was converted through code
    // page 949 would not compare equal.
    GetWindowTextW(builtin.Handle(), title, 32);
    EXPECT_EQ(std::wstring(title), L"\u8a2d\u5b9a");  // "設定"
}

TEST_F(PreferenceFormTest, AClickSwitchesTheHiddenAttributeSeenWhenTheRootOpensAgain)
{
    Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
    const std::string zed = tmp.File("ghost\\zed");
    // This leaves only the system bit set. The click must then add or remove the hidden bit and
    // keep the system bit.
    ASSERT_TRUE(SetFileAttributesA(zed.c_str(), FILE_ATTRIBUTE_SYSTEM));
    HMENU menu = form.MainMenu1->RootMenu(0);
    // Sending WM_INITMENUPOPUP for the root menu makes the form read the attributes from disk
    // again. Each ghost that is not hidden shows a check mark.
    auto open = [&] { SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0); };
    auto checked = [&](const std::string& caption) {
        // The check state is read from the Win32 menu by command id, and separately from the
        // item's Checked field below, so both views are tested.
        const UINT id = ItemOf(*form.ghostroot, caption).Command();
        return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    open();
    EXPECT_TRUE(checked("Zed"));
    EXPECT_TRUE(checked("plain"));
    // The click as the menu reports it.
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(ItemOf(*form.ghostroot, "Zed").Command(), 0), 0);
    EXPECT_TRUE(Hidden(zed));
    // Only the hidden attribute changed.
    EXPECT_TRUE(GetFileAttributesA(zed.c_str()) & FILE_ATTRIBUTE_SYSTEM);
    open();
    EXPECT_FALSE(checked("Zed"));
    EXPECT_FALSE(ItemOf(*form.ghostroot, "Zed").Checked);
    EXPECT_TRUE(checked("plain"));
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(ItemOf(*form.ghostroot, "Zed").Command(), 0), 0);
    EXPECT_FALSE(Hidden(zed));
    EXPECT_TRUE(GetFileAttributesA(zed.c_str()) & FILE_ATTRIBUTE_SYSTEM);
    open();
    EXPECT_TRUE(checked("Zed"));
    // The folder's attributes are reset at the end, since the test left the system bit on them.
    SetFileAttributesA(zed.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PreferenceFormTest, AFolderDeletedMeanwhileShowsUncheckedAndItsClickDoesNothing)
{
    Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
    const std::string plain = tmp.File("ghost\\plain");
    std::filesystem::remove_all(plain);
    // ghostrootClick refreshes the check marks just as opening the root does. A missing folder
    // reads as unchecked, not as hidden.
    form.ghostrootClick();
    EXPECT_FALSE(ItemOf(*form.ghostroot, "plain").Checked);
    EXPECT_TRUE(ItemOf(*form.ghostroot, "Zed").Checked);
    ItemOf(*form.ghostroot, "plain").Click();
    // Clicking a missing folder's item does not create the folder again.
    EXPECT_EQ(GetFileAttributesA(plain.c_str()), INVALID_FILE_ATTRIBUTES);
    // A plain file in its place is no package folder: left alone as well.
    tmp.Write("ghost\\plain", "x");
    ItemOf(*form.ghostroot, "plain").Click();
    EXPECT_FALSE(Hidden(plain));
    form.ghostrootClick();
    EXPECT_FALSE(ItemOf(*form.ghostroot, "plain").Checked);
}

TEST_F(PreferenceFormTest, HintsGoToTheBannerAndTheEndTellsTheMainWindow)
{
    std::vector<std::string> shown;
    // Every hint the dialog shows is recorded in order, including the empty hint shown when the
    // menu closes.
    Tpreferenceform::ShowHint = [&shown](const std::string& hint) { shown.push_back(hint); };
    bool mainhint = false;
    // OnHint is the main window's handler. It must stay silent while the dialog runs, because the
    // dialog puts in its own hint handling.
    Application().OnHint = [&mainhint] { mainhint = true; };
    // RunLater keeps calling the callback while it returns false, so this waits until the modal
    // dialog's window exists.
    RunLater(50, [&] {
        HWND window = FindOwnWindow("Tpreferenceform");
        if (!window)
            return false;
        HMENU menu = GetSubMenu(GetMenu(window), 0);
        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        // In first-byte order "Master name" is item 0, so item 1 is "Zed".
        const UINT id = GetMenuItemID(menu, 1);  // "Zed"
        SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(id, MF_STRING), reinterpret_cast<LPARAM>(menu));
        // A WM_MENUSELECT with flags 0xFFFF and no menu handle is how Windows reports that the
        // menu closed.
        SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    {
        Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
        form.ShowModal();
        // The dialog has not yet told the main window anything while ShowModal runs. The single
        // "Sakura" message arrives only after the dialog ends.
        EXPECT_EQ(sakurazeros, 0);
        Application().FreeForm(&form);
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], tmp.File("ghost\\zed\\thumbnail.png"));
    EXPECT_EQ(shown[1], "");
    EXPECT_EQ(shown.back(), "");
    EXPECT_FALSE(mainhint);
    EXPECT_EQ(sakurazeros, 1);
    // The main window's hint handler is back.
    Application().SetHint("x");
    EXPECT_TRUE(mainhint);
}

TEST_F(PreferenceFormTest, AHintShowsItsPictureInTheBannerWindowUntilTheMenuCloses)
{
    BindRuloLibrary(testing_support::BinaryPath("bin") + "\\");
    BindPendraLibrary(testing_support::BinaryPath("bin") + "\\");
    // The empty thumbnail is overwritten with a real picture so the banner has something to load.
    // The last argument FALSE allows the overwrite.
    ASSERT_TRUE(CopyFileA(testing_support::BinaryPath("tests/host/shellpictures/red.png").c_str(),
                          tmp.File("ghost\\zed\\thumbnail.png").c_str(), FALSE));
    Tpreferenceform& form = Application().CreateForm<Tpreferenceform>(site);
    HMENU menu = form.MainMenu1->RootMenu(0);
    SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    const UINT zed = ItemOf(*form.ghostroot, "Zed").Command();
    SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(zed, MF_STRING), reinterpret_cast<LPARAM>(menu));
    ASSERT_NE(form.banner(), nullptr);
    EXPECT_EQ(form.banner()->ShownPath(), tmp.File("ghost\\zed\\thumbnail.png"));
    // The banner window holds the decoded picture, 20 pixels wide, not just its path.
    EXPECT_EQ(form.banner()->Picture().GetWidth(), 20);
    SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    // Closing the menu frees the banner window, and no Tbannerform is left among the forms.
    EXPECT_EQ(form.banner(), nullptr);
    for (size_t i = 0; i < Application().FormCount(); ++i)
        EXPECT_EQ(dynamic_cast<Tbannerform*>(Application().Form(i)), nullptr);
}

// ---- About box ----

class VersionFormTest : public ::testing::Test {
protected:
    void SetUp() override { Application().Reset(); }
    void TearDown() override
    {
        testing_support::ClearLater();
        Application().Reset();
    }
    TestFolder tmp{"versionform"};
};

TEST_F(VersionFormTest, TheRevealRunsOnceAndOnlyThenEscClosesTheBox)
{
    tversiondialogs dialogs;
    // With no picture file in the folder, the box draws its own white picture, 136 by 280 as the
    // next test measures.
    dialogs.programfolder = tmp.Path() + "\\";  // no "data\version.png"
    dialogs.author = "Author";
    // The callback records what it sees into this struct, and the checks run after Execute
    // returns.
    struct {
        bool seen = false, readyatfirst = true, openafterearly = false, replayed = false;
        std::vector<std::string> lines;
        std::string caption;
        COLORREF corner = 0, inside = 0, shadowless = 0, rightedge = 0, bottomedge = 0, innerframe = 0;
        DWORD style = 0;
        int attempts = 0;
    } seen;
    RunLater(50, [&] {
        Tversionforms* form = dialogs.form();
        if (!form || !form->Visible())
            return false;
        // On the first visit the reveal is still running. The box is open but not yet ready, and
        // each way of closing it is tried then.
        if (!seen.seen) {
            seen.seen = true;
            seen.readyatfirst = form->ready();
            seen.lines = form->memo->Lines();
            seen.caption = form->Caption();
            seen.style = static_cast<DWORD>(GetWindowLongA(form->Handle(), GWL_STYLE));
            // Esc, Enter and the close box during the reveal do nothing.
            SendMessageA(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
            SendMessageA(form->memo->Handle(), WM_KEYDOWN, VK_RETURN, 0);
            SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
            // A ModalResult still 0 means none of the three attempts closed the box.
            seen.openafterearly = form->ModalResult() == 0;
            return false;
        }
        if (!form->ready())
            return ++seen.attempts > 1000;
        // Activated again, it neither replays the reveal nor starts another.
        SendMessageA(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        Application().ProcessMessages();
        // A fraction below 1.0, or ready going false, would mean activation restarted the reveal.
        seen.replayed = form->fraction() < 1.0 || !form->ready();
        // Invalidate and Update force a paint, so the composed bitmap holds the finished frame
        // before its pixels are read.
        form->Invalidate();
        form->Update();
        TCanvas& composed = form->composed().Canvas();
        // In the 136x280 composition, (0,0) and (1,1) are the outer and inner frame. (135,100) is
        // the last column and (60,279) the last row. (60,270) is just inside the bottom edge,
        // where a shadow would fall.
        seen.corner = composed.Pixel(0, 0);
        seen.innerframe = composed.Pixel(1, 1);
        seen.inside = composed.Pixel(10, 10);
        seen.shadowless = composed.Pixel(60, 270);
        seen.rightedge = composed.Pixel(135, 100);
        seen.bottomedge = composed.Pixel(60, 279);
        SendMessageA(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    // Esc once the box is ready ends Execute with 1, and the box is then freed.
    EXPECT_EQ(dialogs.Execute(), 1);
    EXPECT_EQ(dialogs.form(), nullptr);
    EXPECT_EQ(Application().FormCount(), 0u);
    ASSERT_TRUE(seen.seen);
    EXPECT_FALSE(seen.readyatfirst);
    EXPECT_TRUE(seen.openafterearly);
    EXPECT_FALSE(seen.replayed);
    EXPECT_EQ(seen.caption, "About velmor");
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"velmor the \"vask\"", "v0.0.67 \"vask\" period 67", "",
                                                    "Build on October 20, 2001 (Sat)", "51543 steps unique code.",
                                                    "", "Author", VersionRightsNotice}));
    EXPECT_TRUE(seen.style & WS_SYSMENU);
    EXPECT_FALSE(seen.style & WS_THICKFRAME);
    EXPECT_FALSE(seen.style & WS_MINIMIZEBOX);
    // White picture in a frame: grey, black inside it, silver right and bottom.
    EXPECT_EQ(seen.corner & 0xFFFFFF, RGB(128, 128, 128));
    EXPECT_EQ(seen.innerframe & 0xFFFFFF, 0u);
    EXPECT_EQ(seen.inside & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(seen.shadowless & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(seen.rightedge & 0xFFFFFF, RGB(192, 192, 192));
    EXPECT_EQ(seen.bottomedge & 0xFFFFFF, RGB(192, 192, 192));
}

TEST_F(VersionFormTest, TheTitleIsWhiteOverABlackShadowOnTheWhitePicture)
{
    Tversionforms& form = Application().CreateForm<Tversionforms>(tmp.Path() + "\\");
    EXPECT_EQ(form.picture().GetWidth(), 136);
    EXPECT_EQ(form.picture().GetHeight(), 280);
    // The title is drawn onto a copy, titlepicture, and not onto picture itself.
    form.DrawTitle("velmor the \"vask\"");
    // Some pixels of the title copy are black (the shadow); the picture itself stays white.
    int black = 0;
    // Rows 120 to 159 span the vertical middle of the 280-row picture, where the title's shadow
    // pixels are counted.
    for (int y = 120; y < 160; ++y)
        for (int x = 0; x < 136; ++x)
            black += (form.titlepicture().Canvas().Pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(black, 0);
    // The centre of the untouched picture is still white, which shows that DrawTitle left picture
    // alone.
    EXPECT_EQ(form.picture().Canvas().Pixel(68, 140) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- The main window's items ----

class DialogItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        SetMessageBoxHandler(testing_support::AnswerOk);
        MakePackages(tmp);
        form = &testing_support::CreateMainformWithTestModule(tmp, shiori);
        // The main window must have its test module's host running before any item is clicked.
        ASSERT_TRUE(form->shiorihost());
    }
    void TearDown() override
    {
        testing_support::ClearLater();
        // The forms are destroyed before the test module they were created with is released.
        Application().DestroyForms();
        shiori.reset();
        Application().Reset();
        SetWindowProfileFolder("");
        SetMessageBoxHandler(nullptr);
    }
    TestFolder tmp{"dialogitems"};
    std::unique_ptr<testing_support::TestModule> shiori;
    Tmainform* form = nullptr;
};

TEST_F(DialogItemsTest, ThePreferenceItemRunsModalBusyHidesAGhostAndSavesTheSettings)
{
    const std::string profile = tmp.File("profile\\mainform.txt");
    // The settings file is removed first, so finding it afterwards shows that closing the dialog
    // saved the settings.
    std::filesystem::remove(profile);
    bool busy = false;
    RunLater(50, [&] {
        HWND window = FindOwnWindow("Tpreferenceform");
        if (!window)
            return false;
        // modalbusy is read while the dialog is still open; the test checks afterwards that it is
        // clear again.
        busy = form->player().modalbusy;
        for (size_t i = 0; i < Application().FormCount(); ++i)
            if (auto* dialog = dynamic_cast<Tpreferenceform*>(Application().Form(i)))
                ItemOf(*dialog->ghostroot, "Zed").Click();
        SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    form->configurationexternalbuttonClick();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(form->player().modalbusy);
    EXPECT_TRUE(Hidden(tmp.File("ghost\\zed")));
    EXPECT_TRUE(std::filesystem::exists(profile));
    EXPECT_EQ(FindOwnWindow("Tpreferenceform"), nullptr);
    // The ghost menu, made again, leaves the hidden ghost out.
    bool zed = false, plain = false;
    // GhostMenu reads the folders again, so the folder that the dialog just hid is left out. Its
    // items carry folder names relative to the program folder.
    for (const tghostmenuitem& item : form->GhostSite().GhostMenu(*form)) {
        zed |= item.folder == "ghost\\zed";
        plain |= item.folder == "ghost\\plain";
    }
    EXPECT_FALSE(zed);
    EXPECT_TRUE(plain);
    // The hidden bit set by the click is cleared again at the end.
    SetFileAttributesA(tmp.File("ghost\\zed").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DialogItemsTest, TheAboutItemRunsModalBusy)
{
    bool busy = false;
    RunLater(50, [&] {
        Tversionforms* box = form->versiondialog().form();
        if (!box || !box->ready())
            return false;
        busy = form->player().modalbusy;
        SendMessageA(box->Handle(), WM_KEYDOWN, VK_RETURN, 0);
        return true;
    });
    form->firststaffbuttonClick();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(form->player().modalbusy);
    EXPECT_EQ(FindOwnWindow("Tversionforms"), nullptr);
}

TEST_F(DialogItemsTest, OneUsageWindowAtATime)
{
    // A one-line usage file gives the window some data to open with.
    tmp.Write("realize.txt", "a\x01" "b\x01" "ghost\\a,10\x01" "d\r\n");
    form->realizeratesinglebuttonClick();
    EXPECT_TRUE(form->toolwindows().realizeformopen);
    size_t windows = 0;
    for (size_t i = 0; i < Application().FormCount(); ++i)
        windows += dynamic_cast<trealizeform*>(Application().Form(i)) != nullptr;
    EXPECT_EQ(windows, 1u);
    // The other item while it is open opens nothing.
    form->realizeratetotalbuttonClick();
    size_t after = 0;
    for (size_t i = 0; i < Application().FormCount(); ++i)
        after += dynamic_cast<trealizeform*>(Application().Form(i)) != nullptr;
    EXPECT_EQ(after, 1u);
    SendMessageA(FindOwnWindow("trealizeform"), WM_KEYDOWN, VK_ESCAPE, 0);
    // Processing the queued messages lets the Esc close the window and clear realizeformopen
    // before the checks.
    Application().ProcessMessages();
    EXPECT_FALSE(form->toolwindows().realizeformopen);
    EXPECT_EQ(FindOwnWindow("trealizeform"), nullptr);
}

}  // namespace
