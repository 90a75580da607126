#pragma once
// The device-independent bitmap graphic: 1, 4, 8 or 24 bits per pixel in a shared tinternaldib,
// copied before the first change (copy on write).
#include <windows.h>

#include <cstdint>

#include "foundation/graphicex.h"
#include "foundation/internaldib.h"

class TBitmap;

class tbitmapex : public tgraphicex {
public:
    tbitmapex();
    ~tbitmapex() override;
    tbitmapex(const tbitmapex&) = delete;
    tbitmapex& operator=(const tbitmapex&) = delete;

    // Another tbitmapex: share its storage. A TBitmap: a 24-bit copy of its pixels. None: a new
    // empty storage. Anything else: the base's conversion.
    void Assign(const TGraphic* source) override;
    // Into another tbitmapex (it assigns from this) or a TBitmap (drawn unscaled).
    void AssignTo(TGraphic& dest) const override;
    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool GetEmpty() const override { return false; }
    int GetWidth() const override { return dib_->width; }
    int GetHeight() const override { return dib_->height; }
    // A new zero-filled storage of the new size (the picture is not kept); 0 or below ends the
    // program for the width, 0 for the height (negative: top-down rows).
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) override;
    HPALETTE GetPalette() override;
    void SetPalette(HPALETTE palette) override;
    UINT ClipboardFormat() const override { return CF_DIB; }

    // Gives this object its own storage when it shares one.
    void Unshare();

    // y = 0 is the top row. 24 bits: a colour 0x00BBGGRR (red in the low byte); 8 bits: the
    // byte; 4 bits: the nibble; 1 bit: 0 or 1. Outside the picture, or a compressed one, ends
    // the program.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);
    uint8_t* ScanLine(int y);
    // 1 bit 0; 4 bits 1 (2 run-length); 8 bits 3 (4 run-length); 24 bits 5; else ends the program.
    int PixelFormatCode() const;

    // Read access for drawing and regions.
    const tinternaldib& Dib() const { return *dib_; }
    int BitCount() const { return dib_->info.header.biBitCount; }
    // Row y (top 0) for reading, without unsharing; null outside the picture or when compressed.
    const uint8_t* ConstScanLine(int y) const;
    // True when both share one storage.
    bool SharesWith(const tbitmapex& other) const { return dib_ == other.dib_; }

    // Copied by Assign from another tbitmapex; nothing here reads them.
    bool flag = false;
    COLORREF colour = 0xFFFFFF;

private:
    void Release();
    void Replace(tinternaldib* fresh);
    void CheckPixel(int x, int y) const;
    void Resize(int width, int height);

    tinternaldib* dib_;
};
