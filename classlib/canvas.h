// A canvas over a device context: pen, brush and font that it creates and selects itself, and
// the drawing operations the windows and pictures use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/handles.h"

class TGraphic;

// A colour as the system stores it (0x00BBGGRR); -1 stands for "none" where a property allows it.
using TColor = int32_t;
constexpr TColor clNone = -1;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

enum class TPenStyle { solid, dash, dot, clear };
enum class TBrushStyle { solid, clear };

struct TPen {
    TColor color = clBlack;
    int width = 1;
    TPenStyle style = TPenStyle::solid;
};

struct TBrush {
    TColor color = clWhite;
    TBrushStyle style = TBrushStyle::solid;
};

struct TFont {
    std::string name = "MS UI Gothic";
    int height = -12;  // negative: character height in pixels, as the system's font record
    TColor color = clBlack;
    int charset = DEFAULT_CHARSET;
    // The code page `name` is written in (0: the system's ANSI code page), so that a face name
    // of another script is found whatever the system's code page.
    unsigned codepage = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A new font object for the record (the caller owns it).
HFONT CreateFontOf(const TFont& font);

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(HDC dc) { SetHandle(dc); }
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context drawn on; the canvas does not own it. Setting another one (or null)
    // first takes the canvas's own objects out of the old one.
    HDC Handle() const { return dc_; }
    void SetHandle(HDC dc);

    // Changes through these references take effect at the next drawing operation.
    TPen& Pen() { penchanged_ = true; return pen_; }
    TBrush& Brush() { brushchanged_ = true; return brush_; }
    TFont& Font() { fontchanged_ = true; return font_; }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }

    // Raster operation used by Draw, StretchDraw and CopyRect (SRCCOPY by default).
    DWORD CopyMode() const { return copymode_; }
    void SetCopyMode(DWORD mode) { copymode_ = mode; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const POINT* points, int count);
    void Rectangle(const RECT& r);
    void FillRect(const RECT& r);  // with the brush; no outline
    void FrameRect(const RECT& r);

    // Text in the canvas's font; the background is left alone when the brush is clear.
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const RECT& r, const std::string& text, UINT format);
    SIZE TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }

    COLORREF Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    void Draw(int x, int y, TGraphic& graphic);
    void StretchDraw(const RECT& r, TGraphic& graphic);
    void CopyRect(const RECT& dest, TCanvas& source, const RECT& src);

    // Selects pen, brush and font as currently set (drawing operations call this themselves).
    void Prepare();

private:
    void ReleaseObjects();

    HDC dc_ = nullptr;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    DWORD copymode_ = SRCCOPY;
    bool penchanged_ = true, brushchanged_ = true, fontchanged_ = true;
    tpenhandle hpen_;
    tbrushhandle hbrush_;
    tfonthandle hfont_;
    HGDIOBJ oldpen_ = nullptr, oldbrush_ = nullptr, oldfont_ = nullptr;
};

// A canvas over a memory device context compatible with the screen; owns that context.
class TMemoryCanvas : public TCanvas {
public:
    TMemoryCanvas();
    ~TMemoryCanvas() override;

private:
    tmemorydc own_;
};
