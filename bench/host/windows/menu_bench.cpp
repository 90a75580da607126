// Speed of skinned pop-up menus: measuring and drawing a menu of 50, 200 and 800 items (a
// separator every tenth) on a memory device context, against drawing the same captions plainly
// (a fill and the text) in the same run. The skinned cost per item should stay steady as the
// menu grows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    SetWindowProfileFolder(std::string(folder) + "menu_bench_profile\\");
    std::printf("items  skinned(ms)  plain(ms)  ratio  skinned per item(us)\n");
    for (int count : {50, 200, 800}) {
        tbenchwindow& w = Application().CreateForm<tbenchwindow>();
        TPopupMenu& menu = w.Own<TPopupMenu>("popupmenu0");
        for (int i = 0; i < count; ++i)
            menu.Items().Add(i % 10 == 9 ? std::string("-") : "ghost number " + std::to_string(i));
        PaintSkin(w.menuskin, 400);
        w.OwnerDrawPopup(menu);
        TBitmap target(300, count * 20);
        HDC dc = target.Canvas().Handle();
        const int rounds = 5;

        const auto skinnedstart = Clock::now();
        for (int r = 0; r < rounds; ++r) {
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
        }
        const double skinned = Seconds(skinnedstart) / rounds;

        HBRUSH brush = CreateSolidBrush(RGB(230, 230, 250));
        const auto plainstart = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            int top = 0;
            for (int i = 0; i < count; ++i) {
                const std::string& caption = menu.Items().Item(static_cast<size_t>(i)).Caption;
                RECT rc = {0, top, 300, top + 20};
                FillRect(dc, &rc, brush);
                DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &rc, DT_SINGLELINE | DT_VCENTER);
                top += 20;
            }
        }
        const double plain = Seconds(plainstart) / rounds;
        DeleteObject(brush);
        std::printf("%5d  %11.2f  %9.2f  %5.1f  %20.1f\n", count, skinned * 1e3, plain * 1e3,
                    plain > 0 ? skinned / plain : 0.0, skinned * 1e6 / count);
        std::fflush(stdout);
        Application().FreeForm(&w);
    }
    return 0;
}
