/*
 * A small dialog-framed popup that shows a position pair in an edit box and appends event names to
 * a list, selecting the newest one. Esc closes it either from the form or, through the IDCANCEL
 * check in WndProc, while a child control has the focus. Closing releases the form through the
 * application, and its destruction fires OnGone once. Dragging with the left button anywhere on
 * the form moves it, unless lockmove is set.
 */
#include "host/windows/inspectorform.h"

#include "classlib/application.h"
#include "classlib/controls.h"
#include "classlib/listbox.h"

Tinspectorform::Tinspectorform() : tadvancedform("inspectorform") {}

Tinspectorform::~Tinspectorform() = default;

void Tinspectorform::Layout()
{
    layout.caption = "inspector";
    layout.clientwidth = 257;
    layout.clientheight = 195;
    // Centred for the client size alone; FormCreate centres it again once the frame's size is
    // known.
    layout.left = (GetSystemMetrics(SM_CXSCREEN) - 257) / 2;
    layout.top = (GetSystemMetrics(SM_CYSCREEN) - 195) / 2;
    mousepos_ = &Own<TLabel>("mousepos", 8, 12, 50, 16);
    mousepos_->SetCaption("mousepos");
    posedit_ = &Own<TEdit>("posedit", 64, 8, 185, 20);
    lb_ = &Own<TListBox>("lb", 8, 40, 241, 145);
    lb_->ItemHeight = 12;
}

void Tinspectorform::CreateParams(TCreateParams& params)
{
    tadvancedform::CreateParams(params);
    params.style = WS_POPUP | WS_DLGFRAME;
}

void Tinspectorform::FormCreate()
{
    // Centred on the screen whatever frame the style gave it.
    SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(),
              Height());
}

void Tinspectorform::ShowPosition(int x, int y)
{
    posedit_->SetText(std::to_string(x) + "," + std::to_string(y));
}

void Tinspectorform::AddEvent(const std::string& event)
{
    lb_->SetItemIndex(lb_->AddItem(event));
}

void Tinspectorform::FormClose()
{
    // Every close releases the form, so a closed inspector is gone and its owner learns of it
    // through OnGone.
    Application().ReleaseForm(this);
}

void Tinspectorform::FormDestroy()
{
    if (OnGone) {
        auto gone = std::move(OnGone);
        OnGone = nullptr;
        gone();
    }
}

void Tinspectorform::FormKeyDown(WORD& key, TShiftState)
{
    if (key == VK_ESCAPE)
        Close();
}

void Tinspectorform::FormMouseMove(TShiftState shift, int, int)
{
    if ((shift & ssLeft) && !lockmove) {
        ReleaseCapture();
        // Hands the drag to the system's window move as if the caption were held, since the popup
        // style gives the form no caption bar.
        SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
}

LRESULT Tinspectorform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The form sees the keys first: Esc in the edit box or the list closes it as well.
    if (message == WM_COMMAND && lparam == 0 && LOWORD(wparam) == IDCANCEL) {
        WORD key = VK_ESCAPE;
        // Routed through FormKeyDown so Esc has one handling path wherever the focus is.
        FormKeyDown(key, KeyboardShiftState());
        return 0;
    }
    return tadvancedform::WndProc(message, wparam, lparam);
}
