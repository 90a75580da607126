// The platform bitmap: a 32-bit picture in a device-independent section with a canvas over a
// memory device context; resizing keeps the picture (cut or padded with black).
#pragma once

#include "canvas.h"
#include "core/handles.h"
#include "graphic.h"

#include <memory>

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    void SetWidth(int width) override { SetSize(width, height_); }
    void SetHeight(int height) override { SetSize(width_, height); }
    void SetSize(int width, int height);
    // Reads a BMP image (uncompressed or bit fields, 1 to 32 bits); writes a 24-bit one.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic* source) override;
    void AssignTo(TGraphic& dest) const override;

    // The section, selected into the canvas's context; null while the bitmap is empty.
    HBITMAP Handle() const { return bitmap_.get(); }
    TCanvas& Canvas() { return canvas_; }
    // Row y (0 = top) of 32-bit pixels 0x00RRGGBB; null outside the picture. The window system's
    // pending drawing is finished first.
    uint32_t* ScanLine(int y);
    // The pixels, rows from the top, as ScanLine gives them but without finishing the pending
    // drawing: for a caller that has called GdiFlush since its last drawing call (each flush is a
    // call into the system, many copies a frame add up). Null while the bitmap is empty.
    uint32_t* Pixels() const { return bits_; }

    // A copy of the palette handle given is kept (and freed) by the bitmap; null for none.
    HPALETTE Palette() const { return palette_.get(); }
    void SetPalette(HPALETTE palette);

    // Pixel colours are drawn transparent by Draw when Transparent is set: the colour of the
    // bottom-left pixel unless TransparentColor is given.
    bool Transparent = false;
    TColor TransparentColor = clNone;

    static constexpr int MaxSide = 32768;

private:
    void Release();

    int width_ = 0, height_ = 0;
    tbitmaphandle bitmap_;
    HGDIOBJ oldbitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    tpalettehandle palette_;
    TMemoryCanvas canvas_;
};
