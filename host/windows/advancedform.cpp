/*
 * Shared behaviour for the host's windows. At Loaded, each window reads its profile file for
 * position, client size, move lock, opacity and layering, pulls itself back onto a monitor if
 * needed, and enters the topmost band. At Destroyed it writes the same keys back. Every opacity
 * setter ends in ApplyOpacity, which adds or removes WS_EX_LAYERED against the extended style
 * saved at Loaded. Skinned pop-ups work in three steps: OwnerDrawPopup marks the items
 * owner-drawn, MeasureMenuItem sizes each item and picks a sidebar, and DrawMenuItem paints each
 * item using that pick and the summed item heights.
 */
#include "advancedform.h"

#include "classlib/application.h"
#include "classlib/timer.h"
#include "foundation/filehelpers.h"
#include "foundation/olvar.h"
#include "foundation/tprofiler.h"

#include <algorithm>

namespace {

using tsetlayered = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// One binding for the process: user32 stays loaded for the program's life, so no window takes
// or gives back a reference of its own.
tsetlayered SetLayeredEntry()
{
    // A function-local static is resolved once, on the first call. It is null when user32 lacks
    // the export, and ApplyOpacity then only stores the values.
    static const tsetlayered entry = reinterpret_cast<tsetlayered>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetLayeredWindowAttributes")));
    return entry;
}

// An empty override means the default folder is used, as WindowProfileFolder checks.
std::string& ProfileFolderOverride()
{
    static std::string folder;
    return folder;
}

// The lowest opacity a profile may give a window: the settings' opacity bars start here, and a
// window below it is all but invisible.
constexpr int kMinimumProfileAlpha = 16;

// A client size from a profile: below one pixel the default; above what the window system keeps,
// the most it keeps (no overflow in the frame arithmetic).
int ProfileSize(int value, int fallback)
{
    // For example, 0 or -5 gives the fallback, and 40000 gives 32767.
    if (value < 1)
        return fallback;
    return std::min(value, 32767);
}

bool& HostWindowsTopmostFlag()
{
    // This flag is read by EnterHostBand each time a window loads or shows, not only when it is
    // set.
    static bool topmost = false;
    return topmost;
}

COLORREF PixelOf(TBitmap& bitmap, int x, int y)
{
    // An empty picture yields 0 instead of reading a pixel from a canvas that has none, so the
    // fills built on it still get a colour.
    if (bitmap.GetEmpty())
        return 0;
    return bitmap.Canvas().Pixel(x, y);
}

}  // namespace

std::string WindowProfileFolder()
{
    if (!ProfileFolderOverride().empty())
        return ProfileFolderOverride();
    return AppFolder() + "profile\\";
}

void SetWindowProfileFolder(const std::string& folder)
{
    ProfileFolderOverride() = folder;
}

bool HostWindowsTopmost()
{
    return HostWindowsTopmostFlag();
}

void SetHostWindowsTopmost(bool value)
{
    HostWindowsTopmostFlag() = value;
}

// The 1×1 bitmap only lends its canvas and 12-pixel font to MeasureMenuItem for measuring caption
// widths.
tadvancedform::tadvancedform(std::string name) : TForm(std::move(name)), fontbitmap_(1, 1)
{
    fontbitmap_.Canvas().Font().height = 12;
    fontbitmap_.Canvas().Font().color = clBlack;
    // The application window shows the program's icon in the task switcher.
    SetClassLongPtrA(Application().Handle(), GCLP_HICON, reinterpret_cast<LONG_PTR>(Application().Icon()));
}

tadvancedform::~tadvancedform() = default;

void tadvancedform::Loaded()
{
    TForm::Loaded();
    // The style is taken here, before SetMasterAlpha and SetAlwaysLayered below. This way
    // ApplyOpacity sets or clears WS_EX_LAYERED on the style the window was created with.
    baseexstyle_ = GetWindowLongA(Handle(), GWL_EXSTYLE);
    profile_ = std::make_unique<tprofiler>(WindowProfileFolder() + Name() + ".txt", true);
    // The geometry before the profile is applied becomes the default, so any missing key keeps it.
    SetDefaultPosition();
    const int left = profile_->ReadInteger("left", defaultleft);
    const int top = profile_->ReadInteger("top", defaulttop);
    // Profiles are edited by hand and outlive screens: a value that would leave the window unseen
    // takes its default, so that it is not saved back and lost for good.
    const int clientwidth = ProfileSize(profile_->ReadInteger("clientwidth", defaultclientwidth), defaultclientwidth);
    const int clientheight =
        ProfileSize(profile_->ReadInteger("clientheight", defaultclientheight), defaultclientheight);
    // One placement for the position and the client size (the frame's share stays the same).
    SetBounds(left, top, Width() - ClientWidth() + clientwidth, Height() - ClientHeight() + clientheight);
    // The window is only pulled back when the position came from the profile. A default position
    // is left alone.
    if (profile_->KeyExists("left") || profile_->KeyExists("top"))
        BringOntoMonitor();
    lockmove = profile_->ReadBool("lockmove", false);
    const int alpha = profile_->ReadInteger("alpha", 255);
    // A saved 10 falls back to fully opaque 255, while 300 is clamped to 255 by SetMasterAlpha.
    SetMasterAlpha(alpha < kMinimumProfileAlpha ? 255 : alpha);
    SetAlwaysLayered(profile_->ReadBool("alwayslayered", false));
    FormResize();
    // This covers a window loaded while the host's windows already stand topmost.
    EnterHostBand();
}

void tadvancedform::BringOntoMonitor()
{
    RECT r = {};
    if (!GetWindowRect(Handle(), &r))
        return;
    // At least one pixel, so that the test asks about a place rather than an empty rectangle.
    const RECT probe = {r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)};
    // A window touching any monitor at all is left where it is.
    if (MonitorFromRect(&probe, MONITOR_DEFAULTTONULL))
        return;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &info))
        return;
    const RECT& work = info.rcWork;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Clamping the right and bottom edges first, then the left and top, keeps the top-left corner
    // visible for a window larger than the work area. For example, with a work area of 0..1920,
    // width 400 and left 2500, min gives 1520 and max keeps 1520.
    int left = std::min<int>(r.left, work.right - width);
    int top = std::min<int>(r.top, work.bottom - height);
    left = std::max<int>(left, work.left);
    top = std::max<int>(top, work.top);
    SetBounds(left, top, width, height);
}

void tadvancedform::EnterHostBand()
{
    if (!HostWindowsTopmost() || !Handle())
        return;
    // An already topmost window is not moved again, which leaves its order among other topmost
    // windows unchanged.
    if (GetWindowLongA(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST)
        return;
    // The flags change only the z-order band, not the position, size or activation.
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void tadvancedform::DoShow()
{
    // This is done before the base shows the window, so it appears already in the band.
    EnterHostBand();
    TForm::DoShow();
}

void tadvancedform::Destroyed()
{
    TForm::Destroyed();
    if (!profile_)
        return;
    // The profile is saved while it still exists. Moving it into a local then leaves profile_
    // null, so a later Destroyed or SaveProfile returns at once.
    SaveProfile();
    std::unique_ptr<tprofiler> doomed = std::move(profile_);
    doomed.reset();
}

void tadvancedform::SetDefaultPosition()
{
    // This is virtual, so a subclass can set its own defaults before Loaded reads the profile with
    // them.
    defaultleft = Left();
    defaulttop = Top();
    defaultclientwidth = ClientWidth();
    defaultclientheight = ClientHeight();
}

void tadvancedform::SaveProfile()
{
    if (!profile_)
        return;
    // These are the same keys Loaded reads.
    profile_->WriteInteger("left", Left());
    profile_->WriteInteger("top", Top());
    profile_->WriteInteger("clientwidth", ClientWidth());
    profile_->WriteInteger("clientheight", ClientHeight());
    profile_->WriteBool("lockmove", lockmove);
    // masteralpha_ is saved rather than alpha_, so a window closed mid-fade keeps its target
    // opacity.
    profile_->WriteInteger("alpha", masteralpha_);
    profile_->WriteBool("alwayslayered", alwayslayered_);
    profile_->Flush();
}

void tadvancedform::BringToFrontQuietly()
{
    // Foreground is handed back to the window that had it, so this window does not keep the
    // keyboard focus.
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(Handle());
    if (previous)
        SetForegroundWindow(previous);
}

void tadvancedform::SetTransparentColor(TColor color)
{
    // An unchanged value skips ApplyOpacity and its window calls.
    if (color == transparentcolor_)
        return;
    transparentcolor_ = color;
    ApplyOpacity();
}

void tadvancedform::SetAlpha(int value)
{
    if (value == alpha_)
        return;
    alpha_ = value;
    ApplyOpacity();
}

void tadvancedform::SetMasterAlpha(int value)
{
    // For example, 300 becomes 255 and -4 becomes 0. The current opacity jumps to the new master
    // value.
    masteralpha_ = std::clamp(value, 0, 255);
    SetAlpha(masteralpha_);
}

void tadvancedform::FadeInStep(TTimer& timer, int step)
{
    const int next = alpha() + step;
    // The last step lands exactly on masteralpha. For example, with a master of 200, alpha 190 and
    // step 16, 206 ≥ 200, so the timer stops and alpha is set to 200.
    if (next >= masteralpha()) {
        timer.SetEnabled(false);
        SetAlpha(masteralpha());
    } else {
        SetAlpha(next);
    }
}

void tadvancedform::FadeOutStep(TTimer& timer, int step)
{
    const int next = alpha() - step;
    // The window is hidden while fully transparent, and only then set back to masteralpha. The
    // restored opacity takes effect at the next showing without a visible flash.
    if (next <= 0) {
        timer.SetEnabled(false);
        SetAlpha(0);
        ShowWindow(Handle(), SW_HIDE);
        SetAlpha(masteralpha());
    } else {
        SetAlpha(next);
    }
}

void tadvancedform::SetAlwaysLayered(bool value)
{
    // ApplyOpacity is called even when the value is unchanged.
    alwayslayered_ = value;
    ApplyOpacity();
}

void tadvancedform::ApplyOpacity()
{
    // The clamp is stored back, so alpha_ stays within 0..255 even when the window cannot yet be
    // layered.
    alpha_ = std::clamp(alpha_, 0, 255);
    const tsetlayered setlayered = SetLayeredEntry();
    // Without the export or a window handle, the values are kept and applied at a later call.
    if (!setlayered || !Handle())
        return;
    const BYTE opacity = static_cast<BYTE>(alpha_);
    // The window is layered whenever it is translucent or forced to be.
    if (alpha_ < 255 || alwayslayered_) {
        // layered_ tracks the style, so the style is written only when it changes.
        if (!layered_) {
            SetWindowLongA(Handle(), GWL_EXSTYLE, baseexstyle_ | WS_EX_LAYERED);
            layered_ = true;
        }
        // clNone gives alpha alone. Any other colour is also made fully transparent.
        if (transparentcolor_ == clNone)
            setlayered(Handle(), 0, opacity, LWA_ALPHA);
        else
            setlayered(Handle(), static_cast<COLORREF>(transparentcolor_), opacity, LWA_COLORKEY | LWA_ALPHA);
    } else {
        // At full opacity the layered style is dropped again unless it is forced.
        if (layered_) {
            SetWindowLongA(Handle(), GWL_EXSTYLE, baseexstyle_);
            layered_ = false;
        }
        setlayered(Handle(), 0, opacity, LWA_ALPHA);
    }
}

void tadvancedform::KeyDown(WORD& key, TShiftState shift)
{
    // The base handles the key first, and the lock then blocks the arrow handling below.
    TForm::KeyDown(key, shift);
    if (lockmove)
        return;
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN)
        return;
    // Ctrl moves and Alt resizes; with neither modifier nothing happens. Shift makes each step 4
    // pixels, so Ctrl+Shift+Left moves the window 4 pixels left.
    const int step = (shift & ssShift) ? 4 : 1;
    if (shift & ssCtrl) {
        int dx = 0, dy = 0;
        if (key == VK_LEFT)
            dx = -step;
        else if (key == VK_RIGHT)
            dx = step;
        else if (key == VK_UP)
            dy = -step;
        else
            dy = step;
        SetBounds(Left() + dx, Top() + dy, Width(), Height());
    } else if (shift & ssAlt) {
        // The right and bottom edges move: Up and Left shrink the window, Down and Right grow it.
        if (key == VK_LEFT)
            SetWidth(Width() - step);
        else if (key == VK_RIGHT)
            SetWidth(Width() + step);
        else if (key == VK_UP)
            SetHeight(Height() - step);
        else
            SetHeight(Height() + step);
    }
}

LRESULT tadvancedform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SYSCOMMAND: {
        // The system uses the low four bits of a system command itself, so they are masked before
        // comparing.
        const WPARAM command = wparam & 0xFFF0;
        // Refusing these commands while locked stops moving and sizing from the system menu and
        // the frame.
        if (lockmove && (command == SC_SIZE || command == SC_MOVE))
            return 0;
        break;
    }
    case WM_GETMINMAXINFO: {
        // The base fills the structure first, and only the minimum track size is then lowered to
        // 16×16.
        const LRESULT result = TForm::WndProc(message, wparam, lparam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = 16;
        info->ptMinTrackSize.y = 16;
        return result;
    }
    case WM_MOUSEWHEEL:
        // The wheel delta and the screen coordinates are signed words. Coordinates go negative on
        // monitors left of or above the primary one. The message is not passed to the base.
        MouseWheel(LOWORD(wparam), static_cast<short>(HIWORD(wparam)), static_cast<short>(LOWORD(lparam)),
                   static_cast<short>(HIWORD(lparam)));
        return 0;
    case WM_WININICHANGE:
        // After the hook the message still reaches the base.
        SettingChanged();
        break;
    default:
        break;
    }
    return TForm::WndProc(message, wparam, lparam);
}

// ---- skinned pop-up menus

namespace {

// The marking recurses into submenus. Hidden items and everything beneath them are skipped.
void SetOwnerDraw(TMenuItem& parent, bool ownerdraw)
{
    for (size_t i = 0; i < parent.Count(); ++i) {
        TMenuItem& item = parent.Item(i);
        if (!item.Visible)
            continue;
        item.OwnerDraw = ownerdraw;
        SetOwnerDraw(item, ownerdraw);
    }
}

}  // namespace

void tadvancedform::OwnerDrawPopup(TPopupMenu& menu)
{
    // With the skin off, any owner drawing left from an earlier pop-up is undone.
    if (!menuskin.enabled) {
        RestorePopup(menu);
        return;
    }
    SetOwnerDraw(menu.Items(), true);
    // Only the commands of top-level items are recorded. IsOwnItem gives those the sidebar offset,
    // while submenu items draw from the left edge.
    ownitems_.clear();
    for (size_t i = 0; i < menu.Items().Count(); ++i)
        ownitems_.push_back(menu.Items().Item(i).Command());
}

void tadvancedform::RestorePopup(TPopupMenu& menu)
{
    // Plain items carry their caption, check mark and disabled state; "-" gives a separator.
    SetOwnerDraw(menu.Items(), false);
}

void tadvancedform::CopyMenuSkin(const tadvancedform& source)
{
    menuskin.background.Assign(&source.menuskin.background);
    menuskin.foreground.Assign(&source.menuskin.foreground);
    menuskin.sidebar[0].Assign(&source.menuskin.sidebar[0]);
    menuskin.sidebar[1].Assign(&source.menuskin.sidebar[1]);
    menuskin.enabled = source.menuskin.enabled;
    menuskin.sidebarpresent = source.menuskin.sidebarpresent;
    menuskin.backgroundalign = source.menuskin.backgroundalign;
    menuskin.foregroundalign = source.menuskin.foregroundalign;
    menuskin.sidebaralign = source.menuskin.sidebaralign;
    menuskin.backgroundfontcolor = source.menuskin.backgroundfontcolor;
    menuskin.foregroundfontcolor = source.menuskin.foregroundfontcolor;
    menuskin.separatorcolor = source.menuskin.separatorcolor;
}

bool tadvancedform::IsOwnItem(const TMenuItem& item) const
{
    // A linear search by command number, so items sharing a command count alike.
    return std::find(ownitems_.begin(), ownitems_.end(), item.Command()) != ownitems_.end();
}

void tadvancedform::MeasureMenuItem(TMenuItem& item, MEASUREITEMSTRUCT& mis)
{
    // Nothing is measured once the window is being destroyed.
    if (Destroying())
        return;
    try {
        // The pick indexes sidebar[0] or [1]. It is made again for every measured item, and
        // DrawSkinItem uses whichever was picked last.
        chosensidebar_ = RandomBelow(2);
        const int sidebarwidth = menuskin.sidebar[chosensidebar_].GetWidth();
        // The width is the caption plus margins plus the sidebar. For example, a 60-pixel caption
        // with a 20-pixel sidebar gives 100.
        mis.itemWidth = static_cast<UINT>(fontbitmap_.Canvas().TextWidth(item.Caption) + 16 + 4 + sidebarwidth);
        const int height = item.IsSeparator() ? 10 : 20;
        mis.itemHeight = static_cast<UINT>(height);
        // The sum over a menu is used by bottom-aligned sidebar strips. For example, three items
        // and one separator give 70. It only means one menu after the handler resets it with
        // SetMeasuredMenuHeight.
        measuredmenuheight_ += height;
    } catch (...) {
        // A skin that cannot be measured leaves the item as the system sized it.
    }
}

void tadvancedform::DrawMenuItem(TMenuItem& item, const DRAWITEMSTRUCT& dis)
{
    if (Destroying())
        return;
    try {
        DrawSkinItem(item, dis);
    } catch (...) {
        // A skin that cannot be drawn leaves the item as it is.
    }
}

HFONT tadvancedform::MenuFont()
{
    // The font is made on the first caption drawn and reused for every later one.
    if (!menufont_)
        menufont_.reset(CreateFontOf(TFont()));
    return menufont_.get();
}

HBRUSH tadvancedform::MenuBrush(COLORREF color)
{
    // A fill in the same colour as the last reuses its brush. A new colour replaces it.
    if (!menubrush_ || color != menubrushcolor_) {
        menubrush_.reset(CreateSolidBrush(color));
        menubrushcolor_ = color;
    }
    return menubrush_.get();
}

namespace {

// A pen of one pixel selected into a device context for as long as it lives.
class tselectedpen {
public:
    // The pen is selected at construction. The destructor body runs before pen_ is destroyed, so
    // the old object is back in the context before the pen is released.
    tselectedpen(HDC dc, COLORREF color) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, color))
    {
        old_ = SelectObject(dc_, pen_.get());
    }
    ~tselectedpen() { SelectObject(dc_, old_); }
    tselectedpen(const tselectedpen&) = delete;
    tselectedpen& operator=(const tselectedpen&) = delete;

private:
    HDC dc_;
    tpenhandle pen_;
    HGDIOBJ old_;
};

}  // namespace

void tadvancedform::DrawSkinItem(TMenuItem& item, const DRAWITEMSTRUCT& dis)
{
    // Every item of a menu is drawn in one font, made once for the window, and filled with one
    // brush for as long as the skin's colour stays: each item costs only its drawing calls.
    const HDC dc = dis.hDC;
    const RECT r = dis.rcItem;
    // Only the window's own top-level items leave room for the sidebar.
    const bool own = IsOwnItem(item);
    const int s = own ? menuskin.sidebar[chosensidebar_].GetWidth() : 0;
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    const bool disabled = (dis.itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    const bool separator = item.IsSeparator();
    TColor fontcolor = menuskin.backgroundfontcolor;

    // A separator losing or gaining the highlight keeps its background. Its caption colour then
    // stays the background one.
    if (!(separator && dis.itemAction == ODA_SELECT))
        fontcolor = DrawItemBackground(dc, r, s, selected && !disabled);

    if (!separator)
        DrawItemCaption(dc, r, s, item.Caption, disabled, fontcolor);

    if (item.Checked) {
        const tselectedpen pen(dc, static_cast<COLORREF>(menuskin.backgroundfontcolor));
        // Two polylines, one pixel apart vertically, make a two-pixel-thick tick. It runs from
        // (s+8, top+8) down to (s+9, top+9), then up to (s+12, top+6).
        const POINT first[3] = {{s + 8, r.top + 8}, {s + 9, r.top + 9}, {s + 12, r.top + 6}};
        const POINT second[3] = {{s + 8, r.top + 9}, {s + 9, r.top + 10}, {s + 12, r.top + 7}};
        Polyline(dc, first, 3);
        Polyline(dc, second, 3);
    }

    if (separator) {
        const tselectedpen pen(dc, static_cast<COLORREF>(menuskin.separatorcolor));
        // The line is drawn at row 4 of the 10-pixel separator, from the sidebar to the right
        // edge.
        MoveToEx(dc, r.left + s, r.top + 4, nullptr);
        LineTo(dc, r.right, r.top + 4);
    }

    // Highlight changes do not repaint the strip. Only items drawn whole do.
    if (own && s > 0 && (dis.itemAction & ODA_DRAWENTIRE))
        DrawSidebarStrip(dis, s);
}

TColor tadvancedform::DrawItemBackground(HDC dc, const RECT& r, int s, bool front)
{
    const int height = r.bottom - r.top;
    TBitmap& picture = front ? menuskin.foreground : menuskin.background;
    const int align = front ? menuskin.foregroundalign : menuskin.backgroundalign;
    const RECT area = {r.left + s, r.top, r.right, r.bottom};
    ::FillRect(dc, &area, MenuBrush(PixelOf(picture, picture.GetWidth() - 1, picture.GetHeight() - 1)));
    // Source rows follow the item's own top, so one picture spans the whole menu across its items.
    // For example, an item at top 40 and 20 high copies rows 40..59, and items starting below the
    // picture get only the fill.
    if (!picture.GetEmpty() && r.top < picture.GetHeight()) {
        // Alignment 0 puts the picture just right of the sidebar. Any other alignment puts it
        // against the item's right edge.
        const int x = align == 0 ? r.left + s : r.right - picture.GetWidth();
        BitBlt(dc, x, r.top, picture.GetWidth(), height, picture.Canvas().Handle(), 0, r.top, SRCCOPY);
    }
    return front ? menuskin.foregroundfontcolor : menuskin.backgroundfontcolor;
}

void tadvancedform::DrawItemCaption(HDC dc, const RECT& r, int s, const std::string& caption, bool disabled,
                                    TColor fontcolor)
{
    // The text starts 22 pixels past the sidebar, clear of the check mark drawn at 8..12.
    RECT text = {r.left + s + 22, r.top, r.right + 3, r.bottom};
    const UINT format = DT_SINGLELINE | DT_VCENTER;
    const HGDIOBJ oldfont = SelectObject(dc, MenuFont());
    const int oldmode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldcolor = GetTextColor(dc);
    const int length = static_cast<int>(caption.size());
    // A disabled caption is embossed: a highlight copy one pixel down and right, then the shadow
    // copy on top.
    if (disabled) {
        RECT shifted = {text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, caption.data(), length, &shifted, format);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextA(dc, caption.data(), length, &text, format);
    } else {
        SetTextColor(dc, static_cast<COLORREF>(fontcolor));
        DrawTextA(dc, caption.data(), length, &text, format);
    }
    // The context's colour, mode and font are restored, in reverse order of change.
    SetTextColor(dc, oldcolor);
    SetBkMode(dc, oldmode);
    SelectObject(dc, oldfont);
}

void tadvancedform::DrawSidebarStrip(const DRAWITEMSTRUCT& dis, int s)
{
    // The strip runs down the whole menu from its top. Every item drawn whole paints the rows
    // of the strip beside itself; together they give the whole strip, at a cost that grows
    // with the menu rather than with its square.
    const RECT r = dis.rcItem;
    TBitmap& sidebar = menuskin.sidebar[chosensidebar_];
    // Alignment 4 hangs the sidebar from the top. Any other value stands it on the bottom of the
    // measured menu.
    const bool top = menuskin.sidebaralign == 4;
    // A top strip only needs to reach the lowest item drawn so far. A bottom strip needs the
    // menu's full measured height.
    const int stripheight = top ? r.bottom : measuredmenuheight_;
    if (stripheight <= 0)
        return;
    // The strip is composed again when the sidebar pick, the alignment or the height changes. A
    // top strip is recomposed only when it must reach further down than before.
    const bool fresh = !strip_ || stripsidebar_ != chosensidebar_ || stripalign_ != menuskin.sidebaralign ||
                       (top ? stripheight > stripheight_ : stripheight != stripheight_);
    if (fresh) {
        // Aligned to the top, the strip only grows downwards with the items: compose it for
        // the whole menu once.
        const int height = top ? std::max(stripheight, measuredmenuheight_) : stripheight;
        // A new picture only for a new size: making one costs the system far more than
        // filling it again.
        if (!strip_)
            strip_ = std::make_unique<TBitmap>(s, height);
        else
            strip_->SetSize(s, height);
        const RECT whole = {0, 0, s, height};
        ::FillRect(strip_->Canvas().Handle(), &whole,
                   MenuBrush(top ? PixelOf(sidebar, 0, sidebar.GetHeight() - 1) : PixelOf(sidebar, 0, 0)));
        // For example, a bottom strip for a 120-pixel menu with an 80-pixel sidebar puts the
        // picture at row 40 over 40 filled rows.
        const int y = top ? 0 : height - sidebar.GetHeight();
        BitBlt(strip_->Canvas().Handle(), 0, y, sidebar.GetWidth(), sidebar.GetHeight(),
               sidebar.Canvas().Handle(), 0, 0, SRCCOPY);
        stripsidebar_ = chosensidebar_;
        stripalign_ = menuskin.sidebaralign;
        stripheight_ = height;
    }
    // Only the rows beside this item are copied, at the menu's left edge. For example, an item
    // spanning 100..120 copies 20 rows from row 100.
    const int from = std::max<int>(r.top, 0);
    const int to = std::min(static_cast<int>(r.bottom), stripheight);
    if (to > from)
        BitBlt(dis.hDC, 0, from, s, to - from, strip_->Canvas().Handle(), 0, from, SRCCOPY);
}
