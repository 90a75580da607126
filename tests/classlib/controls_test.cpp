/*
 * Tests the form and control classes against real windows. tdialog places its controls in Layout,
 * and Application().CreateForm turns each into a child window that carries the settings made
 * before it existed. The tests cover tab-order focus and Enter and Esc pressing the one button
 * through the message loop. They also cover ShowModal disabling other forms and returning
 * ModalResult, code-page conversion in combo boxes and font names, and the dialog's background
 * colour. The fixture resets the application before and after each test so that no form outlives
 * its test.
 */
#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A small dialog as the language program has it: a label, a drop-down list and one button that
// both Enter and Esc press.
class tdialog : public TForm {
public:
    tdialog() : TForm("setupform") {}
    TLabel* label = nullptr;
    TComboBox* list = nullptr;
    TButton* ok = nullptr;
    TCheckBox* check = nullptr;
    TEdit* password = nullptr;
    int oks = 0;

protected:
    void Layout() override
    {
        layout.style = WS_POPUP | WS_CAPTION;
        layout.clientwidth = 427;
        layout.clientheight = 85;
        // Own creates the control, keeps it with the form and returns a reference, so these
        // pointers stay valid as long as the form does.
        label = &Own<TLabel>("language", 13, 16, 45, 12);
        label->SetCaption("language");
        list = &Own<TComboBox>("languagecbox", 72, 14, 337, 20);
        list->AddItem("Japanese");
        list->AddItem("English");
        list->TabOrder = 0;
        ok = &Own<TButton>("okbutton", 336, 48, 75, 25);
        ok->TabOrder = 1;
        ok->SetCaption("OK");
        // With both Default and Cancel set, Enter and Esc each press this one button, which the
        // key test counts in oks.
        ok->Default = true;
        ok->Cancel = true;
        ok->OnClick = [this](TButton&) { ++oks; };
        check = &Own<TCheckBox>("check", 10, 50, 60, 16);
        check->TabOrder = 2;
        // Set before the window exists; the creation test reads it back as checked from the made
        // window.
        check->SetChecked(true);
        password = &Own<TEdit>("password", 80, 50, 100, 20);
        password->PasswordChar = '*';
        password->TabOrder = 3;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { Application().Reset(); }
    void TearDown() override { Application().Reset(); }
};

std::string WindowText(HWND h)
{
    // Zero-filled so a failed call yields an empty string; longer text is cut to 255 characters.
    char text[256] = {};
    GetWindowTextA(h, text, sizeof(text));
    return text;
}

}  // namespace

TEST_F(ControlsTest, ControlsBecomeChildWindowsWithTheirSettings)
{
    tdialog& d = Application().CreateForm<tdialog>();
    ASSERT_NE(d.label->Handle(), nullptr);
    EXPECT_EQ(GetParent(d.label->Handle()), d.Handle());
    EXPECT_EQ(WindowText(d.label->Handle()), "language");
    EXPECT_EQ(WindowText(d.ok->Handle()), "OK");
    EXPECT_EQ(SendMessageA(d.list->Handle(), CB_GETCOUNT, 0, 0), 2);
    // No item is selected until code or the user picks one, which reads as -1.
    EXPECT_EQ(d.list->ItemIndex(), -1);
    d.list->SetItemIndex(1);
    EXPECT_EQ(d.list->ItemIndex(), 1);
    // AddItem must reach an existing window as well as the list kept for later creation, so the
    // window's count goes from 2 to 3.
    d.list->AddItem("Korean");  // added after the window exists
    EXPECT_EQ(SendMessageA(d.list->Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(d.check->Checked());
    d.check->SetChecked(false);
    EXPECT_FALSE(d.check->Checked());
    d.password->SetText("secret");
    EXPECT_EQ(d.password->Text(), "secret");
    EXPECT_EQ(SendMessageA(d.password->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_TRUE(d.HasControls());
}

TEST_F(ControlsTest, TheFocusGoesToTheFirstControlInTabOrder)
{
    tdialog& d = Application().CreateForm<tdialog>();
    d.Show();
    SetForegroundWindow(d.Handle());
    SetFocus(d.Handle());
    // Focus given to the form passes to the control with TabOrder 0, the combo box, not to the
    // first one created.
    EXPECT_EQ(GetFocus(), d.list->Handle());
}

TEST_F(ControlsTest, EnterAndEscPressTheDialogButtonsThroughTheLoop)
{
    tdialog& d = Application().CreateForm<tdialog>();
    d.Show();
    // The keys are posted to the focused combo box, not the button; only the form's key handling,
    // run by ProcessMessages, can turn them into a press of ok.
    PostMessageA(d.list->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Application().ProcessMessages();
    EXPECT_EQ(d.oks, 1);
    PostMessageA(d.list->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    Application().ProcessMessages();
    EXPECT_EQ(d.oks, 2);
    // A click reaches the button as its notification.
    d.Perform(WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(d.ok->Handle()));
    EXPECT_EQ(d.oks, 3);
}

TEST_F(ControlsTest, ShowModalEndsWithTheButtonsResultAndKeepsTheOtherFormsDisabledMeanwhile)
{
    tdialog& main = Application().CreateForm<tdialog>();
    tdialog& box = Application().CreateForm<tdialog>();
    box.ok->ModalResult = mrOk;
    bool mainenabled = true;
    box.ok->OnClick = [&](TButton&) { mainenabled = IsWindowEnabled(main.Handle()) != FALSE; };
    // Posted before ShowModal so it waits in the queue; the modal loop dispatches it, the handler
    // records main's state while the box is modal, and ModalResult ends the loop.
    PostMessageA(box.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(box.ok->Handle()));
    EXPECT_EQ(box.ShowModal(), mrOk);
    EXPECT_FALSE(mainenabled);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_FALSE(box.Visible());

    // Closing the box without a button ends ShowModal with mrCancel and must not end the
    // application.
    PostMessageA(box.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(box.ShowModal(), mrCancel);
    EXPECT_FALSE(Application().Terminated());
}

TEST_F(ControlsTest, AComboBoxWithACodePageShowsItsItemsConverted)
{
    tdialog& d = Application().CreateForm<tdialog>();
    auto made = std::make_unique<TComboBox>("wide", 72, 50, 200, 20);
    made->CodePage = 932;
    // The item is held until Adopt gives the control a window; the second AddItem checks the path
    // for an existing window.
    made->AddItem("\x93\xfa\x96\x7b\x8c\xea");  // made before its window
    TComboBox& wide = *made;
    d.Adopt(std::move(made));
    ASSERT_NE(wide.Handle(), nullptr);
    // Only a control with a CodePage gets a Unicode window; the plain list stays ANSI.
    EXPECT_TRUE(IsWindowUnicode(wide.Handle()));
    EXPECT_FALSE(IsWindowUnicode(d.list->Handle()));
    wide.AddItem("\x83\x41\x83\x8b");  // and after
    wchar_t text[32] = {};
    ASSERT_EQ(SendMessageW(wide.Handle(), CB_GETCOUNT, 0, 0), 2);
    SendMessageW(wide.Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"\u65e5\u672c\u8a9e");
    SendMessageW(wide.Handle(), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"\u30a2\u30eb");
    // Item returns the stored bytes, not the converted text shown by the window.
    EXPECT_EQ(wide.Item(1), "\x83\x41\x83\x8b");
}

TEST_F(ControlsTest, AFontNameIsReadInItsOwnCodePage)
{
    TFont font;
    font.name = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    font.codepage = 932;
    font.height = -12;
    HFONT h = CreateFontOf(font);
    ASSERT_NE(h, nullptr);
    LOGFONTW lf = {};
    GetObjectW(h, sizeof lf, &lf);
    // The face name must come back converted from its code page rather than read as the process's
    // ANSI text; the height passes through unchanged.
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af");
    EXPECT_EQ(lf.lfHeight, -12);
    DeleteObject(h);
}

TEST_F(ControlsTest, ADialogPaintsTheSystemsDialogColourBehindItsControls)
{
    tdialog& d = Application().CreateForm<tdialog>();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 8, 8};
    // Filled black first, so a pass proves that the erase painted over it; the return of 1 reports
    // the background as erased.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(d.Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 4, 4), GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
