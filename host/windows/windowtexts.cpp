/*
 * Turns raw readings into what the host's small windows show: the load overlay's three formatted
 * lines, the AI state window's parsed status, growth step count, chart polygon and table rows, and
 * the banner's picture choice. ParseAiStatus feeds Died, AiGrowthSteps and the table, while
 * AiChartPoints turns each value into a point through RotatePoint and the shared 1024-entry sine
 * and cosine tables. ChooseBannerPicture gets file existence and randomness as callbacks, so it
 * opens no file itself. The only state is those tables, built during static initialization.
 */
#include "host/windows/windowtexts.h"

#include "foundation/texthelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// ---- Load overlay ----

std::string LoadPercentText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%2.1f%%", value);
    return text;
}

std::array<std::string, 3> LoadOverlayLines(double own, double idle, double workingset, int jitterown, int jitteridle)
{
    // A draw of 73 adds 0.23 and a draw of 0 takes 0.5 away.
    own += (jitterown - 50) * 0.01;
    idle += (jitteridle - 50) * 0.01;
    if (own < 0)
        own = 0;
    if (idle < 0)
        idle = 0;
    double kilobytes = std::nearbyint(workingset / 1024.0);
    // Written as a negated test so that NaN is caught along with negatives; with the 1e18 cap
    // below, the cast to long long stays defined.
    if (!(kilobytes >= 0))
        kilobytes = 0;
    if (kilobytes > 1e18)
        kilobytes = 1e18;
    const std::string digits = std::to_string(static_cast<long long>(kilobytes));
    return {LoadPercentText(own), LoadPercentText(100 - idle), ThousandsSeparated(digits) + "KB"};
}

// ---- AI state window ----

namespace {

// A whole number of 32 bits: blanks around it, one sign, digits and nothing else.
bool WholeNumber(const std::string& field, int32_t& value)
{
    size_t b = 0, e = field.size();
    while (b < e && (field[b] == ' ' || field[b] == '\t'))
        ++b;
    while (e > b && (field[e - 1] == ' ' || field[e - 1] == '\t'))
        --e;
    bool negative = false;
    if (b < e && (field[b] == '+' || field[b] == '-')) {
        negative = field[b] == '-';
        ++b;
    }
    if (b == e)
        return false;
    int64_t n = 0;
    for (size_t i = b; i < e; ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        n = n * 10 + (field[i] - '0');
        // The bound is one above the int32 maximum so "-2147483648" gets through the loop; the
        // check after the sign rejects "+2147483648". Checking at each digit keeps n far from
        // int64 overflow.
        if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

struct tsinetables {
    std::array<float, 1024> sine{}, cosine{};
    tsinetables()
    {
        const double turn = 2 * 3.14159265358979323846;
        for (int i = 0; i < 1024; ++i) {
            sine[size_t(i)] = static_cast<float>(std::sin(i * turn / 1024));
            cosine[size_t(i)] = static_cast<float>(std::cos(i * turn / 1024));
        }
    }
};

// Built once, at program start.
const tsinetables sinetables;

int32_t Rounded(double value)
{
    const double r = std::nearbyint(value);
    // The negated test also sends NaN to the int32 minimum.
    if (!(r > std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

}  // namespace

const char* const AiTableNames[6] = {"Neuron", "NeuronM", "NeuronK", "NeuronD", "NeuronE", "Synapses"};

bool taistatus::Died() const
{
    return std::all_of(current.begin(), current.end(), [](int32_t v) { return v == 0; });
}

int32_t taistatus::Largest() const
{
    // current always holds six entries, so reading the first is safe.
    int32_t m = current[0];
    for (int32_t v : current)
        m = std::max(m, v);
    for (int32_t v : total)
        m = std::max(m, v);
    return m;
}

taistatus ParseAiStatus(const std::string& answer)
{
    taistatus status;
    for (int i = 0; i < 6; ++i) {
        int32_t v = 0;
        status.current[size_t(i)] = WholeNumber(NthCommaField(answer, i), v) ? v : 0;
    }
    for (int i = 0; i < 6; ++i) {
        int32_t v = 0;
        // Fields 6 to 11 are the totals; a missing total copies the current value, so its table
        // row reads "+ 0".
        status.total[size_t(i)] = WholeNumber(NthCommaField(answer, i + 6), v) ? v : status.current[size_t(i)];
    }
    return status;
}

int AiGrowthSteps(const taistatus& status)
{
    // A largest value of 37 gives 7 steps, 4 gives 0, and 10000 gives 2000, cut to the limit.
    const int32_t m = status.Largest() / 5;
    if (m < 1)
        return 0;
    return m > AiGrowthStepLimit ? AiGrowthStepLimit : static_cast<int>(m);
}

float SineTable(int index)
{
    // Masking keeps every index in range; with two's complement, -1 becomes 1023.
    return sinetables.sine[size_t(index & 1023)];
}

float CosineTable(int index)
{
    return sinetables.cosine[size_t(index & 1023)];
}

void RotatePoint(double x, double y, int angle, double& rx, double& ry)
{
    const double c = CosineTable(angle), s = SineTable(angle);
    // The usual rotation; at angle 0 the point (0, -v) stays straight up, since y grows downward
    // on screen.
    rx = x * c - y * s;
    ry = x * s + y * c;
}

std::array<tchartpoint, 7> AiChartPoints(const std::array<int32_t, 6>& values, double scale)
{
    // Polygon order: Neuron, NeuronM, NeuronE, Synapse, NeuronD, NeuronK.
    static const int order[6] = {0, 1, 4, 5, 3, 2};
    // -1 marks Synapse, placed straight down without the tables; 170 steps of a 1024th are close
    // to 60 degrees.
    static const int angles[6] = {0, 170, 340, -1, 680, 850};
    std::array<tchartpoint, 7> points{};
    for (int k = 0; k < 6; ++k) {
        const double v = values[size_t(order[k])] * scale;
        if (angles[k] < 0) {
            points[size_t(k)] = {144, Rounded(144 + v)};
            continue;
        }
        double x = 0, y = 0;
        RotatePoint(0, -v, angles[k], x, y);
        points[size_t(k)] = {Rounded(144 + x), Rounded(144 + y)};
    }
    // The seventh point repeats the first so the polygon closes.
    points[6] = points[0];
    return points;
}

std::string AiTableText(int32_t current, int32_t total, double zoom)
{
    const int32_t grown = Rounded(current * zoom);
    // In 64 bits, total 2147483647 minus current -2147483648 cannot overflow.
    const int64_t added = int64_t(total) - int64_t(current);
    return std::to_string(grown) + " + " + std::to_string(added);
}

// ---- Banner window ----

namespace {

std::string WithExt(const std::string& path, const std::string& ext)
{
    return ExtractFolder(path) + BareFileName(path) + ext;
}

}  // namespace

tbannerchoice ChooseBannerPicture(const std::string& path, const std::function<bool(const std::string&)>& exists,
                                  const std::function<int(int)>& randombelow)
{
    static const char* const kinds[4] = {".png", ".pnr", ".jpg", ".jpeg"};
    const std::string f = ExtractFolder(path) + BareFileName(path);
    int count = 0;
    // Looks only at name0 to name3 and stops at the first n with no form at all.
    while (count < 4) {
        const std::string n = f + std::to_string(count);
        bool any = false;
        for (const char* ext : kinds)
            if (exists(n + ext)) {
                any = true;
                break;
            }
        if (!any)
            break;
        ++count;
    }
    tbannerchoice choice;
    if (count > 0) {
        // With variants 0 and 1 present, count is 2 and the draw comes from randombelow(2); a
        // missing callback or an out-of-range draw falls back to 0.
        int r = randombelow ? randombelow(count) : 0;
        if (r < 0 || r >= count)
            r = 0;
        // The chosen path always ends in ".png"; the tests below find which form actually exists.
        choice.path = f + std::to_string(r) + ".png";
    } else {
        choice.path = f + ".png";
    }
    const std::string p = choice.path;
    choice.shaped = exists(WithExt(p, ".pnr"));
    // Kind 1 when the ".png" or ".pnr" form exists; after that ".jpg" is tried before ".jpeg".
    if (exists(p) || exists(WithExt(p, ".pnr"))) {
        choice.kind = 1;
        choice.file = p;
    } else if (exists(WithExt(p, ".jpg"))) {
        choice.kind = 2;
        choice.file = WithExt(p, ".jpg");
    } else if (exists(WithExt(p, ".jpeg"))) {
        choice.kind = 2;
        choice.file = WithExt(p, ".jpeg");
    }
    return choice;
}

int BannerLeft(bool goesleft, int workleft, int workright, int width)
{
    // A work area whose right edge is 1920 and a width of 300 give 1600.
    return goesleft ? workleft + 20 : workright - width - 20;
}
