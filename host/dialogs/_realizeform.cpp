/*
 * Shows a ranked table of names with rates and times read from realize.txt files. In single mode
 * only this program's folder is read; otherwise the folders of the running hosts listed in the
 * shared "Sakura" memory are read. FormCreate gathers and ranks the rows, measures the three
 * columns to size the window, then repaints GrowthSteps + 1 times with growth rising from 0 to 1,
 * so the bars and numbers grow in. DrawTable paints into the off-screen drawing_ bitmap that
 * FormPaint copies to the window. Closing is refused until the growth ends.
 */
#include "host/dialogs/_realizeform.h"

#include "classlib/application.h"
#include "foundation/datafilecodec.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/imageloaders.h"
#include "foundation/instancelist.h"
#include "foundation/tprofilerfmo.h"
#include "host/windows/primaryform.h"
#include "host/settings/languagefile.h"

#include <cmath>

namespace {

constexpr TColor Rgb(int r, int g, int b)
{
    // COLORREF order puts red in the low byte, so Rgb(192,192,192) is 0xC0C0C0.
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

void UseRowFont(TCanvas& canvas)
{
    canvas.Font().name = DefaultWindowFontName;
    canvas.Font().codepage = 932;
    canvas.Font().height = 12;
    canvas.Font().color = clBlack;
}

// The lines of one "realize.txt" (any variant the settings reader finds); none when unreadable.
void ReadRealizeLines(const std::string& folder, trealizetable& table)
{
    tstringlistex lines;
    try {
        // Lines are added only after a full load, so a file that fails to load adds none of its
        // lines.
        LoadDataFile(lines, folder + "realize.txt");
    } catch (...) {
        return;  // another host's damaged file: that host counts nothing
    }
    table.Reserve(static_cast<size_t>(lines.Count()));
    for (int32_t i = 0; i < lines.Count(); ++i)
        table.AddLine(lines[i]);
}

}  // namespace

trealizeform::trealizeform(std::string programfolder, tmode mode, bool* openflag)
    : TForm("realizeform"), programfolder_(std::move(programfolder)), mode_(mode), openflag_(openflag)
{
}

trealizeform::~trealizeform() = default;

std::vector<std::string> trealizeform::RunningHostFolders(const std::vector<std::string>& sharedlines)
{
    std::vector<std::string> folders;
    for (const trealizehost& host : RealizeHosts(sharedlines)) {
        // A listed host counts only if its folder still exists and its window's instance is a host
        // window.
        if (!FolderExists(host.folder))
            continue;
        if (!tprimaryform::IsHostWindow(InstanceHandleOf(host.hwnd)))
            continue;
        folders.push_back(host.folder);
    }
    return folders;
}

void trealizeform::Layout()
{
    layout.style = WS_POPUP | WS_DLGFRAME;
    layout.clientwidth = 224;
    layout.clientheight = 384;
    layout.font.name = DefaultWindowFontName;
    layout.font.codepage = 932;
    layout.font.height = 12;
}

void trealizeform::Gather(trealizetable& table)
{
    // Single mode ignores the shared memory and reads only this program's own file.
    if (mode_ == single) {
        ReadRealizeLines(programfolder_, table);
        return;
    }
    std::vector<std::string> shared;
    {
        tprofilerfmo memory("Sakura");
        if (memory.Mapped()) {
            const tstringlistex& lines = memory.Lines();
            for (int32_t i = 0; i < lines.Count(); ++i)
                shared.push_back(lines[i]);
        }
    }
    for (const std::string& folder : RunningHostFolders(shared))
        ReadRealizeLines(folder, table);
}

void trealizeform::Measure()
{
    TCanvas& canvas = drawing_.Canvas();
    UseRowFont(canvas);
    namewidth_ = ratewidth_ = timewidth_ = 0;
    for (const trealizerow& row : rows_) {
        // Name width is capped at MaxNameWidth, and longer names are cut with an ellipsis when
        // drawn.
        namewidth_ = std::max(namewidth_, std::min(canvas.TextWidth(row.name), MaxNameWidth));
        ratewidth_ = std::max(ratewidth_, canvas.TextWidth(RealizeRateText(row.rate)));
        timewidth_ = std::max(timewidth_, canvas.TextWidth(RealizeTimeWidthText(row.minutes)));
    }
}

void trealizeform::FormCreate()
{
    std::string used;
    try {
        LoadImageFile(picture_, programfolder_ + "data\\realize.png", used);
    } catch (...) {
        picture_.SetSize(0, 0);  // a damaged picture is left out
    }
    // The table is told whether it is in total mode.
    trealizetable table(mode_ == total);
    Gather(table);
    total_ = table.Total();
    rows_ = table.Rank();
    // The canvas measures once it has a picture to hold its font.
    drawing_.SetSize(1, 1);
    Measure();
    // The name column starts at x 184 and the time column ends at the three widths plus 200,
    // leaving 24 pixels on the right.
    SetClientWidth(namewidth_ + ratewidth_ + timewidth_ + 224);
    SetClientHeight(384);
    drawing_.SetSize(ClientWidth(), ClientHeight());
    // Opened by the user, it takes the keys at once (Esc closes it); the window that had them
    // (the menu's owner) gets them back when it closes.
    returnto_ = GetActiveWindow();
    ShowActive();
    // k runs from 0 to GrowthSteps inclusive, so with GrowthSteps 10 the frames show growth 0,
    // 0.1, up to 1. Update paints each frame at once, then the loop waits GrowthStepMs while
    // pumping messages.
    for (int k = 0; k <= GrowthSteps; ++k) {
        growth_ = static_cast<double>(k) / GrowthSteps;
        Invalidate();
        Update();
        if (!WaitPumpingMessages(GrowthStepMs) || !Handle())
            break;  // the program is quitting
    }
    // growth_ is set to 1 even when the loop broke early, and ready_ then lets FormCloseQuery
    // allow closing.
    growth_ = 1;
    ready_ = true;
}

void trealizeform::FormDestroy()
{
    drawing_.SetSize(0, 0);
    picture_.SetSize(0, 0);
    // The flag the creator passed is set false when the window is destroyed.
    if (openflag_)
        *openflag_ = false;
}

void trealizeform::DrawTable()
{
    TCanvas& canvas = drawing_.Canvas();
    const int width = drawing_.GetWidth(), height = drawing_.GetHeight();
    canvas.Brush().style = TBrushStyle::solid;
    canvas.Brush().color = clWhite;
    canvas.FillRect(RECT{0, 0, width, height});
    if (!picture_.GetEmpty())
        canvas.Draw(width - picture_.GetWidth(), height - picture_.GetHeight(), picture_);

    // The rate and time texts are right-aligned to these column edges.
    const int rateright = namewidth_ + ratewidth_ + 192;
    const int timeright = namewidth_ + ratewidth_ + timewidth_ + 200;
    canvas.Brush().style = TBrushStyle::clear;
    canvas.Font().name = "Arial";
    canvas.Font().codepage = 0;
    canvas.Font().height = 8;
    canvas.Font().color = Rgb(192, 192, 192);
    canvas.TextOut(184, 6, "name");
    canvas.TextOut(rateright - canvas.TextWidth("rate"), 6, "rate");
    canvas.TextOut(timeright - canvas.TextWidth("time"), 6, "time");

    UseRowFont(canvas);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const trealizerow& row = rows_[i];
        // Drawing stops at the first row with rate 0, and no row after it is drawn.
        if (row.rate == 0)
            break;
        // Rows are 16 pixels apart from y 16: row 0 is at 16 and row 3 at 64.
        const int y = 16 + 16 * static_cast<int>(i);
        const int h = RealizeBarShade(row.rate, growth_);
        const int w = RealizeBarLength(row.rate, growth_);
        canvas.Brush().style = TBrushStyle::solid;
        // A shade of 0 gives white; a larger shade lowers red and blue, so the bar turns greener.
        canvas.Brush().color = Rgb(255 - h, 255, 255 - h);
        canvas.Pen().style = TPenStyle::solid;
        canvas.Pen().width = 1;
        canvas.Pen().color = Rgb(208, 208, 208);
        // A grey copy one pixel right and down, drawn under the black-edged bar, serves as its
        // shadow.
        canvas.Rectangle(RECT{17, y + 3, 17 + w, y + 11});
        canvas.Pen().color = clBlack;
        canvas.Rectangle(RECT{16, y + 2, 16 + w, y + 10});
        canvas.Brush().style = TBrushStyle::clear;
        // A name wider than its column ends in an ellipsis.
        canvas.TextRect(RECT{184, y, 184 + namewidth_, y + 16}, row.name, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // Rate and minutes are scaled by growth, so the numbers count up together with the bars.
        const std::string rate = RealizeRateText(row.rate * growth_);
        canvas.TextOut(rateright - canvas.TextWidth(rate), y, rate);
        const std::string time = RealizeTimeText(std::llround(static_cast<double>(row.minutes) * growth_));
        canvas.TextOut(timeright - canvas.TextWidth(time), y, time);
    }
}

void trealizeform::FormPaint(TCanvas& canvas)
{
    if (drawing_.GetEmpty())
        return;
    DrawTable();
    canvas.Draw(0, 0, drawing_);
}

void trealizeform::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    (void)x;
    (void)y;
    // The second press of a double click closes the window; it starts no drag.
    if (button != TMouseButton::left || (shift & ssDouble))
        return;
    ReleaseCapture();
    // SC_MOVE | HTCAPTION starts the system's window drag as though the caption had been pressed.
    // The capture is released first so the system can take the mouse.
    SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void trealizeform::FormDblClick()
{
    Close();
}

void trealizeform::FormKeyDown(WORD& key, TShiftState shift)
{
    (void)shift;
    if (key == VK_ESCAPE)
        Close();
}

void trealizeform::FormCloseQuery(bool& canclose)
{
    // Closing is refused while the growth animation runs.
    canclose = ready_;
}

void trealizeform::FormClose()
{
    // Before it hides: hidden first, it would leave the keys to whatever window the system picks
    // (an overlay, or none) until the user clicks a character.
    if (returnto_ != Handle())
        GiveKeysBack(returnto_);
    // The form is released last, after the keys have moved.
    Application().ReleaseForm(this);
}
