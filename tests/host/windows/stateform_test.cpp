/*
 * Checks the state overlay form, which shows a capped list of progress lines in green on a black,
 * layered, borderless popup. StateLineCapacity and StateClientHeight turn the work area into a
 * line count and a window height. Each test makes its form through the fixture, feeds it lines,
 * and drives its two timers and its paint hook by hand instead of waiting for real time. The
 * fixture points the window profile folder at a temporary folder and resets the application around
 * every test.
 */
#include "host/windows/stateform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "core/clock.h"
#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StateFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset runs before and after each test, so one test's forms are never seen by the
        // next.
        Application().Reset();
        // The trailing backslash is added here because the folder is joined straight onto file
        // names; TearDown sets it back to the empty text.
        SetWindowProfileFolder(tmp.Path() + "\\");
    }
    void TearDown() override
    {
        Application().Reset();
        SetWindowProfileFolder("");
    }
    // A form made without a flag keeps its default visibility rule; with one, the rule reads the
    // caller's bool on every call, so a test can flip it halfway through.
    Tstateform& Make(bool* visible = nullptr)
    {
        Tstateform& form = Application().CreateForm<Tstateform>();
        if (visible)
            form.StateVisible = [visible] { return *visible; };
        return form;
    }
    // Each line is followed by "\r\n", the last one included, which the expected texts below rely
    // on.
    static std::string Text(const Tstateform& form) { return form.Lines().GetText(); }
    testing_support::TestFolder tmp{"stateform"};
};

TEST(StateLineCapacity, FromTheWorkArea)
{
    // The capacity depends only on bottom minus top: 1040−40 and 1000−0 both give 79 lines, and a
    // 79-line client area is 956 pixels high.
    EXPECT_EQ(StateLineCapacity(1000, 0, true), 79);
    EXPECT_EQ(StateClientHeight(79), 956);
    EXPECT_EQ(StateLineCapacity(1040, 40, true), 79);
    EXPECT_EQ(StateLineCapacity(1000, 0, false), 11);
    // A degenerate work area still leaves one line, so that trimming ends.
    EXPECT_EQ(StateLineCapacity(30, 0, true), 1);
    // Bottom minus top here does not fit in 32 bits, yet the result is still one line.
    EXPECT_EQ(StateLineCapacity(-2147483647, 2147483647, true), 1);
}

TEST_F(StateFormTest, CreatedHiddenBlackAndLayeredNearTheWorkAreaCorner)
{
    Tstateform& form = Make();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Caption(), "state");
    EXPECT_EQ(form.transparentcolor(), clBlack);
    EXPECT_TRUE(form.alwayslayered());
    EXPECT_EQ(form.alpha(), 255);
    const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The popup sits 20 pixels in from the work area's top-left corner and is 300 pixels wide,
    // with its height taken from the same capacity formula.
    EXPECT_EQ(form.Left(), work.left + 20);
    EXPECT_EQ(form.Top(), work.top + 20);
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.LineCapacity(), StateLineCapacity(work.bottom, work.top, true));
    EXPECT_EQ(form.ClientHeight(), StateClientHeight(form.LineCapacity()));
    EXPECT_EQ(form.DrawingPicture().GetHeight(), form.ClientHeight());
}

TEST_F(StateFormTest, ShowsLinesWithoutTakingTheFocusAndFadesAway)
{
    Tstateform& form = Make();
    form.AddLine("loading SHELL elements.");
    EXPECT_TRUE(form.Visible());
    // Other test programs share the desktop and may take the foreground meanwhile: what counts is
    // that the overlay never takes it.
    EXPECT_NE(GetForegroundWindow(), form.Handle());
    EXPECT_NE(GetActiveWindow(), form.Handle());
    EXPECT_TRUE(form.killmyselftimer().Enabled());
    // The disappearance timer waits 12000 ms, that is 12 s, after the last line before the fade
    // starts.
    EXPECT_EQ(form.killmyselftimer().Interval(), 12000u);
    EXPECT_FALSE(form.fadeouttimer().Enabled());

    // The disappearance timer starts the fade; a new line within it shows the window fully again.
    form.killmyselftimer().Tick();
    EXPECT_TRUE(form.fadeouttimer().Enabled());
    EXPECT_FALSE(form.killmyselftimer().Enabled());
    form.fadeouttimer().Tick();
    // Each fade tick lowers the opacity by 16 from its full value of 255.
    EXPECT_EQ(form.alpha(), 255 - 16);
    form.AddLine("Materialize.");
    EXPECT_EQ(form.alpha(), 255);
    EXPECT_FALSE(form.fadeouttimer().Enabled());
    EXPECT_TRUE(form.killmyselftimer().Enabled());

    // A click dismisses it: the fade lowers the opacity by 16 and hides the window at or below 0.
    form.Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(form.fadeouttimer().Enabled());
    int ticks = 0;
    while (form.Visible() && ticks < 100) {
        form.fadeouttimer().Tick();
        ++ticks;
    }
    // From 255, 15 ticks leave 15, which is still visible; the 16th reaches 255−256 = −1, so the
    // window hides and the fade timer stops.
    EXPECT_EQ(ticks, 16);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.fadeouttimer().Enabled());
    EXPECT_EQ(Text(form), "loading SHELL elements.\r\nMaterialize.\r\n");
}

TEST_F(StateFormTest, LinesAccumulateWhileTheSettingIsOff)
{
    bool visible = false;
    Tstateform& form = Make(&visible);
    form.AddLine("one");
    form.ReplaceLastLine("two");
    form.AddLine("three");
    // While the visibility rule returns false, lines are still added and replaced but the window
    // stays hidden; the first line added after it turns true shows everything.
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(Text(form), "two\r\nthree\r\n");
    visible = true;
    form.AddLine("four");
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Text(form), "two\r\nthree\r\nfour\r\n");
}

TEST_F(StateFormTest, ReplacingLines)
{
    Tstateform& form = Make();
    form.ReplaceLastLine("first");  // nothing to replace: added
    EXPECT_EQ(Text(form), "first\r\n");
    form.AddOrReplaceLine("1 hours elapsed.", "hours elapsed.");
    EXPECT_EQ(Text(form), "first\r\n1 hours elapsed.\r\n");
    form.AddOrReplaceLine("2 hours elapsed.", "hours elapsed.");
    EXPECT_EQ(Text(form), "first\r\n2 hours elapsed.\r\n");
    form.AddLine("reloading.");
    // The tag is only looked for in the last line, so once "reloading." follows it, a new tagged
    // line is appended.
    form.AddOrReplaceLine("3 hours elapsed.", "hours elapsed.");  // no longer the last line
    EXPECT_EQ(Text(form), "first\r\n2 hours elapsed.\r\nreloading.\r\n3 hours elapsed.\r\n");
    form.AddOrReplaceLine("untagged.", "");  // an empty tag replaces nothing
    EXPECT_EQ(Text(form), "first\r\n2 hours elapsed.\r\nreloading.\r\n3 hours elapsed.\r\nuntagged.\r\n");
}

TEST_F(StateFormTest, PaintingTrimsToTheCapacityAndDrawsGreenLines)
{
    bool visible = false;
    Tstateform& form = Make(&visible);
    const int32_t capacity = form.LineCapacity();
    for (int32_t i = 0; i < capacity + 5; ++i)
        form.AddLine("line " + std::to_string(i));
    int loadrepaints = 0;
    form.RepaintLoadOverlay = [&] { ++loadrepaints; };
    form.DrawLines();
    EXPECT_EQ(form.Lines().Count(), capacity);
    EXPECT_EQ(form.Lines()[0], "line 5");

    // The first line's text lies in rows 4 to 16; green text, its dark shadow, a black ground.
    TBitmap& picture = form.DrawingPicture();
    int green = 0, shadow = 0;
    for (int y = 0; y < 17; ++y) {
        const uint32_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.GetWidth(); ++x) {
            // The top byte is masked off so that only the colour is compared.
            const uint32_t pixel = row[x] & 0xFFFFFF;
            if (pixel == 0x00FF00)
                ++green;
            else if (pixel == 0x101010)
                ++shadow;
        }
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(shadow, 0);
    visible = true;
    form.AddLine("shown");
    UpdateWindow(form.Handle());
    form.Perform(WM_PAINT, 0, 0);
    EXPECT_GE(loadrepaints, 1);
}

class tsteppedclock final : public tclock {
public:
    uint32_t ms = 1000;
    LocalTime Now() const override { return LocalTime{}; }
    uint32_t TickCount() const override { return ms; }
    uint32_t MultimediaMs() const override { return ms; }
};

// The stepped clock stands still unless the test moves it, so "within a frame" means the same ms
// value.
TEST_F(StateFormTest, ALineReplacedWithinAFrameIsPaintedWithTheNextOne)
{
    tsteppedclock clock;
    SetClock(&clock);
    Tstateform& form = Make();
    int paints = 0;
    form.RepaintLoadOverlay = [&] { ++paints; };
    RECT dirty{};
    form.AddLine("loading PIRO subsystem.");
    EXPECT_EQ(paints, 1) << "a new line is painted at once";
    form.ReplaceLastLine("loading PIRO subsystem - 0 ms.");
    EXPECT_EQ(paints, 1);
    // The replaced line has not been painted yet; it waits as the window's update region.
    EXPECT_TRUE(GetUpdateRect(form.Handle(), &dirty, FALSE)) << "the replaced line waits to be painted";
    form.AddLine("loading MAKOTO subsystem.");
    EXPECT_EQ(paints, 2);
    // Painting the new line also clears the waiting change, so no update region is left.
    EXPECT_FALSE(GetUpdateRect(form.Handle(), &dirty, FALSE));

    // A frame later a replaced line is painted at once, as is one made by the hourly tag.
    clock.ms += 16;
    form.ReplaceLastLine("loading MAKOTO subsystem - 16 ms.");
    EXPECT_EQ(paints, 3);
    form.AddOrReplaceLine("1 hours elapsed.", "hours elapsed.");
    EXPECT_EQ(paints, 4) << "an added line";
    form.AddOrReplaceLine("2 hours elapsed.", "hours elapsed.");
    // This replacement comes right after the previous paint on an unchanged clock, so it waits;
    // UpdateWindow then delivers it.
    EXPECT_EQ(paints, 4);
    UpdateWindow(form.Handle());
    EXPECT_EQ(paints, 5) << "the waiting change is painted with the window's messages";
    EXPECT_EQ(Text(form), "loading PIRO subsystem - 0 ms.\r\nloading MAKOTO subsystem - 16 ms.\r\n2 hours elapsed.\r\n");
    // The local clock is unset before it goes out of scope.
    SetClock(nullptr);
}

}  // namespace
