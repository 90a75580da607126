/*
 * Wraps the common-controls track bar: settings are cached in min_, max_, frequency_ and position_
 * and sent to the control when it has a handle, or all at once in HandleCreated. ParentMessage
 * receives the scroll notices the parent forwards and fires OnChange only when the control's
 * position differs from the cached one. Because SetPosition updates the cache too, code-driven
 * moves never fire it.
 */
#include "trackbar.h"

#include <commctrl.h>

#include <algorithm>

namespace {

void LoadBarClasses()
{
    // The static initializer registers the bar classes once per process, however many track bars
    // are made.
    static const bool loaded = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)loaded;
}

}  // namespace

TTrackBar::TTrackBar(std::string name, int left, int top, int width, int height)
    : TControl(std::move(name), left, top, width, height)
{
    LoadBarClasses();
}

const char* TTrackBar::ClassName() const
{
    return TRACKBAR_CLASSA;
}

DWORD TTrackBar::Style() const
{
    return TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP;
}

void TTrackBar::HandleCreated()
{
    // The range is sent without redraw; the final TBM_SETPOS redraws once with everything in
    // place.
    SendMessageA(Handle(), TBM_SETRANGEMIN, FALSE, min_);
    SendMessageA(Handle(), TBM_SETRANGEMAX, FALSE, max_);
    SendMessageA(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
    SendMessageA(Handle(), TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetRange(int min, int max)
{
    min_ = min;
    // Max never falls below min: SetRange(5, 2) gives min 5, max 5, and a position of 0 becomes 5.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    if (Handle()) {
        SendMessageA(Handle(), TBM_SETRANGEMIN, FALSE, min_);
        SendMessageA(Handle(), TBM_SETRANGEMAX, TRUE, max_);
        SendMessageA(Handle(), TBM_SETPOS, TRUE, position_);
    }
}

void TTrackBar::SetFrequency(int frequency)
{
    // Frequency is at least 1, so 0 or a negative value gives a tick on every step.
    frequency_ = std::max(frequency, 1);
    if (Handle())
        SendMessageA(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
}

int TTrackBar::Position() const
{
    // Without a window the cached value is the position; with one the control is asked, since the
    // user may have moved it.
    if (!Handle())
        return position_;
    return static_cast<int>(SendMessageA(Handle(), TBM_GETPOS, 0, 0));
}

void TTrackBar::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    if (Handle())
        SendMessageA(Handle(), TBM_SETPOS, TRUE, position_);
}

bool TTrackBar::ParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    (void)wparam;
    (void)lparam;
    if (message != WM_HSCROLL && message != WM_VSCROLL)
        return false;
    result = 0;
    // Each move reports several times (the move, then its end): the handler runs once per new
    // position.
    const int now = Position();
    if (now != position_) {
        position_ = now;
        if (OnChange)
            OnChange(*this);
    }
    return true;
}
