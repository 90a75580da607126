/*
 * Maps Shape to the static control's etched style: a horizontal or vertical line for the four line
 * shapes, otherwise a full frame.
 */
#include "bevel.h"

DWORD TBevel::Style() const
{
    switch (Shape) {
    case TBevelShape::topline:
    case TBevelShape::bottomline:
        return SS_ETCHEDHORZ;
    case TBevelShape::leftline:
    case TBevelShape::rightline:
        return SS_ETCHEDVERT;
    case TBevelShape::box:
    case TBevelShape::frame:
        break;
    }
    return SS_ETCHEDFRAME;
}
