/*
 * Keeps one picture window in a bottom corner of the work area. On creation it loads a placeholder
 * picture and places itself. Each ShowPicture call asks ChooseBannerPicture which file and which
 * loader to use, loads the picture, and then either shapes the window with a region built from the
 * picture or clears any shape, before placing and repainting. Place sizes the window to the
 * current picture, so it runs after every load. ShowHintBanner creates the window on demand, ties
 * its OnGone to the caller's pointer so destruction nulls it, and frees the window on an empty
 * hint or a failed load.
 */
#include "host/windows/bannerform.h"

#include "classlib/application.h"
#include "core/handles.h"
#include "core/programend.h"
#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/olvar.h"
#include "foundation/systemhelpers.h"
#include "host/windows/windowtexts.h"

// Shared by every banner; Place tests that it is set before calling it, so an empty function puts
// the banner on the right.
std::function<bool()> Tbannerform::GoesLeft;

Tbannerform::Tbannerform(std::string programfolder)
    : TForm("bannerform"), programfolder_(programfolder.empty() ? AppFolder() : std::move(programfolder))
{
}

Tbannerform::~Tbannerform() = default;

void Tbannerform::Layout()
{
    layout.caption = "banner";
    layout.style = WS_POPUP;
    layout.exstyle = WS_EX_TOOLWINDOW;
    // A 1x1 client only until FormCreate loads the placeholder; Place then gives the window the
    // picture's size.
    layout.clientwidth = 1;
    layout.clientheight = 1;
}

void Tbannerform::FormCreate()
{
    // The placeholder: its ".pnr" or ".png" form, when there is one.
    std::string used;
    try {
        LoadImageFile(picture_, programfolder_ + "data\\blank.dap", used);
        // Counted only when the loader reports which file it actually used.
        if (!used.empty())
            ++loads_;
    } catch (const ProgramEnd&) {
        // ProgramEnd is rethrown so the exit path still runs; any other failure leaves an empty
        // picture, and the window is still placed, at zero size.
        throw;
    } catch (const std::exception&) {
        picture_.SetSize(0, 0);
    }
    Place();
}

void Tbannerform::FormDestroy()
{
    picture_.SetSize(0, 0);
    if (OnGone) {
        // Moved out and cleared before the call, so a second FormDestroy finds it empty and the
        // callback runs once.
        auto gone = std::move(OnGone);
        OnGone = nullptr;
        gone();
    }
}

void Tbannerform::FormPaint(TCanvas& canvas)
{
    if (!picture_.GetEmpty())
        canvas.Draw(0, 0, picture_);
}

void Tbannerform::Place()
{
    const int width = picture_.GetWidth(), height = picture_.GetHeight();
    // 20 pixels above the bottom of the work area; e.g. a bottom of 1040 and a 100-pixel-high
    // picture give a top of 920.
    const int top = WorkAreaBottomOf(Handle()) - height - 20;
    const bool left = GoesLeft && GoesLeft();
    SetBounds(BannerLeft(left, WorkAreaLeft(), WorkAreaRight(), width), top, width, height);
}

void Tbannerform::ShowPicture(const std::string& path)
{
    if (path == shown_)
        return;
    const tbannerchoice choice =
        ChooseBannerPicture(path, [](const std::string& p) { return IsExistingFile(p); }, RandomBelow);
    shown_ = choice.path;
    // shown_ is already set, so a path whose kind is neither 1 nor 2 hides the window and is not
    // chosen again until another path comes in between.
    switch (choice.kind) {
    case 1:
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        LoadImageThroughRulo(picture_, choice.file, nullptr);
        ++loads_;
        break;
    case 2:
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        LoadJpegFile(picture_, choice.file);
        ++loads_;
        break;
    default:
        Hide();
        return;
    }
    if (choice.shaped) {
        ShowWindow(Handle(), SW_HIDE);
        Place();
        tregion shape = RegionFromBitmap(picture_, 0);
        // The window owns the region from here on.
        if (SetWindowRgn(Handle(), shape.get(), TRUE))
            shape.release();
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    } else {
        // An unshaped picture clears any region a previous shaped picture left on the window.
        SetWindowRgn(Handle(), nullptr, TRUE);
        Place();
        Invalidate();
        Update();
    }
}

void ShowHintBanner(Tbannerform*& banner, const std::string& hint, const std::string& programfolder)
{
    // Nulls the caller's pointer and drops OnGone before freeing, so the destruction does not
    // write through the reference again.
    auto release = [&banner] {
        Tbannerform* form = banner;
        banner = nullptr;
        if (form) {
            form->OnGone = nullptr;
            Application().FreeForm(form);
        }
    };
    if (hint.empty()) {
        release();
        return;
    }
    try {
        if (!banner) {
            banner = &Application().CreateForm<Tbannerform>(programfolder);
            Tbannerform** ref = &banner;
            // OnGone keeps the address of the caller's pointer, so that pointer has to outlive the
            // form; destroying the form sets it to null.
            banner->OnGone = [ref] { *ref = nullptr; };
        }
        banner->ShowPicture(hint);
    } catch (const ProgramEnd&) {
        throw;
    } catch (const std::exception&) {
        // A picture that fails to load frees the window and nulls the pointer; the next non-empty
        // hint creates a new window.
        release();
    }
}
