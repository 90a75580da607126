/*
 * Ties a tab control to page windows (TTabSheet) that lie beside it in the same holder window.
 * Each page adds itself to its control when constructed and removes itself when destroyed. The
 * control keeps the pages in tab order, inserts one tab per page once its window exists, and shows
 * only the active page over the display area. A page window rebuilds its tab on WM_SETTEXT and
 * passes its controls' reports to the holder. A TCN_SELCHANGE arriving through ParentMessage
 * switches the page and runs OnChange.
 */
#include "pagecontrol.h"

#include "application.h"
#include "form.h"
#include "core/codepage.h"

#include <commctrl.h>

#include <algorithm>

LRESULT CALLBACK TabSheetWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

namespace {

const char* const kSheetClass = "TTabSheet";

void LoadTabClasses()
{
    // The static is initialised on the first call only, so the classes are loaded once per
    // process.
    static const bool loaded = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TAB_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)loaded;
}

void RegisterSheetClass()
{
    // Registered once, on the first page made; every page window then runs TabSheetWindowProc.
    static const bool registered = [] {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = TabSheetWindowProc;
        wc.hInstance = Application().Instance();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kSheetClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
}

}  // namespace

// The page's window: it paints the dialog colour and hands the reports of the controls on it
// to the window that holds it (the form), where the controls are found by their windows.
LRESULT CALLBACK TabSheetWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // The default procedure stores the text before the tab is rebuilt. The user data is null until
    // HandleCreated and again after the page's destructor, so no tab is touched then.
    case WM_SETTEXT: {
        const LRESULT done = DefWindowProcA(hwnd, message, wparam, lparam);
        auto* page = reinterpret_cast<TTabSheet*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (page && page->pagecontrol_)
            page->pagecontrol_->UpdateTab(page);
        return done;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The holder's procedure finds the control by its window; its result is returned
        // unchanged.
        if (HWND holder = GetParent(hwnd))
            return SendMessageA(holder, message, wparam, lparam);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TPageControl::TPageControl(std::string name, int left, int top, int width, int height)
    : TControl(std::move(name), left, top, width, height)
{
    LoadTabClasses();
}

// Each page still alive is told it has no control, so its later destructor and PageIndex do not
// reach a freed one.
TPageControl::~TPageControl()
{
    for (TTabSheet* page : pages_)
        page->pagecontrol_ = nullptr;
}

const char* TPageControl::ClassName() const
{
    return WC_TABCONTROLA;
}

TTabSheet* TPageControl::Page(int index) const
{
    // Null for any index outside 0..PageCount()-1.
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

// Expects a valid index and a made window. With a CodePage the caption is sent as wide text,
// otherwise as ANSI; the local copy gives the non-const buffer pszText needs.
void TPageControl::InsertTab(int index)
{
    TTabSheet* page = pages_[static_cast<size_t>(index)];
    if (CodePage) {
        std::u16string text = CodePageToWide(page->Caption(), CodePage);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<wchar_t*>(&text[0]);
        SendMessageW(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    } else {
        std::string text = page->Caption();
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = &text[0];
        SendMessageA(Handle(), TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
}

void TPageControl::UpdateTab(TTabSheet* page)
{
    const int index = page->PageIndex();
    if (!Handle() || index < 0)
        return;
    // The tab is rebuilt by deleting it and inserting it at the same index. The deletion can move
    // the selection, so the active tab is selected again.
    SendMessageA(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    InsertTab(index);
    if (active_ >= 0)
        SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
}

void TPageControl::HandleCreated()
{
    // Under its pages, which it must not paint over.
    SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < PageCount(); ++i)
        InsertTab(i);
    if (active_ >= 0)
        SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
    // Pages whose windows exist are placed now; a page whose window is made later places itself in
    // its own HandleCreated.
    for (TTabSheet* page : pages_)
        if (page->Handle())
            PlacePage(*page);
}

void TPageControl::AddPage(TTabSheet* page)
{
    pages_.push_back(page);
    // Without a window, the tab is inserted later by HandleCreated.
    if (Handle())
        InsertTab(PageCount() - 1);
}

void TPageControl::RemovePage(TTabSheet* page)
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end())
        return;
    const int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    if (Handle())
        SendMessageA(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    // Keeps active_ on the same page: removing the active one leaves none active, and removing one
    // before it shifts it down (active 3, remove 1: 2).
    if (active_ == index)
        active_ = -1;
    else if (active_ > index)
        --active_;
}

void TPageControl::PlacePage(TTabSheet& page)
{
    if (!Handle() || !page.Handle())
        return;
    // The display area below the tabs, in the coordinates of the window holding both.
    RECT r;
    GetClientRect(Handle(), &r);
    SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // Both corners are mapped as two points; a control too small for its tabs can give a negative
    // size, which is clamped to 0.
    MapWindowPoints(Handle(), GetParent(page.Handle()), reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(page.Handle(), HWND_TOP, r.left, r.top, std::max<LONG>(r.right - r.left, 0),
                 std::max<LONG>(r.bottom - r.top, 0), SWP_NOACTIVATE);
    page.SetVisible(&page == ActivePage());
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    SetActivePageIndex(it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin()));
}

void TPageControl::SetActivePageIndex(int index)
{
    // -1 is allowed and shows no page; any other value outside the pages is ignored and nothing
    // changes.
    if (index < -1 || index >= PageCount())
        return;
    active_ = index;
    if (Handle())
        SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    for (TTabSheet* page : pages_)
        if (page != ActivePage())
            page->SetVisible(false);
    if (TTabSheet* shown = ActivePage())
        shown->SetVisible(true);
}

bool TPageControl::ParentMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    (void)wparam;
    if (message != WM_NOTIFY)
        return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // Only selection changes are handled here; other notifications return false for the default
    // handling.
    if (header->code != static_cast<UINT>(TCN_SELCHANGE))
        return false;
    result = 0;
    const int chosen = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
    // OnChange runs only when the control's selection differs from active_.
    if (chosen != active_) {
        SetActivePageIndex(chosen);
        if (OnChange)
            OnChange(*this);
    }
    return true;
}

TTabSheet::TTabSheet(std::string name, TPageControl& pagecontrol)
    : TControl(std::move(name), 0, 0, 0, 0), pagecontrol_(&pagecontrol)
{
    RegisterSheetClass();
    // Hidden until its page control shows it; its window lies in the page control's holder.
    SetVisible(false);
    SetParent(pagecontrol.Parent());
    // Added last, so it takes the last tab; when the control's window exists, its tab appears at
    // once.
    pagecontrol.AddPage(this);
}

TTabSheet::~TTabSheet()
{
    // The window procedure then finds no page in the window while it is torn down.
    if (Handle())
        SetWindowLongPtrA(Handle(), GWLP_USERDATA, 0);
    if (pagecontrol_)
        pagecontrol_->RemovePage(this);
}

int TTabSheet::PageIndex() const
{
    // -1 when its control is gone or no longer lists it; the result comes from a linear search.
    if (!pagecontrol_)
        return -1;
    for (int i = 0; i < pagecontrol_->PageCount(); ++i)
        if (pagecontrol_->Page(i) == this)
            return i;
    return -1;
}

const char* TTabSheet::ClassName() const
{
    return kSheetClass;
}

void TTabSheet::HandleCreated()
{
    // The window holds the tab's text: a caption set later reaches the tab as well.
    SetWindowLongPtrA(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (pagecontrol_)
        pagecontrol_->PlacePage(*this);
}
