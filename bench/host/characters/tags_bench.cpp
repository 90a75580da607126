// Speed of the walk "\5": a 300 x 400 character walks up to the other in 4-pixel moves, each
// move repainting both characters, against the same number of plain window moves in the same run.
// 2,000 pixels are walked as five walks of 400 pixels, so every move happens on the screen. Run
// under wine with a display.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/characters/characterwindows.h"

namespace {

using Clock = std::chrono::steady_clock;

// The other character's left: both stay on a 1280-pixel screen.
constexpr int kOther = 900;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A character window: paints a 300 x 400 picture from memory.
struct tcharacter {
    static HBITMAP& Picture()
    {
        static HBITMAP picture = nullptr;
        return picture;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, Picture());
            BitBlt(dc, 0, 0, 300, 400, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
        return DefWindowProcA(window, message, wparam, lparam);
    }
    tcharacter(int left)
    {
        window = CreateWindowExA(WS_EX_TOOLWINDOW, "tagsbenchcharacter", "", WS_POPUP, left, 100, 300, 400, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ShowWindow(window, SW_SHOWNA);
        UpdateWindow(window);
    }
    ~tcharacter() { DestroyWindow(window); }
    void MoveTo(int left) { SetWindowPos(window, nullptr, left, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }
    HWND window = nullptr;
};

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// `walks` walks of `gap` pixels each; the time of the walks alone.
double Walks(tcharacter& mover, tcharacter& other, int walks, int gap)
{
    double total = 0;
    for (int i = 0; i < walks; ++i) {
        mover.MoveTo(kOther - gap - 300);
        other.MoveTo(kOther);
        Pump();
        const auto start = Clock::now();
        WalkCharacterWindow(mover.window, other.window, true, true, {});
        total += Seconds(start);
    }
    return total;
}

// The same moves without the repaints.
double PlainMoves(tcharacter& mover, int walks, int gap)
{
    double total = 0;
    for (int i = 0; i < walks; ++i) {
        mover.MoveTo(kOther - gap - 300);
        Pump();
        const auto start = Clock::now();
        for (int left = kOther - gap - 300 + 4; left <= kOther - 300; left += 4)
            mover.MoveTo(left);
        total += Seconds(start);
    }
    return total;
}

}  // namespace

int main()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = tcharacter::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "tagsbenchcharacter";
    RegisterClassA(&wc);
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 300;
        bi.bmiHeader.biHeight = -400;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        tcharacter::Picture() = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* pixels = static_cast<uint32_t*>(bits);
        for (int i = 0; i < 300 * 400; ++i)
            pixels[i] = 0x00204080u + uint32_t(i % 300);
    }
    tcharacter mover(200), other(kOther);

    const int rounds = 5;
    double walk = 1e9, plain = 1e9, half = 1e9;
    for (int r = 0; r < rounds; ++r) {
        walk = std::min(walk, Walks(mover, other, 5, 400));
        plain = std::min(plain, PlainMoves(mover, 5, 400));
        half = std::min(half, Walks(mover, other, 5, 200));
    }
    std::printf("walk of 2000 pixels (500 moves, two repaints each): %.2f ms\n", walk * 1000);
    std::printf("500 plain window moves: %.2f ms\n", plain * 1000);
    std::printf("walk of 1000 pixels: %.2f ms\n", half * 1000);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("figure: walkup_2000px_vs_plain_moves %.2f (target 4)\n", walk / plain);
    std::printf("figure: walkup_cost_per_pixel_2000_vs_1000 %.2f (linear: about 1)\n", (walk / 2000) / (half / 1000));
    std::fflush(stdout);
    return 0;
}
