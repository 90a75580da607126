#include "host/characters/shadowform.h"

#include "classlib/timer.h"

Tshadowform::Tshadowform() : tadvancedform("shadowform") {}

Tshadowform::~Tshadowform() = default;

void Tshadowform::Layout()
{
    layout.style = WS_POPUP | WS_DISABLED;
    // Clicks pass through to whatever lies under it: a disabled window would otherwise end the
    // hit test at itself, and a click on a character while its old picture fades would be lost.
    layout.exstyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
    layout.caption = "shadow";
    fadeouttimer = &Own<TTimer>("fadeouttimer", 50, false);
    fadeouttimer->OnTimer = [this](TTimer&) { fadeouttimerTimer(); };
}

void Tshadowform::FormCreate()
{
    picture.SetSize(0, 0);
    SetAlwaysLayered(true);
    SetTransparentColor(static_cast<TColor>(0));
    SetAlpha(255);
}

void Tshadowform::FormPaint(TCanvas& canvas)
{
    if (picture.GetEmpty())
        return;
    BitBlt(canvas.Handle(), 0, 0, picture.GetWidth(), picture.GetHeight(), picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

void Tshadowform::fadeouttimerTimer()
{
    const int next = alpha() - 32;
    if (next > 0) {
        SetAlpha(next);
        return;
    }
    SetAlpha(0);
    fadeouttimer->SetEnabled(false);
    ShowWindow(Handle(), SW_HIDE);
    picture.SetSize(0, 0);
}

LRESULT Tshadowform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // It never takes the focus or the mouse.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return tadvancedform::WndProc(message, wparam, lparam);
}
