// Holds the desktop of a wine session for as long as the session's server runs.
//
// Under wine the desktop is made by its own process ("explorer.exe /desktop"), which the first
// program needing the desktop starts and waits for at most 10 s; when no program uses the desktop
// any more, that process ends, and the next program with a window starts it again. On a loaded
// machine the start can take longer than the wait: the desktop is then made without a display
// driver, and no program of that session can make a top-level window ("cannot create the window",
// error 0) for as long as the desktop lives. tools/wine-run.sh starts this program once when it
// warms a server: its hidden window keeps one desktop, made once, for the whole session, and the
// file named by its argument tells that the window could be made (the script starts the server
// again when it could not).
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "desktopkeeper: no window (error %lu)\n", GetLastError());
        return 1;
    }
    if (argc > 1) {
        HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
