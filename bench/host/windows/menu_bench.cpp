// Speed of skinned pop-up menus: measuring and drawing a menu of 50, 200 and 800 items (a
// separator every tenth) on a memory device context, against drawing the same captions plainly
// (a fill and the text) in the same run. The skinned cost per item should stay steady as the
// menu grows.
//
// The floor beside each figure is what the window system's own calls for such a menu cost: per
// item the caption measured in the menu's font, the fill, the skin's row copied, the caption drawn
// transparent in that font and the sidebar strip's rows copied, with every object made beforehand.
// The plain draw, the skinned one and the floor take turns, the best turn of each kept, so that a
// busy moment of the machine falls on all of them alike.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchcores.h"
#include "classlib/application.h"
#include "host/windows/advancedform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class tbenchwindow : public tadvancedform {
public:
    tbenchwindow() : tadvancedform("menubench") {}

protected:
    void Layout() override { layout.style = WS_POPUP; }
};

void PaintSkin(tmenuskin& s, int height)
{
    s.enabled = true;
    s.background.SetSize(200, height);
    s.background.Canvas().Brush().color = RGB(230, 230, 250);
    s.background.Canvas().FillRect(RECT{0, 0, 200, height});
    s.foreground.SetSize(200, height);
    s.foreground.Canvas().Brush().color = RGB(40, 40, 120);
    s.foreground.Canvas().FillRect(RECT{0, 0, 200, height});
    for (TBitmap& side : s.sidebar) {
        side.SetSize(16, 120);
        side.Canvas().Brush().color = RGB(90, 0, 0);
        side.Canvas().FillRect(RECT{0, 0, 16, 120});
    }
}

}  // namespace

int main()
{
    PrintBenchCores();
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    SetWindowProfileFolder(std::string(folder) + "menu_bench_profile\\");
    std::printf("items  skinned(ms)  plain(ms)  floor(ms)  ratio  floor ratio  skinned per item(us)\n");
    const int counts[] = {50, 200, 800};
    double ratios[3] = {}, floors[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int count = counts[k];
        tbenchwindow& w = Application().CreateForm<tbenchwindow>();
        TPopupMenu& menu = w.Own<TPopupMenu>("popupmenu0");
        for (int i = 0; i < count; ++i)
            menu.Items().Add(i % 10 == 9 ? std::string("-") : "ghost number " + std::to_string(i));
        PaintSkin(w.menuskin, 400);
        w.OwnerDrawPopup(menu);
        TBitmap target(300, count * 20);
        HDC dc = target.Canvas().Handle();
        const int rounds = 2;

        auto skinnedround = [&] {
            // As the system does: every item is measured before the first is drawn.
            w.SetMeasuredMenuHeight(0);
            std::vector<int> heights;
            for (int i = 0; i < count; ++i) {
                MEASUREITEMSTRUCT mis = {};
                mis.CtlType = ODT_MENU;
                w.MeasureMenuItem(menu.Items().Item(static_cast<size_t>(i)), mis);
                heights.push_back(static_cast<int>(mis.itemHeight));
            }
            int top = 0;
            for (int i = 0; i < count; ++i) {
                TMenuItem& item = menu.Items().Item(static_cast<size_t>(i));
                DRAWITEMSTRUCT dis = {};
                dis.CtlType = ODT_MENU;
                dis.hDC = dc;
                dis.itemAction = ODA_DRAWENTIRE;
                dis.itemState = i == count / 2 ? ODS_SELECTED : 0;
                dis.rcItem = RECT{0, top, 300, top + heights[static_cast<size_t>(i)]};
                w.DrawMenuItem(item, dis);
                top += heights[static_cast<size_t>(i)];
            }
        };

        HBRUSH brush = CreateSolidBrush(RGB(230, 230, 250));
        auto plainround = [&] {
            int top = 0;
            for (int i = 0; i < count; ++i) {
                const std::string& caption = menu.Items().Item(static_cast<size_t>(i)).Caption;
                RECT rc = {0, top, 300, top + 20};
                FillRect(dc, &rc, brush);
                DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &rc, DT_SINGLELINE | DT_VCENTER);
                top += 20;
            }
        };

        // The floor: the same system calls with every object made beforehand.
        HFONT font = CreateFontOf(TFont());
        TBitmap measure(1, 1);
        HDC mdc = measure.Canvas().Handle();
        HGDIOBJ oldmeasurefont = SelectObject(mdc, font);
        HDC background = w.menuskin.background.Canvas().Handle();
        HDC sidebar = w.menuskin.sidebar[0].Canvas().Handle();
        auto floorround = [&] {
            for (int i = 0; i < count; ++i) {
                const std::string& caption = menu.Items().Item(static_cast<size_t>(i)).Caption;
                SIZE size;
                GetTextExtentPoint32A(mdc, caption.c_str(), static_cast<int>(caption.size()), &size);
            }
            int top = 0;
            for (int i = 0; i < count; ++i) {
                const std::string& caption = menu.Items().Item(static_cast<size_t>(i)).Caption;
                const bool separator = caption == "-";
                const int height = separator ? 10 : 20;
                RECT rc = {16, top, 300, top + height};
                FillRect(dc, &rc, brush);
                BitBlt(dc, 16, top, 200, height, background, 0, top % 400, SRCCOPY);
                if (!separator) {
                    HGDIOBJ old = SelectObject(dc, font);
                    SetTextColor(dc, RGB(0, 0, 0));
                    SetBkMode(dc, TRANSPARENT);
                    RECT text = {38, top, 303, top + height};
                    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER);
                    SelectObject(dc, old);
                }
                BitBlt(dc, 0, top, 16, height, sidebar, 0, 0, SRCCOPY);
                top += height;
            }
        };

        // What each opening of the menu costs once, whatever its items: the sidebar strip composed
        // for the menu's height.
        auto stripround = [&] {
            const int height = count * 20;
            TBitmap strip(16, height);
            const RECT whole = {0, 0, 16, height};
            FillRect(strip.Canvas().Handle(), &whole, brush);
            BitBlt(strip.Canvas().Handle(), 0, height - 120, 16, 120, sidebar, 0, 0, SRCCOPY);
        };
        double skinned = 1e9, plain = 1e9, floor = 1e9, stripcost = 1e9;
        for (int turn = 0; turn < 5; ++turn) {
            auto start = Clock::now();
            for (int r = 0; r < rounds; ++r)
                plainround();
            plain = std::min(plain, Seconds(start) / rounds);
            start = Clock::now();
            for (int r = 0; r < rounds; ++r)
                skinnedround();
            skinned = std::min(skinned, Seconds(start) / rounds);
            start = Clock::now();
            for (int r = 0; r < rounds; ++r)
                floorround();
            floor = std::min(floor, Seconds(start) / rounds);
            start = Clock::now();
            for (int r = 0; r < rounds; ++r)
                stripround();
            stripcost = std::min(stripcost, Seconds(start) / rounds);
        }
        SelectObject(mdc, oldmeasurefont);
        DeleteObject(font);
        DeleteObject(brush);
        ratios[k] = skinned / plain;
        floors[k] = floor / plain;
        std::printf("%5d  %11.2f  %9.2f  %9.2f  %5.1f  %11.1f  %20.1f   (the strip made once: %.2f ms)\n", count,
                    skinned * 1e3, plain * 1e3, floor * 1e3, ratios[k], floors[k], skinned * 1e6 / count,
                    stripcost * 1e3);
        std::fflush(stdout);
        Application().FreeForm(&w);
    }
    for (int k = 0; k < 3; ++k) {
        std::printf("figure: skinned_menu_vs_plain_%d %.2f (target 6)\n", counts[k], ratios[k]);
        std::printf("figure: skinned_menu_vs_plain_%d_window_system_floor %.2f (the system's calls alone)\n",
                    counts[k], floors[k]);
    }
    std::fflush(stdout);
    return 0;
}
