// A form: one top-level window, one C++ object; messages are routed to virtual handlers.
// Life: construct, then Initialize (Layout, window, Loaded, FormCreate); Destroy runs the
// destruction handlers (Destroying, FormDestroy), frees the owned components and the window.
#pragma once

#include "canvas.h"
#include "component.h"
#include "core/handles.h"

#include <windows.h>

#include <string>

class TPopupMenu;
class TMenuItem;
class TControl;
class TButton;

// Results of a modal form.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum TShift : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = unsigned;

enum class TMouseButton { left, right, middle };

// The shift state from the keyboard now (the key-down handlers get it).
TShiftState KeyboardShiftState();

class TForm : public TComponent {
public:
    explicit TForm(std::string name);
    ~TForm() override;

    // Two-phase life: the application calls these (virtual calls do not reach a subclass from its
    // base's constructor or destructor).
    void Initialize();
    void Destroy();

    HWND Handle() const { return handle_; }
    bool Destroying() const { return destroying_; }
    // A number no other form of this run carries.
    unsigned Serial() const { return serial_; }
    // The form's window procedure is running (a handler of this form is on the stack).
    bool InHandler() const { return handlerdepth_ > 0; }

    // Geometry of the window (screen coordinates) and of its client area.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    // Both client sides in one placement (the position stays).
    void SetClientSize(int width, int height);

    bool Visible() const;
    void Show();
    // Shows the form and makes it the active window, with the keyboard: for the windows a user
    // opens to work in (Show leaves the active window as it was).
    void ShowActive();
    void Hide();
    void SetVisible(bool visible) { visible ? Show() : Hide(); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void Invalidate();
    void Update();
    // Asks FormCloseQuery; when allowed, FormClose, then the main form ends the loop and any other
    // form hides.
    void Close();

    // The form's pop-up menu (owned as a component), or null.
    TPopupMenu* PopupMenu() const { return popupmenu_; }
    void SetPopupMenu(TPopupMenu* menu) { popupmenu_ = menu; }

    // Sends a message to the window procedure of this object directly (not through the system).
    LRESULT Perform(UINT message, WPARAM wparam, LPARAM lparam);

    // Shows the form and handles messages until its modal result is set (a button with a modal
    // result, Close, or SetModalResult); the other forms take no input meanwhile.
    int ShowModal();
    int ModalResult() const { return modalresult_; }
    void SetModalResult(int result) { modalresult_ = result; }
    bool Modal() const { return modal_; }

    // The form has controls: the message loop then gives it the dialog keys (Tab, Enter, Esc).
    bool HasControls() const;
    // The font the form's controls use (made from `layout.font`).
    HFONT ControlFont();

protected:
    // Window class name and creation values; Layout sets the latter.
    virtual const char* WindowClassName() const { return "TForm"; }
    // A form whose caption is in a code page of its own (a language file's) is a wide window: its
    // caption is converted from `layout.codepage` on its way in and out, so it reads right whatever
    // the system's code page. An ANSI window would take it through the system's code page and
    // lose what that lacks. Fixed per window class (the class is registered once).
    virtual bool WideWindow() const { return false; }
    struct TCreateParams {
        DWORD style = WS_OVERLAPPEDWINDOW;
        DWORD exstyle = 0;
        int left = CW_USEDEFAULT, top = CW_USEDEFAULT, clientwidth = 320, clientheight = 240;
        std::string caption;
        // The code page of the caption (0: the system's); read by wide forms only.
        unsigned codepage = 0;
        HWND parent = nullptr;  // null: owned by the application's window
        TFont font;
    };
    virtual void CreateParams(TCreateParams& params);
    TCreateParams layout;

    // The window layout: set `layout`, make components and menus. Runs before the window exists.
    virtual void Layout() {}
    // After the window exists with its layout (a window profile is read here).
    virtual void Loaded() {}
    // Start of destruction, before FormDestroy (profiles are saved here).
    virtual void Destroyed() {}

    // Handlers (the layout's events); all do nothing here.
    virtual void FormCreate() {}
    virtual void FormDestroy() {}
    virtual void FormCloseQuery(bool& canclose) { (void)canclose; }
    virtual void FormClose() {}
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormPaint(TCanvas& canvas) { (void)canvas; }
    virtual void FormResize() {}
    virtual void FormKeyDown(WORD& key, TShiftState shift) { (void)key; (void)shift; }
    virtual void FormKeyUp(WORD& key, TShiftState shift) { (void)key; (void)shift; }
    virtual void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) { (void)button; (void)shift; (void)x; (void)y; }
    virtual void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) { (void)button; (void)shift; (void)x; (void)y; }
    virtual void FormMouseMove(TShiftState shift, int x, int y) { (void)shift; (void)x; (void)y; }
    virtual void FormDblClick() {}
    // Owner-drawn menu items of this form's menus (ODT_MENU); the item is found by command id.
    virtual void MeasureMenuItem(TMenuItem& item, MEASUREITEMSTRUCT& mis) { (void)item; (void)mis; }
    virtual void DrawMenuItem(TMenuItem& item, const DRAWITEMSTRUCT& dis) { (void)item; (void)dis; }

    // The notifications: each calls its handler above; base classes add their own work around it.
    virtual void DoShow() { FormShow(); }
    virtual void DoHide() { FormHide(); }
    virtual void KeyDown(WORD& key, TShiftState shift) { FormKeyDown(key, shift); }
    virtual void KeyUp(WORD& key, TShiftState shift) { FormKeyUp(key, shift); }
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) { FormMouseDown(button, shift, x, y); }
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) { FormMouseUp(button, shift, x, y); }
    virtual void MouseMove(TShiftState shift, int x, int y) { FormMouseMove(shift, x, y); }
    virtual void DblClick() { FormDblClick(); }
    virtual void DoPaint(TCanvas& canvas) { FormPaint(canvas); }

    // The message procedure; subclasses handle what they need and pass the rest on.
    virtual LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam);
    // The platform's handling of a message (the system's default procedure for the rest).
    LRESULT DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam);

private:
    friend LRESULT CALLBACK FormWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TApplication;
    LRESULT CallWndProc(UINT message, WPARAM wparam, LPARAM lparam);
    void CreateHandle();
    void Paint();
    TMenuItem* FindMenuItem(UINT id) const;

    TButton* FindDialogButton(bool cancel) const;
    TControl* FirstTabControl() const;

    HWND handle_ = nullptr;
    tfonthandle controlfont_;
    int modalresult_ = 0;
    bool modal_ = false;
    unsigned serial_;
    bool destroying_ = false;
    bool initialized_ = false;
    bool shownotified_ = false;
    // Nesting of the window procedure, and a release asked for while it ran (done once it returns).
    int handlerdepth_ = 0;
    bool releasepending_ = false;
    TPopupMenu* popupmenu_ = nullptr;
};

// Gives the keys back to a window that had them before another one took them: only a live,
// visible, enabled window takes them. True when it was given them.
bool GiveKeysBack(HWND window);
