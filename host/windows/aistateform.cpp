/*
 * Shows a 288-pixel square chart of the AI status passed in its setup. At FormCreate it reads the
 * logo and name from the master's and the shell's descript.txt, parses the status, and centres
 * itself on the screen. Unless the status reports death, it then repaints with zoom_ rising from 0
 * to 1 over AiGrowthSteps steps. Every paint redraws the whole chart into chart_ and copies it to
 * the window. Closing is refused until the growth ends. FormDestroy frees both bitmaps and calls
 * the setup's ongone callback once.
 */
#include "host/windows/aistateform.h"

#include "classlib/application.h"
#include "core/handles.h"
#include "core/programend.h"
#include "foundation/imageloaders.h"
#include "foundation/safepath.h"
#include "foundation/texthelpers.h"
#include "host/ghosts/ghostfolders.h"

namespace {

constexpr int kSide = 288;
// "ＭＳ Ｐゴシック" in Shift-JIS.
const char kGothic[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

// The character height of a font of `points` on the screen.
int PointsToHeight(int points)
{
    const twindowdc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    // A negative height asks the font mapper for character height. For example, 7 points at 96 dpi
    // gives -9.
    return -MulDiv(points, dpi > 0 ? dpi : 96, 72);
}

}  // namespace

Taistateform::Taistateform(taistatesetup setup) : tadvancedform("aistateform"), setup_(std::move(setup)) {}

Taistateform::~Taistateform() = default;

void Taistateform::Layout()
{
    layout.caption = "aistate";
    layout.clientwidth = kSide;
    layout.clientheight = kSide;
}

void Taistateform::CreateParams(TCreateParams& params)
{
    tadvancedform::CreateParams(params);
    params.style = WS_POPUP | WS_DLGFRAME;
}

bool Taistateform::LoadLogo(const std::string& root, const std::string& name)
{
    // The name comes from the ghost's files: it must stay inside its folder.
    std::string path;
    // A name resolving outside the root gives no logo.
    if (!ResolveInsideRoot(root, name, path))
        return false;
    try {
        std::string used;
        LoadImageFile(logo_, path, used);
        // Loading counts as success only when the loader reports the file it used.
        return !used.empty();
    } catch (const ProgramEnd&) {
        // A program end passes through and is not taken as an unreadable logo.
        throw;
    } catch (const std::exception&) {
        // An unreadable logo is no logo.
        logo_.SetSize(0, 0);
        return false;
    }
}

void Taistateform::ReadLogo()
{
    tghostdescription master;
    master.Add(setup_.masterdir + "descript.txt");
    drawmethod_ = master.Integer("shiori.logo.drawmethod", 1);
    SetCaption(master.Read("shiori.name", "- Unknown -"));
    const std::string file = master.Read("shiori.logo.filename", "");
    if (!file.empty()) {
        const std::string alignment = master.Read("shiori.logo.alignment", "absolute");
        // A named alignment picks a corner. The absolute alignment takes x and y from the
        // description instead.
        if (alignment != "absolute") {
            logocorner_ = CornerFromName(alignment);
            if (LoadLogo(setup_.masterdir, file) && logocorner_ == 2 && logo_.GetHeight() < kSide) {
                // Bottom-left: the logo stands on a full square of its corner colour.
                const COLORREF ground = logo_.Canvas().Pixel(0, 0);
                TBitmap square(kSide, kSide);
                square.Canvas().Brush().color = static_cast<TColor>(ground);
                square.Canvas().Brush().style = TBrushStyle::solid;
                square.Canvas().FillRect(RECT{0, 0, kSide, kSide});
                // The logo is drawn onto the square's bottom edge. For example, a 100-pixel logo
                // is placed at row 188.
                square.Canvas().Draw(0, kSide - logo_.GetHeight(), logo_);
                logo_.Assign(&square);
            }
        } else {
            logox_ = master.Integer("shiori.logo.x", 0);
            logoy_ = master.Integer("shiori.logo.y", 0);
            LoadLogo(setup_.masterdir, file);
        }
    }
    // The shell's logo wins.
    tghostdescription shell;
    shell.Add(setup_.shelldir + "descript.txt");
    if (shell.Has("shiori.logo.filename")) {
        logox_ = shell.Integer("shiori.logo.x", 0);
        logoy_ = shell.Integer("shiori.logo.y", 0);
        // The master's logo is cleared first, so a shell logo that fails to load leaves none.
        logo_.SetSize(0, 0);
        LoadLogo(setup_.shelldir, shell.Read("shiori.logo.filename", ""));
    }
}

void Taistateform::FormCreate()
{
    chart_.SetSize(kSide, kSide);
    if (HICON icon = Application().Icon()) {
        SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    ReadLogo();
    status_ = ParseAiStatus(setup_.status);
    scale_ = static_cast<float>(AiChartScale);
    died_ = status_.Died();
    SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(),
              Height());
    zoom_ = 1;
    // Opened by the user, it takes the keys at once (Esc closes it).
    ShowActive();
    if (!died_) {
        // The chart grows from the centre; a module's huge values give no more steps than the cap.
        const int steps = AiGrowthSteps(status_);
        // Steps plus one frames, both ends included. For example, 4 steps give zoom 0, .25, .5,
        // .75 and 1, and 0 steps skip the loop.
        for (int k = 0; k <= steps && steps >= 1; ++k) {
            zoom_ = static_cast<float>(k) / static_cast<float>(steps);
            Invalidate();
            Update();
            Application().WaitUntil([] { return false; }, 10);
            // The window may be destroyed during the wait. The loop then stops before touching it
            // again.
            if (Destroying())
                return;
        }
    }
    zoom_ = 1;
    // From here FormCloseQuery lets the window close.
    mayclose_ = true;
    Invalidate();
}

void Taistateform::FormDestroy()
{
    chart_.SetSize(0, 0);
    logo_.SetSize(0, 0);
    if (setup_.ongone) {
        // The callback is moved out and cleared before the call, so it runs at most once.
        auto gone = std::move(setup_.ongone);
        setup_.ongone = nullptr;
        gone();
    }
}

void Taistateform::Text(TCanvas& canvas, int x, int y, const std::string& text)
{
    // Method 0 draws white text over a black shadow one pixel off. Any other method draws black
    // text over a light grey shadow one pixel further.
    if (drawmethod_ == 0) {
        canvas.Font().color = clBlack;
        canvas.TextOut(x + 1, y + 1, text);
        canvas.Font().color = clWhite;
        canvas.TextOut(x, y, text);
    } else {
        canvas.Font().color = RGB(208, 208, 208);
        canvas.TextOut(x + 3, y + 3, text);
        canvas.Font().color = clBlack;
        canvas.TextOut(x + 2, y + 2, text);
    }
}

void Taistateform::DrawChart()
{
    if (chart_.GetEmpty())
        return;
    ++draws_;
    TCanvas& canvas = chart_.Canvas();
    canvas.Pen().color = clWhite;
    canvas.Pen().style = TPenStyle::solid;
    canvas.Brush().color = clWhite;
    canvas.Brush().style = TBrushStyle::solid;
    canvas.FillRect(RECT{0, 0, kSide, kSide});

    canvas.Brush().style = TBrushStyle::clear;
    canvas.Font() = TFont();
    canvas.Font().name = kGothic;
    canvas.Font().codepage = 932;
    canvas.Font().charset = SHIFTJIS_CHARSET;
    canvas.Font().height = PointsToHeight(7);
    canvas.Font().color = RGB(223, 223, 223);
    // Recent words run 10 pixels apart from row 150. Row 290 would pass the 288-pixel edge, so at
    // most 14 words are shown.
    for (size_t i = 0; i < setup_.recentwords.size() && 150 + 10 * i < size_t(kSide); ++i)
        canvas.TextOut(16, 150 + 10 * static_cast<int>(i), setup_.recentwords[i]);

    if (!logo_.GetEmpty())
        canvas.Draw(logox_, logoy_, logo_);

    // A dead status shows only the background, the words, the logo and "Died", with no axes,
    // polylines or table.
    if (died_) {
        canvas.Font() = TFont();
        canvas.Font().name = "Arial";
        canvas.Font().height = 12;
        canvas.Font().color = clBlack;
        canvas.TextOut(8, kSide - 8 - canvas.TextHeight("Died"), "Died");
        return;
    }
    // The axes cross at 144, the middle of the square.
    if (drawmethod_ == 1) {
        canvas.Pen().color = RGB(192, 192, 192);
        canvas.MoveTo(16, 144);
        canvas.LineTo(272, 144);
        canvas.MoveTo(144, 16);
        canvas.LineTo(144, 272);
    }
    const double scale = double(scale_) * double(zoom_);
    const auto current = AiChartPoints(status_.current, scale);
    const auto total = AiChartPoints(status_.total, scale);
    auto polyline = [&canvas](const std::array<tchartpoint, 7>& points, TColor color, int shift) {
        POINT p[7];
        for (size_t i = 0; i < 7; ++i)
            p[i] = POINT{points[i].x + shift, points[i].y + shift};
        canvas.Pen().color = color;
        canvas.Polyline(p, 7);
    };
    polyline(current, clBlack, 0);
    polyline(total, drawmethod_ == 0 ? RGB(192, 192, 192) : RGB(255, 0, 0), 0);
    // The total line is drawn again one pixel down and right, as a thicker or shadowed edge.
    polyline(total, drawmethod_ == 0 ? RGB(192, 192, 192) : RGB(128, 0, 0), 1);

    canvas.Font() = TFont();
    canvas.Font().name = "Arial";
    canvas.Font().height = PointsToHeight(7);
    canvas.Brush().style = TBrushStyle::clear;
    static const char* const labels[6] = {"Neuron", "NeuronM", "NeuronE", "Synapse", "NeuronD", "NeuronK"};
    static const int dx[6] = {8, 0, 0, 8, 0, 0};
    static const int dy[6] = {0, 0, 0, 0, 0, -8};
    // Each of the six labels sits at the matching point of the total line, nudged by dx and dy.
    for (size_t k = 0; k < 6; ++k)
        Text(canvas, total[k].x + dx[k], total[k].y + dy[k], labels[k]);
    for (size_t i = 0; i < 6; ++i) {
        const int y = 16 + 10 * static_cast<int>(i);
        Text(canvas, 16, y, AiTableNames[i]);
        Text(canvas, 16 + 48, y, AiTableText(status_.current[i], status_.total[i], zoom_));
    }
}

void Taistateform::FormPaint(TCanvas& canvas)
{
    DrawChart();
    canvas.Draw(0, 0, chart_);
}

void Taistateform::FormCloseQuery(bool& canclose)
{
    // Closing waits until the chart has grown.
    canclose = mayclose_;
}

void Taistateform::FormClose()
{
    Application().ReleaseForm(this);
}

void Taistateform::FormKeyDown(WORD& key, TShiftState)
{
    if (key == VK_ESCAPE)
        Close();
}

void Taistateform::FormDblClick()
{
    Close();
}

void Taistateform::FormMouseDown(TMouseButton button, TShiftState shift, int, int)
{
    // Only a single left press on a visible window starts a drag; a double click closes the window
    // instead.
    if (button != TMouseButton::left || (shift & ssDouble) || !Visible())
        return;
    ReleaseCapture();
    // Sending a move command as though on the caption lets the system drag the captionless window.
    SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}
