// The four help texts of every built-in command, which "help" shows.
#pragma once

#include "script/vxsengine.h"

struct TVxsHelpText {
    const char* name;
    const char* format;
    const char* result;
    const char* explanation;
};

// The help texts of the command registered under name; null when none.
const TVxsHelpText* FindHelpText(const char* name);

// Sets the command's help texts from the table; false when name has none.
bool DescribeFromHelpTexts(TVxsFunction_base& function, const char* name);
