/*
 * Tests tadvancedform through ttestwindow, a subclass with a fixed layout that records what the
 * base class forwards to its overridable hooks. Every form is made with Application().CreateForm,
 * and the fixture resets Application() before and after each test. Window profiles live in a
 * temporary folder: the form named X reads X.txt when created and writes it when destroyed, as
 * WriteProfile and ReadProfile assume. Keys reach a form in one of two ways: directly through
 * KeyDown, with the modifiers given as an argument, or posted through the message loop while
 * PressThroughTheLoop fakes the thread's keyboard state. Menu drawing is checked pixel by pixel on
 * memory bitmaps, so no menu ever has to be shown.
 */
#include "host/windows/advancedform.h"

#include "classlib/application.h"
#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Calls the protected KeyDown, turns each MouseWheel call into a string, counts SettingChanged
// calls, and runs onkey from FormKeyDown, so each test can check what the base class passed on.
class ttestwindow : public tadvancedform {
public:
    explicit ttestwindow(std::string name) : tadvancedform(std::move(name)) {}
    // Goes straight to KeyDown and skips the message loop, so the modifiers come only from shift
    // and never from the keyboard state.
    void Press(WORD key, TShiftState shift) { KeyDown(key, shift); }
    void MouseWheel(int keys, int delta, int x, int y) override
    {
        // Worked example from MessagesOfTheBaseClass: MK_SHIFT (4), delta -120 and the point (300,
        // -20) give "4 -120 300 -20".
        wheel = std::to_string(keys) + " " + std::to_string(delta) + " " + std::to_string(x) + " " + std::to_string(y);
    }
    void SettingChanged() override { ++settingchanges; }
    std::string wheel;
    int settingchanges = 0;
    // Runs inside FormKeyDown, which the base class calls before it moves the window.
    // AWindowFreedFromItsOwnKeyHandlerFinishesTheKeyFirst uses it to free the form in the middle
    // of a key.
    std::function<void()> onkey;

protected:
    void FormKeyDown(WORD&, TShiftState) override
    {
        if (onkey)
            onkey();
    }

protected:
    // These are the defaults the profile tests expect whenever a saved value is rejected: a popup
    // at (100, 80) with a 120 x 90 client area.
    void Layout() override
    {
        layout.style = WS_POPUP;
        layout.left = 100;
        layout.top = 80;
        layout.clientwidth = 120;
        layout.clientheight = 90;
    }
};

class AdvancedFormTest : public ::testing::Test {
protected:
    // A form from an earlier test would otherwise still be counted, and would still save into that
    // test's folder.
    void SetUp() override
    {
        Application().Reset();
        folder = tmp.Path() + "\\";
        SetWindowProfileFolder(folder);
    }
    void TearDown() override
    {
        // Clearing the profile folder here means no form made after this test reads or writes the
        // removed temporary folder.
        Application().Reset();
        SetWindowProfileFolder("");
    }
    void WriteProfile(const std::string& name, const std::string& text) { tmp.Write(name + ".txt", text); }
    std::string ReadProfile(const std::string& name) { return tmp.Read(name + ".txt"); }
    testing_support::TestFolder tmp{"windows"};
    std::string folder;
};

// Reads the real window's extended style, so each test checks the Win32 state as well as the
// form's own Layered() flag.
bool HasLayeredStyle(HWND h)
{
    return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

}  // namespace

TEST_F(AdvancedFormTest, OpacityMatrix)
{
    // A new form starts fully opaque and without WS_EX_LAYERED.
    ttestwindow& w = Application().CreateForm<ttestwindow>("opacity");
    EXPECT_EQ(w.alpha(), 255);
    EXPECT_FALSE(HasLayeredStyle(w.Handle()));
    struct tstep {
        int alpha;
        bool always;
        TColor key;
        bool layered;
        DWORD flags;
    };
    // The rule these steps pin down: the window is layered only when alpha is below 255 or
    // always-layered is set. A colour key alone never makes it layered (alpha 300 with a key is
    // clamped to 255 and not layered), but it adds LWA_COLORKEY once the window is layered.
    const tstep steps[] = {
        {200, false, clNone, true, LWA_ALPHA},
        {255, false, clNone, false, 0},
        {255, true, clNone, true, LWA_ALPHA},
        {255, false, clNone, false, 0},
        {128, false, RGB(1, 2, 3), true, LWA_ALPHA | LWA_COLORKEY},
        {300, false, RGB(1, 2, 3), false, 0},  // clamped to 255
        {-5, false, clNone, true, LWA_ALPHA},  // clamped to 0
    };
    // Each step applies always-layered, then the key, then alpha. The layered state it expects
    // comes from all three together, so each step also undoes what the previous step set.
    for (const tstep& s : steps) {
        w.SetAlwaysLayered(s.always);
        w.SetTransparentColor(s.key);
        w.SetAlpha(s.alpha);
        EXPECT_EQ(HasLayeredStyle(w.Handle()), s.layered) << s.alpha << " " << s.always;
        EXPECT_EQ(w.Layered(), s.layered);
        EXPECT_GE(w.alpha(), 0);
        EXPECT_LE(w.alpha(), 255);
        // GetLayeredWindowAttributes fails on a window that is not layered, so attributes are only
        // read back when the step expects layering.
        if (s.layered) {
            COLORREF key = 0;
            BYTE alpha = 0;
            DWORD flags = 0;
            ASSERT_TRUE(GetLayeredWindowAttributes(w.Handle(), &key, &alpha, &flags));
            EXPECT_EQ(alpha, static_cast<BYTE>(w.alpha()));
            EXPECT_EQ(flags, s.flags);
            if (s.key != clNone) {
                EXPECT_EQ(key, static_cast<COLORREF>(s.key));
            }
        }
    }
    // The last step left alpha at 0. Setting the master alpha to 90 also moves alpha() to 90, so
    // alpha follows the master value rather than keeping its own.
    w.SetMasterAlpha(90);
    EXPECT_EQ(w.masteralpha(), 90);
    EXPECT_EQ(w.alpha(), 90);
}

TEST_F(AdvancedFormTest, EmptyProfileKeepsTheLayoutAndTheWindowSavesItsProfileAtDestruction)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("roundtrip");
    // With no profile file, the layout's values stand, along with master alpha 255, lockmove off
    // and no layering.
    EXPECT_EQ(w.Left(), 100);
    EXPECT_EQ(w.Top(), 80);
    EXPECT_EQ(w.ClientWidth(), 120);
    EXPECT_EQ(w.ClientHeight(), 90);
    EXPECT_EQ(w.masteralpha(), 255);
    EXPECT_FALSE(w.lockmove);
    EXPECT_FALSE(w.Layered());
    // The form keeps its own size and only moves to (30, 40); the client size is then changed on
    // its own.
    w.SetBounds(30, 40, w.Width(), w.Height());
    w.SetClientWidth(64);
    w.SetClientHeight(48);
    w.SetMasterAlpha(180);
    w.lockmove = true;
    w.SetAlwaysLayered(true);
    // Destroying the forms is what writes the profile, one "key,value\r\n" line per setting.
    Application().DestroyForms();
    const std::string saved = ReadProfile("roundtrip");
    for (const char* line : {"left,30\r\n", "top,40\r\n", "clientwidth,64\r\n", "clientheight,48\r\n", "lockmove,1\r\n",
                             "alpha,180\r\n", "alwayslayered,1\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;

    // A new form with the same name reads the file just written. Getting every value back, layered
    // style included, shows the profile round-trips.
    ttestwindow& again = Application().CreateForm<ttestwindow>("roundtrip");
    EXPECT_EQ(again.Left(), 30);
    EXPECT_EQ(again.Top(), 40);
    EXPECT_EQ(again.ClientWidth(), 64);
    EXPECT_EQ(again.ClientHeight(), 48);
    EXPECT_EQ(again.masteralpha(), 180);
    EXPECT_EQ(again.alpha(), 180);
    EXPECT_TRUE(again.lockmove);
    EXPECT_TRUE(again.alwayslayered());
    EXPECT_TRUE(HasLayeredStyle(again.Handle()));
}

TEST_F(AdvancedFormTest, KeyboardMovesAndSizesUnlessLocked)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("keys");
    // Ctrl moves the window and Alt resizes it, with Shift making the step 4 instead of 1. For
    // example, Alt+Shift+Up takes 4 off the height. No modifier, or any key other than an arrow,
    // changes nothing.
    const struct {
        WORD key;
        TShiftState shift;
        int dx, dy, dw, dh;
    } cases[] = {
        {VK_RIGHT, ssCtrl | ssShift, 4, 0, 0, 0}, {VK_RIGHT, ssCtrl, 1, 0, 0, 0}, {VK_UP, ssCtrl, 0, -1, 0, 0},
        {VK_DOWN, ssCtrl | ssShift, 0, 4, 0, 0},  {VK_LEFT, ssAlt, 0, 0, -1, 0}, {VK_RIGHT, ssAlt | ssShift, 0, 0, 4, 0},
        {VK_DOWN, ssAlt, 0, 0, 0, 1},             {VK_UP, ssAlt | ssShift, 0, 0, 0, -4},
        {VK_RIGHT, 0, 0, 0, 0, 0},                {'A', ssCtrl, 0, 0, 0, 0},
    };
    // The second pass repeats every case with lockmove set. k scales each expected change to 0, so
    // a locked window must not move or resize at all.
    for (bool locked : {false, true}) {
        w.lockmove = locked;
        for (const auto& c : cases) {
            // Positions are measured before each key, because the window keeps moving from case to
            // case.
            const int x = w.Left(), y = w.Top(), width = w.Width(), height = w.Height();
            w.Press(c.key, c.shift);
            const int k = locked ? 0 : 1;
            EXPECT_EQ(w.Left() - x, k * c.dx) << c.key << " " << c.shift << " locked " << locked;
            EXPECT_EQ(w.Top() - y, k * c.dy);
            EXPECT_EQ(w.Width() - width, k * c.dw);
            EXPECT_EQ(w.Height() - height, k * c.dh);
        }
    }
}

TEST_F(AdvancedFormTest, MessagesOfTheBaseClass)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("messages");
    MINMAXINFO info = {};
    // The base class sets a minimum tracking size of 16 x 16.
    w.Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 16);
    EXPECT_EQ(info.ptMinTrackSize.y, 16);

    // The negative delta and y are packed as unsigned WORDs. The expected string shows the base
    // class turns them back into signed values before calling MouseWheel.
    w.Perform(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(300, static_cast<WORD>(-20)));
    EXPECT_EQ(w.wheel, std::to_string(MK_SHIFT) + " -120 300 -20");

    // Locked, a move or size command from the system menu does nothing (and returns at once).
    w.lockmove = true;
    const int x = w.Left();
    // The system keeps the low four bits of a WM_SYSCOMMAND wParam for itself. SC_SIZE | 2 must
    // therefore still count as a size command, and be ignored while the form is locked.
    EXPECT_EQ(w.Perform(WM_SYSCOMMAND, SC_MOVE, 0), 0);
    EXPECT_EQ(w.Perform(WM_SYSCOMMAND, SC_SIZE | 2, 0), 0);
    EXPECT_EQ(w.Left(), x);
}

namespace {

// A skin with plain colours: background picture red (bottom-right pixel green), foreground blue,
// sidebars 10 and 14 pixels wide.
void PaintSkin(tadvancedform& w)
{
    // Each colour is distinct so the drawing tests can tell which part painted a pixel. The green
    // corner pixel lets TakingOverAnotherWindowsSkin check that the picture's content was copied,
    // not just its size.
    tmenuskin& s = w.menuskin;
    s.enabled = true;
    s.background.SetSize(200, 100);
    s.background.Canvas().Brush().color = RGB(255, 0, 0);
    s.background.Canvas().FillRect(RECT{0, 0, 200, 100});
    s.background.Canvas().SetPixel(199, 99, RGB(0, 255, 0));
    s.foreground.SetSize(200, 100);
    s.foreground.Canvas().Brush().color = RGB(0, 0, 255);
    s.foreground.Canvas().FillRect(RECT{0, 0, 200, 100});
    s.sidebar[0].SetSize(10, 30);
    s.sidebar[1].SetSize(14, 30);
    for (TBitmap* b : {&s.sidebar[0], &s.sidebar[1]}) {
        b->Canvas().Brush().color = RGB(9, 9, 9);
        b->Canvas().FillRect(RECT{0, 0, b->GetWidth(), 30});
    }
    s.backgroundfontcolor = RGB(1, 1, 1);
    s.separatorcolor = RGB(0, 128, 0);
}

}  // namespace

TEST_F(AdvancedFormTest, OwnerDrawnMenusMeasureAndDrawOnAMemoryContext)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("menus");
    TPopupMenu& menu = w.Own<TPopupMenu>("popupmenu0");
    w.SetPopupMenu(&menu);
    TMenuItem& text = menu.Items().Add("Item");
    TMenuItem& separator = menu.Items().Add("-");
    TMenuItem& hidden = menu.Items().Add("hidden");
    hidden.Visible = false;
    TMenuItem& sub = menu.Items().Add("Sub");
    TMenuItem& inner = sub.Add("inner");
    text.Checked = true;

    // Without a skin the menu stays plain.
    w.OwnerDrawPopup(menu);
    EXPECT_FALSE(text.OwnerDraw);

    PaintSkin(w);
    // Measuring adds each item's height to the form's running total, so the total is reset to 0
    // before the menu is measured.
    w.SetMeasuredMenuHeight(0);
    w.OwnerDrawPopup(menu);
    EXPECT_TRUE(text.OwnerDraw);
    EXPECT_TRUE(separator.OwnerDraw);
    EXPECT_TRUE(inner.OwnerDraw);
    // Hidden items stay plain. Items inside a submenu are switched to owner draw as well.
    EXPECT_FALSE(hidden.OwnerDraw);

    // The separator measures 10 and the text item 20. Both measurements add to the running total,
    // giving 30.
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_MENU;
    mis.itemData = separator.Command();
    w.Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, 10u);
    mis.itemData = text.Command();
    w.Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, 20u);
    EXPECT_EQ(w.MeasuredMenuHeight(), 30);
    TBitmap probe(1, 1);
    probe.Canvas().Font().height = 12;
    // The width is the text width at font height 12, plus 20, plus the width of one sidebar. The
    // test does not fix which sidebar is used, so it accepts 10 or 14, and s carries the one
    // chosen into the pixel checks.
    const int widths[] = {probe.Canvas().TextWidth("Item") + 20 + 10, probe.Canvas().TextWidth("Item") + 20 + 14};
    EXPECT_TRUE(static_cast<int>(mis.itemWidth) == widths[0] || static_cast<int>(mis.itemWidth) == widths[1])
        << mis.itemWidth;
    const int s = static_cast<int>(mis.itemWidth) == widths[0] ? 10 : 14;

    TBitmap target(120, 40);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_MENU;
    dis.hDC = target.Canvas().Handle();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemData = text.Command();
    dis.rcItem = RECT{0, 0, 120, 20};
    // A full draw of the checked text item: the background picture fills the row, the check mark
    // is drawn in the font colour, and the sidebar strip sits at x = 0.
    w.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(target.Canvas().Pixel(s + 60, 2), RGB(255, 0, 0));  // the background picture's rows
    EXPECT_EQ(target.Canvas().Pixel(s + 8, 8), RGB(1, 1, 1));     // the check mark
    EXPECT_EQ(target.Canvas().Pixel(s + 9, 9), RGB(1, 1, 1));
    EXPECT_EQ(target.Canvas().Pixel(s + 11, 7), RGB(1, 1, 1));
    EXPECT_EQ(target.Canvas().Pixel(0, 0), RGB(9, 9, 9));  // the sidebar strip

    dis.itemData = separator.Command();
    dis.rcItem = RECT{0, 20, 120, 30};
    w.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    // The separator's line is drawn in the separator colour across the middle of its 10-pixel row,
    // at y = 24.
    EXPECT_EQ(target.Canvas().Pixel(s + 50, 24), RGB(0, 128, 0));

    // Selected and enabled: the foreground picture.
    dis.itemData = text.Command();
    dis.itemAction = ODA_SELECT;
    dis.itemState = ODS_SELECTED;
    dis.rcItem = RECT{0, 0, 120, 20};
    // A selected, enabled item is filled with the foreground picture instead of the background
    // picture, so the same pixel turns blue.
    w.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(target.Canvas().Pixel(s + 60, 2), RGB(0, 0, 255));

    // A submenu item has no sidebar: its fill starts at x = 0 (the background's corner colour
    // lies under the picture, which covers the row here).
    dis.itemData = inner.Command();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = 0;
    w.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(target.Canvas().Pixel(0, 2), RGB(255, 0, 0));

    // Restoring the menu clears owner draw on every item, the submenu's included.
    w.RestorePopup(menu);
    EXPECT_FALSE(text.OwnerDraw);
    EXPECT_FALSE(inner.OwnerDraw);
}

TEST_F(AdvancedFormTest, DrawingWithoutSkinPicturesDoesNotFail)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("bare");
    TPopupMenu& menu = w.Own<TPopupMenu>("popupmenu0");
    TMenuItem& item = menu.Items().Add("x");
    // The skin is switched on with no pictures, so every bitmap stays empty. The item still
    // measures 20, and the draw call has no pixels to check, only the need to return.
    w.menuskin.enabled = true;
    w.OwnerDrawPopup(menu);
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_MENU;
    mis.itemData = item.Command();
    w.Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, 20u);
    TBitmap target(50, 20);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_MENU;
    dis.hDC = target.Canvas().Handle();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemData = item.Command();
    dis.rcItem = RECT{0, 0, 50, 20};
    w.Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

TEST_F(AdvancedFormTest, TakingOverAnotherWindowsSkin)
{
    ttestwindow& a = Application().CreateForm<ttestwindow>("a");
    ttestwindow& b = Application().CreateForm<ttestwindow>("b");
    PaintSkin(a);
    a.menuskin.sidebaralign = 4;
    // CopyMenuSkin copies the flags, colours, alignment and the bitmaps themselves, down to the
    // green corner pixel.
    b.CopyMenuSkin(a);
    EXPECT_TRUE(b.menuskin.enabled);
    EXPECT_EQ(b.menuskin.sidebaralign, 4);
    EXPECT_EQ(b.menuskin.separatorcolor, static_cast<TColor>(RGB(0, 128, 0)));
    EXPECT_EQ(b.menuskin.sidebar[1].GetWidth(), 14);
    EXPECT_EQ(b.menuskin.background.Canvas().Pixel(199, 99), RGB(0, 255, 0));
}

TEST_F(AdvancedFormTest, TheSidebarStripRunsDownTheWholeMenuWhenEveryItemIsDrawn)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("strip");
    TPopupMenu& menu = w.Own<TPopupMenu>("popupmenu0");
    for (int i = 0; i < 5; ++i)
        menu.Items().Add("item " + std::to_string(i));
    w.menuskin.enabled = true;
    // Each sidebar is a solid 10 x 30 picture with a marker in its top-left corner (7) and its
    // bottom-left corner (5). The marker on the side facing the rest of the menu is the colour
    // used to fill the strip beyond the picture.
    for (TBitmap& side : w.menuskin.sidebar) {
        side.SetSize(10, 30);
        side.Canvas().Brush().color = RGB(9, 9, 9);
        side.Canvas().FillRect(RECT{0, 0, 10, 30});
        side.Canvas().SetPixel(0, 0, RGB(7, 7, 7));    // the fill when the picture sits at the bottom
        side.Canvas().SetPixel(0, 29, RGB(5, 5, 5));   // the fill when it sits at the top
    }
    // Alignment 5 puts the picture at the bottom of the strip; alignment 4 puts it at the top. The
    // strip can only be checked end to end because every item is drawn.
    for (int align : {5, 4}) {
        w.menuskin.sidebaralign = align;
        w.SetMeasuredMenuHeight(0);
        w.OwnerDrawPopup(menu);
        for (size_t i = 0; i < 5; ++i) {
            MEASUREITEMSTRUCT mis = {};
            mis.CtlType = ODT_MENU;
            // Calls MeasureMenuItem directly instead of sending WM_MEASUREITEM. Five rows of 20
            // make the 100 the strip spans.
            w.MeasureMenuItem(menu.Items().Item(i), mis);
        }
        ASSERT_EQ(w.MeasuredMenuHeight(), 100);
        TBitmap target(60, 100);
        for (size_t i = 0; i < 5; ++i) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_MENU;
            dis.hDC = target.Canvas().Handle();
            dis.itemAction = ODA_DRAWENTIRE;
            dis.rcItem = RECT{0, static_cast<LONG>(20 * i), 60, static_cast<LONG>(20 * i + 20)};
            w.DrawMenuItem(menu.Items().Item(i), dis);
        }
        TCanvas& c = target.Canvas();
        // Worked numbers: the picture is 30 pixels tall at the bottom of a 100-pixel menu, so it
        // covers rows 70 to 99. Row 90 is the picture itself, row 70 is its top-left marker (7),
        // and row 10 above it is filled with that same marker colour.
        if (align == 5) {
            EXPECT_EQ(c.Pixel(3, 10), RGB(7, 7, 7));  // filled above the picture
            EXPECT_EQ(c.Pixel(3, 90), RGB(9, 9, 9));  // the picture at the bottom of the menu
            EXPECT_EQ(c.Pixel(0, 70), RGB(7, 7, 7));  // its own top-left pixel
        } else {
            EXPECT_EQ(c.Pixel(3, 10), RGB(9, 9, 9));  // the picture at the top
            EXPECT_EQ(c.Pixel(3, 90), RGB(5, 5, 5));  // filled below it
        }
    }
}

namespace {

// The work area of the monitor that holds the point.
RECT WorkAreaAt(int x, int y)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // MONITOR_DEFAULTTONEAREST always yields a monitor, even for a point outside every screen.
    GetMonitorInfoA(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

bool OnAMonitor(HWND h)
{
    RECT r = {};
    GetWindowRect(h, &r);
    // MONITOR_DEFAULTTONULL returns null when the rectangle touches no monitor, so the window
    // would be lost.
    return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

// Presses keys with the given modifiers held: the thread's keyboard state says they are down
// while the key messages go through the message loop, as typed keys do.
void PressThroughTheLoop(HWND h, WORD key, TShiftState shift)
{
    BYTE state[256] = {};
    // Starts from the current state so that only the three modifier entries change. 0x80 is the
    // "key down" bit.
    GetKeyboardState(state);
    state[VK_SHIFT] = (shift & ssShift) ? 0x80 : 0;
    state[VK_CONTROL] = (shift & ssCtrl) ? 0x80 : 0;
    state[VK_MENU] = (shift & ssAlt) ? 0x80 : 0;
    SetKeyboardState(state);
    // With Alt held the system reports the key as a system key.
    const UINT message = (shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // Bit 29 of lParam is the context code that marks Alt as held, as the system sets it for
    // WM_SYSKEYDOWN. The 1 in the low bits is the repeat count.
    const LPARAM flags = (shift & ssAlt) ? (1 << 29) : 0;
    PostMessageA(h, message, key, 1 | flags);
    // The posted key is handled here, while the faked modifiers are still down.
    Application().ProcessMessages();
    // Releases the modifiers so that later keys and tests do not see them held.
    state[VK_SHIFT] = state[VK_CONTROL] = state[VK_MENU] = 0;
    SetKeyboardState(state);
}

}  // namespace

TEST_F(AdvancedFormTest, ProfileValuesThatWouldLoseTheWindowTakeTheirDefaults)
{
    // The layout puts the window at (100, 80), client 120 x 90.
    const RECT work = WorkAreaAt(0, 0);
    struct tcase {
        const char* name;
        const char* profile;
        int left, top, clientwidth, clientheight, alpha;  // as shown and as saved
    };
    // The positions that put the window flush with the work area's right and bottom edges. For
    // example, a work area 1920 wide gives a left of 1800.
    const int right = work.right - 120, bottom = work.bottom - 90;
    // Off-screen positions are pulled into the work area, and a position partly on screen is kept.
    // Sizes of 0 or less fall back to the layout. Alpha below 16 becomes 255, 16 is kept and 300
    // becomes 255. Values that are not numbers take the defaults.
    const tcase cases[] = {
        {"farright", "left,5000\r\ntop,4000\r\n", right, bottom, 120, 90, 255},
        {"farleft", "left,-3000\r\ntop,-2000\r\n", static_cast<int>(work.left), static_cast<int>(work.top), 120, 90, 255},
        {"farbelow", "left,300\r\ntop,9000\r\n", 300, bottom, 120, 90, 255},
        // Partly on the screen is where the user put it: kept.
        {"edge", "left,-60\r\ntop,-30\r\n", -60, -30, 120, 90, 255},
        {"zerosize", "clientwidth,0\r\nclientheight,0\r\n", 100, 80, 120, 90, 255},
        {"negativesize", "clientwidth,-5\r\nclientheight,-50\r\n", 100, 80, 120, 90, 255},
        {"smallsize", "clientwidth,1\r\nclientheight,2\r\n", 100, 80, 1, 2, 255},
        {"zeroalpha", "alpha,0\r\n", 100, 80, 120, 90, 255},
        {"negativealpha", "alpha,-7\r\n", 100, 80, 120, 90, 255},
        {"faintalpha", "alpha,15\r\n", 100, 80, 120, 90, 255},
        {"lowestalpha", "alpha,16\r\n", 100, 80, 120, 90, 16},
        {"highalpha", "alpha,300\r\n", 100, 80, 120, 90, 255},
        {"notnumbers", "left,abc\r\ntop,12x\r\nclientwidth,zz\r\nclientheight,\r\nalpha,zz\r\n", 100, 80, 120, 90, 255},
    };
    // Each case uses its own form name, so it reads only its own profile.
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProfile(c.name, c.profile);
        ttestwindow& w = Application().CreateForm<ttestwindow>(c.name);
        w.Show();
        EXPECT_TRUE(w.Visible());
        EXPECT_EQ(OnAMonitor(w.Handle()), true);
        RECT r = {};
        GetWindowRect(w.Handle(), &r);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        RECT client = {};
        GetClientRect(w.Handle(), &client);
        EXPECT_EQ(client.right, c.clientwidth);
        EXPECT_EQ(client.bottom, c.clientheight);
        EXPECT_EQ(w.masteralpha(), c.alpha);
        EXPECT_EQ(w.alpha(), c.alpha);
        // The form is layered exactly when the alpha it ends up with is below 255.
        EXPECT_EQ(w.Layered(), c.alpha < 255);
        if (w.Layered()) {
            BYTE alpha = 0;
            ASSERT_TRUE(GetLayeredWindowAttributes(w.Handle(), nullptr, &alpha, nullptr));
            EXPECT_EQ(alpha, c.alpha);
        }
        // The file saved on destruction holds the corrected values, not the ones that were read,
        // so a rejected value is never written back.
        Application().DestroyForms();
        const std::string saved = ReadProfile(c.name);
        for (const std::string& line :
             {"left," + std::to_string(c.left), "top," + std::to_string(c.top),
              "clientwidth," + std::to_string(c.clientwidth), "clientheight," + std::to_string(c.clientheight),
              "alpha," + std::to_string(c.alpha)})
            EXPECT_NE(saved.find(line + "\r\n"), std::string::npos) << line << " in " << saved;
    }
}

TEST_F(AdvancedFormTest, AbsurdSizesFromAProfileDoNotOverflow)
{
    // 2147483647 is INT_MAX. Adding the window frame to it could overflow, so only the bounds are
    // checked: each size must land between 1 and 32767, with the window still on a monitor.
    WriteProfile("huge", "clientwidth,99999999\r\nclientheight,2147483647\r\n");
    ttestwindow& w = Application().CreateForm<ttestwindow>("huge");
    EXPECT_GE(w.ClientWidth(), 1);
    EXPECT_LE(w.ClientWidth(), 32767);
    EXPECT_GE(w.ClientHeight(), 1);
    EXPECT_LE(w.ClientHeight(), 32767);
    EXPECT_TRUE(OnAMonitor(w.Handle()));
}

TEST_F(AdvancedFormTest, KeyMessagesThroughTheLoopMoveAndSizeTheWindow)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("realkeys");
    w.Show();
    // Through the real loop, Alt+Right arrives as WM_SYSKEYDOWN and still widens the window by 1,
    // and Shift alone does nothing. The modifiers are read from the keyboard state, not from an
    // argument.
    const struct {
        WORD key;
        TShiftState shift;
        int dx, dy, dw, dh;
    } cases[] = {
        {VK_RIGHT, ssCtrl | ssShift, 4, 0, 0, 0}, {VK_UP, ssCtrl, 0, -1, 0, 0},  {VK_RIGHT, ssAlt, 0, 0, 1, 0},
        {VK_DOWN, ssAlt | ssShift, 0, 0, 0, 4},   {VK_RIGHT, 0, 0, 0, 0, 0},     {VK_LEFT, ssShift, 0, 0, 0, 0},
    };
    for (bool locked : {false, true}) {
        w.lockmove = locked;
        for (const auto& c : cases) {
            RECT before = {}, after = {};
            GetWindowRect(w.Handle(), &before);
            PressThroughTheLoop(w.Handle(), c.key, c.shift);
            GetWindowRect(w.Handle(), &after);
            const int k = locked ? 0 : 1;
            EXPECT_EQ(after.left - before.left, k * c.dx) << c.key << " " << c.shift << " locked " << locked;
            EXPECT_EQ(after.top - before.top, k * c.dy);
            EXPECT_EQ((after.right - after.left) - (before.right - before.left), k * c.dw);
            EXPECT_EQ((after.bottom - after.top) - (before.bottom - before.top), k * c.dh);
        }
    }
}

TEST_F(AdvancedFormTest, WheelAndSettingMessagesReachTheirOperations)
{
    ttestwindow& w = Application().CreateForm<ttestwindow>("wheel");
    w.Show();
    // x = -5 travels as an unsigned WORD and must come back as -5.
    PostMessageA(w.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-240)),
                 MAKELPARAM(static_cast<WORD>(-5), 700));
    Application().ProcessMessages();
    EXPECT_EQ(w.wheel, std::to_string(MK_CONTROL) + " -240 -5 700");
    PostMessageA(w.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(10, 20));
    Application().ProcessMessages();
    EXPECT_EQ(w.wheel, "0 120 10 20");

    // The system tells every top-level window of a changed setting (WM_SETTINGCHANGE is the same
    // message); the window's default handling still runs.
    EXPECT_EQ(SendMessageA(w.Handle(), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl")), 0);
    // WM_WININICHANGE returns 0 from the window's default handling, and SettingChanged has been
    // called once.
    EXPECT_EQ(w.settingchanges, 1);
    SendMessageA(w.Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_EQ(w.settingchanges, 2);
}

TEST_F(AdvancedFormTest, AWindowFreedFromItsOwnKeyHandlerFinishesTheKeyFirst)
{
    // A second form exists so that freeing "freed" leaves exactly one, which FormCount can
    // confirm.
    Application().CreateForm<ttestwindow>("main");
    ttestwindow& w = Application().CreateForm<ttestwindow>("freed");
    w.Show();
    const HWND h = w.Handle();
    const int left = w.Left();
    int keys = 0;
    // Freeing the form from inside its own key handler must wait until the key has been fully
    // handled, because the base class still moves the window after the handler returns.
    w.onkey = [&] {
        ++keys;
        Application().FreeForm(&w);
    };
    // The base class moves the window after the handler: the object must still be there.
    PressThroughTheLoop(h, VK_RIGHT, ssCtrl);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(Application().FormCount(), 1u);  // freed once the key was done
    EXPECT_FALSE(IsWindow(h));
    // The profile saved on destruction holds left + 1, the Ctrl+Right move made after the handler
    // asked to free the form.
    EXPECT_NE(ReadProfile("freed").find("left," + std::to_string(left + 1) + "\r\n"), std::string::npos);
    // The next key finds no window and nothing to run.
    PressThroughTheLoop(h, VK_RIGHT, ssCtrl);
    EXPECT_EQ(keys, 1);
}
