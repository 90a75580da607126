/*
 * Keeps pen, brush and font as plain records and turns them into system objects only when needed.
 * Prepare creates and selects a new object for each record marked changed, remembering the
 * context's original object from the first selection, and sets text and background colours every
 * time. Each drawing method calls Prepare first. ReleaseObjects puts the originals back and marks
 * all three records changed, so the next context gets fresh objects. TMemoryCanvas owns a memory
 * context and detaches from it before that context is deleted.
 */
#include "canvas.h"

#include "graphic.h"
#include "core/codepage.h"

HFONT CreateFontOf(const TFont& font)
{
    LOGFONTW lf = {};
    lf.lfHeight = font.height;
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfCharSet = static_cast<BYTE>(font.charset);
    const std::u16string face = CodePageToWide(font.name, font.codepage);
    // The face name is converted from its code page and cut to LF_FACESIZE-1 characters, leaving
    // the zeroed terminator in place.
    const size_t n = face.size() < LF_FACESIZE ? face.size() : LF_FACESIZE - 1;
    for (size_t i = 0; i < n; ++i)
        lf.lfFaceName[i] = static_cast<WCHAR>(face[i]);
    return CreateFontIndirectW(&lf);
}

TCanvas::~TCanvas()
{
    ReleaseObjects();
}

void TCanvas::ReleaseObjects()
{
    // Originals go back into the context before the owned handles are freed, since selected
    // objects cannot be deleted.
    if (dc_) {
        if (oldpen_)
            SelectObject(dc_, oldpen_);
        if (oldbrush_)
            SelectObject(dc_, oldbrush_);
        if (oldfont_)
            SelectObject(dc_, oldfont_);
    }
    oldpen_ = oldbrush_ = oldfont_ = nullptr;
    hpen_.reset();
    hbrush_.reset();
    hfont_.reset();
    penchanged_ = brushchanged_ = fontchanged_ = true;
}

void TCanvas::SetHandle(HDC dc)
{
    // Setting the same context keeps the objects already selected.
    if (dc == dc_)
        return;
    ReleaseObjects();
    dc_ = dc;
}

void TCanvas::Prepare()
{
    if (!dc_)
        return;
    if (penchanged_) {
        int style = PS_SOLID;
        if (pen_.style == TPenStyle::dash)
            style = PS_DASH;
        else if (pen_.style == TPenStyle::dot)
            style = PS_DOT;
        else if (pen_.style == TPenStyle::clear)
            style = PS_NULL;
        HPEN pen = CreatePen(style, pen_.width, static_cast<COLORREF>(pen_.color));
        HGDIOBJ old = SelectObject(dc_, pen);
        // Only the first replacement is remembered as the original, so ReleaseObjects restores the
        // context's own pen. Selecting the new pen before resetting hpen_ frees the old pen only
        // once it is out of the context.
        if (!oldpen_)
            oldpen_ = old;
        hpen_.reset(pen);
        penchanged_ = false;
    }
    if (brushchanged_) {
        // A clear brush selects the stock null brush and leaves hbrush_ empty, which makes
        // FillRect and FrameRect draw nothing.
        HBRUSH brush = brush_.style == TBrushStyle::clear
                           ? nullptr
                           : CreateSolidBrush(static_cast<COLORREF>(brush_.color));
        HGDIOBJ old = SelectObject(dc_, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        if (!oldbrush_)
            oldbrush_ = old;
        hbrush_.reset(brush);
        brushchanged_ = false;
    }
    if (fontchanged_) {
        HFONT font = CreateFontOf(font_);
        HGDIOBJ old = SelectObject(dc_, font);
        if (!oldfont_)
            oldfont_ = old;
        hfont_.reset(font);
        fontchanged_ = false;
    }
    // The colours are not tracked as changed, so they are set on every call.
    SetTextColor(dc_, static_cast<COLORREF>(font_.color));
    if (brush_.style == TBrushStyle::clear) {
        SetBkMode(dc_, TRANSPARENT);
    } else {
        SetBkMode(dc_, OPAQUE);
        SetBkColor(dc_, static_cast<COLORREF>(brush_.color));
    }
}

void TCanvas::MoveTo(int x, int y)
{
    Prepare();
    MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    Prepare();
    ::LineTo(dc_, x, y);
}

void TCanvas::Polyline(const POINT* points, int count)
{
    Prepare();
    ::Polyline(dc_, points, count);
}

void TCanvas::Rectangle(const RECT& r)
{
    Prepare();
    ::Rectangle(dc_, r.left, r.top, r.right, r.bottom);
}

void TCanvas::FillRect(const RECT& r)
{
    Prepare();
    if (hbrush_)
        ::FillRect(dc_, &r, hbrush_.get());
}

void TCanvas::FrameRect(const RECT& r)
{
    Prepare();
    if (hbrush_)
        ::FrameRect(dc_, &r, hbrush_.get());
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    Prepare();
    ::TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(const RECT& r, const std::string& text, UINT format)
{
    Prepare();
    RECT copy = r;
    ::DrawTextA(dc_, text.data(), static_cast<int>(text.size()), &copy, format);
}

SIZE TCanvas::TextExtent(const std::string& text)
{
    Prepare();
    SIZE size = {0, 0};
    // Prepare returns at once without a context, and the extent stays 0 by 0.
    if (dc_)
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

COLORREF TCanvas::Pixel(int x, int y) const
{
    return dc_ ? GetPixel(dc_, x, y) : CLR_INVALID;
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (dc_)
        ::SetPixel(dc_, x, y, static_cast<COLORREF>(color));
}

void TCanvas::Draw(int x, int y, TGraphic& graphic)
{
    if (graphic.GetEmpty())
        return;
    // The graphic is drawn at its own size: at (10,20) a 32x16 graphic gets the rectangle 10,20 to
    // 42,36.
    RECT r = {x, y, x + graphic.GetWidth(), y + graphic.GetHeight()};
    Prepare();
    graphic.Draw(*this, r);
}

void TCanvas::StretchDraw(const RECT& r, TGraphic& graphic)
{
    if (graphic.GetEmpty())
        return;
    Prepare();
    graphic.Draw(*this, r);
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& src)
{
    Prepare();
    // The source's objects are selected as well; the stretch uses this canvas's copy mode.
    source.Prepare();
    ::StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.Handle(),
                 src.left, src.top, src.right - src.left, src.bottom - src.top, copymode_);
}

TMemoryCanvas::TMemoryCanvas() : own_(CreateCompatibleDC(nullptr))
{
    SetHandle(own_.get());
}

TMemoryCanvas::~TMemoryCanvas()
{
    // Detaching here restores the original objects while the context still exists, because own_ is
    // destroyed before the base destructor runs.
    SetHandle(nullptr);
}
