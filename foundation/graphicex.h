#pragma once
// A picture of the class library that also has a palette and travels through the clipboard.
#include <windows.h>

#include "classlib/graphic.h"

class tgraphicex : public TGraphic {
public:
    virtual HPALETTE GetPalette() = 0;
    virtual void SetPalette(HPALETTE palette) = 0;
    virtual UINT ClipboardFormat() const = 0;
    virtual void LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) = 0;
    // Hands out the data and palette for the clipboard; the receiver owns the data block.
    virtual void SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) = 0;

    // Takes the picture from the clipboard: its data of ClipboardFormat and the clipboard palette.
    // The clipboard is closed again on every path.
    void AssignFromClipboard();
};
