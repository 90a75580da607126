/*
 * Wraps GDI calls for the windows' drawing: measuring and drawing UTF-16, UTF-8 and 8-bit text,
 * making a font for a language's character set, and checking that a face name is installed. It
 * also turns pictures whose pixel (0,0) gives the transparent colour into a picture plus mask, a
 * masked copy or a window region. SplitImageAndMask prepares the black-backed picture and the
 * white-on-black mask that MaskedBlt expects. The region functions hand 32-bit rows or DIB bits to
 * the region scanner. No state is kept between calls.
 */
#include "foundation/drawhelpers.h"

#include <cstring>
#include <vector>

#include "classlib/bitmap.h"
#include "classlib/canvas.h"
#include "foundation/bitmapex.h"
#include "foundation/regionscan.h"
#include "foundation/unicodetext.h"
#include "foundation/windowregion.h"

namespace {

SIZE WideExtent(const void* text, int byte_count, HDC dc)
{
    SIZE size = {0, 0};
    // Fewer than two bytes hold no character and give a zero size; an odd last byte is ignored, so
    // 7 bytes measure 3 characters.
    if (text && byte_count >= 2)
        GetTextExtentPoint32W(dc, static_cast<const wchar_t*>(text), byte_count / 2, &size);
    return size;
}

SIZE AnsiExtent(const std::string& text, HDC dc)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    return size;
}

bool SameWord(const std::string& a, const char* b)
{
    // Both the case-blind comparison and an equal length must hold, so "USA" matches "usa" but a
    // longer or shorter word does not.
    return lstrcmpiA(a.c_str(), b) == 0 && a.size() == std::strlen(b);
}

int CALLBACK AnyFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data)
{
    *reinterpret_cast<bool*>(data) = true;
    // Returning 0 stops the enumeration at the first answer, since one answer is enough to know
    // that the name is known.
    return 0;
}

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data)
{
    auto* wanted = reinterpret_cast<std::pair<const std::string*, bool>*>(data);
    // Case-sensitive comparison with the listed face; 0 stops the walk once the face is found, 1
    // goes on to the next family.
    if (*wanted->first == font->lfFaceName) {
        wanted->second = true;
        return 0;
    }
    return 1;
}

}  // namespace

int WideTextWidth(const void* text, int byte_count, HDC dc) { return WideExtent(text, byte_count, dc).cx; }
int WideTextHeight(const void* text, int byte_count, HDC dc) { return WideExtent(text, byte_count, dc).cy; }

void TextOutWide(HDC dc, int x, int y, const void* text, int byte_count)
{
    if (text && byte_count >= 2)
        TextOutW(dc, x, y, static_cast<const wchar_t*>(text), byte_count / 2);
}

void TextOutUtf8(HDC dc, int x, int y, const std::string& utf8)
{
    const std::u16string wide = Utf8ToUtf16NoBom(utf8);
    if (!wide.empty())
        TextOutW(dc, x, y, reinterpret_cast<const wchar_t*>(wide.data()), int(wide.size()));
}

int TextWidthA(const std::string& text, HDC dc) { return AnsiExtent(text, dc).cx; }
int TextHeightA(const std::string& text, HDC dc) { return AnsiExtent(text, dc).cy; }

tfonthandle FontForCharset(TFont& font, const std::string& language)
{
    BYTE charset = 128;  // SHIFTJIS_CHARSET
    if (SameWord(language, "hangeul"))
        charset = 129;  // HANGEUL_CHARSET
    else if (SameWord(language, "usa"))
        charset = 0;  // ANSI_CHARSET
    font.charset = charset;
    font.bold = font.italic = font.underline = false;
    return tfonthandle(CreateFontA(font.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str()));
}

bool FontInstalled(const std::string& name)
{
    // A face name has at most LF_FACESIZE - 1 bytes.
    if (name.size() >= LF_FACESIZE)
        return false;
    const twindowdc dc;
    LOGFONTA query = {};
    query.lfCharSet = DEFAULT_CHARSET;
    // The system's fonts listed under the name alone come quickly, the list of every family does
    // not: a name nothing answers to is no installed face. One that something answers to (in any
    // case, or a substitute) is looked for, by its exact spelling, in the whole list.
    if (!name.empty()) {
        // Fits, because the size check above leaves room in the LF_FACESIZE buffer for the name
        // and its terminating zero.
        std::memcpy(query.lfFaceName, name.c_str(), name.size() + 1);
        bool any = false;
        EnumFontFamiliesExA(dc.get(), &query, AnyFace, reinterpret_cast<LPARAM>(&any), 0);
        if (!any)
            return false;
        // An empty face name with the default character set makes the second walk list every
        // family.
        query.lfFaceName[0] = '\0';
    }
    std::pair<const std::string*, bool> wanted(&name, false);
    EnumFontFamiliesExA(dc.get(), &query, CollectFace, reinterpret_cast<LPARAM>(&wanted), 0);
    return wanted.second;
}

void MaskedBlt(HDC dc, int x, int y, int width, int height, HDC picture, HDC mask)
{
    // The mask is white where the picture is transparent, so AND keeps the background there and
    // blackens the rest. The picture is black there, so OR then adds only its own pixels.
    BitBlt(dc, x, y, width, height, mask, 0, 0, SRCAND);
    BitBlt(dc, x, y, width, height, picture, 0, 0, SRCPAINT);
}

void PadToEvenWidth(TBitmap& bitmap)
{
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w % 2 == 0 || h <= 0)
        return;
    // Read before resizing: a 5-pixel-wide picture becomes 6 wide, and column 5 of each row takes
    // this colour.
    const uint32_t key = bitmap.ScanLine(0)[0];
    bitmap.SetSize(w + 1, h);
    for (int y = 0; y < h; ++y)
        bitmap.ScanLine(y)[w] = key;
}

void SplitImageAndMask(TBitmap& bitmap, TBitmap& mask)
{
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return;
    // The class library's bitmaps hold 32-bit pixels: the split works on the colours directly,
    // so black and white are true colours whatever the picture's source depth was.
    mask.SetSize(w, h);
    // The top byte is masked off so only red, green and blue decide transparency; pixel (0,0)
    // always matches and so becomes transparent.
    const uint32_t key = bitmap.ScanLine(0)[0] & 0xFFFFFF;
    for (int y = 0; y < h; ++y) {
        uint32_t* p = bitmap.ScanLine(y);
        uint32_t* m = mask.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            if ((p[x] & 0xFFFFFF) == key) {
                p[x] = 0;
                m[x] = 0xFFFFFF;
            } else {
                m[x] = 0;
            }
        }
    }
}

int ScreenColorDepth()
{
    const tmemorydc dc(CreateCompatibleDC(nullptr));
    // Bits per pixel times colour planes, for example 32 × 1 = 32 on a true-colour screen.
    return GetDeviceCaps(dc.get(), BITSPIXEL) * GetDeviceCaps(dc.get(), PLANES);
}

tregion RegionFromBitmap(TBitmap& bitmap, COLORREF)
{
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w <= 0 || h <= 0)
        return tregion();
    PixelRows p;
    p.top = reinterpret_cast<const uint8_t*>(bitmap.ScanLine(0));
    // The row step is measured between rows 0 and 1, so a bottom-up bitmap gives a negative step;
    // a one-row picture uses 4 bytes per pixel.
    p.step = h > 1 ? reinterpret_cast<const uint8_t*>(bitmap.ScanLine(1)) - p.top : ptrdiff_t(w) * 4;
    p.width = w;
    p.height = h;
    std::vector<RegionRun> runs;
    // A failed scan gives a null region instead of a partial one.
    if (!ScanOpaqueRuns(p, 32, runs))
        return tregion();
    return RegionFromRuns(runs, w, h);
}

tregion RegionFromDib(const tbitmapex& dib)
{
    const int bits = dib.BitCount();
    if (bits != 8 && bits != 24)
        return tregion();
    const BITMAPINFOHEADER& header = dib.Dib().Info()->bmiHeader;
    return RegionFromDibBits(header, dib.Dib().bits);
}

void MaskFromRegion(TBitmap& bitmap, HRGN region, int width, int height)
{
    bitmap.SetSize(width, height);
    HDC dc = bitmap.Canvas().Handle();
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (region)
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // GDI may batch drawing calls; flushing makes the fills reach the bitmap's pixels before the
    // caller reads them.
    GdiFlush();
}
