/*
 * Loads the picture from the clipboard's data in the subclass's format plus its palette, closing
 * the clipboard whether loading returns or throws.
 */
#include "foundation/graphicex.h"

void tgraphicex::AssignFromClipboard()
{
    if (!OpenClipboard(nullptr))
        throw EInvalidGraphic("encounted error.");
    try {
        HANDLE data = GetClipboardData(ClipboardFormat());
        HPALETTE palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
        LoadFromClipboardFormat(ClipboardFormat(), data, palette);
    } catch (...) {
        CloseClipboard();
        throw;
    }
    CloseClipboard();
}
