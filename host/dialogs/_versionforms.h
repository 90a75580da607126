#pragma once
// The about box's window: the program's picture with its title revealed from left to right, a
// framed read-only text with the version and the credits. tversiondialogs::Execute fills and
// shows it modally. The reveal runs once, about two seconds; until it has ended the window does
// not close.
#include "classlib/bitmap.h"
#include "classlib/form.h"

#include <string>

class TLabel;
class TMemo;

class Tversionforms : public TForm {
public:
    static constexpr int PictureWidth = 136;
    static constexpr int PictureHeight = 280;
    // The reveal's steps and the wait after each.
    static constexpr int RevealSteps = 200;
    static constexpr uint32_t RevealStepMs = 10;

    // `programfolder` (with its trailing "\") holds "data\version.png".
    explicit Tversionforms(std::string programfolder);
    ~Tversionforms() override;

    TLabel* beveltitlelabel = nullptr;
    TMemo* memo = nullptr;
    // The frame around the title and the memo, in client coordinates.
    static constexpr RECT BevelRect = {152, 16, 152 + 345, 16 + 249};

    TBitmap& picture() { return picture_; }
    TBitmap& titlepicture() { return titlepicture_; }
    TBitmap& composed() { return composed_; }
    double fraction() const { return fraction_; }
    bool ready() const { return ready_; }
    // Draws the title centred on the title copy: black one pixel down and right, then white.
    void DrawTitle(const std::string& title);

protected:
    const char* WindowClassName() const override { return "Tversionforms"; }
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;
    void FormKeyDown(WORD& key, TShiftState shift) override;
    void FormCloseQuery(bool& canclose) override;
    void FormShow() override;
    LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The reveal; the first activation (or the showing, should no activation come) starts it.
    void FormActivate();
    void StartReveal();
    void Compose();

    std::string programfolder_;
    TBitmap picture_;
    TBitmap titlepicture_;
    TBitmap composed_;
    double fraction_ = 0;
    bool ready_ = false;
    bool revealstarted_ = false;
    bool revealposted_ = false;
};
