// The usage window over program folders of its own: this host's file, and the sum of the hosts
// that a test-made shared memory "Sakura" names, with live and dead host windows.
#include "classlib/application.h"
#include "foundation/tprofilerfmo.h"
#include "host/mainform/_mainform.h"
#include "host/dialogs/_realizeform.h"
#include "tests/common/testfolder.h"
#include "tests/host/dialogs/dialogtesting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testing_support::RunLater;
using testing_support::TestFolder;

namespace {

// Tests the usage window trealizeform, which reads realize.txt from a program folder and ranks
// names by their minutes: in single mode from one folder, in total mode summed over the hosts that
// a test-made "Sakura" shared memory lists. Each test writes the file through TestFolder and opens
// the form with Application().CreateForm. It then checks the rows, the totals, the column widths
// and pixels of the form's drawing after Invalidate and Update. Line builds one record with \x01
// between fields and the minutes after the comma. The fixture resets the Application around each
// test and destroys the host windows it made.
std::string Line(const std::string& name, int minutes)
{
    return name + '\x01' + "kero" + '\x01' + "ghost\\" + name + "," + std::to_string(minutes) + '\x01' + "2026/12/15\r\n";
}

// Adds minutes per name, so a name standing in several rows appears once with their sum; the total
// test counts rows separately to show the form merged them itself.
std::map<std::string, int64_t> RowsOf(const trealizeform& form)
{
    std::map<std::string, int64_t> rows;
    for (const trealizerow& row : form.rows())
        rows[row.name] += row.minutes;
    return rows;
}

class RealizeFormTest : public ::testing::Test {
protected:
    // Each test starts with no forms, so FormCount can be checked as 0 after a close.
    void SetUp() override { Application().Reset(); }
    void TearDown() override
    {
        // Drops RunLater callbacks still pending, so none can fire into the next test.
        testing_support::ClearLater();
        Application().Reset();
    }
    // Hosts' windows: of the host's class (live hosts), or of another class.
    HWND HostWindow(bool host)
    {
        // The class is registered once per process, because registering the same class name again
        // fails; the static flag remembers that for the later tests.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = Tmainform::HostWindowClass;
            RegisterClassExA(&wc);
            registered = true;
        }
        // Windows of Tmainform::HostWindowClass pass for live hosts in total mode; a STATIC window
        // stands for a window of something else. Only the handle and its class matter, so a 1×1
        // popup is enough.
        HWND window = CreateWindowExA(0, host ? Tmainform::HostWindowClass : "STATIC", "", WS_POPUP, 0, 0, 1, 1,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        windows_.push_back(window);
        return window;
    }
    ~RealizeFormTest() override
    {
        // IsWindow skips handles that are already gone.
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
    }
    std::vector<HWND> windows_;
};

TEST_F(RealizeFormTest, AnEmptyFileShowsTheHeaderOnly)
{
    TestFolder program("realize");
    program.Write("realize.txt", "");
    bool open = true;
    // The form clears open when it closes, so the opener learns that it is gone.
    trealizeform& form = Application().CreateForm<trealizeform>(program.Path() + "\\", trealizeform::single, &open);
    EXPECT_TRUE(form.ready());
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.rows().empty());
    EXPECT_EQ(form.totalminutes(), 0);
    // With no rows and no name width, the client area keeps only its fixed size, 224 by 384.
    EXPECT_EQ(form.ClientWidth(), 224);
    EXPECT_EQ(form.ClientHeight(), 384);
    const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_DLGFRAME);
    // No bar where the first row's would be.
    form.Invalidate();
    form.Update();
    // Bars start at x 16 on the first row's line, so white at these points means no bar was drawn.
    EXPECT_EQ(form.drawing().Canvas().Pixel(16, 18) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(form.drawing().Canvas().Pixel(40, 22) & 0xFFFFFF, 0xFFFFFFu);
    // Esc closes it; it frees itself and clears the opener's flag.
    WORD key = VK_ESCAPE;
    // ProcessMessages lets the close finish; only then are open false and the form count 0.
    SendMessageA(form.Handle(), WM_KEYDOWN, key, 0);
    Application().ProcessMessages();
    EXPECT_FALSE(open);
    EXPECT_EQ(Application().FormCount(), 0u);
}

TEST_F(RealizeFormTest, SingleModeRanksTheSixteenBestAndDrawsTheirBars)
{
    TestFolder program("realize");
    std::string text;
    // 17 valid records with 10 to 170 minutes, then a line with no fields and one with negative
    // minutes.
    for (int i = 1; i <= 17; ++i)
        text += Line("ghost" + std::to_string(i), i * 10);
    text += "damaged line\r\n" + Line("negative", -500);
    program.Write("realize.txt", text);
    trealizeform& form = Application().CreateForm<trealizeform>(program.Path() + "\\", trealizeform::single);
    // Only sixteen rows are kept: ghost1, with 10 minutes, falls off, so the list runs from
    // ghost17 (170) down to ghost2 (20).
    ASSERT_EQ(form.rows().size(), 16u);
    EXPECT_EQ(form.rows()[0].name, "ghost17");
    EXPECT_EQ(form.rows()[15].name, "ghost2");
    // 1530 = 10 × (1 + … + 17) = 10 × 153: ghost1 counts in the total though it is not listed,
    // while the damaged and negative lines add nothing.
    EXPECT_EQ(form.totalminutes(), 1530);
    EXPECT_GT(form.namewidth(), 0);
    // Width is the three measured columns plus the fixed 224 that an empty file shows alone.
    EXPECT_EQ(form.ClientWidth(), form.namewidth() + form.ratewidth() + form.timewidth() + 224);
    // The first bar at full growth: a black outline from x 16 and the fill by its share.
    form.Invalidate();
    form.Update();
    const trealizerow& best = form.rows()[0];
    // Length and shade come from the same functions the form draws with; growth 1.0 is the fully
    // grown bar.
    const int length = RealizeBarLength(best.rate, 1.0);
    const int shade = RealizeBarShade(best.rate, 1.0);
    ASSERT_GT(length, 4);
    TCanvas& canvas = form.drawing().Canvas();
    EXPECT_EQ(canvas.Pixel(16, 20) & 0xFFFFFF, 0u);                      // left edge, black
    EXPECT_EQ(canvas.Pixel(16 + length - 1, 20) & 0xFFFFFF, 0u);         // right edge
    // The fill keeps green at 255 and lowers red and blue by the shade.
    const COLORREF fill = RGB(255 - shade, 255, 255 - shade);
    EXPECT_EQ(canvas.Pixel(16 + length / 2, 22) & 0xFFFFFF, fill);       // inside
    // Three pixels past the outline's right edge (16 + length − 1) must already be background.
    EXPECT_EQ(canvas.Pixel(16 + length + 3, 22) & 0xFFFFFF, 0xFFFFFFu);  // past its end
}

// A very long name does not stretch the window across the screen: its column stops at the
// limit and the rate and time columns stay beside it.
TEST_F(RealizeFormTest, AVeryLongNameKeepsItsColumnToTheLimit)
{
    TestFolder program("realizelong");
    // A name of over 20000 characters is far wider than any screen, so its width must be clamped.
    program.Write("realize.txt", Line(std::string(20000, 'W') + "Alpha", 50) + Line("short", 10));
    trealizeform& form = Application().CreateForm<trealizeform>(program.Path() + "\\", trealizeform::single);
    ASSERT_EQ(form.rows().size(), 2u);
    EXPECT_EQ(form.namewidth(), trealizeform::MaxNameWidth);
    EXPECT_EQ(form.ClientWidth(), trealizeform::MaxNameWidth + form.ratewidth() + form.timewidth() + 224);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    EXPECT_LT(window.right - window.left, GetSystemMetrics(SM_CXSCREEN));
    // Nothing of the name is drawn past its column (the rate column starts 8 pixels after it).
    form.Invalidate();
    form.Update();
    TCanvas& canvas = form.drawing().Canvas();
    // Names are drawn from x 184, so their column ends at 184 + namewidth; the 8 pixels before the
    // rate column must stay white.
    const int rateleft = 184 + form.namewidth() + 8;
    for (int x = 184 + form.namewidth(); x < rateleft; ++x)
        for (int y = 16; y < 32; ++y)
            EXPECT_EQ(canvas.Pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

TEST_F(RealizeFormTest, TotalModeAddsTheFilesOfLiveLocalHostsOnly)
{
    // The shared memory as running hosts fill it.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, "Sakura");
    ASSERT_NE(mapping, nullptr);
    TestFolder one("realizeone"), two("realizetwo"), dead("realizedead"), other("realizeother");
    one.Write("realize.txt", Line("sharedghost", 10) + Line("onlyone", 5));
    two.Write("realize.txt", Line("onlytwo", 7) + Line("sharedghost", 20));
    dead.Write("realize.txt", Line("deadghost", 1000));
    other.Write("realize.txt", Line("otherghost", 1000));
    struct thost {
        std::string id, path;
        HWND window;
    };
    const std::vector<thost> hosts = {
        {"realizetest1", one.Path() + "\\", HostWindow(true)},
        {"realizetest2", two.Path(), HostWindow(true)},
        // The same folder named twice counts once.
        {"realizetest3", one.Path(), HostWindow(true)},
        // A window that is gone, one that is no host's, a share, a folder that is not there.
        {"realizetest4", dead.Path(), reinterpret_cast<HWND>(static_cast<intptr_t>(0x7ffe))},
        {"realizetest5", other.Path(), HostWindow(false)},
        {"realizetest6", "\\\\127.0.0.1\\share\\", HostWindow(true)},
        {"realizetest7", one.Path() + "\\missing\\", HostWindow(true)},
    };
    {
        tprofilerfmo table("Sakura");
        ASSERT_TRUE(table.Mapped());
        if (table.Size() < 4)
            table.SetSize(65536);
        for (const thost& host : hosts) {
            table.SetString(host.id + ".path", host.path);
            // The window is stored as the decimal value of its handle.
            table.SetString(host.id + ".hwnd", std::to_string(reinterpret_cast<intptr_t>(host.window)));
        }
    }
    trealizeform& form = Application().CreateForm<trealizeform>(one.Path() + "\\", trealizeform::total);
    const std::map<std::string, int64_t> rows = RowsOf(form);
    EXPECT_EQ(rows.count("sharedghost"), 1u);
    // 30 comes from one (10) and two (20); the dead, other, share and missing entries add nothing.
    EXPECT_EQ(rows.count("sharedghost") ? rows.at("sharedghost") : 0, 30);
    EXPECT_EQ(rows.count("onlyone") ? rows.at("onlyone") : 0, 5);
    EXPECT_EQ(rows.count("onlytwo") ? rows.at("onlytwo") : 0, 7);
    EXPECT_EQ(rows.count("deadghost"), 0u);
    EXPECT_EQ(rows.count("otherghost"), 0u);
    int shared = 0;
    for (const trealizerow& row : form.rows())
        shared += row.name == "sharedghost";
    EXPECT_EQ(shared, 1);
    {
        // The keys are removed again, so the shared table keeps no hosts of this test.
        tprofilerfmo table("Sakura");
        for (const thost& host : hosts) {
            table.Delete(host.id + ".path");
            table.Delete(host.id + ".hwnd");
        }
    }
    CloseHandle(mapping);
}

TEST_F(RealizeFormTest, ClosingIsRefusedWhileTheBarsGrow)
{
    TestFolder program("realize");
    program.Write("realize.txt", Line("a", 30) + Line("b", 10));
    bool open = true;
    bool stillthere = false, sawgrowing = false;
    double growthseen = -1;
    // The callback does nothing while the form's window cannot be found; once it has acted it
    // returns true.
    RunLater(100, [&] {
        HWND window = testing_support::FindOwnWindow("trealizeform");
        if (!window)
            return false;
        // All three ways of closing are tried while the bars grow, and none of them may close the
        // form.
        SendMessageA(window, WM_CLOSE, 0, 0);
        SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        SendMessageA(window, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
        Application().ProcessMessages();
        stillthere = IsWindow(window) && IsWindowVisible(window);
        for (size_t i = 0; i < Application().FormCount(); ++i)
            if (auto* form = dynamic_cast<trealizeform*>(Application().Form(i))) {
                // ready false with growth in [0, 1) shows that the attempts came during growth and
                // not after it.
                sawgrowing = !form->ready();
                growthseen = form->growth();
            }
        return true;
    });
    // CreateForm returns only after the callback ran, so its results are checked right after.
    trealizeform& form = Application().CreateForm<trealizeform>(program.Path() + "\\", trealizeform::single, &open);
    EXPECT_TRUE(sawgrowing);
    EXPECT_GE(growthseen, 0.0);
    EXPECT_LT(growthseen, 1.0);
    EXPECT_TRUE(stillthere);
    EXPECT_TRUE(open);
    ASSERT_TRUE(form.ready());
    EXPECT_TRUE(form.Visible());
    // Grown, a double click closes it.
    SendMessageA(form.Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Application().ProcessMessages();
    EXPECT_FALSE(open);
    EXPECT_EQ(Application().FormCount(), 0u);
}

}  // namespace
