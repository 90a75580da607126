/*
 * Draws and drives the two speech-balloon windows. The first balloon (scope 0, "balloons" images,
 * layers five image heights tall) and the second (scope 1, "balloonk", three heights) share
 * tballoonform. Registering creates one surface for each numbered picture found in the balloon
 * folder; choosing an image applies its size, its layout (descript.txt with that image's own file
 * in front), its arrow rectangles and its window outline. Compose builds each frame in work_ from
 * the image, an optional picture, the slice of the shared text layers at the scroll offset, the
 * arrows and, on the first balloon, the markers. Tmessageform::LoadBalloon reads the description
 * and markers, registers its own images, then loads the second balloon; only after that can either
 * select an image.
 */
#include "host/balloons/balloonform.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/timer.h"
#include "core/clamp.h"
#include "core/exceptions.h"
#include "core/handles.h"
#include "core/programend.h"
#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/imageloaders.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/balloons/balloontext.h"
#include "host/characters/regioncache.h"
#include "host/settings/languagefile.h"
#include "balloonscript/scriptplayer.h"

namespace {

// The first balloon's window, which names its profile file.
const char* const FirstBalloonWindow = "messageform";

// The markers' pictures in the first balloon's folder.
const char* const MarkerFiles[] = {"arrow0.png", "arrow1.png", "online.png", "sstp.png"};

// The balloon folder a balloon window uses for `name`: "default" for a name that is no safe
// folder name or no folder.
std::string UsableBalloonName(const std::string& programfolder, const std::string& name)
{
    // The folder is probed only for a name that IsSafeNameComponent accepts, so a name that fails
    // that check gives "default" even when a folder of that name exists.
    return IsSafeNameComponent(name) && FolderExists(programfolder + "balloon\\" + name) ? name : "default";
}

// A picture through the image loader; false (the picture emptied) when there is no file or it
// cannot be read. Balloon folders are downloaded: a damaged picture must not end the host.
bool LoadPicture(TBitmap& picture, const std::string& path, std::string* usedpath = nullptr)
{
    // The loader writes a local path, so the caller's `usedpath` is changed only when the picture
    // was read.
    std::string used;
    if (!LoadImageFileOrNothing(picture, path, used))
        return false;
    if (usedpath)
        *usedpath = used;
    return true;
}

// Text that does not parse as an integer gives 0, so a bad position field puts the picture at the
// client's left or top edge.
int FieldNumber(const std::string& field)
{
    int32_t value = 0;
    return ParseIntegerText(field, value) ? value : 0;
}

// Draws nothing when the picture or mask is empty or the size is zero or negative, so a marker
// missing from the folder is simply left out.
void DrawMasked(HDC dc, int x, int y, int width, int height, TBitmap& picture, TBitmap& mask)
{
    if (picture.GetEmpty() || mask.GetEmpty() || width <= 0 || height <= 0)
        return;
    MaskedBlt(dc, x, y, width, height, picture.Canvas().Handle(), mask.Canvas().Handle());
}

// The text layers laid on the picture, rows `top` to `top` + `rows` of the picture from row
// `layerrow` of the layers: the mask (AND) clears the text's pixels, the colour layer (OR) fills
// them. The same as two raster copies, done on the pixels at once.
void CombineLayers(TBitmap& picture, int top, TBitmap& mask, TBitmap& colour, int layerrow, int rows)
{
    // The smallest width and the rows left in each bitmap bound the walk, so no read or write runs
    // past any of the three. Example: picture 168 tall, top 160, rows 20 gives 8 rows.
    const int width = std::min({picture.GetWidth(), mask.GetWidth(), colour.GetWidth()});
    rows = std::min({rows, picture.GetHeight() - top, mask.GetHeight() - layerrow, colour.GetHeight() - layerrow});
    // The rows of a bitmap follow each other from the top (one flush for the whole walk).
    uint32_t* d = rows > 0 ? picture.ScanLine(top) : nullptr;
    const uint32_t* m = rows > 0 ? mask.ScanLine(layerrow) : nullptr;
    const uint32_t* c = rows > 0 ? colour.ScanLine(layerrow) : nullptr;
    // Reached when the clipped row count is zero or negative, or when any ScanLine gives no row.
    if (!d || !m || !c)
        return;
    for (int r = 0; r < rows; ++r) {
        int x = 0;
#if defined(__SSE2__)
        // Four pixels per step; the scalar loop below finishes the last 0 to 3 pixels, or the
        // whole row without SSE2. Width 10: 8 pixels here, 2 below.
        for (; x + 4 <= width; x += 4) {
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            const __m128i msk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
            const __m128i col = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(dst, msk), col));
        }
#endif
        for (; x < width; ++x)
            d[x] = (d[x] & m[x]) | c[x];
        // Each pointer steps by its own bitmap's width, not by the common width, because the three
        // widths may differ.
        d += picture.GetWidth();
        m += mask.GetWidth();
        c += colour.GetWidth();
    }
}

// Text in a font of its own, transparent; `rightalign` puts its right end at x.
void DrawLabel(HDC dc, int x, int y, const std::string& text, const std::string& fontname, int height,
               COLORREF colour, bool rightalign)
{
    // The font is built from a record holding only the name and height given.
    TFont record;
    record.name = fontname;
    record.height = height;
    tfonthandle font = FontForCharset(record, "");
    // The old object is selected back at the end, so the caller's DC keeps its own font.
    HGDIOBJ old = SelectObject(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    // Measured in the font just selected, so the right end lands on x: x 300 and text 60 wide draw
    // from 240.
    if (rightalign) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
        x -= size.cx;
    }
    TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

}  // namespace

// ---- Both balloons ----

tballoonform::tballoonform(std::string name, tballoontext& text, int scope)
    : tadvancedform(std::move(name)), text_(text), scope_(scope), prefix_(scope == 0 ? "balloons" : "balloonk"),
      layerfactor_(scope == 0 ? 5 : 3)
{
}

// Detaches this window from the shared text object, which outlives neither reference to it.
tballoonform::~tballoonform()
{
    text_.DetachForm(this);
}

void tballoonform::Layout()
{
    // Default sizes only: RegisterImages sets the client to image 0's size once a balloon has one.
    layout.style = WS_POPUP;
    layout.clientwidth = 317;
    layout.clientheight = scope_ == 0 ? 168 : 96;
    layout.font.name = DefaultWindowFontName;
    layout.font.height = -12;
}

void tballoonform::CreateParams(TCreateParams& params)
{
    tadvancedform::CreateParams(params);
    // The base class fills the parameters first; the style is then forced back to a bare popup.
    params.style = WS_POPUP;
}

std::string tballoonform::BalloonDir() const
{
    // Ends with a backslash so file names can be appended directly.
    return text_.Host().ProgramFolder() + "balloon\\" + balloonname + "\\";
}

int tballoonform::Image0Height() const
{
    // 0 without a registered image 0; MaxScroll and the click marker's limit both use this height.
    tsurface* s = Image(0);
    return s ? s->ImageHeight() : 0;
}

int tballoonform::Image0Width() const
{
    tsurface* s = Image(0);
    return s ? s->ImageWidth() : 0;
}

void tballoonform::ShowBalloon()
{
    // Without its image 0 the balloon can show nothing: no empty window that takes clicks.
    if (loaded && Handle() && !IsWindowVisible(Handle()))
        ShowWindow(Handle(), SW_SHOWNA);
}

void tballoonform::HideBalloon()
{
    // Unlike HideAtOnce, starts this scope's shadow fade-out; a hidden or windowless balloon is
    // left alone.
    if (!Handle() || !IsWindowVisible(Handle()))
        return;
    text_.Host().BalloonShadowFadeOut(scope_);
    ShowWindow(Handle(), SW_HIDE);
}

void tballoonform::HideAtOnce()
{
    // No fade: used while an image is swapped or the balloon reloaded, and shown again afterwards.
    if (Handle() && IsWindowVisible(Handle()))
        ShowWindow(Handle(), SW_HIDE);
}

// The rectangles come from ComputeArrows. A hit scrolls 64 rows and returns true, so FormMouseUp
// does not also treat it as a click on the balloon.
bool tballoonform::ScrollByArrow(int x, int y)
{
    const POINT p{x, y};
    if (PtInRect(&uparrow, p)) {
        ScrollTo(scrolloffset - 64);
        return true;
    }
    if (PtInRect(&downarrow, p)) {
        ScrollTo(scrolloffset + 64);
        return true;
    }
    return false;
}

// The action depends on the player's state. Idle hides both balloons unless network or modal work
// is pending, and always sets the restore-face timer. Clickwait resumes playing. Choicewait
// selects the choice under the point. Any other state ignores the click.
void tballoonform::HandleClick(int x, int y)
{
    tscriptplayer* player = text_.Player();
    if (!player)
        return;
    switch (player->playerstate) {
    case tscriptplayer::idle:
        if (!player->networkbusy && !player->modalbusy)
            text_.HideBothBalloons();
        player->Stage().loop.SetRestoreFaceTimer(true);
        break;
    case tscriptplayer::clickwait:
        player->StartPlaying();
        break;
    case tscriptplayer::choicewait:
        if (haschoices) {
            // The scroll offset is passed so the client point can be matched against choices kept
            // in layer rows; a negative result means no choice.
            const int i = text_.ChoiceAt(scope_, scrolloffset, x, y);
            if (i >= 0)
                text_.SelectChoice(i);
        }
        break;
    default:
        break;
    }
}

void tballoonform::FormMouseUp(TMouseButton button, TShiftState, int x, int y)
{
    // Only the left button counts, and a hit on an arrow takes it before the click handling.
    if (button != TMouseButton::left || ScrollByArrow(x, y))
        return;
    HandleClick(x, y);
}

void tballoonform::FormMouseMove(TShiftState, int x, int y)
{
    const tscriptplayer* player = text_.Player();
    // The highlight is tracked only while choices are offered; repainting only on a changed index
    // avoids composing on every move.
    if (!haschoices || !player || player->playerstate != tscriptplayer::choicewait)
        return;
    const int hit = text_.ChoiceAt(scope_, scrolloffset, x, y);
    if (hit != highlighted) {
        highlighted = hit;
        Repaint();
    }
}

int tballoonform::MaxScroll()
{
    // The rule's limit of three image heights, but never past the end of this balloon's layer.
    const int layerlimit = text_.ColourLayer(scope_).GetHeight() - ClientHeight();
    // Example: image 0 100 tall, layer 500, client 100 gives min(300, 400) = 300. A layer shorter
    // than the client gives a negative limit, held at 0.
    return std::max(0, std::min(3 * Image0Height(), layerlimit));
}

void tballoonform::ScrollTo(int offset, bool repaint)
{
    // Nothing scrolls until `scrolled` is set.
    if (!scrolled || offset == scrolloffset)
        return;
    // Example: offset 280 plus 64 with a limit of 300 becomes 300; one more page gives 300 again
    // and stops below.
    offset = std::max(0, std::min(offset, MaxScroll()));
    // Already at the limit: the picture would not change.
    if (offset == scrolloffset)
        return;
    scrolloffset = offset;
    // The highlight follows the pointer; only a balloon with choices has one to move.
    POINT cursor{0, 0};
    // The choices moved under a still pointer, so the pointer's client position is fed through
    // MouseMove to recompute the highlight.
    if (haschoices && Handle() && GetCursorPos(&cursor) && ScreenToClient(Handle(), &cursor))
        MouseMove(KeyboardShiftState(), cursor.x, cursor.y);
    if (repaint)
        Repaint();
    // The user's scroll keeps the balloon open while it is idle or offers choices. A script still
    // playing closes it at its end, and one waiting for a click must keep its balloon: the close
    // would hide what the click is waited on.
    if (tscriptplayer* player = text_.Player()) {
        if (player->playerstate == tscriptplayer::idle || player->playerstate == tscriptplayer::choicewait) {
            const bool choice = player->playerstate == tscriptplayer::choicewait;
            // A choice waits ChoiceTimeoutMs; an idle balloon waits the loop's close-message
            // interval.
            player->Stage().loop.SetCloseTimer(
                true, choice ? tscriptplayer::ChoiceTimeoutMs : player->Stage().loop.CloseMessageInterval());
        }
    }
}

void tballoonform::LoadBalloonImage(tsurface& s)
{
    // The path is taken as a copy before ResetPicture runs.
    const std::string path = s.imagepath;
    s.ResetPicture();
    std::string used;
    if (!LoadPicture(*s.image, path, &used)) {
        // No picture: the surface stays unloaded and is not asked again.
        s.imagepath.clear();
        return;
    }
    // Padding comes before the region, so the outline is built for the padded width.
    PadToEvenWidth(*s.image);
    // The region files of the balloon folder; their faults are not logged.
    const std::string key = prefix_ + std::to_string(s.number);
    // Cached per key such as "balloons3" in the folder's "region" folder, with RegionFromBitmap on
    // the picture given as the way to build it.
    s.region = tregioncache(BalloonDir() + "region\\", nullptr)
                   .Region(key, key, used, s.image->GetWidth(), s.image->GetHeight(),
                           [&s] { return RegionFromBitmap(*s.image, 0); });
    s.loaded = true;
}

// Clears the cursor and every image slot. A slot gets a surface, with its number and path but no
// picture yet, only when prefix + n + ".png" exists. The cursor is loaded only from a file that
// resolves inside the balloon folder; otherwise WM_SETCURSOR uses the arrow.
void tballoonform::RegisterImages(const std::string& prefix, int layerfactor, const std::string& cursorname)
{
    const std::string dir = BalloonDir();
    cursor_.reset();
    std::string cursorpath;
    if (ResolveInsideRoot(dir, cursorname, cursorpath) && IsExistingFile(cursorpath))
        cursor_.reset(LoadCursorFromFileA(cursorpath.c_str()));

    prefix_ = prefix;
    layerfactor_ = layerfactor;
    for (int n = 0; n < ImageCount; ++n) {
        images[size_t(n)].reset();
        const std::string path = dir + prefix + std::to_string(n) + ".png";
        if (!IsExistingFile(path))
            continue;
        images[size_t(n)].reset(new tsurface(static_cast<uint8_t>(scope_ + 1), this));
        images[size_t(n)]->number = static_cast<int16_t>(n);
        images[size_t(n)]->imagepath = path;
    }
    // A new set of images drops the previous selection and scroll state.
    currentimage = 0;
    scrolloffset = 0;
    scrolled = false;
    // Without an image 0 there is nothing to show: the balloon stays unloaded.
    const int width = Image0Width(), height = Image0Height();
    loaded = width > 0 && height > 0;
    if (!loaded) {
        text_.SizeLayers(scope_, 0, 0);
        return;
    }
    // Example: image 0 317×168 on the first balloon gives layers 317×840; the second balloon's 96
    // rows give 288. MaxScroll's three heights fit inside the first balloon's five.
    text_.SizeLayers(scope_, width, layerfactor * height);
    SetClientSize(width, height);
    work_.SetSize(width, height);
    ApplyRegion();
}

tballoonlayout tballoonform::ReadLayout(const tballoonlayout* first)
{
    const std::string dir = BalloonDir();
    tprofiler profile(dir + "descript.txt");
    // The image's own file, e.g. "balloons2s.txt", is read before descript.txt, so its keys take
    // precedence.
    profile.PrependFile(dir + prefix_ + std::to_string(currentimage) + "s.txt");
    // The previous layout is passed so the first balloon can keep its "windowposition.y" when x is
    // "center".
    return ReadBalloonLayout(profile, ClientWidth(), ClientHeight(), scope_ == 1, balloonlayout, first);
}

// Order matters: the client is resized before ReadLayout because markers resolve against
// ClientWidth/ClientHeight; the arrows need the new layout; the outline follows the new image.
void tballoonform::ApplyImage(int n, const tballoonlayout* first)
{
    tsurface* s = Image(n);
    if (!s)
        return;
    // Visibility is captured before HideAtOnce, so only a balloon that was showing is shown again.
    const bool wasvisible = Handle() && IsWindowVisible(Handle());
    HideAtOnce();
    currentimage = n;
    const int width = s->ImageWidth(), height = s->ImageHeight();
    if (width > 0 && height > 0) {
        // A balloon of the picture's size already (image 0 just after loading) is not sized again.
        if (ClientWidth() != width || ClientHeight() != height)
            SetClientSize(width, height);
        work_.SetSize(width, height);
    }
    balloonlayout = ReadLayout(first);
    ComputeArrows();
    ApplyRegion();
    if (wasvisible)
        ShowBalloon();
    Repaint();
}

void tballoonform::ApplyRegion()
{
    tsurface* s = Image(currentimage);
    // No surface or no region removes the outline below, making the whole client the window.
    HRGN region = s ? s->Region() : nullptr;
    if (!Handle())
        return;
    if (!region) {
        SetWindowRgn(Handle(), nullptr, TRUE);
        return;
    }
    // Setting an outline costs the window system far more than comparing it: the outline the
    // window has already (image 0 chosen just after loading) is not set again.
    const tregion current(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(Handle(), current.get()) != ERROR && EqualRgn(current.get(), region))
        return;
    // A copy is handed over so the surface keeps its own region; on failure the copy stays owned
    // here.
    tregion copy(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(copy.get(), region, nullptr, RGN_COPY);
    // The system owns the region it is given.
    if (SetWindowRgn(Handle(), copy.get(), TRUE))
        copy.release();
}

void tballoonform::ComputeArrows()
{
    Tmessageform& first = First();
    // Sums are made in 64 bits so a missing origin (2147483647) plus an offset cannot overflow
    // before Clamp32. Both balloons size the arrows by the first balloon's pictures.
    const int64_t ox = balloonlayout.zeropointx, oy = balloonlayout.zeropointy;
    const int64_t ux = ox + balloonlayout.arrow0x, uy = oy + balloonlayout.arrow0y;
    const int64_t dx = ox + balloonlayout.arrow1x, dy = oy + balloonlayout.arrow1y;
    uparrow = RECT{Clamp32(ux), Clamp32(uy), Clamp32(ux + first.arrowimage[0].GetWidth()),
                   Clamp32(uy + first.arrowimage[0].GetHeight())};
    downarrow = RECT{Clamp32(dx), Clamp32(dy), Clamp32(dx + first.arrowimage[1].GetWidth()),
                     Clamp32(dy + first.arrowimage[1].GetHeight())};
}

void tballoonform::DrawArrows(HDC dc, bool testdisplay, int downlimit)
{
    Tmessageform& first = First();
    if (!scrolled && !testdisplay)
        return;
    // The up arrow shows once scrolled down, the down arrow until `downlimit`; test display shows
    // both always.
    if (scrolloffset > 0 || testdisplay)
        DrawMasked(dc, uparrow.left, uparrow.top, first.arrowimage[0].GetWidth(), first.arrowimage[0].GetHeight(),
                   first.arrowimage[0], first.arrowmask[0]);
    if (scrolloffset < downlimit || testdisplay)
        DrawMasked(dc, downarrow.left, downarrow.top, first.arrowimage[1].GetWidth(), first.arrowimage[1].GetHeight(),
                   first.arrowimage[1], first.arrowmask[1]);
}

// Only an index inside the choice table is drawn. The rectangle is shifted by the scroll, filled
// in the description's mask colour under a raster operation picked by maskmethod 1 or not, then
// framed in black with no fill; the pen, brush and mode are all restored.
void tballoonform::DrawHighlight(HDC dc)
{
    if (highlighted < 0 || highlighted >= tballoontext::ChoiceRoom)
        return;
    const TChoiceEntry& e = text_.choices[size_t(highlighted)];
    const RECT r{e.left, e.top - scrolloffset, e.right, e.bottom - scrolloffset};
    const Tmessageform& first = First();
    const COLORREF colour = static_cast<COLORREF>(first.description.maskcolor);
    const tpenhandle pen(CreatePen(PS_SOLID, 1, colour));
    const tbrushhandle brush(CreateSolidBrush(colour));
    HGDIOBJ oldpen = SelectObject(dc, pen.get());
    HGDIOBJ oldbrush = SelectObject(dc, brush.get());
    const int oldrop = SetROP2(dc, first.description.maskmethod == 1 ? R2_MERGEPENNOT : R2_NOTMASKPEN);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetROP2(dc, oldrop);
    SelectObject(dc, oldpen);
    SelectObject(dc, oldbrush);
}

void tballoonform::DrawTextArea(HDC dc)
{
    // The text area as resolved in the layout, framed only in test display.
    const RECT area{balloonlayout.validleft, balloonlayout.validtop, balloonlayout.validright, balloonlayout.validbottom};
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void tballoonform::Compose()
{
    // An unloaded balloon or a surface without a picture DC leaves work_ as it was.
    tsurface* s = loaded ? Image(currentimage) : nullptr;
    HDC image = s ? s->ImageDC() : nullptr;
    if (!image || work_.GetEmpty())
        return;
    HDC dc = work_.Canvas().Handle();
    const int width = work_.GetWidth(), height = work_.GetHeight();
    const bool firstballoon = scope_ == 0;
    Tmessageform& first = First();

    // Recomputed on each frame so the arrows follow the current layout.
    ComputeArrows();
    BitBlt(dc, 0, 0, width, height, image, 0, 0, SRCCOPY);
    if (haspicture)
        DrawMasked(dc, picturex, picturey - scrolloffset, picture.GetWidth(), picture.GetHeight(), picture, picturemask);

    // The slice of the text layer from the scroll row: the mask clears the text's pixels, the
    // colour layer fills them. The text shows only between the top and the bottom of the text
    // area: the rows outside it are the image's again. Without a picture that is the same as
    // laying the slice on those rows only.
    TBitmap& colour = text_.ColourLayer(scope_);
    TBitmap& mask = text_.MaskLayer(scope_);
    // Example: validtop 20, validbottom 150, height 168. Without a picture rows 20 to 150 are
    // combined. With one, all 168 rows are combined and rows 0–19 and 150–167 are copied back from
    // the image, so the picture shows there.
    const int top = std::max(0, std::min(balloonlayout.validtop, height));
    const int bottom = std::max(0, std::min(balloonlayout.validbottom, height));
    const int from = haspicture ? 0 : top;
    // `colour.GetHeight() - scrolloffset` stops the slice at the layer's last row.
    const int rows = std::min(haspicture ? height : bottom, colour.GetHeight() - scrolloffset) - from;
    if (rows > 0 && !colour.GetEmpty() && !mask.GetEmpty())
        CombineLayers(work_, from, mask, colour, scrolloffset + from, rows);
    if (haspicture && top > 0)
        BitBlt(dc, 0, 0, width, top, image, 0, 0, SRCCOPY);
    if (haspicture && bottom < height)
        BitBlt(dc, 0, bottom, width, height - bottom, image, 0, bottom, SRCCOPY);

    if (firstballoon) {
        // Its down arrow goes at the fixed row, or sooner where a low balloon's scrolling stops.
        DrawArrows(dc, first.testdisplay, std::min(290, MaxScroll()));
        // The blinking click marker at the down arrow's place.
        if (first.clickmarker && first.blink && scrolloffset < 3 * Image0Height())
            DrawMasked(dc, downarrow.left, downarrow.top, first.arrowimage[1].GetWidth(),
                       first.arrowimage[1].GetHeight(), first.arrowimage[1], first.arrowmask[1]);
        first.ComposeMarkers(dc);
    } else {
        // Its down arrow goes where its scrolling stops.
        DrawArrows(dc, first.testdisplay, MaxScroll());
        DrawHighlight(dc);
        if (first.testdisplay)
            DrawTextArea(dc);
    }
}

void tballoonform::Repaint()
{
    // Composes even while hidden, so work_ holds the current frame when the balloon appears; the
    // screen is touched only when visible.
    if (!Handle())
        return;
    Compose();
    if (!IsWindowVisible(Handle()) || work_.GetEmpty())
        return;
    const twindowdc dc(Handle());
    BitBlt(dc.get(), 0, 0, work_.GetWidth(), work_.GetHeight(), work_.Canvas().Handle(), 0, 0, SRCCOPY);
}

void tballoonform::FormPaint(TCanvas& canvas)
{
    if (!loaded || work_.GetEmpty())
        return;
    // Composes again for the paint and copies the whole frame, covering the client that
    // WM_ERASEBKGND left unerased.
    Compose();
    BitBlt(canvas.Handle(), 0, 0, work_.GetWidth(), work_.GetHeight(), work_.Canvas().Handle(), 0, 0, SRCCOPY);
}

void tballoonform::FormKeyDown(WORD& key, TShiftState)
{
    // Arrow keys scroll 4 rows and page keys 64; ScrollTo clamps the result.
    switch (key) {
    case VK_UP: ScrollTo(scrolloffset - 4); break;
    case VK_PRIOR: ScrollTo(scrolloffset - 64); break;
    case VK_DOWN: ScrollTo(scrolloffset + 4); break;
    case VK_NEXT: ScrollTo(scrolloffset + 64); break;
    default: break;
    }
}

void tballoonform::MouseWheel(int, int delta, int, int)
{
    // 32 rows per message, whatever the size of the delta.
    if (delta > 0)
        ScrollTo(scrolloffset - 32);
    else if (delta < 0)
        ScrollTo(scrolloffset + 32);
}

LRESULT tballoonform::WndProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // Forwarded to this scope's character window with a 5-second limit; the answer is always 1,
    // whatever the owner replies.
    case WM_QUERYENDSESSION: {
        HWND owner = text_.Host().CharacterWindow(scope_);
        if (owner && owner != Handle())
            SendMessageTimeoutA(owner, WM_QUERYENDSESSION, wparam, lparam, SMTO_ABORTIFHUNG, 5000, nullptr);
        return 1;
    }
    case WM_SETCURSOR:
        // Only the client area gets the balloon's cursor, or the arrow without one; other areas go
        // to the base class.
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(cursor_ ? cursor_.get() : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        // No erase: the paint copies the whole frame, so erasing first would only flicker.
        return 1;
    default:
        break;
    }
    return tadvancedform::WndProc(message, wparam, lparam);
}

void tballoonform::SetPicture(const std::string& path, const std::string& xfield, const std::string& yfield)
{
    // Cleared first, so a failed load leaves no picture at all.
    ClearPicture();
    if (!LoadPicture(picture, path))
        return;
    PadToEvenWidth(picture);
    SplitImageAndMask(picture, picturemask);
    // "centerx" is matched case-insensitively and halves with integer division: client 317,
    // picture 101 gives x 108.
    picturex = LowerText(xfield) == "centerx" ? (ClientWidth() - picture.GetWidth()) / 2 : FieldNumber(xfield);
    picturey = LowerText(yfield) == "centery" ? (ClientHeight() - picture.GetHeight()) / 2 : FieldNumber(yfield);
    haspicture = true;
}

void tballoonform::ClearPicture()
{
    picture.SetSize(0, 0);
    picturemask.SetSize(0, 0);
    haspicture = false;
}

// ---- The first balloon ----

Tmessageform::Tmessageform(tballoontext& text) : tballoonform(FirstBalloonWindow, text, 0) {}

void Tmessageform::PrefetchPictures(const std::string& programfolder)
{
    // The programfolder is captured by value so the lambda holds no reference to the caller's
    // string.
    PrefetchPicturesFrom([programfolder] {
        // Read as it stands: the window's own reading, on its thread, tidies the files.
        const std::string name = tprofiler::CreateWithSeparator(WindowProfileFolder() + FirstBalloonWindow + ".txt", ",")
                                     ->ReadString("balloonname", "default");
        const std::string dir = programfolder + "balloon\\" + UsableBalloonName(programfolder, name) + "\\";
        // In the order LoadBalloon reads them; of the balloons' images the start shows image 0
        // (the others load when a script chooses them).
        tpicturestoprefetch found;
        for (const char* marker : MarkerFiles)
            found.imagefiles.push_back(dir + marker);
        for (const char* prefix : {"balloons", "balloonk"})
            found.imagefiles.push_back(dir + prefix + "0.png");
        return found;
    });
}

Tmessageform::~Tmessageform() = default;

void Tmessageform::Layout()
{
    tballoonform::Layout();
    // One owned 400 ms timer drives both the blink and the online bar's phase.
    waitforcursortimer = &Own<TTimer>("waitforcursortimer", 400, true);
    waitforcursortimer->OnTimer = [this](TTimer&) { waitforcursortimerTimer(); };
}

void Tmessageform::Loaded()
{
    tballoonform::Loaded();
    // Read after the base class has loaded the profile; LoadBalloon later replaces an unusable
    // name with "default".
    if (Profile())
        balloonname = Profile()->ReadString("balloonname", "default");
}

void Tmessageform::FormCreate()
{
    // -1 means no highlighted choice and, through progresstotal, no counter drawn.
    highlighted = -1;
    progresscurrent = progresstotal = -1;
    blink = true;
    SetCaption(text_.Host().CharacterName(0));
}

void Tmessageform::ProfileLoaded()
{
    LoadBalloon();
}

void Tmessageform::SaveProfile()
{
    tballoonform::SaveProfile();
    if (Profile())
        Profile()->WriteString("balloonname", balloonname);
}

void Tmessageform::LoadBalloon()
{
    tballoonhost& host = text_.Host();
    // The stored name itself is replaced, so a bad name is saved back as "default".
    balloonname = UsableBalloonName(host.ProgramFolder(), balloonname);
    const std::string dir = BalloonDir();
    const tlanguagefonts fonts = host.LanguageFonts();
    std::string cursorname;
    {
        tprofiler profile(dir + "descript.txt");
        description = ReadBalloonDescription(profile, fonts.balloonfontname, fonts.balloonfontheight,
                                             [](const std::string& name) { return FontInstalled(name); });
        cursorname = description.cursor;
    }
    text_.SetBalloonFonts(description.fontname, description.fontheight);
    text_.SetBalloonColours(description.fontcolor, description.shadowcolor);
    LoadMarkers();

    const bool wasvisible = Handle() && IsWindowVisible(Handle());
    HideAtOnce();
    // The region cache writes into this folder, so it is created before the images are registered.
    ForceFolders(dir + "region");
    RegisterImages("balloons", 5, cursorname);
    // The second balloon takes the same folder and cursor and must register before either balloon
    // selects an image.
    if (second_) {
        second_->balloonname = balloonname;
        second_->LoadBalloon(cursorname);
    }
    if (wasvisible && loaded)
        ShowBalloon();
    // -1 always reapplies and gives image 0; it comes after registering because SelectBalloonImage
    // ignores an unloaded balloon.
    SelectBalloonImage(-1);
    if (second_)
        second_->SelectBalloonImage(-1);
}

void Tmessageform::LoadMarkers()
{
    const std::string dir = BalloonDir();
    struct {
        const char* name;
        TBitmap& image;
        TBitmap& mask;
    } markers[] = {{MarkerFiles[0], arrowimage[0], arrowmask[0]},
                   {MarkerFiles[1], arrowimage[1], arrowmask[1]},
                   {MarkerFiles[2], onlineimage, onlinemask},
                   {MarkerFiles[3], sstpimage, sstpmask}};
    for (auto& m : markers) {
        // The mask is emptied first, so a marker whose file is missing or unreadable keeps empty
        // pictures and DrawMasked skips it.
        m.mask.SetSize(0, 0);
        if (LoadPicture(m.image, dir + m.name))
            SplitImageAndMask(m.image, m.mask);
    }
}

void Tmessageform::SelectBalloonImage(int n)
{
    // The same number is skipped, except -1, which forces the layout to be read again.
    if (!loaded || (n == currentimage && n != -1))
        return;
    ApplyImage(ChooseBalloonImage(n, false, [this](int i) { return Registered(i); }), nullptr);
}

std::string Tmessageform::MarkerText() const
{
    if (highlighted >= 0 && highlighted < tballoontext::ChoiceRoom) {
        const std::string& id = text_.choices[size_t(highlighted)].id;
        if (id.compare(0, 7, "http://") == 0)
            return id;
    }
    if (!markertext.empty() && markertext != "nodescript")
        return markertext;
    return testdisplay ? "balloon test." : std::string();
}

void Tmessageform::ComposeMarkers(HDC dc)
{
    // Offsets are added in 64 bits and clamped, as in ComputeArrows.
    const int64_t ox = balloonlayout.zeropointx, oy = balloonlayout.zeropointy;
    const std::string marker = MarkerText();
    if (!marker.empty()) {
        DrawMasked(dc, Clamp32(ox + balloonlayout.sstpmarkerx), Clamp32(oy + balloonlayout.sstpmarkery), sstpimage.GetWidth(),
                   sstpimage.GetHeight(), sstpimage, sstpmask);
        DrawLabel(dc, Clamp32(ox + balloonlayout.sstpmessagex), Clamp32(oy + balloonlayout.sstpmessagey), marker,
                  description.sstpfontname, description.sstpfontheight, static_cast<COLORREF>(description.sstpcolor),
                  false);
    }
    const tscriptplayer* player = text_.Player();
    if ((player && player->networkbusy) || testdisplay) {
        // A bar that grows with the phase.
        const int width = std::min(onlineimage.GetWidth(), 39 + 4 * phase);
        DrawMasked(dc, Clamp32(ox + balloonlayout.onlinemarkerx), Clamp32(oy + balloonlayout.onlinemarkery), width,
                   onlineimage.GetHeight(), onlineimage, onlinemask);
    }
    DrawHighlight(dc);
    if (progresstotal >= 0 || testdisplay) {
        // The counter is right-aligned so its end sits at "number.xr".
        const std::string counter =
            "remains - " + std::to_string(progresscurrent) + " / " + std::to_string(progresstotal);
        DrawLabel(dc, Clamp32(ox + balloonlayout.numberxr), Clamp32(oy + balloonlayout.numbery), counter, description.numberfontname,
                  description.numberfontheight, RGB(0, 0, 0), true);
    }
    if (testdisplay)
        DrawTextArea(dc);
}

void Tmessageform::waitforcursortimerTimer()
{
    blink = !blink;
    // The phase runs 0, 1, 2, 3, 0.
    phase = phase >= 3 ? 0 : phase + 1;
    const tscriptplayer* player = text_.Player();
    // Repaints only while something animates: test display, the click marker or network work.
    if (testdisplay || clickmarker || (player && player->networkbusy))
        Repaint();
}

void Tmessageform::FormDblClick()
{
    // A double click anywhere on the first balloon breaks off the choice.
    text_.BreakChoice();
}

// ---- The second balloon ----

Tmessageformu::Tmessageformu(tballoontext& text, Tmessageform& first)
    : tballoonform("messageformu", text, 1), first_(first)
{
}

Tmessageformu::~Tmessageformu()
{
    // Clears the first balloon's link only while it still points here, so it never refers to a
    // destroyed window.
    if (first_.Second() == this)
        first_.SetSecond(nullptr);
}

void Tmessageformu::FormCreate()
{
    highlighted = -1;
    SetCaption(text_.Host().CharacterName(1));
}

void Tmessageformu::LoadBalloon(const std::string& cursorname)
{
    const bool wasvisible = Handle() && IsWindowVisible(Handle());
    HideAtOnce();
    // The folder name and cursor are set by the first balloon before this call; images are
    // "balloonk" with layers three heights tall.
    RegisterImages("balloonk", 3, cursorname);
    if (wasvisible && loaded)
        ShowBalloon();
}

void Tmessageformu::SelectBalloonImage(int n)
{
    if (!loaded || (n == currentimage && n != -1))
        return;
    // The first balloon's layout is passed so the arrows default to its texts.
    ApplyImage(ChooseBalloonImage(n, true, [this](int i) { return Registered(i); }), &first_.balloonlayout);
}
