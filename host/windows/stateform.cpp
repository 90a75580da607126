#include "host/windows/stateform.h"

#include "classlib/timer.h"
#include "core/clock.h"
#include "foundation/systemhelpers.h"

namespace {

constexpr int kLineHeight = 12;
constexpr int kShowMs = 12000;
constexpr int kFadeStep = 16;
// About one frame of the display.
constexpr uint32_t kFrameMs = 16;

}  // namespace

bool LayeredWindowsAvailable()
{
    static const bool available =
        GetProcAddress(GetModuleHandleA("user32.dll"), "SetLayeredWindowAttributes") != nullptr;
    return available;
}

int32_t StateLineCapacity(int workbottom, int worktop, bool layeredavailable)
{
    if (!layeredavailable)
        return 11;
    const int64_t capacity = (static_cast<int64_t>(workbottom) - worktop - 48) / kLineHeight;
    return capacity < 1 ? 1 : static_cast<int32_t>(capacity > 100000 ? 100000 : capacity);
}

Tstateform::Tstateform() : tgreenoverlay("stateform") {}

Tstateform::~Tstateform() = default;

void Tstateform::Layout()
{
    layout.caption = "state";
    layout.style = WS_POPUP;
    layout.clientwidth = 300;
    layout.clientheight = 96;
    killmyselftimer_ = &Own<TTimer>("killmyselftimer", 8000, true);
    killmyselftimer_->OnTimer = [this](TTimer&) { killmyselftimerTimer(); };
    fadeouttimer_ = &Own<TTimer>("fadeouttimer", 50, false);
    fadeouttimer_->OnTimer = [this](TTimer&) { fadeouttimerTimer(); };
}

void Tstateform::FormCreate()
{
    MakeBlackTransparent();
    linecapacity_ = StateLineCapacity(WorkAreaBottomOf(Handle()), WorkAreaTop(), LayeredWindowsAvailable());
    // One placement: the position and the client size with the frame's share added.
    SetBounds(WorkAreaLeft() + 20, WorkAreaTop() + 20, Width() - ClientWidth() + 300,
              Height() - ClientHeight() + StateClientHeight(linecapacity_));
    drawing_.SetSize(ClientWidth(), ClientHeight());
}

void Tstateform::FormDestroy()
{
    drawing_.SetSize(0, 0);
    lines_.Clear();
}

void Tstateform::AddLine(const std::string& text)
{
    lines_.Add(text);
    ShowLines();
}

void Tstateform::ReplaceLastLine(const std::string& text)
{
    // With no line to replace the text is added: a progress message never ends the program.
    if (lines_.Count() == 0)
        lines_.Add(text);
    else
        lines_.Put(lines_.Count() - 1, text);
    ShowLines(true);
}

void Tstateform::AddOrReplaceLine(const std::string& text, const std::string& tag)
{
    // An empty tag is in every line: it matches nothing, so the text is appended.
    const bool replacing =
        !tag.empty() && lines_.Count() > 0 && lines_[lines_.Count() - 1].find(tag) != std::string::npos;
    if (replacing)
        lines_.Put(lines_.Count() - 1, text);
    else
        lines_.Add(text);
    ShowLines(replacing);
}

void Tstateform::ShowLines(bool replacing)
{
    if (StateVisible && !StateVisible())
        return;
    if (!Handle())
        return;
    fadeouttimer_->SetEnabled(false);
    SetAlpha(255);
    // Only a hidden window is shown: placing a window already up again cost each status line of
    // the start a round trip to the window system.
    if (!Visible()) {
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        if (!Visible())
            Show();
    }
    killmyselftimer_->SetEnabled(false);
    killmyselftimer_->SetInterval(kShowMs);
    killmyselftimer_->SetEnabled(true);
    Invalidate();
    if (replacing && painted_ && Clock().MultimediaMs() - lastpaint_ < kFrameMs)
        return;
    Update();
}

void Tstateform::DrawLines()
{
    if (!StartLines(drawing_))
        return;
    while (lines_.Count() > linecapacity_)
        lines_.Delete(0);
    TCanvas& canvas = drawing_.Canvas();
    for (int32_t k = 0; k < lines_.Count(); ++k)
        DrawLine(canvas, 8, kLineHeight * k + 4, 1, lines_[k]);
}

void Tstateform::FormPaint(TCanvas& canvas)
{
    lastpaint_ = Clock().MultimediaMs();
    painted_ = true;
    DrawLines();
    if (RepaintLoadOverlay)
        RepaintLoadOverlay();
    canvas.Draw(0, 0, drawing_);
}

void Tstateform::FormMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    (void)button;
    (void)shift;
    (void)x;
    (void)y;
    killmyselftimerTimer();
}

void Tstateform::killmyselftimerTimer()
{
    if (LayeredWindowsAvailable()) {
        fadeouttimer_->SetEnabled(true);
        killmyselftimer_->SetEnabled(false);
    } else {
        Hide();
    }
}

void Tstateform::fadeouttimerTimer()
{
    // At or below zero: the steps of 16 from 255 never land on zero exactly.
    const int next = alpha() - kFadeStep;
    if (next <= 0) {
        fadeouttimer_->SetEnabled(false);
        SetAlpha(0);
        Hide();
        return;
    }
    SetAlpha(next);
}
