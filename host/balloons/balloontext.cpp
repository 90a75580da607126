/*
 * Draws the script's text into the colour and mask layers of each scope, and keeps each balloon's
 * pen, wrapping, scrolling and choices in step with its form. Forms are attached by AttachForms
 * and cleared by DetachForm, so every use checks for a missing form. A token goes through
 * DrawBalloonText or DrawUtf16, then DrawRun (shadow and text on both layers), then WrapLine.
 * WrapLine may break the line, runs ScrollCheck, starts the talk animation and repaints. Clear
 * puts the shared pen and colours back to the layout's origin and the balloon colours.
 */
#include "host/balloons/balloontext.h"

#include <algorithm>
#include <cstring>

#include "foundation/drawhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/leadbyte.h"
#include "foundation/safepath.h"
#include "foundation/systemhelpers.h"
#include "foundation/texthelpers.h"
#include "foundation/tprofiler.h"
#include "host/balloons/balloondescription.h"
#include "host/balloons/balloonform.h"
#include "balloonscript/scriptplayer.h"
#include "host/characters/surfacemodel.h"

namespace {

// The punctuation after which no talk animation starts, and the two that may hang past the wrap
// limit (Shift_JIS).
const char* const kNoTalk[] = {"\x81\x64", "\x81\x63", "\x81\x42", "\x81\x41", "\x81\x49", "\x81\x48"};
const char* const kComma = "\x81\x41";
const char* const kPeriod = "\x81\x42";
const char* const kFullColon = "\x81\x46";

// A token equal to one of the listed marks starts no talk. Anything else does, the empty token
// included.
bool StartsTalk(const std::string& text)
{
    for (const char* p : kNoTalk)
        if (text == p)
            return false;
    return true;
}

// With no form attached, the pen origin is NoTextOrigin instead of the layout's zero point.
int32_t OriginX(tballoonform* form)
{
    return form ? form->balloonlayout.zeropointx : NoTextOrigin;
}

int32_t OriginY(tballoonform* form)
{
    return form ? form->balloonlayout.zeropointy : NoTextOrigin;
}

}  // namespace

std::string WholeCharacters(const std::string& name, size_t bytes)
{
    size_t i = 0;
    while (i < name.size()) {
        // A lead byte and its trail byte count as one character unless the lead byte is the last
        // byte, and a character is never split. For example, with a limit of 2, a name starting
        // with a one-byte and then a two-byte character keeps only the one byte.
        const size_t step = IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size() ? 2 : 1;
        if (i + step > bytes)
            break;
        i += step;
    }
    return name.substr(0, i);
}

tballoontext::tballoontext(tballoonhost& host, std::array<TBitmap, 4>& layers) : host_(host), layers_(layers) {}

void tballoontext::AttachForms(Tmessageform* first, Tmessageformu* second)
{
    // The slot index is the scope. first_ keeps the first form by its own type for the marker
    // fields.
    forms_[0] = first;
    forms_[1] = second;
    first_ = first;
}

void tballoontext::DetachForm(const tballoonform* form)
{
    // Every slot holding the form is cleared, so later calls for that scope find no form and do
    // nothing.
    for (tballoonform*& f : forms_)
        if (f == form)
            f = nullptr;
    if (first_ == form)
        first_ = nullptr;
}

int tballoontext::LineHeight() const
{
    // While a script player is attached, its line height is used instead of the language's balloon
    // font height.
    return player_ ? player_->lineheight : host_.LanguageFonts().balloonfontheight;
}

void tballoontext::SizeLayers(int scope, int width, int height)
{
    ColourLayer(scope).SetSize(width, height);
    MaskLayer(scope).SetSize(width, height);
    FillLayers(scope);
}

void tballoontext::SetBalloonFonts(const std::string& name, int height)
{
    const std::string language = LowerText(host_.LanguageName());
    // Only the Korean and US language names pick a charset word; any other language passes an
    // empty word.
    const std::string word = language == "korea" ? "hangeul" : language == "usa" ? "usa" : "";
    for (TBitmap& layer : layers_) {
        TFont& font = layer.Canvas().Font();
        font.name = name;
        font.height = height;
        FontForCharset(font, word);
        layer.Canvas().Prepare();
    }
    // The cached widths were measured with the old font, so they are dropped; Advance refills them
    // as tokens come.
    widths_.clear();
}

int tballoontext::Advance(int scope, const std::string& text)
{
    const HDC dc = ColourLayer(scope).Canvas().Handle();
    size_t key = 0;
    // One-byte tokens use keys 0 to 255, and two-byte tokens use 256 plus both bytes read high
    // first. For example, the bytes 1 and 2 give key 256 + 258 = 514, so the cache needs 256 +
    // 65536 entries.
    if (text.size() == 1)
        key = static_cast<unsigned char>(text[0]);
    else if (text.size() == 2)
        key = 256 + (size_t(static_cast<unsigned char>(text[0])) << 8 | static_cast<unsigned char>(text[1]));
    // Empty tokens and tokens longer than two bytes are measured every time and never cached.
    if (text.empty() || text.size() > 2) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    if (widths_.empty())
        widths_.assign(256 + 65536, -1);
    if (widths_[key] < 0) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
        // A cached width of -1 means not yet measured. A measured width above INT16_MAX is stored
        // as INT16_MAX.
        widths_[key] = static_cast<int16_t>(std::min<LONG>(size.cx, INT16_MAX));
    }
    return widths_[key];
}

void tballoontext::SetBalloonColours(int32_t font, int32_t shadow)
{
    // The balloon colours are what Clear restores; the current colours are the ones the script
    // changes.
    balloonfontcolor = fontcolor = font;
    balloonshadowcolor = shadowcolor = shadow;
}

void tballoontext::FillLayers(int scope)
{
    TBitmap& colour = ColourLayer(scope);
    TBitmap& mask = MaskLayer(scope);
    // The colour layer starts black and the mask starts white, and DrawRun writes black text into
    // the mask. Empty bitmaps are skipped.
    if (!colour.GetEmpty())
        PatBlt(colour.Canvas().Handle(), 0, 0, colour.GetWidth(), colour.GetHeight(), BLACKNESS);
    if (!mask.GetEmpty())
        PatBlt(mask.Canvas().Handle(), 0, 0, mask.GetWidth(), mask.GetHeight(), WHITENESS);
}

void tballoontext::Clear(int scope, bool picture)
{
    tballoonform* form = Form(scope);
    penx[scope] = OriginX(form);
    peny[scope] = OriginY(form);
    FillLayers(scope);
    fontcolor = balloonfontcolor;
    shadowcolor = balloonshadowcolor;
    if (form) {
        // Straight back to the top: a clear is no user scroll, so the close timer is left alone.
        form->scrolloffset = 0;
        form->scrolled = false;
        // Only ClearBalloons passes true here, so clearing one balloon keeps its inserted picture.
        if (picture)
            form->ClearPicture();
    }
}

void tballoontext::ClearBalloons()
{
    // Both wrap flags are reset so that the next NewLine is not taken as the break of a wrap.
    wrapped[0] = wrapped[1] = false;
    Clear(0, true);
    Clear(1, true);
}

void tballoontext::ClearBalloon(int scope)
{
    // Any scope other than 1 means the first balloon.
    scope = scope == 1 ? 1 : 0;
    Clear(scope, false);
    // A quick section shows the balloon at its end.
    if (tballoonform* form = Form(scope))
        if (!player_ || !player_->quickmode)
            form->Repaint();
}

void tballoontext::ShowBalloon(int scope)
{
    if (tballoonform* form = Form(scope))
        if (!form->Visible())
            form->ShowBalloon();
}

bool tballoontext::OutsideLayer(int scope) const
{
    // A pen far outside the layer (a description without an origin) draws nothing at all: the
    // system's coordinates are not asked to hold such numbers.
    const TBitmap& layer = const_cast<tballoontext*>(this)->ColourLayer(scope);
    const int32_t x = penx[scope], y = peny[scope];
    // On the negative side only large values count as outside. A pen at -100 still draws and is
    // clipped by the layer, while a pen at -40000 draws nothing.
    return x > layer.GetWidth() || y > layer.GetHeight() || x < -32768 || y < -32768;
}

void tballoontext::DrawToken(int scope, const std::string& text)
{
    const int n = static_cast<int>(text.size());
    DrawRun(scope, [&](HDC dc, int x, int y) { TextOutA(dc, x, y, text.data(), n); });
}

void tballoontext::DrawWide(int scope, const wchar_t* text, int length)
{
    DrawRun(scope, [&](HDC dc, int x, int y) { TextOutW(dc, x, y, text, length); });
}

void tballoontext::DrawRun(int scope, const std::function<void(HDC dc, int x, int y)>& textout)
{
    if (OutsideLayer(scope))
        return;
    const HDC colour = ColourLayer(scope).Canvas().Handle();
    const HDC mask = MaskLayer(scope).Canvas().Handle();
    const int x = penx[scope], y = peny[scope];
    SetBkMode(colour, TRANSPARENT);
    SetBkMode(mask, TRANSPARENT);
    SetTextColor(mask, RGB(0, 0, 0));
    // A shadow colour of -1 means no shadow. Otherwise the shadow is drawn one pixel down and
    // right first, on both layers, so the text drawn after it covers it.
    if (shadowcolor != -1) {
        const int sx = static_cast<int>(SaturatedAdd(x, 1)), sy = static_cast<int>(SaturatedAdd(y, 1));
        SetTextColor(colour, static_cast<COLORREF>(shadowcolor));
        textout(colour, sx, sy);
        textout(mask, sx, sy);
    }
    SetTextColor(colour, static_cast<COLORREF>(fontcolor));
    textout(colour, x, y);
    textout(mask, x, y);
}

void tballoontext::DrawBalloonText(int scope, const std::string& text, const std::string& next, bool escape,
                                   bool quick)
{
    scope = scope == 1 ? 1 : 0;
    // With a player, all windows of the scope are shown through the stage; without one, only the
    // balloon itself is shown.
    if (player_)
        player_->Stage().characters.ShowScopeWindows(scope);
    else
        ShowBalloon(scope);
    // Drawing a token cancels a pending wrap, so the next NewLine moves the pen again.
    wrapped[scope] = false;
    int advance = 0;
    if (escape) {
        // An escaped token advances by half a line height instead of its measured width, so a line
        // height of 14 gives 7.
        advance = LineHeight() / 2;
    } else {
        advance = Advance(scope, text);
    }
    DrawToken(scope, text);
    penx[scope] = SaturatedAdd(penx[scope], advance);
    if (player_)
        player_->AppendTranscript(text);
    WrapLine(scope, text, next, quick);
}

void tballoontext::DrawUtf16(int scope, uint16_t unit)
{
    scope = scope == 1 ? 1 : 0;
    if (player_)
        player_->Stage().characters.ShowScopeWindows(scope);
    else
        ShowBalloon(scope);
    const wchar_t character = static_cast<wchar_t>(unit);
    SIZE size{0, 0};
    // A UTF-16 unit is measured on every call and bypasses the byte-keyed width cache.
    GetTextExtentPoint32W(ColourLayer(scope).Canvas().Handle(), &character, 1, &size);
    DrawWide(scope, &character, 1);
    penx[scope] = SaturatedAdd(penx[scope], size.cx);
    // Both tokens are empty, so StartsTalk always lets the talk start here.
    WrapLine(scope, std::string(), std::string(), player_ && player_->quickmode);
}

void tballoontext::WrapLine(int scope, const std::string& text, const std::string& next, bool quick)
{
    tballoonform* form = Form(scope);
    // The limit comes from the layout's wrap point, or -36 with no form, and the layer width. A
    // limit of 0 turns wrapping off.
    const int32_t limit = WrapLimit(form ? form->balloonlayout.wordwrappointx : -36, ColourLayer(scope).GetWidth());
    const std::string* looked = &text;
    // Past the limit, the talk test looks at the next token. A next comma or period stays on the
    // line and hangs past the limit. For example, with limit 200 and pen 205, any other next token
    // sends the pen to the origin one line (line height + 2) lower.
    if (limit != 0 && penx[scope] > limit) {
        looked = &next;
        if (next != kComma && next != kPeriod) {
            penx[scope] = OriginX(form);
            peny[scope] = SaturatedAdd(peny[scope], LineHeight() + 2);
            // The flag lets an explicit NewLine right after a wrap give one line break instead of
            // two.
            wrapped[scope] = true;
        }
    }
    ScrollCheck(quick);
    if (player_) {
        if (StartsTalk(*looked))
            host_.StartTalk(scope, player_->talkcount);
        // talkcount grows with every token, whether or not the token starts talk.
        player_->talkcount += 1;
    }
    // In a quick section the balloon repaints only at the section's end.
    if (!quick && form)
        form->Repaint();
}

void tballoontext::ScrollCheck(bool quick)
{
    const int lh = LineHeight();
    for (int s = 0; s < 2; ++s) {
        tballoonform* form = Form(s);
        if (!form || !form->loaded)
            continue;
        // Scrolls once the pen is below the top of the last full line. For example, validbottom
        // 300, line height 14 and pen y 320 give an offset of 320 - 286 = 34.
        const int64_t top = static_cast<int64_t>(form->balloonlayout.validbottom) - lh;
        if (top < peny[s]) {
            form->scrolled = true;
            const int64_t offset = static_cast<int64_t>(peny[s]) - top;
            // The 64-bit offset is capped at INT32_MAX here; ScrollTo then limits it to the
            // balloon's own limit.
            form->ScrollTo(offset > INT32_MAX ? INT32_MAX : static_cast<int>(offset), !quick);
        }
    }
}

void tballoontext::NewLine(int scope, bool half)
{
    scope = scope == 1 ? 1 : 0;
    // A half line is half of line height + 2, so a line height of 14 gives 8.
    const int step = half ? (LineHeight() + 2) / 2 : LineHeight() + 2;
    // A line that WrapLine has already broken only clears the flag. The transcript still gets its
    // line break.
    if (wrapped[scope]) {
        wrapped[scope] = false;
    } else {
        penx[scope] = OriginX(Form(scope));
        peny[scope] = SaturatedAdd(peny[scope], step);
    }
    if (player_)
        player_->AppendTranscript("\r\n");
    ScrollCheck(player_ && player_->quickmode);
}

void tballoontext::MovePen(int scope, const std::string& argument)
{
    scope = scope == 1 ? 1 : 0;
    tballoonform* form = Form(scope);
    const std::string first = LowerText(CommaField(argument, 0));
    const std::string second = CommaField(argument, 1);
    int32_t value = 0;
    // centerx centres a span of the given width in the layer. For example, layer width 300 and
    // value 100 give pen x 100. centery uses the form's client height instead.
    if (first == "centerx") {
        if (ParseIntegerText(second, value))
            penx[scope] = static_cast<int32_t>((static_cast<int64_t>(ColourLayer(scope).GetWidth()) - value) / 2);
    } else if (first == "centery") {
        if (ParseIntegerText(second, value))
            peny[scope] = static_cast<int32_t>((static_cast<int64_t>(form ? form->ClientHeight() : 0) - value) / 2);
    } else {
        // Both fields are offsets from the layout origin. A field that does not parse leaves that
        // coordinate as it was.
        if (ParseIntegerText(CommaField(argument, 0), value))
            penx[scope] = SaturatedAdd(OriginX(form), value);
        if (ParseIntegerText(second, value))
            peny[scope] = SaturatedAdd(OriginY(form), value);
    }
}

bool tballoontext::BalloonPicture(int scope, const std::string& argument)
{
    scope = scope == 1 ? 1 : 0;
    tballoonform* form = Form(scope);
    // The windows show first, also for a file that turns out missing.
    if (form && player_)
        player_->Stage().characters.ShowScopeWindows(scope);
    std::string path;
    // A name that would leave the master folder counts as a missing file.
    if (!form || !ResolveInsideRoot(host_.MasterDir(), CommaField(argument, 0), path) || !IsExistingFile(path))
        return false;
    form->SetPicture(path, CommaField(argument, 1), CommaField(argument, 2));
    form->Repaint();
    return true;
}

void tballoontext::TranscriptLine(int scope)
{
    if (!player_)
        return;
    // Each name is cut to at most 2 bytes of whole characters. Scope 2 names both characters, and
    // any scope other than 1 names the first.
    const std::string first = WholeCharacters(host_.CharacterName(0), 2);
    const std::string second = WholeCharacters(host_.CharacterName(1), 2);
    if (scope == 2)
        player_->AppendTranscript("\r\n" + first + " & " + second + kFullColon + "\r\n");
    else
        player_->AppendTranscript("\r\n" + (scope == 1 ? second : first) + kFullColon + "\r\n");
}

void tballoontext::CopyTranscript(const std::string& transcript)
{
    SetClipboardText(host_.CharacterWindow(0), transcript);
}

void tballoontext::SelectFirstBalloonSide()
{
    tballoonform* form = Form(0);
    HWND main = host_.CharacterWindow(0);
    if (!form || !main)
        return;
    RECT window{}, client{};
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // Uses the same side test as the first character's placement: image 0 when the window's middle
    // is right of the monitor's, otherwise image 1. For example, monitor centre 960, window left
    // 1000 and client width 200 give a middle of 1100, so image 0.
    GetMonitorInfoA(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &info);
    const int monitorcentre = (info.rcMonitor.left + info.rcMonitor.right) / 2;
    const int maincentre = window.left + (client.right - client.left) / 2;
    form->SelectBalloonImage(monitorcentre < maincentre ? 0 : 1);
}

void tballoontext::ResetChoices()
{
    // A new script starts with none of the old one's choices live.
    for (TChoiceEntry& entry : choices)
        entry.used = false;
    // Also clears each form's choice state, so no balloon shows a highlight left over from the old
    // script.
    for (tballoonform* form : forms_)
        if (form) {
            form->haschoices = false;
            form->highlighted = -1;
        }
}

void tballoontext::ResetChoiceHighlight()
{
    for (tballoonform* form : forms_)
        if (form)
            form->highlighted = -1;
}

void tballoontext::SetBalloonMarker(const std::string& marker)
{
    // Without a first form, the marker is dropped.
    if (first_)
        first_->markertext = marker;
}

void tballoontext::SetClickMarker(bool on)
{
    if (first_)
        first_->clickmarker = on;
}

void tballoontext::HideBalloon(int scope)
{
    if (tballoonform* form = Form(scope))
        form->HideBalloon();
}

void tballoontext::HideBothBalloons()
{
    HideBalloon(0);
    HideBalloon(1);
}

void tballoontext::SelectBalloonImage(int scope, int image)
{
    if (tballoonform* form = Form(scope))
        form->SelectBalloonImage(image);
}

void tballoontext::RepaintBalloons()
{
    for (tballoonform* form : forms_)
        if (form)
            form->Repaint();
}

bool tballoontext::FirstBalloonInTestDisplay()
{
    return first_ && first_->testdisplay;
}
