// The text in the balloons: each balloon's colour and mask layers (held by the main window as
// `balloonbitmaps`), the pens, the wrap with its hanging punctuation, line feeds, clearing, pen
// moves, wide and byte characters, pictures, the talk animations and the transcript. The balloon
// windows compose their visible slice of these layers when they paint. This object plays the
// balloons' role on the script player's stage.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/bitmap.h"
#include "host/settings/languagefile.h"
#include "balloonscript/scriptstage.h"

class tballoonform;
class Tmessageform;
class Tmessageformu;
class tscriptplayer;

// One choice of a balloon: what "\q" wrote and where its caption stands in its balloon's layer
// (not shifted by scrolling; all 0 for an empty caption).
struct TChoiceEntry {
    std::string id;
    std::string idutf8;
    std::string caption;
    std::string captionutf8;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    // The balloon whose layer holds the caption.
    int scope = 0;
    // Where the script that offered it came from: a remote peer's links never open.
    tscriptorigin origin = tscriptorigin::ghost;
    // Offered by the script playing now. What an earlier script left in the table is kept but
    // neither highlighted nor chosen: a script that offers "\q1" alone shows no entry 0.
    bool used = false;
};

// What the balloons need from the main window beyond the script player.
class tballoonhost {
public:
    virtual ~tballoonhost() = default;
    // The program folder (with its trailing "\"), which holds "balloon\".
    virtual std::string ProgramFolder() = 0;
    // The ghost's master folder (with its trailing "\"): pictures of "\_b" are named in it.
    virtual std::string MasterDir() = 0;
    // The language file's balloon font and height, and its base name ("japan", "korea", "usa").
    virtual tlanguagefonts LanguageFonts() = 0;
    virtual std::string LanguageName() = 0;
    // The character's window (0 first, 1 second); null when it has none.
    virtual HWND CharacterWindow(int scope) = 0;
    virtual std::string CharacterName(int scope) = 0;
    // Starts the character's "talk" animations whose period divides `talkcount`.
    virtual void StartTalk(int scope, int32_t talkcount) = 0;
    // A copy of the balloon, still shown, fades out in its shadow window (nothing when fades are
    // off); the balloon hides right after.
    virtual void BalloonShadowFadeOut(int scope) = 0;
};

class tballoontext final : public tstageballoons {
public:
    static constexpr int ChoiceRoom = 24;

    // `layers`: first balloon's colour and mask, then the second balloon's.
    tballoontext(tballoonhost& host, std::array<TBitmap, 4>& layers);

    // The player whose state, counters and transcript the text uses; the windows of both balloons
    // (either may be null: nothing shows in it).
    void AttachPlayer(tscriptplayer* player) { player_ = player; }
    void AttachForms(Tmessageform* first, Tmessageformu* second);
    // A balloon window that ends leaves the text (nothing shows in its place any more).
    void DetachForm(const tballoonform* form);
    tscriptplayer* Player() const { return player_; }
    tballoonhost& Host() { return host_; }
    tballoonform* Form(int scope) const { return forms_[scope == 1 ? 1 : 0]; }

    TBitmap& ColourLayer(int scope) { return layers_[scope == 1 ? 2 : 0]; }
    TBitmap& MaskLayer(int scope) { return layers_[scope == 1 ? 3 : 1]; }
    // Sizes both layers of a balloon and clears them.
    void SizeLayers(int scope, int width, int height);
    // The font of all four layers: the name and the pixel height unchanged (a positive height is
    // the cell height), the character set of the language.
    void SetBalloonFonts(const std::string& name, int height);
    void SetBalloonColours(int32_t fontcolor, int32_t shadowcolor);

    // The pen of a balloon, and whether the last character wrapped the line.
    int32_t penx[2] = {0, 0}, peny[2] = {0, 0};
    bool wrapped[2] = {false, false};
    int32_t fontcolor = 0, shadowcolor = -1;
    int32_t balloonfontcolor = 0, balloonshadowcolor = -1;
    std::array<TChoiceEntry, ChoiceRoom> choices;

    // ---- The balloons' role on the stage ----
    void SelectFirstBalloonSide() override;
    void ResetChoices() override;
    void ResetChoiceHighlight() override;
    void ClearBalloons() override;
    void SetBalloonMarker(const std::string& marker) override;
    void SetClickMarker(bool on) override;
    void HideBalloon(int scope) override;
    void HideBothBalloons() override;
    void SelectBalloonImage(int scope, int image) override;
    void RepaintBalloons() override;
    bool FirstBalloonInTestDisplay() override;
    void DrawBalloonText(int scope, const std::string& text, const std::string& next, bool escape,
                         bool quick) override;
    void DrawUtf16(int scope, uint16_t unit) override;
    void NewLine(int scope, bool half) override;
    void ClearBalloon(int scope) override;
    void MovePen(int scope, const std::string& argument) override;
    bool BalloonPicture(int scope, const std::string& argument) override;
    void TranscriptLine(int scope) override;
    void CopyTranscript(const std::string& transcript) override;
    void Choice(int scope, int index, const std::string& id, const std::string& caption,
                tscriptorigin origin) override;

    // The user chose choice `index` (a click on its caption).
    void SelectChoice(int index);
    // The break of an SSTP script's choice (a double click on the first balloon); false when the
    // first balloon's marker names no sender.
    bool BreakChoice();
    // The choice whose caption holds the client point (x, y) of the balloon `scope`, scrolled by
    // `scrolloffset` (strictly inside: not on an edge), or -1.
    int ChoiceAt(int scope, int scrolloffset, int x, int y) const;

    // Shows the balloon of the scope when it is hidden.
    void ShowBalloon(int scope);
    // The scroll check of the wrap and the line feed, for both balloons.
    void ScrollCheck(bool quick);

private:
    int LineHeight() const;
    // Clears one balloon: pen at the origin, layers refilled, scrolled back to the top, the
    // balloon's colours; with `picture` also its inserted picture.
    void Clear(int scope, bool picture);
    void FillLayers(int scope);
    bool OutsideLayer(int scope) const;
    // Draws a token at the pen in both layers, with the shadow when there is one.
    void DrawToken(int scope, const std::string& text);
    void DrawWide(int scope, const wchar_t* text, int length);
    // The drawing both use: `textout` writes the run at a point of a layer, once per layer,
    // the shadow first.
    void DrawRun(int scope, const std::function<void(HDC dc, int x, int y)>& textout);
    // The wrap after a drawn character; `text` is what was drawn, `next` the two bytes after it.
    void WrapLine(int scope, const std::string& text, const std::string& next, bool quick);

    // The advance of a one- or two-byte token in the balloon font (-1: not measured yet); the font
    // is the same in every layer, so one table serves both balloons.
    int Advance(int scope, const std::string& text);
    std::vector<int16_t> widths_;

    tballoonhost& host_;
    std::array<TBitmap, 4>& layers_;
    tscriptplayer* player_ = nullptr;
    tballoonform* forms_[2] = {nullptr, nullptr};
    // The first balloon again, as the window that shows the markers.
    Tmessageform* first_ = nullptr;
};

// The first bytes of a name up to `bytes`, double-byte characters whole.
std::string WholeCharacters(const std::string& name, size_t bytes);
