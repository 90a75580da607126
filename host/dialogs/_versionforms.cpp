#include "host/dialogs/_versionforms.h"

#include "classlib/controls.h"
#include "classlib/memo.h"
#include "foundation/filehelpers.h"
#include "foundation/filesystem.h"
#include "foundation/imageloaders.h"
#include "host/settings/languagefile.h"

#include <cmath>

namespace {

// Posted to start the reveal outside the activation that asked for it.
constexpr UINT kRevealMessage = WM_APP + 0x173;

constexpr TColor Rgb(int r, int g, int b)
{
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

}  // namespace

constexpr RECT Tversionforms::BevelRect;

Tversionforms::Tversionforms(std::string programfolder)
    : TForm("versionforms"), programfolder_(std::move(programfolder))
{
}

Tversionforms::~Tversionforms() = default;

void Tversionforms::Layout()
{
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER;
    layout.clientwidth = 505;
    layout.clientheight = 281;
    layout.font.name = DefaultWindowFontName;
    layout.font.codepage = 932;
    // The Japanese face's character set too: on another system the face name alone may find a
    // font without kana.
    layout.font.charset = SHIFTJIS_CHARSET;
    layout.font.height = 12;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    RECT r = {0, 0, layout.clientwidth, layout.clientheight};
    AdjustWindowRectEx(&r, layout.style, FALSE, 0);
    layout.left = (width - (r.right - r.left)) / 2;
    layout.top = (height - (r.bottom - r.top)) / 2;

    // "ファーストスタッフ", Shift-JIS like the memo's lines, whatever the system's code page.
    beveltitlelabel = &Own<TLabel>("beveltitlelabel", 168, 10, 120, 14);
    beveltitlelabel->CodePage = 932;
    beveltitlelabel->SetCaption("\x83t\x83@\x81[\x83X\x83g\x83X\x83^\x83" "b\x83t");
    memo = &Own<TMemo>("memo", 168, 32, 313, 217);
    memo->CodePage = 932;
    memo->OnKeyDown = [this](WORD& key) { FormKeyDown(key, KeyboardShiftState()); };
}

void Tversionforms::FormCreate()
{
    std::string used;
    const std::string path = programfolder_ + "data\\version.png";
    if (IsExistingFile(path)) {
        try {
            LoadImageFile(picture_, path, used);
        } catch (...) {
            used.clear();  // an unreadable picture shows as the white one
        }
    }
    if (used.empty() || picture_.GetEmpty()) {
        picture_.SetSize(PictureWidth, PictureHeight);
        picture_.Canvas().Brush().color = clWhite;
        picture_.Canvas().Brush().style = TBrushStyle::solid;
        picture_.Canvas().FillRect(RECT{0, 0, PictureWidth, PictureHeight});
    }
    titlepicture_.SetSize(picture_.GetWidth(), picture_.GetHeight());
    titlepicture_.Canvas().Draw(0, 0, picture_);
    composed_.SetSize(PictureWidth, PictureHeight);
}

void Tversionforms::FormDestroy()
{
    picture_.SetSize(0, 0);
    titlepicture_.SetSize(0, 0);
    composed_.SetSize(0, 0);
}

void Tversionforms::DrawTitle(const std::string& title)
{
    TCanvas& canvas = titlepicture_.Canvas();
    canvas.Font().name = "Arial";
    canvas.Font().codepage = 0;
    canvas.Font().height = 18;
    canvas.Brush().style = TBrushStyle::clear;
    const SIZE size = canvas.TextExtent(title);
    const int x = (titlepicture_.GetWidth() - size.cx) / 2;
    const int y = (titlepicture_.GetHeight() - size.cy) / 2;
    canvas.Font().color = clBlack;
    canvas.TextOut(x + 1, y + 1, title);
    canvas.Font().color = clWhite;
    canvas.TextOut(x, y, title);
}

void Tversionforms::Compose()
{
    if (composed_.GetEmpty())
        return;
    TCanvas& canvas = composed_.Canvas();
    canvas.Draw(0, 0, picture_);
    const int shown = static_cast<int>(std::lround(fraction_ * PictureWidth));
    if (shown > 0) {
        canvas.CopyRect(RECT{0, 0, shown, PictureHeight}, titlepicture_.Canvas(), RECT{0, 0, shown, PictureHeight});
    }
    auto line = [&canvas](TColor colour, int x1, int y1, int x2, int y2) {
        canvas.Pen().color = colour;
        canvas.Pen().style = TPenStyle::solid;
        canvas.Pen().width = 1;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    const int right = PictureWidth - 1, bottom = PictureHeight - 1;
    line(Rgb(128, 128, 128), 0, 0, right, 0);
    line(Rgb(128, 128, 128), 0, 0, 0, bottom);
    line(clBlack, 1, 1, right - 1, 1);
    line(clBlack, 1, 1, 1, bottom - 1);
    line(Rgb(192, 192, 192), right, 0, right, bottom + 1);
    line(Rgb(192, 192, 192), 0, bottom, right + 1, bottom);
}

void Tversionforms::FormPaint(TCanvas& canvas)
{
    Compose();
    canvas.Draw(0, 0, composed_);
    // The frame of the memo and its title.
    RECT bevel = BevelRect;
    DrawEdge(canvas.Handle(), &bevel, EDGE_ETCHED, BF_RECT);
}

void Tversionforms::FormKeyDown(WORD& key, TShiftState shift)
{
    (void)shift;
    if (key != VK_ESCAPE && key != VK_RETURN)
        return;
    key = 0;
    // Until the reveal has ended the keys do nothing.
    if (ready_)
        SetModalResult(1);
}

void Tversionforms::FormCloseQuery(bool& canclose)
{
    canclose = ready_;
}

void Tversionforms::FormShow()
{
    StartReveal();
}

void Tversionforms::StartReveal()
{
    if (revealposted_ || !Handle())
        return;
    revealposted_ = true;
    PostMessageA(Handle(), kRevealMessage, 0, 0);
}

void Tversionforms::FormActivate()
{
    // Once per window: an activation while it runs or after it neither nests nor replays it.
    if (revealstarted_)
        return;
    revealstarted_ = true;
    for (int k = 0; k <= RevealSteps; ++k) {
        fraction_ = k * 0.005;
        // Only the picture changes: the rest of the window is not painted again.
        RECT shown = {0, 0, PictureWidth, PictureHeight};
        InvalidateRect(Handle(), &shown, FALSE);
        Update();
        if (!WaitPumpingMessages(RevealStepMs) || !Handle())
            break;  // the program is quitting: the window may go
    }
    ready_ = true;
}

LRESULT Tversionforms::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE)
            StartReveal();
        break;
    case kRevealMessage:
        FormActivate();
        return 0;
    case WM_COMMAND:
        // Enter and Esc as the dialog keys report them (the window has no buttons).
        if (HIWORD(wparam) == 0 && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            WORD key = LOWORD(wparam) == IDOK ? VK_RETURN : VK_ESCAPE;
            FormKeyDown(key, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return TForm::WndProc(message, wparam, lparam);
}
