// The load overlay under Xvfb: its place, the three lines from the counters and the jitter, and
// nothing drawn without the counter library.
#include "host/windows/cpuloadform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "host/windows/stateform.h"
#include "tests/common/testfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Resets the application and points the window profiles at a fresh temporary folder. Sources()
// wires each counter callback to a fixture field, so a test can change a field between ticks and
// the next draw sees it.
class LoadFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().Reset();
        SetWindowProfileFolder(tmp.Path() + "\\");
    }
    void TearDown() override
    {
        Application().Reset();
        // Clears the profile folder so the next test does not inherit this test's temporary one.
        SetWindowProfileFolder("");
    }
    tloadsources Sources()
    {
        tloadsources s;
        // Each lambda captures this, so a returned tloadsources must not outlive the fixture.
        s.available = [this] { return available; };
        s.own = [this] { return own; };
        s.idle = [this] { return idle; };
        s.workingset = [this] { return memory; };
        s.visible = [this] { return visible; };
        // Records every bound it is asked for in draws and returns jitter whatever n is.
        s.randombelow = [this](int n) {
            draws.push_back(n);
            return jitter;
        };
        return s;
    }
    // Compares only the low 24 bits, so the top byte of a pixel does not matter: 0xFF00FF00 counts
    // as 0x00FF00.
    static int Count(TBitmap& picture, uint32_t colour)
    {
        int n = 0;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            const uint32_t* row = picture.ScanLine(y);
            for (int x = 0; x < picture.GetWidth(); ++x)
                n += (row[x] & 0xFFFFFF) == colour;
        }
        return n;
    }

    testing_support::TestFolder tmp{"cpuloadform"};
    bool available = true, visible = true;
    // Gives 3.2% for the first line, 100 - 90 = 10.0% for the second, and 12345678 / 1024 =
    // 12056.3, shown as 12,056KB.
    double own = 3.2, idle = 90, memory = 12345678;
    int jitter = 50;
    std::vector<int> draws;
};

TEST_F(LoadFormTest, ABlackLayeredWindowAtTheTopRightOfTheWorkArea)
{
    Tcpuloadform& form = Application().CreateForm<Tcpuloadform>(Sources());
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Caption(), "");
    EXPECT_EQ(form.transparentcolor(), clBlack);
    EXPECT_TRUE(form.alwayslayered());
    EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(form.ClientHeight(), 44);
    EXPECT_GT(form.ClientWidth(), 16);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Sits 20 pixels in from the work area's right and top edges.
    EXPECT_EQ(form.Left(), work.right - form.ClientWidth() - 20);
    EXPECT_EQ(form.Top(), work.top + 20);
    EXPECT_EQ(form.timer().Interval(), 500u);
    EXPECT_TRUE(form.timer().Enabled());
    form.SetDefaultPosition();
    EXPECT_EQ(form.defaultleft, work.right - form.ClientWidth() - 20);
    EXPECT_EQ(form.defaulttop, work.top + 20);
}

TEST_F(LoadFormTest, EachTickDrawsTheCountersWithFreshJitter)
{
    Tcpuloadform& form = Application().CreateForm<Tcpuloadform>(Sources());
    draws.clear();
    ASSERT_TRUE(form.DrawLines());
    EXPECT_EQ(form.Lines()[0], "3.2%");
    EXPECT_EQ(form.Lines()[1], "10.0%");
    EXPECT_EQ(form.Lines()[2], "12,056KB");
    // Each redraw makes two draws with bound 100, and the memory line takes none. A jitter of 50
    // leaves both percentages exactly as counted.
    EXPECT_EQ(draws, (std::vector<int>{100, 100}));
    EXPECT_GT(Count(form.DrawingPicture(), 0x00FF00), 0);
    EXPECT_GT(Count(form.DrawingPicture(), 0x101010), 0);

    // The counters at their ends: idle 100 with the largest jitter, then idle 0 with the lowest.
    idle = 100;
    jitter = 99;
    form.timer().Tick();
    // A jitter of 99 moves each percentage by half a point: load 0 becomes -0.5 and own 3.2
    // becomes 3.7.
    EXPECT_EQ(form.Lines()[1], "-0.5%");
    EXPECT_EQ(form.Lines()[0], "3.7%");
    idle = 0;
    own = 0;
    jitter = 0;
    form.DrawLines();
    EXPECT_EQ(form.Lines()[0], "0.0%");
    EXPECT_EQ(form.Lines()[1], "100.0%");
}

TEST_F(LoadFormTest, NothingWithoutTheCounterLibraryAndHiddenWhileTheSettingIsOff)
{
    // With the library unavailable, DrawLines reports false, a tick draws no jitter, and the
    // picture gets no green text.
    available = false;
    visible = false;
    Tcpuloadform& form = Application().CreateForm<Tcpuloadform>(Sources());
    EXPECT_FALSE(form.Visible());
    draws.clear();
    EXPECT_FALSE(form.DrawLines());
    form.timer().Tick();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(form.Lines()[0], "");
    EXPECT_EQ(Count(form.DrawingPicture(), 0x00FF00), 0);
}

}  // namespace
