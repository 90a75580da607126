#pragma once
// Steps run from the message loop while a dialog waits (modal windows and the growing bars of the
// usage window keep the test inside their own loops): a thread timer calls the step every
// `interval` ms until it returns true.
#include <windows.h>

#include <functional>
#include <map>

namespace testing_support {

inline std::map<UINT_PTR, std::function<bool()>>& LaterSteps()
{
    static std::map<UINT_PTR, std::function<bool()>> steps;
    return steps;
}

inline void CALLBACK LaterStepProc(HWND, UINT, UINT_PTR id, DWORD)
{
    auto found = LaterSteps().find(id);
    if (found == LaterSteps().end())
        return;
    // A step may run nested loops itself; it is not entered again meanwhile.
    std::function<bool()> step = std::move(found->second);
    LaterSteps().erase(found);
    if (step()) {
        KillTimer(nullptr, id);
        return;
    }
    LaterSteps()[id] = std::move(step);
}

inline void RunLater(UINT interval, std::function<bool()> step)
{
    const UINT_PTR id = SetTimer(nullptr, 0, interval, &LaterStepProc);
    LaterSteps()[id] = std::move(step);
}

// A top-level window of this thread with that class (other test programs share the desktop).
inline HWND FindOwnWindow(const char* classname)
{
    struct tsearch {
        const char* classname;
        HWND found;
    } search{classname, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<tsearch*>(data);
            char name[128] = {};
            GetClassNameA(window, name, sizeof name);
            if (lstrcmpA(name, s->classname) == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline void ClearLater()
{
    for (auto& entry : LaterSteps())
        KillTimer(nullptr, entry.first);
    LaterSteps().clear();
}

}  // namespace testing_support
