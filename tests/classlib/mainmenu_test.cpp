/*
 * Tests a main menu bar and a read-only memo on one form. tbarform builds two root items with
 * children in Layout and attaches the bar in FormCreate. Opening a root's popup (WM_INITMENUPOPUP)
 * runs that root's OnClick, which sets its children's check marks before the menu shows.
 * WM_COMMAND with an item's Command id runs the item's OnClick, and WM_MENUSELECT sets the
 * application hint from the item's Hint. The memo test checks the line text, the read-only style,
 * and that Esc and Enter reach the memo's OnKeyDown.
 */
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/mainmenu.h"
#include "classlib/memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form with a menu bar of two roots and a memo: the first root checks its items when it opens.
class tbarform : public TForm {
public:
    tbarform() : TForm("barform") {}
    TMainMenu* bar = nullptr;
    TMenuItem* first = nullptr;
    TMenuItem* second = nullptr;
    TMemo* memo = nullptr;
    int opened = 0;
    int clicked = 0;
    bool checkonopen = false;
    std::vector<WORD> memokeys;

protected:
    void Layout() override
    {
        layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        layout.clientwidth = 300;
        layout.clientheight = 120;
        // The bar is only built here; it is given to the window in FormCreate, once the form's
        // window exists.
        bar = &Own<TMainMenu>("MainMenu1");
        first = &bar->Items().Add("First(&F)", "first");
        // Runs on each opening of the root's popup, so the check marks follow checkonopen at the
        // moment of opening.
        first->OnClick = [this](TMenuItem& root) {
            ++opened;
            for (size_t i = 0; i < root.Count(); ++i)
                root.Item(i).Checked = checkonopen;
        };
        for (const char* caption : {"one", "two"}) {
            TMenuItem& item = first->Add(caption, caption);
            item.Hint = std::string("picture of ") + caption;
            item.OnClick = [this](TMenuItem&) { ++clicked; };
        }
        second = &bar->Items().Add("Second(&S)", "second");
        second->Add("three", "three");
        memo = &Own<TMemo>("memo", 10, 10, 200, 80);
        // The key arrives by reference; Esc is recorded, then set to 0, and the caller sees that
        // change.
        memo->OnKeyDown = [this](WORD& key) {
            memokeys.push_back(key);
            if (key == VK_ESCAPE)
                key = 0;
        };
    }
    void FormCreate() override { bar->Attach(); }
};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override { Application().Reset(); }
    void TearDown() override
    {
        // OnHint may capture locals of a test, such as the hints vector, so it is cleared before
        // they go out of use.
        Application().OnHint = nullptr;
        Application().Reset();
    }
};

std::string MenuText(HMENU menu, UINT position)
{
    char text[128] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(MainMenuTest, TheBarKeepsTheClientSizeAndShowsTheRoots)
{
    tbarform& form = Application().CreateForm<tbarform>();
    ASSERT_NE(form.bar->Handle(), nullptr);
    EXPECT_EQ(GetMenu(form.Handle()), form.bar->Handle());
    // Attaching the bar must not take room from the client area: it stays 300 by 120.
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.ClientHeight(), 120);
    EXPECT_EQ(GetMenuItemCount(form.bar->Handle()), 2);
    EXPECT_EQ(MenuText(form.bar->Handle(), 0), "First(&F)");
    EXPECT_EQ(MenuText(form.bar->Handle(), 1), "Second(&S)");
    EXPECT_EQ(GetMenuItemCount(form.bar->RootMenu(0)), 2);
}

TEST_F(MainMenuTest, ARootReportsItsOpeningAndItsMenuShowsTheStatesItSet)
{
    tbarform& form = Application().CreateForm<tbarform>();
    HMENU menu = form.bar->RootMenu(0);
    ASSERT_NE(menu, nullptr);
    // Alternating states prove that each opening sets the marks again, and the count staying 2
    // shows that the items are not added twice.
    for (bool check : {true, false, true}) {
        form.checkonopen = check;
        SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        ASSERT_EQ(GetMenuItemCount(menu), 2);
        for (UINT i = 0; i < 2; ++i)
            EXPECT_EQ((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0, check) << i;
    }
    EXPECT_EQ(form.opened, 3);
    // Another root's menu is no business of the first.
    SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(form.bar->RootMenu(1)), 0);
    EXPECT_EQ(form.opened, 3);
}

TEST_F(MainMenuTest, ItemsAreClickedAndTheirHintsReported)
{
    tbarform& form = Application().CreateForm<tbarform>();
    HMENU menu = form.bar->RootMenu(0);
    SendMessageA(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    const UINT id = GetMenuItemID(menu, 1);
    // The window's item id at position 1 is the one the item reports, so WM_COMMAND with it runs
    // that item's OnClick.
    EXPECT_EQ(id, form.first->Item(1).Command());
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    EXPECT_EQ(form.clicked, 1);

    std::vector<std::string> hints;
    Application().OnHint = [&hints] { hints.push_back(Application().Hint()); };
    SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(id, MF_STRING), reinterpret_cast<LPARAM>(menu));
    // Flags 0xFFFF with no menu mean the menu closed, which clears the hint to "".
    SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0], "picture of two");
    EXPECT_EQ(hints[1], "");
}

TEST_F(MainMenuTest, TheMemoIsReadOnlyWithItsLinesAndGivesEscAndEnterToItsForm)
{
    tbarform& form = Application().CreateForm<tbarform>();
    form.memo->SetLines({"first", "", "third"});
    form.memo->InsertLine(0, "top");
    // Lines are joined by CR LF with no trailing break, and the empty middle line gives the
    // doubled break; InsertLine(0) puts its line first.
    EXPECT_EQ(form.memo->Text(), "top\r\nfirst\r\n\r\nthird");
    char text[256] = {};
    GetWindowTextA(form.memo->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "top\r\nfirst\r\n\r\nthird");
    const LONG style = GetWindowLongA(form.memo->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_MULTILINE);
    // Typing changes nothing.
    SendMessageA(form.memo->Handle(), WM_CHAR, 'x', 0);
    GetWindowTextA(form.memo->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "top\r\nfirst\r\n\r\nthird");

    // Esc and Enter through the message loop, as the user presses them with the memo focused.
    form.Show();
    SetFocus(form.memo->Handle());
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
        MSG msg = {};
        msg.hwnd = form.memo->Handle();
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        // Dispatch is fed a hand-built message rather than the queue, as the loop would hand over
        // a key pressed in the focused memo.
        Application().Dispatch(msg);
    }
    // Both keys reach the memo's handler in order; its clearing of Esc does not stop the record.
    ASSERT_EQ(form.memokeys.size(), 2u);
    EXPECT_EQ(form.memokeys[0], VK_ESCAPE);
    EXPECT_EQ(form.memokeys[1], VK_RETURN);
}

}  // namespace
