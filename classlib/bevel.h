// A bevel: an etched frame or line that groups controls; it takes no input.
#pragma once

#include "controls.h"

enum class TBevelShape { box, frame, topline, bottomline, leftline, rightline };

class TBevel : public TControl {
public:
    using TControl::TControl;
    // Set before the window is made.
    TBevelShape Shape = TBevelShape::box;

protected:
    const char* ClassName() const override { return "STATIC"; }
    DWORD Style() const override;
};
