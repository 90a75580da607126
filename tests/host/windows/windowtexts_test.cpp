// The texts and figures of the tool windows: load overlay lines, the AI state's status, growth,
// chart points and table, and the banner's choice of picture.
#include "host/windows/windowtexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

TEST(LoadOverlayLines, CountersJitterAndTheWorkingSet)
{
    struct Case {
        double own, idle, memory;
        int j1, j2;
        const char* line1;
        const char* line2;
        const char* line3;
    } cases[] = {
        {3.2, 90.0, 12345678, 50, 50, "3.2%", "10.0%", "12,056KB"},
        // The jitter: draws of 0 to 99 add -0.50 to +0.49.
        {3.2, 90.0, 0, 0, 99, "2.7%", "9.5%", "0KB"},
        // Idle at 100: the system line runs from -0.5% to 0.5%.
        {0, 100, 1024, 50, 99, "0.0%", "-0.5%", "1KB"},
        {0, 100, 1536, 50, 0, "0.0%", "0.5%", "2KB"},
        // Negative sums count 0: idle 0 with a negative jitter shows a full load.
        {0.1, 0, 999, 0, 0, "0.0%", "100.0%", "1KB"},
        {0, 0, 1023.0 * 1024 * 1024, 50, 50, "0.0%", "100.0%", "1,047,552KB"},
        // A counter that failed reads as nothing, never as a crash.
        {0, 0, -5, 50, 50, "0.0%", "100.0%", "0KB"},
    };
    for (const Case& c : cases) {
        const auto lines = LoadOverlayLines(c.own, c.idle, c.memory, c.j1, c.j2);
        EXPECT_EQ(lines[0], c.line1) << c.own;
        EXPECT_EQ(lines[1], c.line2) << c.idle;
        EXPECT_EQ(lines[2], c.line3) << c.memory;
    }
}

TEST(AiStatus, FieldsNonNumbersAndTotals)
{
    taistatus s = ParseAiStatus("1,2,3,4,5,6,10,20,30,40,50,60");
    EXPECT_EQ(s.current, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.total, (std::array<int32_t, 6>{10, 20, 30, 40, 50, 60}));
    EXPECT_FALSE(s.Died());
    EXPECT_EQ(s.Largest(), 60);

    // An empty answer: every value 0, the module is shown as died.
    s = ParseAiStatus("");
    EXPECT_TRUE(s.Died());
    EXPECT_EQ(s.Largest(), 0);

    // Non-numbers count 0; missing or unreadable totals take the current value.
    s = ParseAiStatus("7,x, 3 ,1e3,99999999999,-4,abc");
    EXPECT_EQ(s.current, (std::array<int32_t, 6>{7, 0, 3, 0, 0, -4}));
    EXPECT_EQ(s.total, (std::array<int32_t, 6>{7, 0, 3, 0, 0, -4}));
    s = ParseAiStatus("0,0,0,0,0,0,5,5,5,5,5,5");
    EXPECT_TRUE(s.Died());
    s = ParseAiStatus("-2147483648,2147483647");
    EXPECT_EQ(s.current[0], INT32_MIN);
    EXPECT_EQ(s.current[1], INT32_MAX);
}

TEST(AiStatus, GrowthStepsAreCapped)
{
    struct Case {
        const char* answer;
        int steps;
    } cases[] = {
        {"3,0,0,0,0,0", 0},  // largest below 5: drawn once at full size
        {"5,0,0,0,0,0", 1},
        {"10,0,0,0,0,0,0,0,0,0,0,200", 40},
        {"500,0,0,0,0,0", 100},
        {"100000,0,0,0,0,0", 100},  // would be 20000 steps of 10 ms
        {"2147483647,0,0,0,0,0", 100},
        {"-50,0,0,0,0,0", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiGrowthSteps(ParseAiStatus(c.answer)), c.steps) << c.answer;
}

TEST(AiChart, RotationTablesAndPoints)
{
    EXPECT_FLOAT_EQ(SineTable(0), 0.0f);
    EXPECT_FLOAT_EQ(CosineTable(0), 1.0f);
    EXPECT_FLOAT_EQ(SineTable(256), 1.0f);
    EXPECT_NEAR(CosineTable(512), -1.0f, 1e-6);
    // Only the low ten bits of an angle count.
    EXPECT_FLOAT_EQ(SineTable(1024 + 256), 1.0f);
    EXPECT_FLOAT_EQ(SineTable(-768), 1.0f);
    double x = 0, y = 0;
    RotatePoint(0, -100, 256, x, y);  // a quarter turn
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);

    // A value of 1000 at scale 1: Neuron straight up, Synapse straight down.
    const auto p = AiChartPoints({1000, 0, 0, 0, 0, 1000}, 1.0);
    EXPECT_EQ(p[0], (tchartpoint{144, 144 - 1000}));
    EXPECT_EQ(p[3], (tchartpoint{144, 144 + 1000}));
    EXPECT_EQ(p[1], (tchartpoint{144, 144}));
    EXPECT_EQ(p[6], p[0]);
    // NeuronM at 170/1024 of a turn: sin 0.864, cos 0.504.
    const auto q = AiChartPoints({0, 100, 0, 0, 0, 0}, 1.0);
    EXPECT_EQ(q[1], (tchartpoint{144 + 86, 144 - 50}));
    // NeuronE at 340, NeuronD at 680 and NeuronK at 850, each at 100.
    const auto u = AiChartPoints({0, 0, 100, 100, 100, 0}, 1.0);
    EXPECT_EQ(u[2], (tchartpoint{144 + 87, 144 + 49}));
    EXPECT_EQ(u[4], (tchartpoint{144 - 86, 144 + 51}));
    EXPECT_EQ(u[5], (tchartpoint{144 - 88, 144 - 48}));
    // The real scale: 1500 units are 128 pixels.
    const auto r = AiChartPoints({1500, 1500, 1500, 1500, 1500, 1500}, AiChartScale);
    EXPECT_EQ(r[0], (tchartpoint{144, 16}));
    EXPECT_EQ(r[3], (tchartpoint{144, 272}));
    // NeuronK (third in the status) is the sixth point, NeuronE (fifth) the third.
    const auto s = AiChartPoints({0, 0, 1000, 0, 0, 0}, 1.0);
    EXPECT_NE(s[5], (tchartpoint{144, 144}));
    EXPECT_EQ(s[2], (tchartpoint{144, 144}));
    // Extreme values stay whole numbers.
    const auto t = AiChartPoints({INT32_MAX, INT32_MIN, 0, 0, 0, INT32_MAX}, AiChartScale);
    EXPECT_LT(t[0].y, 0);
    EXPECT_GT(t[3].y, 0);
}

TEST(AiChart, TableText)
{
    EXPECT_EQ(AiTableText(10, 7, 1.0), "10 + -3");
    EXPECT_EQ(AiTableText(10, 25, 0.5), "5 + 15");
    EXPECT_EQ(AiTableText(0, 0, 0), "0 + 0");
    // The difference of the extremes needs 64 bits.
    EXPECT_EQ(AiTableText(INT32_MIN, INT32_MAX, 1.0), "-2147483648 + 4294967295");
    EXPECT_EQ(AiTableText(INT32_MAX, INT32_MIN, 1.0), "2147483647 + -4294967295");
    EXPECT_STREQ(AiTableNames[5], "Synapses");
}

TEST(BannerChoice, VariantsKindsAndShape)
{
    std::set<std::string> files;
    auto exists = [&files](const std::string& p) { return files.count(p) != 0; };
    int asked = -1;
    int answer = 0;
    auto random = [&](int n) {
        asked = n;
        return answer;
    };

    // site0.png and site1.jpg, no site2: two variants; site1.png does not exist, so its JPEG shows.
    files = {"c:\\b\\site0.png", "c:\\b\\site1.jpg"};
    answer = 1;
    tbannerchoice c = ChooseBannerPicture("c:\\b\\site.png", exists, random);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(c.path, "c:\\b\\site1.png");
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.file, "c:\\b\\site1.jpg");
    EXPECT_FALSE(c.shaped);
    answer = 0;
    c = ChooseBannerPicture("c:\\b\\site.png", exists, random);
    EXPECT_EQ(c.path, "c:\\b\\site0.png");
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.file, "c:\\b\\site0.png");

    // No variants: the ".png" of the name; its ".pnr" form shapes the window.
    files = {"c:\\b\\thumb.pnr"};
    asked = -1;
    c = ChooseBannerPicture("c:\\b\\thumb.png", exists, random);
    EXPECT_EQ(asked, -1);
    EXPECT_EQ(c.path, "c:\\b\\thumb.png");
    EXPECT_EQ(c.kind, 1);
    EXPECT_TRUE(c.shaped);
    files = {"c:\\b\\thumb.jpeg"};
    c = ChooseBannerPicture("c:\\b\\thumb.jpg", exists, random);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.file, "c:\\b\\thumb.jpeg");
    files.clear();
    c = ChooseBannerPicture("c:\\b\\thumb.png", exists, random);
    EXPECT_EQ(c.kind, 0);
    EXPECT_EQ(c.path, "c:\\b\\thumb.png");

    // At most four variants; a gap ends the count; a random source out of range takes the first.
    files = {"x0.png", "x1.pnr", "x2.jpeg", "x3.jpg", "x4.png"};
    answer = 7;
    c = ChooseBannerPicture("x.png", exists, random);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(c.path, "x0.png");
    files = {"y0.png", "y2.png"};
    c = ChooseBannerPicture("y.png", exists, random);
    EXPECT_EQ(asked, 1);
}

TEST(BannerChoice, LeftOrRight)
{
    EXPECT_EQ(BannerLeft(true, 0, 1280, 100), 20);
    EXPECT_EQ(BannerLeft(false, 0, 1280, 100), 1160);
    EXPECT_EQ(BannerLeft(true, 40, 1280, 100), 60);
}

}  // namespace
