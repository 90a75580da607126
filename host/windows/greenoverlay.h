// What the status overlay and the load overlay share: a layered popup whose black shows the
// desktop through, with its lines drawn in green over a dark shadow.
#pragma once

#include "host/windows/advancedform.h"

#include <string>

class TBitmap;

class tgreenoverlay : public tadvancedform {
public:
    using tadvancedform::tadvancedform;

protected:
    // Borderless and layered where the system has layered windows, else a thin dialog frame.
    void CreateParams(TCreateParams& params) override;
    // Black becomes see-through, at full opacity otherwise.
    void MakeBlackTransparent();
    // Fills the picture black and sets the line font; false, doing nothing, when it is empty.
    static bool StartLines(TBitmap& drawing);
    // One line at (x, y) over its shadow one pixel below, shadowdx pixels aside.
    static void DrawLine(TCanvas& canvas, int x, int y, int shadowdx, const std::string& text);
};
