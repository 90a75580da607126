/*
 * Shows a one-line input box painted with a picture from the balloon folder, shaped to that
 * picture, with the text field placed where the skin's descript.txt puts it. Layout builds the
 * field, a hidden list and a close timer. Prepare runs once, from FormShow or earlier from the
 * opener, and loads the skin for the current `mode`, so `mode` must be set before it. In the
 * field, Escape closes the box and Enter sends the text through the site by mode, then starts the
 * timer that adds "Timeout." to the list. The global pointer is set in FormCreate and cleared on
 * close, destroy or destruction.
 */
#include "host/dialogs/sstpclientform.h"

#include "classlib/application.h"
#include "classlib/editex.h"
#include "classlib/listbox.h"
#include "classlib/timer.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "core/programend.h"
#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/tprofiler.h"
#include "host/characters/surfacemodel.h"

#include <climits>

// Cleared only when it still points at the box being torn down, so a newer box is never cleared by
// an older one's close or destruction.
Tsstpclientform* sstpclientform = nullptr;

namespace {

// "ＭＳ Ｐゴシック"
const char kBoxFontName[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
// The height given to the field's font in PlaceField; the form's own font in Layout uses the
// negative of it.
constexpr int kFieldFontHeight = 12;
// The move command by the caption, sent to drag the box by its body.
constexpr WPARAM kMoveByCaption = 61458;

// Keeps the trailing backslash so a file name can be appended: "a\b\c.png" gives "a\b\", and a
// path with no backslash gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Tsstpclientform::Tsstpclientform(std::unique_ptr<tinputboxsite> site)
    : tadvancedform("sstpclientform"), site_(std::move(site))
{
}

Tsstpclientform::~Tsstpclientform()
{
    if (sstpclientform == this)
        sstpclientform = nullptr;
}

void Tsstpclientform::Layout()
{
    layout.caption = "UI";
    layout.clientwidth = 425;
    layout.clientheight = 63;
    layout.font.name = kBoxFontName;
    layout.font.height = -12;
    // A starting place only; PlaceField moves and resizes the field to the skin when Prepare runs.
    edit = &Own<teditex>("edit", 8, 8, 401, 20);
    edit->OnKeyDown = [this](teditex& sender, WORD& key, TShiftState shift) { editKeyDown(sender, key, shift); };
    // Hidden here; SendText clears it, and the close timer appends its line to it.
    lb = &Own<TListBox>("lb", 8, 40, 401, 113);
    lb->SetVisible(false);
    // A 4000 ms timer created disabled; only SendText enables it.
    closetimer = &Own<TTimer>("closetimer", 4000, false);
    closetimer->OnTimer = [this](TTimer&) { closetimerTimer(); };
}

void Tsstpclientform::CreateParams(TCreateParams& params)
{
    tadvancedform::CreateParams(params);
    // Only WS_POPUP, so the window has no caption to drag by; FormMouseMove supplies the move
    // instead.
    params.style = WS_POPUP;
}

void Tsstpclientform::FormCreate()
{
    sstpclientform = this;
}

bool Tsstpclientform::LoadSkin()
{
    // A fresh surface on each call, so a reload replaces the old skin; the picture's name depends
    // on `mode`.
    skin = std::make_unique<tsurface>(3, nullptr);
    const std::string name = InputBoxSkinName(mode);
    // The current balloon is tried before the default one; an empty folder is skipped rather than
    // looking up the bare name.
    for (const std::string& folder : {site_->BalloonDir(), site_->DefaultBalloonDir()}) {
        if (folder.empty())
            continue;
        // On success `skinfile` holds the path that was read, and PlaceField later reads
        // descript.txt from that file's folder.
        if (LoadImageFileOrNothing(*skin->image, folder + name, skinfile)) {
            skin->imagepath = skinfile;
            skin->hasimage = true;
            skin->loaded = true;
            return true;
        }
    }
    return false;
}

void Tsstpclientform::FormShow()
{
    Prepare();
}

void Tsstpclientform::Prepare()
{
    // Once per box: a later showing keeps the first skin and shape, even if `mode` has changed
    // since.
    if (prepared_)
        return;
    if (!LoadSkin()) {
        const std::string name = InputBoxSkinName(mode);
        const std::string cause = "input box: no skin " + name + " in " + site_->BalloonDir() + " nor in " +
                                  site_->DefaultBalloonDir();
        site_->DebugLine(cause);
        // The cause reaches the trace before the throw ends the program.
        throw ProgramEnd(cause);
    }
    // Set only after a skin loaded, so a failed attempt leaves the flag false.
    prepared_ = true;
    TBitmap& image = *skin->image;
    skin->region = RegionFromBitmap(image, 0);
    // The client becomes the picture's size (the box has no frame: one move does it).
    SetBounds(Left(), Top(), Width() - ClientWidth() + image.GetWidth(), Height() - ClientHeight() + image.GetHeight());
    if (skin->region) {
        // The window owns the region it is given: it gets a copy, the skin keeps its own.
        tregion copy(CreateRectRgn(0, 0, 0, 0));
        // Redrawn at once only when already on the screen.
        if (copy && CombineRgn(copy.get(), skin->region.get(), nullptr, RGN_COPY) != ERROR &&
            SetWindowRgn(Handle(), copy.get(), Visible() ? TRUE : FALSE))
            copy.release();
    }
    // Needs the image and `skinfile` that LoadSkin set above.
    PlaceField();
    Invalidate();
}

void Tsstpclientform::PlaceField()
{
    TBitmap& image = *skin->image;
    // The width default INT32_MIN tells a missing communicatebox.width apart from any real width;
    // PlaceInputField gets that as its flag.
    int32_t x = 8, y = 8, width = INT32_MIN;
    std::string fontname = kBoxFontName;
    {
        // For a skinfile "x\y\box.png" this reads "x\y\descript.txt".
        tprofiler description(FolderOf(skinfile) + "descript.txt");
        x = description.ReadInteger("communicatebox.x", 8);
        y = description.ReadInteger("communicatebox.y", 8);
        width = description.ReadInteger("communicatebox.width", INT32_MIN);
        fontname = description.ReadString("communicatebox.font.name", kBoxFontName);
    }
    const tinputfield field =
        PlaceInputField(image.GetWidth(), image.GetHeight(), edit->Height(), x, y, width != INT32_MIN, width);
    edit->SetBounds(field.left, field.top, field.width, edit->Height());
    edit->SetFont(fontname, kFieldFontHeight);
    edit->SetTransparent(true);
    // The skin's pixels under the field, from the field's top-left corner.
    TBitmap& background = edit->Background();
    background.SetSize(edit->Width(), edit->Height());
    // A field of zero width or height leaves the bitmap empty, and then nothing is copied.
    if (!background.GetEmpty())
        BitBlt(background.Canvas().Handle(), 0, 0, background.GetWidth(), background.GetHeight(),
               image.Canvas().Handle(), field.left, field.top, SRCCOPY);
    // TRUE erases too, so the new background and font show at once.
    InvalidateRect(edit->Handle(), nullptr, TRUE);
}

void Tsstpclientform::FormClose()
{
    // The close frees the box; from now on an opener makes a new one.
    if (sstpclientform == this)
        sstpclientform = nullptr;
    // Stops the timer so no "Timeout." line is added to a box being released.
    closetimer->SetEnabled(false);
    Application().ReleaseForm(this);
}

void Tsstpclientform::FormDestroy()
{
    closetimer->SetEnabled(false);
    // FormPaint checks for a null skin, so painting after this draws nothing.
    skin.reset();
    if (sstpclientform == this)
        sstpclientform = nullptr;
}

void Tsstpclientform::FormPaint(TCanvas& canvas)
{
    // Nothing is drawn before Prepare or after FormDestroy.
    if (!skin || skin->image->GetEmpty())
        return;
    TBitmap& image = *skin->image;
    BitBlt(canvas.Handle(), 0, 0, image.GetWidth(), image.GetHeight(), image.Canvas().Handle(), 0, 0, SRCCOPY);
}

void Tsstpclientform::FormMouseMove(TShiftState shift, int, int)
{
    // Only a left-button drag moves the box.
    if (!(shift & ssLeft))
        return;
    // The capture from the click must go before the move command takes the mouse.
    ReleaseCapture();
    SendMessageA(Handle(), WM_SYSCOMMAND, kMoveByCaption, 0);
}

LRESULT Tsstpclientform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // The skin covers the whole window.
        return 1;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Only the field's own colour messages go to ColorMessage; when it declines, the base
        // procedure handles them as for any other child.
        if (edit && reinterpret_cast<HWND>(lparam) == edit->Handle()) {
            LRESULT result = 0;
            if (edit->ColorMessage(reinterpret_cast<HDC>(wparam), result))
                return result;
        }
        break;
    default:
        break;
    }
    return tadvancedform::WndProc(message, wparam, lparam);
}

void Tsstpclientform::editKeyDown(teditex&, WORD& key, TShiftState)
{
    if (key == VK_ESCAPE) {
        // Zeroing the key keeps the field from acting on Escape as well.
        key = 0;
        Close();
        return;
    }
    if (key == VK_RETURN) {
        key = 0;
        // The key is zeroed for Enter too, so the field does not act on it as well.
        SendText();
    }
}

void Tsstpclientform::SendText()
{
    // Cleared before each send, so the list holds at most the latest timeout line.
    lb->Clear();
    const std::string text = edit->Text();
    switch (mode) {
    case inputsend:
        // The text stays in the box.
        site_->SendScript(InputBoxSendScript(text));
        break;
    case inputcommunicate:
        // The field is emptied once the sentence has gone.
        site_->Communicate(text);
        edit->SetText(std::string());
        break;
    case inputteach: {
        // The field is emptied only when the status counts as answered; otherwise the text stays
        // for another try.
        const std::string status = site_->Teach(teach.Request(text));
        if (teach.Answered(status))
            edit->SetText(std::string());
        break;
    }
    default:
        break;
    }
    // Restarted after every send in any mode, even one that sent nothing.
    closetimer->SetEnabled(true);
}

void Tsstpclientform::closetimerTimer()
{
    // One line per Enter: the timer stops at its tick.
    closetimer->SetEnabled(false);
    // Goes to the list that Layout hid; nothing here shows it.
    lb->AddItem("Timeout.");
}
