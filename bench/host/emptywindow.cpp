// The baseline of the start-up benchmark: a windowed program that shows one window, tells the
// launcher (the event named on its command line) and ends.
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandline, int)
{
    WNDCLASSA windowclass{};
    windowclass.lpfnWndProc = Procedure;
    windowclass.hInstance = instance;
    windowclass.lpszClassName = "EmptyBenchWindow";
    RegisterClassA(&windowclass);
    HWND window = CreateWindowExA(0, "EmptyBenchWindow", "", WS_POPUP, 0, 0, 300, 400, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    HANDLE shown = OpenEventA(EVENT_MODIFY_STATE, FALSE, commandline);
    if (shown) {
        SetEvent(shown);
        CloseHandle(shown);
    }
    DestroyWindow(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
