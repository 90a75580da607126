// What the host's small tool windows show, as plain functions: the load overlay's three lines,
// the AI state window's status, chart points and table, and the banner window's choice of
// picture. No windows.h here, so all of it is also built natively and tested under the sanitizers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// ---- Load overlay ----

// The three lines of the load overlay: the host's own processor time, the system's load (100
// minus the idle counter) and the working set in kilobytes ("12,056KB"). `jitterown` and
// `jitteridle` are draws of 0 to 99; each adds (draw - 50) / 100 to its counter, and a negative
// result counts as 0.
std::array<std::string, 3> LoadOverlayLines(double own, double idle, double workingset, int jitterown, int jitteridle);
// "%2.1f%%" of a value.
std::string LoadPercentText(double value);

// ---- AI state window ----

// The twelve numbers of a module's status answer, in the order of its fields: the current
// values of Neuron, NeuronM, NeuronK, NeuronD, NeuronE and Synapse, then their totals.
struct taistatus {
    std::array<int32_t, 6> current{};
    std::array<int32_t, 6> total{};
    // All six current values are 0: the module is shown as "Died".
    bool Died() const;
    // The largest of the twelve values.
    int32_t Largest() const;
};
// The comma-separated fields of the answer: a current value that is not a whole number counts
// 0, a total that is not one counts as its current value.
taistatus ParseAiStatus(const std::string& answer);
// The growth of the chart at opening: the number of steps after the first (0 for none). The
// chart grows in (largest value div 5) steps, but never in more than 100, so a module reporting
// huge values cannot hold a window that refuses to close for hours.
int AiGrowthSteps(const taistatus& status);
constexpr int AiGrowthStepLimit = 100;

// The rotation unit: sine and cosine tables of 1024 entries (a full turn), built once at program
// start. Angles are in 1024ths of a turn; only the low ten bits count.
struct tchartpoint {
    int32_t x, y;
    bool operator==(const tchartpoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const tchartpoint& o) const { return !(*this == o); }
};
void RotatePoint(double x, double y, int angle, double& rx, double& ry);
float SineTable(int index);
float CosineTable(int index);

// The seven points of one polygon of the chart around (144, 144): Neuron at angle 0, NeuronM at
// 170, NeuronE at 340, Synapse straight down, NeuronD at 680, NeuronK at 850, and the first
// again. `values` in the status order (Neuron, NeuronM, NeuronK, NeuronD, NeuronE, Synapse).
std::array<tchartpoint, 7> AiChartPoints(const std::array<int32_t, 6>& values, double scale);
constexpr double AiChartScale = 0.08533333;
// One row of the value table: the current value grown by `zoom`, " + ", and what the total
// adds to it (a total below the value gives a negative number: "10 + -3"). The difference is
// taken in 64 bits.
std::string AiTableText(int32_t current, int32_t total, double zoom);
// The names of the table's rows, in the status order.
extern const char* const AiTableNames[6];

// ---- Banner window ----

// What the banner window does with the picture a menu hint names.
struct tbannerchoice {
    // The path now shown (the window remembers it: the same path again reloads nothing).
    std::string path;
    // The picture has a ".pnr" form: the window takes the shape of its opaque part.
    bool shaped = false;
    // 0 no picture (the window hides), 1 the ".pnr" or ".png" form through the image library,
    // 2 a JPEG file.
    int kind = 0;
    // The file to load (for kind 1 the path; the loader prefers its ".pnr" form).
    std::string file;
};
// The hint `path` names a family of variants when folder + name + n (n from 0, at most four, up
// to the first n with none) exists as ".png", ".pnr", ".jpg" or ".jpeg": one of them is chosen
// with `randombelow`; otherwise folder + name + ".png".
tbannerchoice ChooseBannerPicture(const std::string& path, const std::function<bool(const std::string&)>& exists,
                                  const std::function<int(int)>& randombelow);
// The banner's left: the left of the work area when the characters stand to the right of the
// first balloon's width (`goesleft`), else against its right edge; 20 pixels from the edge.
int BannerLeft(bool goesleft, int workleft, int workright, int width);
