// The track bar, the page control with its pages, the bevel and the open-file dialog's seam.
#include "classlib/application.h"
#include "classlib/bevel.h"
#include "classlib/controls.h"
#include "classlib/form.h"
#include "classlib/opendialog.h"
#include "classlib/pagecontrol.h"
#include "classlib/trackbar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

// A form whose page control holds two tab sheets. The button sits on the first sheet, and the
// track bar and a bevel sit on the second. Each handler counts its own events in clicks, changes
// or pagechanges.
class tpaged : public TForm {
public:
    tpaged() : TForm("paged") {}
    TPageControl* pages = nullptr;
    TTabSheet *first = nullptr, *second = nullptr;
    TButton* button = nullptr;
    TTrackBar* bar = nullptr;
    TBevel* bevel = nullptr;
    int clicks = 0, changes = 0, pagechanges = 0;

protected:
    void Layout() override
    {
        layout.style = WS_POPUP | WS_CAPTION;
        layout.clientwidth = 300;
        layout.clientheight = 200;
        pages = &Own<TPageControl>("pages", 4, 4, 292, 192);
        pages->OnChange = [this](TPageControl&) { ++pagechanges; };
        // A sheet is owned by the form but tied to its page control, which makes one tab for it.
        first = &Own<TTabSheet>("first", *pages);
        first->SetCaption("One");
        second = &Own<TTabSheet>("second", *pages);
        second->SetCaption("Two");
        button = &Own<TButton>("button", 8, 8, 80, 24);
        // SetParent puts the button's window on the sheet, so it shows and hides with that sheet.
        button->SetParent(first);
        button->OnClick = [this](TButton&) { ++clicks; };
        bar = &Own<TTrackBar>("bar", 8, 8, 200, 30);
        bar->SetParent(second);
        bar->SetRange(10, 90);
        bar->SetFrequency(2);
        // Set after the range, so 200 is held to the maximum of 90, as the track bar test expects.
        bar->SetPosition(200);
        bar->OnChange = [this](TTrackBar&) { ++changes; };
        bevel = &Own<TBevel>("bevel", 8, 50, 200, 2);
        bevel->Shape = TBevelShape::topline;
        bevel->SetParent(second);
    }
};

class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override { Application().Reset(); }
    void TearDown() override
    {
        Application().Reset();
        // The runner a test installs may capture its locals, so the default dialog is restored
        // after each test.
        SetOpenDialogRunner(nullptr);
    }
};

// The window and every window holding it up to the form carry the visible style (the form
// itself is not shown: a first showing costs seconds under the test display).
bool Shown(HWND window)
{
    // Walks up from the window until a popup, the form, or no parent is reached, failing at the
    // first window without WS_VISIBLE.
    for (HWND w = window; w && !(GetWindowLongA(w, GWL_STYLE) & WS_POPUP); w = GetParent(w))
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE))
            return false;
    return true;
}

std::string TabText(TPageControl& pages, int index)
{
    char text[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // A tab text longer than 63 characters comes back cut, still NUL-ended.
    item.cchTextMax = 64;
    SendMessageA(pages.Handle(), TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

}  // namespace

TEST_F(PageControlTest, PagesHoldTheirControlsAndShowOneAtATime)
{
    tpaged& f = Application().CreateForm<tpaged>();
    ASSERT_EQ(f.pages->PageCount(), 2);
    EXPECT_EQ(TabText(*f.pages, 0), "One");
    EXPECT_EQ(TabText(*f.pages, 1), "Two");
    // The sheet's window is a child of the form, not of the page control, and the button is a
    // child of the sheet.
    EXPECT_EQ(GetParent(f.first->Handle()), f.Handle());
    EXPECT_EQ(GetParent(f.button->Handle()), f.first->Handle());
    EXPECT_EQ(f.pages->ActivePage(), nullptr);
    // No page is active until one is set, so every sheet is hidden.
    EXPECT_FALSE(Shown(f.button->Handle()));

    f.pages->SetActivePage(f.first);
    EXPECT_TRUE(Shown(f.button->Handle()));
    EXPECT_FALSE(Shown(f.bar->Handle()));
    EXPECT_EQ(SendMessageA(f.pages->Handle(), TCM_GETCURSEL, 0, 0), 0);
    // The page lies inside the page control, below the tabs.
    RECT page, control;
    GetWindowRect(f.first->Handle(), &page);
    GetWindowRect(f.pages->Handle(), &control);
    EXPECT_GT(page.top, control.top);
    EXPECT_LE(page.bottom, control.bottom);
    EXPECT_GE(page.left, control.left);

    // A control on a page reports to the form through its page.
    SendMessageA(f.button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(f.clicks, 1);

    // A tab chosen by the user: the page follows and the change is reported; from code, not.
    EXPECT_EQ(f.pagechanges, 0);
    // TCM_SETCURSEL moves the tab without sending TCN_SELCHANGE, so the user's change is completed
    // by sending that notification to the form by hand.
    SendMessageA(f.pages->Handle(), TCM_SETCURSEL, 1, 0);
    NMHDR header = {f.pages->Handle(), 0, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(f.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(f.pages->ActivePage(), f.second);
    EXPECT_EQ(f.pagechanges, 1);
    EXPECT_TRUE(Shown(f.bar->Handle()));
    EXPECT_FALSE(Shown(f.button->Handle()));

    // A caption set later reaches its tab.
    f.second->SetCaption("Second");
    // The new caption must reach the existing tab; the active index stays 1.
    EXPECT_EQ(TabText(*f.pages, 1), "Second");
    EXPECT_EQ(f.pages->ActivePageIndex(), 1);
}

TEST_F(PageControlTest, TrackBarKeepsItsRangeAndReportsOnlyTheUsersMoves)
{
    tpaged& f = Application().CreateForm<tpaged>();
    f.pages->SetActivePage(f.second);
    EXPECT_EQ(f.bar->Position(), 90) << "a position beyond the range is kept inside";
    EXPECT_EQ(SendMessageA(f.bar->Handle(), TBM_GETRANGEMIN, 0, 0), 10);
    EXPECT_EQ(SendMessageA(f.bar->Handle(), TBM_GETRANGEMAX, 0, 0), 90);
    f.bar->SetPosition(40);
    EXPECT_EQ(f.bar->Position(), 40);
    // A position set from code is not reported.
    EXPECT_EQ(f.changes, 0);
    // One arrow press moves one step, 40 to 41, and yields several notifications between key down
    // and key up that must count as one change.
    SendMessageA(f.bar->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(f.bar->Handle(), WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(f.bar->Position(), 41);
    EXPECT_EQ(f.changes, 1) << "one report per move, not one per notification";
    SendMessageA(f.bar->Handle(), WM_KEYDOWN, VK_END, 0);
    // End jumps to the range maximum, 90.
    EXPECT_EQ(f.bar->Position(), 90);
    EXPECT_EQ(f.changes, 2);
    EXPECT_TRUE(GetWindowLongA(f.bevel->Handle(), GWL_STYLE) & SS_ETCHEDHORZ);
}

TEST_F(PageControlTest, OpenDialogTakesItsFilterAndTestsReplaceTheSystemsDialog)
{
    // Each | becomes a NUL with the spaces around it dropped, and the text ends with two NULs: 11
    // + 1 + 5 + 2 = 19 bytes. Empty input gives a single NUL.
    EXPECT_EQ(OpenDialogFilterText("EXE (*.exe) | *.exe"), std::string("EXE (*.exe)\0*.exe\0\0", 19));
    EXPECT_EQ(OpenDialogFilterText("A|*.a|B|*.b;*.c"), std::string("A\0*.a\0B\0*.b;*.c\0\0", 17));
    EXPECT_EQ(OpenDialogFilterText(""), std::string(1, '\0'));
    TOpenDialog dialog;
    dialog.Title = "Pick";
    int runs = 0;
    // The runner replaces the system's dialog: Execute returns its answer, and the FileName it
    // sets is what the caller reads.
    SetOpenDialogRunner([&](TOpenDialog& d, HWND) {
        ++runs;
        EXPECT_EQ(d.Title, "Pick");
        d.FileName = "C:\\x.exe";
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "C:\\x.exe");
    EXPECT_EQ(runs, 1);
}
