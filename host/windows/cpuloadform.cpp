/*
 * Shows three green lines of load figures in a small layered popup near the top-right of the work
 * area. A half-second timer calls Repaint, which invalidates and updates only while the window
 * exists and is visible. FormPaint then has DrawLines read the sources, format them with
 * LoadOverlayLines and draw them into an off-screen picture, which is copied to the window. Every
 * source is an optional function: unset readings count as zero, and unset random or visibility
 * sources fall back to the host's random source or to showing.
 */
#include "host/windows/cpuloadform.h"

#include "classlib/timer.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "host/windows/stateform.h"
#include "host/windows/windowtexts.h"

namespace {

void SetFont(TCanvas& canvas)
{
    canvas.Font().name = "Arial";
    canvas.Font().height = 12;
}

}  // namespace

Tcpuloadform::Tcpuloadform(tloadsources sources) : tgreenoverlay("cpuloadform"), sources_(std::move(sources)) {}

Tcpuloadform::~Tcpuloadform() = default;

void Tcpuloadform::Layout()
{
    layout.caption = "cpuload";
    layout.style = WS_POPUP;
    layout.clientwidth = 80;
    layout.clientheight = 44;
    timer_ = &Own<TTimer>("timer", 500, true);
    // The timer only triggers a repaint; the figures are read anew in each paint.
    timer_->OnTimer = [this](TTimer&) { timerTimer(); };
}

void Tcpuloadform::FormCreate()
{
    MakeBlackTransparent();
    SetCaption("");
    TBitmap measure(1, 1);
    SetFont(measure.Canvas());
    // Wide enough for "00,000KB" in the line font plus 16 pixels of margin; the client height of
    // 44 holds three 12-pixel lines starting at y=4.
    const int width = measure.Canvas().TextWidth("00,000KB") + 16;
    // One placement: the position and the client size with the frame's share added.
    SetBounds(WorkAreaRight() - width - 20, WorkAreaTop() + 20, Width() - ClientWidth() + width, Height() - ClientHeight() + 44);
    drawing_.SetSize(ClientWidth(), ClientHeight());
    // An unset visibility source counts as visible.
    if (!sources_.visible || sources_.visible())
        Show();
}

void Tcpuloadform::SetDefaultPosition()
{
    tadvancedform::SetDefaultPosition();
    // Matches FormCreate's placement: 20 pixels in from the work area's top-right corner.
    defaultleft = WorkAreaRight() - ClientWidth() - 20;
    defaulttop = WorkAreaTop() + 20;
}

void Tcpuloadform::FormDestroy()
{
    picture_.SetSize(0, 0);
    drawing_.SetSize(0, 0);
    if (OnGone) {
        auto gone = std::move(OnGone);
        OnGone = nullptr;
        gone();
    }
}

bool Tcpuloadform::DrawLines()
{
    // An unset or false availability, or an empty drawing picture, draws nothing, and FormPaint
    // then copies nothing.
    if (!sources_.available || !sources_.available() || !StartLines(drawing_))
        return false;
    TCanvas& canvas = drawing_.Canvas();
    auto value = [](const std::function<double()>& source) { return source ? source() : 0.0; };
    auto draw = [this](int n) { return sources_.randombelow ? sources_.randombelow(n) : RandomBelow(n); };
    // Two jitter values in 0..99 are drawn on every paint and handed to LoadOverlayLines;
    // randombelow lets the caller fix them.
    const int j1 = draw(100);
    const int j2 = draw(100);
    lines_ = LoadOverlayLines(value(sources_.own), value(sources_.idle), value(sources_.workingset), j1, j2);
    for (int k = 0; k < 3; ++k)
        DrawLine(canvas, 8, 4 + 12 * k, -1, lines_[size_t(k)]);
    return true;
}

void Tcpuloadform::FormPaint(TCanvas& canvas)
{
    if (!DrawLines())
        return;
    canvas.Draw(0, 0, drawing_);
}

void Tcpuloadform::Repaint()
{
    if (!Handle() || !Visible())
        return;
    Invalidate();
    Update();
}

void Tcpuloadform::timerTimer()
{
    Repaint();
}

void Tcpuloadform::FormMouseMove(TShiftState shift, int, int)
{
    if ((shift & ssLeft) && !lockmove) {
        ReleaseCapture();
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
}
