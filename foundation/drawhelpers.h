#pragma once
// Free drawing helpers of the windows: text extents and output in wide and 8-bit encodings, fonts
// for a language's character set, masked copies, picture and mask splitting, and the window
// regions cut from pictures whose top-left pixel gives the transparent colour.
#include <windows.h>

#include <string>

#include "core/handles.h"

class TBitmap;
struct TFont;
class tbitmapex;

// byte_count div 2 UTF-16 characters are measured or drawn.
int WideTextWidth(const void* text, int byte_count, HDC dc);
int WideTextHeight(const void* text, int byte_count, HDC dc);
void TextOutWide(HDC dc, int x, int y, const void* text, int byte_count);
void TextOutUtf8(HDC dc, int x, int y, const std::string& utf8);
int TextWidthA(const std::string& text, HDC dc);
int TextHeightA(const std::string& text, HDC dc);

// A new font of the font's name and height, weight 400, plain, character set 129 for the word
// "hangeul", 0 for "usa" (either case), 128 otherwise. The font record takes the character set
// and plain style.
tfonthandle FontForCharset(TFont& font, const std::string& language);
// Some font the system lists for the screen has exactly this face name.
bool FontInstalled(const std::string& name);

// The mask at (x, y) with AND, then the picture with OR, both from (0,0) of their sources.
void MaskedBlt(HDC dc, int x, int y, int width, int height, HDC picture, HDC mask);
// An odd-width picture becomes one pixel wider, the new column in the colour of pixel (0,0).
void PadToEvenWidth(TBitmap& bitmap);
// The mask becomes the picture with every pixel of the colour of pixel (0,0) white and every
// other black; those pixels become black in the picture. Nothing for an empty picture.
void SplitImageAndMask(TBitmap& bitmap, TBitmap& mask);
int ScreenColorDepth();

// The window region of every pixel whose colour differs from pixel (0,0) (the colour argument
// is not used). Null for an empty picture.
tregion RegionFromBitmap(TBitmap& bitmap, COLORREF colour);
// The same for 8-bit (palette index) and 24-bit pictures; null for any other depth.
tregion RegionFromDib(const tbitmapex& dib);
// The bitmap sized to width × height, white, with the region filled black.
void MaskFromRegion(TBitmap& bitmap, HRGN region, int width, int height);
