// The choices of the balloon text (`tballoontext`, host/balloons/balloontext.h): the caption drawn
// at the pen like text, its rectangle, the hit test over the table, and the selection and break
// handed to the player. The balloon windows call the hit test for their highlight and clicks.
#include "core/clamp.h"
#include "foundation/textcodes.h"
#include "foundation/unicodetext.h"
#include "host/balloons/balloonform.h"
#include "host/balloons/balloontext.h"
#include "balloonscript/linkopen.h"
#include "balloonscript/scriptplayer.h"

#include <algorithm>

void tballoontext::Choice(int scope, int index, const std::string& id, const std::string& caption,
                          tscriptorigin origin)
{
    scope = scope == 1 ? 1 : 0;
    if (tballoonform* form = Form(scope))
        form->haschoices = true;
    if (index < 0 || index >= ChoiceRoom)
        return;
    TChoiceEntry& entry = choices[size_t(index)];
    entry = TChoiceEntry();
    entry.id = id;
    entry.caption = caption;
    entry.scope = scope;
    entry.origin = origin;
    entry.used = true;
    const bool escapes = id.find("\\_u") != std::string::npos || caption.find("\\_u") != std::string::npos;
    // The text around the escapes is in the host's language code page, not the system's.
    const unsigned codepage = CodePageOfLocale(host_.LanguageName());
    if (escapes) {
        entry.idutf8 = EscapedTextToUtf8(id, codepage);
        entry.captionutf8 = EscapedTextToUtf8(caption, codepage);
    }
    if (!caption.empty()) {
        const HDC dc = ColourLayer(scope).Canvas().Handle();
        SIZE size{0, 0};
        if (!entry.captionutf8.empty()) {
            // Drawn and measured wide, shadow included: the bytes would show the escapes.
            const std::u16string wide = EscapedTextToUtf16(caption, codepage);
            const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
            const int length = static_cast<int>(wide.size());
            GetTextExtentPoint32W(dc, units, length, &size);
            DrawWide(scope, units, length);
        } else {
            GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &size);
            DrawToken(scope, caption);
        }
        entry.left = Clamp16(penx[scope]);
        entry.top = Clamp16(peny[scope]);
        entry.right = Clamp16(int64_t(penx[scope]) + size.cx);
        entry.bottom = Clamp16(int64_t(peny[scope]) + size.cy);
    }
    // A choice below the text area scrolls into view, as a line of text does.
    ScrollCheck(player_ && player_->quickmode);
    // The next choice starts under this one, at the same x.
    peny[scope] = SaturatedAdd(peny[scope], int64_t(LineHeight()) + 2);
    if (player_)
        player_->AppendTranscript(IsScriptLink(id) ? caption + " ( " + id + " )\r\n" : caption + "\r\n");
}

int tballoontext::ChoiceAt(int scope, int scrolloffset, int x, int y) const
{
    const int count = player_ ? std::min(player_->choicecount, ChoiceRoom) : 0;
    for (int i = 0; i < count; ++i) {
        const TChoiceEntry& e = choices[size_t(i)];
        if (!e.used || e.scope != scope)
            continue;
        if (e.left < x && x < e.right && e.top - scrolloffset < y && y < e.bottom - scrolloffset)
            return i;
    }
    return -1;
}

void tballoontext::SelectChoice(int index)
{
    if (!player_ || index < 0 || index >= ChoiceRoom || !choices[size_t(index)].used)
        return;
    // A copy: the answer played may write the table again.
    const TChoiceEntry entry = choices[size_t(index)];
    player_->SelectChoice(entry.id, entry.caption, entry.origin);
}

bool tballoontext::BreakChoice()
{
    return player_ && first_ && player_->BreakChoice(first_->markertext);
}
