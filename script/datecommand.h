// "date": the local date and time through a format of "%" letters.
#pragma once

#include "script/vxsengine.h"

VXS_DECLARE_COMMAND(VXS_date);

// The time written through the format (the letters of the "date" command).
std::string FormatDate(const std::string& format, const TLocalTime& time);
