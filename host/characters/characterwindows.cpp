// The walks of the characters' windows ("\5" and "\4"), step by step over the walk's rules.
#include "host/characters/characterwindows.h"

#include "host/characters/characterwalk.h"

namespace {

int ClientWidth(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return r.right - r.left;
}

RECT WindowRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

void WalkCharacterWindow(HWND mover, HWND other, bool walk_up, bool first_character, const std::vector<HWND>& balloons)
{
    // Nothing happens unless both handles are non-null and name existing windows.
    if (!mover || !other || !IsWindow(mover) || !IsWindow(other))
        return;
    std::vector<HWND> shown;
    // Only the balloons visible now are hidden and remembered, so a balloon already hidden stays
    // hidden after the walk.
    for (HWND balloon : balloons)
        if (balloon && IsWindowVisible(balloon)) {
            shown.push_back(balloon);
            ShowWindow(balloon, SW_HIDE);
        }
    const RECT start = WindowRect(mover);
    const int width = ClientWidth(mover);
    const int other_left = WindowRect(other).left;
    const int other_width = ClientWidth(other);
    // The window keeps its starting top. Both windows are repainted at each move, and the actual
    // left comes back so the walk goes on from where the window really is.
    const twalkmove move = [&](int left) {
        SetWindowPos(mover, nullptr, left, start.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(mover, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RedrawWindow(other, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return static_cast<int>(WindowRect(mover).left);
    };
    if (walk_up)
        WalkUpTo(start.left, width, other_left, other_width, move);
    else
        StepAwayFrom(start.left, width, other_left, other_width, first_character, move);
    // SW_SHOWNA shows the balloons again without activating them.
    for (HWND balloon : shown)
        ShowWindow(balloon, SW_SHOWNA);
}
