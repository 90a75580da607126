// The banner window: while a menu item whose hint names a picture is highlighted, the picture
// is shown in a bottom corner of the desktop, shaped by its transparent colour when it is a
// ".pnr" picture.
#pragma once

#include "classlib/bitmap.h"
#include "classlib/form.h"

#include <functional>
#include <string>

class Tbannerform : public TForm {
public:
    // `programfolder` (with its trailing "\") holds "data\blank.dap"; empty: the program's own.
    explicit Tbannerform(std::string programfolder = std::string());
    ~Tbannerform() override;

    // Shows the picture a hint names (nothing when it is the path shown already). A picture that
    // cannot be read raises EInvalidGraphic.
    void ShowPicture(const std::string& path);
    const std::string& ShownPath() const { return shown_; }
    TBitmap& Picture() { return picture_; }
    // Pictures loaded so far (the placeholder included).
    int LoadCount() const { return loads_; }

    // Where the banner goes: true for the left corner (the characters stand on the right).
    // Program-wide: the main window sets it; unset, the banner goes right.
    static std::function<bool()> GoesLeft;
    // Called when the window is destroyed.
    std::function<void()> OnGone;

protected:
    void Layout() override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormPaint(TCanvas& canvas) override;

private:
    void Place();

    std::string programfolder_;
    std::string shown_;
    TBitmap picture_;
    int loads_ = 0;
};

// A hint handler's part: an empty hint releases the banner window and forgets it; any other
// creates the window when there is none (the application owns it) and shows the hint's
// picture. A picture that cannot be shown releases and forgets the window as well.
void ShowHintBanner(Tbannerform*& banner, const std::string& hint, const std::string& programfolder = std::string());
