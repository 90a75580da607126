/*
 * Gives both overlay windows their window style and their drawing steps: a layered popup where
 * black is the see-through colour, and each text line drawn twice, first as a near-black shadow
 * and then in pure green on top.
 */
#include "host/windows/greenoverlay.h"

#include "classlib/bitmap.h"
#include "host/windows/stateform.h"

namespace {

constexpr TColor kShadowColor = 0x101010;  // (16, 16, 16)
constexpr TColor kLineColor = 0x00FF00;    // pure green

}  // namespace

void tgreenoverlay::CreateParams(TCreateParams& params)
{
    tadvancedform::CreateParams(params);
    if (LayeredWindowsAvailable()) {
        params.style = WS_POPUP;
        params.exstyle |= WS_EX_LAYERED;
    } else {
        params.style = WS_POPUP | WS_DLGFRAME;
    }
}

void tgreenoverlay::MakeBlackTransparent()
{
    SetTransparentColor(clBlack);
    SetAlwaysLayered(true);
    SetMasterAlpha(255);
}

bool tgreenoverlay::StartLines(TBitmap& drawing)
{
    if (drawing.GetEmpty())
        return false;
    TCanvas& canvas = drawing.Canvas();
    canvas.Brush().color = clBlack;
    canvas.Brush().style = TBrushStyle::solid;
    // The black fill is the colour MakeBlackTransparent makes see-through, so only the text shows
    // on the desktop.
    canvas.FillRect(RECT{0, 0, drawing.GetWidth(), drawing.GetHeight()});
    canvas.Font().name = "Arial";
    canvas.Font().height = 12;
    // A clear brush keeps the green pass's text background from painting over the shadow drawn
    // just before it.
    canvas.Brush().style = TBrushStyle::clear;
    return true;
}

void tgreenoverlay::DrawLine(TCanvas& canvas, int x, int y, int shadowdx, const std::string& text)
{
    canvas.Font().color = kShadowColor;
    canvas.TextOut(x + shadowdx, y + 1, text);
    canvas.Font().color = kLineColor;
    canvas.TextOut(x, y, text);
}
