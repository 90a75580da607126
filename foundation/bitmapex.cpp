/*
 * A device-independent bitmap graphic whose pixel storage, a tinternaldib, is shared between
 * tbitmapex objects through a reference count. Assign shares storage with another tbitmapex or
 * builds fresh storage, and every replacement goes through Replace, which drops this object's
 * reference first. SetPixel, ScanLine and SetPalette call Unshare before touching the storage, so
 * a change never shows through in another object that shares it. Readers use the storage directly.
 */
#include "foundation/bitmapex.h"

#include <cstring>
#include <memory>
#include <vector>

#include "classlib/bitmap.h"
#include "classlib/canvas.h"
#include "core/programend.h"

tbitmapex::tbitmapex() : dib_(new tinternaldib()) {}

tbitmapex::~tbitmapex()
{
    Release();
}

// Frees the storage only when the last holder lets go; afterwards dib_ is null until Replace sets
// it.
void tbitmapex::Release()
{
    if (dib_ && --dib_->refcount == 0)
        delete dib_;
    dib_ = nullptr;
}

void tbitmapex::Replace(tinternaldib* fresh)
{
    Release();
    dib_ = fresh;
}

void tbitmapex::Unshare()
{
    // A count of 1 means this object is the only holder, so no copy is needed.
    if (dib_->refcount <= 1)
        return;
    tinternaldib* copy = dib_->Clone();
    Replace(copy);
}

void tbitmapex::Assign(const TGraphic* source)
{
    if (!source) {
        Replace(new tinternaldib());
        Changed();
        return;
    }
    if (const tbitmapex* other = dynamic_cast<const tbitmapex*>(source)) {
        if (other == this)
            return;
        // The count is raised before Replace releases the old storage, so when both objects
        // already share one storage it is not freed in between.
        ++other->dib_->refcount;
        Replace(other->dib_);
        flag = other->flag;
        colour = other->colour;
        Changed();
        return;
    }
    if (const TBitmap* bitmap = dynamic_cast<const TBitmap*>(source)) {
        // The class library's bitmap holds 32-bit pixels, taken as 24.
        const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
        if (w <= 0 || h <= 0)
            throw ProgramEnd("invalid bitmap size or depth");
        // Held by unique_ptr, so a failure before Replace leaves this object's storage untouched.
        std::unique_ptr<tinternaldib> fresh(new tinternaldib());
        fresh->Init(w, h, 0, 24);
        // ScanLine is called on a non-const TBitmap, hence the cast; the pixels are only read.
        TBitmap* readable = const_cast<TBitmap*>(bitmap);
        for (int y = 0; y < h; ++y) {
            const uint32_t* s = readable->ScanLine(y);
            uint8_t* d = fresh->Row(y);
            for (int x = 0; x < w; ++x, d += 3) {
                // The low byte goes to d[0], the next to d[1] and the third to d[2]; the top byte
                // is dropped.
                d[0] = uint8_t(s[x]);
                d[1] = uint8_t(s[x] >> 8);
                d[2] = uint8_t(s[x] >> 16);
            }
        }
        Replace(fresh.release());
        Changed();
        return;
    }
    tgraphicex::Assign(source);
}

void tbitmapex::AssignTo(TGraphic& dest) const
{
    if (tbitmapex* other = dynamic_cast<tbitmapex*>(&dest)) {
        other->Assign(this);
        return;
    }
    if (TBitmap* bitmap = dynamic_cast<TBitmap*>(&dest)) {
        bitmap->SetSize(0, 0);
        bitmap->SetSize(dib_->width, dib_->height);
        tbitmapex* self = const_cast<tbitmapex*>(this);
        bitmap->SetPalette(self->GetPalette());
        TCanvas& canvas = bitmap->Canvas();
        const DWORD mode = canvas.CopyMode();
        canvas.SetCopyMode(SRCCOPY);
        RECT r = {0, 0, dib_->width, dib_->height};
        // Draw passes the canvas copy mode to StretchDIBits, so SRCCOPY is set for the copy and
        // the caller's mode is restored afterwards.
        self->Draw(canvas, r);
        canvas.SetCopyMode(mode);
        // GDI may batch drawing calls; flushing makes the pixels land in the bitmap before the
        // caller reads them.
        GdiFlush();
        return;
    }
    tgraphicex::AssignTo(dest);
}

void tbitmapex::Draw(TCanvas& canvas, const RECT& rect)
{
    HDC dc = canvas.Handle();
    HPALETTE palette = GetPalette();
    HPALETTE oldpalette = nullptr;
    if (palette) {
        oldpalette = SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    const int oldmode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, dib_->width,
                  dib_->height, dib_->bits, dib_->Info(), DIB_RGB_COLORS, canvas.CopyMode());
    SetStretchBltMode(dc, oldmode);
    if (palette)
        SelectPalette(dc, oldpalette, TRUE);
}

void tbitmapex::Resize(int w, int h)
{
    const tinternaldib& old = *dib_;
    std::unique_ptr<tinternaldib> fresh(new tinternaldib());
    // Keeps the depth, colour count and colour table of the old storage; the pixels are not
    // copied.
    fresh->Init(w, h, old.Colours(), old.info.header.biBitCount);
    std::memcpy(fresh->info.table, old.info.table, sizeof old.info.table);
    Replace(fresh.release());
    Changed();
}

void tbitmapex::SetWidth(int w)
{
    if (w <= 0)
        throw ProgramEnd("invalid bitmap width");
    if (w == dib_->width)
        return;
    Resize(w, dib_->height);
}

void tbitmapex::SetHeight(int h)
{
    if (h == 0)
        throw ProgramEnd("invalid bitmap height");
    // Compared with the signed biHeight, so -100 against a stored 100 counts as a change and flips
    // the row order.
    if (h == dib_->info.header.biHeight)
        return;
    Resize(dib_->width, h);
}

void tbitmapex::LoadFromStream(TStream& stream)
{
    std::unique_ptr<tinternaldib> fresh(new tinternaldib());
    fresh->ReadBmp(stream);
    Replace(fresh.release());
    Changed();
}

void tbitmapex::SaveToStream(TStream& stream)
{
    dib_->WriteBmp(stream);
}

void tbitmapex::LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE)
{
    if (format != CF_DIB || !data)
        throw EInvalidGraphic("encounted error.");
    std::unique_ptr<tinternaldib> fresh(new tinternaldib());
    fresh->FromPackedDib(static_cast<HGLOBAL>(data));
    Replace(fresh.release());
    Changed();
}

void tbitmapex::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette)
{
    format = CF_DIB;
    palette = nullptr;
    // The clipboard takes the block over.
    data = dib_->ToPackedDib().release();
}

HPALETTE tbitmapex::GetPalette()
{
    // The GDI palette is built on first use and rebuilt only when palettechanged marks the table
    // as edited; a bitmap without a colour table has none.
    if (dib_->Colours() > 0 && (!dib_->palette || dib_->palettechanged)) {
        dib_->palette = dib_->MakePalette();
        dib_->palettechanged = false;
    }
    return dib_->palette.get();
}

void tbitmapex::SetPalette(HPALETTE palette)
{
    // Unshared first, so another holder of the same storage keeps its own table and palette.
    Unshare();
    if (palette) {
        PALETTEENTRY entries[256];
        const UINT count = GetPaletteEntries(palette, 0, 256, entries);
        if (count == 0)
            throw ProgramEnd("palette without entries");
        for (UINT i = 0; i < count; ++i) {
            dib_->info.table[i].rgbRed = entries[i].peRed;
            dib_->info.table[i].rgbGreen = entries[i].peGreen;
            dib_->info.table[i].rgbBlue = entries[i].peBlue;
            dib_->info.table[i].rgbReserved = 0;
        }
        dib_->info.header.biClrUsed = count;
        // The storage takes ownership of the handle; resetting to the handle it already holds is
        // skipped.
        if (dib_->palette.get() != palette)
            dib_->palette.reset(palette);
        dib_->palettechanged = false;
    } else {
        dib_->info.header.biClrUsed = 0;
        dib_->palette.reset();
    }
    Changed();
}

void tbitmapex::CheckPixel(int x, int y) const
{
    if (dib_->info.header.biCompression != BI_RGB || x < 0 || y < 0 || x >= dib_->width || y >= dib_->height)
        throw ProgramEnd("pixel outside the bitmap");
}

uint32_t tbitmapex::GetPixel(int x, int y) const
{
    CheckPixel(x, y);
    const uint8_t* row = dib_->Row(y);
    switch (dib_->info.header.biBitCount) {
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        // Pixels are stored blue, green, red: bytes 10 20 30 give 0x00102030, with red 0x30 in the
        // low byte.
        return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
    }
    case 8: return row[x];
    // Even x is the high nibble: x = 5 reads the low nibble of row[2].
    case 4: return (x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F);
    // The leftmost pixel is in the top bit: x = 10 tests row[1] against 0x20.
    case 1: return (row[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
    default: throw ProgramEnd("unsupported pixel format");
    }
}

void tbitmapex::SetPixel(int x, int y, uint32_t value)
{
    CheckPixel(x, y);
    // Checked before unsharing, so a rejected pixel copies nothing.
    Unshare();
    uint8_t* row = dib_->Row(y);
    switch (dib_->info.header.biBitCount) {
    case 24: {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = uint8_t(value >> 16);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value);
        break;
    }
    case 8: row[x] = uint8_t(value); break;
    case 4:
        if (x % 2 == 0)
            row[x / 2] = uint8_t((row[x / 2] & 0x0F) | ((value & 0x0F) << 4));
        else
            row[x / 2] = uint8_t((row[x / 2] & 0xF0) | (value & 0x0F));
        break;
    case 1:
        if (value)
            row[x / 8] = uint8_t(row[x / 8] | (0x80 >> (x % 8)));
        else
            row[x / 8] = uint8_t(row[x / 8] & ~(0x80 >> (x % 8)));
        break;
    default: throw ProgramEnd("unsupported pixel format");
    }
}

uint8_t* tbitmapex::ScanLine(int y)
{
    // Unshared before the pointer is handed out, since the caller may write through it.
    Unshare();
    CheckPixel(0, y);
    return dib_->Row(y);
}

const uint8_t* tbitmapex::ConstScanLine(int y) const
{
    // Same bounds as CheckPixel, but failure is reported as null instead of a throw.
    if (dib_->info.header.biCompression != BI_RGB || y < 0 || y >= dib_->height)
        return nullptr;
    return dib_->Row(y);
}

int tbitmapex::PixelFormatCode() const
{
    const BITMAPINFOHEADER& h = dib_->info.header;
    switch (h.biBitCount) {
    case 1: return 0;
    case 4: return h.biCompression == BI_RLE4 ? 2 : 1;
    case 8: return h.biCompression == BI_RLE8 ? 4 : 3;
    case 24:
        if (h.biCompression == BI_RGB)
            return 5;
        // 24 bits with any compression other than BI_RGB falls through to the error.
        break;
    default: break;
    }
    throw ProgramEnd("unsupported pixel format");
}
