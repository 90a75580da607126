#pragma once
// The mouse and keys a user walks the host's menu with, and the menus seen on screen: shared by
// the real-host tests that open the menu.
#include "tests/host/velmorhosting.h"

#include <windows.h>

#include <vector>

namespace velmorhosting {

// The pop-up menus shown now (of any program).
inline int MenusShown()
{
    int shown = 0;
    for (const twindowseen& seen : WindowsOf(0))
        if (seen.visible && seen.classname == "#32768")
            ++shown;
    return shown;
}

// Each key pressed and let go in turn, as a user walks a menu: a key that opens a submenu or closes
// the menu is waited for before the next key comes.
inline void PressInTurn(const std::vector<WORD>& keys)
{
    for (WORD key : keys) {
        const int menus = MenusShown();
        Keys({{key, true}, {key, false}});
        WaitFor([&] { return MenusShown() != menus; }, 5000);
        Sleep(100);
    }
}

inline void RightClickAt(POINT at)
{
    SetCursorPos(at.x, at.y);
    Sleep(100);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    SendInput(1, &input, sizeof(INPUT));
    Sleep(50);
    input.mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(1, &input, sizeof(INPUT));
}

// A point of the screen where the window itself is hit (the character's shape, not a hole in it).
inline bool PointOn(HWND window, POINT& at)
{
    RECT r{};
    if (!GetWindowRect(window, &r))
        return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int row = 1; row < 16; ++row)
        for (int column = 1; column < 8; ++column) {
            at = {r.left + w * column / 8, r.top + h * row / 16};
            if (WindowFromPoint(at) == window)
                return true;
        }
    return false;
}

}  // namespace velmorhosting
