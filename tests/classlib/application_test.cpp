/*
 * Drives the application object through real window messages to check its message loop and form
 * lifecycle: form creation order, ProgramEnd and ordinary errors thrown from handlers, nested
 * pumps, deferred release and free, timers, waits, activation, and menus with their command ids,
 * shortcuts and hints. The fixture resets the application before and after each test and routes
 * message boxes into RecordBox, so a shown box becomes a string in boxtexts instead of a dialog
 * that would block the run. Each ttestform gets per-test lambdas that decide what a click or key
 * does, while its overrides append lifecycle steps to the shared events log in the order they
 * happen.
 */
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/menu.h"
#include "core/messagebox.h"
#include "core/clock.h"
#include "core/programend.h"
#include "classlib/timer.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared, ordered log of lifecycle steps written by ttestform's overrides and by test handlers;
// tests clear it right before the part whose order they check.
std::vector<std::string> events;

// Texts of every message box shown while RecordBox is the handler, in the order they were shown.
std::vector<std::string> boxtexts;

// Records only the text, ignoring caption and flags, and answers IDOK so any caller waiting on the
// box goes on as if it had been confirmed.
int RecordBox(const std::string& text, const std::string&, unsigned)
{
    boxtexts.push_back(text);
    return IDOK;
}

// A form whose handlers do what the test asks: throw, pump, or record.
class ttestform : public TForm {
public:
    // The first test expects the caption to equal this name.
    explicit ttestform(std::string name) : TForm(std::move(name)) {}
    // Empty by default, in which case a click does nothing.
    std::function<void()> onmousedown;
    std::function<void()> onkey;

protected:
    void Layout() override
    {
        // A plain popup window with a 50 by 40 client area; the first test reads the width back
        // through ClientWidth.
        layout.style = WS_POPUP;
        layout.clientwidth = 50;
        layout.clientheight = 40;
        events.push_back("layout " + Name());
    }
    void Loaded() override { events.push_back("loaded " + Name()); }
    void FormCreate() override { events.push_back("create " + Name()); }
    void FormDestroy() override { events.push_back("destroy " + Name()); }
    // Forwards every mouse press, whatever the button, shift state or position.
    void FormMouseDown(TMouseButton, TShiftState, int, int) override
    {
        if (onmousedown)
            onmousedown();
    }
    void FormKeyDown(WORD&, TShiftState) override
    {
        if (onkey)
            onkey();
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset drops forms and the terminated state left by an earlier test; recording boxes
        // keeps a test from ever waiting on a dialog.
        Application().Reset();
        events.clear();
        boxtexts.clear();
        SetMessageBoxHandler(RecordBox);
    }
    void TearDown() override
    {
        // Resets again and passes nullptr to give up the recording handler, so nothing from this
        // fixture outlives the test.
        Application().Reset();
        SetMessageBoxHandler(nullptr);
    }
};

}  // namespace

TEST_F(ApplicationTest, FormsAreMadeInLayoutWindowLoadedCreateOrderAndOwnedByTheApplicationWindow)
{
    // The first form made becomes the main form, its window is owned by the application's window,
    // and it stays hidden until shown.
    ttestform& form = Application().CreateForm<ttestform>("first");
    EXPECT_EQ(events, (std::vector<std::string>{"layout first", "loaded first", "create first"}));
    EXPECT_EQ(Application().MainForm(), &form);
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), Application().Handle());
    EXPECT_EQ(form.ClientWidth(), 50);
    EXPECT_EQ(form.Caption(), "first");
    EXPECT_FALSE(form.Visible());
}

TEST_F(ApplicationTest, ProgramEndInAHandlerDestroysEveryFormLastMadeFirstAndGivesZero)
{
    Application().CreateForm<ttestform>("main");
    ttestform& second = Application().CreateForm<ttestform>("second");
    Application().CreateForm<ttestform>("third");
    // The posted click is dispatched inside Run; its ProgramEnd must leave Run without the code
    // after it, and RunProtected turns it into exit code 0.
    second.onmousedown = [] { throw ProgramEnd(); };
    PostMessageA(second.Handle(), WM_LBUTTONDOWN, 0, 0);
    // Cleared after the three creations so only the destruction order, last made first, is
    // compared.
    events.clear();
    bool returned = false;
    const int code = Application().RunProtected([&] {
        Application().Run();
        returned = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy third", "destroy second", "destroy main"}));
    EXPECT_EQ(Application().FormCount(), 0u);
    EXPECT_TRUE(boxtexts.empty());
}

TEST_F(ApplicationTest, NoticesLeftAsTheFormsCloseAreShownAtExit)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    // Notices added before the loop are shown as boxes, in order, when the exit runs, and are
    // taken away so TakeExitNotices is then empty.
    form.onmousedown = [] { throw ProgramEnd(); };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    AddExitNotice("cannot save a.txt");
    AddExitNotice("cannot save b.txt");
    EXPECT_EQ(Application().RunProtected([] { Application().Run(); }), 0);
    EXPECT_EQ(boxtexts, (std::vector<std::string>{"cannot save a.txt", "cannot save b.txt"}));
    EXPECT_TRUE(TakeExitNotices().empty());
}

TEST_F(ApplicationTest, ExitRequestedInsideANestedPumpUnwindsTheWaitingHandler)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    bool pastpump = false;
    // The key posted from inside the click handler is dispatched by the nested ProcessMessages;
    // its ProgramEnd has to unwind through the waiting click handler, so pastpump stays false.
    form.onkey = [] { throw ProgramEnd(); };
    form.onmousedown = [&] {
        PostMessageA(form.Handle(), WM_KEYDOWN, 'A', 0);
        // A wait loop of the host: pump until something happens.
        for (int i = 0; i < 100; ++i) {
            Application().ProcessMessages();
            Sleep(1);
        }
        pastpump = true;
    };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Application().RunProtected([] { Application().Run(); }), 0);
    EXPECT_FALSE(pastpump);
    EXPECT_EQ(Application().FormCount(), 0u);
}

TEST_F(ApplicationTest, AnOrdinaryErrorInAHandlerIsShownAndTheLoopGoesOn)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    int clicks = 0;
    // The first click throws an ordinary error, which is shown by its message and does not end the
    // loop; the second click then ends it by Terminate.
    form.onmousedown = [&] {
        if (++clicks == 1)
            throw std::runtime_error("broken handler");
        Application().Terminate();
    };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    Application().Run();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(boxtexts, (std::vector<std::string>{"broken handler"}));
    // A bare Run, without RunProtected, ends without destroying the form.
    EXPECT_EQ(Application().FormCount(), 1u);
}

TEST_F(ApplicationTest, ProcessMessagesKeepsQuitForTheMainLoop)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    int clicks = 0;
    form.onmousedown = [&] { ++clicks; };
    // ProcessMessages meets the quit, marks the application terminated and leaves the quit for
    // Run, which then ends before dispatching the click posted afterwards.
    PostQuitMessage(0);
    Application().ProcessMessages();
    EXPECT_TRUE(Application().Terminated());
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    Application().Run();  // returns at once: the quit was kept, not swallowed
    EXPECT_EQ(clicks, 0);
}

TEST_F(ApplicationTest, WindowTimerTicksOnTheLoopAndHandsErrorsToTheApplication)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    TTimer& timer = form.Own<TTimer>("timer", 10, false);
    int ticks = 0;
    // The third tick disables the timer before throwing, so no further tick arrives while the exit
    // runs; the error travels from the timer's callback to the application's loop.
    timer.OnTimer = [&](TTimer& t) {
        if (++ticks == 3) {
            t.SetEnabled(false);
            throw ProgramEnd();
        }
    };
    timer.SetEnabled(true);
    EXPECT_EQ(Application().RunProtected([] { Application().Run(); }), 0);
    EXPECT_EQ(ticks, 3);
}

TEST_F(ApplicationTest, ActivationEventsFireOncePerChange)
{
    int on = 0, off = 0;
    Application().OnActivate = [&] { ++on; };
    Application().OnDeactivate = [&] { ++off; };
    // The repeated true counts once: each event fires only when the active state actually changes.
    Application().ActivateChanged(true);
    Application().ActivateChanged(true);
    Application().ActivateChanged(false);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);
}

TEST(Menu, BuildsVisibleItemsWithTheirStatesAndSubmenus)
{
    TPopupMenu menu("popup");
    TMenuItem& a = menu.Items().Add("&Alpha", "alpha");
    a.Checked = true;
    // A hidden item is left out of the built menu, so five items added give four positions: Alpha,
    // the separator, Sub and drawn.
    menu.Items().Add("hidden").Visible = false;
    menu.Items().Add("-");
    TMenuItem& sub = menu.Items().Add("Sub");
    sub.Add("inner").Enabled = false;
    TMenuItem& drawn = menu.Items().Add("drawn");
    drawn.OwnerDraw = true;

    // release takes the menu handle from the owner BuildPopup returns, so the test has to destroy
    // it itself.
    HMENU h = menu.Items().BuildPopup().release();
    ASSERT_EQ(GetMenuItemCount(h), 4);
    EXPECT_TRUE(GetMenuState(h, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(h, 1, MF_BYPOSITION) & MF_SEPARATOR);
    HMENU inner = GetSubMenu(h, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(GetMenuState(inner, 0, MF_BYPOSITION) & MF_GRAYED);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoA(h, 3, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // An owner-drawn item carries its command id as its item data.
    EXPECT_EQ(info.dwItemData, drawn.Command());
    DestroyMenu(h);

    // FindCommand also reaches items inside submenus, and Find looks items up by the name given to
    // Add.
    EXPECT_EQ(menu.Items().FindCommand(sub.Item(0).Command()), &sub.Item(0));
    EXPECT_EQ(menu.Items().Find("alpha"), &a);
}

TEST(Menu, ASubmenuRebuiltPastAFullTurnOfTheIdsNeverTakesTheIdOfALivingItem)
{
    TPopupMenu menu("popup");
    TMenuItem& quit = menu.Items().Add("quit", "quitbutton");
    TMenuItem& sites = menu.Items().Add("sites");
    TMenuItem& after = menu.Items().Add("after");
    const UINT quitid = quit.Command();
    std::set<UINT> seen;
    UINT lastfreed = 0;
    // 40 items per opening, as a menu with many sites is rebuilt: 1,700 openings pass the 65,435
    // ids of the ring more than once.
    for (int opening = 0; opening < 1700; ++opening) {
        if (sites.Count() > 0)
            lastfreed = sites.Item(sites.Count() - 1).Command();
        sites.Clear();
        for (int i = 0; i < 40; ++i) {
            TMenuItem& site = sites.Add("site " + std::to_string(i));
            ASSERT_NE(site.Command(), quitid);
            ASSERT_NE(site.Command(), after.Command());
            ASSERT_NE(site.Command(), lastfreed);  // a freed id is not taken again at once
            seen.insert(site.Command());
        }
    }
    // More than 60,000 distinct ids shows the allocator walked the whole range instead of cycling
    // a few values.
    EXPECT_GT(seen.size(), 60000u);  // the ring was really gone through
    EXPECT_EQ(quit.Command(), quitid);
    std::set<UINT> live;
    for (TMenuItem* item : {&quit, &sites, &after}) {
        EXPECT_EQ(menu.Items().FindCommand(item->Command()), item);
        live.insert(item->Command());
    }
    for (size_t i = 0; i < sites.Count(); ++i) {
        EXPECT_EQ(menu.Items().FindCommand(sites.Item(i).Command()), &sites.Item(i));
        live.insert(sites.Item(i).Command());
    }
    // Three top-level items plus forty sites, all with distinct ids inside the range.
    EXPECT_EQ(live.size(), 43u);
    for (UINT id : live) {
        EXPECT_GE(id, 100u);
        EXPECT_LE(id, 0xFFFFu);
    }
}

TEST_F(ApplicationTest, MenuCommandsReachTheItemsOfTheFormsMenus)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    TPopupMenu& menu = form.Own<TPopupMenu>("popupmenu0");
    int clicked = 0;
    TMenuItem& item = menu.Items().Add("quit", "quitbutton");
    item.OnClick = [&](TMenuItem&) { ++clicked; };
    // WM_COMMAND carrying an item's id reaches the items of a menu the form owns, even though it
    // was never set as the form's popup menu.
    form.Perform(WM_COMMAND, item.Command(), 0);
    EXPECT_EQ(clicked, 1);
}

TEST_F(ApplicationTest, AFormReleasedFromItsOwnHandlerGoesAfterTheHandler)
{
    Application().CreateForm<ttestform>("main");
    ttestform& box = Application().CreateForm<ttestform>("box");
    box.onmousedown = [&] {
        // Released from its own handler, the form lives until the handler has returned and is
        // destroyed only by the next ProcessMessages.
        Application().ReleaseForm(&box);
        events.push_back("after release");
    };
    events.clear();
    SendMessageA(box.Handle(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"after release"}));
    Application().ProcessMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"after release", "destroy box"}));
    EXPECT_EQ(Application().FormCount(), 1u);
    // A form released twice is freed once.
    ttestform& other = Application().CreateForm<ttestform>("other");
    // Releasing twice frees the form once; the count falls back to the main form alone.
    Application().ReleaseForm(&other);
    Application().ReleaseForm(&other);
    Application().ProcessMessages();
    EXPECT_EQ(Application().FormCount(), 1u);
}

TEST_F(ApplicationTest, AFormFreedFromItsOwnHandlerLivesUntilTheHandlerHasReturned)
{
    Application().CreateForm<ttestform>("main");
    ttestform& box = Application().CreateForm<ttestform>("box");
    // Kept because the form object is gone after the free, while the window handle can still be
    // tested.
    const HWND h = box.Handle();
    box.Show();
    int keys = 0;
    box.onkey = [&] {
        ++keys;
        // Inside the form's own handler FreeForm reports success, hides the window and puts off
        // the destruction; a key sent while that is pending still reaches the handler.
        EXPECT_TRUE(Application().FreeForm(&box));
        events.push_back("after free");
    };
    events.clear();
    // Real key messages, the second sent while the first release is still pending.
    SendMessageA(h, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(events, (std::vector<std::string>{"after free"}));
    EXPECT_EQ(Application().FormCount(), 2u);
    EXPECT_FALSE(IsWindowVisible(h));
    SendMessageA(h, WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(keys, 2);
    Application().ProcessMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"after free", "after free", "destroy box"}));
    EXPECT_EQ(Application().FormCount(), 1u);
    EXPECT_FALSE(IsWindow(h));

    // A release that a loop inside the handler meets waits for the handler to return.
    ttestform& dialog = Application().CreateForm<ttestform>("dialog");
    dialog.onkey = [&] {
        // A nested pump inside the handler must not destroy the form it is running on, so its name
        // can still be read after the pump.
        Application().FreeForm(&dialog);
        Application().ProcessMessages();  // a wait of the host inside the handler
        events.push_back("still alive " + dialog.Name());
    };
    events.clear();
    SendMessageA(dialog.Handle(), WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(events, (std::vector<std::string>{"still alive dialog"}));
    Application().ProcessMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"still alive dialog", "destroy dialog"}));
    EXPECT_EQ(Application().FormCount(), 1u);

    // Outside the form's handlers FreeForm frees at once.
    ttestform& plain = Application().CreateForm<ttestform>("plain");
    events.clear();
    // Outside the form's handlers there is nothing to wait for, so the form is destroyed before
    // FreeForm returns.
    EXPECT_TRUE(Application().FreeForm(&plain));
    EXPECT_EQ(events, (std::vector<std::string>{"destroy plain"}));
}

TEST_F(ApplicationTest, AnOrdinaryEndAlsoDestroysTheFormsAfterTheStepsThatFollowTheLoop)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    form.onmousedown = [] { Application().Terminate(); };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    events.clear();
    // After an ordinary Terminate, RunProtected runs the steps that follow Run first and destroys
    // the forms only afterwards.
    EXPECT_EQ(Application().RunProtected([] {
        Application().Run();
        events.push_back("after the loop");
    }),
              0);
    EXPECT_EQ(events, (std::vector<std::string>{"after the loop", "destroy main"}));
}

TEST_F(ApplicationTest, MenuShortCutsClickTheirItemsAndShowInTheCaption)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    TPopupMenu& menu = form.Own<TPopupMenu>("popupmenu0");
    form.SetPopupMenu(&menu);
    int quits = 0, keys = 0;
    form.onkey = [&] { ++keys; };
    TMenuItem& quit = menu.Items().Add("&Quit", "quitbutton");
    quit.ShortCutKey = 'Q';
    quit.ShortCutShift = ssCtrl;
    quit.OnClick = [&](TMenuItem&) { ++quits; };

    // Ctrl reads as pressed through the thread's keyboard state, so it is set before each Perform
    // and cleared after it.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    // With Ctrl down the shortcut clicks its item and the key never reaches the form's key
    // handler; the same key without Ctrl does.
    form.Perform(WM_KEYDOWN, 'Q', 0);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    form.Perform(WM_KEYDOWN, 'Q', 0);  // without Ctrl it is an ordinary key
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(keys, 1);
    // A disabled item's shortcut does not click it.
    quit.Enabled = false;
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    form.Perform(WM_KEYDOWN, 'Q', 0);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    EXPECT_EQ(quits, 1);

    quit.Enabled = true;
    HMENU h = menu.Items().BuildPopup().release();
    char text[64] = {};
    GetMenuStringA(h, 0, text, sizeof(text), MF_BYPOSITION);
    // The shortcut is shown after a tab in the built caption.
    EXPECT_STREQ(text, "&Quit\tCtrl+Q");
    DestroyMenu(h);
}

TEST_F(ApplicationTest, TheHighlightedMenuItemsHintBecomesTheApplicationsHint)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    TPopupMenu& menu = form.Own<TPopupMenu>("popupmenu0");
    TMenuItem& site = menu.Items().Add("site");
    site.Hint = "banner.png";
    TMenuItem& root = menu.Items().Add("shells");
    root.Hint = "thumbnail.png";
    root.Add("inner");
    std::vector<std::string> hints;
    Application().OnHint = [&] { hints.push_back(Application().Hint()); };
    HMENU h = menu.Items().BuildPopup().release();
    // With MF_STRING the low word is the item's command; with MF_POPUP it is the position, here 1
    // for the shells submenu, whose own hint is taken.
    form.Perform(WM_MENUSELECT, MAKEWPARAM(site.Command(), MF_STRING), reinterpret_cast<LPARAM>(h));
    form.Perform(WM_MENUSELECT, MAKEWPARAM(1, MF_POPUP), reinterpret_cast<LPARAM>(h));
    // Flags of 0xFFFF with no menu mean the menu closed, which clears the hint; OnHint fires at
    // each of the three changes.
    form.Perform(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
    DestroyMenu(h);
    EXPECT_EQ(hints, (std::vector<std::string>{"banner.png", "thumbnail.png", ""}));
}

TEST_F(ApplicationTest, WaitsEndWhenDoneWhenQuittingOrAfterTheirLimit)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    int clicks = 0;
    form.onmousedown = [&] { ++clicks; };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    // Done once the posted click has been handled: the wait keeps the loop going.
    EXPECT_TRUE(Application().WaitUntil([&] { return clicks == 1; }));

    // A limit by the clock seam: a clock that jumps a second at every reading.
    struct tjumpingclock : tclock {
        mutable uint32_t now = 0;
        LocalTime Now() const override { return LocalTime(); }
        uint32_t TickCount() const override { return now += 1000; }
        uint32_t MultimediaMs() const override { return TickCount(); }
    } clock;
    SetClock(&clock);
    EXPECT_FALSE(Application().WaitUntil([] { return false; }, 2500));
    // Passing nullptr gives the default clock back to the later steps.
    SetClock(nullptr);

    // Quitting ends every wait, and the quit stays for the main loop.
    PostQuitMessage(0);
    // A quit ends the wait with false and, as with ProcessMessages, is kept for the main loop.
    EXPECT_FALSE(Application().WaitUntil([] { return false; }));
    EXPECT_TRUE(Application().Terminated());

    // The exit path leaves a wait by ProgramEnd.
    Application().Reset();
    ttestform& other = Application().CreateForm<ttestform>("main");
    other.onmousedown = [] { throw ProgramEnd(); };
    PostMessageA(other.Handle(), WM_LBUTTONDOWN, 0, 0);
    // A ProgramEnd thrown by a handler that the wait dispatches leaves WaitUntil itself.
    EXPECT_THROW(Application().WaitUntil([] { return false; }), ProgramEnd);
}

// A loop of the system's running under a dispatch (a menu's) may take the WM_QUIT that Terminate
// posts off the queue and drop it: the main loop ends anyway once that dispatch has returned.
TEST_F(ApplicationTest, AQuitTakenByANestedLoopStillEndsTheMainLoop)
{
    ttestform& form = Application().CreateForm<ttestform>("main");
    int clicks = 0;
    form.onmousedown = [&] {
        // Only a second click, which must never be dispatched, posts a new quit, so a loop that
        // wrongly went on ends instead of waiting for good.
        if (++clicks > 1) {
            // A loop that went on would otherwise wait here for good.
            PostQuitMessage(0);
            return;
        }
        // Terminate posts the quit, which is removed from the queue right away, as a menu's loop
        // would take and drop it.
        Application().Terminate();
        // The system's loop takes the quit off the queue and drops it.
        MSG msg;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    };
    PostMessageA(form.Handle(), WM_LBUTTONDOWN, 0, 0);
    // Run must end once this dispatch returns even though no WM_QUIT is left, so the click posted
    // inside the handler is never dispatched.
    Application().Run();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Application().Terminated());
}
