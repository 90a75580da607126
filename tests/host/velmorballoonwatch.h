#pragma once
// What the real-host balloon tests read of the host's windows from outside: the second character
// as its PIRO module was told it, a shown balloon, window rectangles, and a settle of the host's
// thread.
#include "tests/host/velmorhosting.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace velmorhosting {

// The second character's window, as the PIRO module's load was told it (its third line).
inline HWND SecondCharacter(const TestModule& piro)
{
    const std::string text = piro.Received();
    size_t p = 0;
    for (int line = 0; line < 2; ++line) {
        p = text.find("\r\n", p);
        if (p == std::string::npos)
            return nullptr;
        p += 2;
    }
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str() + p, nullptr, 10)));
}

// A balloon: the host's plain window with the character's name, other than the character's own
// (only a shown one unless `visibleonly` is false).
inline HWND Balloon(const thost& host, const std::string& name, HWND character, bool visibleonly = true)
{
    for (const twindowseen& w : WindowsOf(host.info.dwProcessId))
        if (w.classname == "TForm" && w.title == name && w.window != character && (w.visible || !visibleonly))
            return w.window;
    return nullptr;
}

inline RECT RectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

inline std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Lets the host's thread work through what was sent to it: a sent message is answered only once
// the messages before it are handled.
inline void Settle(const thost& host)
{
    for (int i = 0; i < 5; ++i) {
        host.Ask(140, 0);
        Sleep(100);
    }
}

}  // namespace velmorhosting
