// "test" and "[": compare two texts as bytes or as decimal values.
#pragma once

#include "script/vxsengine.h"

VXS_DECLARE_COMMAND(VXS_test);
VXS_DECLARE_COMMAND(VXS_test2);

// "true" or "false" for the words: command, left, operator, right.
std::string EvaluateCondition(const std::vector<std::string>& words);
